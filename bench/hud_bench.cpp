// Benchmarks of the match overlay's CPU cost per frame: a 32-player team deathmatch with
// its kill feed, damage indicators, name tags and then the scoreboard; the battle royale
// on the island with its small and its big map. Only the DrawHud call is timed (the
// batch it fills is drawn outside the timing). The match flow's budget for simulation
// plus HUD is 2 ms a frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "../tools/hudview.h"
#include "gfx/hud.h"
#include "gfx/models.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace {

bool Window() {
  static bool ok = [] {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    if (!InitWindow(1280, 720, "hud bench")) return false;
    UiInit();
    LoadAllModels("models");
    return true;
  }();
  return ok;
}

void Run(benchmark::State& state, int scene, bool scores, bool fullTdm) {
  if (!Window()) return state.SkipWithError("no window");
  auto sc = std::make_unique<HudScene>();
  BuildHudScene(scene, *sc);
  if (fullTdm) {
    // Sixteen a side, the local player's team spread ahead of it for name tags.
    SceneFill(*sc, 32, true);
    SceneLocalRifle(sc->world.players[0]);
    sc->world.players[0].pos = {-5, 0, -30};
    sc->world.players[0].yaw = 3.14159f;
    for (int i = 2; i < 32; i += 2) sc->world.players[i].pos = {-14.0f + i, 0, -20.0f + i};
    SceneEyeCamera(*sc, 0);
  }
  sc->hud.showScores = scores;
  bool open = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (open) EndDrawing();
    UiBeginFrame(1.0f / 60);
    BeginDrawing();
    open = true;
    ClearBackground({60, 70, 80, 255});
    state.ResumeTiming();
    DrawHudSized(sc->world, sc->hud, sc->localId, sc->now, sc->cam, sc->scoped, 1280, 720);
  }
  if (open) EndDrawing();
}

void BM_HudTdm32(benchmark::State& state) { Run(state, kSceneTdm, false, true); }
void BM_HudTdm32Scoreboard(benchmark::State& state) { Run(state, kSceneTdm, true, true); }
void BM_HudBattleRoyale(benchmark::State& state) { Run(state, kSceneBr, false, false); }
void BM_HudBattleRoyaleBigMap(benchmark::State& state) { Run(state, kSceneBrMap, false, false); }

}  // namespace

BENCHMARK(BM_HudTdm32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudTdm32Scoreboard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudBattleRoyale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudBattleRoyaleBigMap)->Unit(benchmark::kMicrosecond);
