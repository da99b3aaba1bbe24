// Cost of battle royale on the island: one step of a full match after the landing (32
// players, eight of them driving), starting a match from its seed (loot, route, vehicles),
// the nearest-item search behind the use key and the bots' looting, and one vehicle step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "gfx/models.h"
#include "sim/game.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// A battle royale of 16 humans and 16 bots, stepped until everybody has landed; then the
// first eight humans are put into vehicles.
World* LandedMatch() {
  g_fakeClock = 10;
  LoadAllModels("no-models-folder");
  World* w = new World;
  GameConfig c;
  c.mode = kModeBr;
  c.teamSize = 16;
  w->Init(c, 4711);
  for (int i = 0; i < 16; i++) w->AddHuman("h", -1);
  w->BalanceBots();
  for (int t = 0; t < 70 * 60; t++) w->Update(kDt);
  w->history.clear();
  for (int i = 0; i < 8; i++) {
    Player& p = w->players[i];
    if (!p.alive || p.air != 0) continue;
    p.pos = w->vehicles[i * 3].pos;
    w->EnterVehicle(p, i * 3);
  }
  return w;
}

// Humans walk, look around and shoot at random; drivers hold the throttle and steer.
void RandomCommands(World& w, Rng& rng) {
  for (int i = 0; i < 16; i++) {
    InputCmd& c = w.players[i].cmd;
    const bool driving = w.players[i].vehicle >= 0;
    c.forward = driving ? 1 : rng.F() * 2 - 1;
    c.strafe = rng.F() * 2 - 1;
    c.yaw = rng.F() * 6.28f - 3.14f;
    c.pitch = rng.F() * 0.4f - 0.2f;
    c.fire = rng.Pick(2);
    if (rng.Pick(40) == 0 && !driving) c.uses++;
  }
}

void BM_BrStep(benchmark::State& state) {
  World* w = LandedMatch();
  Rng rng{99};
  for (auto _ : state) {
    RandomCommands(*w, rng);
    w->Update(kDt);
    w->history.clear();
    benchmark::DoNotOptimize(w->players[0].pos);
  }
  delete w;
}
BENCHMARK(BM_BrStep)->Unit(benchmark::kMicrosecond);

// What a host and every client pay when a match begins (the map is already built).
void BM_BrStart(benchmark::State& state) {
  LoadAllModels("no-models-folder");
  World w;
  w.cfg.mode = kModeBr;
  w.map.Build(8);
  uint32_t seed = 1;
  for (auto _ : state) {
    w.brSeed = seed += 2;
    w.BrStart();
    benchmark::DoNotOptimize(w.loot.data());
  }
  state.SetLabel(std::to_string(w.loot.size()) + " items");
}
BENCHMARK(BM_BrStart)->Unit(benchmark::kMicrosecond);

void BM_NearestItem(benchmark::State& state) {
  LoadAllModels("no-models-folder");
  World w;
  w.cfg.mode = kModeBr;
  w.map.Build(8);
  w.brSeed = 77;
  w.BrStart();
  for (int k = 0; k < kMaxDrops; k++) w.SpawnDrop(0, 1, {static_cast<float>(k), 0, 5});
  Rng rng{5};
  for (auto _ : state) {
    const Vec3 at{rng.F() * 500 - 250, 0, rng.F() * 500 - 250};
    benchmark::DoNotOptimize(w.NearestItem(at, static_cast<float>(state.range(0))));
  }
}
BENCHMARK(BM_NearestItem)->Arg(3)->Arg(90)->Unit(benchmark::kNanosecond);

// One car at full throttle with the wheel turned, circling among the island's boxes.
void BM_UpdateVehicle(benchmark::State& state) {
  World* w = LandedMatch();
  Vehicle& v = w->vehicles[0];
  Player& d = w->players[31];
  d = Player{};
  d.active = 1;
  d.alive = 1;
  d.id = 31;
  d.pos = v.pos;
  w->EnterVehicle(d, 0);
  d.cmd.forward = 1;
  d.cmd.strafe = 0.6f;
  for (auto _ : state) {
    // Kept whole (no crash takes 400 at once), so that every step drives and collides.
    v.hp = 400;
    w->UpdateVehicle(v, kDt);
    benchmark::DoNotOptimize(v.pos);
  }
  delete w;
}
BENCHMARK(BM_UpdateVehicle)->Unit(benchmark::kNanosecond);

}  // namespace
