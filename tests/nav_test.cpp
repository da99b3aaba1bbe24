// Tests of the navigation grid: which cells block, nearest free cells, straight walks,
// A* routes on small grids (corners, snapping, corridors, dead ends) and random points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "map/map.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

Box MakeBox(float x0, float z0, float x1, float z1, float top = 2) {
  Box b;
  b.min = {x0, 0, z0};
  b.max = {x1, top, z1};
  return b;
}

// A map over [0, w] x [0, d] with 1 m navigation cells (2 m on the island, id 8).
Map MakeMap(float w, float d, std::vector<Box> boxes, int id = 0) {
  Map m;
  m.id = id;
  m.minX = 0;
  m.maxX = w;
  m.minZ = 0;
  m.maxZ = d;
  m.boxes = std::move(boxes);
  m.BuildGrid();
  m.BuildNav();
  return m;
}

// A box exactly covering navigation cell (cx, cz) of a 1 m grid at the origin.
Box CellBox(int cx, int cz) {
  return MakeBox(static_cast<float>(cx), static_cast<float>(cz), static_cast<float>(cx + 1),
                 static_cast<float>(cz + 1));
}

Vec3 Centre(int cx, int cz) { return {cx + 0.5f, 0, cz + 0.5f}; }

bool Blocked(const Map& m, int cx, int cz) { return m.navBlocked[cx + cz * m.navCols] != 0; }

TEST(BuildNav, TallBoxesBlockTheirCellsLowOnesDoNot) {
  // A 2 m crate over x in [3, 5], z in [3, 4]; a 0.5 m kerb over x in [0, 10], z in [7, 8].
  const Map m = MakeMap(10, 10, {MakeBox(3, 3, 5, 4), MakeBox(0, 7, 10, 8, 0.5f)});
  EXPECT_EQ(m.navCols, 10);
  EXPECT_EQ(m.navRows, 10);
  EXPECT_EQ(m.navCell, 1.0f);
  EXPECT_TRUE(Blocked(m, 3, 3));
  EXPECT_TRUE(Blocked(m, 4, 3));
  // Neighbours whose squares only touch the crate's faces stay free.
  EXPECT_FALSE(Blocked(m, 2, 3));
  EXPECT_FALSE(Blocked(m, 5, 3));
  EXPECT_FALSE(Blocked(m, 3, 2));
  EXPECT_FALSE(Blocked(m, 3, 4));
  for (int cx = 0; cx < 10; cx++) EXPECT_FALSE(Blocked(m, cx, 7));

  // The island uses 2 m cells and 0.75 m of clearance: a thin post at x = 5.2 blocks
  // the cell centred at 5 (square [4.25, 5.75]) and the one at x = 7 stays free.
  const Map island = MakeMap(20, 20, {MakeBox(5.1f, 5.1f, 5.3f, 5.3f)}, 8);
  EXPECT_EQ(island.navCell, 2.0f);
  EXPECT_EQ(island.navCols, 10);
  EXPECT_TRUE(Blocked(island, 2, 2));
  EXPECT_FALSE(Blocked(island, 3, 2));
  EXPECT_FALSE(Blocked(island, 2, 3));
}

TEST(NavPointClear, OnlyTallBoxesAndStrictOverlapCount) {
  const Map m = MakeMap(10, 10, {MakeBox(4, 4, 6, 6), MakeBox(1, 1, 2, 2, 0.6f)});
  struct Case {
    float x, z, r;
    bool clear;
  };
  const Case cases[] = {
      {5, 5, 0.1f, false},     // inside the tall box
      {3.5f, 5, 0.5f, true},   // square ends exactly on its face
      {3.5f, 5, 0.51f, false}, // just into it
      {1.5f, 1.5f, 0.5f, true},  // a box of exactly 0.6 m is walked over
      {-50, -50, 1, true},     // outside the map nothing blocks
      {kNaN, 5, 0.5f, true},   // a NaN tests no cell at all (and reads nothing wild)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " r " << c.r);
    EXPECT_EQ(m.NavPointClear(c.x, c.z, c.r), c.clear);
  }
}

TEST(NearestFree, SnapsWithinSixCellsOrFails) {
  // A solid block over cells 2..16 in x and z of a 20 x 20 map.
  const Map m = MakeMap(20, 20, {MakeBox(2, 2, 17, 17)});
  struct Case {
    const char* name;
    Vec3 p;
    bool found;
    int cx, cz;
  };
  const Case cases[] = {
      {"a free cell is its own answer", {0.5f, 0, 10.5f}, true, 0, 10},
      {"two cells deep snaps out", {3.5f, 0, 9.5f}, true, 1, 9},
      {"six cells deep still snaps", {7.5f, 0, 9.5f}, true, 1, 9},
      {"seven cells deep fails", {8.5f, 0, 9.5f}, false, 0, 0},
      {"a little outside finds the edge cell", {-2.2f, 0, 5.5f}, true, 0, 5},
      {"far outside fails", {-500, 0, 5.5f}, false, 0, 0},
      {"huge coordinate fails", {3e38f, 0, 3e38f}, false, 0, 0},
      {"NaN fails", {kNaN, 0, kNaN}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int cx = -1, cz = -1;
    EXPECT_EQ(m.NearestFree(c.p, cx, cz), c.found);
    if (c.found) {
      EXPECT_EQ(cx, c.cx);
      EXPECT_EQ(cz, c.cz);
    }
  }

  // Among equally near cells the scan order decides: rows from -radius, then columns.
  const Map ring = MakeMap(5, 5, {CellBox(2, 2)});
  int cx = -1, cz = -1;
  ASSERT_TRUE(ring.NearestFree(Centre(2, 2), cx, cz));
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cz, 1);
}

TEST(WalkLine, SamplesTheWholeLine) {
  const Map m = MakeMap(20, 20, {MakeBox(9, 0, 10, 8)});
  EXPECT_TRUE(m.WalkLine({2, 0, 2}, {2, 0, 2}));       // no length, nothing to test
  EXPECT_TRUE(m.WalkLine({2, 0, 12}, {18, 0, 12}));    // passes beside the wall
  EXPECT_FALSE(m.WalkLine({2, 0, 4}, {18, 0, 4}));     // through it
  EXPECT_FALSE(m.WalkLine({2, 0, 8.3f}, {18, 0, 8.3f}));  // grazing within 0.42 m
  EXPECT_FALSE(m.WalkLine({9.5f, 0, 14}, {9.5f, 0, 4}));  // along z into its end
  EXPECT_FALSE(m.WalkLine({2, 0, 2}, {kNaN, 0, 2}));
  EXPECT_FALSE(m.WalkLine({2, 0, 2}, {3e38f, 0, 2}));
}

// Every leg of a route from a free start must be walkable.
void ExpectWalkable(const Map& m, Vec3 from, const std::vector<Vec3>& path) {
  for (size_t i = 0; i < path.size(); i++)
    EXPECT_TRUE(m.WalkLine(i == 0 ? from : path[i - 1], path[i])) << "leg " << i;
}

TEST(FindPath, CornersAreNeverCut) {
  // A stepped wall across the map: cells (5, 0..4) and (4, 5..9). Its two halves meet
  // only corner to corner at (4, 4) / (5, 5), so the sides connect only diagonally.
  std::vector<Box> wall;
  for (int z = 0; z < 5; z++) wall.push_back(CellBox(5, z));
  for (int z = 5; z < 10; z++) wall.push_back(CellBox(4, z));
  std::vector<Vec3> path;
  const Map closed = MakeMap(10, 10, wall);
  EXPECT_FALSE(closed.FindPath(Centre(1, 1), Centre(8, 8), path));
  EXPECT_TRUE(path.empty());

  // Open one cell of the wall and the route goes through it (its legs are walkable, and
  // the only walkable way across is that cell).
  wall.erase(wall.begin() + 9);  // cell (4, 9)
  const Map open = MakeMap(10, 10, wall);
  ASSERT_TRUE(open.FindPath(Centre(1, 1), Centre(8, 8), path));
  ExpectWalkable(open, Centre(1, 1), path);
  EXPECT_EQ(path.back().x, 8.5f);
  EXPECT_EQ(path.back().z, 8.5f);
}

TEST(FindPath, SnapsBlockedStartsAndHandlesOneCellRoutes) {
  // A block of cells 2..16 (as in NearestFree) with free space around it.
  const Map m = MakeMap(20, 20, {MakeBox(2, 2, 17, 17)});
  std::vector<Vec3> path;
  // Three cells into the block: snapped to the free edge and routed.
  EXPECT_TRUE(m.FindPath({4.5f, 0, 9.5f}, {0.5f, 0, 0.5f}, path));
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back().x, 0.5f);
  // Deep inside: no free cell within reach.
  EXPECT_FALSE(m.FindPath({9.5f, 0, 9.5f}, {0.5f, 0, 0.5f}, path));
  EXPECT_FALSE(m.FindPath({0.5f, 0, 0.5f}, {9.5f, 0, 9.5f}, path));
  EXPECT_TRUE(path.empty());
  // Corrupt end points fail cleanly.
  EXPECT_FALSE(m.FindPath({kNaN, 0, 0.5f}, {0.5f, 0, 0.5f}, path));
  EXPECT_FALSE(m.FindPath({0.5f, 0, 0.5f}, {0.5f, 0, 3e38f}, path));

  // Start and goal in one cell: its centre, then the exact target when that is clear.
  const Map post = MakeMap(10, 10, {MakeBox(5.2f, 4, 6, 5)});
  ASSERT_TRUE(post.FindPath({1.2f, 0, 1.3f}, {1.7f, 0, 1.8f}, path));
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0].x, 1.5f);
  EXPECT_EQ(path[0].z, 1.5f);
  EXPECT_EQ(path[1].x, 1.7f);
  EXPECT_EQ(path[1].z, 1.8f);
  // A target within 0.45 m of a post is not appended; the route ends at the cell centre.
  ASSERT_TRUE(post.FindPath({4.3f, 0, 4.5f}, {4.9f, 0, 4.5f}, path));
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].x, 4.5f);
}

TEST(FindPath, StraightCorridorGivesFewPoints) {
  // A corridor 3 cells wide and 40 long between two walls; the upper wall ends at
  // x = 40, where the way turns back along its other side.
  const Map m = MakeMap(44, 12, {MakeBox(0, 3, 44, 4), MakeBox(0, 7, 40, 8)});
  std::vector<Vec3> path;
  ASSERT_TRUE(m.FindPath({1.5f, 0, 5.5f}, {38.5f, 0, 5.5f}, path));
  EXPECT_LE(path.size(), 3u);
  ExpectWalkable(m, {1.5f, 0, 5.5f}, path);
  EXPECT_EQ(path.back().x, 38.5f);

  // Round the wall's end and back along its other side: a handful of points.
  ASSERT_TRUE(m.FindPath({1.5f, 0, 5.5f}, {1.5f, 0, 9.5f}, path));
  EXPECT_LE(path.size(), 8u);
  EXPECT_GT(path.size(), 2u);
  ExpectWalkable(m, {1.5f, 0, 5.5f}, path);
}

TEST(FindPath, AllBlockedMapHasNoRouteAndNoRandomPoint) {
  const Map m = MakeMap(12, 12, {MakeBox(-1, -1, 13, 13)});
  std::vector<Vec3> path;
  EXPECT_FALSE(m.FindPath({1, 0, 1}, {10, 0, 10}, path));
  Rng rng;
  rng.s = 99;
  Rng expect = rng;
  for (int i = 0; i < 400; i++) expect.Next();
  const Vec3 p = m.RandomNavPoint(rng);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_EQ(rng.s, expect.s);  // 200 picks of two steps each

  // A map whose grid was never built has nothing to pick from.
  Map empty;
  EXPECT_EQ(empty.RandomNavPoint(rng).x, 0.0f);
  EXPECT_FALSE(empty.FindPath({1, 0, 1}, {2, 0, 2}, path));
}

TEST(RandomNavPoint, PicksFreeCellCentres) {
  const Map m = MakeMap(10, 10, {MakeBox(0, 0, 10, 6)});  // rows 0..5 blocked
  Rng rng;
  rng.s = 5;
  for (int i = 0; i < 50; i++) {
    const Vec3 p = m.RandomNavPoint(rng);
    EXPECT_GE(p.z, 6.5f);
    EXPECT_EQ(p.x - std::floor(p.x), 0.5f);
    EXPECT_EQ(p.y, 0.0f);
  }
}

TEST(FindPath, ReusedBuffersGiveTheSameRoutes) {
  // Searches share working buffers; an earlier search (a larger grid, a failed one)
  // must not change the next result.
  std::vector<Box> boxes;
  Rng gen;
  gen.s = 4242;
  for (int i = 0; i < 60; i++) {
    const float x = gen.F() * 56 + 2, z = gen.F() * 56 + 2;
    boxes.push_back(MakeBox(x, z, x + 1 + gen.F() * 4, z + 1 + gen.F() * 4));
  }
  const Map m = MakeMap(60, 60, boxes);
  const Map big = MakeMap(200, 200, boxes);
  // A goal walled in on all sides: the search floods the whole grid and fails.
  const Map pen = MakeMap(60, 60, {MakeBox(40, 40, 50, 41), MakeBox(40, 49, 50, 50),
                                   MakeBox(40, 41, 41, 49), MakeBox(49, 41, 50, 49)});

  Rng rng;
  rng.s = 77;
  std::vector<std::vector<Vec3>> first;
  std::vector<std::pair<Vec3, Vec3>> pairs;
  for (int i = 0; i < 12; i++) {
    pairs.push_back({m.RandomNavPoint(rng), m.RandomNavPoint(rng)});
    std::vector<Vec3> path;
    m.FindPath(pairs.back().first, pairs.back().second, path);
    first.push_back(path);
  }
  std::vector<Vec3> scratch;
  EXPECT_TRUE(big.FindPath({1, 0, 1}, {199, 0, 199}, scratch));
  EXPECT_FALSE(pen.FindPath({1, 0, 1}, {45, 0, 45}, scratch));
  for (size_t i = 0; i < pairs.size(); i++) {
    std::vector<Vec3> path;
    m.FindPath(pairs[i].first, pairs[i].second, path);
    ASSERT_EQ(path.size(), first[i].size()) << i;
    for (size_t k = 0; k < path.size(); k++) {
      EXPECT_EQ(path[k].x, first[i][k].x);
      EXPECT_EQ(path[k].z, first[i][k].z);
    }
    ExpectWalkable(m, pairs[i].first, path);  // random points are free cell centres
  }
}

TEST(FindPath, LongOpenRoutesStayShort) {
  // Across an open 300 m field the straight legs are bounded in length, so the route
  // has a few waypoints in a line rather than one per cell.
  const Map m = MakeMap(300, 300, {});
  std::vector<Vec3> path;
  ASSERT_TRUE(m.FindPath({0.5f, 0, 0.5f}, {299.5f, 0, 299.5f}, path));
  EXPECT_LE(path.size(), 12u);
  ExpectWalkable(m, {0.5f, 0, 0.5f}, path);
  for (const Vec3& p : path) EXPECT_NEAR(p.x, p.z, 1e-4f);
}


// ---- Regions, the route estimate, straight walks ---------------------------------------

TEST(Regions, WalledOffPartsAreOtherRegionsAndNeverGoals) {
  // A pen walled in on all sides inside an open field: its cells form a region of their
  // own. A route into it fails at once, and random goals never fall in it.
  const Map m = MakeMap(60, 60, {MakeBox(40, 40, 50, 41), MakeBox(40, 49, 50, 50),
                                 MakeBox(40, 41, 41, 49), MakeBox(49, 41, 50, 49)});
  const Vec3 outside{5.5f, 0, 5.5f}, inside{45.5f, 0, 45.5f};
  EXPECT_GE(m.NavRegion(outside), 0);
  EXPECT_GE(m.NavRegion(inside), 0);
  EXPECT_NE(m.NavRegion(outside), m.NavRegion(inside));
  EXPECT_EQ(m.NavRegion(outside), m.navMainRegion);
  EXPECT_EQ(m.NavRegion({kNaN, 0, 1}), -1);
  std::vector<Vec3> path;
  EXPECT_FALSE(m.FindPath(outside, inside, path));
  EXPECT_FALSE(m.FindPath(inside, outside, path));
  EXPECT_TRUE(m.FindPath(inside, {44.5f, 0, 47.5f}, path));  // within the pen
  Rng rng;
  rng.s = 3;
  for (int i = 0; i < 2000; i++) {
    const Vec3 p = m.RandomNavPoint(rng);
    EXPECT_FALSE(p.x > 41 && p.x < 49 && p.z > 41 && p.z < 49) << p.x << " " << p.z;
  }
}

// Length of the shortest route between two cells over the grid's steps (Dijkstra).
float ShortestRoute(const Map& m, int from, int to) {
  std::vector<float> d(m.navMoves.size(), 1e30f);
  std::vector<std::pair<float, int>> heap{{0.0f, from}};
  d[from] = 0;
  const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<>());
    const auto [g, c] = heap.back();
    heap.pop_back();
    if (g > d[c]) continue;
    if (c == to) return g;
    for (int k = 0; k < 8; k++) {
      if (!((m.navMoves[c] >> k) & 1)) continue;
      const int n = c + dirs[k][0] + dirs[k][1] * m.navCols;
      const float ng = g + (k < 4 ? 1.0f : 1.4142135f);
      if (ng < d[n]) {
        d[n] = ng;
        heap.push_back({ng, n});
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
      }
    }
  }
  return -1;
}

TEST(FindPath, RoutesStayNearTheShortest) {
  // Among scattered buildings and walls, every route is walkable leg by leg and at most a
  // tenth longer than the shortest route over the grid (straightening only shortens).
  std::vector<Box> boxes;
  Rng gen;
  gen.s = 9090;
  for (int i = 0; i < 90; i++) {
    const float x = gen.F() * 110 + 2, z = gen.F() * 110 + 2;
    if (gen.F() < 0.4f)
      boxes.push_back(MakeBox(x, z, x + 1, z + 4 + gen.F() * 16));
    else
      boxes.push_back(MakeBox(x, z, x + 2 + gen.F() * 8, z + 2 + gen.F() * 8));
  }
  const Map m = MakeMap(120, 120, boxes);
  Rng rng;
  rng.s = 12;
  int routes = 0;
  for (int i = 0; i < 60; i++) {
    const Vec3 a = m.RandomNavPoint(rng), b = m.RandomNavPoint(rng);
    std::vector<Vec3> path;
    ASSERT_TRUE(m.FindPath(a, b, path)) << i;
    ExpectWalkable(m, a, path);
    float len = 0;
    Vec3 at = a;
    for (const Vec3& p : path) {
      len += HLength(p - at);
      at = p;
    }
    const int ca = static_cast<int>(a.x) + static_cast<int>(a.z) * m.navCols;
    const int cb = static_cast<int>(b.x) + static_cast<int>(b.z) * m.navCols;
    const float best = ShortestRoute(m, ca, cb);
    ASSERT_GE(best, 0);
    EXPECT_LE(len, 1.1f * best + 0.01f) << i;
    routes++;
  }
  EXPECT_EQ(routes, 60);
}

TEST(WalkLine, AgreesWithTestingEveryPoint) {
  // The straight walk gathers boxes once per run of points; its answer must be that of
  // NavPointClear at every point, for lines short and long, inside the map and out of it.
  std::vector<Box> boxes;
  Rng gen;
  gen.s = 555;
  for (int i = 0; i < 120; i++) {
    const float x = gen.F() * 80 - 10, z = gen.F() * 80 - 10;
    boxes.push_back(MakeBox(x, z, x + 0.2f + gen.F() * 3, z + 0.2f + gen.F() * 3, gen.F() < 0.2f ? 0.5f : 2));
  }
  const Map m = MakeMap(60, 60, boxes);
  auto byPoints = [&](Vec3 a, Vec3 b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const int n = static_cast<int>(std::ceil(std::sqrt(dx * dx + dz * dz) / 0.35f));
    for (int i = 1; i <= n; i++) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      if (!m.NavPointClear(a.x + dx * t, a.z + dz * t, 0.42f)) return false;
    }
    return true;
  };
  Rng rng;
  rng.s = 8;
  int clear = 0;
  for (int i = 0; i < 3000; i++) {
    const float reach = i % 3 == 0 ? 4 : 40;
    const Vec3 a{rng.F() * 64 - 2, 0, rng.F() * 64 - 2};
    const Vec3 b{a.x + (rng.F() * 2 - 1) * reach, 0, a.z + (rng.F() * 2 - 1) * reach};
    const bool expect = byPoints(a, b);
    ASSERT_EQ(m.WalkLine(a, b), expect) << i;
    clear += expect;
  }
  EXPECT_GT(clear, 300);
  EXPECT_LT(clear, 2700);
}

TEST(BuildNav, IslandStepsDoNotCrossThinFences) {
  // On the island's 2 m cells a 0.2 m fence midway between two rows of cell centres lies
  // farther than the clearance from both: the cells stay free, but no step crosses it, so
  // the route goes round its end.
  const Map m = MakeMap(40, 40, {MakeBox(0, 19.9f, 30, 20.1f)}, 8);
  EXPECT_FALSE(Blocked(m, 5, 9));
  EXPECT_FALSE(Blocked(m, 5, 10));
  std::vector<Vec3> path;
  ASSERT_TRUE(m.FindPath({11, 0, 11}, {11, 0, 29}, path));
  ExpectWalkable(m, {11, 0, 11}, path);
  float east = 0;
  for (const Vec3& p : path) east = std::max(east, p.x);
  EXPECT_GT(east, 30);
}

// ---- Routes on the fine grid --------------------------------------------------------------

// A hut of 3 m walls and a roof over x, z in [-4, 4], its door (1.8 m) in the +z wall.
std::vector<Box> Hut(bool door) {
  auto box = [](float x0, float z0, float x1, float z1, float y0, float y1) {
    Box b;
    b.min = {x0, y0, z0};
    b.max = {x1, y1, z1};
    return b;
  };
  std::vector<Box> h = {box(-4, -4, 4, -3.8f, 0, 3), box(-4, -3.8f, -3.8f, 3.8f, 0, 3),
                        box(3.8f, -3.8f, 4, 3.8f, 0, 3), box(-4, -4, 4, 4, 3, 3.2f)};
  if (door) {
    h.push_back(box(-4, 3.8f, -0.9f, 4, 0, 3));
    h.push_back(box(0.9f, 3.8f, 4, 4, 0, 3));
  } else {
    h.push_back(box(-4, 3.8f, 4, 4, 0, 3));
  }
  return h;
}

void ExpectBodyWalkable(const Map& m, Vec3 from, const std::vector<Vec3>& path) {
  for (size_t i = 0; i < path.size(); i++)
    EXPECT_TRUE(m.BodyLine(i == 0 ? from : path[i - 1], path[i])) << "leg " << i;
}

// The hut standing at (20, 20) on the island's grid (2 m cells) of a 40 m square.
Map HutMap(bool door) {
  std::vector<Box> h = Hut(door);
  for (Box& b : h) {
    b.min.x += 20, b.max.x += 20;
    b.min.z += 20, b.max.z += 20;
  }
  return MakeMap(40, 40, h, 8);
}

TEST(FindPathNear, ThroughADoorUnderARoof) {
  // On the island's grid the hut is all blocked (its roof is a tall box); the fine grid
  // walks under the roof and finds the door, also from behind the hut. Without a door, or
  // with the ends too far apart, there is no route.
  const Map open = HutMap(true), shut = HutMap(false);
  const Vec3 outside{20, 0, 33}, behind{20, 0, 7}, item{20, 0, 18};
  EXPECT_TRUE(Blocked(open, 10, 9));  // the inside, as the coarse grid sees it
  std::vector<Vec3> path;
  for (const Vec3& from : {outside, behind}) {
    ASSERT_TRUE(open.FindPathNear(from, item, path));
    ExpectBodyWalkable(open, from, path);
    EXPECT_EQ(path.back().x, item.x);
    EXPECT_EQ(path.back().z, item.z);
  }
  EXPECT_FALSE(shut.FindPathNear(behind, item, path));
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(open.FindPathNear({1, 0, 1}, {35, 0, 35}, path));  // farther than 30 m apart
  EXPECT_FALSE(open.FindPathNear({kNaN, 0, 1}, item, path));
}

TEST(FindPathOut, LeavesByTheDoor) {
  const Map open = HutMap(true), shut = HutMap(false);
  const Vec3 inside{18, 0, 17};
  std::vector<Vec3> path;
  ASSERT_TRUE(open.FindPathOut(inside, path));
  ExpectBodyWalkable(open, inside, path);
  EXPECT_GT(path.back().z, 24);  // out through the door in the +z wall
  EXPECT_EQ(open.NavRegion(path.back()), open.navMainRegion);
  EXPECT_FALSE(shut.FindPathOut(inside, path));
}

TEST(BodyClear, WhatStopsAStandingBody) {
  // A body steps onto boxes up to 0.55 m and walks under those starting at 1.8 m or higher.
  const struct {
    float y0, y1;
    bool clear;
  } cases[] = {{0, 0.5f, true},     {0, 0.55f, true}, {0, 0.6f, false}, {1.0f, 1.5f, false},
               {1.79f, 3, false},   {1.8f, 3, true},  {2.5f, 3, true}};
  for (const auto& c : cases) {
    Map m = MakeMap(10, 10, {MakeBox(4, 4, 6, 6, c.y1)});
    m.boxes[0].min.y = c.y0;
    EXPECT_EQ(m.BodyClear(5, 5, 0.4f), c.clear) << c.y0 << " " << c.y1;
    EXPECT_EQ(m.BodyLine({1, 0, 5}, {9, 0, 5}), c.clear) << c.y0 << " " << c.y1;
    EXPECT_TRUE(m.BodyClear(2, 2, 0.4f));
  }
}

}  // namespace
