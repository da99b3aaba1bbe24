// Kestrune navigation grid: which cells a bot can stand in, nearest free cells, straight
// walks, A* routes with path straightening, and random destinations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "map/map.h"

namespace {

// Boxes up to this top are stepped over (the body climbs 0.55 m).
constexpr float kNavMaxLow = 0.6f;
// NearestFree looks this many rings of cells around the start.
constexpr int kNearestRings = 6;
// WalkLine samples the line this often, with this clearance on each side.
constexpr float kWalkStep = 0.35f;
constexpr float kWalkClear = 0.42f;
// Clearance of the exact target appended to a path.
constexpr float kTargetClear = 0.45f;
constexpr float kDiagCost = 1.4142135f;
constexpr float kOctile = 0.58578646f;  // 2 - sqrt(2)
// Longest straight line WalkLine will test; beyond any map, so only a corrupt point
// (NaN, or astronomically far away) meets it, and the answer is then "not walkable".
constexpr float kMaxWalkLine = 100000.0f;
// Upper bound on the grid side, so an absurd map size cannot ask for gigabytes.
constexpr int kMaxNavSide = 4096;
// Path straightening tries to extend one straight leg cell by cell, each try a full
// WalkLine from the leg's start: on an open map that costs the square of the leg length.
// A leg of at most this many cells keeps the cost linear in the path length; a bot walks
// through the extra waypoint of a very long straight leg without noticing.
constexpr int kMaxLegCells = 48;

// A* working state, kept between searches so that a search touches only the cells it
// visits. A node's cost and parent are valid only when `seen` equals the search's
// generation; it is closed when `closed` does. The simulation is single-threaded; the
// scratch is per thread so tools that plan off the main thread stay correct.
struct NavNode {
  float g;
  int32_t parent;
  uint32_t seen;
  uint32_t closed;
};

struct NavScratch {
  std::vector<NavNode> nodes;
  std::vector<std::pair<float, int32_t>> heap;
  std::vector<int32_t> route;
  uint32_t gen = 0;

  // Starts a search over `cells` cells.
  void Begin(size_t cells) {
    if (nodes.size() < cells) nodes.resize(cells, NavNode{0, -1, 0, 0});
    heap.clear();
    route.clear();
    if (++gen == 0) {
      // The generation wrapped: forget every old stamp once.
      for (NavNode& n : nodes) n.seen = n.closed = 0;
      gen = 1;
    }
  }
};

thread_local NavScratch g_navScratch;

// Min-heap order for std::push_heap: lowest f first, then the lower cell index.
bool HeapAfter(const std::pair<float, int32_t>& a, const std::pair<float, int32_t>& b) {
  if (a.first != b.first) return a.first > b.first;
  return a.second > b.second;
}

float Octile(int cx, int cz, int gx, int gz) {
  const float dx = static_cast<float>(std::abs(cx - gx));
  const float dz = static_cast<float>(std::abs(cz - gz));
  return dx + dz - kOctile * std::min(dx, dz);
}

}  // namespace

void Map::BuildNav() {
  navCell = id == 8 ? 2.0f : 1.0f;
  // Counted in floating point and clamped before conversion: bounds are code-made, but a
  // NaN or inverted rectangle must still give a small, valid grid.
  const float fc = std::ceil((maxX - minX) / navCell);
  const float fr = std::ceil((maxZ - minZ) / navCell);
  navCols = fc >= 0 ? static_cast<int32_t>(std::min(fc, static_cast<float>(kMaxNavSide))) : 0;
  navRows = fr >= 0 ? static_cast<int32_t>(std::min(fr, static_cast<float>(kMaxNavSide))) : 0;
  const float clearance = id == 8 ? 0.75f : std::max(0.5f, navCell / 2);

  navBlocked.assign(static_cast<size_t>(navCols) * static_cast<size_t>(navRows), 0);
  for (int cz = 0; cz < navRows; cz++) {
    const float z = minZ + (static_cast<float>(cz) + 0.5f) * navCell;
    for (int cx = 0; cx < navCols; cx++) {
      const float x = minX + (static_cast<float>(cx) + 0.5f) * navCell;
      // On the island everything beyond the ring's centre line is sea that nobody can
      // reach: blocked, so random goals and searches stay on land.
      const bool offIsland = islandRadius > 0 && x * x + z * z > (islandRadius - 2) * (islandRadius - 2);
      navBlocked[cx + cz * navCols] = !offIsland && NavPointClear(x, z, clearance) ? 0 : 1;
    }
  }
}

bool Map::NavPointClear(float x, float z, float r) const {
  return !VisitBoxes(x - r, z - r, x + r, z + r, [&](const Box& b) {
    return b.max.y > kNavMaxLow && b.min.x < x + r && b.max.x > x - r && b.min.z < z + r &&
           b.max.z > z - r;
  });
}

bool Map::NearestFree(const Vec3& p, int& cx, int& cz) const {
  if (navCols <= 0 || navRows <= 0 ||
      navBlocked.size() != static_cast<size_t>(navCols) * static_cast<size_t>(navRows))
    return false;
  // A start farther outside than the rings reach finds nothing either way; clamping
  // there keeps a NaN or huge coordinate from overflowing the cell arithmetic.
  const int px = CellIndex((p.x - minX) / navCell, -kNearestRings - 1, navCols + kNearestRings);
  const int pz = CellIndex((p.z - minZ) / navCell, -kNearestRings - 1, navRows + kNearestRings);
  for (int radius = 0; radius <= kNearestRings; radius++) {
    int best = -1, bestX = 0, bestZ = 0;
    for (int dz = -radius; dz <= radius; dz++) {
      for (int dx = -radius; dx <= radius; dx++) {
        if (std::max(std::abs(dx), std::abs(dz)) != radius) continue;  // the ring only
        const int x = px + dx, z = pz + dz;
        if (x < 0 || x >= navCols || z < 0 || z >= navRows || navBlocked[x + z * navCols])
          continue;
        const int d = dx * dx + dz * dz;
        if (best < 0 || d < best) {
          best = d;
          bestX = x;
          bestZ = z;
        }
      }
    }
    if (best >= 0) {
      cx = bestX;
      cz = bestZ;
      return true;
    }
  }
  return false;
}

bool Map::WalkLine(const Vec3& a, const Vec3& b) const {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float dist = std::sqrt(dx * dx + dz * dz);
  if (!(dist <= kMaxWalkLine)) return false;
  const int n = static_cast<int>(std::ceil(dist / kWalkStep));
  for (int i = 1; i <= n; i++) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    if (!NavPointClear(a.x + dx * t, a.z + dz * t, kWalkClear)) return false;
  }
  return true;
}

bool Map::FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& path) const {
  path.clear();
  int sx, sz, gx, gz;
  if (!NearestFree(from, sx, sz) || !NearestFree(to, gx, gz)) return false;

  const size_t cells = static_cast<size_t>(navCols) * static_cast<size_t>(navRows);
  NavScratch& w = g_navScratch;
  w.Begin(cells);
  const uint32_t gen = w.gen;
  const int start = sx + sz * navCols, goal = gx + gz * navCols;
  w.nodes[start] = NavNode{0.0f, -1, gen, 0};
  w.heap.push_back({Octile(sx, sz, gx, gz), start});

  static const int kDirs[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                  {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  bool found = false;
  while (!w.heap.empty()) {
    std::pop_heap(w.heap.begin(), w.heap.end(), HeapAfter);
    const int cur = w.heap.back().second;
    w.heap.pop_back();
    NavNode& node = w.nodes[cur];
    if (node.closed == gen) continue;
    node.closed = gen;
    if (cur == goal) {
      found = true;
      break;
    }
    const int x = cur % navCols, z = cur / navCols;
    const float g = node.g;
    for (const auto& d : kDirs) {
      const int nx = x + d[0], nz = z + d[1];
      if (nx < 0 || nx >= navCols || nz < 0 || nz >= navRows) continue;
      const int n = nx + nz * navCols;
      if (navBlocked[n] || w.nodes[n].closed == gen) continue;
      float cost = 1.0f;
      if (d[0] != 0 && d[1] != 0) {
        // No cutting corners: both cells the diagonal passes between must be free.
        if (navBlocked[nx + z * navCols] || navBlocked[x + nz * navCols]) continue;
        cost = kDiagCost;
      }
      NavNode& next = w.nodes[n];
      const float ng = g + cost;
      if (next.seen != gen || ng < next.g) {
        next.g = ng;
        next.parent = cur;
        next.seen = gen;
        w.heap.push_back({ng + Octile(nx, nz, gx, gz), n});
        std::push_heap(w.heap.begin(), w.heap.end(), HeapAfter);
      }
    }
  }
  if (!found) return false;

  // Cells from the start to the goal.
  for (int c = goal; c >= 0; c = w.nodes[c].parent) w.route.push_back(c);
  std::reverse(w.route.begin(), w.route.end());
  const int n = static_cast<int>(w.route.size());
  auto centre = [&](int i) {
    const int c = w.route[i];
    return Vec3{minX + (static_cast<float>(c % navCols) + 0.5f) * navCell, 0.0f,
                minZ + (static_cast<float>(c / navCols) + 0.5f) * navCell};
  };

  // Straighten: from the current point, skip ahead while the straight walk stays clear.
  Vec3 cur = from;
  int i = 0;
  for (;;) {
    int leg = 0;
    while (i + 1 < n && leg < kMaxLegCells && WalkLine(cur, centre(i + 1))) {
      i++;
      leg++;
    }
    cur = centre(i);
    path.push_back(cur);
    if (i + 1 >= n) break;
    i++;
  }

  if (NavPointClear(to.x, to.z, kTargetClear)) path.push_back({to.x, 0.0f, to.z});
  return true;
}

Vec3 Map::RandomNavPoint(Rng& rng) const {
  // A map whose grid was never built has no cells to pick (and nothing to divide by).
  if (navCols <= 0 || navRows <= 0 ||
      navBlocked.size() != static_cast<size_t>(navCols) * static_cast<size_t>(navRows))
    return {0, 0, 0};
  for (int attempt = 0; attempt < 200; attempt++) {
    const int cx = static_cast<int>(rng.Pick(static_cast<uint32_t>(navCols)));
    const int cz = static_cast<int>(rng.Pick(static_cast<uint32_t>(navRows)));
    if (!navBlocked[cx + cz * navCols])
      return {minX + (static_cast<float>(cx) + 0.5f) * navCell, 0.0f,
              minZ + (static_cast<float>(cz) + 0.5f) * navCell};
  }
  return {0, 0, 0};
}
