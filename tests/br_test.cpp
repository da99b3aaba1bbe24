// Tests of battle royale: the same seed gives the same loot, route and circles on two
// worlds; the loot mix; the zone's timeline and damage; the aircraft, the fall and the
// landing inside the ring; picking up, dropping and the item ids; placements and the
// winner; a whole match of scripted players; and random input on the island.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "gfx/models.h"
#include "sim/br.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979f;
// Seconds from the start of a match until the aircraft has flown its route.
constexpr float kFlightEnd = kBrCountdown + kPlaneRoute / kPlaneSpeed;

// An empty square field as wide as the island's bounds: no boxes, no spots.
Map Field() {
  Map m;
  m.minX = m.minZ = -300;
  m.maxX = m.maxZ = 300;
  m.BuildGrid();
  return m;
}

// A battle royale started from a seed on a map, without players.
void StartBr(World& w, uint32_t seed, Map map = Field()) {
  w.cfg.mode = kModeBr;
  w.map = std::move(map);
  w.brSeed = seed;
  w.BrStart();
}

// A player who has landed: alive, on foot at `at`, carrying nothing but the knife.
Player& Walker(World& w, int id, Vec3 at) {
  Player& p = w.players[id];
  p = Player{};
  p.active = 1;
  p.id = id;
  w.SpawnPlayer(p);
  p.alive = 1;
  p.air = 0;
  p.onGround = 1;
  p.place = 0;
  p.pos = p.prevPos = p.curPos = at;
  return p;
}

std::vector<GameEvent> Events(const World& w, uint8_t kind) {
  std::vector<GameEvent> out;
  for (const GameEvent& e : w.history)
    if (e.kind == kind) out.push_back(e);
  return out;
}

void RunTo(World& w, double t) {
  while (w.clock < t - 1e-6) w.Update(kDt);
}

bool SameLoot(const std::vector<LootItem>& a, const std::vector<LootItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].kind != b[i].kind || a[i].value != b[i].value || a[i].pos.x != b[i].pos.x ||
        a[i].pos.y != b[i].pos.y || a[i].pos.z != b[i].pos.z || a[i].taken != b[i].taken)
      return false;
  return true;
}

// ---- The seed ---------------------------------------------------------------------------

TEST(Seed, TheSameSeedGivesTheSameMatchOnTwoWorlds) {
  ASSERT_GT(LoadAllModels("no-models-folder"), 0);
  GameConfig c;
  c.mode = kModeBr;
  c.map = 2;  // battle royale always plays the island
  World host, replica;
  host.Init(c, 777);
  replica.remote = true;
  replica.Init(c, 777);
  ASSERT_EQ(host.map.id, 8);
  ASSERT_EQ(host.brSeed, 777u);
  ASSERT_GT(host.loot.size(), host.map.lootSpots.size());
  EXPECT_TRUE(SameLoot(host.loot, replica.loot));

  // A second host from the same seed: route, vehicles and every circle agree, tick by tick.
  World twin;
  StartBr(twin, 777, host.map);
  EXPECT_TRUE(SameLoot(host.loot, twin.loot));
  EXPECT_EQ(0, std::memcmp(&host.planePos, &twin.planePos, sizeof(Vec3)));
  EXPECT_EQ(0, std::memcmp(&host.planeDir, &twin.planeDir, sizeof(Vec3)));
  EXPECT_EQ(host.planeYaw, twin.planeYaw);
  int vehicles = 0;
  for (int i = 0; i < kMaxVehicles; i++) {
    vehicles += host.vehicles[i].active;
    EXPECT_EQ(host.vehicles[i].active, twin.vehicles[i].active);
    EXPECT_EQ(host.vehicles[i].kind, twin.vehicles[i].kind);
    EXPECT_EQ(host.vehicles[i].pos.x, twin.vehicles[i].pos.x);
    EXPECT_EQ(host.vehicles[i].yaw, twin.vehicles[i].yaw);
  }
  EXPECT_EQ(vehicles, 24);
  int circles = 0;
  float lastTarget = -1;
  while (host.clock < kFlightEnd + 480) {
    host.Update(kDt);
    twin.Update(kDt);
    ASSERT_EQ(host.zoneTarget[0], twin.zoneTarget[0]);
    ASSERT_EQ(host.zoneTarget[1], twin.zoneTarget[1]);
    ASSERT_EQ(host.zoneCenter[0], twin.zoneCenter[0]);
    ASSERT_EQ(host.zoneRadius, twin.zoneRadius);
    if (host.zoneTargetRadius != lastTarget) circles++;
    lastTarget = host.zoneTargetRadius;
  }
  EXPECT_EQ(circles, 7);  // the full island, then six circles

  // Another seed is another match.
  World other;
  StartBr(other, 778, host.map);
  EXPECT_FALSE(SameLoot(host.loot, other.loot));
  EXPECT_NE(host.planeYaw, other.planeYaw);
}

TEST(Seed, RouteCrossesTheIslandAtAnySideOffset) {
  for (uint32_t seed : {1u, 2u, 0xA5A5u, 0xDEADBEEFu, 123456789u}) {
    World w;
    StartBr(w, seed);
    const Vec3 start = w.planePos;
    const Vec3 end = start + w.planeDir * w.planeRoute;
    EXPECT_FLOAT_EQ(start.y, 260) << seed;
    EXPECT_NEAR(HLength(w.planeDir), 1, 1e-5f) << seed;
    // The aircraft looks where it flies.
    EXPECT_NEAR(-std::sin(w.planeYaw), w.planeDir.x, 1e-5f) << seed;
    EXPECT_NEAR(-std::cos(w.planeYaw), w.planeDir.z, 1e-5f) << seed;
    // It passes the centre at most 140 m to the side, half-way along a 680 m route.
    const Vec3 mid = (start + end) * 0.5f;
    EXPECT_LE(HLength(mid), 140.01f) << seed;
    EXPECT_NEAR(Dot(mid, w.planeDir), 0, 0.01f) << seed;
  }
}

// ---- Loot -------------------------------------------------------------------------------

TEST(Loot, TheMixOfEachTier) {
  // Per tier: items per spot, and the share of guns, ammunition, bandages, medkits,
  // armour and helmets in percent.
  struct Case {
    int tier;
    float perSpot;
    float share[6];
  } cases[] = {
      {0, 1.25f, {32, 22, 8, 16, 16, 6}},
      {1, 2.0f, {40, 22, 8, 16, 8, 6}},
      {2, 2.25f, {48, 22, 8, 16, 0, 6}},
  };
  for (const Case& c : cases) {
    Map m = Field();
    for (int i = 0; i < 400; i++)
      m.lootSpots.push_back({{static_cast<float>(i % 20) * 10, 0, static_cast<float>(i / 20) * 10},
                             static_cast<uint8_t>(c.tier)});
    int items = 0, spots = 0, kinds[6] = {};
    std::vector<int> guns(kGunCount, 0);
    for (uint32_t seed = 1; seed <= 12; seed++) {
      World w;
      StartBr(w, seed * 7919u, m);
      ASSERT_LE(w.loot.size(), 1024u);
      spots += 400;
      // Items of one spot are its neighbours in the list, all within 0.7 m each way; a
      // lone item lies exactly on its spot.
      for (const LootItem& it : w.loot) {
        items++;
        ASSERT_LT(it.kind, 6);
        kinds[it.kind]++;
        if (it.kind == kItemGun) {
          ASSERT_LT(it.value, kGunCount);
          ASSERT_LT(kGuns[it.value].slot, 3);
          guns[it.value]++;
        }
        if (it.kind == kItemAmmo) {
          ASSERT_LT(it.value, 3);
        }
        EXPECT_FALSE(it.taken);
        const float fx = it.pos.x / 10 - std::round(it.pos.x / 10);
        const float fz = it.pos.z / 10 - std::round(it.pos.z / 10);
        ASSERT_LE(std::fabs(fx) * 10, 0.7f);
        ASSERT_LE(std::fabs(fz) * 10, 0.7f);
      }
    }
    EXPECT_NEAR(static_cast<float>(items) / static_cast<float>(spots), c.perSpot, 0.05f)
        << "tier " << c.tier;
    for (int k = 0; k < 6; k++)
      EXPECT_NEAR(100.0f * static_cast<float>(kinds[k]) / static_cast<float>(items), c.share[k], 2)
          << "tier " << c.tier << " kind " << k;
    // Only the guns of the tier's table turn up.
    static const std::vector<int> kTierGuns[3] = {{0, 1, 2, 3, 4, 6, 7, 9, 13},
                                                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13},
                                                  {1, 2, 3, 5, 6, 8, 10, 11, 12, 13, 14}};
    for (int g = 0; g < kGunCount; g++) {
      const bool listed =
          std::find(kTierGuns[c.tier].begin(), kTierGuns[c.tier].end(), g) != kTierGuns[c.tier].end();
      EXPECT_EQ(guns[g] > 0, listed) << "tier " << c.tier << " gun " << g;
    }
  }
}

TEST(Loot, AtMost1024ItemsAndLoneItemsOnTheirSpot) {
  Map m = Field();
  for (int i = 0; i < 800; i++) m.lootSpots.push_back({{static_cast<float>(i) * 0.25f, 3, 5}, 2});
  World w;
  StartBr(w, 99, m);
  EXPECT_EQ(w.loot.size(), 1024u);

  Map lone = Field();
  lone.lootSpots.push_back({{12.5f, 4, -3.25f}, 0});
  int exact = 0;
  for (uint32_t seed = 1; seed < 40; seed++) {
    World v;
    StartBr(v, seed, lone);
    ASSERT_GE(v.loot.size(), 1u);
    if (v.loot.size() == 1) {
      exact++;
      EXPECT_EQ(v.loot[0].pos.x, 12.5f);
      EXPECT_EQ(v.loot[0].pos.y, 4);
      EXPECT_EQ(v.loot[0].pos.z, -3.25f);
    }
  }
  EXPECT_GT(exact, 20);  // three spots in four carry one item
}

// ---- The zone ---------------------------------------------------------------------------

TEST(Zone, TimelineFromTheCountdownToTheLastCircle) {
  World w;
  StartBr(w, 4242);
  // Seconds after the start, and what the match shows then.
  struct Row {
    float t;
    int phase, stage;
    bool moving;
    float radius, timeLeft;
  } rows[] = {
      {1, 0, 0, false, 292, 17},
      {17.5f, 0, 0, false, 292, 0.5f},
      {18.5f, 1, 0, false, 292, kPlaneRoute / kPlaneSpeed - 0.5f},
      {kFlightEnd - 0.5f, 1, 0, false, 292, 0.5f},
      {kFlightEnd + 1, 2, 0, false, 292, 69},
      {kFlightEnd + 95, 2, 0, true, 241, 25},
      {kFlightEnd + 121, 2, 1, false, 190, 49},
      {kFlightEnd + 190, 2, 1, true, 155, 20},
      {kFlightEnd + 211, 2, 2, false, 120, 39},
      {kFlightEnd + 267.5f, 2, 2, true, 95, 17.5f},
      {kFlightEnd + 286, 2, 3, false, 70, 29},
      {kFlightEnd + 330, 2, 3, true, 52.5f, 15},
      {kFlightEnd + 346, 2, 4, false, 35, 19},
      {kFlightEnd + 377.5f, 2, 4, true, 23.5f, 12.5f},
      {kFlightEnd + 391, 2, 5, false, 12, 14},
      {kFlightEnd + 415, 2, 5, true, 6, 10},
      {kFlightEnd + 426, 2, 5, false, 0, 14},
      {kFlightEnd + 450, 2, 5, true, 0, 10},
  };
  // Each wait or shrink starts on the tick after the last one ran out, so the match falls
  // behind the table by up to a tick per stage: a quarter of a second by the end.
  for (const Row& r : rows) {
    RunTo(w, r.t);
    EXPECT_EQ(w.brPhase, r.phase) << "t " << r.t;
    EXPECT_EQ(w.zoneStage, r.stage) << "t " << r.t;
    EXPECT_EQ(w.zoneMoving, r.moving) << "t " << r.t;
    EXPECT_NEAR(w.zoneRadius, r.radius, 0.5f) << "t " << r.t;
    EXPECT_NEAR(w.timeLeft, r.timeLeft, 0.25f) << "t " << r.t;
    EXPECT_EQ(w.planeOn, r.phase < 2) << "t " << r.t;
  }

  // The announcements, at their times: a new circle (0) and the start of a shrink (1).
  RunTo(w, kFlightEnd + 470);
  struct Announce {
    float t;
    int stage, what;
  } expect[] = {{70, 0, 1},  {120, 1, 0}, {170, 1, 1}, {210, 2, 0}, {250, 2, 1},
                {285, 3, 0}, {315, 3, 1}, {345, 4, 0}, {365, 4, 1}, {390, 5, 0},
                {405, 5, 1}, {425, 5, 0}, {440, 5, 1}, {460, 5, 0}};
  const std::vector<GameEvent> zone = Events(w, kEvZone);
  ASSERT_EQ(zone.size(), sizeof expect / sizeof expect[0]);
  for (size_t i = 0; i < zone.size(); i++) {
    EXPECT_NEAR(zone[i].time, kFlightEnd + expect[i].t, 0.25) << i;
    EXPECT_EQ(zone[i].a, expect[i].stage) << i;
    EXPECT_EQ(zone[i].b, expect[i].what) << i;
  }
}

TEST(Zone, EveryCircleLiesInsideTheOneBefore) {
  for (uint32_t seed : {3u, 77u, 1000003u, 0xFFFFFFFFu}) {
    World w;
    StartBr(w, seed);
    RunTo(w, kFlightEnd + 0.5f);
    float radius = w.zoneRadius, cx = w.zoneCenter[0], cz = w.zoneCenter[1];
    for (int stage = 0; stage < 6; stage++) {
      const float d = std::hypot(w.zoneTarget[0] - cx, w.zoneTarget[1] - cz);
      EXPECT_LE(d + w.zoneTargetRadius, radius + 0.01f) << seed << " stage " << stage;
      // At most 0.8 of the difference of the radii off centre.
      EXPECT_LE(d, 0.8f * (radius - w.zoneTargetRadius) + 0.01f) << seed << " stage " << stage;
      // Until the circle has shrunk onto it.
      while (!(w.zoneRadius == w.zoneTargetRadius && !w.zoneMoving && w.zoneStage > stage) &&
             w.clock < 1000)
        w.Update(kDt);
      radius = w.zoneRadius;
      cx = w.zoneCenter[0];
      cz = w.zoneCenter[1];
    }
    EXPECT_EQ(w.zoneRadius, 0) << seed;
  }
}

TEST(Zone, DamageOutsideTheCircleByStage) {
  for (int stage = 0; stage < 6; stage++) {
    World w;
    StartBr(w, 5);
    w.brPhase = 2;
    w.planeOn = false;
    w.zoneStage = static_cast<uint8_t>(stage);
    w.zoneTimer = 1000;
    w.zoneCenter[0] = 10;
    w.zoneCenter[1] = -20;
    w.zoneRadius = w.zoneTargetRadius = 30;
    Player& in = Walker(w, 0, {10, 0, 9});     // 29 m from the centre
    Player& out = Walker(w, 1, {10, 0, 10.5f});  // 30.5 m
    Player& aboard = Walker(w, 2, {100, 0, 100});
    aboard.air = 1;
    RunTo(w, 2.1);
    // Whole points only; the fraction waits for the next tick.
    const int lost[6] = {3, 6, 10, 16, 23, 31};  // 2.1 s of 1.5, 3, 5, 8, 11, 15 per second
    EXPECT_EQ(out.hp, 100 - lost[stage]) << stage;
    EXPECT_EQ(in.hp, 100) << stage;
    EXPECT_EQ(aboard.hp, 100) << stage;
    EXPECT_FALSE(w.matchOver);
  }
}

TEST(Zone, ARadiusOfNothingHurtsEvenAtTheCentre) {
  World w;
  StartBr(w, 5);
  w.brPhase = 2;
  w.planeOn = false;
  w.zoneStage = 5;
  w.zoneTimer = 1000;
  w.zoneCenter[0] = w.zoneCenter[1] = 0;
  w.zoneRadius = w.zoneTargetRadius = 0;
  Player& centre = Walker(w, 0, {0, 0, 0});
  Player& near = Walker(w, 1, {0.001f, 0, 0});
  RunTo(w, 1.1);
  EXPECT_EQ(centre.hp, 84);
  EXPECT_EQ(near.hp, 84);
  RunTo(w, 7);
  // Both fall in the same tick: the one handled second is the last to fall, and wins.
  EXPECT_FALSE(centre.alive);
  EXPECT_FALSE(near.alive);
  const std::vector<GameEvent> kills = Events(w, kEvKill);
  ASSERT_EQ(kills.size(), 2u);
  EXPECT_EQ(kills[0].a, kills[0].b);
  EXPECT_EQ(kills[0].c, kCauseZone);
  EXPECT_TRUE(w.matchOver);
  EXPECT_EQ(w.winner, 1);
  EXPECT_EQ(near.place, 1);
  EXPECT_EQ(centre.place, 2);
}

// ---- Placements and the winner ----------------------------------------------------------

TEST(End, PlacementsAndTheWinner) {
  // Four players; ids in `die` fall to the zone in the same tick, in id order; `hp` of 1
  // for those, 100 for the rest, who are out of reach in the aircraft... or dead already.
  struct Case {
    const char* what;
    std::vector<int> dieTogether;  // with 1 health outside a circle of nothing
    std::vector<int> deadBefore;   // dead, place as given by Kill
    int winner;
    std::vector<int> places;  // of ids 0..3 afterwards
  } cases[] = {
      {"last two fall together: the second wins", {2, 3}, {0, 1}, 3, {4, 3, 2, 1}},
      {"one left standing wins", {1, 2, 3}, {}, 0, {1, 4, 3, 2}},
      {"three fall together", {0, 1, 2}, {3}, 2, {3, 2, 1, 4}},
  };
  for (const Case& c : cases) {
    World w;
    StartBr(w, 5);
    w.brPhase = 2;
    w.planeOn = false;
    w.zoneStage = 5;
    w.zoneTimer = 1000;
    w.zoneRadius = w.zoneTargetRadius = 0;
    for (int i = 0; i < 4; i++) {
      Player& p = Walker(w, i, {static_cast<float>(i) * 20, 0, 0});
      p.hp = 100;
    }
    for (int id : c.deadBefore) w.Kill(id, id, kCauseZone, false);
    for (int id : c.dieTogether) w.players[id].hp = 1;
    // Survivors are kept out of the zone's reach for this tick.
    for (int i = 0; i < 4; i++) {
      bool dies = false;
      for (int id : c.dieTogether) dies = dies || id == i;
      if (!dies && w.players[i].alive) w.players[i].air = 1;
    }
    // A quarter point a tick: the fourth tick takes the last point of all of them.
    for (int t = 0; t < 10 && !w.matchOver; t++) w.Update(kDt);
    ASSERT_TRUE(w.matchOver) << c.what;
    EXPECT_EQ(w.winner, c.winner) << c.what;
    EXPECT_FLOAT_EQ(w.restartT, 14) << c.what;
    for (int i = 0; i < 4; i++) EXPECT_EQ(w.players[i].place, c.places[i]) << c.what << " id " << i;
  }

  // Nobody with a place: the match ends without a winner, whoever has the most kills.
  World w;
  StartBr(w, 5);
  for (int i = 0; i < 2; i++) {
    Player& p = Walker(w, i, {0, 0, 0});
    p.alive = 0;
    p.place = 0;
    p.kills = 3 * i;
  }
  w.Update(kDt);
  EXPECT_TRUE(w.matchOver);
  EXPECT_EQ(w.winner, -1);

  // A player alone in the match plays on.
  World solo;
  StartBr(solo, 5);
  Walker(solo, 0, {0, 0, 0});
  RunTo(solo, 3);
  EXPECT_FALSE(solo.matchOver);
}

TEST(End, TheNextMatchStartsAfterFourteenSecondsWithANewSeed) {
  World w;
  StartBr(w, 5);
  w.rng.s = 99;
  Walker(w, 0, {0, 0, 0});
  Walker(w, 1, {5, 0, 0});
  w.loot.push_back({kItemMedkit, 0, {1, 0, 1}, 1});
  w.SpawnDrop(kItemGun, 5, {3, 0, 3});
  w.Kill(0, 1, 5, false);
  w.Update(kDt);
  ASSERT_TRUE(w.matchOver);
  EXPECT_EQ(w.winner, 0);
  RunTo(w, 14);
  EXPECT_TRUE(w.matchOver);
  RunTo(w, 14.2);
  EXPECT_FALSE(w.matchOver);
  EXPECT_NE(w.brSeed, 5u);
  EXPECT_EQ(w.brPhase, 0);
  EXPECT_EQ(w.winner, -1);
  for (const DroppedItem& d : w.drops) EXPECT_FALSE(d.active);
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(w.players[i].alive);
    EXPECT_EQ(w.players[i].air, 1);
    EXPECT_EQ(w.players[i].place, 0);
    EXPECT_EQ(w.players[i].owned, 0);
  }
}

// ---- The aircraft and the fall ----------------------------------------------------------

TEST(Fall, NobodyJumpsDuringTheCountdownAndAPressJumps) {
  World w;
  StartBr(w, 31);
  Player& p = w.players[w.AddHuman("j", -1)];
  ASSERT_EQ(p.air, 1);
  EXPECT_EQ(p.pos.x, w.planePos.x);
  EXPECT_EQ(p.yaw, w.planeYaw);
  for (int t = 0; t < 17 * 60; t++) {
    p.cmd.jump = static_cast<uint8_t>(t & 1);
    w.Update(kDt);
  }
  EXPECT_EQ(p.air, 1);
  EXPECT_EQ(w.brPhase, 0);
  p.cmd.jump = 0;
  RunTo(w, 20);
  EXPECT_EQ(w.brPhase, 1);
  EXPECT_EQ(p.pos.x, w.planePos.x);
  EXPECT_EQ(p.pos.z, w.planePos.z);
  w.history.clear();
  p.cmd.jump = 1;
  w.Update(kDt);
  ASSERT_EQ(p.air, 2);
  EXPECT_NEAR(p.vel.x, 22 * w.planeDir.x, 1e-4f);
  EXPECT_NEAR(p.vel.z, 22 * w.planeDir.z, 1e-4f);
  EXPECT_EQ(p.vel.y, -4);
  const std::vector<GameEvent> air = Events(w, kEvAir);
  ASSERT_EQ(air.size(), 1u);
  EXPECT_EQ(air[0].b, 2);

  // Holding jump does not open the parachute: only the height of 95 m does.
  int opened = -1;
  for (int t = 0; t < 60 * 60 && p.air != 0; t++) {
    w.Update(kDt);
    if (p.air == 3 && opened < 0) {
      opened = t;
      EXPECT_LT(p.pos.y, 95);
      EXPECT_GT(p.pos.y, 93);
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_EQ(p.air, 0);
  EXPECT_EQ(p.pos.y, 0);
  EXPECT_FLOAT_EQ(p.spawnProt, 0.5f);
  const std::vector<GameEvent> all = Events(w, kEvAir);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].b, 3);
  EXPECT_EQ(all[2].b, 0);
}

TEST(Fall, SpeedsOfTheFallAndTheParachute) {
  // The velocity a faller settles at: command pitch and forward, air stage → horizontal
  // and vertical speed.
  struct Case {
    float pitch, forward;
    int air;
    float horizontal, vertical;
  } cases[] = {
      {-1.2f, 1, 2, 32, -62},  // diving with forward
      {-1.2f, 0, 2, 0, -46},   // diving, no direction
      {-1.2f, 0.2f, 2, 13 * 0.2f, -46},
      {0, 1, 2, 24, -46},
      {0, 0.5f, 3, 7, -6.5f},
      {-1.2f, 1, 3, 14, -6.5f},
  };
  for (const Case& c : cases) {
    World w;
    StartBr(w, 8);
    w.brPhase = 2;
    Player& p = Walker(w, 0, {0, 4000, 0});
    p.air = static_cast<uint8_t>(c.air);
    p.onGround = 0;
    p.cmd.pitch = c.pitch;
    p.cmd.forward = c.forward;
    p.cmd.yaw = 0.3f;
    for (int t = 0; t < 6 * 60; t++) w.PlayerTick(p, kDt);
    EXPECT_NEAR(HLength(p.vel), c.horizontal, 0.05f) << c.pitch << " " << c.forward;
    EXPECT_NEAR(p.vel.y, c.vertical, 0.05f) << c.pitch << " " << c.forward;
    // Forward is along the view.
    if (c.horizontal > 1) {
      EXPECT_NEAR(std::atan2(-p.vel.x, -p.vel.z), 0.3f, 1e-3f);
    }
  }
}

TEST(Fall, ThoseWhoStayAboardComeDownInsideTheRing) {
  for (uint32_t seed : {1u, 2u, 0xA5A4u, 4000000007u, 123456789u, 77u}) {
    World w;
    StartBr(w, seed);
    Player& p = w.players[w.AddHuman("x", -1)];
    float ejectedAt = -1;
    while (p.air != 0 && w.clock < 120) {
      w.Update(kDt);
      if (p.air == 2 && ejectedAt < 0) ejectedAt = HLength(p.pos);
    }
    ASSERT_EQ(p.air, 0) << seed;
    EXPECT_LE(ejectedAt, kPlaneEjectRadius + 1) << seed;
    // The invisible ring of the island stands at 284 m, its inner face at 281.8 m.
    EXPECT_LT(HLength(p.pos), 275) << seed;
    EXPECT_EQ(w.brPhase, 2) << seed;
    EXPECT_GE(w.planeDist, w.planeRoute);
  }
}

TEST(Fall, BotsJumpAtTheirPointOfTheRoute) {
  World w;
  StartBr(w, 12);
  Player& b = w.players[w.AddBot(0)];
  b.dropAt = 0.3f;
  while (b.air == 1 && w.clock < 60) w.Update(kDt);
  EXPECT_NEAR(w.planeDist / w.planeRoute, 0.3f, 0.002f);
}

TEST(Fall, LandingOnARoof) {
  Map m = Field();
  m.boxes.push_back(Box{{-10, 0, -10}, {10, 12, 10}});
  m.BuildGrid();
  World w;
  StartBr(w, 3, m);
  w.brPhase = 2;
  Player& p = Walker(w, 0, {0, 40, 0});
  p.air = 3;
  RunTo(w, 10);
  EXPECT_EQ(p.air, 0);
  EXPECT_EQ(p.pos.y, 12);
  EXPECT_TRUE(p.onGround);
}

// ---- Items ------------------------------------------------------------------------------

TEST(Items, WhatAPlayerTakes) {
  struct Case {
    const char* what;
    void (*setup)(Player&);
    uint8_t kind, value;
    bool taken;
    void (*check)(const Player&);
  } cases[] = {
      {"a fifth medkit is refused", [](Player& p) { p.medkits = 4; }, kItemMedkit, 0, false,
       [](const Player& p) { EXPECT_EQ(p.medkits, 4); }},
      {"a fourth medkit", [](Player& p) { p.medkits = 3; }, kItemMedkit, 0, true,
       [](const Player& p) { EXPECT_EQ(p.medkits, 4); }},
      {"bandages stop at ten", [](Player& p) { p.bandages = 9; }, kItemBandage, 0, true,
       [](const Player& p) { EXPECT_EQ(p.bandages, 10); }},
      {"ten bandages are enough", [](Player& p) { p.bandages = 10; }, kItemBandage, 0, false,
       [](const Player& p) { EXPECT_EQ(p.bandages, 10); }},
      {"armour", [](Player& p) { p.armor = 37; }, kItemArmor, 0, true,
       [](const Player& p) { EXPECT_EQ(p.armor, 100); }},
      {"full armour refuses more", [](Player& p) { p.armor = 100; }, kItemArmor, 0, false, nullptr},
      {"a helmet", [](Player&) {}, kItemHelmet, 0, true,
       [](const Player& p) { EXPECT_EQ(p.helmet, 1); }},
      {"a second helmet", [](Player& p) { p.helmet = 1; }, kItemHelmet, 0, false, nullptr},
      {"ammunition: two magazines of the slot's gun", [](Player& p) { p.loadout[1] = 7; },
       kItemAmmo, 1, true, [](const Player& p) { EXPECT_EQ(p.reserve[1], 64); }},
      {"ammunition up to six magazines",
       [](Player& p) {
         p.loadout[0] = 0;
         p.reserve[0] = 70;
       },
       kItemAmmo, 3, true, [](const Player& p) { EXPECT_EQ(p.reserve[0], 78); }},
      {"more than six magazines from copies of the gun: nothing is lost",
       [](Player& p) { p.reserve[2] = 40; }, kItemAmmo, 2, true,
       [](const Player& p) { EXPECT_EQ(p.reserve[2], 40); }},
      {"a full pouch takes the box and stays full", [](Player& p) { p.reserve[2] = 30; }, kItemAmmo,
       2, true, [](const Player& p) { EXPECT_EQ(p.reserve[2], 30); }},
      {"the first gun comes into the hand", [](Player&) {}, kItemGun, 13, true,
       [](const Player& p) {
         EXPECT_EQ(p.owned, 4);
         EXPECT_EQ(p.slot, 2);
         EXPECT_EQ(p.cmd.slot, 2);
         EXPECT_EQ(p.loadout[2], 13);
         EXPECT_EQ(p.ammo[2], 7);
         EXPECT_EQ(p.reserve[2], 7);
       }},
      {"a gun of another slot stays in the bag",
       [](Player& p) {
         p.owned = 2;
         p.loadout[1] = 6;
         p.slot = 1;
       },
       kItemGun, 4, true,
       [](const Player& p) {
         EXPECT_EQ(p.owned, 3);
         EXPECT_EQ(p.slot, 1);
         EXPECT_EQ(p.loadout[0], 4);
       }},
      {"empty hands take the new gun",
       [](Player& p) {
         p.owned = 4;
         p.loadout[2] = 2;
         p.slot = 1;
       },
       kItemGun, 4, true, [](const Player& p) { EXPECT_EQ(p.slot, 0); }},
      {"a second copy is only bullets",
       [](Player& p) {
         p.owned = 2;
         p.loadout[1] = 5;
         p.ammo[1] = 3;
         p.reserve[1] = 10;
       },
       kItemGun, 5, true,
       [](const Player& p) {
         EXPECT_EQ(p.ammo[1], 3);
         EXPECT_EQ(p.reserve[1], 40);
       }},
      {"no such kind", [](Player&) {}, 6, 0, false, nullptr},
      {"no such gun", [](Player&) {}, kItemGun, 16, false, nullptr},
      {"the knife is never loot", [](Player&) {}, kItemGun, 15, false, nullptr},
      {"kind 255", [](Player&) {}, 255, 255, false, nullptr},
  };
  for (const Case& c : cases) {
    World w;
    StartBr(w, 3);
    Player& p = Walker(w, 0, {0, 0, 0});
    c.setup(p);
    const Player before = p;
    w.history.clear();
    EXPECT_EQ(w.BrGiveItem(p, c.kind, c.value), c.taken) << c.what;
    if (c.check) c.check(p);
    if (!c.taken) {
      EXPECT_EQ(p.owned, before.owned) << c.what;
      EXPECT_EQ(p.medkits, before.medkits) << c.what;
      EXPECT_EQ(p.armor, before.armor) << c.what;
      EXPECT_EQ(p.helmet, before.helmet) << c.what;
      EXPECT_EQ(0, std::memcmp(p.reserve, before.reserve, sizeof p.reserve)) << c.what;
    }
    EXPECT_TRUE(Events(w, kEvDrop).empty()) << c.what;
  }
}

TEST(Items, ADifferentGunOfTheSameSlotDropsTheOldOneBeside) {
  World w;
  StartBr(w, 3);
  Player& p = Walker(w, 0, {10, 0, 20});
  ASSERT_TRUE(w.BrGiveItem(p, kItemGun, 1));
  p.reloadT = 1;
  p.ammo[1] = 4;
  ASSERT_TRUE(w.BrGiveItem(p, kItemGun, 8));
  EXPECT_EQ(p.loadout[1], 8);
  EXPECT_EQ(p.ammo[1], 40);
  EXPECT_EQ(p.reserve[1], 30 + 40);
  EXPECT_EQ(p.reloadT, 0);
  const std::vector<GameEvent> drops = Events(w, kEvDrop);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].b, kItemGun);
  EXPECT_EQ(drops[0].c, 1);
  EXPECT_FLOAT_EQ(drops[0].p0.x, 10.6f);
  EXPECT_FLOAT_EQ(drops[0].p0.z, 20.4f);
  EXPECT_EQ(drops[0].p0.y, 0);
}

TEST(Items, UseTakesTheNearestItemOrTheVehicle) {
  World w;
  StartBr(w, 3);
  Player& p = Walker(w, 0, {0, 0, 0});
  w.loot.push_back({kItemMedkit, 0, {1.5f, 0, 0}, 0});
  w.loot.push_back({kItemArmor, 0, {0, 0, 1}, 0});
  w.history.clear();
  w.BrUse(p);
  EXPECT_EQ(p.armor, 100);
  EXPECT_TRUE(w.loot[1].taken);
  std::vector<GameEvent> pick = Events(w, kEvPickup);
  ASSERT_EQ(pick.size(), 1u);
  EXPECT_EQ(pick[0].a, 0);
  EXPECT_EQ(pick[0].b, 1);
  EXPECT_EQ(pick[0].c, 0);

  // Refused: the item stays, no event.
  p.medkits = 4;
  w.history.clear();
  w.BrUse(p);
  EXPECT_FALSE(w.loot[0].taken);
  EXPECT_TRUE(Events(w, kEvPickup).empty());

  // A dropped item's id is 1024 + its slot, high byte in c.
  w.drops[5] = DroppedItem{1, 0, 9, kItemHelmet, 0, {0.5f, 0, -0.5f}, 300};
  w.history.clear();
  w.BrUse(p);
  EXPECT_EQ(p.helmet, 1);
  EXPECT_FALSE(w.drops[5].active);
  pick = Events(w, kEvPickup);
  ASSERT_EQ(pick.size(), 1u);
  EXPECT_EQ(pick[0].b, (1024 + 5) & 0xFF);
  EXPECT_EQ(pick[0].c, (1024 + 5) >> 8);

  // Item or vehicle: a vehicle is measured from its side; the nearer one is meant.
  struct Case {
    uint8_t kind;
    float vehicleAt, itemAt;
    bool enters;
  } cases[] = {
      {0, 2.5f, 1.0f, false},  // car: 2.5 - 1.15 + 1.2 = 2.55 beyond the item
      {0, 2.5f, 2.2f, false},
      {0, 1.5f, 2.2f, true},   // 1.55
      {1, 0.5f, 2.0f, true},   // motorbike: 0.5 - 0.55 + 1.2 = 1.15
      {1, 0.5f, 1.1f, false},
      {0, 4.5f, 9.0f, false},  // the car too far, no item in reach: nothing
  };
  for (const Case& c : cases) {
    World v;
    StartBr(v, 3);
    Player& q = Walker(v, 0, {0, 0, 0});
    v.vehicles[2].active = 1;
    v.vehicles[2].kind = c.kind;
    v.vehicles[2].pos = {0, 0, c.vehicleAt};
    v.loot.push_back({kItemBandage, 0, {c.itemAt, 0, 0}, 0});
    v.BrUse(q);
    EXPECT_EQ(q.vehicle, c.enters ? 2 : -1) << c.kind << " " << c.vehicleAt << " " << c.itemAt;
    EXPECT_EQ(q.bandages, !c.enters && c.itemAt < 2.3f ? 2 : 0)
        << c.kind << " " << c.vehicleAt << " " << c.itemAt;
  }
}

TEST(Items, SwappingAGunWhenEveryDropSlotIsTaken) {
  // All 48 drop slots hold items; the gun picked up is the one closest to vanishing. The
  // gun given away must land on the ground, not vanish with the slot just emptied.
  World w;
  StartBr(w, 3);
  Player& p = Walker(w, 0, {0, 0, 0});
  ASSERT_TRUE(w.BrGiveItem(p, kItemGun, 1));
  for (int k = 0; k < kMaxDrops; k++)
    w.drops[k] = DroppedItem{1, 0, static_cast<uint16_t>(k + 1), kItemBandage, 0,
                             {50, 0, static_cast<float>(k)}, 500};
  w.drops[17] = DroppedItem{1, 0, 99, kItemGun, 6, {0.5f, 0, 0}, 10};
  w.BrUse(p);
  EXPECT_EQ(p.loadout[1], 6);
  int rifles = 0, bandages = 0;
  for (const DroppedItem& d : w.drops) {
    ASSERT_TRUE(d.active);
    rifles += d.kind == kItemGun && d.value == 1;
    bandages += d.kind == kItemBandage;
  }
  EXPECT_EQ(rifles, 1);
  EXPECT_EQ(bandages, kMaxDrops - 1);
}

TEST(Items, DroppingTheGunInHand) {
  World w;
  StartBr(w, 3);
  Player& p = Walker(w, 0, {0, 0, 0});
  p.yaw = kPi / 2;  // looking along -x
  ASSERT_TRUE(w.BrGiveItem(p, kItemGun, 12));
  p.reserve[2] = 25;
  p.reloadT = 1;
  w.BrDropGun(p, 2);
  EXPECT_EQ(p.owned, 0);
  EXPECT_EQ(p.ammo[2], 0);
  EXPECT_EQ(p.reserve[2], 25);
  EXPECT_EQ(p.reloadT, 0);
  uint8_t kind = 9, value = 0;
  Vec3 at;
  ASSERT_TRUE(w.ItemInfo(kDropIdBase, kind, value, at));
  EXPECT_EQ(kind, kItemGun);
  EXPECT_EQ(value, 12);
  EXPECT_NEAR(at.x, -0.9f, 1e-5f);
  EXPECT_NEAR(at.z, 0, 1e-5f);
  EXPECT_FLOAT_EQ(w.drops[0].life, 600);

  // Nothing carried there, or no such slot: nothing happens.
  for (int slot : {0, 2, 3, -1, 7, 1 << 30}) w.BrDropGun(p, slot);
  int active = 0;
  for (const DroppedItem& d : w.drops) active += d.active;
  EXPECT_EQ(active, 1);

  // Dropped items vanish after ten minutes (a float counted down 36000 times: give or
  // take a second).
  w.RemovePlayer(0);
  RunTo(w, 599);
  EXPECT_TRUE(w.drops[0].active);
  RunTo(w, 601);
  EXPECT_FALSE(w.drops[0].active);
}

TEST(Items, IdsNearestAndTaken) {
  World w;
  StartBr(w, 3);
  w.loot.push_back({kItemAmmo, 2, {0, 2, 0}, 0});    // 0: two metres up
  w.loot.push_back({kItemMedkit, 0, {3, 0, 0}, 1});  // 1: taken
  w.loot.push_back({kItemArmor, 0, {0, 0, 1.1f}, 0});
  w.drops[3] = DroppedItem{1, 0, 5, kItemHelmet, 0, {1.05f, 0, 0}, 100};

  // ItemInfo: id → found, kind.
  struct Case {
    int id;
    bool found;
    uint8_t kind;
  } cases[] = {{0, true, kItemAmmo},
               {1, false, 0},
               {2, true, kItemArmor},
               {3, false, 0},
               {-1, false, 0},
               {-1024, false, 0},
               {std::numeric_limits<int>::min(), false, 0},
               {1023, false, 0},
               {1024 + 3, true, kItemHelmet},
               {1024 + 4, false, 0},
               {1024 + 48, false, 0},
               {1 << 30, false, 0}};
  for (const Case& c : cases) {
    uint8_t kind = 77, value = 0;
    Vec3 at;
    EXPECT_EQ(w.ItemInfo(c.id, kind, value, at), c.found) << c.id;
    if (c.found) {
      EXPECT_EQ(kind, c.kind) << c.id;
    }
  }

  // Height counts at half weight for loot (2 m up is 1 m away); drops lie on the ground.
  EXPECT_EQ(w.NearestItem({0, 0, 0}, 2), 0);
  EXPECT_EQ(w.NearestItem({0, 0, 0}, 1), -1);
  EXPECT_EQ(w.NearestItem({1, 5, 0}, 0.5f), 1024 + 3);
  // 1.1 m beside one item, 2 m above the other: the one below is nearer.
  EXPECT_EQ(w.NearestItem({0, 2, 1.1f}, 1.2f), 2);
  EXPECT_EQ(w.NearestItem({0, 0, 0}, -5), -1);
  EXPECT_EQ(w.NearestItem({std::numeric_limits<float>::quiet_NaN(), 0, 0}, 5), -1);

  // SetTaken changes loot only.
  w.SetTaken(1, false);
  EXPECT_FALSE(w.loot[1].taken);
  w.SetTaken(0, true);
  EXPECT_TRUE(w.loot[0].taken);
  for (int id : {-1, 3, 1024 + 3, std::numeric_limits<int>::min()}) w.SetTaken(id, true);
  EXPECT_FALSE(w.loot[2].taken);
  EXPECT_TRUE(w.drops[3].active);

  // Loot wins over an equally near drop.
  w.drops[3].pos = {0, 0, -1.1f};
  EXPECT_EQ(w.NearestItem({0, 0, 0}, 1.5f), 2);
}

TEST(Items, WhatIsNoItemNeverLiesOnTheGround) {
  World w;
  StartBr(w, 3);
  w.SpawnDrop(6, 0, {});
  w.SpawnDrop(kItemGun, 15, {});
  w.SpawnDrop(kItemGun, 200, {});
  w.SpawnDrop(kItemAmmo, 250, {2, 7, 3});
  for (int k = 1; k < kMaxDrops; k++) EXPECT_FALSE(w.drops[k].active);
  EXPECT_TRUE(w.drops[0].active);
  EXPECT_EQ(w.drops[0].pos.y, 0);
  EXPECT_STREQ(ItemName(kItemArmor), "Zırh");
  EXPECT_STREQ(ItemName(6), "");
  EXPECT_STREQ(ItemName(-1), "");
}

TEST(Items, ANewMatchClearsTheDroppedItems) {
  World w;
  StartBr(w, 3);
  for (int k = 0; k < 5; k++) w.SpawnDrop(kItemBandage, 0, {static_cast<float>(k), 0, 0});
  w.BrStart();
  for (const DroppedItem& d : w.drops) EXPECT_FALSE(d.active);
}

TEST(Items, TheDeadSpillWhatTheyCarried) {
  World w;
  StartBr(w, 3);
  Walker(w, 1, {50, 0, 50});
  Player& p = Walker(w, 0, {10, 0, 10});
  w.BrGiveItem(p, kItemGun, 4);
  w.BrGiveItem(p, kItemGun, 14);
  p.medkits = 2;
  p.armor = 60;
  w.Kill(1, 0, 3, false);
  int guns = 0, medkits = 0, vests = 0, ammo = 0;
  for (const DroppedItem& d : w.drops) {
    if (!d.active) continue;
    EXPECT_LE(std::fabs(d.pos.x - 10), 0.8f);
    EXPECT_LE(std::fabs(d.pos.z - 10), 0.8f);
    guns += d.kind == kItemGun;
    medkits += d.kind == kItemMedkit;
    vests += d.kind == kItemArmor;
    ammo += d.kind == kItemAmmo;
  }
  EXPECT_EQ(guns, 2);
  EXPECT_EQ(medkits, 1);
  EXPECT_EQ(vests, 1);
  EXPECT_EQ(ammo, 2);
  EXPECT_EQ(p.owned, 0);
  EXPECT_EQ(p.place, 2);
}

// ---- A whole match ----------------------------------------------------------------------

// A scripted player: jumps when the aircraft is near the middle of the island, steers for
// a spot of its own around the central town, takes the nearest gun, then hunts the nearest
// player while keeping inside the circle, healing when hurt and out of a fight.
struct Script {
  std::vector<Vec3> path;
  size_t next = 0;
  Vec3 goal;
  bool hasGoal = false;
  float repathT = 0, useT = 0, stuckT = 0;
  Vec3 stuckRef;
  int wantItem = -1, tries = 0;
  std::vector<int> ignored;
};

Vec3 Eye(const Player& p) { return p.pos + Vec3{0, 1.62f - 0.46f * p.crouch, 0}; }

void WalkTo(const World& w, Player& p, Script& s, Vec3 goal) {
  InputCmd& c = p.cmd;
  if (!s.hasGoal || s.repathT <= 0 || HLength(goal - s.goal) > 6 || s.next >= s.path.size()) {
    s.goal = goal;
    s.hasGoal = true;
    s.repathT = 2;
    s.next = 0;
    if (w.map.WalkLine(p.pos, goal) || !w.map.FindPath(p.pos, goal, s.path)) s.path.assign(1, goal);
  }
  s.repathT -= kDt;
  while (s.next + 1 < s.path.size() && HLength(s.path[s.next] - p.pos) < 0.8f) s.next++;
  // The route ends on the free cell nearest the goal; from there straight on.
  const Vec3 to = HLength(s.path[s.next] - p.pos) < 0.8f ? goal : s.path[s.next];
  const Vec3 d = to - p.pos;
  c.yaw = std::atan2(-d.x, -d.z);
  c.pitch = 0;
  c.forward = HLength(goal - p.pos) > 0.4f ? 1 : 0;
  c.sprint = HLength(goal - p.pos) > 6;
  s.stuckT += kDt;
  if (s.stuckT > 0.8f) {
    if (c.forward > 0 && HLength(p.pos - s.stuckRef) < 0.4f) {
      c.jump = 1;
      s.repathT = 0;
    }
    s.stuckRef = p.pos;
    s.stuckT = 0;
  }
}

int NearestGun(const World& w, const Player& p, const Script& s) {
  std::vector<int> ids;
  for (int id = 0; id < static_cast<int>(w.loot.size()); id++) ids.push_back(id);
  for (int k = 0; k < kMaxDrops; k++) ids.push_back(kDropIdBase + k);
  int best = -1;
  float bestD = 160;
  for (int id : ids) {
    uint8_t kind = 0, value = 0;
    Vec3 at;
    if (!w.ItemInfo(id, kind, value, at) || kind != kItemGun) continue;
    if (std::find(s.ignored.begin(), s.ignored.end(), id) != s.ignored.end()) continue;
    const float d = Length(at - p.pos);
    if (d < bestD) {
      bestD = d;
      best = id;
    }
  }
  return best;
}

void PlayScripted(World& w, Player& p, Script& s) {
  InputCmd& c = p.cmd;
  c.forward = c.strafe = 0;
  c.fire = c.jump = c.aim = c.sprint = 0;
  if (!p.alive) return;
  // The first four come down around the central town, the others 130 m out.
  const float spread = p.id < 4 ? 25.0f : 130.0f;
  const float angle = static_cast<float>(p.id) * 1.7f;
  const Vec3 spot{spread * std::cos(angle), 0, spread * std::sin(angle)};

  if (p.air == 1) {
    // Jump out near the point of the route closest to the centre.
    const Vec3 start = w.planePos - w.planeDir * w.planeDist;
    const float closest = -Dot(start, w.planeDir);
    c.jump = w.brPhase == 1 && w.planeDist > closest - 40 + 6 * static_cast<float>(p.id);
    return;
  }
  if (p.air != 0) {
    const Vec3 d = spot - p.pos;
    c.yaw = std::atan2(-d.x, -d.z);
    c.pitch = HLength(d) > 60 ? -1.2f : 0;
    c.forward = HLength(d) > 3 ? 1 : 0;
    return;
  }

  // The nearest other player, and whether it can be shot from here.
  const Player* foe = nullptr;
  float foeD = 1e9f;
  for (const Player& q : w.players) {
    if (&q == &p || !q.active || !q.alive || q.air == 1) continue;
    const float d = Length(q.pos - p.pos);
    if (d < foeD) {
      foeD = d;
      foe = &q;
    }
  }
  const Vec3 chest = foe ? foe->pos + Vec3{0, 1.2f, 0} : Vec3{};
  const bool inSight = foe && foeD < 70 && w.map.LineOfSight(Eye(p), chest);

  // The gun to hold: the first with bullets of primary, sidearm, marksman.
  int armed = -1;
  for (int slot : {1, 0, 2})
    if (armed < 0 && ((p.owned >> slot) & 1) && p.ammo[slot] + p.reserve[slot] > 0) armed = slot;
  if (armed >= 0) c.slot = static_cast<uint8_t>(armed);

  if (armed >= 0 && inSight) {
    const Vec3 v = chest - Eye(p);
    c.yaw = std::atan2(-v.x, -v.z);
    c.pitch = std::atan2(v.y, HLength(v));
    c.aim = p.slot == 2;
    const GunDef& g = kGuns[p.loadout[p.slot]];
    c.fire = g.autoFire ? 1 : !p.prevFire;
    c.crouch = foeD > 15;
    return;
  }
  c.crouch = 0;
  if (p.hp < 60 && p.healT <= 0 && (p.medkits > 0 || (p.bandages > 0 && p.hp <= 74))) {
    c.heals++;
    return;
  }
  if (p.healT > 0) return;

  // Out of the circle, or about to be: back toward its middle.
  const float dx = p.pos.x - w.zoneCenter[0], dz = p.pos.z - w.zoneCenter[1];
  const bool announced = w.zoneTargetRadius < w.zoneRadius - 1;
  const float tx = announced ? w.zoneTarget[0] : w.zoneCenter[0];
  const float tz = announced ? w.zoneTarget[1] : w.zoneCenter[1];
  const float tr = announced ? w.zoneTargetRadius : w.zoneRadius;
  const bool outside = std::sqrt(dx * dx + dz * dz) > w.zoneRadius - 2 ||
                       std::hypot(p.pos.x - tx, p.pos.z - tz) > 0.9f * tr + 1;
  if (w.brPhase == 2 && outside && (armed >= 0 || w.zoneMoving)) {
    WalkTo(w, p, s, {tx, 0, tz});
    return;
  }

  if (armed < 0) {
    const int id = NearestGun(w, p, s);
    if (id != s.wantItem) s.tries = 0;
    s.wantItem = id;
    uint8_t kind = 0, value = 0;
    Vec3 at;
    if (s.wantItem >= 0 && w.ItemInfo(s.wantItem, kind, value, at)) {
      s.useT -= kDt;
      // Items may lie half inside a wall: within reach of the use key is close enough.
      if (HLength(at - p.pos) < 2 && std::fabs(at.y - p.pos.y) < 1.5f) {
        if (s.useT <= 0) {
          c.uses++;
          s.useT = 0.25f;
          // Another item nearer than this gun keeps being taken first: give this one up.
          if (++s.tries > 6) s.ignored.push_back(s.wantItem);
        }
        return;
      }
      WalkTo(w, p, s, at);
      return;
    }
  }
  if (foe) WalkTo(w, p, s, foe->pos);
}

TEST(Match, ScriptedPlayersFromTheCountdownToTheLastOneStanding) {
  ASSERT_GT(LoadAllModels("no-models-folder"), 0);
  const double savedClock = g_fakeClock;
  g_fakeClock = 321;
  World w;
  GameConfig c;
  c.mode = kModeBr;
  c.teamSize = 4;
  w.Init(c, 2024);
  constexpr int kPlayers = 8;
  for (int i = 0; i < kPlayers; i++) ASSERT_EQ(w.AddHuman("s", -1), i);
  Script scripts[kPlayers];
  int jumps = 0, landings = 0, pickups = 0, gunKills = 0, zoneKills = 0, zoneNews = 0;
  std::vector<int> order;  // victims in the order they fell
  int t = 0;
  for (; t < 600 * 60 && !w.matchOver; t++) {
    for (int i = 0; i < kPlayers; i++) PlayScripted(w, w.players[i], scripts[i]);
    w.Update(kDt);
    for (const GameEvent& e : w.history) {
      jumps += e.kind == kEvAir && e.b == 2;
      if (e.kind == kEvAir && e.b == 0) {
        landings++;
        EXPECT_LT(HLength(e.p0), 281.0f) << "landed outside the ring";
      }
      pickups += e.kind == kEvPickup;
      zoneNews += e.kind == kEvZone && e.b == 0;
      if (e.kind == kEvKill) {
        order.push_back(e.b);
        gunKills += (e.c & 31) < kKnife;
        zoneKills += (e.c & 31) == kCauseZone;
      }
    }
    w.history.clear();
  }
  ASSERT_TRUE(w.matchOver) << "after " << t / 60 << " s";
  EXPECT_EQ(jumps, kPlayers);
  EXPECT_EQ(landings, kPlayers);
  EXPECT_GE(pickups, kPlayers / 2);
  EXPECT_GE(gunKills, 1);
  EXPECT_EQ(static_cast<int>(order.size()), kPlayers - 1);
  // The survivor wins with place 1; the others are placed in the reverse order of falling.
  ASSERT_GE(w.winner, 0);
  const Player& win = w.players[w.winner];
  EXPECT_TRUE(win.alive);
  EXPECT_EQ(win.place, 1);
  for (size_t k = 0; k < order.size(); k++)
    EXPECT_EQ(w.players[order[k]].place, kPlayers - static_cast<int>(k)) << k;
  EXPECT_FLOAT_EQ(w.restartT, 14);
  std::printf("[ info ] won by %d after %.0f s: %d gun kills, %d to the zone, %d pickups, %d circles\n",
              w.winner, static_cast<double>(t) / 60, gunKills, zoneKills, pickups, zoneNews);

  // Fourteen seconds later everybody is back in the aircraft of a new match.
  const uint32_t seed = w.brSeed;
  RunTo(w, w.clock + 14.05);
  EXPECT_FALSE(w.matchOver);
  EXPECT_NE(w.brSeed, seed);
  EXPECT_EQ(w.brPhase, 0);
  for (int i = 0; i < kPlayers; i++) {
    EXPECT_TRUE(w.players[i].alive);
    EXPECT_EQ(w.players[i].air, 1);
  }
  for (const LootItem& it : w.loot) EXPECT_FALSE(it.taken);
  g_fakeClock = savedClock;
}

// ---- Random input on the island ---------------------------------------------------------

float Wild(Rng& r, float scale) {
  static const float kOdd[] = {0,    1e30f, -1e30f, 3.4e38f, std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), 1000, -1000};
  if (r.Pick(10) == 0) return kOdd[r.Pick(sizeof kOdd / sizeof kOdd[0])];
  return (r.F() * 2 - 1) * scale;
}

TEST(Property, RandomPlayersAndDriversOnTheIsland) {
  ASSERT_GT(LoadAllModels("no-models-folder"), 0);
  const double savedClock = g_fakeClock;
  g_fakeClock = 55;
  World w;
  GameConfig c;
  c.mode = kModeBr;
  c.teamSize = 16;
  w.Init(c, 31337);
  for (int i = 0; i < 16; i++) ASSERT_GE(w.AddHuman("r", -1), 0);
  w.BalanceBots();
  Rng r{0xBADC0DEu};
  int entered = 0, seatEvents = 0, explosions = 0, pickups = 0;
  for (int t = 0; t < 110 * 60; t++) {
    // After a minute the first eight who have landed are put beside a vehicle each and
    // get in; from then on they drive at random.
    if (t == 60 * 60) {
      for (int i = 0; i < 8; i++) {
        Player& p = w.players[i];
        Vehicle& v = w.vehicles[i * 3];
        if (!p.alive || p.air != 0 || !v.active) continue;
        p.pos = v.pos + Vec3{0.5f, 0, 0.5f};
        w.EnterVehicle(p, i * 3);
        entered += p.vehicle >= 0;
      }
    }
    for (int i = 0; i < 16; i++) {
      Player& p = w.players[i];
      InputCmd& cmd = p.cmd;
      const bool driver = p.vehicle >= 0;
      cmd.forward = driver ? 0.3f + 0.7f * r.F() : Wild(r, 1);
      cmd.strafe = Wild(r, 1);
      cmd.yaw = Wild(r, 4);
      cmd.pitch = Wild(r, 1.5f);
      const uint32_t bits = r.Next();
      cmd.fire = bits & 1;
      cmd.jump = (bits >> 1) & 1 && (bits >> 20) % 8 == 0;
      cmd.aim = (bits >> 2) & 1;
      cmd.crouch = (bits >> 3) & 1;
      cmd.sprint = (bits >> 4) & 1;
      if (((bits >> 5) & 31) == 0) cmd.slot = static_cast<uint8_t>((bits >> 11) & 7);
      const auto press = [&](uint8_t& counter, int shift) {
        if (((bits >> shift) & 31) == 0) counter = static_cast<uint8_t>(counter + 1);
      };
      if (!driver) press(cmd.uses, 14);
      press(cmd.heals, 19);
      press(cmd.drops, 24);
      press(cmd.reloads, 27);
    }
    w.Update(kDt);
    for (const GameEvent& e : w.history) {
      seatEvents += e.kind == kEvVehicleSeat;
      explosions += e.kind == kEvVehicleExplode;
      pickups += e.kind == kEvPickup;
    }
    w.history.clear();

    for (const Player& p : w.players) {
      if (!p.active) continue;
      const Vec3 q[] = {p.pos, p.vel, p.prevPos, p.curPos};
      for (const Vec3& v : q)
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << t;
      // The aircraft's route begins and ends beyond the map's edge; whoever jumps there
      // is brought inside in the next tick.
      if (p.air == 0) {
        ASSERT_GE(p.pos.x, w.map.minX) << t;
        ASSERT_LE(p.pos.x, w.map.maxX) << t;
        ASSERT_GE(p.pos.z, w.map.minZ) << t;
        ASSERT_LE(p.pos.z, w.map.maxZ) << t;
      }
      ASSERT_GE(p.pos.y, 0) << t;
      ASSERT_LE(p.hp, 100) << t;
      ASSERT_LE(p.owned, 7) << t;
      ASSERT_LE(p.medkits, 4) << t;
      ASSERT_LE(p.bandages, 10) << t;
      ASSERT_LE(p.armor, 100) << t;
      for (int s = 0; s < 4; s++) {
        ASSERT_GE(p.reserve[s], 0) << t;
        ASSERT_GE(p.ammo[s], 0) << t;
        ASSERT_LT(p.loadout[s], kGunCount) << t;
      }
      // A rider sits in the seat its vehicle holds for it.
      if (p.vehicle >= 0) {
        ASSERT_LT(p.vehicle, kMaxVehicles);
        ASSERT_TRUE(p.alive);
        ASSERT_EQ(w.vehicles[p.vehicle].seats[p.seat], p.id) << t;
        ASSERT_FALSE(w.vehicles[p.vehicle].wreck);
      }
    }
    for (int i = 0; i < kMaxVehicles; i++) {
      const Vehicle& v = w.vehicles[i];
      if (!v.active) continue;
      ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.z) && std::isfinite(v.speed)) << t;
      ASSERT_TRUE(v.yaw >= -kPi - 1e-5f && v.yaw <= kPi + 1e-5f) << t;
      ASSERT_GE(v.pos.x, w.map.minX + 2);
      ASSERT_LE(v.pos.x, w.map.maxX - 2);
      ASSERT_LT(HLength(v.pos), 284) << "vehicle " << i << " left the island";
      for (int s = 0; s < 4; s++) {
        const int id = v.seats[s];
        if (id < 0) continue;
        ASSERT_LT(id, kMaxPlayers);
        ASSERT_EQ(w.players[id].vehicle, i) << t;
      }
    }
    for (const DroppedItem& d : w.drops)
      if (d.active) {
        ASSERT_LT(d.kind, kItemKindCount);
      }
  }
  EXPECT_GE(entered, 4);
  std::printf("[ info ] %d in vehicles, %d seat changes, %d explosions, %d pickups\n", entered,
              seatEvents, explosions, pickups);
  g_fakeClock = savedClock;
}

}  // namespace
