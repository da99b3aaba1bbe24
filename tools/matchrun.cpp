// Kestrune headless match runner: plays matches of bots only, with a fixed seed and a
// simulated clock, as fast as the processor allows, and prints one line per match (how it
// ended, what it cost) and a summary. Built from the game's own simulation sources with
// the game's build flags, linked against the core library alone: no window, no sound.
//
// Usage: matchrun [--mode tdm|ffa|gg|br|all] [--map NAME|ID|all] [--matches N]
//                 [--players N] [--skill 0..2] [--seed N] [--kills N] [--time S]
//                 [--br-time S] [--repeat N] [--tracks DIR] [--watch ID] [--check]
// Every mode is played on every map it allows (modes 0-2 on maps 0-7, battle royale on
// Ada) unless narrowed. --check makes the exit status 1 when a match did not end properly
// (kill or time limit; battle royale: a last survivor before the zone has fully closed),
// a position became NaN or somebody left the map. --tracks writes a top-down picture of
// each match; --watch prints one player's state once a second. --repeat N plays each match
// N times (the simulation is deterministic) and keeps each tick's lowest cost, which
// filters out the time the machine spent elsewhere.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>  // WIN32_LEAN_AND_MEAN and NOMINMAX come from the build
#endif

#include "gfx/models.h"
#include "matchrun/picture.h"
#include "sim/br.h"
#include "sim/game.h"

#ifndef KES_BUILD_TYPE
#define KES_BUILD_TYPE "unknown"
#endif

namespace {

constexpr float kDt = 1.0f / 60.0f;
const char* const kModeNames[4] = {"tdm", "ffa", "gg", "br"};
// A bot counts as never having moved when, on foot for long enough, it never got this far
// from where a life began.
constexpr float kMovedFar = 3;
constexpr float kMovedAfter = 10;
// Standing within this of one spot this long is worth a mark in the picture.
constexpr float kStillRadius = 2;
constexpr float kStillMark = 20;

// CPU seconds of this thread: only the simulation's own work, whatever else the machine
// runs. Windows counts in scheduler quanta, so there the per-tick figures are coarse.
double ThreadCpuSeconds() {
#if defined(_WIN32)
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
#elif defined(CLOCK_THREAD_CPUTIME_ID)
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#else
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

struct Options {
  int mode = -1;  // -1 all
  int map = -1;   // -1 every map the mode allows
  int matches = 1;
  int players = 10;
  int skill = 1;
  uint32_t seed = 1;
  int kills = 30;
  int time = 600;
  int brTime = 900;  // simulated seconds a battle royale may take before it counts as unended
  int repeat = 1;    // plays of each match; each tick's cost is the lowest of them
  std::string tracks;
  int watch = -1;  // a player whose state is printed once a second
  bool check = false;
};

struct Result {
  int mode = 0, map = 0, players = 0;
  double simSeconds = 0;
  long ticks = 0;
  int kills = 0;
  std::string winner = "-";
  std::string end = "unfinished";
  bool proper = false;
  double cpuMs = 0;
  double medianMs = 0, p99Ms = 0, worstMs = 0;
  double worstAt = 0;  // simulated second of the slowest tick
  std::vector<double> tickMs;
  std::vector<int> unmoved;
  float longestStill = 0;
  int stillId = -1;
  int nanPositions = 0, outside = 0;
};

int ParseMap(const char* s) {
  if (!std::strcmp(s, "all")) return -1;
  char* end = nullptr;
  const long id = std::strtol(s, &end, 10);
  if (end && *end == 0 && id >= 0 && id <= 8) return static_cast<int>(id);
  static const char* const keys[9] = {"dust", "vaha", "buzul", "sehir", "kale",
                                      "rafineri", "liman", "orman", "ada"};
  for (int i = 0; i < 9; i++)
    if (!std::strcmp(s, keys[i]) || !std::strcmp(s, Map::Name(i))) return i;
  return -2;
}

int ParseMode(const char* s) {
  if (!std::strcmp(s, "all")) return -1;
  for (int i = 0; i < 4; i++)
    if (!std::strcmp(s, kModeNames[i]) || (s[0] == '0' + i && s[1] == 0)) return i;
  return -2;
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double Percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// Plays one match; its figures of time come from Timed().
Result RunMatch(int mode, int mapId, int index, const Options& o, bool picture) {
  Result r;
  r.mode = mode;
  r.map = mapId;
  // A fixed seed per match, fed through the World's own clock seeding and, in battle
  // royale, as the seed of loot, route and zone.
  const uint32_t seed = o.seed * 7919u + static_cast<uint32_t>(index) * 104729u +
                        static_cast<uint32_t>(mode * 9 + mapId) * 131u;
  g_fakeClock = 1000.0 + static_cast<double>(seed % 1000000u);

  World* w = new World;
  GameConfig c;
  c.mode = mode;
  c.map = mapId;
  c.teamSize = std::max(1, o.players / 2);
  c.botSkill = o.skill;
  c.killLimit = o.kills;
  c.timeLimit = o.time;
  w->Init(c, mode == kModeBr ? (seed | 1u) : 0);
  w->BalanceBots();
  r.players = w->AliveCount();
  const bool br = mode == kModeBr;
  const double cap = br ? o.brTime : o.time + 5.0;

  TrackPicture* pic = o.tracks.empty() || !picture ? nullptr : new TrackPicture(w->map, 1000);
  const bool teams = mode == kModeTdm;

  // Per player: where the current life began on foot, how far any life got from its
  // start, and the spot it has been standing near since when.
  Vec3 lifeStart[kMaxPlayers], stillAt[kMaxPlayers];
  double stillSince[kMaxPlayers] = {};
  bool onFoot[kMaxPlayers] = {};
  float farthest[kMaxPlayers] = {};
  double footTime[kMaxPlayers] = {};
  r.tickMs.reserve(static_cast<size_t>(cap * 60) + 8);

  while (!w->matchOver && w->clock < cap) {
    const double t0 = ThreadCpuSeconds();
    w->Update(kDt);
    r.tickMs.push_back((ThreadCpuSeconds() - t0) * 1000);
    g_fakeClock += kDt;

    // What the shell would take from the event queue each frame.
    for (const GameEvent& e : w->history) {
      if (e.kind != kEvKill) continue;
      r.kills++;
      if (pic) pic->Death(e.p1);
    }
    w->history.clear();

    for (int i = 0; i < kMaxPlayers; i++) {
      const Player& p = w->players[i];
      if (!p.active) continue;
      if (!Finite(p.pos) || !Finite(p.vel)) {
        r.nanPositions++;
        continue;
      }
      if (p.alive && p.air != 1 && (p.pos.x < w->map.minX - 0.5f || p.pos.x > w->map.maxX + 0.5f ||
                      p.pos.z < w->map.minZ - 0.5f || p.pos.z > w->map.maxZ + 0.5f || p.pos.y < -0.5f))
        r.outside++;
      const bool foot = p.alive && p.air == 0 && p.vehicle < 0;
      if (foot && !onFoot[i]) {
        lifeStart[i] = stillAt[i] = p.pos;
        stillSince[i] = w->clock;
      }
      onFoot[i] = foot;
      if (!foot) continue;
      footTime[i] += kDt;
      farthest[i] = std::max(farthest[i], HLength(p.pos - lifeStart[i]));
      if (HLength(p.pos - stillAt[i]) > kStillRadius) {
        stillAt[i] = p.pos;
        stillSince[i] = w->clock;
      }
      const float still = static_cast<float>(w->clock - stillSince[i]);
      if (still > r.longestStill) {
        r.longestStill = still;
        r.stillId = i;
      }
      if (pic && still >= kStillMark && still < kStillMark + kDt * 1.5f) pic->Mark(p.pos);
      if (pic && (r.ticks % 6) == 0) pic->Track(i, p.team, teams, p.pos);
    }
    if (o.watch >= 0 && (r.ticks % 60) == 0) {
      const Player& p = w->players[o.watch];
      std::printf("  %6.1f s  id %d %s hp %3d air %d veh %d pos (%.1f, %.1f, %.1f) yaw %.2f slot %d ammo %d+%d "
                  "target %d seen %d engaged %d goal %d (%.1f, %.1f) route %lld/%zu loot %d "
                  "cmd f %.2f s %.2f fire %d  still %.1f s\n",
                  w->clock, o.watch, p.alive ? "alive" : "dead ", p.hp, p.air, p.vehicle, p.pos.x,
                  p.pos.y, p.pos.z, p.yaw, p.slot, p.ammo[p.slot & 3], p.reserve[p.slot & 3], p.target,
                  p.hasSeen, p.engaged, p.hasGoal, p.goal.x, p.goal.z, static_cast<long long>(p.pathIdx),
                  p.path.size(), p.lootTarget, p.cmd.forward, p.cmd.strafe, p.cmd.fire,
                  o.watch < kMaxPlayers ? w->clock - stillSince[o.watch] : 0.0);
    }
    if (pic && br && w->brPhase == 2 && (r.ticks % 1800) == 0)
      pic->Circle(w->zoneCenter[0], w->zoneCenter[1], w->zoneRadius);
    r.ticks++;
  }
  r.simSeconds = w->clock;
  for (int i = 0; i < kMaxPlayers; i++)
    if (w->players[i].active && w->players[i].bot && footTime[i] >= kMovedAfter && farthest[i] < kMovedFar)
      r.unmoved.push_back(i);

  if (w->matchOver) {
    const int win = w->winner;
    if (mode == kModeTdm) {
      r.winner = win < 0 ? "draw" : (win == 0 ? "team 0" : "team 1");
      r.end = std::max(w->teamScore[0], w->teamScore[1]) >= w->cfg.killLimit ? "kill limit" : "time";
      r.proper = true;
    } else if (win >= 0 && win < kMaxPlayers) {
      const Player& p = w->players[win];
      r.winner = p.name;
      if (mode == kModeFfa) r.end = p.kills >= w->cfg.killLimit ? "kill limit" : "time";
      if (mode == kModeGg) r.end = p.ggLevel >= kGgRungs ? "ladder" : "time";
      if (mode == kModeBr) r.end = w->zoneRadius <= 0 ? "zone" : "last survivor";
      r.proper = !br || r.end == "last survivor";
    } else {
      r.end = br ? "nobody left" : "time";
      r.proper = !br;
    }
  }
  r.proper = r.proper && r.nanPositions == 0 && r.outside == 0;

  if (pic) {
    const std::string path = o.tracks + "/" + kModeNames[mode] + "_" + w->map.key + "_" +
                             std::to_string(index) + ".png";
    if (!pic->Save(path)) std::fprintf(stderr, "matchrun: cannot write %s\n", path.c_str());
    delete pic;
  }
  delete w;
  return r;
}

// The text padded with spaces to a width in letters: map and bot names are UTF-8, and a
// letter such as "Ş" takes two bytes (printf's width counts bytes).
std::string Padded(const std::string& text, size_t width) {
  size_t letters = 0;
  for (unsigned char ch : text) letters += (ch & 0xC0u) != 0x80u ? 1 : 0;
  return letters >= width ? text : text + std::string(width - letters, ' ');
}

// The figures of time from the ticks' costs: total, median, 99th percentile, slowest.
void Timed(Result& r) {
  r.cpuMs = 0;
  r.worstMs = 0;
  for (size_t i = 0; i < r.tickMs.size(); i++) {
    r.cpuMs += r.tickMs[i];
    if (r.tickMs[i] > r.worstMs) {
      r.worstMs = r.tickMs[i];
      r.worstAt = static_cast<double>(i + 1) * kDt;
    }
  }
  std::vector<double> sorted = r.tickMs;
  r.medianMs = Percentile(sorted, 0.5);
  r.p99Ms = Percentile(sorted, 0.99);
}

void PrintResult(const Result& r) {
  std::string unmoved;
  for (int id : r.unmoved) unmoved += (unmoved.empty() ? "" : ",") + std::to_string(id);
  if (unmoved.empty()) unmoved = "none";
  std::printf("%-3s %s players %2d  sim %6.1f s  ticks %6ld  kills %4d  winner %s  end %-13s"
              "  cpu %6.2f ms/s  tick median %.3f p99 %.3f max %.3f ms (at %.1f s)  still %4.1f s (id %d)"
              "  unmoved %s%s%s\n",
              kModeNames[r.mode], Padded(Map::Name(r.map), 11).c_str(), r.players, r.simSeconds,
              r.ticks, r.kills, Padded(r.winner, 10).c_str(), r.end.c_str(), r.simSeconds > 0 ? r.cpuMs / r.simSeconds : 0.0,
              r.medianMs, r.p99Ms, r.worstMs, r.worstAt, r.longestStill, r.stillId, unmoved.c_str(),
              r.nanPositions ? "  NAN POSITIONS" : "", r.outside ? "  LEFT THE MAP" : "");
  std::fflush(stdout);
}

bool ReadInt(int argc, char** argv, int& i, int lo, int hi, int& out) {
  if (i + 1 >= argc) return false;
  char* end = nullptr;
  const long v = std::strtol(argv[++i], &end, 10);
  if (!end || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: matchrun [--mode tdm|ffa|gg|br|all] [--map NAME|ID|all] [--matches N]\n"
               "                [--players 2..32] [--skill 0..2] [--seed N] [--kills N] [--time S]\n"
               "                [--br-time S] [--repeat N] [--tracks DIR] [--watch ID] [--check]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    int v = 0;
    if (!std::strcmp(a, "--mode") && i + 1 < argc) {
      o.mode = ParseMode(argv[++i]);
      if (o.mode < -1) return Usage();
    } else if (!std::strcmp(a, "--map") && i + 1 < argc) {
      o.map = ParseMap(argv[++i]);
      if (o.map < -1) return Usage();
    } else if (!std::strcmp(a, "--matches")) {
      if (!ReadInt(argc, argv, i, 1, 100000, o.matches)) return Usage();
    } else if (!std::strcmp(a, "--players")) {
      if (!ReadInt(argc, argv, i, 2, kMaxPlayers, o.players)) return Usage();
    } else if (!std::strcmp(a, "--skill")) {
      if (!ReadInt(argc, argv, i, 0, 2, o.skill)) return Usage();
    } else if (!std::strcmp(a, "--seed")) {
      if (!ReadInt(argc, argv, i, 0, 1000000000, v)) return Usage();
      o.seed = static_cast<uint32_t>(v);
    } else if (!std::strcmp(a, "--kills")) {
      if (!ReadInt(argc, argv, i, 1, 100000, o.kills)) return Usage();
    } else if (!std::strcmp(a, "--time")) {
      if (!ReadInt(argc, argv, i, 1, 100000, o.time)) return Usage();
    } else if (!std::strcmp(a, "--br-time")) {
      if (!ReadInt(argc, argv, i, 1, 100000, o.brTime)) return Usage();
    } else if (!std::strcmp(a, "--tracks") && i + 1 < argc) {
      o.tracks = argv[++i];
    } else if (!std::strcmp(a, "--repeat")) {
      if (!ReadInt(argc, argv, i, 1, 100, o.repeat)) return Usage();
    } else if (!std::strcmp(a, "--watch")) {
      if (!ReadInt(argc, argv, i, 0, kMaxPlayers - 1, o.watch)) return Usage();
    } else if (!std::strcmp(a, "--check")) {
      o.check = true;
    } else {
      return Usage();
    }
  }

  // The larger maps are built of models: the pack linked into the core library.
  LoadAllModels("no-models-folder");
  std::printf("matchrun: build %s%s, %d players, skill %d, seed %u, kill limit %d, time limit %d s, "
              "each tick the lowest of %d play%s, thread CPU time\n",
              KES_BUILD_TYPE,
#if defined(__SANITIZE_ADDRESS__)
              " with sanitizers (costs not comparable)",
#else
              "",
#endif
              o.players, o.skill, o.seed, o.kills, o.time, o.repeat, o.repeat == 1 ? "" : "s");

  int matches = 0, proper = 0;
  long ticks = 0;
  double sim = 0, cpuMs = 0, worst = 0;
  for (int mode = 0; mode < 4; mode++) {
    if (o.mode >= 0 && mode != o.mode) continue;
    for (int map = 0; map < 9; map++) {
      if (o.map >= 0 && map != o.map) continue;
      // Battle royale is played on the island only, the other modes everywhere else.
      if ((mode == kModeBr) != (map == 8)) {
        if (o.map >= 0 && o.mode >= 0)
          std::fprintf(stderr, "matchrun: %s is not played on %s\n", kModeNames[mode], Map::Name(map));
        continue;
      }
      for (int k = 0; k < o.matches; k++) {
        Result r = RunMatch(mode, map, k, o, true);
        // The simulation is deterministic: a repeat plays the same ticks, and the lowest
        // cost of each is the one least disturbed by whatever else the machine did.
        for (int again = 1; again < o.repeat; again++) {
          const Result q = RunMatch(mode, map, k, o, false);
          if (q.tickMs.size() != r.tickMs.size() || q.kills != r.kills || q.winner != r.winner) {
            std::printf("matchrun: %s on %s played differently the second time\n", kModeNames[mode], Map::Name(map));
            r.proper = false;
            break;
          }
          for (size_t i = 0; i < r.tickMs.size(); i++) r.tickMs[i] = std::min(r.tickMs[i], q.tickMs[i]);
        }
        Timed(r);
        PrintResult(r);
        matches++;
        proper += r.proper ? 1 : 0;
        ticks += r.ticks;
        sim += r.simSeconds;
        cpuMs += r.cpuMs;
        worst = std::max(worst, r.worstMs);
      }
    }
  }
  std::printf("summary: %d matches, %d ended properly, %.0f simulated s, %ld ticks, cpu %.2f ms/s, "
              "slowest tick %.3f ms\n",
              matches, proper, sim, ticks, sim > 0 ? cpuMs / sim : 0.0, worst);
  return o.check && proper != matches ? 1 : 0;
}
