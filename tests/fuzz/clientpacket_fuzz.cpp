// Fuzz target: a joined client's handling of what arrives from its host, one datagram after
// another into the same replica World, with the own player predicted between them: the state
// messages applied (reconciliation, interpolation, events), chat, roster, items, close and
// kick. Whatever arrives, the client's tables stay in range and the own player's position
// stays a number.
//
// Input: one byte (bit 0: a battle royale on the island, else team deathmatch on Dust), then
// records of a little-endian 16-bit length and that many bytes of datagram.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gfx/models.h"
#include "net/predict.h"
#include "net/session.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

const Addr kHost = MakeAddr(kLoopbackIp, 27015);

// A replica as an accept leaves it, built once per kind of match (building a map is slow).
const World& Base(bool br) {
  static std::unique_ptr<World> made[2];
  std::unique_ptr<World>& w = made[br ? 1 : 0];
  if (!w) {
    static bool models = LoadAllModels("no-models-folder") > 0;
    (void)models;
    w.reset(new World);
    GameConfig cfg;
    cfg.mode = br ? kModeBr : kModeTdm;
    cfg.map = br ? 8 : 0;
    w->remote = true;
    w->Init(cfg, 1234);
    w->localId = 3;
  }
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  g_fakeClock = 1000;
  const bool br = data[0] & 1;
  std::unique_ptr<World> world(new World(Base(br)));
  NetSession s;
  // Joined without a socket: nothing here sends.
  s.state = kClientConnected;
  s.serverKnown = true;
  s.server = kHost;
  s.lastServerMsg = g_fakeClock;

  InputCmd cmd;
  size_t at = 1;
  while (at + 2 <= size) {
    const size_t len = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
    const uint8_t* d = data + at + 2;
    at += 2 + len;
    g_fakeClock += 1.0 / 60;
    s.HandleClientPacket(*world, kHost, d, static_cast<int>(len), g_fakeClock);
    if (s.state != kClientConnected) break;

    Check(world->localId >= 0 && world->localId < kMaxPlayers);
    Check(s.pending.size() <= kPendingMax);
    for (const Player& p : world->players) {
      if (!p.active) continue;
      Check(p.vehicle >= -1 && p.vehicle < kMaxVehicles && p.slot >= 0 && p.slot <= 3 && p.team >= 0 && p.team <= 1);
      Check(Finite(DrawnPos(p.prevPos, p.curPos, p.tickTime, p.tickDt, g_fakeClock)));
    }
    Check(s.chat.size() <= 60 && world->history.size() <= kHistoryMax);

    // The own player's next tick, as the frame loop does it, with a command made of the
    // datagram's first bytes.
    if (len >= 4) {
      cmd.forward = (d[0] % 3) - 1.0f;
      cmd.strafe = (d[1] % 3) - 1.0f;
      cmd.yaw = d[2] * 0.05f;
      cmd.jump = d[3] & 1;
      cmd.crouch = (d[3] >> 1) & 1;
      cmd.sprint = (d[3] >> 2) & 1;
    }
    cmd.seq++;
    PredictLocal(*world, cmd, g_fakeClock);
    s.pending.push_back(cmd);
    while (s.pending.size() > kPendingMax) s.pending.pop_front();
    const Player& me = world->players[world->localId];
    if (me.active) Check(Finite(me.pos) && Finite(me.vel) && std::isfinite(me.crouch));
  }
  g_fakeClock = -1;
  return 0;
}
