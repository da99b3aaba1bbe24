// Tests of the map building tools on tiny fixtures: hollow walls with gaps, props with
// quarter-turned collision, the generator context and the small arenas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/models.h"
#include "map/builder.h"
#include "map/mapgen.h"

namespace {

// Two stand-in models: one crate with a collision box, one box-less bush.
void InjectModels() {
  // g_models is global, so a later test that calls this finds crate_t already there. The early
  // return keeps the two models from being added twice.
  if (ModelIndex("crate_t") >= 0) return;
  ModelData crate;
  crate.name = "crate_t";
  crate.valid = true;
  MBox b;
  // The crate's collision box spans x 1..3, y 0..1 and z 2..4 with flag 5. The AddProp test
  // expects these corners turned by quarter turns, and it expects style 5.
  b.x0 = 1, b.y0 = 0, b.z0 = 2, b.x1 = 3, b.y1 = 1, b.z1 = 4, b.flag = 5;
  crate.boxes.push_back(b);
  g_models.push_back(crate);
  // The bush has no boxes, so placing it adds no collision.
  ModelData bush;
  bush.name = "bush_t";
  bush.valid = true;
  g_models.push_back(bush);
}

// A Span is the start and end of one wall piece, measured along the length of that wall.
struct Span {
  float a, b;
};

// Pieces of one hollow side, as spans along the wall.
std::vector<Span> SidePieces(const Map& m, int side, float x0, float z0, float x1, float z1, float t) {
  // Boxes are matched by exact float coordinates. Side 0 is the piece of thickness t at z0, side 1
  // at z1, side 2 at x0 and side 3 at x1. Spans come out in the order the boxes were added.
  std::vector<Span> out;
  for (const Box& b : m.boxes) {
    if (side == 0 && b.min.z == z0 && b.max.z == z0 + t) out.push_back({b.min.x, b.max.x});
    if (side == 1 && b.min.z == z1 - t && b.max.z == z1) out.push_back({b.min.x, b.max.x});
    if (side == 2 && b.min.x == x0 && b.max.x == x0 + t) out.push_back({b.min.z, b.max.z});
    if (side == 3 && b.min.x == x1 - t && b.max.x == x1) out.push_back({b.min.z, b.max.z});
  }
  return out;
}

}  // namespace

// A gap is {side, centre, width}, so {0, 0, 2} cuts x -1..1 out of side 0. Worked cases: {0, 1, 2}
// covers 0..2 and {0, -1, 2} covers -2..0, and together they leave one hole from -2 to 2. {0, 4.5,
// 3} covers 3..6 and is clipped at the wall end 5. Two gaps given out of order still yield pieces
// in ascending order.
TEST(Builder, HollowGapCases) {
  struct Case {
    const char* what;
    std::vector<Gap> gaps;
    std::vector<Span> side0;
  };
  const Case cases[] = {
      {"no gap", {}, {{-5, 5}}},
      {"one 2 m gap at the middle", {{0, 0, 2}}, {{-5, -1}, {1, 5}}},
      {"overlapping gaps merge", {{0, 1, 2}, {0, -1, 2}}, {{-5, -2}, {2, 5}}},
      {"gap past the end", {{0, 4.5f, 3}}, {{-5, 3}}},
      {"gap at the start", {{0, -5, 2}}, {{-4, 5}}},
      {"two gaps, given out of order", {{0, 3, 1}, {0, -3, 1}}, {{-5, -3.5f}, {-2.5f, 2.5f}, {3.5f, 5}}},
  };
  for (const Case& c : cases) {
    Map m;
    Builder b(m);
    b.hollow(-5, -4, 5, 4, 3, 0.5f, c.gaps, 0);
    std::vector<Span> got = SidePieces(m, 0, -5, -4, 5, 4, 0.5f);
    ASSERT_EQ(got.size(), c.side0.size()) << c.what;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_FLOAT_EQ(got[i].a, c.side0[i].a) << c.what;
      EXPECT_FLOAT_EQ(got[i].b, c.side0[i].b) << c.what;
    }
    // The untouched sides: the z walls span the full width, the x walls fit between them.
    std::vector<Span> side2 = SidePieces(m, 2, -5, -4, 5, 4, 0.5f);
    // The z walls span the full x width. So the x0 wall fits between them, from z0 + t = -3.5 to
    // z1 - t = 3.5.
    ASSERT_EQ(side2.size(), 1u) << c.what;
    EXPECT_FLOAT_EQ(side2[0].a, -3.5f);
    EXPECT_FLOAT_EQ(side2[0].b, 3.5f);
    for (const Box& bx : m.boxes) {
      EXPECT_EQ(bx.visible, 1);
      EXPECT_FLOAT_EQ(bx.max.y, 3);
    }
  }
  // A gap on an x wall is measured along z.
  Map m;
  Builder b(m);
  // Gap {3, 5, 2} is on the x = 10 wall and cuts z 4..6. The pieces left are 1..4 and 6..9,
  // between the 1 m thick z walls.
  b.hollow(0, 0, 10, 10, 3, 1, {{3, 5, 2}}, 0);
  std::vector<Span> side3 = SidePieces(m, 3, 0, 0, 10, 10, 1);
  ASSERT_EQ(side3.size(), 2u);
  EXPECT_FLOAT_EQ(side3[0].b, 4);
  EXPECT_FLOAT_EQ(side3[1].a, 6);
}

// The collision box turns to the nearest quarter turn of the yaw. At 44° it is not turned. At 45°
// and at 90° it is turned, and (x, z) becomes (z, -x): x 1..3, z 2..4 turns into x 2..4, z -3..-1.
// At 359° it is back at the unturned box. The result is then moved by (10, 20).
TEST(Map, AddPropTurnsCollisionToTheNearestQuarter) {
  InjectModels();
  struct Case {
    float yaw;
    float x0, z0, x1, z1;  // expected box before the placement offset
  };
  const Case cases[] = {
      {0, 1, 2, 3, 4},    {44, 1, 2, 3, 4},     {45, 2, -3, 4, -1},   {90, 2, -3, 4, -1},
      {-90, -4, 1, -2, 3}, {180, -3, -4, -1, -2}, {-45, -4, 1, -2, 3}, {359, 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    Map m;
    const int idx = m.AddProp("crate_t", 10, 20, c.yaw, 1, 0.5f);
    ASSERT_EQ(idx, 0);
    ASSERT_EQ(m.boxes.size(), 1u);
    const Box& b = m.boxes[0];
    EXPECT_FLOAT_EQ(b.min.x, c.x0 + 10) << c.yaw;
    EXPECT_FLOAT_EQ(b.min.z, c.z0 + 20) << c.yaw;
    EXPECT_FLOAT_EQ(b.max.x, c.x1 + 10) << c.yaw;
    EXPECT_FLOAT_EQ(b.max.z, c.z1 + 20) << c.yaw;
    // The last argument lifts the box from y 0..1 to 0.5..1.5. The box is invisible, takes its
    // style from the model box's flag, and the prop's yaw is stored in radians.
    EXPECT_FLOAT_EQ(b.min.y, 0.5f);
    EXPECT_FLOAT_EQ(b.max.y, 1.5f);
    EXPECT_EQ(b.visible, 0);
    EXPECT_EQ(b.style, 5);
    EXPECT_NEAR(m.props[0].yaw, c.yaw * 3.14159265f / 180, 1e-5f);
  }
  // With scale 2 at yaw 0, the corners double: max x goes from 3 to 6 and max y from 1 to 2.
  Map scaled;
  scaled.AddProp("crate_t", 0, 0, 0, 2, 0);
  EXPECT_FLOAT_EQ(scaled.boxes[0].max.x, 6);
  EXPECT_FLOAT_EQ(scaled.boxes[0].max.y, 2);
  // An unknown model changes nothing.
  Map none;
  EXPECT_EQ(none.AddProp("no_such_model", 0, 0, 0, 1, 0), -1);
  EXPECT_TRUE(none.props.empty());
  EXPECT_TRUE(none.boxes.empty());
}

// At 90° the given 4 and 1 come out as an x extent of 1 and a z extent of 4. At -270.5° the same
// swap happens, so maxX is 20 + 1. At 45° with the extra argument 2, they come out as 8 and 2,
// giving maxX -20 + 8 and maxZ 0 + 2.
TEST(MapGen, FootprintsSwapAtQuarterTurnsAndScatterKeepsClear) {
  InjectModels();
  Map m;
  m.minX = -50, m.maxX = 50, m.minZ = -50, m.maxZ = 50;
  mapgen::G g(m, 4041);
  g.bld("crate_t", 0, 0, 90, 4, 1);
  g.bld("crate_t", 20, 0, -270.5f, 4, 1);
  g.bld("crate_t", -20, 0, 45, 4, 1, 2);
  ASSERT_EQ(g.foot.size(), 3u);
  EXPECT_FLOAT_EQ(g.foot[0].maxX, 1);
  EXPECT_FLOAT_EQ(g.foot[0].maxZ, 4);
  EXPECT_FLOAT_EQ(g.foot[1].maxX, 21);
  EXPECT_FLOAT_EQ(g.foot[2].maxX, -12);
  EXPECT_FLOAT_EQ(g.foot[2].maxZ, 2);

  // The three bld calls already added props 0 to 2, so the scattered props start at index 3. Each
  // one must lie in the 40 m circle, stay clear of the footprints, keep its scale within 0.8..1.2,
  // and be at least 4.5 m (1.5 + 3) from every earlier one.
  g.scatter({"bush_t", "crate_t"}, 300, -40, -40, 40, 40, 3, 2, 0.8f, 1.2f, true, 40);
  ASSERT_GT(m.props.size(), 100u);
  for (size_t i = 3; i < m.props.size(); i++) {
    const Prop& p = m.props[i];
    const float ex = p.pos.x / 40, ez = p.pos.z / 40;
    EXPECT_LE(ex * ex + ez * ez, 1.0f);
    EXPECT_FALSE(g.nearFootprint(p.pos.x, p.pos.z, 2));
    EXPECT_GE(p.scale, 0.8f);
    EXPECT_LE(p.scale, 1.2f);
    for (size_t j = 3; j < i; j++) {
      const float dx = p.pos.x - m.props[j].pos.x, dz = p.pos.z - m.props[j].pos.z;
      EXPECT_GE(dx * dx + dz * dz, (1.5f + 3) * (1.5f + 3) - 1e-3f) << i << " " << j;
    }
  }
  // Same seed, same placements.
  Map again;
  again.minX = -50, again.maxX = 50, again.minZ = -50, again.maxZ = 50;
  mapgen::G g2(again, 4041);
  g2.bld("crate_t", 0, 0, 90, 4, 1);
  g2.bld("crate_t", 20, 0, -270.5f, 4, 1);
  g2.bld("crate_t", -20, 0, 45, 4, 1, 2);
  g2.scatter({"bush_t", "crate_t"}, 300, -40, -40, 40, 40, 3, 2, 0.8f, 1.2f, true, 40);
  ASSERT_EQ(again.props.size(), m.props.size());
  for (size_t i = 0; i < m.props.size(); i++) {
    EXPECT_EQ(again.props[i].pos.x, m.props[i].pos.x);
    EXPECT_EQ(again.props[i].model, m.props[i].model);
  }
}

// The block spans x 0..1 and z -5..5. A loot search at x = 1.2 is only 0.2 m from its face. The
// grid has to be built before AABBOverlap can see the block, so every spot is checked against a
// 0.35 m, 0.8 m tall body.
TEST(MapGen, LootBesideAWallNeverTouchesIt) {
  Map m;
  Builder b(m);
  b.box(0, -5, 1, 5, 3, 0);
  mapgen::G g(m, 8085);
  g.loot(1.2f, 0, 2, 40, 2);
  ASSERT_FALSE(m.lootSpots.empty());
  m.BuildGrid();
  for (const LootSpot& l : m.lootSpots) {
    EXPECT_EQ(l.tier, 2);
    EXPECT_FALSE(m.AABBOverlap({l.pos.x, 0.1f, l.pos.z}, 0.35f, 0.8f)) << l.pos.x;
    EXPECT_EQ(l.pos.y, 0);
  }
  // Inside a solid block there is no room at all.
  g.loot(0.5f, 0, 0, 3, 0);
  // The second search is centred inside the block, so none of its spots may sit at that centre.
  for (const LootSpot& l : m.lootSpots) EXPECT_NE(l.pos.x, 0.5f);
  // The invisible boundary hugs the bounds.
  Map w;
  // A body at x = 9.8 reaches to 10.15, past maxX = 10, and hits the boundary. At 9.5 it reaches
  // only 9.85 and stays clear. The four boxes are all invisible.
  w.minX = -10, w.maxX = 10, w.minZ = -20, w.maxZ = 20;
  mapgen::G gw(w, 1);
  gw.outerWall(7);
  w.BuildGrid();
  ASSERT_EQ(w.boxes.size(), 4u);
  EXPECT_TRUE(w.AABBOverlap({9.8f, 0, 0}, 0.35f, 1.8f));
  EXPECT_TRUE(w.AABBOverlap({0, 0, -19.8f}, 0.35f, 1.8f));
  EXPECT_FALSE(w.AABBOverlap({9.5f, 0, 0}, 0.35f, 1.8f));
  for (const Box& bx : w.boxes) EXPECT_EQ(bx.visible, 0);
}

// Ids 9 and -1 fall back to dust. Both teams get two rows of four spawns, for example i = 5 in row
// 1, column 1: team 0 stands at (-2.3, 34.5) facing yaw 0, and team 1 at (-1.6, -32.5) facing pi.
TEST(Map, SmallArenasLayoutAndSpawnRows) {
  struct Case {
    int id;
    const char* key;
    size_t boxes;
  };
  const Case cases[] = {{0, "dust", 44}, {1, "desert", 61}, {2, "snow", 54}, {3, "city", 49}, {9, "dust", 44}, {-1, "dust", 44}};
  for (const Case& c : cases) {
    Map m;
    m.Build(c.id);
    EXPECT_STREQ(m.key, c.key) << c.id;
    EXPECT_EQ(m.boxes.size(), c.boxes) << c.id;
    ASSERT_EQ(m.spawns[0].size(), 8u);
    ASSERT_EQ(m.spawns[1].size(), 8u);
    for (int i = 0; i < 8; i++) {
      const SpawnPt& a = m.spawns[0][static_cast<size_t>(i)];
      const SpawnPt& b = m.spawns[1][static_cast<size_t>(i)];
      EXPECT_NEAR(a.pos.x, -7 + 4.7f * (i % 4), 1e-4f);
      EXPECT_NEAR(a.pos.z, 31 + 3.5f * (i / 4), 1e-4f);
      EXPECT_NEAR(b.pos.x, -5 + 3.4f * (i % 4), 1e-4f);
      EXPECT_NEAR(b.pos.z, -36 + 3.5f * (i / 4), 1e-4f);
      EXPECT_FLOAT_EQ(a.yaw, 0);
      EXPECT_NEAR(b.yaw, 3.14159265f, 1e-6f);
    }
    EXPECT_GT(m.cols, 0);
    // navBlocked holds one entry per nav cell.
    EXPECT_EQ(m.navBlocked.size(), static_cast<size_t>(m.navCols * m.navRows));
  }
  // The overrides applied after the small builders.
  Map v;
  v.Build(1);
  EXPECT_EQ(v.zenith[0], 90);
  EXPECT_EQ(v.paletteVar[3], 7);
  Map s;
  s.Build(2);
  EXPECT_FLOAT_EQ(s.clouds, 0.8f);
  EXPECT_EQ(s.paletteVar[0], 22);
  // A rebuild starts from the defaults: nothing of the previous map is left.
  Map r;
  r.Build(3);
  r.Build(0);
  EXPECT_EQ(r.boxes.size(), 44u);
  EXPECT_STREQ(r.name, "Dust");
  EXPECT_EQ(r.palette[0][0], 200);
}
