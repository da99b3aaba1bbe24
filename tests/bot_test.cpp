// Tests of the bots: where each skill aims and how long it waits before the first shot,
// the marksman rifle held steady, a bot walking into a wall, the knife never used, battle
// royale (out of a vehicle, loot it can use and only that, items beside a vehicle or
// against a wall, an item inside a hut and through an island hut's door, the zone, a map
// without loot spots), out-of-range skills, and a whole match on a real map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/models.h"
#include "sim/bot.h"
#include "sim/br.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

Box MakeBox(float x0, float z0, float x1, float z1, float y0, float y1) {
  Box b;
  b.min = {x0, y0, z0};
  b.max = {x1, y1, z1};
  return b;
}

// An open field with one spawn a side and the given boxes, its grids built. Id 8 gives
// the island's coarse navigation cells.
Map Field(std::vector<Box> boxes = {}, int id = 0, float half = 60) {
  Map m;
  m.id = id;
  m.minX = m.minZ = -half;
  m.maxX = m.maxZ = half;
  m.boxes = std::move(boxes);
  m.spawns[0].push_back({{0, 0, half - 5}, 0});
  m.spawns[1].push_back({{0, 0, -half + 5}, 3.14159265f});
  m.BuildGrid();
  m.BuildNav();
  return m;
}

// A world of the mode and skill on the given map, with no players yet. Battle royale is
// set up after the start so that no island is built: the zone has begun and covers all.
void Start(World& w, int mode, int skill, Map m) {
  GameConfig c;
  c.mode = mode == kModeBr ? kModeFfa : mode;
  c.botSkill = skill;
  w.Init(c, 0);
  w.rng.s = 20240611;  // the same decisions on every run
  w.cfg.mode = mode;
  w.map = std::move(m);
  if (mode == kModeBr) {
    w.brPhase = 2;
    w.zoneStage = 0;
    w.zoneTimer = 1000;
    w.zoneRadius = w.zoneTargetRadius = 1000;
  }
}

// A living player on foot at pos looking along yaw: a bot, or a human whose command stays
// empty. No spawn protection, so that shots count at once.
Player& Put(World& w, int id, bool bot, Vec3 pos, float yaw) {
  Player& p = w.players[id];
  p = Player{};
  p.active = 1;
  p.bot = bot ? 1 : 0;
  p.id = id;
  p.team = id & 1;
  w.SpawnPlayer(p);
  p.pos = p.prevPos = p.curPos = pos;
  p.yaw = p.cmd.yaw = yaw;
  p.spawnProt = 0;
  p.fireCd = 0;
  p.stuckRef = pos;
  return p;
}

// A battle-royale player: alive on foot with nothing but the knife.
Player& PutBr(World& w, int id, bool bot, Vec3 pos, float yaw) {
  Player& p = Put(w, id, bot, pos, yaw);
  p.alive = 1;
  p.air = 0;
  p.onGround = 1;
  p.respawnT = 0;
  p.place = 0;
  return p;
}

void RunFor(World& w, float seconds) {
  const int ticks = static_cast<int>(std::lround(seconds * 60));
  for (int i = 0; i < ticks; i++) w.Update(kDt);
}

// The yaw that looks from one point toward another (yaw 0 looks along -z).
float YawTo(Vec3 from, Vec3 to) { return std::atan2(-(to.x - from.x), -(to.z - from.z)); }

// The height above the target's feet where the bot's view meets the target's upright.
float AimHeight(const Player& bot, const Player& target) {
  const float d = HLength(target.pos - bot.pos);
  return bot.pos.y + 1.62f + std::tan(bot.pitch) * d - target.pos.y;
}

// ---- Aim and reaction -------------------------------------------------------------------

TEST(Aim, HeightBySkill) {
  // Hard bots aim into the head box (1.48 to 1.82 m for a standing target), the others at
  // the chest; a skill out of range counts as the nearest one.
  const struct {
    int skill;
    float height;
  } cases[] = {{0, 1.366f}, {1, 1.408f}, {2, 1.6f}, {7, 1.6f}, {-3, 1.366f}};
  for (const auto& c : cases) {
    World w;
    Start(w, kModeFfa, 0, Field());
    w.cfg.botSkill = c.skill;  // as a hostile host might send it, past Init's checks
    Player& bot = Put(w, 0, true, {0, 0, 20}, 0.3f);
    Player& target = Put(w, 1, false, {0, 0, 0}, 0);
    // Aim errors off: only the chosen height is measured.
    for (int i = 0; i < 120; i++) {
      bot.jitterT = 100;
      bot.aimOffYaw = bot.aimOffPitch = 0;
      UpdateBot(w, bot, kDt);
    }
    EXPECT_EQ(bot.target, 1) << c.skill;
    EXPECT_NEAR(bot.yaw, 0, 1e-3f) << c.skill;
    EXPECT_NEAR(AimHeight(bot, target), c.height, 0.01f) << c.skill;
  }
}

// Seconds from the first tick until the bot pulls the trigger, up to `limit`.
float FirstShot(World& w, Player& bot, float limit) {
  for (float t = 0; t < limit; t += kDt) {
    UpdateBot(w, bot, kDt);
    if (bot.cmd.fire) return t;
  }
  return limit;
}

TEST(Aim, ReactionDelayBySkill) {
  // Already looking straight at the target: the first shot waits 0.7 to 1.3 times the
  // skill's reaction scale (an automatic rifle fires one tick after its burst begins).
  const float scale[3] = {0.6f, 0.36f, 0.18f};
  for (int skill = 0; skill < 3; skill++) {
    for (int trial = 0; trial < 8; trial++) {
      World w;
      Start(w, kModeFfa, skill, Field());
      w.rng.s = 1000u + 77u * static_cast<uint32_t>(trial);
      Player& bot = Put(w, 0, true, {0, 0, 20}, 0);
      Put(w, 1, false, {0, 0, 0}, 0);
      bot.pitch = std::atan2(1.4f - 1.62f, 20.0f);
      const float t = FirstShot(w, bot, 3);
      EXPECT_GE(t, 0.7f * scale[skill] - 1e-4f) << skill << " " << trial;
      EXPECT_LE(t, 1.3f * scale[skill] + 3 * kDt) << skill << " " << trial;
    }
  }
}

TEST(Aim, LosingSightBrieflyKeepsTheReaction) {
  // The target steps behind a wall and back out at the same place. Back within half a
  // second it is the same target and the shot comes at once; after longer it was dropped,
  // and an easy bot waits its reaction time again (at least 0.42 s).
  const Vec3 seen{10, 0, 4}, hidden{0, 0, 4};
  for (const float away : {0.3f, 1.2f}) {
    World w;
    Start(w, kModeFfa, 0, Field({MakeBox(-5, 9, 5, 10, 0, 3)}));
    Player& bot = Put(w, 0, true, {0, 0, 20}, YawTo({0, 0, 20}, seen));
    Player& target = Put(w, 1, false, seen, 0);
    ASSERT_LT(FirstShot(w, bot, 3), 3);
    target.pos = hidden;
    for (float t = 0; t < away; t += kDt) UpdateBot(w, bot, kDt);
    target.pos = seen;
    const float t = FirstShot(w, bot, 3);
    if (away < 0.5f) {
      EXPECT_LE(t, 0.2f);
    } else {
      EXPECT_GE(t, 0.42f);
    }
  }
}

// ---- Combat -----------------------------------------------------------------------------

TEST(Combat, MarksmanHoldsStillAndScopesRiflesStrafe) {
  // Beyond 48 m the marksman rifle comes out: scoped, no strafing; nearer, the rifle and
  // the sidestep. The target cannot be hurt, so the fight goes on.
  const struct {
    float dist;
    int slot;
  } cases[] = {{60, 2}, {25, 1}};
  for (const auto& c : cases) {
    World w;
    Start(w, kModeFfa, 1, Field());
    Player& bot = Put(w, 0, true, {0, 0, c.dist / 2}, 0);
    Player& target = Put(w, 1, false, {0, 0, -c.dist / 2}, 0);
    target.spawnProt = 1e9f;
    int fighting = 0, aimed = 0, strafed = 0, shots = 0;
    for (int i = 0; i < 240; i++) {
      target.spawnProt = 1e9f;
      w.Update(kDt);
      for (const GameEvent& e : w.history) shots += e.kind == kEvShot && e.a == 0;
      w.history.clear();
      // Judged once the gun is in hand and the sidestep of the first moment has settled.
      if (i < 60 || !bot.hasSeen || bot.slot != c.slot) continue;
      fighting++;
      aimed += bot.cmd.aim;
      strafed += bot.cmd.strafe != 0;
    }
    EXPECT_GT(fighting, 150) << c.dist;
    EXPECT_GT(shots, 0) << c.dist;
    if (c.slot == 2) {
      EXPECT_EQ(aimed, fighting);
      EXPECT_EQ(strafed, 0);
    } else {
      EXPECT_EQ(aimed, 0);
      EXPECT_EQ(strafed, fighting);
    }
  }
}

TEST(Combat, NeverTheKnife) {
  // A bot with an enemy at arm's length never stabs: not when it holds nothing but the
  // knife in battle royale, not with an empty gun and no spare bullets, not when it holds
  // the knife in free-for-all (it draws its rifle).
  enum { kBare, kEmptyGun, kKnifeInHand };
  for (const int setup : {kBare, kEmptyGun, kKnifeInHand}) {
    World w;
    Start(w, setup == kKnifeInHand ? kModeFfa : kModeBr, 2, Field());
    Player& bot = setup == kKnifeInHand ? Put(w, 0, true, {0, 0, 1.5f}, 0) : PutBr(w, 0, true, {0, 0, 1.5f}, 0);
    Player& enemy = setup == kKnifeInHand ? Put(w, 1, false, {0, 0, 0}, 0) : PutBr(w, 1, false, {0, 0, 0}, 0);
    if (setup == kEmptyGun) {
      bot.owned = 2;
      bot.loadout[1] = 1;
    }
    bot.slot = 3;
    bot.cmd.slot = 3;
    int stabs = 0, shots = 0;
    for (int i = 0; i < 300; i++) {
      enemy.hp = 100;
      w.Update(kDt);
      for (const GameEvent& e : w.history)
        if (e.kind == kEvShot && e.a == 0) (e.b == kKnife ? stabs : shots)++;
      w.history.clear();
    }
    EXPECT_EQ(stabs, 0) << setup;
    if (setup == kKnifeInHand) {
      EXPECT_EQ(bot.slot, 1);
      EXPECT_GT(shots, 0);
    }
  }
}

// ---- Routes -----------------------------------------------------------------------------

TEST(Route, AWallInTheWayMakesTheBotJumpThenPlanAnew) {
  // A route straight through a 3 m wall: one second later the bot jumps, one more and it
  // gives the route up, plans around, and gets away from the wall.
  World w;
  Start(w, kModeFfa, 1, Field({MakeBox(-10, 9, 10, 10, 0, 3)}));
  Player& bot = Put(w, 0, true, {0, 0, 10.4f}, 0);
  bot.goal = {0, 0, 0};
  bot.hasGoal = 1;
  bot.path = {{0, 0, 0}};
  bot.repathT = 100;
  float jumpAt = -1, replanAt = -1;
  for (int i = 1; i <= 180 && replanAt < 0; i++) {
    w.Update(kDt);
    const float t = static_cast<float>(i) * kDt;
    if (bot.cmd.jump && jumpAt < 0) jumpAt = t;
    if (bot.path.size() != 1 || bot.path[0].z != 0) replanAt = t;
  }
  EXPECT_NEAR(jumpAt, 1, 0.05f);
  EXPECT_NEAR(replanAt, 2, 0.15f);
  const Vec3 stuck = bot.pos;
  RunFor(w, 3);
  EXPECT_GT(HLength(bot.pos - stuck), 3);
}

// ---- Battle royale ----------------------------------------------------------------------

TEST(BattleRoyale, ABotInAVehicleLeavesIt) {
  World w;
  Start(w, kModeBr, 1, Field());
  Vehicle& v = w.vehicles[0];
  v = Vehicle{};
  v.active = 1;
  v.pos = v.prevPos = v.curPos = {10, 0, 10};
  Player& bot = PutBr(w, 0, true, {10, 0, 12}, 0);
  w.EnterVehicle(bot, 0);
  ASSERT_EQ(bot.vehicle, 0);
  w.history.clear();
  w.Update(kDt);
  EXPECT_EQ(bot.vehicle, -1);
  EXPECT_EQ(v.seats[0], -1);
  ASSERT_EQ(w.history.size(), 1u);
  EXPECT_EQ(w.history[0].kind, kEvVehicleSeat);
  EXPECT_EQ(w.history[0].c, 0);
}

TEST(BattleRoyale, LootsOnlyWhatItCanUse) {
  // One item 6 m away. What the bot would be refused (a fifth medkit, bandages at ten,
  // a vest at full armour, a second helmet) it leaves on the ground without ever pressing
  // use at it; the rest it picks up.
  const struct {
    uint8_t kind, value;
    int medkits, bandages, armor, helmet, owned;
    bool taken;
  } cases[] = {
      {kItemMedkit, 0, 4, 0, 0, 0, 2, false},  {kItemBandage, 0, 0, 10, 0, 0, 2, false},
      {kItemArmor, 0, 0, 0, 100, 0, 2, false}, {kItemHelmet, 0, 0, 0, 0, 1, 2, false},
      {kItemMedkit, 0, 3, 0, 0, 0, 2, true},   {kItemBandage, 0, 0, 8, 0, 0, 2, true},
      {kItemArmor, 0, 0, 0, 30, 0, 2, true},   {kItemHelmet, 0, 0, 0, 0, 0, 2, true},
      {kItemGun, 6, 0, 0, 0, 0, 0, true},      {kItemAmmo, 1, 0, 0, 0, 0, 2, true},
  };
  for (const auto& c : cases) {
    World w;
    Start(w, kModeBr, 1, Field());
    Player& bot = PutBr(w, 0, true, {0, 0, 6}, 0);
    bot.medkits = static_cast<uint8_t>(c.medkits);
    bot.bandages = static_cast<uint8_t>(c.bandages);
    bot.armor = c.armor;
    bot.helmet = static_cast<uint8_t>(c.helmet);
    bot.owned = static_cast<uint8_t>(c.owned);
    if (c.owned) bot.ammo[1] = 30;
    w.loot.push_back({c.kind, c.value, {0, 0, 0}, 0});
    for (int i = 0; i < 8 * 60; i++) {
      bot.hp = 100;  // no healing detours
      w.Update(kDt);
    }
    EXPECT_EQ(w.loot[0].taken, c.taken ? 1 : 0) << int(c.kind) << " " << int(c.value);
    if (!c.taken) {
      EXPECT_EQ(bot.cmd.uses, 0) << int(c.kind);
    }
  }
}

TEST(BattleRoyale, AnItemByOneItCannotTakeIsStillPickedUp) {
  // A dead player's boxes lie together; a medkit the bot cannot carry lies right beside
  // the rifle it wants. The bot stands where the rifle is nearer and takes it.
  World w;
  Start(w, kModeBr, 1, Field());
  Player& bot = PutBr(w, 0, true, {8, 0, 0}, 0);
  bot.medkits = 4;
  w.SpawnDrop(kItemMedkit, 0, {0.3f, 0, 0});
  w.SpawnDrop(kItemGun, 1, {0, 0, 0.2f});
  RunFor(w, 6);
  EXPECT_TRUE(bot.owned & 2);
  EXPECT_EQ(bot.medkits, 4);
  EXPECT_TRUE(w.drops[0].active);
}

TEST(BattleRoyale, AnItemBesideAVehicleIsTakenOrLeft) {
  // A box of ammunition lies beside a parked motorbike or car, and the bot comes from the
  // vehicle's side: where the box first comes within reach, the use key would climb onto
  // the vehicle instead. The bot walks round to where the box is the nearer and takes it
  // (or gives it up); it never stands by it pressing nothing.
  const struct {
    Vec3 vehicle;
    uint8_t kind;
  } cases[] = {{{2.5f, 0, 0.5f}, 1}, {{2.0f, 0, -0.6f}, 1}, {{3.0f, 0, 0}, 0}};
  for (const auto& c : cases) {
    World w;
    Start(w, kModeBr, 1, Field());
    Vehicle& v = w.vehicles[0];
    v = Vehicle{};
    v.active = 1;
    v.kind = c.kind;
    v.pos = v.prevPos = v.curPos = c.vehicle;
    Player& bot = PutBr(w, 0, true, {8, 0, 0.5f}, 1.5708f);
    bot.owned = 2;
    bot.ammo[1] = 30;
    bot.reserve[1] = 0;
    w.SpawnDrop(kItemAmmo, 1, {0, 0, 0});
    float still = 0, longest = 0;
    Vec3 at = bot.pos;
    for (int i = 0; i < 15 * 60; i++) {
      bot.hp = 100;
      w.Update(kDt);
      if (HLength(bot.pos - at) > 0.5f) {
        at = bot.pos;
        still = 0;
      }
      still += kDt;
      longest = std::max(longest, still);
    }
    EXPECT_FALSE(w.drops[0].active) << c.vehicle.x << " " << c.vehicle.z;
    EXPECT_EQ(bot.vehicle, -1);
    EXPECT_LT(longest, 6) << c.vehicle.x << " " << c.vehicle.z;
  }
}

TEST(BattleRoyale, AnItemNoPlaceTakesFirstIsPassedOver) {
  // A box of ammunition lies against a wall with a shotgun the bot does not want just off
  // it: wherever a body fits, the use key would take the shotgun first. The bot does not
  // keep coming back for the box (give up, roam, return, for the rest of the match).
  World w;
  Start(w, kModeBr, 1, Field({MakeBox(-1, -10, 0, 10, 0, 3)}));
  Player& bot = PutBr(w, 0, true, {15, 0, 0}, 1.5708f);
  bot.owned = 2;
  bot.loadout[1] = 8;  // a rapid-fire gun, better than the shotgun by far
  bot.ammo[1] = 40;
  bot.reserve[1] = 0;
  w.SpawnDrop(kItemAmmo, 1, {0.3f, 0, 0});
  w.SpawnDrop(kItemGun, 9, {0.6f, 0, 0});
  int chosen = 0;
  int before = -1;
  for (int i = 0; i < 40 * 60; i++) {
    bot.hp = 100;
    w.Update(kDt);
    if (bot.lootTarget == kDropIdBase && before != kDropIdBase) chosen++;
    before = bot.lootTarget;
  }
  EXPECT_LE(chosen, 1);
  EXPECT_TRUE(w.drops[0].active);
  EXPECT_TRUE(w.drops[1].active);
}

TEST(BattleRoyale, FetchesAnItemFromInsideAHut) {
  // A hut of 3 m walls with a roof and one door; on the island's coarse grid its inside is
  // all blocked. From every side, and through a narrow door as through a wide one, the bot
  // finds the door and takes the rifle lying inside.
  const struct {
    float door;  // half the door's width
    Vec3 start;
  } cases[] = {
      {0.9f, {20, 0, -20}}, {0.9f, {-20, 0, 20}}, {0.65f, {6, 0, 8}},
      {0.65f, {-6, 0, 6}},  {0.65f, {12, 0, 4}},  {0.65f, {-3, 0, 14}},
  };
  for (const auto& c : cases) {
    std::vector<Box> hut = {
        MakeBox(-4, -4, 4, -3.8f, 0, 3),      MakeBox(-4, 3.8f, -c.door, 4, 0, 3),
        MakeBox(c.door, 3.8f, 4, 4, 0, 3),    MakeBox(-4, -3.8f, -3.8f, 3.8f, 0, 3),
        MakeBox(3.8f, -3.8f, 4, 3.8f, 0, 3),  MakeBox(-4, -4, 4, 4, 3, 3.2f),
    };
    World w;
    Start(w, kModeBr, 1, Field(hut, 8));
    Player& bot = PutBr(w, 0, true, c.start, 0);
    w.loot.push_back({kItemGun, 1, {0, 0, -2}, 0});
    RunFor(w, 20);
    EXPECT_EQ(w.loot[0].taken, 1) << c.door << " " << c.start.x << " " << c.start.z;
    EXPECT_TRUE(bot.owned & 2);
  }
}

TEST(BattleRoyale, ThroughAnIslandHutsDoorFromTheSide) {
  // A hut on the island with a rifle in its side room. A bot standing just outside the
  // front door, a hand's width off its middle, once counted the point in front of the door
  // as passed and walked into the jamb, for as long as it wanted the rifle. It lines up
  // with the door and goes in, from there as from farther off.
  LoadAllModels("no-models-folder");
  Map island;
  island.Build(8);
  const Vec3 starts[] = {{56.3f, 0, 73.3f}, {43.2f, 0, 66.6f}, {30, 0, 72}};
  for (const Vec3& start : starts) {
    World w;
    Start(w, kModeBr, 1, island);
    w.loot.clear();
    Player& bot = PutBr(w, 0, true, start, 0);
    w.loot.push_back({kItemGun, 1, {45.2f, 0, 63.5f}, 0});
    RunFor(w, 15);
    EXPECT_EQ(w.loot[0].taken, 1) << start.x << " " << start.z;
    EXPECT_TRUE(bot.owned & 2);
  }
}

TEST(BattleRoyale, AChaseIsNotStoppedByTheItemWalkedTo) {
  // The bot was walking to a rifle when it fought; the enemy went out of sight 20 m away.
  // It chases to where the enemy was last seen, not to the rifle beside it (where, chasing,
  // it would stand with nobody pressing use).
  World w;
  Start(w, kModeBr, 1, Field());
  Player& bot = PutBr(w, 0, true, {0, 0, 0}, 0);
  bot.owned = 2;
  bot.ammo[1] = 30;
  bot.reserve[1] = 60;
  w.loot.push_back({kItemGun, 6, {1.5f, 0, 0}, 0});
  bot.lootTarget = 0;
  bot.lootT = 1;
  bot.engaged = 1;
  bot.chaseT = 6;
  bot.lastSeen = {0, 0, -20};
  RunFor(w, 3);
  EXPECT_LT(HLength(bot.pos - Vec3{0, 0, -20}), 10);
}

TEST(BattleRoyale, HeadsIntoTheZone) {
  World w;
  Start(w, kModeBr, 1, Field({}, 0, 150));
  w.zoneCenter[0] = w.zoneCenter[1] = 0;
  w.zoneTarget[0] = w.zoneTarget[1] = 0;
  w.zoneRadius = w.zoneTargetRadius = 40;
  w.zoneTimer = 1000;
  Player& bot = PutBr(w, 0, true, {100, 0, 0}, 0);
  RunFor(w, 20);
  EXPECT_LT(HLength(bot.pos), 40);
}

TEST(BattleRoyale, FallingWithoutLootSpots) {
  // The landing goal of a map with no loot spots is any reachable point: the fall is
  // steered and ends on the ground.
  World w;
  Start(w, kModeBr, 1, Field());
  Player& bot = PutBr(w, 0, true, {0, 120, 0}, 0);
  bot.air = 2;
  bot.onGround = 0;
  RunFor(w, 15);
  EXPECT_EQ(bot.air, 0);
  EXPECT_TRUE(bot.hasGoal || !bot.path.empty());
  EXPECT_EQ(bot.pos.y, 0);
}

// ---- A whole match ----------------------------------------------------------------------

TEST(Match, BotsPlayATeamMatchOnARealMap) {
  // Five bots a side on Şehir until the kill limit: everyone moves, nobody leaves the map,
  // and both sides score.
  World w;
  GameConfig c;
  c.mode = kModeTdm;
  c.map = 3;
  c.killLimit = 15;
  c.timeLimit = 300;
  w.Init(c, 0);
  w.BalanceBots();
  Vec3 start[kMaxPlayers];
  float farthest[kMaxPlayers] = {};
  for (int i = 0; i < kMaxPlayers; i++) start[i] = w.players[i].pos;
  int ticks = 0;
  while (!w.matchOver && ticks < 300 * 60) {
    w.Update(kDt);
    w.history.clear();
    ticks++;
    for (int i = 0; i < kMaxPlayers; i++) {
      const Player& p = w.players[i];
      if (!p.active) continue;
      ASSERT_TRUE(std::isfinite(p.pos.x) && std::isfinite(p.pos.y) && std::isfinite(p.pos.z));
      ASSERT_GE(p.pos.x, w.map.minX);
      ASSERT_LE(p.pos.x, w.map.maxX);
      ASSERT_GE(p.pos.z, w.map.minZ);
      ASSERT_LE(p.pos.z, w.map.maxZ);
      farthest[i] = std::max(farthest[i], HLength(p.pos - start[i]));
    }
  }
  EXPECT_TRUE(w.matchOver);
  EXPECT_EQ(std::max(w.teamScore[0], w.teamScore[1]), 15);
  EXPECT_GT(std::min(w.teamScore[0], w.teamScore[1]), 0);
  for (int i = 0; i < kMaxPlayers; i++)
    if (w.players[i].active) {
      EXPECT_GT(farthest[i], 10) << i;
    }
}

}  // namespace
