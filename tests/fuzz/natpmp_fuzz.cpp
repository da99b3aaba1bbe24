// Fuzz target: the NAT-PMP answer reader (datagrams from whatever answers on port 5351).
#include <cstdint>
#include <cstdlib>

#include "net/nat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NatPmpAnswer a;
  const int n = static_cast<int>(size > 4096 ? 4096 : size);
  if (NatPmpRead(data, n, a) && (n < 12 || (a.op == 129 && n < 16))) std::abort();
  return 0;
}
