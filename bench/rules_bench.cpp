// Cost of one simulation step of a full match: 32 players on a real map, half of them
// humans fighting (each aims at the nearest enemy it can hurt and holds the trigger, so
// shots, kills, respawns and the end and restart of matches all happen), half bots. Also
// the cost of starting a match (map build included) and of filling it with bots.
#include <benchmark/benchmark.h>

#include <cmath>

#include "gfx/models.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

void Aim(World& w, Rng& rng) {
  for (Player& p : w.players) {
    if (!p.active || p.bot || !p.alive) continue;
    const Player* best = nullptr;
    float bestD = 1e9f;
    for (const Player& q : w.players) {
      if (&q == &p || !q.active || !q.alive) continue;
      if (w.cfg.mode == kModeTdm && q.team == p.team) continue;
      const float d = Length(q.pos - p.pos);
      if (d < bestD) {
        bestD = d;
        best = &q;
      }
    }
    InputCmd& c = p.cmd;
    c.forward = rng.F() * 2 - 1;
    c.strafe = rng.F() * 2 - 1;
    c.fire = 0;
    if (!best) continue;
    const Vec3 v = best->pos + Vec3{0, 1.1f, 0} - (p.pos + Vec3{0, 1.62f, 0});
    c.yaw = std::atan2(-v.x, -v.z);
    c.pitch = std::atan2(v.y, HLength(v));
    c.fire = kGuns[p.loadout[p.slot]].autoFire ? 1 : !p.prevFire;
  }
}

World* StartedMatch(int mode, int map) {
  g_fakeClock = 10;
  // The larger maps are built of models.
  LoadAllModels("no-models-folder");
  World* w = new World;
  GameConfig c;
  c.mode = mode;
  c.map = map;
  c.teamSize = 16;
  c.killLimit = 40;
  w->Init(c, 0);
  for (int i = 0; i < 16; i++) w->AddHuman("h", -1);
  w->BalanceBots();
  return w;
}

// One step of the whole match; range(0) is the mode, range(1) the map.
void BM_UpdateFullMatch(benchmark::State& state) {
  World* w = StartedMatch(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Rng rng{99};
  for (auto _ : state) {
    Aim(*w, rng);
    w->Update(kDt);
    w->history.clear();
    benchmark::DoNotOptimize(w->players[0].pos);
  }
  state.SetLabel(w->map.name);
  delete w;
}
BENCHMARK(BM_UpdateFullMatch)
    ->Args({kModeTdm, 0})
    ->Args({kModeFfa, 0})
    ->Args({kModeFfa, 5})
    ->Args({kModeGg, 7})
    ->Unit(benchmark::kMicrosecond);

// Init with a map build, then 32 players admitted: what starting a match costs.
void BM_StartMatch(benchmark::State& state) {
  for (auto _ : state) {
    World* w = StartedMatch(kModeFfa, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(w->players[31].pos);
    delete w;
  }
}
BENCHMARK(BM_StartMatch)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
