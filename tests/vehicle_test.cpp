// Tests of vehicles: speed from the throttle over time, coasting, braking and reverse,
// steering, walls at given speeds, running players over, the explosion at given distances,
// seats, getting in and out, wrapped headings, and the end of a match.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/game.h"
#include "sim/vehicle.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979f;

// A battle royale on an open field of 400 m a side, with whatever boxes a test adds, one
// vehicle (index 4) and players placed by hand.
class VehicleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.cfg.mode = kModeBr;
    w.brPhase = 2;
    w.zoneRadius = w.zoneTargetRadius = 1000;
    w.zoneTimer = 1e6f;
    w.map.minX = w.map.minZ = -200;
    w.map.maxX = w.map.maxZ = 200;
    w.map.BuildGrid();
    w.rng.s = 0x1234567u;
  }

  void AddBox(Vec3 lo, Vec3 hi) {
    w.map.boxes.push_back(Box{lo, hi});
    w.map.BuildGrid();
  }

  // A vehicle of the kind at pos, facing yaw, driving at speed along its heading.
  Vehicle& Place(int kind, Vec3 pos, float yaw = 0, float speed = 0) {
    Vehicle& v = w.vehicles[kIndex];
    v = Vehicle{};
    v.active = 1;
    v.kind = static_cast<uint8_t>(kind);
    v.hp = VehicleDefOf(kind).hp;
    v.pos = v.prevPos = v.curPos = pos;
    v.yaw = yaw;
    v.speed = speed;
    v.vel = Vec3{-std::sin(yaw), 0, -std::cos(yaw)} * speed;
    return v;
  }

  // A living player on foot at pos.
  Player& Walker(int id, Vec3 pos) {
    Player& p = w.players[id];
    p = Player{};
    p.active = 1;
    p.alive = 1;
    p.id = id;
    p.air = 0;
    p.owned = 0;
    p.slot = 3;
    p.cmd.slot = 3;
    p.pos = p.prevPos = p.curPos = pos;
    return p;
  }

  // A driver in seat 0 of the placed vehicle, holding the given keys.
  Player& Driver(int id, float forward, float strafe = 0, bool handbrake = false) {
    Vehicle& v = w.vehicles[kIndex];
    Player& p = Walker(id, v.pos);
    w.EnterVehicle(p, kIndex);
    EXPECT_EQ(p.vehicle, kIndex);
    EXPECT_EQ(p.seat, 0);
    p.cmd.forward = forward;
    p.cmd.strafe = strafe;
    p.cmd.jump = handbrake ? 1 : 0;
    return p;
  }

  void Run(float seconds) {
    const int ticks = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < ticks; i++) w.Update(kDt);
  }

  std::vector<GameEvent> Events(uint8_t kind) const {
    std::vector<GameEvent> out;
    for (const GameEvent& e : w.history)
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  static constexpr int kIndex = 4;
  World w;
};

// Full throttle from rest, as the smooth law the steps follow:
// v(t) = top / 0.85 * (1 - e^(-0.85 a t / top)), held at the top speed once reached.
float ThrottleCurve(float top, float accel, float t) {
  return std::min(top, top / 0.85f * (1 - std::exp(-0.85f * accel * t / top)));
}

// ---- Driving ----------------------------------------------------------------------------

TEST_F(VehicleTest, FullThrottleFromRest) {
  struct Case {
    int kind;
    float seconds;
  } cases[] = {{0, 1}, {0, 3}, {0, 5}, {0, 8}, {1, 1}, {1, 3}, {1, 5}, {1, 9}};
  for (const Case& c : cases) {
    SetUp();
    const VehicleDef& d = VehicleDefOf(c.kind);
    Place(c.kind, {0, 0, 150});
    Driver(0, 1);
    Run(c.seconds);
    const float want = ThrottleCurve(d.top, d.accel, c.seconds);
    EXPECT_NEAR(w.vehicles[kIndex].speed, want, 0.015f * want) << c.kind << " " << c.seconds;
    EXPECT_LE(w.vehicles[kIndex].speed, d.top);
  }
  // Numbers to hold on to: a car makes 9.3 m/s in its first second and 27 m/s after 8.
  EXPECT_NEAR(ThrottleCurve(27, 11, 1), 9.3f, 0.05f);
  EXPECT_FLOAT_EQ(ThrottleCurve(27, 11, 8), 27);
}

TEST_F(VehicleTest, CoastingBrakingHandbrakeAndReverse) {
  struct Case {
    const char* what;
    float startSpeed, forward;
    bool handbrake;
    float seconds, speed;
  } cases[] = {
      {"coasting loses e^-0.5 a second", 20, 0, false, 2, 20 * std::exp(-1.0f)},
      {"tiny input counts as none", 20, 0.04f, false, 2, 20 * std::exp(-1.0f)},
      {"handbrake", 20, 0, true, 1, 20 * std::exp(-3.3f)},
      {"braking takes 26 m/s each second", 20, -1, false, 0.5f, 7},
      {"half brake", 20, -0.5f, false, 1, 7},
      {"reverse stops at 8 m/s", 0, -1, false, 12, -8},
      {"from reverse, forward brakes first", -8, 1, false, 0.25f, -1.5f},
  };
  for (const Case& c : cases) {
    SetUp();
    Place(0, {0, 0, 0}, 0, c.startSpeed);
    Driver(0, c.forward, 0, c.handbrake);
    Run(c.seconds);
    EXPECT_NEAR(w.vehicles[kIndex].speed, c.speed, 0.1f) << c.what;
  }
}

TEST_F(VehicleTest, SteeringTurnsTheOtherWayInReverseAndNotAtRest) {
  // (forward, speed) → the sign of the change of heading with the right key held.
  struct Case {
    float forward, speed;
    int turn;
  } cases[] = {{1, 10, -1}, {-1, -6, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SetUp();
    Place(0, {0, 0, 0}, 0.5f, c.speed);
    Driver(0, c.forward, 1);
    Run(0.5f);
    const float turned = w.vehicles[kIndex].yaw - 0.5f;
    if (c.turn == 0) {
      EXPECT_EQ(turned, 0);
    } else {
      EXPECT_GT(turned * static_cast<float>(c.turn), 0.1f) << c.speed;
    }
  }
  // Right is to the right: a car turning right from heading -z drifts toward +x.
  SetUp();
  Place(0, {0, 0, 0}, 0, 15);
  Driver(0, 1, 1);
  Run(1);
  EXPECT_GT(w.vehicles[kIndex].pos.x, 1);
}

TEST_F(VehicleTest, HeadingsStayWrapped) {
  Vehicle& v = Place(1, {0, 0, 0}, 3.1f, 20);
  Player& d = Driver(0, 1, 1);
  float turned = 0, last = v.yaw;
  for (int t = 0; t < 60 * 60; t++) {
    w.Update(kDt);
    ASSERT_GE(v.yaw, -kPi);
    ASSERT_LE(v.yaw, kPi);
    turned += std::remainder(v.yaw - last, 2 * kPi);
    last = v.yaw;
  }
  EXPECT_LT(turned, -20 * kPi);  // ten circles and more
  EXPECT_LT(HLength(v.pos), 80);
  // A heading far out of range is brought back in one step, not one turn at a time.
  v.yaw = 1e9f;
  d.cmd.strafe = 0;
  w.Update(kDt);
  EXPECT_GE(v.yaw, -kPi);
  EXPECT_LE(v.yaw, kPi);
}

TEST_F(VehicleTest, CommandsThatAreNoNumbers) {
  Vehicle& v = Place(0, {0, 0, 0}, 0, 10);
  Player& d = Driver(0, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity());
  Run(1);
  EXPECT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.z) && std::isfinite(v.yaw));
  EXPECT_NEAR(v.speed, 10 * std::exp(-0.5f), 0.05f);  // no throttle
  d.cmd.forward = 1e30f;  // full throttle, no more
  Run(1);
  EXPECT_LE(v.speed, 27);
  EXPECT_TRUE(std::isfinite(v.yaw));
}

// ---- Walls ------------------------------------------------------------------------------

TEST_F(VehicleTest, WallsAtGivenSpeeds) {
  // Head-on into a wall met in the first step. The impact speed is the speed the
  // velocity had left after one step of coasting (0.99917 of it).
  struct Case {
    int kind;
    float speed, throttle;
    int damage;
    bool explodes;
  } cases[] = {
      {0, 6.9f, 0, 0, false},  // below 7 m/s: no damage
      {0, 7.2f, 0, 16, false},
      {0, 9, 0, 41, false},
      {0, 12, 1, 84, false},  // the driver holds the throttle: exactly 12 at the wall
      {0, 12.5f, 0, 90, false},
      {0, 27, 0, 293, false},
      {1, 20, 0, 195, false},
      {1, 27, 0, 293, true},  // more than a motorbike has
  };
  for (const Case& c : cases) {
    SetUp();
    // The wall's face 0.05 m in front of the leading circle.
    const VehicleDef& d = VehicleDefOf(c.kind);
    const float front = d.circleAt[0] < 0 ? -d.circleAt[0] : d.circleAt[1];
    AddBox({-10, 0, -30}, {10, 3, -(front + d.circleRadius + 0.05f)});
    Vehicle& v = Place(c.kind, {0, 0, 0}, 0, c.speed);
    Player& driver = Driver(1, c.throttle);
    w.history.clear();
    w.Update(kDt);
    EXPECT_EQ(v.hp, d.hp - c.damage) << c.kind << " " << c.speed;
    EXPECT_EQ(v.wreck != 0, c.explodes) << c.kind << " " << c.speed;
    if (c.explodes) {
      // The rider dies in the blast, credited to itself: it drove into the wall.
      EXPECT_FALSE(driver.alive);
      const std::vector<GameEvent> kills = Events(kEvKill);
      ASSERT_EQ(kills.size(), 1u);
      EXPECT_EQ(kills[0].a, 1);
      EXPECT_EQ(kills[0].c, kCauseVehicleExplosion);
      continue;
    }
    // Pushed back out of the wall, 55 % of the speed left, bouncing off.
    EXPECT_GE(v.pos.z - front - d.circleRadius, -(front + d.circleRadius + 0.05f) - 1e-4f);
    const float before = c.throttle > 0 ? 12.114f : c.speed * std::exp(-0.5f * kDt);
    EXPECT_NEAR(v.speed, 0.55f * before, 0.01f) << c.speed;
    EXPECT_GT(v.vel.z, 0) << c.speed;
    EXPECT_EQ(v.lastHitBy, c.damage > 0 ? 1 : -1) << c.speed;
  }
}

TEST_F(VehicleTest, KerbsAndBeamsDoNotStopAVehicle) {
  AddBox({-10, 0, -12}, {10, 0.45f, -8});    // a kerb
  AddBox({-10, 1.65f, -22}, {10, 4, -18});   // a beam overhead
  Vehicle& v = Place(0, {0, 0, 0}, 0, 15);
  Driver(0, 1);
  Run(2);
  EXPECT_LT(v.pos.z, -25);
  EXPECT_EQ(v.hp, 400);
}

TEST_F(VehicleTest, AVehicleStaysTwoMetresInsideTheBounds) {
  Vehicle& v = Place(0, {190, 0, 0}, -kPi / 2, 27);
  Driver(0, 1);
  Run(2);
  EXPECT_FLOAT_EQ(v.pos.x, 198);
}

// ---- Running over -----------------------------------------------------------------------

TEST_F(VehicleTest, RunningPlayersOver) {
  // A pedestrian beside the path (distance to the side of the vehicle's centre), the
  // vehicle coasting at the given speed, with or without a driver.
  struct Case {
    const char* what;
    int kind;
    float speed, side;
    bool driver;
    int hp;           // the pedestrian's health afterwards
    float speedAfter;
  } cases[] = {
      {"car at 10 m/s", 0, 10.2f, 1.5f, true, 50, 8.09f},
      {"car, 1.8 m away", 0, 10.2f, 1.8f, true, 100, 10.12f},
      {"motorbike reaches 1.1 m", 1, 10.2f, 1.0f, true, 50, 8.09f},
      {"motorbike, 1.5 m away", 1, 10.2f, 1.5f, true, 100, 10.12f},
      {"5 m/s is too slow", 0, 5.0f, 1.0f, true, 100, 4.96f},
      {"reversing hurts too", 0, -7.9f, 1.0f, true, 61, -6.27f},
      {"nobody driving", 0, 10.2f, 1.0f, false, 50, 8.09f},
  };
  for (const Case& c : cases) {
    SetUp();
    Place(c.kind, {0, 0, 0}, 0, c.speed);
    if (c.driver) Driver(3, 0);
    Player& walker = Walker(6, {c.side, 0, 0});
    w.history.clear();
    // One step of the vehicles only: the pedestrian's own step would move it on.
    w.UpdateVehicle(w.vehicles[kIndex], kDt);
    EXPECT_EQ(walker.hp, c.hp) << c.what;
    EXPECT_NEAR(w.vehicles[kIndex].speed, c.speedAfter, 0.02f) << c.what;
    const std::vector<GameEvent> hits = Events(kEvHit);
    if (c.hp < 100) {
      ASSERT_EQ(hits.size(), 1u) << c.what;
      EXPECT_EQ(hits[0].a, c.driver ? 3 : 6) << c.what;
      EXPECT_EQ(hits[0].b, 6) << c.what;
      // Thrown along with 30 % of the vehicle's velocity.
      EXPECT_NEAR(walker.vel.z, 0.3f * w.vehicles[kIndex].vel.z, 0.01f) << c.what;
    } else {
      EXPECT_TRUE(hits.empty()) << c.what;
    }
  }
}

TEST_F(VehicleTest, RunOverKillsAreCredited) {
  // The driver gets the kill; without one the victim's death is its own. Riders,
  // people in the air and the driver itself are never run over.
  for (bool driven : {true, false}) {
    SetUp();
    Place(0, {0, 0, 0}, 0, 25);
    if (driven) {
      Driver(2, 1);
      Player& passenger = Walker(3, {0, 0, 0});
      w.EnterVehicle(passenger, kIndex);
    }
    Player& v = Walker(7, {0.5f, 0, -0.3f});
    Player& falling = Walker(8, {-0.5f, 0, 0});
    falling.air = 3;
    w.history.clear();
    w.UpdateVehicle(w.vehicles[kIndex], kDt);
    EXPECT_FALSE(v.alive);
    EXPECT_TRUE(falling.alive);
    EXPECT_EQ(falling.hp, 100);
    const std::vector<GameEvent> kills = Events(kEvKill);
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].a, driven ? 2 : 7);
    EXPECT_EQ(kills[0].b, 7);
    EXPECT_EQ(kills[0].c, kCauseZone);
    if (driven) {
      EXPECT_EQ(w.players[2].kills, 1);
      EXPECT_EQ(w.players[2].hp, 100);
      EXPECT_EQ(w.players[3].hp, 100);
    }
  }
}

// ---- The explosion ----------------------------------------------------------------------

TEST_F(VehicleTest, TheBlastAtGivenDistances) {
  struct Case {
    float distance;
    int hp;  // of a pedestrian with 100, 0 dead
  } cases[] = {{0, 0}, {1, 6}, {3.5f, 45}, {6.9f, 99}, {7, 100}, {10, 100}};
  Place(0, {20, 0, 20});
  for (int i = 0; i < 6; i++) Walker(10 + i, {20 + cases[i].distance, 0, 20});
  Player& shooter = Walker(1, {100, 0, 100});
  Player& aloft = Walker(2, {20, 5, 20});
  aloft.air = 3;
  Player& rider = Walker(3, {20, 0, 20});
  w.EnterVehicle(rider, kIndex);
  w.vehicles[kIndex].speed = 8;
  w.history.clear();
  w.DamageVehicle(kIndex, 500, shooter.id);
  const Vehicle& v = w.vehicles[kIndex];
  EXPECT_TRUE(v.wreck);
  EXPECT_FLOAT_EQ(v.wreckT, 30);
  EXPECT_EQ(v.speed, 0);
  for (int i = 0; i < 6; i++) {
    const Player& p = w.players[10 + i];
    EXPECT_EQ(p.alive ? p.hp : 0, cases[i].hp) << cases[i].distance;
  }
  EXPECT_EQ(aloft.hp, 100);
  // The rider is put out where the vehicle stood, dead; the seat is empty.
  EXPECT_FALSE(rider.alive);
  EXPECT_EQ(rider.vehicle, -1);
  EXPECT_EQ(rider.pos.x, 20);
  EXPECT_EQ(v.seats[0], -1);
  // Everyone killed is the shooter's: the rider and the pedestrian at the centre.
  const std::vector<GameEvent> kills = Events(kEvKill);
  ASSERT_EQ(kills.size(), 2u);
  for (const GameEvent& k : kills) {
    EXPECT_EQ(k.a, 1);
    EXPECT_EQ(k.c, kCauseVehicleExplosion);
  }
  EXPECT_EQ(shooter.kills, 2);
  EXPECT_EQ(Events(kEvVehicleExplode).size(), 1u);
  EXPECT_TRUE(Events(kEvHit).empty());

  // A wreck burns out, stays, cannot be entered, is not found, and cannot explode again.
  Player& late = Walker(20, {21, 0, 20});
  EXPECT_EQ(w.NearestVehicle(late.pos, 10), -1);
  w.EnterVehicle(late, kIndex);
  EXPECT_EQ(late.vehicle, -1);
  w.history.clear();
  w.DamageVehicle(kIndex, 500, 1);
  w.ExplodeVehicle(kIndex);
  EXPECT_TRUE(Events(kEvVehicleExplode).empty());
  Run(31);
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.wreckT, 0);
  EXPECT_EQ(v.pos.x, 20);
}

TEST_F(VehicleTest, AnUnknownAttackerLeavesEachVictimItsOwnDeath) {
  Place(0, {0, 0, 0});
  Walker(5, {0.2f, 0, 0});
  Player& gone = Walker(9, {50, 0, 0});
  w.vehicles[kIndex].lastHitBy = 9;
  gone.active = 0;
  w.ExplodeVehicle(kIndex);
  const std::vector<GameEvent> kills = Events(kEvKill);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].a, 5);
  EXPECT_EQ(kills[0].b, 5);
}

// ---- Seats, getting in and out ----------------------------------------------------------

TEST_F(VehicleTest, SeatsFillInOrderAndWrapAround) {
  Place(0, {10, 0, 10}, 0);
  for (int i = 0; i < 5; i++) {
    Player& p = Walker(i, {11, 0, 10});
    w.EnterVehicle(p, kIndex);
    if (i < 4) {
      EXPECT_EQ(p.vehicle, kIndex);
      EXPECT_EQ(p.seat, i);
      EXPECT_EQ(w.vehicles[kIndex].seats[i], i);
    } else {
      EXPECT_EQ(p.vehicle, -1);  // a full car takes nobody else
    }
  }
  EXPECT_EQ(w.NearestVehicle({11, 0, 10}, 5), -1);
  const std::vector<GameEvent> seats = Events(kEvVehicleSeat);
  ASSERT_EQ(seats.size(), 4u);
  EXPECT_EQ(seats[3].b, kIndex);
  EXPECT_EQ(seats[3].c, 1);

  // Seat positions at heading 0 (looking along -z): lateral along x, rearward along z.
  const Vehicle& car = w.vehicles[kIndex];
  struct Case {
    int kind, seat;
    Vec3 at;
  } cases[] = {
      {0, 0, {9.55f, 0.35f, 9.8f}},  {0, 1, {10.45f, 0.35f, 9.8f}},
      {0, 3, {10.45f, 0.35f, 10.9f}}, {0, 5, {10.45f, 0.35f, 9.8f}},
      {0, -1, {10.45f, 0.35f, 10.9f}}, {1, 0, {10, 0.2f, 10.45f}},
      {1, 1, {10, 0.2f, 10.95f}},     {1, 2, {10, 0.2f, 10.45f}},
      {1, 3, {10, 0.2f, 10.95f}},     {1, -1, {10, 0.2f, 10.95f}},
      {1, 255, {10, 0.2f, 10.95f}},
  };
  for (const Case& c : cases) {
    Vehicle v = car;
    v.kind = static_cast<uint8_t>(c.kind);
    const Vec3 at = w.SeatPos(v, c.seat);
    EXPECT_NEAR(at.x, c.at.x, 1e-5f) << c.kind << " " << c.seat;
    EXPECT_NEAR(at.y, c.at.y, 1e-5f) << c.kind << " " << c.seat;
    EXPECT_NEAR(at.z, c.at.z, 1e-5f) << c.kind << " " << c.seat;
  }
  // Turned a quarter to the left (looking along -x), the driver sits at the front left.
  Vehicle turned = car;
  turned.yaw = kPi / 2;
  const Vec3 at = w.SeatPos(turned, 0);
  EXPECT_NEAR(at.x, 10 - 0.2f, 1e-5f);
  EXPECT_NEAR(at.z, 10 + 0.45f, 1e-5f);
}

TEST_F(VehicleTest, RidersMoveWithTheVehicle) {
  Vehicle& v = Place(1, {0, 0, 0}, 0);
  Player& d = Driver(0, 1);
  Player& pillion = Walker(1, {0, 0, 1});
  w.EnterVehicle(pillion, kIndex);
  ASSERT_EQ(pillion.seat, 1);
  d.healT = 1;
  Run(2);
  EXPECT_LT(v.pos.z, -10);
  const Vec3 seat0 = w.SeatPos(v, 0), seat1 = w.SeatPos(v, 1);
  EXPECT_EQ(d.pos.z, seat0.z);
  EXPECT_EQ(pillion.pos.z, seat1.z);
  EXPECT_EQ(pillion.vel.z, v.vel.z);
  EXPECT_EQ(d.healT, 0);
  // Riders are out of reach of bullets and do not fire.
  pillion.cmd.fire = 1;
  w.history.clear();
  Run(0.5f);
  EXPECT_TRUE(Events(kEvShot).empty());
}

TEST_F(VehicleTest, GettingOutToTheFirstFreeSide) {
  // Boxes along the vehicle's sides (heading 0: left is -x) → where its rider stands.
  struct Case {
    const char* what;
    std::vector<std::pair<float, float>> blocked;  // x ranges of walls beside the car
    float exitX;
  } cases[] = {
      {"left is free", {}, -2},
      {"against a wall on the left", {{-2.5f, -1.4f}}, 2},
      {"a narrow post at 2 m on each side", {{-2.3f, -1.7f}, {1.7f, 2.3f}}, -3},
      {"walls on both sides", {{-3.6f, -1.4f}, {1.4f, 3.6f}}, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const auto& b : c.blocked) AddBox({b.first, 0, -3}, {b.second, 3, 3});
    Vehicle& v = Place(0, {0, 0, 0}, 0);
    v.vel = {0, 0, -4};
    Player& p = Driver(0, 0);
    w.history.clear();
    w.ExitVehicle(p, false);
    EXPECT_EQ(p.vehicle, -1) << c.what;
    EXPECT_EQ(v.seats[0], -1) << c.what;
    EXPECT_FLOAT_EQ(p.pos.x, c.exitX) << c.what;
    EXPECT_EQ(p.pos.y, 0) << c.what;
    EXPECT_EQ(p.vel.z, -2) << c.what;
    EXPECT_EQ(p.prevPos.x, p.pos.x) << c.what;
    const std::vector<GameEvent> seat = Events(kEvVehicleSeat);
    ASSERT_EQ(seat.size(), 1u) << c.what;
    EXPECT_EQ(seat[0].c, 0) << c.what;
  }
  // Leaving quietly pushes nothing; leaving a vehicle one is not in does nothing.
  SetUp();
  Place(0, {0, 0, 0});
  Player& p = Driver(0, 0);
  w.history.clear();
  w.ExitVehicle(p, true);
  w.ExitVehicle(p, false);
  EXPECT_TRUE(Events(kEvVehicleSeat).empty());
}

TEST_F(VehicleTest, TheUseKeyGetsInAndOut) {
  Place(0, {0, 0, 0});
  Player& p = Walker(0, {2.5f, 0, 0});
  p.cmd.uses = 1;
  w.Update(kDt);
  ASSERT_EQ(p.vehicle, kIndex);
  p.cmd.uses = 2;
  w.Update(kDt);
  EXPECT_EQ(p.vehicle, -1);
  EXPECT_EQ(Events(kEvVehicleSeat).size(), 2u);
  // Only a living player on foot can get in, and only into a vehicle that is there.
  Player& ghost = Walker(1, {0, 0, 0});
  ghost.alive = 0;
  w.EnterVehicle(ghost, kIndex);
  Player& flier = Walker(2, {0, 0, 0});
  flier.air = 2;
  w.EnterVehicle(flier, kIndex);
  Player& walker = Walker(3, {0, 0, 0});
  for (int index : {-1, 24, 100, 3}) w.EnterVehicle(walker, index);
  EXPECT_EQ(ghost.vehicle, -1);
  EXPECT_EQ(flier.vehicle, -1);
  EXPECT_EQ(walker.vehicle, -1);
  // The nearest vehicle with a free seat, its size taken off the distance.
  Vehicle& bike = w.vehicles[9];
  bike = Vehicle{};
  bike.active = 1;
  bike.kind = 1;
  bike.pos = {6.1f, 0, 0};
  EXPECT_EQ(w.NearestVehicle({3, 0, 0}, 3), kIndex);  // 3 - 1.15 < 3.1 - 0.55
  EXPECT_EQ(w.NearestVehicle({4, 0, 0}, 3), 9);        // 4 - 1.15 > 2.1 - 0.55
  EXPECT_EQ(w.NearestVehicle({30, 0, 0}, 3), -1);
}

// ---- The end of a match -----------------------------------------------------------------

TEST_F(VehicleTest, AfterTheEndNobodyDrivesAndNothingIsHurt) {
  Vehicle& v = Place(0, {0, 0, 0}, 0, 20);
  Player& d = Driver(0, 1, 1);
  Player& passenger = Walker(1, {0, 0, 0});
  w.EnterVehicle(passenger, kIndex);
  AddBox({-10, 0, -30}, {10, 3, -10});
  Player& walker = Walker(5, {0.5f, 0, -4});
  w.matchOver = true;
  w.restartT = 100;
  w.history.clear();
  Run(2);
  // Rolling out: no throttle, no steering, into the wall without a scratch.
  EXPECT_LT(v.speed, 20 * std::exp(-1.0f) + 0.01f);
  EXPECT_NEAR(v.yaw, 0, 1e-6f);
  EXPECT_EQ(v.hp, 400);
  EXPECT_EQ(walker.hp, 100);
  EXPECT_TRUE(Events(kEvHit).empty());
  // Riders stay in their seats.
  EXPECT_EQ(d.pos.z, w.SeatPos(v, 0).z);
  EXPECT_EQ(passenger.pos.z, w.SeatPos(v, 1).z);
}

}  // namespace
