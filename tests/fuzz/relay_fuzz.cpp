// Fuzz target: the relay frame reader of the host's socket. A kind-3 frame must give back
// exactly its payload and client id; anything else from the relay is either refused or
// handed on whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/netsock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<uint8_t> buf(data, data + size);
  Addr from = MakeAddr(0x7F000001u, 27099);
  const int n = UnwrapRelay(buf.data(), static_cast<int>(size), from);
  const bool frame = size >= 7 && data[0] == 'R' && data[1] == 'L';
  if (!frame) {
    if (n != static_cast<int>(size) || from.via != 2 || (size > 0 && std::memcmp(buf.data(), data, size) != 0))
      std::abort();
  } else if (data[2] != 3) {
    if (n != -2) std::abort();
  } else {
    const uint32_t id = data[3] | data[4] << 8 | data[5] << 16 | static_cast<uint32_t>(data[6]) << 24;
    if (n != static_cast<int>(size) - 7 || from.via != 4 || from.relayId != id ||
        std::memcmp(buf.data(), data + 7, size - 7) != 0)
      std::abort();
  }
  return 0;
}
