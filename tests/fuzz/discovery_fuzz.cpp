// Fuzz target: a discovery reply as the LAN search takes it, from up to 80 senders at once
// (the first byte says how many; the rest is the datagram). Whatever arrives, the list stays
// within 64 rooms, each with a map and mode the screens can show, a name that ends and holds
// no control bytes, and a finite ping.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 2048) return 0;
  LanSearch s;
  // One request went out at clock 1.0; the seeds echo it.
  BufW w;
  WriteDiscover(w, 1.0);
  std::memcpy(s.clocks[0], w.data + kHeaderSize, 8);
  s.clockCount = 1;
  s.clockNext = 1;
  const int senders = data[0] % 81;
  for (int i = 0; i < senders; i++) {
    const Addr from = MakeAddr(0x0A000000u + static_cast<uint32_t>(i / 4), static_cast<uint16_t>(27015 + i % 4));
    DiscoveryTakeReply(s, from, data + 1, static_cast<int>(size - 1), 1.25);
  }
  if (s.rooms.size() > static_cast<size_t>(kLanRoomsMax)) std::abort();
  for (const LanRoom& r : s.rooms) {
    if (r.map >= kLanMapIds || r.mode >= kLanModes || r.capacity > kMaxPlayers) std::abort();
    if (std::memchr(r.name, 0, sizeof r.name) == nullptr) std::abort();
    for (const char* p = r.name; *p; p++)
      if (static_cast<unsigned char>(*p) < 32 || *p == 127) std::abort();
    if (!std::isfinite(r.pingMs) || r.pingMs < 0) std::abort();
  }
  DiscoveryAge(s, 100.0);
  if (!s.rooms.empty()) std::abort();
  return 0;
}
