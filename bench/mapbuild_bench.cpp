// Cost of generating each built-in map (host and clients rebuild it at every match start).
#include <benchmark/benchmark.h>

#include "gfx/models.h"
#include "map/map.h"

namespace {

void BM_MapBuild(benchmark::State& state) {
  LoadAllModels("no-models-folder");
  const int id = static_cast<int>(state.range(0));
  Map m;
  for (auto _ : state) {
    m.Build(id);
    benchmark::DoNotOptimize(m.boxes.data());
  }
  state.SetLabel(Map::Name(id));
  state.counters["boxes"] = static_cast<double>(m.boxes.size());
  state.counters["props"] = static_cast<double>(m.props.size());
}
BENCHMARK(BM_MapBuild)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

}  // namespace
