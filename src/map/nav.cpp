// Kestrune navigation: the coarse grid bots route on (the cells a body fits in, the steps
// between them, their connected regions and the route lengths from a few landmarks),
// nearest free cells, straight walks, A* routes with path straightening, random
// destinations; and a fine grid near two points for a standing body, which goes under
// roofs and through doors (into buildings and out of them).
//
// Sections: constants and working state; building the grid; point and line tests; routes
// on the grid; routes on the fine grid; destinations and regions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "map/map.h"

// ---- Constants and working state --------------------------------------------------------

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
// The search trusts its estimate this much more than the cost so far: routes come out at
// most 10 % longer than the shortest (about 1 % on the island, after straightening), and
// a search opens a tenth of the cells or fewer.
constexpr float kEstimateWeight = 1.1f;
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

// One cell waiting in the search's open list.
struct OpenEntry {
  float f;  // cost so far plus the estimate to the goal
  float h;  // the estimate alone
  int32_t cell;
};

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
  std::vector<OpenEntry> heap;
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

// Min-heap order for std::push_heap: lowest f first; among equal f the cell nearer the
// goal (the deeper one), then the lower cell index. On open ground many cells share the
// lowest f, and going deep first finds the goal without opening all of them. A type
// rather than a function pointer, so the heap's inner loops inline it.
struct HeapAfter {
  bool operator()(const OpenEntry& a, const OpenEntry& b) const {
    if (a.f != b.f) return a.f > b.f;
    if (a.h != b.h) return a.h > b.h;
    return a.cell > b.cell;
  }
};

// The eight steps of a route, in the order the search tries them: four straight, then
// four diagonal.
constexpr int kDirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Landmarks of the route estimate (see BuildNav).
constexpr int kLandmarks = 16;

// WalkLine gathers the boxes near this many consecutive points at once.
constexpr int kWalkChunk = 16;

// The fine grid of FindPathNear: cell size, the clearance of a free cell and of a straight
// walk (a body is 0.35 m either side of its feet), the spacing of a walk's points, and the
// margin of the square around the two ends.
constexpr float kNearCell = 0.5f;
constexpr float kNearClear = 0.4f;
constexpr float kBodyLineClear = 0.37f;
constexpr float kBodyStep = 0.2f;
constexpr float kNearMargin = 10;
constexpr float kStepHeight = 0.55f;
constexpr float kBodyHeight = 1.8f;

// Narrows [lo, hi] to the indices i whose point o + d * i / n may lie strictly between
// lower and upper, with a margin that covers the rounding of the float points (they are
// then tested exactly). False when no index is left.
bool NarrowRange(float o, float d, int n, float lower, float upper, int& lo, int& hi) {
  const double margin =
      1e-3 + 1e-5 * (std::fabs(static_cast<double>(o)) + std::fabs(static_cast<double>(d)));
  const double a = static_cast<double>(lower) - margin - o;
  const double b = static_cast<double>(upper) + margin - o;
  if (std::fabs(d) < 1e-12f) return a < 0 && b > 0;
  double ia = a * n / d, ib = b * n / d;
  if (d < 0) std::swap(ia, ib);
  // Clamped into the range before converting: far boxes give huge quotients.
  ia = std::max(ia, static_cast<double>(lo));
  ib = std::min(ib, static_cast<double>(hi));
  if (!(ia <= ib)) return false;
  lo = static_cast<int>(std::ceil(ia));
  hi = static_cast<int>(std::floor(ib));
  return lo <= hi;
}

// Route lengths from one cell to every cell of its region, written to dist (-1 for cells
// not reached). Every step costs at least 1, so the cells whose length lies in [k, k + 1)
// cannot shorten one another: they are settled bucket by bucket with no ordering inside a
// bucket, and a step lands at most two buckets further on. A cell met again in a later
// bucket than its length's was settled already.
void RouteLengths(const Map& m, int source, std::vector<float>& dist,
                  std::vector<int32_t> ring[3]) {
  dist.assign(m.navMoves.size(), -1);
  for (int b = 0; b < 3; b++) ring[b].clear();
  int offset[8];
  for (int k = 0; k < 8; k++) offset[k] = kDirs[k][0] + kDirs[k][1] * m.navCols;
  dist[source] = 0;
  ring[0].push_back(source);
  for (int bucket = 0; !ring[0].empty() || !ring[1].empty() || !ring[2].empty(); bucket++) {
    std::vector<int32_t>& now = ring[bucket % 3];
    for (size_t i = 0; i < now.size(); i++) {
      const int32_t c = now[i];
      const float d = dist[c];
      if (static_cast<int>(d) != bucket) continue;
      const unsigned moves = m.navMoves[c];
      for (int k = 0; k < 8; k++) {
        if (!((moves >> k) & 1u)) continue;
        const int32_t n = c + offset[k];
        const float nd = d + (k < 4 ? 1.0f : kDiagCost);
        if (dist[n] < 0 || nd < dist[n]) {
          dist[n] = nd;
          ring[static_cast<int>(nd) % 3].push_back(n);
        }
      }
    }
    now.clear();
  }
}

float Octile(int cx, int cz, int gx, int gz) {
  const float dx = static_cast<float>(std::abs(cx - gx));
  const float dz = static_cast<float>(std::abs(cz - gz));
  return dx + dz - kOctile * std::min(dx, dz);
}

}  // namespace

// ---- Building the grid ------------------------------------------------------------------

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

  // The steps a route may take from each cell: into the grid, onto a free cell, and on a
  // diagonal only between two free cells (no cutting corners).
  const size_t cells = navBlocked.size();
  navMoves.assign(cells, 0);
  for (int cz = 0; cz < navRows; cz++) {
    for (int cx = 0; cx < navCols; cx++) {
      if (navBlocked[cx + cz * navCols]) continue;
      uint8_t moves = 0;
      for (int k = 0; k < 8; k++) {
        const int nx = cx + kDirs[k][0], nz = cz + kDirs[k][1];
        if (nx < 0 || nx >= navCols || nz < 0 || nz >= navRows || navBlocked[nx + nz * navCols])
          continue;
        if (k >= 4 && (navBlocked[nx + cz * navCols] || navBlocked[cx + nz * navCols])) continue;
        moves = static_cast<uint8_t>(moves | (1u << k));
      }
      navMoves[cx + cz * navCols] = moves;
    }
  }

  // With cells wider than twice the clearance (the island) the clear squares of two
  // neighbours leave a band between them untested, and four cells a square at their common
  // corner: a thin fence there would let routes pass through it. Steps across a band or a
  // corner where a tall box stands are taken out.
  const float gap = navCell - 2 * clearance;
  if (gap > 0) {
    auto rectClear = [&](float x0, float z0, float x1, float z1) {
      return !VisitBoxes(x0, z0, x1, z1, [&](const Box& b) {
        return b.max.y > kNavMaxLow && b.min.x < x1 && b.max.x > x0 && b.min.z < z1 && b.max.z > z0;
      });
    };
    auto drop = [&](int cx, int cz, int k) {
      navMoves[cx + cz * navCols] = static_cast<uint8_t>(navMoves[cx + cz * navCols] & ~(1u << k));
    };
    for (int cz = 0; cz < navRows; cz++) {
      for (int cx = 0; cx < navCols; cx++) {
        const float x = minX + (static_cast<float>(cx) + 0.5f) * navCell;
        const float z = minZ + (static_cast<float>(cz) + 0.5f) * navCell;
        const uint8_t moves = navMoves[cx + cz * navCols];
        // The band toward +x, then toward +z, each as wide as a walking body.
        if ((moves & 1u) &&
            !rectClear(x + clearance, z - kWalkClear, x + navCell - clearance, z + kWalkClear)) {
          drop(cx, cz, 0);
          drop(cx + 1, cz, 1);
        }
        if ((moves & 4u) &&
            !rectClear(x - kWalkClear, z + clearance, x + kWalkClear, z + navCell - clearance)) {
          drop(cx, cz, 2);
          drop(cx, cz + 1, 3);
        }
        // The corner toward +x +z, crossed by both diagonals of the four cells around it.
        if (cx + 1 < navCols && cz + 1 < navRows) {
          const float qx = x + navCell / 2, qz = z + navCell / 2;
          if (!rectClear(qx - kWalkClear, qz - kWalkClear, qx + kWalkClear, qz + kWalkClear)) {
            drop(cx, cz, 4);
            drop(cx + 1, cz + 1, 7);
            drop(cx + 1, cz, 6);
            drop(cx, cz + 1, 5);
          }
        }
      }
    }
  }

  // Connected regions over those steps: a route exists exactly between cells of one
  // region, so a search to another region is answered without flooding this one.
  navRegion.assign(cells, -1);
  navMainRegion = -1;
  std::vector<int32_t> stack;
  int32_t regions = 0, mainSize = 0;
  for (size_t start = 0; start < cells; start++) {
    if (navBlocked[start] || navRegion[start] >= 0) continue;
    const int32_t label = regions++;
    int32_t size = 0;
    navRegion[start] = label;
    stack.assign(1, static_cast<int32_t>(start));
    while (!stack.empty()) {
      const int32_t c = stack.back();
      stack.pop_back();
      size++;
      const int x = c % navCols, z = c / navCols;
      for (int k = 0; k < 8; k++) {
        if (!((navMoves[c] >> k) & 1u)) continue;
        const int32_t n = (x + kDirs[k][0]) + (z + kDirs[k][1]) * navCols;
        if (navRegion[n] >= 0) continue;
        navRegion[n] = label;
        stack.push_back(n);
      }
    }
    if (size > mainSize) {
      mainSize = size;
      navMainRegion = label;
    }
  }

  // Landmarks: around the middle of the main region, in each of eight sectors the cell
  // farthest along routes from it, so that they lie spread along the region's rim and at
  // the ends of its long detours (a corridor behind a fence, a walled yard). The
  // difference of two cells' route lengths from a landmark never exceeds the route
  // between them.
  navLandmarks = 0;
  navLandmarkDist.clear();
  if (navMainRegion < 0) return;
  const int midX = navCols / 2, midZ = navRows / 2;
  int centre = -1;
  long best = 0;
  for (size_t c = 0; c < cells; c++) {
    if (navRegion[c] != navMainRegion) continue;
    const long dx = static_cast<long>(c % navCols) - midX;
    const long dz = static_cast<long>(c / navCols) - midZ;
    if (centre < 0 || dx * dx + dz * dz < best) {
      centre = static_cast<int>(c);
      best = dx * dx + dz * dz;
    }
  }
  std::vector<int32_t> ring[3];
  std::vector<float> fromCentre, dist;
  RouteLengths(*this, centre, fromCentre, ring);
  int marks[kLandmarks];
  for (int& mk : marks) mk = -1;
  const int ox = centre % navCols, oz = centre / navCols;
  for (size_t c = 0; c < cells; c++) {
    if (fromCentre[c] <= 0) continue;
    const double angle = std::atan2(static_cast<double>(static_cast<int>(c / navCols) - oz),
                                    static_cast<double>(static_cast<int>(c % navCols) - ox));
    const int sector =
        static_cast<int>(std::floor((angle + 3.14159265358979) / (6.28318530717959 / kLandmarks))) %
        kLandmarks;
    if (marks[sector] < 0 || fromCentre[c] > fromCentre[marks[sector]])
      marks[sector] = static_cast<int>(c);
  }
  int count = 0;
  for (int mk : marks)
    if (mk >= 0) marks[count++] = mk;
  navLandmarks = count;
  navLandmarkDist.assign(cells * static_cast<size_t>(count), -1);
  for (int l = 0; l < count; l++) {
    RouteLengths(*this, marks[l], dist, ring);
    for (size_t c = 0; c < cells; c++) navLandmarkDist[c * count + l] = dist[c];
  }
  // Warm the search's working memory now, not in the first tick that plans a route.
  g_navScratch.Begin(cells);
}

// ---- Point and line tests ---------------------------------------------------------------

namespace {

// The grid and everything derived from it agree in size (a map whose grid was never built
// has no cells, and no routes).
bool NavReady(const Map& m) {
  const size_t cells = static_cast<size_t>(m.navCols) * static_cast<size_t>(m.navRows);
  return m.navCols > 0 && m.navRows > 0 && m.navBlocked.size() == cells &&
         m.navMoves.size() == cells && m.navRegion.size() == cells && m.navLandmarks >= 0 &&
         m.navLandmarkDist.size() == cells * static_cast<size_t>(m.navLandmarks);
}

}  // namespace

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

namespace {

// Is every point a + (b - a) * i / n, i = 1..n (n = ceil(|b - a| / step)), clear of the
// boxes `blocks` picks, by the square test of NavPointClear with half-size r? The boxes near
// a run of points are gathered once for the whole run; a box is then tested only against
// the few points its square can touch, so the answer is that of testing point by point.
template <typename Blocks>
bool SweepClear(const Map& m, const Vec3& a, const Vec3& b, float step, float r, Blocks blocks) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float dist = std::sqrt(dx * dx + dz * dz);
  if (!(dist <= kMaxWalkLine)) return false;
  const int n = static_cast<int>(std::ceil(dist / step));
  auto point = [&](int i, float& x, float& z) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    x = a.x + dx * t;
    z = a.z + dz * t;
  };
  for (int i0 = 1; i0 <= n; i0 += kWalkChunk) {
    const int i1 = std::min(n, i0 + kWalkChunk - 1);
    float xa, za, xb, zb;
    point(i0, xa, za);
    point(i1, xb, zb);
    const bool blocked = m.VisitBoxes(
        std::min(xa, xb) - r, std::min(za, zb) - r, std::max(xa, xb) + r, std::max(za, zb) + r,
        [&](const Box& box) {
          if (!blocks(box)) return false;
          int lo = i0, hi = i1;
          if (!NarrowRange(a.x, dx, n, box.min.x - r, box.max.x + r, lo, hi) ||
              !NarrowRange(a.z, dz, n, box.min.z - r, box.max.z + r, lo, hi))
            return false;
          for (int i = lo; i <= hi; i++) {
            float x, z;
            point(i, x, z);
            int cx0, cz0, cx1, cz1;
            if (box.min.x < x + r && box.max.x > x - r && box.min.z < z + r && box.max.z > z - r &&
                m.CellRange(x - r, z - r, x + r, z + r, cx0, cz0, cx1, cz1))
              return true;
          }
          return false;
        });
    if (blocked) return false;
  }
  return true;
}

bool NavBlocks(const Box& b) { return b.max.y > kNavMaxLow; }

// A standing body steps onto boxes up to kStepHeight and walks under those that begin at
// its height or higher; anything between stops it.
bool BodyBlocks(const Box& b) { return b.max.y > kStepHeight && b.min.y < kBodyHeight; }

}  // namespace

bool Map::WalkLine(const Vec3& a, const Vec3& b) const {
  return SweepClear(*this, a, b, kWalkStep, kWalkClear, NavBlocks);
}

bool Map::BodyClear(float x, float z, float r) const {
  return !VisitBoxes(x - r, z - r, x + r, z + r, [&](const Box& b) {
    return BodyBlocks(b) && b.min.x < x + r && b.max.x > x - r && b.min.z < z + r &&
           b.max.z > z - r;
  });
}

bool Map::BodyLine(const Vec3& a, const Vec3& b) const {
  return SweepClear(*this, a, b, kBodyStep, kBodyLineClear, BodyBlocks);
}

// ---- Routes on the grid -----------------------------------------------------------------

bool Map::FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& path) const {
  path.clear();
  int sx, sz, gx, gz;
  if (!NavReady(*this) || !NearestFree(from, sx, sz) || !NearestFree(to, gx, gz)) return false;
  const int start = sx + sz * navCols, goal = gx + gz * navCols;
  // Another region: no route, and nothing to search.
  if (navRegion[start] != navRegion[goal]) return false;

  NavScratch& w = g_navScratch;
  w.Begin(navBlocked.size());
  const uint32_t gen = w.gen;
  w.nodes[start] = NavNode{0.0f, -1, gen, 0};
  // The estimate of the rest of the route: the octile distance, or more where a landmark
  // proves the route longer; weighted so that the search heads for the goal.
  const int marks = navRegion[goal] == navMainRegion ? navLandmarks : 0;
  const float* goalMarks =
      marks > 0 ? navLandmarkDist.data() + static_cast<size_t>(goal) * marks : nullptr;
  auto estimate = [&](int c, int cx, int cz) {
    float h = Octile(cx, cz, gx, gz);
    if (marks > 0) {
      const float* m = navLandmarkDist.data() + static_cast<size_t>(c) * marks;
      for (int l = 0; l < marks; l++) h = std::max(h, std::fabs(m[l] - goalMarks[l]));
    }
    return kEstimateWeight * h;
  };
  const float h0 = estimate(start, sx, sz);
  w.heap.push_back({h0, h0, start});

  int offset[8];
  for (int k = 0; k < 8; k++) offset[k] = kDirs[k][0] + kDirs[k][1] * navCols;
  const HeapAfter after;
  bool found = false;
  while (!w.heap.empty()) {
    std::pop_heap(w.heap.begin(), w.heap.end(), after);
    const int cur = w.heap.back().cell;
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
    const unsigned moves = navMoves[cur];
    for (int k = 0; k < 8; k++) {
      if (!((moves >> k) & 1u)) continue;
      const int n = cur + offset[k];
      NavNode& next = w.nodes[n];
      if (next.closed == gen) continue;
      const float ng = g + (k < 4 ? 1.0f : kDiagCost);
      if (next.seen != gen || ng < next.g) {
        next.g = ng;
        next.parent = cur;
        next.seen = gen;
        const float h = estimate(n, x + kDirs[k][0], z + kDirs[k][1]);
        w.heap.push_back({ng + h, h, n});
        std::push_heap(w.heap.begin(), w.heap.end(), after);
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

// ---- Routes on the fine grid ------------------------------------------------------------

namespace {

// Working state of the fine-grid searches, kept between searches (per thread, as for
// FindPath).
struct NearScratch {
  std::vector<uint8_t> state;  // 0 not yet tested, 1 free, 2 blocked
  std::vector<float> g;
  std::vector<int32_t> parent;
  std::vector<uint8_t> closed;
  std::vector<OpenEntry> heap;
  std::vector<int32_t> route;
};

thread_local NearScratch g_nearScratch;

// The fine grid over a square of the map, for a standing body. Cells are tested against
// the boxes only when a search reaches them.
class NearGrid {
 public:
  // The square of side `span` plus a margin either way, centred on (cx, cz).
  NearGrid(const Map& m, float cx, float cz, float span) : m_(m), w_(g_nearScratch) {
    side_ = static_cast<int>(std::ceil((span + 2 * kNearMargin) / kNearCell));
    ox_ = cx - static_cast<float>(side_) * kNearCell / 2;
    oz_ = cz - static_cast<float>(side_) * kNearCell / 2;
    const size_t cells = static_cast<size_t>(side_) * static_cast<size_t>(side_);
    w_.state.assign(cells, 0);
    w_.g.assign(cells, 0);
    w_.parent.assign(cells, -1);
    w_.closed.assign(cells, 0);
    w_.heap.clear();
    w_.route.clear();
  }

  Vec3 Centre(int c) const {
    return Vec3{ox_ + (static_cast<float>(c % side_) + 0.5f) * kNearCell, 0.0f,
                oz_ + (static_cast<float>(c / side_) + 0.5f) * kNearCell};
  }

  bool Free(int x, int z) {
    if (x < 0 || z < 0 || x >= side_ || z >= side_) return false;
    uint8_t& st = w_.state[x + z * side_];
    if (st == 0) {
      const Vec3 c = Centre(x + z * side_);
      st = m_.BodyClear(c.x, c.z, kNearClear) && c.x > m_.minX && c.x < m_.maxX && c.z > m_.minZ &&
                   c.z < m_.maxZ
               ? 1
               : 2;
    }
    return st == 1;
  }

  // The cell of a point, or the free one nearest to it within a metre and a half (a body
  // touching a wall, an item in a corner).
  bool Snap(const Vec3& p, int& out) {
    const int px = static_cast<int>(std::floor((p.x - ox_) / kNearCell));
    const int pz = static_cast<int>(std::floor((p.z - oz_) / kNearCell));
    for (int radius = 0; radius <= 3; radius++) {
      int best = -1, bestD = 0;
      for (int dz = -radius; dz <= radius; dz++)
        for (int dx = -radius; dx <= radius; dx++) {
          if (std::max(std::abs(dx), std::abs(dz)) != radius || !Free(px + dx, pz + dz)) continue;
          const int d = dx * dx + dz * dz;
          if (best < 0 || d < bestD) {
            best = (px + dx) + (pz + dz) * side_;
            bestD = d;
          }
        }
      if (best >= 0) {
        out = best;
        return true;
      }
    }
    return false;
  }

  // A* from start until done(cell), with estimate(x, z) of the rest (0: the nearest cell
  // that is done). The cell reached, or -1.
  template <typename Done, typename Estimate>
  int Search(int start, Done done, Estimate estimate) {
    const HeapAfter after;
    const float h0 = estimate(start % side_, start / side_);
    w_.heap.push_back({h0, h0, start});
    w_.g[start] = 0;
    while (!w_.heap.empty()) {
      std::pop_heap(w_.heap.begin(), w_.heap.end(), after);
      const int cur = w_.heap.back().cell;
      w_.heap.pop_back();
      if (w_.closed[cur]) continue;
      w_.closed[cur] = 1;
      if (done(cur)) return cur;
      const int x = cur % side_, z = cur / side_;
      for (int k = 0; k < 8; k++) {
        const int nx = x + kDirs[k][0], nz = z + kDirs[k][1];
        if (!Free(nx, nz)) continue;
        const int n = nx + nz * side_;
        if (w_.closed[n] || n == start) continue;
        if (k >= 4 && (!Free(nx, z) || !Free(x, nz))) continue;
        const float ng = w_.g[cur] + (k < 4 ? 1.0f : kDiagCost);
        if (w_.parent[n] < 0 || ng < w_.g[n]) {
          w_.g[n] = ng;
          w_.parent[n] = cur;
          const float h = estimate(nx, nz);
          w_.heap.push_back({ng + h, h, n});
          std::push_heap(w_.heap.begin(), w_.heap.end(), after);
        }
      }
    }
    return -1;
  }

  // The cells from start to end, straightened with body walks from `from`.
  void Route(int start, int end, const Vec3& from, std::vector<Vec3>& path) {
    for (int c = end; c != start; c = w_.parent[c]) w_.route.push_back(c);
    w_.route.push_back(start);
    std::reverse(w_.route.begin(), w_.route.end());
    const int n = static_cast<int>(w_.route.size());
    Vec3 cur = from;
    int i = 0;
    for (;;) {
      int leg = 0;
      while (i + 1 < n && leg < kMaxLegCells && m_.BodyLine(cur, Centre(w_.route[i + 1]))) {
        i++;
        leg++;
      }
      cur = Centre(w_.route[i]);
      path.push_back(cur);
      if (i + 1 >= n) break;
      i++;
    }
  }

  int Side() const { return side_; }

 private:
  const Map& m_;
  NearScratch& w_;
  int side_ = 1;
  float ox_ = 0, oz_ = 0;
};

}  // namespace

bool Map::FindPathNear(const Vec3& from, const Vec3& to, std::vector<Vec3>& path) const {
  path.clear();
  const float spanX = std::fabs(to.x - from.x), spanZ = std::fabs(to.z - from.z);
  if (!(spanX <= kNearRouteSpan && spanZ <= kNearRouteSpan)) return false;  // NaN too
  NearGrid grid(*this, (from.x + to.x) / 2, (from.z + to.z) / 2, std::max(spanX, spanZ));
  int start, goal;
  if (!grid.Snap(from, start) || !grid.Snap(to, goal)) return false;
  const int side = grid.Side(), gx = goal % side, gz = goal / side;
  const int end = grid.Search(
      start, [&](int c) { return c == goal; },
      [&](int x, int z) { return kEstimateWeight * Octile(x, z, gx, gz); });
  if (end < 0) return false;
  grid.Route(start, end, from, path);
  if (BodyClear(to.x, to.z, kBodyLineClear)) path.push_back({to.x, 0.0f, to.z});
  return true;
}

bool Map::FindPathOut(const Vec3& from, std::vector<Vec3>& path) const {
  path.clear();
  if (!NavReady(*this) || !(std::fabs(from.x) < kMaxWalkLine && std::fabs(from.z) < kMaxWalkLine))
    return false;
  NearGrid grid(*this, from.x, from.z, 2 * kNearRouteSpan);
  int start;
  if (!grid.Snap(from, start)) return false;
  // Out means onto a free cell of the coarse grid's main region.
  auto out = [&](int c) {
    const Vec3 p = grid.Centre(c);
    const int cx = CellIndex((p.x - minX) / navCell, 0, navCols - 1);
    const int cz = CellIndex((p.z - minZ) / navCell, 0, navRows - 1);
    const int n = cx + cz * navCols;
    return !navBlocked[n] && navRegion[n] == navMainRegion;
  };
  const int end = grid.Search(start, out, [](int, int) { return 0.0f; });
  if (end < 0) return false;
  grid.Route(start, end, from, path);
  return true;
}

// ---- Destinations and regions -----------------------------------------------------------

Vec3 Map::RandomNavPoint(Rng& rng) const {
  // A map whose grid was never built has no cells to pick (and nothing to divide by).
  if (!NavReady(*this)) return {0, 0, 0};
  // Only the main region: a goal in a pocket no route reaches would be searched in vain.
  for (int attempt = 0; attempt < 200; attempt++) {
    const int cx = static_cast<int>(rng.Pick(static_cast<uint32_t>(navCols)));
    const int cz = static_cast<int>(rng.Pick(static_cast<uint32_t>(navRows)));
    const int c = cx + cz * navCols;
    if (!navBlocked[c] && navRegion[c] == navMainRegion)
      return {minX + (static_cast<float>(cx) + 0.5f) * navCell, 0.0f,
              minZ + (static_cast<float>(cz) + 0.5f) * navCell};
  }
  return {0, 0, 0};
}

int Map::NavRegion(const Vec3& p) const {
  int cx, cz;
  if (!NavReady(*this) || !NearestFree(p, cx, cz)) return -1;
  return navRegion[cx + cz * navCols];
}
