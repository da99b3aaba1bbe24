// Tests of body movement on foot: speeds, stepping, jumping, crouching under ceilings,
// sliding, falling, the map bounds, air control, hostile input and determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "map/map.h"
#include "sim/game.h"
#include "sim/physics.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

Box MakeBox(float x0, float y0, float z0, float x1, float y1, float z1) {
  Box b;
  b.min = {x0, y0, z0};
  b.max = {x1, y1, z1};
  return b;
}

Map MakeMap(std::vector<Box> boxes, float half = 40) {
  Map m;
  m.minX = -half;
  m.maxX = half;
  m.minZ = -half;
  m.maxZ = half;
  m.boxes = std::move(boxes);
  m.BuildGrid();
  return m;
}

struct Body {
  Vec3 pos;
  Vec3 vel;
  bool onGround = true;
  float crouch = 0;

  void Step(const Map& map, const InputCmd& cmd, int ticks = 1) {
    for (int i = 0; i < ticks; i++) StepMove(map, pos, vel, onGround, crouch, cmd, kDt);
  }
};

// A command walking along +x (yaw -pi/2 looks along +x).
InputCmd WalkPlusX() {
  InputCmd c;
  c.yaw = -kPi / 2;
  c.forward = 1;
  return c;
}

float HSpeed(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

TEST(StepMove, GroundSpeedsSettleOnTheirTargets) {
  struct Case {
    const char* name;
    float forward, strafe;
    uint8_t sprint, aim, crouch;
    float speed;
  };
  const Case cases[] = {
      {"walk", 1, 0, 0, 0, 0, 5.6f},
      {"walk diagonally is not faster", 1, 1, 0, 0, 0, 5.6f},
      {"half stick walks at half speed", 0.5f, 0, 0, 0, 0, 2.8f},
      {"crouched", 1, 0, 0, 0, 1, 5.6f - 2.9f},
      {"aiming", 1, 0, 0, 1, 0, 3.36f},
      {"crouched and aiming", 1, 0, 0, 1, 1, (5.6f - 2.9f) * 0.6f},
      {"sprint", 1, 0, 1, 0, 0, 8.0f},
      {"sprint while aiming keeps the aim speed", 1, 0, 1, 1, 0, 3.36f},
      {"sprint while crouched is a crouched walk", 1, 0, 1, 0, 1, 5.6f - 2.9f},
      {"sprint needs the stick forward", 0.2f, 0, 1, 0, 0, 5.6f * 0.2f},
      {"walking backwards", -1, 0, 0, 0, 0, 5.6f},
  };
  const Map map = MakeMap({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Body b;
    InputCmd cmd;
    cmd.forward = c.forward;
    cmd.strafe = c.strafe;
    cmd.sprint = c.sprint;
    cmd.aim = c.aim;
    cmd.crouch = c.crouch;
    b.Step(map, cmd, 120);
    EXPECT_NEAR(HSpeed(b.vel), c.speed, 1e-3f);
    EXPECT_TRUE(b.onGround);
    EXPECT_EQ(b.pos.y, 0.0f);
  }
}

TEST(StepMove, SprintSqueezesTheSidewaysInput) {
  // Facing -z, stick forward and right: the sideways part is cut to 35 % before the
  // wish is limited to length 1, and the result runs at sprint speed.
  const Map map = MakeMap({});
  Body b;
  InputCmd cmd;
  cmd.forward = 1;
  cmd.strafe = 1;
  cmd.sprint = 1;
  b.Step(map, cmd, 120);
  const float len = std::sqrt(1.0f + 0.35f * 0.35f);
  EXPECT_NEAR(b.vel.z, -8.0f / len, 1e-3f);
  EXPECT_NEAR(b.vel.x, 8.0f * 0.35f / len, 1e-3f);
}

TEST(StepMove, GroundFrictionAndAirControl) {
  const Map map = MakeMap({});
  const float ground = 1 - 14 * kDt, air = 2.5f * kDt;
  // No input on the ground: 14 per second of the velocity is removed.
  Body b;
  b.vel = {5, 0, -3};
  b.Step(map, InputCmd{});
  EXPECT_NEAR(b.vel.x, 5 * ground, 1e-5f);
  EXPECT_NEAR(b.vel.z, -3 * ground, 1e-5f);

  // No input in the air: the horizontal velocity is kept exactly.
  Body a;
  a.pos = {0, 10, 0};
  a.onGround = false;
  a.vel = {5, 0, -3};
  a.Step(map, InputCmd{});
  EXPECT_EQ(a.vel.x, 5.0f);
  EXPECT_EQ(a.vel.z, -3.0f);
  EXPECT_NEAR(a.vel.y, -22 * kDt, 1e-6f);
  EXPECT_FALSE(a.onGround);

  // Input in the air steers at 2.5 per second toward the wished velocity.
  Body s;
  s.pos = {0, 10, 0};
  s.onGround = false;
  s.vel = {5, 0, 0};
  s.Step(map, WalkPlusX() /* toward +x at 5.6 */);
  EXPECT_NEAR(s.vel.x, 5 + (5.6f - 5) * air, 1e-4f);
  // Sprint in the air is no faster than a walk.
  InputCmd sprint = WalkPlusX();
  sprint.sprint = 1;
  Body t = s;
  t.vel = {0, 0, 0};
  t.Step(map, sprint);
  EXPECT_NEAR(t.vel.x, 5.6f * air, 1e-4f);
}

TEST(StepMove, StepsOntoLowBoxesOnly) {
  struct Case {
    float top;
    bool climbs;
  };
  const Case cases[] = {{0.3f, true}, {0.5f, true}, {0.55f, true}, {0.6f, false}, {1.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    const Map map = MakeMap({MakeBox(1, 0, -2, 3, c.top, 2)});
    Body b;
    // Walking at full speed, 0.05 m short of touching the box.
    b.pos = {1 - 0.35f - 0.05f, 0, 0};
    b.vel = {5.6f, 0, 0};
    b.Step(map, WalkPlusX());
    if (c.climbs) {
      EXPECT_EQ(b.pos.y, c.top);
      EXPECT_GT(b.pos.x, 1 - 0.35f);
      EXPECT_GT(b.vel.x, 5.0f);
    } else {
      EXPECT_EQ(b.pos.y, 0.0f);
      EXPECT_NEAR(b.pos.x, 1 - 0.35f - 0.001f, 1e-6f);
      EXPECT_EQ(b.vel.x, 0.0f);
    }
  }
}

TEST(MoveAxis, AirborneBodiesStepUpUntilFallingFast) {
  struct Case {
    bool grounded;
    float velY;
    bool climbs;
  };
  // A jumping body still climbs low boxes while vel.y > -3; falling faster it does not.
  const Case cases[] = {{true, -10, true},  {false, 7.8f, true}, {false, -2.9f, true},
                        {false, -3, false}, {false, -5, false}};
  const Map map = MakeMap({MakeBox(1, 0, -2, 3, 0.5f, 2)});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.grounded << " " << c.velY);
    Vec3 pos{0.6f, 0.1f, 0}, vel{6, c.velY, 0};
    MoveAxis(map, pos, vel, c.grounded, 1.8f, 0, 0.1f);
    if (c.climbs) {
      EXPECT_EQ(pos.y, 0.5f);
      EXPECT_EQ(vel.y, c.velY < 0 ? 0.0f : c.velY);  // only a downward speed is cancelled
      EXPECT_EQ(vel.x, 6.0f);
    } else {
      EXPECT_EQ(pos.y, 0.1f);
      EXPECT_NEAR(pos.x, 1 - 0.351f, 1e-6f);
      EXPECT_EQ(vel.x, 0.0f);
    }
  }
}

TEST(MoveAxis, ExistingOverlapIsNotPushedWithoutMotion) {
  // A body spawned inside a pillar, or set down half inside a wall when leaving a
  // vehicle, is not thrown out to one side by an axis it is not moving on.
  const Map map = MakeMap({MakeBox(-1, 0, -1, 1, 3, 1)});
  for (float x : {0.0f, 1.2f, -1.2f}) {
    SCOPED_TRACE(x);
    Vec3 pos{x, 0, 0.3f}, vel{0, 0, 0};
    MoveAxis(map, pos, vel, true, 1.8f, 0, 0.0f);
    MoveAxis(map, pos, vel, true, 1.8f, 1, 0.0f);
    EXPECT_EQ(pos.x, x);
    EXPECT_EQ(pos.z, 0.3f);
    // A whole tick without input leaves it where it is too.
    Body b;
    b.pos = {x, 0, 0.3f};
    b.Step(map, InputCmd{}, 10);
    EXPECT_EQ(b.pos.x, x);
    EXPECT_EQ(b.pos.z, 0.3f);
    EXPECT_EQ(b.pos.y, 0.0f);
  }
  // Walking out of it along x pushes back against the motion, as for any wall.
  Vec3 pos{0.9f, 0, 0}, vel{5, 0, 0};
  MoveAxis(map, pos, vel, true, 1.8f, 0, 0.1f);
  EXPECT_NEAR(pos.x, -1 - 0.351f, 1e-6f);
  EXPECT_EQ(vel.x, 0.0f);
}

TEST(StepMove, JumpReachesItsApexAndLands) {
  // Jump speed 7.8 and gravity 22 stepped at 60 Hz: the feet rise for 21 ticks to
  // sum(k = 1..21) (7.8 - 22 k / 60) / 60 = 1.31833 m, and are back on the ground at
  // the first n with 7.8 n <= (22 / 60) n (n + 1) / 2, n = 42.
  const Map map = MakeMap({});
  Body b;
  InputCmd jump;
  jump.jump = 1;
  b.Step(map, jump);
  EXPECT_FALSE(b.onGround);
  float apex = b.pos.y;
  int apexTick = 1, landTick = 0;
  for (int t = 2; t <= 120 && !landTick; t++) {
    b.Step(map, InputCmd{});
    if (b.pos.y > apex) {
      apex = b.pos.y;
      apexTick = t;
    }
    if (b.onGround) landTick = t;
  }
  EXPECT_EQ(apexTick, 21);
  EXPECT_NEAR(apex, 1.31833f, 1e-3f);
  EXPECT_EQ(landTick, 42);
  EXPECT_EQ(b.pos.y, 0.0f);
  EXPECT_EQ(b.vel.y, 0.0f);

  // Crouched at 0.5 or more there is no jump.
  Body c;
  c.crouch = 1;
  InputCmd crouchJump;
  crouchJump.jump = 1;
  crouchJump.crouch = 1;
  c.Step(map, crouchJump, 5);
  EXPECT_EQ(c.pos.y, 0.0f);
  EXPECT_TRUE(c.onGround);
}

TEST(StepMove, HeadStopsUnderACeilingWhileRising) {
  const Map map = MakeMap({MakeBox(-3, 2.5f, -3, 3, 3, 3)});
  Body b;
  InputCmd jump;
  jump.jump = 1;
  float top = 0;
  for (int t = 0; t < 60; t++) {
    b.Step(map, t == 0 ? jump : InputCmd{});
    top = std::max(top, b.pos.y + 1.8f);
  }
  EXPECT_LE(top, 2.5f + 1e-5f);
  EXPECT_TRUE(b.onGround);
  EXPECT_EQ(b.pos.y, 0.0f);
}

TEST(StepMove, CrouchHoldsUnderALowCeiling) {
  // A roof 1.5 m above the ground over x in [2, 6].
  const Map map = MakeMap({MakeBox(2, 1.5f, -3, 6, 3, 3)});
  InputCmd crouched;
  crouched.crouch = 1;

  // Crouching goes at 7 per second.
  Body b;
  b.Step(map, crouched);
  EXPECT_NEAR(b.crouch, 7 * kDt, 1e-6f);
  b.Step(map, crouched, 8);
  EXPECT_EQ(b.crouch, 1.0f);

  // Under the roof, letting go of crouch does nothing until there is room.
  b.pos = {4, 0, 0};
  b.Step(map, InputCmd{}, 30);
  EXPECT_EQ(b.crouch, 1.0f);
  EXPECT_EQ(b.pos.y, 0.0f);

  // Walking out from under it, the body stands up at the same rate.
  InputCmd out = WalkPlusX();
  int ticks = 0;
  while (b.crouch == 1.0f && ticks < 300) {
    b.Step(map, out);
    ticks++;
  }
  EXPECT_GT(b.pos.x, 6 + 0.35f);
  EXPECT_NEAR(b.crouch, 1 - 7 * kDt, 1e-6f);
  EXPECT_EQ(b.pos.y, 0.0f);

  // Standing, the roof's edge stops the body; crouched it walks in.
  Body standing;
  standing.pos = {0, 0, 0};
  standing.Step(map, WalkPlusX(), 60);
  EXPECT_NEAR(standing.pos.x, 2 - 0.351f, 1e-5f);
  Body low;
  low.crouch = 1;
  InputCmd sneak = WalkPlusX();
  sneak.crouch = 1;
  low.Step(map, sneak, 60);
  EXPECT_GT(low.pos.x, 2.5f);
  EXPECT_EQ(low.pos.y, 0.0f);
}

TEST(StepMove, SlidesAlongAWall) {
  // A wall at x = 2; walking diagonally into it keeps the motion along z.
  const Map map = MakeMap({MakeBox(2, 0, -30, 3, 3, 30)});
  Body b;
  b.pos = {1, 0, 0};
  InputCmd cmd;
  cmd.yaw = -kPi / 4;  // forward is (+x, -z) / sqrt 2
  cmd.forward = 1;
  b.Step(map, cmd, 60);
  EXPECT_NEAR(b.pos.x, 2 - 0.351f, 1e-5f);
  EXPECT_LT(b.pos.z, -2.0f);
  EXPECT_EQ(b.vel.x, 0.0f);
  EXPECT_NEAR(b.vel.z, -5.6f / std::sqrt(2.0f), 1e-2f);
}

TEST(StepMove, FallsOffALedgeAndLandsOnLowerBoxes) {
  // A 2 m platform, a 1 m ledge beyond it, then the ground.
  const Map map = MakeMap({MakeBox(-10, 0, -3, 0, 2, 3), MakeBox(0, 0, -3, 4, 1, 3)});
  Body b;
  b.pos = {-1, 2, 0};
  const InputCmd walk = WalkPlusX();
  b.Step(map, walk, 5);
  EXPECT_TRUE(b.onGround);
  EXPECT_EQ(b.pos.y, 2.0f);

  // Off the edge: the body falls gradually, is not pulled back up, and lands on the
  // 1 m ledge; then off that onto the ground.
  std::vector<float> heights;
  for (int t = 0; t < 240; t++) {
    b.Step(map, walk);
    heights.push_back(b.pos.y);
  }
  bool sawLedge = false, sawFall = false;
  for (size_t i = 1; i < heights.size(); i++) {
    EXPECT_LE(heights[i], heights[i - 1]);
    if (heights[i] > 1 && heights[i] < 2) sawFall = true;
    if (heights[i] == 1.0f) sawLedge = true;
  }
  EXPECT_TRUE(sawFall);
  EXPECT_TRUE(sawLedge);
  EXPECT_EQ(b.pos.y, 0.0f);
  EXPECT_TRUE(b.onGround);
}

TEST(StepMove, BodyStaysInsideTheBounds) {
  const Map map = MakeMap({}, 10);
  struct Case {
    Vec3 start;
    float yaw;
  };
  const Case cases[] = {{{9, 0, 0}, -kPi / 2},   // walking out at +x
                        {{0, 0, -9}, 0},          // walking out at -z
                        {{1e30f, 0, -1e30f}, 0},  // far outside already
                        {{kNaN, kNaN, kInf}, 0}};  // a corrupt position
  for (const Case& c : cases) {
    Body b;
    b.pos = c.start;
    InputCmd cmd;
    cmd.yaw = c.yaw;
    cmd.forward = 1;
    cmd.sprint = 1;
    for (int t = 0; t < 120; t++) {
      b.Step(map, cmd);
      ASSERT_GE(b.pos.x, -10 + 0.35f);
      ASSERT_LE(b.pos.x, 10 - 0.35f);
      ASSERT_GE(b.pos.z, -10 + 0.35f);
      ASSERT_LE(b.pos.z, 10 - 0.35f);
    }
    EXPECT_TRUE(std::isfinite(b.pos.y));
  }
}

TEST(StepMove, HostileCommandValuesKeepTheBodyFinite) {
  // Commands arrive from the network; non-finite axes count as no input.
  const Map map = MakeMap({MakeBox(1, 0, -1, 2, 2, 1)});
  const float bad[] = {kNaN, kInf, -kInf, 1e30f};
  for (float v : bad) {
    SCOPED_TRACE(v);
    Body b;
    InputCmd cmd;
    cmd.forward = v;
    cmd.strafe = v;
    cmd.yaw = v;
    cmd.jump = 1;
    cmd.sprint = 1;
    b.Step(map, cmd, 90);
    for (float f : {b.pos.x, b.pos.y, b.pos.z, b.vel.x, b.vel.y, b.vel.z, b.crouch})
      EXPECT_TRUE(std::isfinite(f));
    EXPECT_LE(HSpeed(b.vel), 8.0f + 1e-3f);
  }
}

// A scripted run over a cluttered yard; returns every tick's body state as raw bytes.
std::vector<unsigned char> ScriptedRun(const Map& map) {
  std::vector<unsigned char> bytes;
  Rng rng;
  rng.s = 12345;
  Body b;
  b.pos = {0.3f, 0, 0.2f};
  InputCmd cmd;
  for (int t = 0; t < 1500; t++) {
    if (t % 20 == 0) {
      cmd.forward = rng.F() * 2 - 1;
      cmd.strafe = rng.F() * 2 - 1;
      cmd.yaw = rng.F() * 6.2831853f;
      cmd.sprint = rng.F() < 0.4f;
      cmd.aim = rng.F() < 0.2f;
      cmd.crouch = rng.F() < 0.2f;
    }
    cmd.jump = rng.F() < 0.05f;
    b.Step(map, cmd);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&b.pos);
    bytes.insert(bytes.end(), p, p + sizeof(Vec3));
    p = reinterpret_cast<const unsigned char*>(&b.vel);
    bytes.insert(bytes.end(), p, p + sizeof(Vec3));
    p = reinterpret_cast<const unsigned char*>(&b.crouch);
    bytes.insert(bytes.end(), p, p + sizeof(float));
    bytes.push_back(b.onGround);
  }
  return bytes;
}

std::vector<Box> Yard() {
  std::vector<Box> boxes;
  Rng rng;
  rng.s = 777;
  for (int i = 0; i < 120; i++) {
    const float x = rng.F() * 36 - 18, z = rng.F() * 36 - 18;
    const float w = 0.4f + rng.F() * 3, d = 0.4f + rng.F() * 3;
    const float y0 = rng.F() < 0.2f ? 1.4f + rng.F() : 0.0f;  // some overhangs
    const float top = y0 + 0.2f + rng.F() * 2.5f;
    boxes.push_back(MakeBox(x, y0, z, x + w, top, z + d));
  }
  return boxes;
}

TEST(StepMove, SameCommandsGiveTheSameBits) {
  // The host and a predicting client run the same steps: the results must be identical
  // to the bit, whichever Map object (and address) holds the same geometry.
  const Map a = MakeMap(Yard(), 20);
  const Map b = MakeMap(Yard(), 20);
  const std::vector<unsigned char> first = ScriptedRun(a);
  const std::vector<unsigned char> second = ScriptedRun(a);
  const std::vector<unsigned char> third = ScriptedRun(b);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size()));
  EXPECT_EQ(0, std::memcmp(first.data(), third.data(), first.size()));
}

TEST(RaySphere, HitsMissesAndInsideStarts) {
  struct Case {
    const char* name;
    Vec3 o, d;
    float maxT;
    bool hit;
    float t;
  };
  const Vec3 c{0, 0, 10};
  const Case cases[] = {
      {"head on", {0, 0, 0}, {0, 0, 1}, 100, true, 8},
      {"from inside reports the exit", {0, 0, 10}, {0, 0, 1}, 100, true, 2},
      {"pointing away", {0, 0, 0}, {0, 0, -1}, 100, false, 0},
      {"passing beside", {3, 0, 0}, {0, 0, 1}, 100, false, 0},
      {"beyond the limit", {0, 0, 0}, {0, 0, 1}, 7.5f, false, 0},
      {"corrupt origin", {kNaN, 0, 0}, {0, 0, 1}, 100, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    float t = -1;
    EXPECT_EQ(RaySphere(k.o, k.d, c, 2, k.maxT, t), k.hit);
    if (k.hit) {
      EXPECT_NEAR(t, k.t, 1e-5f);
    }
  }
}

}  // namespace
