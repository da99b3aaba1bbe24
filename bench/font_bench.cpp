// Cost of baking the UI's characters (ASCII, the Turkish letters, bullet and arrow) at
// 48 pixels from a real typeface and from each damaged file of tests/fonts/damaged; no
// window is needed. The counter "kib" is the most memory one bake held, the file aside.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

std::vector<int> GameCodepoints() {
  std::vector<int> cps;
  for (int c = 32; c <= 126; ++c) cps.push_back(c);
  for (int c : {0xC7, 0xE7, 0x11E, 0x11F, 0x130, 0x131, 0xD6, 0xF6, 0x15E, 0x15F, 0xDC, 0xFC,
                0x2022, 0x2192}) {
    cps.push_back(c);
  }
  return cps;
}

void BM_BakeFont(benchmark::State& state, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), {});
  if (data.empty()) return state.SkipWithError("missing font file");
  const std::vector<int> cps = GameCodepoints();
  plat::FontBake bake;
  std::string reason;
  for (auto _ : state) {
    plat::BakeFont(data.data(), data.size(), 48, cps.data(), static_cast<int>(cps.size()),
                   &bake, &reason);
    benchmark::DoNotOptimize(bake.atlas.data());
  }
  state.counters["glyphs"] = static_cast<double>(bake.glyphs.size());
  state.counters["kib"] = static_cast<double>(bake.peakBytes) / 1024;
}

const int kRegistered = [] {
  const std::string damaged = std::string(KES_SOURCE_DIR) + "/tests/fonts/damaged/";
  const char* const files[] = {
      "font-stb-lastpoint-offcurve.ttf", "font-stb-lastpoint-offcurve-fuzzer.ttf",
      "font-zero-width-glyph-ubsan.ttf", "zero-width-glyph.ttf",
      "font-stb-compound-float-to-short.ttf", "font-compound-fanout-k6.ttf",
      "font-compound-fanout-k8.ttf", "compound-fanout-empty-k8.ttf", "compound-loop.ttf",
      "overlapping-contours.ttf"};
  benchmark::RegisterBenchmark("BM_BakeFont/DejaVuSans", BM_BakeFont,
                               std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
      ->Unit(benchmark::kMillisecond);
  for (const char* f : files) {
    benchmark::RegisterBenchmark((std::string("BM_BakeFont/") + f).c_str(), BM_BakeFont,
                                 damaged + f)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
