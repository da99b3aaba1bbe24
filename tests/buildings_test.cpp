// Tests of the buildings and set pieces of the model pack as the maps use them: every box
// inside the footprint the maps reserve, door openings wide and tall enough, a body walking
// in through every door to the centre with the real movement code, and the stairs that the
// maps expect to be climbed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "map/map.h"
#include "sim/game.h"
#include "sim/physics.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kStep = 0.55f;  // the highest rise the movement climbs without a jump

class Buildings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_models.clear();
    // No index.txt there, so the linked pack is read.
    LoadAllModels("/nonexistent-models-folder");
  }
  static void TearDownTestSuite() { g_models.clear(); }
};

// A tiny map holding one model placed at the origin, yaw 0, scale 1.
Map OneModel(const char* name) {
  Map map;
  map.minX = map.minZ = -60;
  map.maxX = map.maxZ = 60;
  EXPECT_GE(map.AddProp(name, 0, 0, 0, 1, 0), 0) << name;
  map.BuildGrid();
  return map;
}

const Vec3* Point(const ModelData& m, const std::string& key) {
  for (const auto& kv : m.points) {
    if (kv.first == key) return &kv.second;
  }
  return nullptr;
}

std::vector<Vec3> Doors(const ModelData& m) {
  std::vector<Vec3> out;
  for (const auto& kv : m.points) {
    if (kv.first.compare(0, 4, "door") == 0) out.push_back(kv.second);
  }
  return out;
}

// A walking body steered at waypoints; remembers the highest its feet rose.
struct Walker {
  Vec3 pos, vel;
  bool onGround = true;
  float crouch = 0;
  float highest = 0;

  // Walks towards (x, z) for at most `seconds`; true when it got within `near` metres.
  bool WalkTo(const Map& map, float x, float z, float near, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDt); i++) {
      float dx = x - pos.x, dz = z - pos.z;
      if (dx * dx + dz * dz <= near * near) return true;
      InputCmd cmd;
      cmd.forward = 1;
      // Forward is (-sin yaw, -cos yaw) on the ground plane.
      cmd.yaw = std::atan2(-dx, -dz);
      StepMove(map, pos, vel, onGround, crouch, cmd, kDt);
      highest = std::max(highest, pos.y);
    }
    return false;
  }
};

struct Footprint {
  const char* name;
  float x0, x1, z0, z1;
};

// The areas the map builders reserve for each model at yaw 0.
const Footprint kFootprints[] = {
    {"apartment", -5, 5, -5, 5},        {"barn", -6, 6, -5, 5},
    {"bunker", -4.5f, 4.5f, -3, 3},     {"cabin", -3, 3, -2.5f, 2.5f},
    {"church", -4, 4, -7, 7},           {"garage", -3.25f, 3.25f, -2.75f, 2.75f},
    {"gas_station", -9, 9, -6, 6},      {"house_big", -7, 7, -4.5f, 4.5f},
    {"house_small", -4, 4, -3.5f, 3.5f}, {"ruin_a", -4, 4, -1, 1},
    {"ruin_b", -3, 3, -3, 3},           {"shop", -4, 4, -3, 3},
    {"warehouse", -12, 12, -7, 7},      {"boat", -2, 2, -4, 4},
    {"bus_wreck", -1.3f, 1.3f, -5.5f, 5.5f}, {"car_blue", -1, 1, -2.2f, 2.2f},
    {"car_wreck", -1, 1, -2.2f, 2.2f},  {"catwalk_stair", -0.7f, 0.7f, -1.5f, 1.5f},
    {"crane", -5, 5, -4, 4},            {"dist_tower", -3, 3, -2.5f, 2.5f},
    {"flare_stack", -1.5f, 1.5f, -1.5f, 1.5f}, {"gate_arch", -4, 4, -1.5f, 1.5f},
    {"hangar", -12, 12, -14, 14},       {"keep", -7, 7, -7, 7},
    {"pickup_wreck", -1.1f, 1.1f, -2.6f, 2.6f}, {"pier", -3, 3, -20, 0},
    {"pipe_rack", -6, 6, -1.5f, 1.5f},  {"ship", -6, 6, -30, 30},
    {"stall", -1.5f, 1.5f, -1, 1},      {"tower_round", -4, 4, -4, 4},
    {"truck_wreck", -1.3f, 1.3f, -3.5f, 3.5f}, {"wall_stone", -4, 4, -1, 1},
};

TEST_F(Buildings, EveryBoxLiesInsideTheFootprint) {
  for (const Footprint& f : kFootprints) {
    const ModelData* m = GetModelByName(f.name);
    ASSERT_NE(m, nullptr) << f.name;
    EXPECT_FALSE(m->boxes.empty()) << f.name;
    const float e = 1e-3f;
    for (size_t i = 0; i < m->boxes.size(); i++) {
      const MBox& b = m->boxes[i];
      EXPECT_TRUE(b.x0 >= f.x0 - e && b.x1 <= f.x1 + e && b.z0 >= f.z0 - e && b.z1 <= f.z1 + e)
          << f.name << " box " << i << ": (" << b.x0 << ", " << b.z0 << ")-(" << b.x1 << ", " << b.z1 << ")";
      EXPECT_TRUE(b.x0 < b.x1 && b.y0 < b.y1 && b.z0 < b.z1) << f.name << " box " << i << " is empty";
    }
  }
}

// The enterable models: the point the walk ends at, and the clear opening every door
// needs (width across the doorway, height).
struct Enterable {
  const char* name;
  float cx, cz;
  float width, height;
  int doors;
};

const Enterable kEnterable[] = {
    {"apartment", 0, 0, 1.6f, 2.2f, 1},  {"barn", 0, 0, 3.5f, 2.2f, 2},
    {"bunker", 0, 0, 1.6f, 2.2f, 1},     {"cabin", 0, 0, 1.6f, 2.2f, 1},
    {"church", 0, 0, 1.6f, 2.2f, 1},     {"garage", 0, 0, 3.5f, 2.2f, 1},
    // The gas station's building is the shop behind the pumps.
    {"gas_station", 6, 1, 1.6f, 2.2f, 1}, {"house_big", 0, 0, 1.6f, 2.2f, 2},
    {"house_small", 0, 0, 1.6f, 2.2f, 1}, {"shop", 0, 0, 1.6f, 2.2f, 2},
    {"warehouse", 0, 0, 3.5f, 2.2f, 3},  {"hangar", 0, 0, 3.5f, 2.2f, 2},
    {"keep", 0, 0, 1.6f, 2.2f, 1},       {"gate_arch", 0, 0, 3.5f, 4.0f, 2},
};

TEST_F(Buildings, DoorOpeningsAreClear) {
  for (const Enterable& b : kEnterable) {
    Map map = OneModel(b.name);
    const ModelData* m = GetModelByName(b.name);
    ASSERT_NE(m, nullptr) << b.name;
    std::vector<Vec3> doors = Doors(*m);
    EXPECT_EQ(static_cast<int>(doors.size()), b.doors) << b.name;
    for (const Vec3& d : doors) {
      // A square as wide as the opening must fit, from just above the ground to the
      // required height; its depth across the wall is harmless as nothing stands in front.
      EXPECT_FALSE(map.AABBOverlap({d.x, 0.01f, d.z}, b.width / 2 - 0.01f, b.height))
          << b.name << " door at (" << d.x << ", " << d.z << ")";
    }
  }
}

TEST_F(Buildings, ABodyWalksInThroughEveryDoor) {
  for (const Enterable& b : kEnterable) {
    Map map = OneModel(b.name);
    const ModelData* m = GetModelByName(b.name);
    ASSERT_NE(m, nullptr) << b.name;
    for (const Vec3& d : Doors(*m)) {
      // Outside is away from the centre along the axis the door faces.
      float ox = d.x - b.cx, oz = d.z - b.cz;
      bool alongX = std::fabs(ox) > std::fabs(oz);
      Walker w;
      w.pos = {d.x + (alongX ? (ox > 0 ? 3.0f : -3.0f) : 0), 0, d.z + (alongX ? 0 : (oz > 0 ? 3.0f : -3.0f))};
      ASSERT_FALSE(map.AABBOverlap(w.pos, 0.35f, 1.8f)) << b.name << ": start point is blocked";
      SCOPED_TRACE(std::string(b.name) + " door at (" + std::to_string(d.x) + ", " + std::to_string(d.z) + ")");
      EXPECT_TRUE(w.WalkTo(map, d.x, d.z, 0.25f, 4)) << "stopped at " << w.pos.x << ", " << w.pos.z;
      EXPECT_TRUE(w.WalkTo(map, b.cx, b.cz, 1.0f, 6)) << "stopped at " << w.pos.x << ", " << w.pos.z;
      EXPECT_LE(w.highest, kStep);
    }
  }
}

// A body walks up a stair from its foot point along +x or +z; it must end on the floor at
// the top, climbing by no more than a step per tick.
void ClimbStair(const char* name, float tx, float tz, float topY) {
  Map map = OneModel(name);
  const ModelData* m = GetModelByName(name);
  ASSERT_NE(m, nullptr) << name;
  const Vec3* foot = Point(*m, "stair");
  ASSERT_NE(foot, nullptr) << name;
  Walker w;
  w.pos = *foot;
  float lastY = 0;
  InputCmd cmd;
  cmd.forward = 1;
  for (int i = 0; i < 6 * 60; i++) {
    float dx = tx - w.pos.x, dz = tz - w.pos.z;
    if (dx * dx + dz * dz < 0.04f) break;
    cmd.yaw = std::atan2(-dx, -dz);
    StepMove(map, w.pos, w.vel, w.onGround, w.crouch, cmd, kDt);
    EXPECT_LE(w.pos.y - lastY, kStep + 1e-4f) << name << " tick " << i;
    lastY = w.pos.y;
  }
  EXPECT_NEAR(w.pos.x, tx, 0.3f) << name;
  EXPECT_NEAR(w.pos.z, tz, 0.3f) << name;
  EXPECT_NEAR(w.pos.y, topY, 0.01f) << name;
  EXPECT_TRUE(w.onGround) << name;
}

TEST_F(Buildings, StairsClimbToTheUpperFloor) {
  // The apartment's upper floor at 3.9 m, reached along the back wall.
  ClimbStair("apartment", 2.5f, 4.1f, 3.9f);
  // The steel stairs' landing at 2.8 m.
  ClimbStair("catwalk_stair", 0, 1.0f, 2.8f);
}

TEST_F(Buildings, ApartmentHasSixtyBoxes) {
  const ModelData* m = GetModelByName("apartment");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->boxes.size(), 60u);
}

// The gate stays passable at the north gate's scale, where it stands between two towers.
TEST_F(Buildings, ScaledNorthGateJoinsItsTowers) {
  Map map;
  map.minX = map.minZ = -60;
  map.maxX = map.maxZ = 60;
  ASSERT_GE(map.AddProp("gate_arch", 0, 30, 0, 1.333f, 0), 0);
  ASSERT_GE(map.AddProp("tower_round", -8, 30, 0, 1, 0), 0);
  ASSERT_GE(map.AddProp("tower_round", 8, 30, 0, 1, 0), 0);
  map.BuildGrid();
  Walker w;
  w.pos = {0, 0, 36};
  EXPECT_TRUE(w.WalkTo(map, 0, 24, 0.3f, 5)) << "stopped at " << w.pos.x << ", " << w.pos.z;
  EXPECT_LE(w.highest, kStep);
  // No gap where the gate's piers meet the towers: a body walking past there is stopped.
  for (float x : {-4.9f, 4.9f}) {
    Walker v;
    v.pos = {x, 0, 36};
    EXPECT_FALSE(v.WalkTo(map, x, 24, 0.3f, 5)) << "got through at x " << x;
  }
}

}  // namespace
