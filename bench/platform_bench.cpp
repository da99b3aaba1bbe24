// Benchmarks of the platform layer: 2D batch throughput (rounded rectangles and text
// glyphs per frame, with the frame's flush) and static mesh upload time. One hidden
// window serves every benchmark.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/platform.h"

namespace {

bool Window() {
  // Runs once; a failed InitWindow is remembered, so every later benchmark skips.
  static bool ok = [] {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    return InitWindow(640, 360, "platform bench");
  }();
  return ok;
}

Font UiFont() {
  static Font font = [] {
    std::vector<int> cps;
    // Code points 32 to 126 (95 printable ASCII characters) plus the 12 listed give 107 glyphs,
    // rasterised at size 48.
    for (int c = 32; c <= 126; ++c) cps.push_back(c);
    for (int c : {0xC7, 0xE7, 0x11E, 0x11F, 0x130, 0x131, 0xD6, 0xF6, 0x15E, 0x15F, 0xDC, 0xFC}) {
      cps.push_back(c);
    }
    return LoadFontEx("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 48, cps.data(),
                      static_cast<int>(cps.size()));
  }();
  return font;
}

void BM_RoundedRectangles(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BeginDrawing();
    ClearBackground(kBlack);
    for (int i = 0; i < n; ++i) {
      // Positions stay inside 640x360: the largest x is 599 and the largest y 329, so a 40x24
      // rectangle ends at 639 and 353. For i = 20, x = 140 and y = 70.
      float x = static_cast<float>((i * 37) % 600), y = static_cast<float>((i * 53) % 330);
      DrawRectangleRounded({x, y, 40, 24}, 0.3f, 8, Color{40, 46, 58, 200});
    }
    // Flushing before EndDrawing keeps the batch's flush inside the timed frame.
    DrawFlush();
    EndDrawing();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoundedRectangles)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_TextGlyphs(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  // range(1) chooses the loaded TTF font over the built-in default.
  Font font = state.range(1) ? UiFont() : GetFontDefault();
  // Splitting the literal after \xA7 stops the escape from taking the following 'a' and 'b', which
  // are hex digits.
  const char* line = "Pijamal\xC4\xB1 hasta ya\xC4\x9F\xC4\xB1z \xC5\x9F" "of\xC3\xB6re "
                     "\xC3\xA7" "abucak g\xC3\xBCvendi 0123456789";
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BeginDrawing();
    ClearBackground(kBlack);
    for (int i = 0; i < lines; ++i) {
      // Rows step 9 px and wrap at 350, so with 40 lines the last lands at 351 mod 350 = 1; 400
      // lines overdraw the same rows many times.
      DrawTextEx(font, line, {4, static_cast<float>((i * 9) % 350)}, 14, 0.5f, kWhite);
    }
    DrawFlush();
    EndDrawing();
  }
  // 46 code points per line.
  state.SetItemsProcessed(state.iterations() * lines * 46);
}
BENCHMARK(BM_TextGlyphs)
    ->Args({40, 0})
    ->Args({40, 1})
    ->Args({400, 1})
    ->ArgNames({"lines", "ttf"})
    ->Unit(benchmark::kMillisecond);

void BM_MeshUpload(benchmark::State& state) {
  if (!Window()) return state.SkipWithError("no window");
  const int verts = static_cast<int>(state.range(0));
  std::vector<float> pos(static_cast<size_t>(verts) * 3);
  std::vector<uint8_t> col(static_cast<size_t>(verts) * 4, 200);
  for (size_t i = 0; i < pos.size(); ++i) pos[i] = std::sin(static_cast<float>(i));
  for (auto _ : state) {
    // Each mesh is unloaded in the same iteration, so GPU memory does not grow with the iteration
    // count.
    Mesh m = UploadMesh(pos.data(), col.data(), verts);
    benchmark::DoNotOptimize(m.vao);
    UnloadMesh(m);
  }
  state.SetItemsProcessed(state.iterations() * verts);
}
// 3000 and 300000 vertices mean 9000 and 900000 position floats.
BENCHMARK(BM_MeshUpload)->Arg(3000)->Arg(300000)->Unit(benchmark::kMicrosecond);

}  // namespace
