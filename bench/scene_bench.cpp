// Benchmarks of the scene drawing: one whole first-person frame (DrawScene, swapped) of a
// team deathmatch at 960x540 with no other player and with 31 others walking in view,
// per quality level; the battle royale with its vehicles, riders, loot and zone wall; and
// the per-frame animation step of a full World. One hidden window serves them all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "../tools/sceneview.h"
#include "gfx/gfx.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "gfx/scene.h"
#include "platform/platform.h"

namespace {

bool Window() {
  static bool ok = [] {
    LoadAllModels("/nonexistent-models-folder");
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    if (!InitWindow(960, 540, "scene bench")) return false;
    RenderInit(2, false);
    return GfxReady();
  }();
  return ok;
}

// The first-person rifle scene, plus `others` players of both teams walking in a band
// 10 to 40 m ahead of the camera.
std::unique_ptr<SceneShot> Crowd(int others) {
  auto sc = std::make_unique<SceneShot>();
  BuildSceneShot(kShotFpRifle, *sc);
  for (int i = 1; i < kMaxPlayers; i++) sc->world.players[i].active = 0;
  for (int i = 1; i <= others; i++) {
    const float x = -12 + 3.0f * static_cast<float>(i % 9), z = -40 + 3.5f * static_cast<float>(i / 9);
    Player& p = ShotAddPlayer(*sc, i, i % 2, {x, 0, z}, 0.3f * static_cast<float>(i));
    p.slot = i % 4;
    ShotWalk(*sc, p, 2.0f + static_cast<float>(i % 5), 0.4f * static_cast<float>(i));
  }
  return sc;
}

void Frame(SceneShot& sc) {
  BeginDrawing();
  DrawScene(sc.world, sc.view, sc.fx, sc.hud, sc.now);
  EndDrawing();
}

// Arguments: quality level, other players.
void BM_SceneFrame(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no renderer");
  RenderSetQuality(static_cast<int>(state.range(0)));
  auto sc = Crowd(static_cast<int>(state.range(1)));
  Frame(*sc);  // bakes the map
  for (auto _ : state) Frame(*sc);
  RenderSetQuality(2);
}
BENCHMARK(BM_SceneFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 31}})
    ->ArgNames({"quality", "others"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// The island from a parked car with its riders: vehicles, loot, the zone wall.
void BM_SceneBattleRoyale(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no renderer");
  auto sc = std::make_unique<SceneShot>();
  BuildSceneShot(kShotCar, *sc);
  for (int k = 0; k < 40; k++) {
    LootItem l;
    l.kind = static_cast<uint8_t>(k % 6);
    l.value = static_cast<uint8_t>(k % 16);
    l.pos = sc->world.vehicles[0].pos + Vec3{-10 + 0.5f * static_cast<float>(k), 0, 6};
    sc->world.loot.push_back(l);
  }
  Frame(*sc);
  for (auto _ : state) Frame(*sc);
}
BENCHMARK(BM_SceneBattleRoyale)->Unit(benchmark::kMillisecond)->MinTime(2);

// Walk phases of 32 players and wheel turns of 24 vehicles.
void BM_UpdateAnimations(benchmark::State& state) {
  auto w = std::make_unique<World>();
  for (int i = 0; i < kMaxPlayers; i++) {
    Player& p = w->players[i];
    p.active = p.alive = 1;
    p.id = i;
    p.curPos = {0.1f * static_cast<float>(i), 0, 0.2f};
  }
  for (Vehicle& v : w->vehicles) {
    v.active = 1;
    v.speed = 12;
  }
  double now = 0;
  for (auto _ : state) {
    now += 1.0 / 60;
    UpdateAnimations(*w, 1.0f / 60, now);
    benchmark::DoNotOptimize(w->players[5].walkPhase);
  }
}
BENCHMARK(BM_UpdateAnimations);

}  // namespace
