// Tests of the map queries on small hand-made box sets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "map/map.h"

namespace {

// Only min and max are set; every other Box field keeps its default, so these boxes differ from
// each other only in their corners.
Box MakeBox(Vec3 lo, Vec3 hi) {
  Box b;
  b.min = lo;
  b.max = hi;
  return b;
}

// A 40 x 40 m arena with a crate, a wall and a box hanging over the west edge.
Map SmallMap() {
  Map m;
  m.minX = -20;
  m.maxX = 20;
  m.minZ = -20;
  m.maxZ = 20;
  m.boxes.push_back(MakeBox({0, 0, 0}, {2, 1, 2}));          // 0: crate
  m.boxes.push_back(MakeBox({5, 0, -10}, {6, 3, 10}));       // 1: wall across x = 5..6
  // Box 2 runs from x = -26 to -19, so just 1 m of it lies inside the minX = -20 bound.
  m.boxes.push_back(MakeBox({-26, 0, -1}, {-19, 2, 1}));     // 2: mostly outside the bounds
  // The slab's underside is at y = 2.5, so a 2.5 m tall body standing on the ground under it just
  // touches it, and a 2.6 m one reaches 10 cm into it.
  m.boxes.push_back(MakeBox({-5, 2.5f, -5}, {-3, 3, -3}));   // 3: floating slab
  // The grid is built once, after all four boxes are in the list; the grid and query tests below
  // read cols, rows, cellStart and cellBoxes from it.
  m.BuildGrid();
  return m;
}

}  // namespace

// Ids 0 to 8 have their own names; 9 and -1 are out of range and give the same name as id 0.
TEST(Map, NamesAndUnknownIds) {
  EXPECT_STREQ(Map::Name(0), "Dust");
  EXPECT_STREQ(Map::Name(3), "Şehir");
  EXPECT_STREQ(Map::Name(7), "Orman Kampı");
  EXPECT_STREQ(Map::Name(8), "Ada");
  EXPECT_STREQ(Map::Name(9), "Dust");
  EXPECT_STREQ(Map::Name(-1), "Dust");
}

// cellStart holds one offset per cell plus one: the box ids of cell c are cellBoxes[cellStart[c]]
// up to, but not including, cellBoxes[cellStart[c + 1]]. So 5 x 5 cells give 26 offsets, and the
// last one equals the total count.
TEST(Map, GridOffsetsListEveryCoveredCellInBoxOrder) {
  Map m = SmallMap();
  EXPECT_EQ(m.cols, 5);
  EXPECT_EQ(m.rows, 5);
  ASSERT_EQ(m.cellStart.size(), 26u);
  EXPECT_EQ(m.cellStart.front(), 0);
  EXPECT_EQ(static_cast<size_t>(m.cellStart.back()), m.cellBoxes.size());
  // Within each cell the ids must rise strictly, so a box is listed at most once per cell and in
  // list order.
  for (int c = 0; c < 25; c++)
    for (int i = m.cellStart[c] + 1; i < m.cellStart[c + 1]; i++)
      EXPECT_LT(m.cellBoxes[i - 1], m.cellBoxes[i]);
  // The box hanging over the west edge is clamped onto the edge column.
  bool found = false;
  // Cell cz * cols is column 0 of row cz, the west edge. Box 2 reaches out to x = -26, which is
  // past the bounds, and it can only be found here if it was clamped into column 0.
  for (int cz = 0; cz < m.rows; cz++) {
    int c = cz * m.cols;
    for (int i = m.cellStart[c]; i < m.cellStart[c + 1]; i++) found |= m.cellBoxes[i] == 2;
  }
  EXPECT_TRUE(found);
}

// The body rises h from its feet and has radius r. At x = 2.4 its side is at 2.05, 5 cm clear of
// the crate's max x of 2. At 2.34 its side is at 1.99, 1 cm in. Feet exactly on the crate top do
// not count as an overlap. At -19.2 the body's side is at -19.55, inside box 2's max x of -19.
TEST(Map, BodyOverlapCases) {
  Map m = SmallMap();
  struct Case {
    const char* what;
    Vec3 feet;
    float r, h;
    bool overlap;
  };
  const Case cases[] = {
      {"standing on the crate top", {1, 1.0f, 1}, 0.35f, 1.8f, false},
      {"sunk 2 mm into the crate", {1, 0.998f, 1}, 0.35f, 1.8f, true},
      {"beside the crate, 5 cm off", {2.4f, 0, 1}, 0.35f, 1.8f, false},
      {"beside the crate, 1 cm in", {2.34f, 0, 1}, 0.35f, 1.8f, true},
      {"under the slab with room", {-4, 0, -4}, 0.35f, 2.5f, false},
      {"head into the slab", {-4, 0, -4}, 0.35f, 2.6f, true},
      {"open ground", {10, 0, 10}, 0.35f, 1.8f, false},
      {"near the west edge box", {-19.2f, 0, 0}, 0.35f, 1.8f, true},
      {"far outside the bounds", {500, 0, 500}, 0.35f, 1.8f, false},
      {"NaN position", {std::nanf(""), 0, 0}, 0.35f, 1.8f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(m.AABBOverlap(c.feet, c.r, c.h), c.overlap) << c.what;
}

// The ray starts 5 m before the unit box, so t is 5. A start inside the box gives 0. With maxDist
// 4 the box at 5 is out of reach, and a ray pointing away from the box misses it.
TEST(Map, RayAABBSlabCases) {
  float t = -1;
  EXPECT_TRUE(RayAABB({-5, 0.5f, 0.5f}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, 100, t));
  EXPECT_FLOAT_EQ(t, 5);
  EXPECT_TRUE(RayAABB({0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, 100, t));
  EXPECT_FLOAT_EQ(t, 0);
  EXPECT_FALSE(RayAABB({-5, 0.5f, 0.5f}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, 4, t));
  // Parallel to a slab and outside it: a miss.
  EXPECT_FALSE(RayAABB({-5, 2, 0.5f}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, 100, t));
  EXPECT_FALSE(RayAABB({-5, 0.5f, 0.5f}, {-1, 0, 0}, {0, 0, 0}, {1, 1, 1}, 100, t));
}

// The result is the distance to the first hit, or maxDist when nothing is hit. The ground plane y
// = 0 counts as a hit. Worked cases: from x = -10 the wall's near face at x = 5 is 15 away. From x
// = 15 going -x, the wall's far face at 6 is 9 away. At y = 1 the ray grazes the crate's top edge
// and still hits it at 10. From x = -60 at z = 0, box 2's face at -26 is 34 away, even though the
// ray starts outside the grid.
TEST(Map, RayCastCases) {
  Map m = SmallMap();
  const float s = std::sqrt(0.5f);
  struct Case {
    const char* what;
    Vec3 o, d;
    float maxDist, expect;
  };
  const Case cases[] = {
      {"straight down onto open ground", {10, 10, 10}, {0, -1, 0}, 100, 10},
      {"straight down onto the crate", {1, 10, 1}, {0, -1, 0}, 100, 9},
      {"along +x into the crate's edge", {-10, 1, 0}, {1, 0, 0}, 100, 10},
      {"along +x into the wall", {-10, 1, -5}, {1, 0, 0}, 100, 15},
      {"along -x from beyond the wall", {15, 1, -5}, {-1, 0, 0}, 100, 9},
      {"starting inside the crate", {1, 0.5f, 1}, {1, 0, 0}, 100, 0},
      {"over the wall", {-10, 3.5f, -5}, {1, 0, 0}, 100, 100},
      {"diagonal onto the ground", {10, 5, 10}, {s, -s, 0}, 100, 5 * std::sqrt(2.0f)},
      {"limited by maxDist", {-10, 1, -5}, {1, 0, 0}, 4, 4},
      {"into the edge box from inside the bounds", {-10, 1, 0}, {-1, 0, 0}, 100, 9},
      {"up into the slab", {-4, 0.5f, -4}, {0, 1, 0}, 100, 2},
      {"from outside the grid inward", {-60, 1, 12}, {1, 0, 0}, 200, 200},
      {"from outside the grid onto the edge box", {-60, 1, 0}, {1, 0, 0}, 200, 34},
  };
  for (const Case& c : cases) EXPECT_NEAR(m.RayCast(c.o, c.d, c.maxDist), c.expect, 1e-3f) << c.what;
}

// Origins and directions with NaN, infinity or 1e30 are crossed with each other. The only
// requirement is that the result never exceeds maxDist.
TEST(Map, RayCastSurvivesWildInput) {
  Map m = SmallMap();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  const Vec3 origins[] = {{nan, 1, 0}, {inf, 1, 0}, {-1e30f, 1, 0}, {1e30f, 1, 1e30f}};
  const Vec3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {nan, 0, nan}, {0.6f, 0, 0.8f}};
  for (Vec3 o : origins)
    for (Vec3 d : dirs) {
      float t = m.RayCast(o, d, 50);
      EXPECT_FALSE(t > 50) << o.x << " " << d.x;
    }
  // With no grid built, the ray still stops at the ground 10 below, and no box overlap is
  // reported.
  Map empty;  // no grid built yet
  EXPECT_FLOAT_EQ(empty.RayCast({0, 10, 0}, {0, -1, 0}, 100), 10);
  EXPECT_FALSE(empty.AABBOverlap({0, 0, 0}, 0.35f, 1.8f));
}

// The wall spans x = 5 to 6 and is 3 high. At y = 4 the line clears it. A target 5 mm short of the
// near face is still visible, and a target below y = 0 is cut off by the ground.
TEST(Map, LineOfSightCases) {
  Map m = SmallMap();
  EXPECT_FALSE(m.LineOfSight({0, 1, 5}, {10, 1, 5}));   // the wall between
  EXPECT_TRUE(m.LineOfSight({0, 4, 5}, {10, 4, 5}));    // over it
  EXPECT_TRUE(m.LineOfSight({0, 1, 5}, {4.995f, 1, 5}));  // target on the near face
  EXPECT_TRUE(m.LineOfSight({3, 1, 3}, {3, 1, 3}));     // same point
  EXPECT_FALSE(m.LineOfSight({10, 1, 10}, {10, -1, 10}));  // through the ground
}
