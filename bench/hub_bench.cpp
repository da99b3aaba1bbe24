// Benchmarks of one whole hub frame per tab at 1280x720 for the review profile (the skins and
// cases tabs draw up to twenty gun icons through the renderer), and of a frame of the turning
// reel. The frame is timed from its start to the swap: with a software driver most of the cost
// is filling the screen's translucent layers, which only the swap waits for.
#include <benchmark/benchmark.h>

#include "../tools/hubview.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "platform/platform.h"
#include "ui/hub.h"
#include "ui/ui.h"

namespace {

bool Window() {
  static bool ok = [] {
    SetTraceLogLevel(LOG_WARNING);
    LoadAllModels("/nonexistent-models-folder");
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    if (!InitWindow(1280, 720, "hub bench")) return false;
    UiInit();
    RenderInit(2, false);
    g_fakeClock = 100;
    HubSetMarketClock(kHubReviewClock);
    return true;
  }();
  return ok;
}

void Frame(Profile& p) {
  UiBeginFrame(1.0f / 60);
  BeginDrawing();
  ClearBackground({20, 26, 36, 255});
  HubDraw(p, 1280, 720, 1, 0, 1.0f / 60, HubCallbacks{});
  EndDrawing();
}

void BM_HubTab(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  Profile p = HubReviewProfile();
  HubOpenTab(static_cast<int>(state.range(0)));
  for (auto _ : state) Frame(p);
}

// The reel turning: a case with plenty left, reopened whenever the reel has stopped.
void BM_HubReel(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  Profile p = HubReviewProfile();
  p.cases[0] = 999;
  HubDebugOpen(p, 0);
  for (auto _ : state) {
    if (!HubBusy()) HubDebugOpen(p, 0);
    Frame(p);
  }
}

}  // namespace

BENCHMARK(BM_HubTab)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HubReel)->Unit(benchmark::kMillisecond);
