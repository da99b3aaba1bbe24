// Every built-in map is playable: spawns and loot stand free, every team-0 spawn reaches
// every team-1 spawn, the island's ring holds, and building twice gives the same map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/models.h"
#include "map/map.h"
#include "sim/game.h"
#include "sim/physics.h"

namespace {

// Each test runs once per map id. The model folder does not exist, and it is loaded once per
// suite.
class Maps : public testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { LoadAllModels("no-models-folder"); }
};

// The comparison is exact and in list order. It covers corners, style, visibility and the three
// tint bytes.
bool SameBoxes(const Map& a, const Map& b) {
  if (a.boxes.size() != b.boxes.size()) return false;
  for (size_t i = 0; i < a.boxes.size(); i++) {
    const Box &x = a.boxes[i], &y = b.boxes[i];
    if (x.min.x != y.min.x || x.min.y != y.min.y || x.min.z != y.min.z || x.max.x != y.max.x ||
        x.max.y != y.max.y || x.max.z != y.max.z || x.style != y.style || x.visible != y.visible ||
        std::memcmp(x.tint, y.tint, 3) != 0)
      return false;
  }
  return true;
}

}  // namespace

// Each spawn must hold a 0.35 m, 1.8 m tall body and lie strictly inside the bounds. Each loot
// spot must hold a 0.8 m body lifted 0.1 m. FindPath must link every team-0 spawn to every team-1
// spawn, and all calls reuse one path vector.
TEST_P(Maps, SpawnsAndLootStandFreeAndSpawnsReachEachOther) {
  Map m;
  m.Build(GetParam());
  ASSERT_EQ(m.id, GetParam());
  for (int t = 0; t < 2; t++) {
    ASSERT_FALSE(m.spawns[t].empty());
    for (const SpawnPt& s : m.spawns[t]) {
      EXPECT_FALSE(m.AABBOverlap(s.pos, 0.35f, 1.8f)) << "spawn " << t << " at " << s.pos.x << "," << s.pos.z;
      EXPECT_GT(s.pos.x, m.minX);
      EXPECT_LT(s.pos.x, m.maxX);
      EXPECT_GT(s.pos.z, m.minZ);
      EXPECT_LT(s.pos.z, m.maxZ);
    }
  }
  for (const LootSpot& l : m.lootSpots)
    EXPECT_FALSE(m.AABBOverlap({l.pos.x, 0.1f, l.pos.z}, 0.35f, 0.8f)) << l.pos.x << "," << l.pos.z;
  std::vector<Vec3> path;
  for (const SpawnPt& a : m.spawns[0])
    for (const SpawnPt& b : m.spawns[1])
      EXPECT_TRUE(m.FindPath(a.pos, b.pos, path)) << a.pos.x << "," << a.pos.z << " -> " << b.pos.x << "," << b.pos.z;
}

TEST_P(Maps, BuildingTwiceGivesTheSameMap) {
  Map a, b;
  a.Build(GetParam());
  // Building map 3 first checks that nothing from it survives into the next Build.
  b.Build(3);  // something else first: nothing of it may survive
  b.Build(GetParam());
  EXPECT_TRUE(SameBoxes(a, b));
  ASSERT_EQ(a.props.size(), b.props.size());
  for (size_t i = 0; i < a.props.size(); i++) {
    EXPECT_EQ(a.props[i].model, b.props[i].model);
    EXPECT_EQ(a.props[i].pos.x, b.props[i].pos.x);
    EXPECT_EQ(a.props[i].pos.z, b.props[i].pos.z);
    EXPECT_EQ(a.props[i].yaw, b.props[i].yaw);
  }
  ASSERT_EQ(a.lootSpots.size(), b.lootSpots.size());
  for (size_t i = 0; i < a.lootSpots.size(); i++) EXPECT_EQ(a.lootSpots[i].pos.x, b.lootSpots[i].pos.x);
  EXPECT_EQ(a.navBlocked, b.navBlocked);
  EXPECT_EQ(a.patches.size(), b.patches.size());
  EXPECT_EQ(a.lights.size(), b.lights.size());
}

// Range(0, 9) gives ids 0 through 8.
INSTANTIATE_TEST_SUITE_P(AllMaps, Maps, testing::Range(0, 9));

TEST(Island, LootIsReachableAndTheRingHolds) {
  LoadAllModels("no-models-folder");
  Map m;
  m.Build(8);
  EXPECT_FLOAT_EQ(m.islandRadius, 286);
  EXPECT_EQ(m.vehicleSpawns.size(), 24u);
  std::vector<Vec3> path;
  for (const LootSpot& l : m.lootSpots) EXPECT_TRUE(m.FindPath({0, 0, 0}, l.pos, path)) << l.pos.x << "," << l.pos.z;
  // Random goals for bots lie on land.
  Rng r{99};
  for (int i = 0; i < 200; i++) {
    // Random nav points must stay within 284 m of the centre, which is inside the island radius of
    // 286.
    Vec3 p = m.RandomNavPoint(r);
    EXPECT_LT(std::sqrt(p.x * p.x + p.z * p.z), 284.0f);
  }
  // Walking outward in many directions stops at the ring.
  int reached = 0;
  for (int k = 0; k < 16; k++) {
    // The 16 headings are offset by 0.1 rad. A forward command at this yaw is expected to move
    // along (-sin, -cos), straight outward from the 270 m start. Starts that are already blocked
    // are skipped.
    const float yaw = 6.2831853f * static_cast<float>(k) / 16.0f + 0.1f;
    const float dx = -std::sin(yaw), dz = -std::cos(yaw);
    // Start on the ring's inside, past the forests, so only the ring stops the walk.
    Vec3 pos{dx * 270, 0, dz * 270}, vel;
    if (m.AABBOverlap(pos, 0.35f, 1.8f)) continue;
    bool onGround = true;
    float crouch = 0;
    InputCmd cmd;
    cmd.forward = 1;
    cmd.yaw = yaw;
    float best = 0;
    for (int t = 0; t < 60 * 20; t++) {
      StepMove(m, pos, vel, onGround, crouch, cmd, kTickDt);
      best = std::fmax(best, std::sqrt(pos.x * pos.x + pos.z * pos.z));
    }
    // A walk must never pass 282 m. Of the 16 headings, at least 10 must get past 279 m, so that
    // obstacles cannot hide a gap in the ring.
    EXPECT_LT(best, 282.0f) << yaw;
    // Obstacles may stop a walk early; the ring itself sits beyond 280 m.
    if (best > 279) {
      EXPECT_GT(best, 280.0f) << yaw;
      reached++;
    }
  }
  // Most walks are open all the way to the ring.
  EXPECT_GE(reached, 10);
}

// Props from the listed model names, or any name starting with tree_ or rock_, must be more than 3
// m, measured horizontally, from every spawn of both teams. GetModel must find every prop's model.
TEST(Kale, NoScatteredPropNearASpawn) {
  LoadAllModels("no-models-folder");
  Map m;
  m.Build(4);
  for (const Prop& p : m.props) {
    const ModelData* md = GetModel(p.model);
    ASSERT_NE(md, nullptr);
    const bool scattered = !std::strncmp(md->name.c_str(), "tree_", 5) || !std::strncmp(md->name.c_str(), "rock_", 5) ||
                           md->name == "bush" || md->name == "crate_wood" || md->name == "barrel" ||
                           md->name == "crate_stack" || md->name == "hay_bale" || md->name == "barrel_stack" ||
                           md->name == "crate_mil";
    if (!scattered) continue;
    for (int t = 0; t < 2; t++)
      for (const SpawnPt& s : m.spawns[t])
        EXPECT_GT(std::hypot(p.pos.x - s.pos.x, p.pos.z - s.pos.z), 3.0f) << md->name << " near spawn";
  }
}

// Map 5 is the only night map, with sunDir.x below zero. Every other checked map is daytime and
// has the name Map::Name gives for its id.
TEST(Maps, LooksOfTheLargeMaps) {
  LoadAllModels("no-models-folder");
  Map r;
  r.Build(5);
  EXPECT_EQ(r.night, 1);
  EXPECT_LT(r.sunDir.x, 0);
  EXPECT_STREQ(r.key, "refinery");
  for (int id : {0, 1, 2, 3, 4, 6, 7, 8}) {
    Map m;
    m.Build(id);
    EXPECT_EQ(m.night, 0) << id;
    EXPECT_GE(m.sunDir.x, 0) << id;
    EXPECT_STREQ(m.name, Map::Name(id));
  }
  Map l;
  l.Build(6);
  EXPECT_FLOAT_EQ(l.minZ, -62);
  Map k;
  k.Build(4);
  EXPECT_EQ(k.lights.size(), 7u);
}
