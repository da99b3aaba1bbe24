// Benchmarks of map baking and map drawing: the bake of each map (geometry and upload),
// one frame of a view across each large map at 960x540 with and without chunk culling,
// counting the chunks and triangles drawn, and the menu's background view of a small map
// per quality level. One hidden window serves them all.
#include <benchmark/benchmark.h>

#include <memory>

#include "gfx/gfx.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "map/map.h"
#include "platform/platform.h"
#include "sim/game.h"

namespace {

bool Renderer() {
  static bool ok = [] {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    if (!InitWindow(960, 540, "mapbake bench")) return false;
    LoadAllModels("/nonexistent-models-folder");
    RenderInit(2, false);
    return GfxReady();
  }();
  return ok;
}

// Built once per map: the bake is measured, not the map generation.
const Map& MapOf(int id) {
  static std::unique_ptr<Map> maps[9];
  if (!maps[id]) {
    maps[id] = std::make_unique<Map>();
    maps[id]->Build(id);
  }
  return *maps[id];
}

void BM_Bake(benchmark::State& state) {
  if (!Renderer()) return state.SkipWithError("no renderer");
  const Map& m = MapOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    GfxReleaseMap();
    GfxBakeMap(m);
  }
  const GfxMapStats st = GfxMapInfo();
  state.SetLabel(m.key);
  state.counters["chunks"] = st.chunks;
  state.counters["triangles"] = st.triangles;
}
BENCHMARK(BM_Bake)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// Standing at the southern edge of the playable area, looking north across the map.
void BM_ViewAcross(benchmark::State& state) {
  if (!Renderer()) return state.SkipWithError("no renderer");
  static World world;
  world.map = MapOf(static_cast<int>(state.range(0)));
  const Map& m = world.map;
  GfxSetCulling(state.range(1) != 0);
  Camera3D cam;
  const float cx = (m.minX + m.maxX) * 0.5f;
  cam.position = {cx, 1.7f, m.maxZ - 10};
  cam.target = {cx, 1.2f, m.minZ};
  cam.fovy = 60;
  for (auto _ : state) {
    BeginDrawing();
    DrawMapView(world, cam, 12, nullptr);
    EndDrawing();
  }
  GfxSetCulling(true);
  const GfxMapStats st = GfxMapInfo();
  state.SetLabel(m.key);
  state.counters["chunks_drawn"] = st.drawnChunks;
  state.counters["tris_drawn"] = st.drawnTriangles;
  state.counters["tris_total"] = st.triangles;
}
BENCHMARK(BM_ViewAcross)
    ->ArgsProduct({{4, 5, 6, 7, 8}, {1, 0}})
    ->ArgNames({"map", "cull"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The menu's background: a small map from the circling camera, per quality level.
void BM_MenuView(benchmark::State& state) {
  if (!Renderer()) return state.SkipWithError("no renderer");
  static World world;
  world.map = MapOf(static_cast<int>(state.range(0)));
  RenderSetQuality(static_cast<int>(state.range(1)));
  Camera3D cam;
  cam.position = {46, 15, 0};
  cam.target = {0, 1.5f, 0};
  cam.fovy = 55;
  for (auto _ : state) {
    BeginDrawing();
    DrawMapView(world, cam, 12, nullptr);
    EndDrawing();
  }
  RenderSetQuality(2);
  state.SetLabel(world.map.key);
}
BENCHMARK(BM_MenuView)
    ->ArgsProduct({{0, 3}, {0, 1, 2}})
    ->ArgNames({"map", "quality"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
