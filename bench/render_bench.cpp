// Benchmarks of the renderer: compile-and-link time of each program (full and lite), the
// first draw with a fresh program (the driver's lazy code generation, which a warm shader
// cache of the driver skips: run with MESA_SHADER_CACHE_DISABLE=true for the cold
// figure), and one frame of a model-heavy view at 960x540 per quality level. One hidden
// window serves them all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/models.h"
#include "gfx/shaders.h"
#include "map/map.h"
#include "platform/platform.h"

namespace {

bool Window() {
  static bool ok = [] {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    return InitWindow(960, 540, "render bench");
  }();
  return ok;
}

struct Program {
  const char* vs;
  const char* fs;
};
const Program kPrograms[] = {{kSurfaceVS, kSurfaceFS}, {kDepthVS, kDepthFS}, {kSkyVS, kSkyFS}};

// Compile and link one program; arguments: program (0 surface, 1 depth, 2 sky), lite.
void BM_CompileLink(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  const Program& p = kPrograms[state.range(0)];
  const std::string fs = ShaderVariant(p.fs, state.range(1) != 0);
  for (auto _ : state) {
    Shader s = LoadShaderFromMemory(p.vs, fs.c_str());
    if (!IsShaderValid(s)) return state.SkipWithError("compile failed");
    UnloadShader(s);
  }
}
BENCHMARK(BM_CompileLink)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"program", "lite"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Compile, link and draw one small triangle: includes the driver's code generation.
void BM_CompileLinkFirstDraw(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  const Program& p = kPrograms[state.range(0)];
  const std::string fs = ShaderVariant(p.fs, state.range(1) != 0);
  const float pos[9] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0};
  const uint8_t col[12] = {200, 150, 100, 248, 200, 150, 100, 248, 200, 150, 100, 248};
  Mesh tri = UploadMesh(pos, col, 3);
  for (auto _ : state) {
    Shader s = LoadShaderFromMemory(p.vs, fs.c_str());
    if (!IsShaderValid(s)) return state.SkipWithError("compile failed");
    BeginDrawing();
    ClearBackground(kBlack);
    DrawMesh(tri, s, Matrix{});
    DrawFlush();
    EndDrawing();
    UnloadShader(s);
  }
  UnloadMesh(tri);
}
BENCHMARK(BM_CompileLinkFirstDraw)
    ->ArgsProduct({{0, 2}, {0, 1}})
    ->ArgNames({"program", "lite"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One frame of a view full of models at 960x540: 72 props and buildings on a ground
// square, each drawn into the shadow map and the view, under the sky. Arguments:
// quality level, lite path.
void BM_ModelHeavyFrame(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  LoadAllModels("/nonexistent-models-folder");
  static int ground = -1;
  if (ground < 0) {
    ModelData g;
    g.name = "bench_ground";
    g.valid = true;
    auto v = [](float x, float z) { return MVert{x, 0, z, 0, 0}; };
    g.verts = {v(-200, -200), v(200, -200), v(200, 200), v(-200, -200), v(200, 200), v(-200, 200)};
    g_models.push_back(g);
    ground = static_cast<int>(g_models.size()) - 1;
  }
  GfxShutdown();
  GfxInit(static_cast<int>(state.range(0)), state.range(1) != 0);
  if (!GfxReady()) return state.SkipWithError("renderer did not start");
  GfxSetQuality(static_cast<int>(state.range(0)));
  // Every prop, building and set piece of the pack (models 16 to 95), in rows.
  std::vector<std::pair<int, Mat>> placed;
  for (int i = 16; i < 88; i++) {
    const int row = (i - 16) / 12, col = (i - 16) % 12;
    placed.push_back({i, MMul(MTrans({(col - 5.5f) * 14.0f, 0, -row * 16.0f}), MRotY(0.4f * i))});
  }
  GfxEnv env;
  SceneParams params;
  params.env = &env;
  params.camPos = {0, 22, 30};
  params.sunDir = SafeNormal({0.45f, 0.8f, 0.35f});
  Camera3D cam;
  cam.position = {0, 22, 30};
  cam.target = {0, 0, -30};
  cam.fovy = 60;
  const DrawOpts opts;
  auto drawAll = [&] {
    for (const auto& p : placed) GfxModel(p.first, p.second, opts, 0);
  };
  for (auto _ : state) {
    BeginDrawing();
    ClearBackground(kBlack);
    GfxPrepare(params, {0, 0, -30}, drawAll);
    BeginMode3D(cam);
    GfxDrawSky(params);
    GfxBindShadow();
    GfxModel(ground, MIdent(), opts, 0);
    drawAll();
    EndMode3D();
    EndDrawing();
  }
  GfxShutdown();
}
BENCHMARK(BM_ModelHeavyFrame)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->ArgNames({"quality", "lite"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
