// Cost of bot route planning on the largest map size: 600 m x 600 m with scattered
// buildings, with the island's 2 m cells and with 1 m cells; and on the real island:
// routes between random reachable points (each search timed on the thread's CPU clock,
// median, 99th percentile and worst), routes into the buildings to their loot on the fine
// grid, and deriving the island's grid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "gfx/models.h"
#include "map/map.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

// A 600 m square with 400 buildings and walls, a walled pen (unreachable inside) near
// one corner. Island id 8 gives 2 m cells, any other id 1 m cells.
Map BigMap(int id) {
  Map m;
  m.id = id;
  m.minX = m.minZ = -300;
  m.maxX = m.maxZ = 300;
  Rng rng;
  rng.s = 8085;
  auto add = [&](float x0, float z0, float x1, float z1, float top) {
    Box b;
    b.min = {x0, 0, z0};
    b.max = {x1, top, z1};
    m.boxes.push_back(b);
  };
  for (int i = 0; i < 400; i++) {
    const float x = -290 + rng.F() * 560, z = -290 + rng.F() * 560;
    if (rng.F() < 0.3f)
      add(x, z, x + 1, z + 10 + rng.F() * 30, 3);  // a long wall
    else
      add(x, z, x + 4 + rng.F() * 14, z + 4 + rng.F() * 14, 3 + rng.F() * 8);
  }
  add(250, 250, 280, 251, 4);
  add(250, 279, 280, 280, 4);
  add(250, 251, 251, 279, 4);
  add(279, 251, 280, 279, 4);
  m.BuildGrid();
  m.BuildNav();
  return m;
}

const Map& Island() {
  static const Map m = BigMap(8);
  return m;
}
const Map& FineGrid() {
  static const Map m = BigMap(5);
  return m;
}
const Map& Pick(int which) { return which == 8 ? Island() : FineGrid(); }

// An open field strewn with low rubble that blocks nothing but is still tested by every
// walk: the case where straight legs get longest.
const Map& OpenField() {
  static const Map m = [] {
    Map f;
    f.id = 5;
    f.minX = f.minZ = -300;
    f.maxX = f.maxZ = 300;
    Rng rng;
    rng.s = 99;
    for (int i = 0; i < 3000; i++) {
      const float x = -300 + rng.F() * 600, z = -300 + rng.F() * 600;
      Box b;
      b.min = {x, 0, z};
      b.max = {x + 0.5f + rng.F(), 0.2f + rng.F() * 0.3f, z + 0.5f + rng.F()};
      f.boxes.push_back(b);
    }
    f.BuildGrid();
    f.BuildNav();
    return f;
  }();
  return m;
}

void BM_BuildNav(benchmark::State& state) {
  Map m = Pick(static_cast<int>(state.range(0)));
  for (auto _ : state) m.BuildNav();
  state.counters["cells"] = static_cast<double>(m.navCols) * m.navRows;
}
BENCHMARK(BM_BuildNav)->Arg(8)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_FindPathAcross(benchmark::State& state) {
  const Map& m = Pick(static_cast<int>(state.range(0)));
  std::vector<Vec3> path;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.FindPath({-297, 0, -297}, {297, 0, 240}, path));
  }
  state.counters["points"] = static_cast<double>(path.size());
}
BENCHMARK(BM_FindPathAcross)->Arg(8)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_FindPathOpenField(benchmark::State& state) {
  const Map& m = OpenField();
  std::vector<Vec3> path;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.FindPath({-299, 0, -299}, {299, 0, 299}, path));
  }
  state.counters["points"] = static_cast<double>(path.size());
}
BENCHMARK(BM_FindPathOpenField)->Unit(benchmark::kMillisecond);

// Between random free points, timing each search: the median and the worst of them.
void BM_FindPathRandom(benchmark::State& state) {
  const Map& m = Pick(static_cast<int>(state.range(0)));
  Rng rng;
  rng.s = 31;
  std::vector<std::pair<Vec3, Vec3>> pairs;
  for (int i = 0; i < 256; i++) pairs.push_back({m.RandomNavPoint(rng), m.RandomNavPoint(rng)});
  std::vector<Vec3> path;
  std::vector<double> times;
  size_t n = 0;
  for (auto _ : state) {
    const auto& p = pairs[n++ % pairs.size()];
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(m.FindPath(p.first, p.second, path));
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["worst_ms"] = times.back();
}
BENCHMARK(BM_FindPathRandom)->Arg(8)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A goal inside the pen: the search floods every reachable cell before giving up.
void BM_FindPathUnreachable(benchmark::State& state) {
  const Map& m = Pick(static_cast<int>(state.range(0)));
  std::vector<Vec3> path;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.FindPath({-297, 0, -297}, {265, 0, 265}, path));
  }
}
BENCHMARK(BM_FindPathUnreachable)->Arg(8)->Arg(5)->Unit(benchmark::kMillisecond);

// ---- The real island ---------------------------------------------------------------------

// A built-in map, built once.
const Map& Built(int id) {
  static Map maps[9];
  static bool built[9] = {};
  if (!built[id]) {
    LoadAllModels("no-models-folder");
    maps[id].Build(id);
    built[id] = true;
  }
  return maps[id];
}

const Map& Ada() { return Built(8); }

// Milliseconds of this thread's CPU time (the machine may be busy with other work).
double ThreadMs() {
#if defined(_WIN32)
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
#else
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
#endif
}

void Summarise(benchmark::State& state, std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["p99_ms"] = times[times.size() * 99 / 100];
  state.counters["worst_ms"] = times.back();
}

// 2,000 pairs of random points of the main region (every pair reachable), searched in turn:
// on the island (8) and on the large maps of 1 m cells (4 to 7).
void BM_FindPathAda(benchmark::State& state) {
  const Map& m = Built(static_cast<int>(state.range(0)));
  Rng rng;
  rng.s = 2024;
  std::vector<std::pair<Vec3, Vec3>> pairs;
  for (int i = 0; i < 2000; i++) pairs.push_back({m.RandomNavPoint(rng), m.RandomNavPoint(rng)});
  std::vector<Vec3> path;
  std::vector<double> times;
  size_t n = 0, found = 0;
  for (auto _ : state) {
    const auto& p = pairs[n++ % pairs.size()];
    const double t0 = ThreadMs();
    found += m.FindPath(p.first, p.second, path);
    times.push_back(ThreadMs() - t0);
  }
  Summarise(state, times);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(n);
}
BENCHMARK(BM_FindPathAda)->Arg(8)->Arg(4)->Arg(5)->Arg(6)->Arg(7)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// From the grid's cell nearest to each loot item to the item, through the building's door.
void BM_FindPathNearAda(benchmark::State& state) {
  const Map& m = Ada();
  std::vector<std::pair<Vec3, Vec3>> pairs;
  for (const LootSpot& s : m.lootSpots) {
    int cx, cz;
    if (!m.NearestFree(s.pos, cx, cz)) continue;
    pairs.push_back({{m.minX + (cx + 0.5f) * m.navCell, 0, m.minZ + (cz + 0.5f) * m.navCell}, s.pos});
  }
  std::vector<Vec3> path;
  std::vector<double> times;
  size_t n = 0, found = 0;
  for (auto _ : state) {
    const auto& p = pairs[n++ % pairs.size()];
    const double t0 = ThreadMs();
    found += m.FindPathNear(p.first, p.second, path);
    times.push_back(ThreadMs() - t0);
  }
  Summarise(state, times);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(n);
}
BENCHMARK(BM_FindPathNearAda)->Iterations(1320)->Unit(benchmark::kMicrosecond);

// Deriving the island's navigation: blocked cells, steps, regions and landmark lengths.
void BM_BuildNavAda(benchmark::State& state) {
  Map m = Ada();
  for (auto _ : state) m.BuildNav();
}
BENCHMARK(BM_BuildNavAda)->Unit(benchmark::kMillisecond);

}  // namespace
