// Fuzz target: the backend's answers about rooms as the client reads them. The first byte
// picks the room list or the host's poll, the second the HTTP status; the rest is the body.
// Whatever comes back, every listed room has a map and mode the screens have, texts without
// control bytes, a relay only with a room id and a port, and no more than 16 punch requests
// are taken from one poll, each to a real address and port.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/cloud.h"

namespace {

bool Plain(const std::string& s) {
  for (unsigned char ch : s)
    if (ch < 32 || ch == 127) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int kStatus[] = {200, 201, 204, 299, 300, 400, 404, 500, 0, 199};
  HttpResult r;
  r.status = kStatus[data[1] % 10];
  r.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  Cloud c;
  c.loggedIn = true;
  if (data[0] % 2 == 0) {
    CloudDeliver(r, [&c](const HttpResult& res, const Json& j) { c.RoomsDone(res, j); });
    for (const OnlineRoom& room : c.rooms) {
      if (room.map < 0 || room.map > 8 || room.mode < 0 || room.mode > 3) std::abort();
      if (!Plain(room.name) || !Plain(room.host)) std::abort();
      if (room.pub.ip != 0 && room.pub.port == 0) std::abort();
      if ((room.relay.ip != 0 || !room.relayHost.empty()) && (room.rid == 0 || room.relayPort == 0)) std::abort();
      (void)RoomJoinAddrs(room);
    }
  } else {
    c.published = true;
    CloudDeliver(r, [&c](const HttpResult&, const Json& j) { c.PollDone(j); });
    if (c.punches.size() > static_cast<size_t>(kPunchesPerPoll)) std::abort();
    for (const Addr& a : c.punches)
      if (a.ip == 0 || a.port == 0) std::abort();
  }
  return 0;
}
