// Fuzz target: the STUN answer reader. The transaction id it expects is taken from the
// input's own bytes 8..19, so answers that match the request are reached as well.
#include <cstdint>
#include <cstring>

#include "net/netsock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t txid[12] = {};
  if (size >= 20) std::memcpy(txid, data + 8, 12);
  const int n = static_cast<int>(size > 65536 ? 65536 : size);
  uint32_t ip = 0;
  uint16_t port = 0;
  StunParseAnswer(data, n, txid, ip, port);
  return 0;
}
