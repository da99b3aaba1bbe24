// Cost of the map's ray queries on an arena of a few hundred boxes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "map/map.h"

namespace {

// 120 x 120 m with 400 crates, walls and platforms at fixed pseudo-random places.
const Map& Arena() {
  // Built on first call and kept, so every benchmark queries the same arena and the build stays
  // out of the timings.
  static Map m = [] {
    Map a;
    a.minX = -60;
    a.maxX = 60;
    a.minZ = -60;
    a.maxZ = 60;
    Rng r{777};
    // Every tenth box gets a width factor of 12 instead of 2, and every seventh is lifted off the
    // floor; i = 0 and i = 70 are both wide and lifted.
    for (int i = 0; i < 400; i++) {
      float x = -58 + r.F() * 116, z = -58 + r.F() * 116;
      float sx = 0.5f + r.F() * (i % 10 == 0 ? 12 : 2), sz = 0.5f + r.F() * 2;
      float y = i % 7 == 0 ? 2 + r.F() * 3 : 0;
      Box b;
      b.min = {x, y, z};
      b.max = {x + sx, y + 0.5f + r.F() * 3, z + sz};
      a.boxes.push_back(b);
    }
    a.BuildGrid();
    return a;
  }();
  return m;
}

struct Ray {
  Vec3 o, d;
};

// The fixed seed gives every benchmark the same rays. Yaw 0 and pitch 0 give the direction (0, 0,
// -1), and since sin² + cos² = 1 every direction has unit length.
std::vector<Ray> Rays(int n) {
  std::vector<Ray> rays;
  Rng r{4242};
  for (int i = 0; i < n; i++) {
    Vec3 o{-55 + r.F() * 110, 0.5f + r.F() * 2, -55 + r.F() * 110};
    float yaw = r.F() * 6.2831853f, pitch = (r.F() - 0.6f) * 0.5f;
    rays.push_back({o, {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)}});
  }
  return rays;
}

void BM_RayCast(benchmark::State& state) {
  const Map& m = Arena();
  const std::vector<Ray> rays = Rays(4096);
  const float range = static_cast<float>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    // Masking with 4095 cycles through the 4096 rays: i = 4096 reads rays[0] again.
    const Ray& r = rays[i++ & 4095];
    benchmark::DoNotOptimize(m.RayCast(r.o, r.d, range));
  }
  state.SetItemsProcessed(state.iterations());
}
// Range 300 exceeds the arena's diagonal of about 170 m.
BENCHMARK(BM_RayCast)->Arg(30)->Arg(150)->Arg(300);

void BM_LineOfSight(benchmark::State& state) {
  const Map& m = Arena();
  const std::vector<Ray> rays = Rays(4096);
  size_t i = 0;
  for (auto _ : state) {
    const Ray& a = rays[i++ & 4095];
    // i has already been incremented, so the first pair is rays[0] with rays[7].
    const Ray& b = rays[(i * 7) & 4095];
    benchmark::DoNotOptimize(m.LineOfSight(a.o, b.o));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineOfSight);

void BM_AABBOverlap(benchmark::State& state) {
  const Map& m = Arena();
  const std::vector<Ray> rays = Rays(4096);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.AABBOverlap(rays[i++ & 4095].o, 0.35f, 1.8f));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AABBOverlap);

}  // namespace
