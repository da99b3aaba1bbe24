// Benchmarks of a match frame on this machine: a 32-player team deathmatch (the local
// player and 31 bots) at 960x540, split into the match step (input, one 1/60 s simulation
// step, events, feedback ageing), the scene (the map view, drawn and presented), the
// effects (ageing and drawing a busy set of tracers and particles) and the HUD, per
// quality level; and the whole game process at the main menu, where the frame cap keeps it
// from using a whole core. The budget for the match step and the HUD together is 2 ms.
#include <benchmark/benchmark.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/game.h"
#include "gfx/effects.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "platform/platform.h"
#include "profile/profile.h"
#include "ui/ui.h"

namespace {

constexpr int kW = 960, kH = 540;

bool Window() {
  static bool ok = [] {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    if (!InitWindow(kW, kH, "game bench")) return false;
    UiInit();
    LoadAllModels("models");
    RenderInit(2, false);
    return true;
  }();
  return ok;
}

// A running 32-player match on map `map`, two seconds in.
std::unique_ptr<App> Match(int map) {
  SetTraceLogLevel(LOG_WARNING);
  auto a = std::make_unique<App>();
  NewProfile(a->store.prof);
  a->store.path = "/dev/null";
  a->store.keepFile = true;
  a->settings.setup.mode = kModeTdm;
  a->settings.map = map;
  a->settings.setup.timeLimit = 100000;
  a->settings.setup.killLimit = 100;
  StartLocal(*a);
  a->world.cfg.teamSize = 16;
  a->world.BalanceBots();
  for (int i = 0; i < 120; i++) UpdateGameWith(*a, FrameInput{}, kTickDt, i * kTickDt);
  return a;
}

// Many shots in flight, as in a busy fight.
void BusyEffects(App& a) {
  for (int i = 0; i < 40; i++) {
    GameEvent e;
    e.kind = kEvShot;
    e.a = static_cast<uint8_t>(1 + i % 31);
    e.b = 1;
    e.c = static_cast<uint8_t>(i % 3);
    e.p0 = Vec3{static_cast<float>(i % 8) - 4, 1.4f, -5.0f - i % 5};
    e.p1 = Vec3{static_cast<float>(i % 7) - 3, 1.0f, -25.0f};
    a.fx.AddShot(e);
  }
}

void BM_MatchStep(benchmark::State& state) {
  auto a = Match(0);
  FrameInput in;
  in.forward = true;
  in.fire = true;
  double now = 10;
  for (auto _ : state) {
    UpdateGameWith(*a, in, kTickDt, now);
    now += kTickDt;
  }
}
BENCHMARK(BM_MatchStep)->Unit(benchmark::kMicrosecond);

// Scene of the local player's eye, drawn and presented; argument: quality level.
void BM_Scene(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  RenderSetQuality(static_cast<int>(state.range(0)));
  auto a = Match(0);
  const GameView v = ComputeGameView(*a, 10, kW, kH);
  for (auto _ : state) {
    BeginDrawing();
    DrawMapView(a->world, v.cam, 10, nullptr);
    EndDrawing();
  }
}
BENCHMARK(BM_Scene)->DenseRange(0, 3)->ArgName("quality")->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Effects of a busy fight: ageing and drawing (the map view is drawn outside the timing).
void BM_Effects(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  auto a = Match(0);
  const GameView v = ComputeGameView(*a, 10, kW, kH);
  for (auto _ : state) {
    state.PauseTiming();
    a->fx.Clear();
    BusyEffects(*a);
    BeginDrawing();
    ClearBackground(kBlack);
    state.ResumeTiming();
    a->fx.Update(1.0f / 60);
    BeginMode3D(v.cam);
    DrawEffects(a->fx);
    EndMode3D();
    DrawFlush();
    state.PauseTiming();
    EndDrawing();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Effects)->Unit(benchmark::kMicrosecond);

// The HUD of the 32-player match, with and without the scoreboard.
void BM_Hud(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  auto a = Match(0);
  a->hud.showScores = state.range(0) != 0;
  const GameView v = ComputeGameView(*a, 10, kW, kH);
  for (auto _ : state) {
    state.PauseTiming();
    UiBeginFrame(1.0f / 60);
    BeginDrawing();
    ClearBackground(kBlack);
    state.ResumeTiming();
    DrawHud(a->world, a->hud, a->fx, a->world.localId, 10, v.cam, v.scoped);
    DrawFlush();
    state.PauseTiming();
    EndDrawing();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Hud)->Arg(0)->Arg(1)->ArgName("scores")->Unit(benchmark::kMicrosecond);

// The whole match frame as the loop draws it (scene, stand-in bodies, HUD, chat), per
// quality level.
void BM_MatchFrame(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  RenderSetQuality(static_cast<int>(state.range(0)));
  auto a = Match(0);
  double now = 10;
  for (auto _ : state) {
    UiBeginFrame(kTickDt);
    UpdateGameWith(*a, FrameInput{}, kTickDt, now);
    BeginDrawing();
    DrawGame(*a, now);
    EndDrawing();
    now += kTickDt;
  }
}
BENCHMARK(BM_MatchFrame)->DenseRange(0, 3)->ArgName("quality")->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The game at its main menu for eight seconds: the share of one core its process used
// (counter "cpu"), and its frames a second. Needs an X server; a small window, so that
// the frame cap and not the software renderer sets the pace where it can.
void BM_MenuCpu(benchmark::State& state) {
#if defined(KES_GAME_EXE) && !defined(_WIN32)
  if (!std::getenv("DISPLAY")) return state.SkipWithError("no X server");
  for (auto _ : state) {
    char dir[] = "/tmp/kes_menucpu_XXXXXX";
    if (!mkdtemp(dir)) return state.SkipWithError("no temp folder");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir) != 0) _exit(126);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      execl(KES_GAME_EXE, KES_GAME_EXE, "--size", "320", "180", "--screen", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(8));
    kill(pid, SIGTERM);
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    state.counters["cpu"] = cpu / wall;
    std::system((std::string("rm -rf ") + dir).c_str());
  }
#else
  state.SkipWithError("needs the game's path and a POSIX system");
#endif
}
BENCHMARK(BM_MenuCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
