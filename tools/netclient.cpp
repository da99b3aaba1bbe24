// netclient: a headless Kestrune client. Joins a room (the game's own or a kestrune-host)
// with the game's client code, keeps a replica World with ClientPump, and plays a scripted
// player through ClientSendInput with its movement predicted: it walks, turns, strafes and
// jumps, and aims and fires at the nearest enemy it can see. At the end it prints what the
// connection was like: snapshots, prediction error and corrections, jumps of the other
// players as drawn, shots and hits the host registered, bytes received.
//
//   netclient --connect 127.0.0.1:27015 [--seconds 60] [--impair loss=10%,delay=100,jitter=30]
//             [--name Deneme] [--password PW] [--say TEXT]
//
// --impair runs the client's socket through a lossy line in both directions. Exit status 0
// when the client was still connected at the end, 1 when it never joined or was dropped,
// 2 for bad options.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gfx/models.h"
#include "net/impair.h"
#include "net/predict.h"
#include "net/session.h"

namespace {

struct Options {
  Addr server;
  bool haveServer = false;
  double seconds = 10;
  NetImpair impair;
  std::string name = "Deneme";
  std::string password;
  std::string say;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "netclient: %s\n"
               "usage: netclient --connect ADDR[:PORT] [--seconds S] [--impair LINE] [--name NAME]\n"
               "                 [--password PW] [--say TEXT]\n",
               why);
  return 2;
}

// The nearest living enemy in front of the eyes with nothing in between, or -1.
int PickTarget(const World& w, const Player& me) {
  int best = -1;
  float bestD = 60;
  for (const Player& o : w.players) {
    if (!o.active || !o.alive || o.id == me.id) continue;
    if (w.cfg.mode == kModeTdm && o.team == me.team) continue;
    const Vec3 eye = me.pos + Vec3{0, 1.5f, 0};
    const Vec3 chest = o.pos + Vec3{0, 1.2f, 0};
    const float d = Length(chest - eye);
    if (d >= bestD) continue;
    if (!w.map.LineOfSight(eye, chest)) continue;
    best = o.id;
    bestD = d;
  }
  return best;
}

// Horizontal distance a body is drawn to have moved.
float HStep(const Vec3& a, const Vec3& b) { return HLength(a - b); }

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--connect" && more) {
      if (!ParseHostPort(argv[++i], opt.server, kGamePort)) return Usage("--connect: not an address");
      opt.haveServer = true;
    } else if (a == "--seconds" && more) {
      opt.seconds = std::atof(argv[++i]);
      if (!(opt.seconds > 0 && opt.seconds < 86400)) return Usage("--seconds: out of range");
    } else if (a == "--impair" && more) {
      if (!ParseNetImpair(argv[++i], opt.impair)) return Usage("--impair: bad line");
    } else if (a == "--name" && more) {
      opt.name = argv[++i];
    } else if (a == "--password" && more) {
      opt.password = argv[++i];
    } else if (a == "--say" && more) {
      opt.say = argv[++i];
    } else {
      return Usage(("unknown option " + a).c_str());
    }
  }
  if (!opt.haveServer) return Usage("--connect is needed");

  // The replica builds the host's map, which places models.
  LoadAllModels("models");
  if (opt.impair.Active()) NetImpairSetDefault(opt.impair, opt.impair);

  World world;
  NetSession session;
  const uint8_t skins[3] = {0, 1, 2};
  if (!session.Connect(opt.server, opt.name.c_str(), skins, 10, 20.0, nullptr, opt.password)) {
    std::printf("netclient: %s\n", session.status.c_str());
    return 1;
  }

  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0 = Clock::now();
  auto wall = [&] { return std::chrono::duration<double>(Clock::now() - t0).count(); };

  double acc = 0, last = wall(), joinedAt = -1;
  bool said = false;
  InputCmd cmd;
  float turn = 0.6f;  // radians a second
  // What the other players looked like the frame before.
  Vec3 drawnBefore[kMaxPlayers];
  bool aliveBefore[kMaxPlayers] = {};
  // Who was in the slot: a player that leaves is replaced by a bot in the same slot, and a
  // respawn counts a death, and either may rightly appear somewhere else.
  uint8_t botBefore[kMaxPlayers] = {};
  int deathsBefore[kMaxPlayers] = {};
  // When the slot last changed hands (bot flag or name). The roster that names a newcomer
  // may come a few snapshots before the first snapshot that places it, so the first steps
  // of a new occupant are its arrival, not a jump.
  std::string nameBefore[kMaxPlayers];
  double occupantSince[kMaxPlayers] = {};
  int teleports = 0;
  float maxRemoteStep = 0;
  uint64_t shots = 0, hits = 0, kills = 0;
  size_t historySeen = 0;
  uint64_t bytesAtJoin = 0;

  while (wall() < opt.seconds + (joinedAt < 0 ? 0 : joinedAt)) {
    const double now = NowSeconds();
    const uint64_t reconcilesBefore = session.clientStats.reconciles;
    session.ClientPump(world, now);
    if (session.clientStats.reconciles != reconcilesBefore && session.clientStats.lastError > 0.5f) {
      const Player& me = world.players[world.localId];
      std::printf("netclient: %.2f s: corrected by %.2f m (at %.1f %.1f %.1f, %zu inputs in flight)\n", wall() - joinedAt,
                  static_cast<double>(session.clientStats.lastError), static_cast<double>(me.pos.x),
                  static_cast<double>(me.pos.y), static_cast<double>(me.pos.z), session.pending.size());
    }
    if (session.state != kClientConnecting && session.state != kClientConnected) break;
    if (session.state == kClientConnected && joinedAt < 0) {
      joinedAt = wall();
      bytesAtJoin = session.clientStats.bytesIn;
      std::printf("netclient: %s as player %d after %.2f s\n", session.status.c_str(), world.localId, joinedAt);
      std::fflush(stdout);
    }

    // The scripted player, one command per 1/60 s.
    const double t = wall();
    acc += t - last;
    last = t;
    int steps = 0;
    while (acc >= kTickDt && steps < 6) {
      acc -= kTickDt;
      steps++;
      if (session.state != kClientConnected) continue;
      const Player& me = world.players[world.localId];
      const double since = t - joinedAt;
      // Walk, turning one way then the other every four seconds, with a strafe and a jump.
      if (static_cast<int>(since / 4) % 2) turn = -0.6f;
      else turn = 0.6f;
      cmd.yaw += turn * kTickDt;
      cmd.pitch = 0;
      cmd.forward = 1;
      cmd.strafe = static_cast<float>(std::sin(since * 1.3) * 0.6);
      // Held for 8 ticks as a finger would: the host runs the newest input it has, so a
      // press of a single tick may fall between two of its steps.
      cmd.jump = static_cast<int>(since * 60) % 180 < 8 ? 1 : 0;
      cmd.fire = 0;
      cmd.slot = 1;
      const int target = me.active && me.alive ? PickTarget(world, me) : -1;
      if (target >= 0) {
        const Player& o = world.players[target];
        const Vec3 to = o.curPos + Vec3{0, 1.2f, 0} - (me.pos + Vec3{0, 1.5f, 0});
        cmd.yaw = std::atan2(-to.x, -to.z);
        cmd.pitch = std::atan2(to.y, std::max(0.01f, HLength(to)));
        cmd.fire = static_cast<int>(since * 60) % 4 < 2 ? 1 : 0;  // tap: semi-automatics need new presses
        cmd.forward = 0.3f;
      }
      if (me.active && me.alive && me.ammo[1] == 0) cmd.reloads++;
      session.ClientTick(world, cmd, now);
    }

    if (session.state == kClientConnected) {
      if (!said && !opt.say.empty() && t - joinedAt > 1.0) {
        session.SendChat(world, opt.say, false);
        said = true;
      }
      // The others as they are drawn this frame: a body that was alive a frame ago and
      // still is should never jump.
      for (int i = 0; i < kMaxPlayers; i++) {
        const Player& p = world.players[i];
        const bool alive = p.active && p.alive && i != world.localId;
        const Vec3 drawn = DrawnPos(p.prevPos, p.curPos, p.tickTime, p.tickDt, now);
        const std::string name = PlayerName(p);
        if (p.bot != botBefore[i] || name != nameBefore[i]) occupantSince[i] = t;
        const bool settled = t - occupantSince[i] >= 1.0;
        if (alive && aliveBefore[i] && settled && p.vehicle < 0 && p.bot == botBefore[i] &&
            p.deaths == deathsBefore[i]) {
          const float step = HStep(drawn, drawnBefore[i]);
          maxRemoteStep = std::max(maxRemoteStep, step);
          if (step > 2.0f) {
            teleports++;
            std::printf("netclient: %.2f s: player %d (%s) drawn %.2f m away from the frame before (%.1f %.1f -> %.1f "
                        "%.1f)\n",
                        t - joinedAt, i, p.name, static_cast<double>(step), static_cast<double>(drawnBefore[i].x),
                        static_cast<double>(drawnBefore[i].z), static_cast<double>(drawn.x),
                        static_cast<double>(drawn.z));
          }
        }
        aliveBefore[i] = alive;
        drawnBefore[i] = drawn;
        botBefore[i] = p.bot;
        deathsBefore[i] = p.deaths;
        nameBefore[i] = name;
      }
      // What the host registered for this player.
      if (world.history.size() < historySeen) historySeen = 0;
      for (; historySeen < world.history.size(); historySeen++) {
        const GameEvent& e = world.history[historySeen];
        if (e.a != world.localId) continue;
        shots += e.kind == kEvShot;
        hits += e.kind == kEvHit;
        kills += e.kind == kEvKill;
      }
      // Nobody else drains the events here.
      if (world.history.size() > 200) {
        world.history.clear();
        historySeen = 0;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }

  const bool connected = session.state == kClientConnected;
  const ClientStats& s = session.clientStats;
  const double played = joinedAt < 0 ? 0 : wall() - joinedAt;
  const double minutes = std::max(played / 60, 1e-9);
  std::printf(
      "netclient: %s; played %.1f s; loss %.0f%% delay %.0f+-%.0f ms; snapshots %llu (%.1f/s), stale %llu, refused "
      "%llu; reconciles %llu, prediction error mean %.3f m max %.3f m; corrections >1 cm %.1f/min (%llu), >10 cm "
      "%.1f/min; placed outright %llu; others: max drawn step %.3f m/frame, jumps over 2 m %d; shots %llu, hits %llu, "
      "kills %llu; received %.0f bytes/s; ping %.0f ms\n",
      connected ? "connected" : session.status.c_str(), played, opt.impair.loss * 100, opt.impair.delayMs,
      opt.impair.jitterMs, static_cast<unsigned long long>(s.snapshots), s.snapshots / std::max(played, 1e-9),
      static_cast<unsigned long long>(s.stale), static_cast<unsigned long long>(s.refused),
      static_cast<unsigned long long>(s.reconciles), s.reconciles ? s.errorSum / s.reconciles : 0.0,
      static_cast<double>(s.errorMax), s.corrections / minutes, static_cast<unsigned long long>(s.corrections),
      s.bigCorrections / minutes, static_cast<unsigned long long>(s.snaps), static_cast<double>(maxRemoteStep),
      teleports, static_cast<unsigned long long>(shots), static_cast<unsigned long long>(hits),
      static_cast<unsigned long long>(kills), (s.bytesIn - bytesAtJoin) / std::max(played, 1e-9),
      static_cast<double>(session.myPing));
  std::fflush(stdout);
  // Leave over a clean line so the host hears it at once rather than after the line's delay.
  session.clientSock.ClearImpair();
  session.ClientDisconnect();
  return connected ? 0 : 1;
}
