// Tests of weapons and combat: bullet damage, shots through World::Fire, the knife, damage
// to vehicles, and the crediting of kills in every mode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/combat.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

// Knife cases set target yaws in half and whole turns of kPi. Yaw 0 looks along -z, as the
// atan2(-x, -z) in AimAt implies, so kPi turns a target at negative z to face an attacker at the
// origin.
constexpr float kPi = 3.14159265358979f;

class CombatTest : public ::testing::Test {
 protected:
  // A fixed seed makes every random draw in Fire and Melee repeat from run to run. A test that
  // reassigns w drops this seed and starts from World's own default state instead.
  void SetUp() override { w.rng.s = 0x1234567u; }

  // Resets the slot to a default Player before setting fields. A second Add with the same id
  // therefore wipes and revives the very object that earlier references still point at. Later
  // tests rely on this to bring a dead victim back.
  Player& Add(int id, int team, Vec3 pos, float yaw = 0) {
    Player& p = w.players[id];
    p = Player{};
    p.active = 1;
    p.alive = 1;
    p.id = id;
    p.team = team;
    // All three positions are set equal so that no stale previous or current position lies
    // elsewhere along the bullet's path.
    p.pos = p.prevPos = p.curPos = pos;
    p.yaw = yaw;
    return p;
  }

  // Eye height drops from 1.62 standing to 1.16 at crouch 1. Shot directions are measured from
  // this point, so it must match the eye that Fire uses.
  static Vec3 Eye(const Player& p) { return p.pos + Vec3{0, 1.62f - 0.46f * p.crouch, 0}; }

  static void AimAt(Player& p, Vec3 target) {
    const Vec3 v = target - Eye(p);
    // Yaw 0 looks along -z. A target at (0, y, -20) therefore gives yaw atan2(0, 20) = 0, and the
    // pitch comes from the height difference over the horizontal distance.
    p.yaw = std::atan2(-v.x, -v.z);
    p.pitch = std::atan2(v.y, HLength(v));
  }

  // Keeps the order of w.history, so index 0 is the earliest event of that kind.
  std::vector<GameEvent> Events(uint8_t kind) const {
    std::vector<GameEvent> out;
    for (const GameEvent& e : w.history)
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  // Fires again from rest: no kick, no burst, a full magazine.
  void FireFromRest(Player& p) {
    // Without this reset the kick and burst left by the previous shot would steer and widen the
    // next one, and the spread statistics would drift over the loop.
    p.kickPitch = p.kickYaw = 0;
    p.burst = 0;
    p.ammo[p.slot] = 5;
    w.Fire(p);
  }

  // Each test gets a fresh World through the fixture. Loops that run several cases assign World{}
  // themselves.
  World w;
};

// ---- Bullet damage --------------------------------------------------------------------

struct DamageCase {
  const char* what;
  int gun;
  float dist;
  bool head;
  bool helmet;
  int armor;
  // hpAfter is plain 100 minus the health damage, with no clamp. A negative value such as -10
  // means 110 damage, more than a full life.
  int hpAfter;
  int armorAfter;
};

TEST(BulletDamage, HealthAndArmourAfterOneHit) {
  const DamageCase cases[] = {
      {"rifle head 20 m", 1, 20, true, false, 0, 23, 0},
      {"rifle head 20 m, helmet", 1, 20, true, true, 0, 54, 0},
      {"rifle head 20 m, armour 50 takes 42", 1, 20, true, false, 50, 65, 8},
      {"rifle head 20 m, armour 10 takes 10", 1, 20, true, false, 10, 33, 0},
      {"rifle body 30 m, no falloff yet", 1, 30, false, false, 0, 76, 0},
      {"rifle body 45 m", 1, 45, false, false, 0, 80, 0},
      {"rifle body 57 m, 70 %", 1, 57, false, false, 0, 83, 0},
      {"rifle body 140 m, still 70 %", 1, 140, false, false, 0, 83, 0},
      {"heavy pistol head 110 m, helmet", 3, 110, true, true, 0, 31, 0},
      {"shotgun pellet point-blank", 9, 0, false, false, 0, 89, 0},
      {"shotgun pellet 19 m", 9, 19, false, false, 0, 93, 0},
      {"shotgun pellet at full range, 25 %", 9, 38, false, false, 0, 97, 0},
      {"shotgun pellet beyond range", 9, 60, false, false, 0, 97, 0},
      {"auto shotgun pellet head at range", 10, 35, true, false, 0, 96, 0},
      {"marksman body 250 m", 2, 250, false, false, 0, -10, 0},
      {"marksman body 250 m, full armour", 2, 250, false, false, 100, 50, 40},
      {"semi-auto marksman body 150 m", 12, 150, false, false, 0, 32, 0},
      {"heavy marksman head 300 m, helmet", 14, 300, true, true, 0, -188, 0},
  };
  for (const DamageCase& c : cases) {
    int32_t armor = c.armor;
    // AbsorbBullet lowers armor in place and returns what reaches health. In the rifle case with
    // armour 50 the 77-point head shot splits into 42 taken by the armour (50 to 8) and 35 to
    // health (hp 65). With armour 10 it splits into 10 and 67 (hp 33).
    const int hp = 100 - AbsorbBullet(armor, BulletDamage(kGuns[c.gun], c.dist, c.head, c.helmet));
    EXPECT_EQ(hp, c.hpAfter) << c.what;
    EXPECT_EQ(armor, c.armorAfter) << c.what;
  }
}

// ---- Fire -----------------------------------------------------------------------------

TEST_F(CombatTest, RifleHeadShotAt20mThroughFire) {
  struct Case {
    bool helmet;
    int armor;
    int hpAfter, armorAfter;
  } cases[] = {{false, 0, 23, 0}, {true, 0, 54, 0}, {true, 50, 79, 25}};
  for (const Case& c : cases) {
    // Reassigning the world here also drops the history and players left by the previous case.
    w = World{};
    Player& s = Add(0, 0, {0, 0, 0});
    s.crouch = 1;  // a tight enough cone to hit the head every time at 20 m
    Player& v = Add(1, 1, {0, 0, -20});
    v.helmet = c.helmet;
    v.armor = c.armor;
    AimAt(s, {0, 1.65f, -20});
    w.Fire(s);

    EXPECT_EQ(v.hp, c.hpAfter);
    EXPECT_EQ(v.armor, c.armorAfter);
    // One round leaves a default 30-round magazine, and the cooldown restarts at the gun's
    // interval.
    EXPECT_EQ(s.ammo[1], 29);
    EXPECT_FLOAT_EQ(s.fireCd, kGuns[1].interval);
    const auto shots = Events(kEvShot);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].a, 0);
    EXPECT_EQ(shots[0].b, 1);
    // The shot event carries shooter, gun and a code of 2 for this head hit. Its tracer ends about
    // 0.2 m short of the victim's z, where the bullet meets the body.
    EXPECT_EQ(shots[0].c, 2);
    EXPECT_NEAR(shots[0].p1.z, -19.8f, 0.05f);
    const auto hits = Events(kEvHit);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].a, 0);
    EXPECT_EQ(hits[0].b, 1);
    // The hit code is 1 here, against 0 for the shotgun's body hits below. p0 is the victim's
    // position and p1 the impact point.
    EXPECT_EQ(hits[0].c, 1);
    EXPECT_FLOAT_EQ(hits[0].p0.z, -20);
    EXPECT_NEAR(hits[0].p1.z, -19.8f, 0.05f);
  }
}

TEST_F(CombatTest, AimedMarksmanBodyShotKillsAcrossTheMap) {
  // In free-for-all the shared team 0 of shooter and victim does not shield the victim.
  w.cfg.mode = kModeFfa;
  Player& s = Add(0, 0, {0, 0, 0});
  s.slot = 2;
  s.crouch = 1;
  // Aiming and crouching together keep the cone tight enough to land on a body 250 m away.
  s.cmd.aim = 1;
  Player& v = Add(1, 0, {0, 0, -250});
  AimAt(s, {0, 0.74f, -250});
  w.Fire(s);

  EXPECT_FALSE(v.alive);
  EXPECT_EQ(s.kills, 1);
  const auto kills = Events(kEvKill);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].c, 2);  // the gun, no head-shot bit
}

TEST_F(CombatTest, ShotgunShowsThreeTracersButEveryPelletHurts) {
  Player& s = Add(0, 0, {0, 0, 0});
  s.loadout[1] = 9;
  s.ammo[1] = 6;
  Player& v = Add(1, 1, {0, 0, -2});
  // At 2 m the whole pellet cone lands on the body.
  AimAt(s, {0, 0.74f, -2});
  w.Fire(s);

  // Eight pellets of round(0.96 * 11) = 11 each, one Hit for the whole shot.
  EXPECT_EQ(v.hp, 100 - 8 * 11);
  // Only three tracers are logged however many pellets fly, yet all eight deal damage, and the hit
  // is reported once per shot.
  EXPECT_EQ(Events(kEvShot).size(), 3u);
  ASSERT_EQ(Events(kEvHit).size(), 1u);
  EXPECT_EQ(Events(kEvHit)[0].c, 0);
  // A shotgun shot uses one shell, not one per pellet.
  EXPECT_EQ(s.ammo[1], 5);
}

TEST_F(CombatTest, SpawnProtectionAndMatchEndStopDamageButNotTheShot) {
  for (int variant = 0; variant < 2; variant++) {
    w = World{};
    Player& s = Add(0, 0, {0, 0, 0});
    Player& v = Add(1, 1, {0, 0, -5});
    // Variant 0 protects the victim for half a second; variant 1 ends the match instead.
    if (variant == 0) v.spawnProt = 0.5f;
    else w.matchOver = true;
    AimAt(s, {0, 1.0f, -5});
    w.Fire(s);
    EXPECT_EQ(v.hp, 100);
    EXPECT_TRUE(Events(kEvHit).empty());
    ASSERT_EQ(Events(kEvShot).size(), 1u);
    // The shot is still logged and its code 1 marks a body struck, but neither a Hit event nor
    // damage follows.
    EXPECT_EQ(Events(kEvShot)[0].c, 1);
  }
}

TEST_F(CombatTest, NearestBodyTakesTheBulletAndTeammatesAreTransparentInTdm) {
  struct Case {
    int mode;
    int nearTeam;
    int hurt;  // id expected to lose health
  } cases[] = {{kModeTdm, 0, 2}, {kModeTdm, 1, 1}, {kModeFfa, 0, 1}};
  for (const Case& c : cases) {
    w = World{};
    w.cfg.mode = c.mode;
    Player& s = Add(0, 0, {0, 0, 0});
    Add(1, c.nearTeam, {0, 0, -5});
    Add(2, 1, {0, 0, -10});
    AimAt(s, {0, 0.74f, -10});
    w.Fire(s);
    for (int id = 1; id <= 2; id++)
      EXPECT_EQ(w.players[id].hp < 100, id == c.hurt) << "mode " << c.mode << " id " << id;
  }
}

TEST_F(CombatTest, WallStopsTheBullet) {
  Box wall;
  wall.min = {-1, 0, -6};
  wall.max = {1, 3, -5.5f};
  w.map.boxes.push_back(wall);
  // The grid is rebuilt after adding the box; otherwise the ray test would not see the new wall.
  w.map.BuildGrid();
  Player& s = Add(0, 0, {0, 0, 0});
  Player& v = Add(1, 1, {0, 0, -10});
  AimAt(s, {0, 1.0f, -10});
  w.Fire(s);
  EXPECT_EQ(v.hp, 100);
  ASSERT_EQ(Events(kEvShot).size(), 1u);
  EXPECT_EQ(Events(kEvShot)[0].c, 0);
  // The tracer stops at the wall's near face at z = -5.5, and code 0 marks no body hit.
  EXPECT_NEAR(Events(kEvShot)[0].p1.z, -5.5f, 0.01f);
}

TEST_F(CombatTest, BadSlotGunOrIdFiresNothing) {
  for (int variant = 0; variant < 3; variant++) {
    w = World{};
    Player& s = Add(0, 0, {0, 0, 0});
    // Slot 7, gun 200 and id -1 each make Fire, and for id -1 also Melee, leave no event and spend
    // no ammo.
    if (variant == 0) s.slot = 7;
    if (variant == 1) s.loadout[1] = 200;
    if (variant == 2) s.id = -1;
    w.Fire(s);
    if (variant == 2) w.Melee(s, false);
    EXPECT_TRUE(w.history.empty()) << variant;
    EXPECT_EQ(s.ammo[1], 30) << variant;
  }
}

// ---- Spread, pellets and kick ---------------------------------------------------------

struct SpreadCase {
  const char* what;
  int gun;
  float speed;
  bool onGround;
  float crouch;
  bool aim;
  // cone is the largest angle in radians between a shot and the view direction.
  float cone;  // expected spread factor
};

// The shot directions fill the cone: none outside it, the edge reached, and the mean
// angle two thirds of it (the radius is the square root of a uniform draw), with no bias.
TEST_F(CombatTest, ShotsFillTheSpreadCone) {
  const SpreadCase cases[] = {
      {"rifle standing", 1, 0, true, 0, false, 0.01f},
      {"rifle running", 1, 5, true, 0, false, 0.021f},
      {"rifle in the air", 1, 0, false, 0, false, 0.045f},
      {"rifle crouched", 1, 0, true, 1, false, 0.0065f},
      {"pistol walking half-crouched", 0, 4, true, 0.5f, false, (0.0088f + 0.012f) * 0.825f},
      {"shotgun running, pellets", 9, 5, true, 0, false, 0.0605f},
      {"marksman from the hip", 2, 0, true, 0, false, 0.07f},
      {"marksman from the hip, walking", 2, 3, true, 0, false, 0.082f},
      {"marksman aimed", 2, 0, true, 0, true, 0.0015f},
      {"marksman aimed, walking", 2, 3, true, 0, true, 0.0375f},
      {"semi-auto marksman aimed", 12, 0, true, 0, true, 0.0035f},
  };
  for (const SpreadCase& c : cases) {
    w = World{};
    w.rng.s = 0xC0FFEEu;
    Player& s = Add(0, 0, {0, 0, 0}, 0.4f);
    s.pitch = 0.3f;  // up into the open sky: every ray runs to the gun's range
    s.loadout[kGuns[c.gun].slot] = static_cast<uint8_t>(c.gun);
    s.slot = kGuns[c.gun].slot;
    // The velocity is split 0.6 and 0.8 so its horizontal length equals speed, for example (3, 0,
    // 4) for speed 5.
    s.vel = {c.speed * 0.6f, 0, c.speed * 0.8f};
    s.onGround = c.onGround;
    s.crouch = c.crouch;
    s.cmd.aim = c.aim;
    const Vec3 eye = Eye(s);
    // f is the view direction under AimAt's convention, r is the horizontal right vector
    // perpendicular to it, and u = r × f is the up axis of the cone. These let sumR and sumU test
    // for sideways and vertical bias.
    const Vec3 f{-std::sin(s.yaw) * std::cos(s.pitch), std::sin(s.pitch),
                 -std::cos(s.yaw) * std::cos(s.pitch)};
    const Vec3 r{std::cos(s.yaw), 0, -std::sin(s.yaw)};
    const Vec3 u = Cross(r, f);

    double sum = 0, sumR = 0, sumU = 0, maxAngle = 0;
    int n = 0;
    for (int shot = 0; shot < 1500; shot++) {
      w.history.clear();
      FireFromRest(s);
      for (size_t i = 0; i < w.history.size(); i++) {
        // Every logged event is taken as one ray. With pellet guns that counts three tracers per
        // shot, so 1500 shots give 4500 rays.
        Vec3 d = w.history[i].p1 - eye;
        d = d * (1.0f / Length(d));
        const double angle = std::atan2(Length(Cross(d, f)), Dot(d, f));
        sum += angle;
        sumR += Dot(d, r);
        sumU += Dot(d, u);
        maxAngle = std::max(maxAngle, angle);
        n++;
      }
    }
    const double cone = c.cone;
    ASSERT_EQ(n, kGuns[c.gun].pellets >= 2 ? 4500 : 1500) << c.what;
    EXPECT_LE(maxAngle, cone * 1.01 + 1e-5) << c.what;
    // A maximum at least 95 % of the cone shows that draws reach its edge, not just stay inside
    // it.
    EXPECT_GE(maxAngle, cone * 0.95) << c.what;
    EXPECT_NEAR(sum / n / cone, 2.0 / 3.0, 0.03) << c.what;
    // The mean offset along r and along u should be close to zero, within 6 % of the cone.
    EXPECT_NEAR(sumR / n / cone, 0, 0.06) << c.what;
    EXPECT_NEAR(sumU / n / cone, 0, 0.06) << c.what;
  }
}

// The pellets of one shot scatter independently: the three shown differ from each other.
TEST_F(CombatTest, PelletsOfOneShotScatterApart) {
  Player& s = Add(0, 0, {0, 0, 0});
  s.loadout[1] = 10;
  s.pitch = 0.3f;
  int distinct = 0;
  for (int shot = 0; shot < 200; shot++) {
    w.history.clear();
    FireFromRest(s);
    ASSERT_EQ(w.history.size(), 3u);
    const Vec3 a = w.history[0].p1, b = w.history[1].p1, c = w.history[2].p1;
    // Three tracers count as distinct only if every pair lies more than 1 cm apart, and all 200
    // shots must pass.
    if (Length(a - b) > 0.01f && Length(b - c) > 0.01f && Length(a - c) > 0.01f) distinct++;
  }
  EXPECT_EQ(distinct, 200);
}

// A kicked view sends the next shot along the kicked direction.
TEST_F(CombatTest, KickMovesTheNextShot) {
  Player& s = Add(0, 0, {0, 0, 0});
  s.pitch = 0.2f;
  double sumPitch = 0, sumYaw = 0;
  const int shots = 1000;
  for (int i = 0; i < shots; i++) {
    w.history.clear();
    s.kickPitch = 0.1f;
    s.kickYaw = -0.05f;
    s.burst = 0;
    s.ammo[1] = 5;
    w.Fire(s);
    // This takes the first tracer's end, which runs from the eye along the shot direction.
    const Vec3 d = w.history[0].p1 - Eye(s);
    sumPitch += std::atan2(d.y, HLength(d));
    sumYaw += std::atan2(-d.x, -d.z);
  }
  // The mean lands on view plus kick: pitch 0.2 + 0.1 = 0.3 and yaw 0 - 0.05 = -0.05. The random
  // spread averages out over 1000 shots.
  EXPECT_NEAR(sumPitch / shots, 0.3, 0.001);
  EXPECT_NEAR(sumYaw / shots, -0.05, 0.001);
}

struct KickCase {
  const char* what;
  int gun;
  float crouch;
  bool aim;
  bool bot;
  int burst;
  float kickBefore;
  float kickAfter;
};

TEST_F(CombatTest, KickGrowsWithTheBurstAndStopsAtItsCap) {
  // Against the 0.023 first rifle kick: crouching gives 0.75 times, burst 4 gives 1.4 times, burst
  // 25 counts as ten and gives 2 times, aiming gives 0.72 times and a bot gives 0.5 times. A kick
  // already near the cap grows only a little.
  const KickCase cases[] = {
      {"rifle, first shot", 1, 0, false, false, 0, 0, 0.023f},
      {"rifle crouched", 1, 1, false, false, 0, 0, 0.01725f},
      {"rifle, fifth shot", 1, 0, false, false, 4, 0, 0.0322f},
      {"rifle, long burst counts ten", 1, 0, false, false, 25, 0, 0.046f},
      {"rifle aimed", 1, 0, true, false, 0, 0, 0.01656f},
      {"rifle, bot", 1, 0, false, true, 0, 0, 0.0115f},
      {"rifle at the cap", 1, 0, false, false, 0, 0.25f, 0.26f},
      {"shotgun cap", 9, 0, false, false, 0, 0.3f, 0.32f},
      {"marksman", 2, 0, false, false, 0, 0, 0.138f},
      {"marksman cap", 2, 0, false, false, 0, 0.3f, 0.34f},
  };
  for (const KickCase& c : cases) {
    w = World{};
    Player& s = Add(0, 0, {0, 0, 0});
    s.pitch = 0.3f;
    s.slot = kGuns[c.gun].slot;
    s.loadout[s.slot] = static_cast<uint8_t>(c.gun);
    s.crouch = c.crouch;
    s.cmd.aim = c.aim;
    s.bot = c.bot;
    s.burst = c.burst;
    s.kickPitch = c.kickBefore;
    w.Fire(s);
    EXPECT_NEAR(s.kickPitch, c.kickAfter, 1e-5f) << c.what;
    // When a kick was already present, the sideways bound uses 2.3 times the gun's recoil, the
    // cap-scale value. Otherwise it uses the fresh pitch kick of the case.
    const float k = c.kickBefore > 0 ? 2.3f * kGuns[c.gun].recoil : c.kickAfter;
    EXPECT_LE(std::fabs(s.kickYaw), 0.55f * k + 1e-6f) << c.what;
    EXPECT_EQ(s.burst, c.burst + 1) << c.what;
    // Each shot adds one to the burst and holds the burst window open for the interval plus 0.32
    // s.
    EXPECT_FLOAT_EQ(s.burstT, kGuns[c.gun].interval + 0.32f) << c.what;
  }
}

TEST_F(CombatTest, SidewaysKickIsUnbiased) {
  Player& s = Add(0, 0, {0, 0, 0});
  s.pitch = 0.3f;
  double sum = 0, maxAbs = 0;
  for (int i = 0; i < 2000; i++) {
    FireFromRest(s);
    sum += s.kickYaw;
    maxAbs = std::max(maxAbs, static_cast<double>(std::fabs(s.kickYaw)));
  }
  // Each shot starts from rest, so every sideways kick is bounded by 0.55 times the first-shot
  // rifle kick of 0.023.
  const double bound = 0.55 * 0.023;
  EXPECT_NEAR(sum / 2000 / bound, 0, 0.05);
  EXPECT_GT(maxAbs, 0.95 * bound);
}

// ---- Vehicles under fire --------------------------------------------------------------

TEST_F(CombatTest, BulletsAndPelletsDamageVehiclesAndShieldWhatIsBehind) {
  struct Case {
    int gun;
    uint8_t kind;
    int hpLost;
  } cases[] = {{1, 0, 10}, {1, 1, 16}, {9, 0, 8 * 4}, {2, 0, 49}};
  for (const Case& c : cases) {
    w = World{};
    Player& s = Add(0, 0, {0, 0, 0});
    s.slot = kGuns[c.gun].slot;
    s.loadout[s.slot] = static_cast<uint8_t>(c.gun);
    s.cmd.aim = 1;
    Player& behind = Add(1, 1, {0, 0, -12});
    Vehicle& v = w.vehicles[3];
    v.active = 1;
    v.kind = c.kind;
    v.pos = {0, 0, -5};
    v.hp = 400;
    // Aiming at the vehicle's centre height puts it between the shooter and the enemy standing 12
    // m away.
    AimAt(s, {0, 0.9f, -5});
    w.Fire(s);
    EXPECT_EQ(v.hp, 400 - c.hpLost) << c.gun;
    EXPECT_EQ(v.lastHitBy, 0);
    EXPECT_EQ(behind.hp, 100);
    // Code 0 shows the tracer counted no body hit, even though the vehicle took damage.
    EXPECT_EQ(Events(kEvShot)[0].c, 0);
  }
}

TEST_F(CombatTest, ShootingACarToPiecesKillsItsDriverAndBurnsBystanders) {
  w.cfg.mode = kModeFfa;
  Player& s = Add(0, 0, {0, 0, 0});
  Player& driver = Add(1, 1, {0, 0.35f, -10});
  Player& near = Add(2, 1, {3.5f, 0, -10});
  Player& far = Add(3, 1, {0, 0, 8});
  Vehicle& v = w.vehicles[0];
  v.active = 1;
  v.pos = {0, 0, -10};
  // With 5 hp left, one 10-point rifle hit wrecks the car and sets off its explosion.
  v.hp = 5;
  v.seats[0] = 1;
  driver.vehicle = 0;
  driver.seat = 0;
  AimAt(s, {0, 0.9f, -10});
  w.Fire(s);

  EXPECT_TRUE(v.wreck);
  EXPECT_EQ(v.seats[0], -1);
  EXPECT_FALSE(driver.alive);
  EXPECT_EQ(driver.vehicle, -1);
  // The bystander 3.5 m from the car loses 55 health. The player 18 m away is untouched.
  EXPECT_EQ(near.hp, 45);
  EXPECT_EQ(far.hp, 100);
  EXPECT_EQ(s.kills, 1);
  ASSERT_EQ(Events(kEvVehicleExplode).size(), 1u);
  const auto kills = Events(kEvKill);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].a, 0);
  EXPECT_EQ(kills[0].b, 1);
  EXPECT_EQ(kills[0].c, kCauseVehicleExplosion);
  // The dead driver is cleared from the seat without a seat event.
  EXPECT_TRUE(Events(kEvVehicleSeat).empty());

  // A wreck takes no more bullets.
  w.history.clear();
  s.ammo[1] = 5;
  w.Fire(s);
  // A wreck still loses health to bullets (5 - 10 = -5) but does not explode a second time.
  EXPECT_EQ(v.hp, 5 - 10);
  EXPECT_TRUE(Events(kEvVehicleExplode).empty());
}

// ---- The knife ------------------------------------------------------------------------

struct KnifeCase {
  const char* what;
  bool heavy;
  // A target yaw of kPi faces the attacker, kPi/2 shows its side, and 0 or 0.5 turns its back to
  // the attacker.
  float targetYaw;  // the attacker looks along -z from behind when this is 0
  int armor;
  int shotC;
  int hpAfter;
  int armorAfter;
};

TEST_F(CombatTest, KnifeStabs) {
  const KnifeCase cases[] = {
      {"light, front", false, kPi, 0, 1, 60, 0},
      {"light, front, armour 50", false, kPi, 50, 1, 76, 34},
      {"light, front, armour 10", false, kPi, 10, 1, 70, 0},
      {"heavy, front, armour 50", true, kPi, 50, 5, 55, 20},
      {"heavy, front, armour 10", true, kPi, 10, 5, 35, 0},
      {"light, side", false, kPi / 2, 0, 1, 60, 0},
      {"light, back, full armour", false, 0, 100, 2, 0, 100},
      {"heavy, back, full armour", true, 0.5f, 100, 6, 0, 100},
  };
  for (const KnifeCase& c : cases) {
    w = World{};
    Player& a = Add(0, 0, {0, 0, 0});
    a.slot = 3;
    Player& t = Add(1, 1, {0, 0, -1.5f}, c.targetYaw);
    t.armor = c.armor;
    w.Melee(a, c.heavy);

    EXPECT_FLOAT_EQ(a.fireCd, c.heavy ? 0.95f : 0.42f) << c.what;
    const auto shots = Events(kEvShot);
    ASSERT_EQ(shots.size(), 1u) << c.what;
    EXPECT_EQ(shots[0].b, kKnife) << c.what;
    EXPECT_EQ(shots[0].c, c.shotC) << c.what;
    // The blade ends at 0.99 m above a target standing at height 0.
    EXPECT_NEAR(shots[0].p1.y, 0.99f, 1e-4f) << c.what;  // the target's aim point
    EXPECT_EQ(t.armor, c.armorAfter) << c.what;
    if (c.hpAfter > 0) {
      EXPECT_EQ(t.hp, c.hpAfter) << c.what;
      EXPECT_TRUE(t.alive) << c.what;
    } else {
      EXPECT_FALSE(t.alive) << c.what;
      ASSERT_EQ(Events(kEvKill).size(), 1u) << c.what;
      EXPECT_EQ(Events(kEvKill)[0].c, kKnife) << c.what;
    }
    ASSERT_EQ(Events(kEvHit).size(), 1u) << c.what;
    EXPECT_EQ(Events(kEvHit)[0].b, 1) << c.what;
  }
}

// Straight above the target there is no direction to be behind it from.
TEST_F(CombatTest, StabFromDirectlyAboveIsNoBackStab) {
  Player& a = Add(0, 0, {0, 2, 0});
  a.pitch = -1.5f;
  Player& t = Add(1, 1, {0, 0, 0});
  w.Melee(a, false);
  ASSERT_EQ(Events(kEvShot).size(), 1u);
  // Code 1 is a front stab, and the light 40 damage lands (hp 60).
  EXPECT_EQ(Events(kEvShot)[0].c, 1);
  EXPECT_EQ(t.hp, 60);
}

TEST_F(CombatTest, KnifeMissesWhatIsOutOfReachBehindAWallOrProtected) {
  // Nothing in reach: the blade ends at its reach.
  Player& a = Add(0, 0, {0, 0, 0});
  Player& t = Add(1, 1, {0, 0, -3}, kPi);
  w.Melee(a, true);
  ASSERT_EQ(Events(kEvShot).size(), 1u);
  // A target 3 m away is out of a heavy stab's reach. Code 4 marks the heavy miss, and the blade
  // ends 2.5 m out.
  EXPECT_EQ(Events(kEvShot)[0].c, 4);
  EXPECT_NEAR(Events(kEvShot)[0].p1.z, -2.5f, 1e-4f);
  EXPECT_EQ(t.hp, 100);

  // A wall between: the blade stops at the wall.
  w.history.clear();
  t.pos = {0, 0, -2};
  Box wall;
  wall.min = {-1, 0, -0.9f};
  wall.max = {1, 3, -0.6f};
  w.map.boxes.push_back(wall);
  w.map.BuildGrid();
  w.Melee(a, false);
  EXPECT_EQ(Events(kEvShot)[0].c, 0);
  // The blade stops at the wall's near face at z = -0.6, with code 0.
  EXPECT_NEAR(Events(kEvShot)[0].p1.z, -0.6f, 1e-4f);
  EXPECT_EQ(t.hp, 100);

  // Spawn protection: struck, but unhurt.
  w.history.clear();
  w.map.boxes.clear();
  // The grid is rebuilt after clearing the boxes, so the removed wall no longer blocks.
  w.map.BuildGrid();
  t.spawnProt = 1;
  w.Melee(a, false);
  EXPECT_EQ(Events(kEvShot)[0].c, 1);
  EXPECT_EQ(t.hp, 100);
  EXPECT_TRUE(Events(kEvHit).empty());
}

// The teammate is nearest but spared in team deathmatch. The off-axis enemy at about 1.84 m is
// nearer than the one at about 2.0 m, yet the one closer to the view line is struck.
TEST_F(CombatTest, KnifeTakesTheBetterAlignedTargetAndSparesTeammates) {
  w.cfg.mode = kModeTdm;
  Player& a = Add(0, 0, {0, 0, 0});
  Player& mate = Add(1, 0, {0, 0, -1.2f}, kPi);
  Player& offAxis = Add(2, 1, {0.9f, 0, -1.6f}, kPi);
  Player& ahead = Add(3, 1, {0.1f, 0, -2.0f}, kPi);
  w.Melee(a, false);
  EXPECT_EQ(mate.hp, 100);
  EXPECT_EQ(offAxis.hp, 100);
  EXPECT_EQ(ahead.hp, 60);
}

TEST_F(CombatTest, KnifeCutsVehicles) {
  for (int heavy = 0; heavy < 2; heavy++) {
    w = World{};
    Player& a = Add(0, 0, {0, 0, 0});
    Vehicle& v = w.vehicles[2];
    v.active = 1;
    v.pos = {0, 0, -2};
    v.hp = 400;
    w.Melee(a, heavy);
    // A light cut takes 12 from a vehicle and a heavy one takes 22. The shot code is 1 or 5, as
    // for a front stab.
    EXPECT_EQ(v.hp, heavy ? 378 : 388);
    EXPECT_EQ(v.lastHitBy, 0);
    EXPECT_EQ(Events(kEvShot)[0].c, 1 + 4 * heavy);
  }
}

// ---- Kills, scores and the end of a match ---------------------------------------------

TEST_F(CombatTest, TeamDeathmatchKillsScoreAndEndTheMatch) {
  w.cfg.mode = kModeTdm;
  w.cfg.killLimit = 2;
  Player& k = Add(0, 1, {1, 0, 2});
  Player& v = Add(1, 0, {5, 0, 6});
  v.vel = {3, 0, 0};
  v.healT = 1;
  // The last argument marks a head shot. It sets bit 32 in the kill event's code, giving 1 + 32
  // for gun 1.
  w.Kill(0, 1, 1, true);

  EXPECT_FALSE(v.alive);
  EXPECT_EQ(v.hp, 0);
  EXPECT_EQ(v.deaths, 1);
  // A death starts a 3 s respawn timer and clears the victim's velocity and healing timer.
  EXPECT_FLOAT_EQ(v.respawnT, 3);
  EXPECT_EQ(v.killer, 0);
  EXPECT_FLOAT_EQ(v.vel.x, 0);
  EXPECT_FLOAT_EQ(v.healT, 0);
  EXPECT_EQ(k.kills, 1);
  EXPECT_EQ(w.teamScore[1], 1);
  EXPECT_EQ(w.teamScore[0], 0);
  const auto kills = Events(kEvKill);
  ASSERT_EQ(kills.size(), 1u);
  EXPECT_EQ(kills[0].a, 0);
  EXPECT_EQ(kills[0].b, 1);
  EXPECT_EQ(kills[0].c, 1 + 32);
  // p0 carries the killer's position and p1 the victim's.
  EXPECT_FLOAT_EQ(kills[0].p0.x, 1);
  EXPECT_FLOAT_EQ(kills[0].p1.x, 5);

  // A dead victim cannot die again; a suicide scores nothing.
  w.Kill(0, 1, 1, false);
  EXPECT_EQ(v.deaths, 1);
  Player& self = Add(2, 1, {0, 0, 0});
  // A suicide counts a death but no kill and no team point.
  w.Kill(2, 2, kCauseZone, false);
  EXPECT_EQ(self.deaths, 1);
  EXPECT_EQ(self.kills, 0);
  EXPECT_EQ(w.teamScore[1], 1);
  EXPECT_FALSE(w.matchOver);

  // The second team kill reaches the limit.
  Add(1, 0, {0, 0, 0});
  w.Kill(0, 1, 0, false);
  // Reaching the limit ends the match, names team 1 and sets a 10 s restart.
  EXPECT_TRUE(w.matchOver);
  EXPECT_EQ(w.winner, 1);
  EXPECT_FLOAT_EQ(w.restartT, 10);
}

TEST_F(CombatTest, OutOfRangeIdsAreIgnoredOrCountAsTheVictimsOwn) {
  Player& v = Add(0, 0, {0, 0, 0});
  // A victim id below zero or at kMaxPlayers is dropped with no event. A killer id out of range is
  // treated as the victim's own death.
  w.Kill(0, -1, 1, false);
  w.Kill(0, kMaxPlayers, 1, false);
  EXPECT_TRUE(w.history.empty());
  w.Kill(-7, 0, kCauseZone, false);
  EXPECT_FALSE(v.alive);
  EXPECT_EQ(v.killer, 0);
  EXPECT_EQ(v.kills, 0);
  ASSERT_EQ(Events(kEvKill).size(), 1u);
  EXPECT_EQ(Events(kEvKill)[0].a, 0);
}

TEST_F(CombatTest, FreeForAllWinnerIsTheKillerAtTheLimit) {
  w.cfg.mode = kModeFfa;
  w.cfg.killLimit = 3;
  Player& k = Add(4, 0, {0, 0, 0});
  Add(5, 0, {1, 0, 0});
  // A suicide never wins, whatever the score.
  k.kills = 3;
  w.Kill(4, 4, kCauseZone, false);
  EXPECT_FALSE(w.matchOver);
  // Add resets player 4, which k still refers to, so its kills are set again to 2; the next kill
  // makes 3.
  Add(4, 0, {0, 0, 0});
  k.kills = 2;
  w.Kill(4, 5, 0, false);
  EXPECT_TRUE(w.matchOver);
  EXPECT_EQ(w.winner, 4);
  // Free-for-all kills leave both team scores at zero.
  EXPECT_EQ(w.teamScore[0] + w.teamScore[1], 0);

  // After the end kills are still counted, but nothing more is decided.
  Add(6, 0, {0, 0, 0});
  // Kills after the match still count, but the winner stays as it was.
  w.Kill(6, 4, 0, false);
  EXPECT_EQ(w.players[6].kills, 1);
  EXPECT_EQ(w.winner, 4);
}

TEST_F(CombatTest, GunGameLadder) {
  w.cfg.mode = kModeGg;
  Player& k = Add(0, 0, {0, 0, 0});
  k.slot = 0;
  k.loadout[0] = 3;
  // The cooldown and reload timers are set to show that a climb overwrites them.
  k.fireCd = 0.1f;
  k.reloadT = 1;
  Add(1, 0, {3, 0, 0});

  // Rung 0 to 1: the next gun of the ladder, in hand with a full magazine.
  w.Kill(0, 1, 3, false);
  EXPECT_EQ(k.ggLevel, 1);
  // Gun 3 in slot 0 is replaced by gun 4, loaded with a full magazine. The reload timer is cleared
  // and the fire cooldown is set to 0.4 s.
  EXPECT_EQ(k.loadout[0], 4);
  EXPECT_EQ(k.slot, 0);
  EXPECT_EQ(k.cmd.slot, 0);
  EXPECT_EQ(k.ammo[0], kGuns[4].mag);
  EXPECT_FLOAT_EQ(k.reloadT, 0);
  EXPECT_FLOAT_EQ(k.fireCd, 0.4f);

  // Rung 1 to 2 moves the gun into the primary slot.
  Add(1, 0, {3, 0, 0});
  w.Kill(0, 1, 4, false);
  EXPECT_EQ(k.ggLevel, 2);
  // Gun 9 takes slot 1, and the hand switches to it.
  EXPECT_EQ(k.loadout[1], 9);
  EXPECT_EQ(k.slot, 1);

  // A suicide never climbs.
  w.Kill(0, 0, kCauseZone, false);
  EXPECT_EQ(k.ggLevel, 2);
  // Climbing a rung does not reset kills, and the suicide adds none.
  EXPECT_EQ(k.kills, 2);

  // A kill on the last rung wins.
  Add(0, 0, {0, 0, 0});
  // Player 0 is revived by Add and placed on rung 12, so one more kill finishes the ladder.
  w.players[0].ggLevel = 12;
  w.players[0].kills = 12;
  Add(1, 0, {3, 0, 0});
  w.Kill(0, 1, 14, false);
  EXPECT_TRUE(w.matchOver);
  EXPECT_EQ(w.winner, 0);
}

TEST_F(CombatTest, BattleRoyaleDeathSpillsBelongingsAndSetsThePlace) {
  w.cfg.mode = kModeBr;
  Add(0, 0, {0, 0, 0});
  Add(2, 0, {50, 0, 0});
  Add(3, 1, {60, 0, 0});
  Player& v = Add(1, 1, {10, 0, 20});
  v.owned = 5;  // sidearm and marksman rifle
  v.loadout[0] = 3;
  v.loadout[2] = 13;
  v.medkits = 2;
  v.armor = 50;
  v.reserve[0] = 14;
  v.reserve[2] = 7;
  w.Kill(0, 1, 13, false);

  // Four players are active and this victim is the first to fall, so it takes place 4. A respawn
  // timer of 1e9 s never runs out in a match.
  EXPECT_EQ(v.place, 4);
  EXPECT_EQ(v.respawnT, 1e9f);
  EXPECT_EQ(v.owned, 0);
  // Only active drops are collected, in order, and six are expected, each with a drop event.
  std::vector<DroppedItem> items;
  for (const DroppedItem& d : w.drops)
    if (d.active) items.push_back(d);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(Events(kEvDrop).size(), 6u);
  // The two guns, scattered up to 0.8 m.
  EXPECT_EQ(items[0].kind, 0);
  EXPECT_EQ(items[0].value, 3);
  EXPECT_EQ(items[1].value, 13);
  for (int i = 0; i < 2; i++) {
    EXPECT_LE(std::fabs(items[i].pos.x - 10), 0.8f);
    EXPECT_LE(std::fabs(items[i].pos.z - 20), 0.8f);
  }
  EXPECT_EQ(items[2].kind, 2);
  // Further items sit at fixed offsets from the victim at (10, 20): 0.5 m to either side in x, and
  // 0.6 m back in z for the last one.
  EXPECT_FLOAT_EQ(items[2].pos.x, 10.5f);
  EXPECT_EQ(items[3].kind, 4);
  EXPECT_FLOAT_EQ(items[3].pos.x, 9.5f);
  EXPECT_EQ(items[4].kind, 1);
  EXPECT_EQ(items[4].value, 0);
  EXPECT_EQ(items[5].value, 2);
  EXPECT_FLOAT_EQ(items[5].pos.z, 19.4f);
}

TEST_F(CombatTest, DeathInAVehicleLeavesItQuietly) {
  Player& v = Add(1, 1, {0, 0.35f, 0});
  Vehicle& car = w.vehicles[5];
  car.active = 1;
  car.seats[2] = 1;
  v.vehicle = 5;
  v.seat = 2;
  Add(0, 0, {10, 0, 0});
  w.Kill(0, 1, 1, false);
  // Death frees seat 2 and detaches the player without logging a seat event. The kill is still
  // reported once.
  EXPECT_EQ(car.seats[2], -1);
  EXPECT_EQ(v.vehicle, -1);
  EXPECT_TRUE(Events(kEvVehicleSeat).empty());
  EXPECT_EQ(Events(kEvKill).size(), 1u);
}

}  // namespace
