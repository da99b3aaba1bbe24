// Fuzz target: the host's packet handler and pump, as a room meets a stream of datagrams
// from a few senders (loopback, LAN, a distant address, two clients behind a relay), with
// the clock moving, kicks and bans and the host's own chat in between. The room's socket is
// left closed, so nothing is ever sent anywhere; every reply is built and then dropped.
//
// Input: byte 0 chooses the match (bit 0: battle royale) and the password (bit 1); then
// records, each starting with an operation byte:
//   op & 3 == 0: a datagram: sender (1 byte), length (2 bytes), the bytes
//   op & 3 == 1: a pump, the clock moved by (op >> 2) / 20 s
//   op & 3 == 2: kick the player id op >> 3 (bit 2: ban)
//   op & 3 == 3: a chat line from the host's player
// After every step the room must hold together: peers are distinct active humans, and no
// list grows past its bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gfx/modelpack.h"
#include "gfx/models.h"
#include "net/session.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

Addr Sender(uint8_t b) {
  static const Addr kSenders[8] = {
      {0x7F000001u, 40001, 0, 0}, {0x7F000001u, 40002, 0, 0}, {0x7F000001u, 40003, 0, 0},
      {0x0A000005u, 27016, 0, 0}, {0x08080808u, 53, 0, 0},     {0x01020304u, 27099, 5, 4},
      {0x01020304u, 27099, 6, 4}, {0x01020304u, 27099, 0, 2},
  };
  return kSenders[b & 7];
}

// The two matches are built once; each input plays on a copy.
const World& Pristine(bool br) {
  static std::unique_ptr<World> worlds[2];
  std::unique_ptr<World>& w = worlds[br ? 1 : 0];
  if (!w) {
    if (ModelCount() == 0) LoadModelPack(g_pak_start, static_cast<size_t>(g_pak_end - g_pak_start));
    w.reset(new World);
    GameConfig cfg;
    cfg.mode = br ? kModeBr : kModeTdm;
    cfg.map = br ? 8 : 0;
    cfg.teamSize = 3;
    w->Init(cfg, 1234);
    w->localId = w->AddHuman("Host", 0);
    w->BalanceBots();
  }
  return *w;
}

void CheckRoom(const World& w, const NetSession& s) {
  Check(s.peers.size() <= static_cast<size_t>(kMaxPlayers));
  for (size_t i = 0; i < s.peers.size(); i++) {
    const Peer& p = s.peers[i];
    Check(p.pid >= 0 && p.pid < kMaxPlayers && w.players[p.pid].active && !w.players[p.pid].bot);
    Check(p.pid != w.localId);
    for (size_t j = i + 1; j < s.peers.size(); j++) {
      Check(s.peers[j].pid != p.pid);
      Check(!(s.peers[j].addr.ip == p.addr.ip && s.peers[j].addr.port == p.addr.port &&
              s.peers[j].addr.relayId == p.addr.relayId));
    }
  }
  Check(s.chat.size() <= static_cast<size_t>(kChatLogLines));
  for (const ChatOut& c : s.chatOut) Check(c.sends >= 0 && c.sends < 2);
  for (const ChatLine& l : s.chat) Check(l.text.size() <= static_cast<size_t>(kChatMax));
  Check(w.players[w.localId].active);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16384) return 0;
  const bool br = data[0] & 1;
  World w = Pristine(br);
  NetSession s;
  s.hosting = true;  // the socket stays closed: sends fail quietly
  s.hostId = w.localId;
  if (data[0] & 2) s.SetPassword("gizli");
  double now = 100;
  size_t i = 1;
  while (i < size) {
    const uint8_t op = data[i++];
    switch (op & 3) {
      case 0: {
        if (i + 3 > size) return 0;
        const Addr from = Sender(data[i]);
        size_t len = static_cast<size_t>(data[i + 1]) | static_cast<size_t>(data[i + 2]) << 8;
        i += 3;
        if (len > size - i) len = size - i;
        s.HandleHostPacket(w, from, data + i, static_cast<int>(len), now);
        i += len;
        break;
      }
      case 1:
        now += (op >> 2) / 20.0;
        s.HostPump(w, now);
        w.Update(kTickDt);
        break;
      case 2: s.HostKick(w, op >> 3, (op & 4) != 0); break;
      default: s.BroadcastChat(w, w.localId, "selam takim", (op & 4) != 0); break;
    }
    CheckRoom(w, s);
  }
  s.StopHost(w);
  Check(s.peers.empty() && !s.hosting);
  return 0;
}
