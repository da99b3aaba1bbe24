// Tests of the match rules: whole matches of scripted players in every mode, team balance
// and bot slots, admitting and removing players, spawning, the timers, the weapon rules of
// the player step, hostile commands, and a long run of random input on full worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/standins.h"
#include "gfx/models.h"
#include "profile/skins.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265358979f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// An open field with five spawn points a side, 24 m apart, each side facing the other.
Map Arena() {
  Map m;
  m.minX = -30;
  m.maxX = 30;
  m.minZ = -30;
  m.maxZ = 30;
  for (int i = 0; i < 5; i++) {
    const float x = -8 + 4.0f * static_cast<float>(i);
    m.spawns[0].push_back({{x, 0, 12}, 0});
    m.spawns[1].push_back({{x, 0, -12}, kPi});
  }
  m.BuildGrid();
  return m;
}

GameConfig Config(int mode, int teamSize = 5, int killLimit = 30, int timeLimit = 600) {
  GameConfig c;
  c.mode = mode;
  c.teamSize = teamSize;
  c.killLimit = killLimit;
  c.timeLimit = timeLimit;
  c.map = 0;
  return c;
}

// A started match on the open field (the built map is swapped for it).
void StartOnArena(World& w, const GameConfig& c) {
  w.Init(c, 0);
  w.map = Arena();
}

int CountEvents(const World& w, uint8_t kind, int a = -1) {
  int n = 0;
  for (const GameEvent& e : w.history)
    if (e.kind == kind && (a < 0 || e.a == a)) n++;
  return n;
}

int Bots(const World& w, int team) {
  int n = 0;
  for (const Player& p : w.players)
    if (p.active && p.bot && (team < 0 || p.team == team)) n++;
  return n;
}

void RunFor(World& w, float seconds) {
  const int ticks = static_cast<int>(std::lround(seconds * 60));
  for (int i = 0; i < ticks; i++) w.Update(kDt);
}

// Scripted players: every living human aims at the nearest player it may hurt and pulls
// the trigger (a fresh press every other tick for semi-automatic guns; marksman rifles
// aimed down the sights).
void Script(World& w) {
  for (Player& p : w.players) {
    if (!p.active || p.bot || !p.alive) continue;
    InputCmd& c = p.cmd;
    c.fire = c.aim = 0;
    const Player* best = nullptr;
    float bestD = 1e9f;
    for (const Player& q : w.players) {
      if (&q == &p || !q.active || !q.alive) continue;
      if (w.cfg.mode == kModeTdm && q.team == p.team) continue;
      const float d = Length(q.pos - p.pos);
      if (d < bestD) {
        bestD = d;
        best = &q;
      }
    }
    if (!best) continue;
    const Vec3 v = best->pos + Vec3{0, 1.1f, 0} - (p.pos + Vec3{0, 1.62f, 0});
    c.yaw = std::atan2(-v.x, -v.z);
    c.pitch = std::atan2(v.y, HLength(v));
    c.aim = p.slot == 2;
    c.fire = kGuns[p.loadout[p.slot]].autoFire ? 1 : !p.prevFire;
  }
}

// A match played to its end by scripted players; returns the ticks it took.
int PlayToTheEnd(World& w, int maxSeconds) {
  for (int t = 0; t < maxSeconds * 60; t++) {
    Script(w);
    w.Update(kDt);
    if (w.matchOver) return t + 1;
  }
  return -1;
}

// ---- Whole matches --------------------------------------------------------------------

// After the end everybody stands still for ten seconds; then the same players start the
// next match with clean scores, all alive, nothing left on the ground.
void CheckPauseAndRestart(World& w) {
  ASSERT_TRUE(w.matchOver);
  EXPECT_FLOAT_EQ(w.restartT, 10);
  std::string names[kMaxPlayers];
  Vec3 before[kMaxPlayers];
  bool wasAlive[kMaxPlayers];
  for (int i = 0; i < kMaxPlayers; i++) {
    const Player& p = w.players[i];
    names[i] = p.active ? p.name : "";
    before[i] = p.pos;
    wasAlive[i] = p.active && p.alive;
  }
  w.SpawnDrop(0, 1, {1, 0, 1});
  for (Player& p : w.players) {
    p.cmd.forward = 1;
    p.cmd.fire = 1;
  }
  w.history.clear();
  RunFor(w, 9.9f);
  EXPECT_TRUE(w.matchOver);
  EXPECT_EQ(CountEvents(w, kEvShot), 0);
  for (int i = 0; i < kMaxPlayers; i++)
    if (wasAlive[i]) {
      EXPECT_EQ(w.players[i].pos.z, before[i].z) << i;
    }

  w.history.clear();
  RunFor(w, 0.2f);
  EXPECT_FALSE(w.matchOver);
  EXPECT_EQ(w.winner, -1);
  EXPECT_EQ(w.teamScore[0] + w.teamScore[1], 0);
  EXPECT_GT(w.timeLeft, static_cast<float>(w.cfg.timeLimit) - 1);
  int active = 0;
  for (int i = 0; i < kMaxPlayers; i++) {
    const Player& p = w.players[i];
    EXPECT_EQ(p.active ? std::string(p.name) : std::string(), names[i]);
    if (!p.active) continue;
    active++;
    EXPECT_TRUE(p.alive) << p.name;
    EXPECT_EQ(p.kills + p.deaths + p.ggLevel, 0) << p.name;
  }
  EXPECT_EQ(CountEvents(w, kEvSpawn), active);
  for (const DroppedItem& d : w.drops) EXPECT_FALSE(d.active);
}

TEST(Match, TeamDeathmatchEndsAtTheKillLimit) {
  World w;
  StartOnArena(w, Config(kModeTdm, 2, 5));
  for (int i = 0; i < 4; i++) ASSERT_EQ(w.AddHuman("p", i % 2), i);
  ASSERT_GT(PlayToTheEnd(w, 300), 0);
  const int win = w.teamScore[0] >= 5 ? 0 : 1;
  EXPECT_EQ(w.teamScore[win], 5);
  EXPECT_LT(w.teamScore[1 - win], 5);
  EXPECT_EQ(w.winner, win);
  // Team kills are impossible: every death is an enemy's kill.
  int deaths[2] = {0, 0};
  for (const Player& p : w.players)
    if (p.active) deaths[p.team] += p.deaths;
  EXPECT_EQ(deaths[1 - win], 5);
  CheckPauseAndRestart(w);
}

TEST(Match, FreeForAllEndsWhenAPlayerReachesTheKillLimit) {
  World w;
  StartOnArena(w, Config(kModeFfa, 5, 4));
  for (int i = 0; i < 3; i++) w.AddHuman("p", -1);
  ASSERT_GT(PlayToTheEnd(w, 300), 0);
  ASSERT_GE(w.winner, 0);
  EXPECT_EQ(w.players[w.winner].kills, 4);
  for (const Player& p : w.players)
    if (p.active && p.id != w.winner) {
      EXPECT_LT(p.kills, 4);
    }
  CheckPauseAndRestart(w);
}

TEST(Match, GunGameClimbsTheWholeLadder) {
  World w;
  StartOnArena(w, Config(kModeGg, 5));
  w.AddHuman("a", -1);
  w.AddHuman("b", -1);
  // Every living player holds the gun of its rung, and only that one.
  int worst = 0;
  for (int t = 0; t < 600 * 60 && !w.matchOver; t++) {
    Script(w);
    w.players[0].cmd.slot = w.players[1].cmd.slot = 3;  // asking for the knife changes nothing
    w.Update(kDt);
    for (const Player& p : w.players) {
      if (!p.active || !p.alive || w.matchOver) continue;
      const int gun = kGgLadder[p.ggLevel];
      if (p.loadout[p.slot] != gun || kGuns[gun].slot != p.slot) worst++;
    }
  }
  ASSERT_TRUE(w.matchOver);
  EXPECT_EQ(worst, 0);
  ASSERT_GE(w.winner, 0);
  EXPECT_EQ(w.players[w.winner].ggLevel, 13);
  EXPECT_GE(w.players[w.winner].kills, 13);
  CheckPauseAndRestart(w);
  // The ladder starts again at the first rung.
  for (const Player& p : w.players)
    if (p.active) {
      EXPECT_EQ(p.loadout[p.slot], kGgLadder[0]);
    }
}

TEST(Match, TimeRunsOut) {
  struct Case {
    const char* what;
    int mode;
    int score0, score1;  // team scores (team deathmatch) or kills
    int gg0, gg1;
    int winner;
  } cases[] = {
      {"team deathmatch draw", kModeTdm, 3, 3, 0, 0, -1},
      {"team deathmatch, team 1 ahead", kModeTdm, 2, 4, 0, 0, 1},
      {"free-for-all: the leader", kModeFfa, 2, 5, 0, 0, 1},
      {"free-for-all: equal kills, fewer deaths", kModeFfa, 5, 5, 0, 0, 0},
      {"gun game: the higher rung beats more kills", kModeGg, 1, 9, 4, 3, 0},
  };
  for (const Case& c : cases) {
    World w;
    StartOnArena(w, Config(c.mode, 5, 30, 2));
    w.AddHuman("a", 0);
    w.AddHuman("b", 1);
    Player& a = w.players[0];
    Player& b = w.players[1];
    if (c.mode == kModeTdm) {
      w.teamScore[0] = c.score0;
      w.teamScore[1] = c.score1;
    } else {
      a.kills = c.score0;
      b.kills = c.score1;
      b.deaths = 1;
    }
    a.ggLevel = c.gg0;
    b.ggLevel = c.gg1;
    RunFor(w, 1.95f);
    EXPECT_FALSE(w.matchOver) << c.what;
    RunFor(w, 0.1f);
    EXPECT_TRUE(w.matchOver) << c.what;
    EXPECT_EQ(w.timeLeft, 0) << c.what;
    EXPECT_EQ(w.winner, c.winner) << c.what;
    EXPECT_GT(w.restartT, 9.9f) << c.what;
  }
}

// ---- Team balance and bot slots -------------------------------------------------------

TEST(Balance, BotsFillTheTeams) {
  struct Case {
    const char* what;
    int mode, teamSize, humans0, humans1;
    int bots0, bots1;  // -1: only the total below counts
    int botsTotal;
  } cases[] = {
      {"4 a side, 3 humans on team 0", kModeTdm, 4, 3, 0, 1, 4, 5},
      {"5 a side, empty", kModeTdm, 5, 0, 0, 5, 5, 10},
      {"more humans than the team size", kModeTdm, 3, 5, 1, 0, 2, 2},
      {"16 a side, one team all human", kModeTdm, 16, 16, 0, 0, 16, 16},
      {"free-for-all, team size 5, 2 humans", kModeFfa, 5, 1, 1, 4, 4, 8},
      {"free-for-all, 2 humans on one side", kModeFfa, 5, 2, 0, 3, 5, 8},
      {"gun game, 16 a side", kModeGg, 16, 1, 0, 15, 16, 31},
      {"gun game, team size 1, 3 humans", kModeGg, 1, 2, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    World w;
    StartOnArena(w, Config(c.mode, c.teamSize));
    for (int i = 0; i < c.humans0; i++) w.AddHuman("h", 0);
    for (int i = 0; i < c.humans1; i++) w.AddHuman("h", 1);
    w.BalanceBots();
    EXPECT_EQ(Bots(w, 0), c.bots0) << c.what;
    EXPECT_EQ(Bots(w, 1), c.bots1) << c.what;
    EXPECT_EQ(Bots(w, -1), c.botsTotal) << c.what;
    // A second call finds nothing to do.
    w.BalanceBots();
    EXPECT_EQ(Bots(w, -1), c.botsTotal) << c.what;
  }
}

TEST(Balance, HumansJoiningAndLeavingMidMatch) {
  World w;
  StartOnArena(w, Config(kModeTdm, 4));
  w.BalanceBots();
  ASSERT_EQ(Bots(w, 0), 4);
  ASSERT_EQ(Bots(w, 1), 4);
  RunFor(w, 1);
  // Bot 2 (team 0) is dead: it is the one that makes room for a human of team 0.
  w.Kill(5, 2, 1, false);
  const int h = w.AddHuman("Ayse", 0);
  EXPECT_EQ(h, 8);
  w.BalanceBots();
  EXPECT_EQ(Bots(w, 0), 3);
  EXPECT_EQ(Bots(w, 1), 4);
  EXPECT_FALSE(w.players[2].active);
  EXPECT_TRUE(w.players[0].active);

  // The human leaves: a new bot takes the lowest free slot and the next name.
  w.RemovePlayer(h);
  w.BalanceBots();
  EXPECT_EQ(Bots(w, 0), 4);
  EXPECT_TRUE(w.players[2].active);
  EXPECT_STREQ(w.players[2].name, "Bot Yigit");
  EXPECT_EQ(w.botsMade, 9);

  // Free-for-all: surplus bots go regardless of team, the living lowest id first.
  World f;
  StartOnArena(f, Config(kModeFfa, 2));
  f.BalanceBots();
  ASSERT_EQ(Bots(f, -1), 4);
  f.AddHuman("x", -1);
  f.BalanceBots();
  EXPECT_EQ(Bots(f, -1), 3);
  EXPECT_FALSE(f.players[0].active);
}

TEST(Balance, BotsAreNamedInOrderWithValidGearAndLevels) {
  World w;
  StartOnArena(w, Config(kModeFfa, 16));
  w.BalanceBots();
  ASSERT_EQ(Bots(w, -1), 32);
  for (int i = 0; i < 32; i++) {
    const Player& b = w.players[i];
    EXPECT_EQ(std::string(b.name), std::string("Bot ") + kBotNames[i % 22]);
    EXPECT_GE(b.level, 1);
    EXPECT_LE(b.level, 35);
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(kGuns[b.loadout[j]].slot, j);
      EXPECT_EQ(kSkins[b.skin[j]].slot, j);
      EXPECT_EQ(b.ammo[j], kGuns[b.loadout[j]].mag);
    }
    EXPECT_EQ(b.loadout[3], kKnife);
    EXPECT_TRUE(b.alive);
  }
  // Teams alternate so that the slots stay balanced.
  EXPECT_EQ(w.CountTeam(0, false), 16);
  EXPECT_EQ(w.AddBot(0), -1);
}

TEST(Balance, AHumanInAFullMatchReplacesABot) {
  struct Case {
    const char* what;
    int mode;
    int deadBot;  // -1 none
    int team;
    int expected;
  } cases[] = {
      {"a dead bot first", kModeFfa, 9, -1, 9},
      {"else the lowest id", kModeFfa, -1, 1, 0},
      {"team deathmatch: only a bot of the joining team", kModeTdm, 4, 1, 1},
      {"team deathmatch: a dead one of that team", kModeTdm, 7, 1, 7},
  };
  for (const Case& c : cases) {
    World w;
    StartOnArena(w, Config(c.mode, 16));
    w.BalanceBots();
    // In team deathmatch the even ids are team 0.
    if (c.mode == kModeTdm)
      for (Player& p : w.players) p.team = p.id % 2;
    if (c.deadBot >= 0) w.Kill(c.deadBot, c.deadBot, kCauseZone, false);
    EXPECT_EQ(w.AddHuman("Mehmet", c.team), c.expected) << c.what;
    const Player& p = w.players[c.expected];
    EXPECT_FALSE(p.bot) << c.what;
    EXPECT_TRUE(p.alive) << c.what;
    EXPECT_EQ(p.kills + p.deaths, 0) << c.what;
    EXPECT_STREQ(p.name, "Mehmet") << c.what;
  }

  // No bot left to replace.
  World w;
  StartOnArena(w, Config(kModeFfa, 16));
  for (int i = 0; i < 32; i++) ASSERT_EQ(w.AddHuman("h", -1), i);
  EXPECT_EQ(w.AddHuman("h", -1), -1);
}

TEST(Balance, TeamDeathmatchHoldsSixteenHumansASide) {
  World w;
  StartOnArena(w, Config(kModeTdm, 16));
  for (int i = 0; i < 16; i++) ASSERT_GE(w.AddHuman("h", 0), 0);
  EXPECT_EQ(w.CountTeam(0, true), 16);
  // The seventeenth asking for team 0 plays for team 1.
  const int id = w.AddHuman("late", 0);
  ASSERT_GE(id, 0);
  EXPECT_EQ(w.players[id].team, 1);
  for (int i = 0; i < 15; i++) ASSERT_GE(w.AddHuman("h", 1), 0);
  EXPECT_EQ(w.AddHuman("one more", 0), -1);
  EXPECT_EQ(w.AddHuman("one more", -1), -1);
}

TEST(Balance, AutomaticTeamChoiceJoinsTheSideWithFewerHumans) {
  World w;
  StartOnArena(w, Config(kModeTdm, 5));
  w.AddHuman("a", 1);
  w.AddHuman("b", 1);
  w.AddHuman("c", 0);
  EXPECT_EQ(w.players[w.AddHuman("d", -1)].team, 0);
  // Equal sides: either, and a team number out of range counts as no choice.
  const int e = w.AddHuman("e", 7);
  EXPECT_TRUE(w.players[e].team == 0 || w.players[e].team == 1);
}

// ---- Admitting, removing, loadouts ----------------------------------------------------

TEST(Players, NamesAreCleaned) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Zeynep", "Zeynep"},
      {"", "Oyuncu"},
      {nullptr, "Oyuncu"},
      {"\n\t\x1b", "Oyuncu"},
      {"\x1b[31mKirmizi\x7f", "[31mKirmizi"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmno"},
      // Eight two-byte letters: the eighth would be cut in half, so it goes whole.
      {"\xc3\x87\xc3\x87\xc3\x87\xc3\x87\xc3\x87\xc3\x87\xc3\x87\xc3\x87",
       "\xc3\x87\xc3\x87\xc3\x87\xc3\x87\xc3\x87\xc3\x87\xc3\x87"},
      {"a\x01" "bcdefghijklmnop", "abcdefghijklmno"},
  };
  World w;
  StartOnArena(w, Config(kModeFfa, 16));
  for (const Case& c : cases) {
    const int id = w.AddHuman(c.in, -1);
    ASSERT_GE(id, 0);
    EXPECT_STREQ(w.players[id].name, c.out) << (c.in ? c.in : "(null)");
    EXPECT_LE(std::strlen(w.players[id].name), 15u);
  }
}

TEST(Players, OutOfRangeIdsAreIgnored) {
  World w;
  StartOnArena(w, Config(kModeTdm, 2));
  w.BalanceBots();
  World before = w;
  const uint8_t guns[3] = {3, 5, 13};
  for (int id : {-1, -32, 32, 33, 1 << 30}) {
    w.RemovePlayer(id);
    w.SetLoadout(id, guns);
  }
  w.SetLoadout(0, nullptr);
  for (int i = 0; i < kMaxPlayers; i++) {
    EXPECT_EQ(w.players[i].active, before.players[i].active);
    EXPECT_EQ(0, std::memcmp(w.players[i].loadout, before.players[i].loadout, 4));
  }
}

TEST(Players, RemovingAPlayerInAVehicleLeavesItQuietly) {
  World w;
  StartOnArena(w, Config(kModeTdm, 2));
  const int id = w.AddHuman("r", 0);
  Vehicle& car = w.vehicles[3];
  car.active = 1;
  car.seats[1] = static_cast<int8_t>(id);
  w.players[id].vehicle = 3;
  w.players[id].seat = 1;
  w.history.clear();
  w.RemovePlayer(id);
  EXPECT_FALSE(w.players[id].active);
  EXPECT_EQ(car.seats[1], -1);
  EXPECT_EQ(CountEvents(w, kEvVehicleSeat), 0);
}

TEST(Players, LoadoutsKeepEachGunInItsSlot) {
  struct Case {
    int mode;
    uint8_t in[3];
    uint8_t out[3];
  } cases[] = {
      {kModeTdm, {3, 5, 13}, {3, 5, 13}},
      {kModeTdm, {1, 2, 0}, {0, 1, 2}},       // guns of other slots become the defaults
      {kModeFfa, {16, 200, 255}, {0, 1, 2}},  // beyond the table
      {kModeTdm, {15, 15, 15}, {0, 1, 2}},    // the knife has its own slot
  };
  for (const Case& c : cases) {
    World w;
    StartOnArena(w, Config(c.mode));
    const int id = w.AddHuman("l", 0);
    Player& p = w.players[id];
    p.reloadT = 1;
    w.SetLoadout(id, c.in);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(p.loadout[i], c.out[i]) << i;
      EXPECT_EQ(p.ammo[i], kGuns[c.out[i]].mag) << i;
    }
    EXPECT_EQ(p.loadout[3], kKnife);
    EXPECT_EQ(p.ammo[3], 0);
    EXPECT_EQ(p.reloadT, 0);
  }

  // Gun game: a loadout given after the spawn leaves the ladder's gun in hand.
  World g;
  StartOnArena(g, Config(kModeGg));
  const int id = g.AddHuman("g", 0);
  const uint8_t mine[3] = {4, 6, 13};
  g.SetLoadout(id, mine);
  EXPECT_EQ(g.players[id].slot, 0);
  EXPECT_EQ(g.players[id].loadout[0], kGgLadder[0]);
  EXPECT_EQ(g.players[id].ammo[0], kGuns[kGgLadder[0]].mag);

  // Battle royale: guns arrive with empty magazines.
  World b;
  b.cfg.mode = kModeBr;
  b.players[4].active = 1;
  b.SetLoadout(4, mine);
  EXPECT_EQ(b.players[4].loadout[1], 6);
  EXPECT_EQ(b.players[4].ammo[1], 0);
}

// ---- Starting a match -----------------------------------------------------------------

TEST(Init, ConfigurationIsBroughtIntoRange) {
  struct Case {
    const char* what;
    GameConfig in;
    int teamSize, killLimit, timeLimit, botSkill, map, mode;
  };
  auto cfg = [](int teamSize, int killLimit, int timeLimit, int botSkill, int map, int mode) {
    GameConfig c;
    c.teamSize = teamSize;
    c.killLimit = killLimit;
    c.timeLimit = timeLimit;
    c.botSkill = botSkill;
    c.map = map;
    c.mode = mode;
    return c;
  };
  const Case cases[] = {
      {"as offered", cfg(5, 30, 600, 1, 3, 1), 5, 30, 600, 1, 3, 1},
      {"zero team, limits and skill", cfg(0, 0, 0, 0, 0, 0), 1, 1, 1, 0, 0, 0},
      {"negative everything", cfg(-4, -1, -600, -2, -1, -3), 1, 1, 1, 0, 0, 0},
      {"too big everything", cfg(99, 2000000000, 2000000000, 9, 9, 4), 16, 100000, 100000, 2,
       0, 0},
      {"the background match's limits", cfg(3, 100000, 100000, 1, 2, 0), 3, 100000, 100000, 1,
       2, 0},
  };
  for (const Case& c : cases) {
    World w;
    w.Init(c.in, 0);
    EXPECT_EQ(w.cfg.teamSize, c.teamSize) << c.what;
    EXPECT_EQ(w.cfg.killLimit, c.killLimit) << c.what;
    EXPECT_EQ(w.cfg.timeLimit, c.timeLimit) << c.what;
    EXPECT_EQ(w.cfg.botSkill, c.botSkill) << c.what;
    EXPECT_EQ(w.cfg.map, c.map) << c.what;
    EXPECT_EQ(w.map.id, c.map) << c.what;
    EXPECT_EQ(w.cfg.mode, c.mode) << c.what;
    EXPECT_FLOAT_EQ(w.timeLeft, static_cast<float>(c.timeLimit)) << c.what;
  }
  // A room name without its terminating zero gets one.
  GameConfig c;
  std::memset(c.roomName, 'x', sizeof c.roomName);
  World w;
  w.Init(c, 0);
  EXPECT_EQ(std::strlen(w.cfg.roomName), sizeof c.roomName - 1);
}

TEST(Init, StartsFromNothingButKeepsTheRoleOfTheWorld) {
  World w;
  StartOnArena(w, Config(kModeFfa, 3, 2));
  w.BalanceBots();
  RunFor(w, 1);
  w.SpawnDrop(0, 1, {});
  w.loot.push_back(LootItem{});
  w.vehicles[2].active = 1;
  w.EndMatch();
  w.localId = 5;
  w.predictLocal = false;

  w.Init(Config(kModeTdm, 4), 0);
  for (const Player& p : w.players) EXPECT_FALSE(p.active);
  for (const DroppedItem& d : w.drops) EXPECT_FALSE(d.active);
  EXPECT_FALSE(w.vehicles[2].active);
  EXPECT_TRUE(w.loot.empty());
  EXPECT_TRUE(w.events.empty());
  EXPECT_TRUE(w.history.empty());
  EXPECT_FALSE(w.matchOver);
  EXPECT_EQ(w.winner, -1);
  EXPECT_EQ(w.clock, 0);
  EXPECT_EQ(w.nextEventSeq, 1);
  EXPECT_EQ(w.botsMade, 0);
  EXPECT_EQ(w.localId, 5);
  EXPECT_FALSE(w.predictLocal);
  EXPECT_FALSE(w.remote);
  w.BalanceBots();
  EXPECT_STREQ(w.players[0].name, "Bot Kaan");
}

TEST(Init, SeedComesFromTheClockInMillisecondsOf64Bits) {
  const double saved = g_fakeClock;
  struct Case {
    double clock;
    uint32_t seed;
  } cases[] = {
      {1.0, 1000u ^ 0x0CE1F51Bu},
      // Weeks of uptime: the count passes 2^32 ms and wraps, it does not overflow.
      {5000000.0, static_cast<uint32_t>(5000000000ull) ^ 0x0CE1F51Bu},
      // The millisecond count that gives zero is replaced.
      {static_cast<double>(0x0CE1F51Bu) / 1000.0 + 0.0000001, 12345u},
      // A clock set beyond any count still starts a match.
      {1e300, 0x0CE1F51Bu},
  };
  for (const Case& c : cases) {
    g_fakeClock = c.clock;
    World w;
    w.Init(Config(kModeTdm), 0);
    EXPECT_EQ(w.rng.s, c.seed) << c.clock;
  }
  g_fakeClock = saved;
}

// ---- Spawning -------------------------------------------------------------------------

TEST(Spawn, TheSpotFarthestFromEnemiesAndFreeOfBodiesWins) {
  World w;
  StartOnArena(w, Config(kModeTdm));
  w.map.spawns[0] = {{{0, 0, 20}, 0}, {{0, 0, -20}, 1.0f}};
  // Players stand directly: an enemy near the second spot.
  Player& enemy = w.players[w.AddHuman("e", 1)];
  enemy.pos = {0, 0, -17};
  const int me = w.AddHuman("me", 0);
  for (int i = 0; i < 20; i++) {
    w.SpawnPlayer(w.players[me]);
    EXPECT_EQ(w.players[me].pos.z, 20);
  }
  // A teammate standing on the first spot rules it out; teammates do not count as
  // danger, so the second is taken although the enemy is near.
  Player& mate = w.players[w.AddHuman("m", 0)];
  mate.pos = {0.5f, 0, 20};
  w.SpawnPlayer(w.players[me]);
  EXPECT_EQ(w.players[me].pos.z, -20);
  EXPECT_FLOAT_EQ(w.players[me].yaw, 1.0f);
  EXPECT_FLOAT_EQ(w.players[me].cmd.yaw, 1.0f);
  // A teammate 1.5 m from the first spot: harmless in team deathmatch, but in
  // free-for-all everybody is an enemy.
  mate.pos = {0, 0, 21.5f};
  enemy.pos = {0, 0, -40};
  w.SpawnPlayer(w.players[me]);
  EXPECT_EQ(w.players[me].pos.z, 20);
  w.cfg.mode = kModeFfa;
  w.SpawnPlayer(w.players[me]);
  EXPECT_EQ(w.players[me].pos.z, -20);
}

TEST(Spawn, ANewLifeStartsClean) {
  World w;
  StartOnArena(w, Config(kModeTdm));
  Player& p = w.players[w.AddHuman("p", 0)];
  p.hp = 3;
  p.armor = 50;
  p.helmet = 1;
  p.vel = {3, 4, 5};
  p.crouch = 1;
  p.kickPitch = 0.2f;
  p.burst = 7;
  p.ammo[1] = 2;
  p.slot = 0;
  p.cmd.fire = 1;
  p.cmd.reloads = 9;
  p.seenReload = 9;
  p.path.push_back({1, 0, 1});
  p.target = 4;
  p.sprintRecover = 0.2f;
  w.history.clear();
  w.SpawnPlayer(p);
  EXPECT_TRUE(p.alive);
  EXPECT_EQ(p.hp, 100);
  EXPECT_EQ(p.armor, 0);
  EXPECT_EQ(p.helmet, 0);
  EXPECT_EQ(Length(p.vel), 0);
  EXPECT_EQ(p.crouch, 0);
  EXPECT_EQ(p.kickPitch, 0);
  EXPECT_EQ(p.burst, 0);
  EXPECT_EQ(p.ammo[1], 30);
  EXPECT_EQ(p.slot, 1);
  EXPECT_EQ(p.cmd.slot, 1);
  EXPECT_EQ(p.cmd.fire, 0);
  EXPECT_EQ(p.cmd.reloads, p.seenReload);
  EXPECT_TRUE(p.path.empty());
  EXPECT_EQ(p.target, -1);
  EXPECT_FLOAT_EQ(p.fireCd, 0.4f);
  EXPECT_FLOAT_EQ(p.spawnProt, 1.5f);
  EXPECT_EQ(p.prevPos.z, p.pos.z);
  ASSERT_EQ(CountEvents(w, kEvSpawn), 1);
  EXPECT_EQ(w.history[0].a, p.id);
  EXPECT_EQ(w.history[0].p0.x, p.pos.x);
}

TEST(Spawn, BattleRoyaleBoardsTheAircraftOrWaitsForTheNextMatch) {
  // The rules of the mode on the unbuilt map, without the island.
  World w;
  w.cfg.mode = kModeBr;
  w.planePos = {-300, 260, 10};
  w.planeYaw = 0.7f;
  w.brPhase = 1;
  const int a = w.AddHuman("early", -1);
  const Player& p = w.players[a];
  EXPECT_TRUE(p.alive);
  EXPECT_EQ(p.air, 1);
  EXPECT_EQ(p.pos.x, -300);
  EXPECT_FLOAT_EQ(p.yaw, 0.7f);
  EXPECT_EQ(p.slot, 3);
  EXPECT_EQ(p.owned, 0);
  EXPECT_GE(p.dropAt, 0.1f);
  EXPECT_LT(p.dropAt, 0.95f);
  EXPECT_EQ(CountEvents(w, kEvSpawn), 1);

  // After the aircraft has passed a newcomer waits, dead, however long it takes.
  w.brPhase = 2;
  const int b = w.AddHuman("late", -1);
  const Player& q = w.players[b];
  EXPECT_FALSE(q.alive);
  EXPECT_EQ(q.place, 2);
  EXPECT_EQ(CountEvents(w, kEvSpawn), 1);
  for (int i = 0; i < 60 * 60; i++) w.PlayerTick(w.players[b], kDt);
  EXPECT_FALSE(q.alive);
}

// ---- Timers ---------------------------------------------------------------------------

TEST(Timers, RespawnAfterThreeSeconds) {
  World w;
  StartOnArena(w, Config(kModeTdm));
  const int a = w.AddHuman("a", 0);
  const int b = w.AddHuman("b", 1);
  RunFor(w, 2);
  w.Kill(b, a, 1, false);
  const Player& p = w.players[a];
  RunFor(w, 0.35f);
  EXPECT_FLOAT_EQ(p.deathT, 1);
  RunFor(w, 2.6f);
  EXPECT_FALSE(p.alive);
  w.history.clear();
  RunFor(w, 0.1f);
  EXPECT_TRUE(p.alive);
  EXPECT_EQ(CountEvents(w, kEvSpawn, a), 1);
  EXPECT_EQ(p.pos.z, 12);
}

TEST(Timers, SpawnProtectionLastsOneAndAHalfSeconds) {
  World w;
  StartOnArena(w, Config(kModeTdm));
  const Player& p = w.players[w.AddHuman("a", 0)];
  RunFor(w, 1.45f);
  EXPECT_GT(p.spawnProt, 0);
  RunFor(w, 0.1f);
  EXPECT_EQ(p.spawnProt, 0);
}

TEST(Timers, NoShotForFourTenthsOfASecondAfterASpawnOrASwitch) {
  World w;
  StartOnArena(w, Config(kModeTdm));
  const int a = w.AddHuman("a", 0);
  Player& p = w.players[a];
  p.cmd.fire = 1;  // the rifle is automatic: held from the first tick
  RunFor(w, 0.38f);
  EXPECT_EQ(CountEvents(w, kEvShot, a), 0);
  RunFor(w, 0.05f);
  EXPECT_EQ(CountEvents(w, kEvShot, a), 1);

  // A switch in the middle of a reload cancels it and holds the next shot back.
  p.cmd.fire = 0;
  p.cmd.reloads++;
  RunFor(w, 0.5f);
  ASSERT_GT(p.reloadT, 0);
  p.cmd.slot = 0;
  w.Update(kDt);
  EXPECT_EQ(p.slot, 0);
  EXPECT_EQ(p.reloadT, 0);
  EXPECT_NEAR(p.fireCd, 0.4f - kDt, 1e-5f);
  EXPECT_EQ(p.ammo[1], 29);
  // And back to the rifle, trigger held.
  RunFor(w, 1);
  w.history.clear();
  p.cmd.slot = 1;
  p.cmd.fire = 1;
  RunFor(w, 0.38f);
  EXPECT_EQ(CountEvents(w, kEvShot, a), 0);
  RunFor(w, 0.05f);
  EXPECT_EQ(CountEvents(w, kEvShot, a), 1);
}

// ---- The player step ------------------------------------------------------------------

// A player standing alone on the unbuilt map, ready to shoot.
struct Solo {
  World w;
  Player& p;
  explicit Solo(int mode = kModeTdm) : p(w.players[0]) {
    w.cfg.mode = mode;
    p.active = 1;
    p.alive = 1;
    p.id = 0;
    p.cmd.yaw = 0;
  }
  int Shots() const { return CountEvents(w, kEvShot, 0); }
  void Tick(int n = 1) {
    for (int i = 0; i < n; i++) w.PlayerTick(p, kDt);
  }
};

TEST(PlayerStep, WhatHoldsTheTriggerBack) {
  struct Case {
    const char* what;
    int mode;
    void (*setup)(Player&, World&);
    bool shot;
    bool reloads;
  } cases[] = {
      {"nothing", kModeTdm, [](Player&, World&) {}, true, false},
      {"sprinting", kModeTdm, [](Player& p, World&) { p.cmd.sprint = 1, p.cmd.forward = 1; },
       false, false},
      {"just stopped sprinting", kModeTdm, [](Player& p, World&) { p.sprintRecover = 0.1f; },
       false, false},
      {"healing", kModeTdm, [](Player& p, World&) { p.healT = 1; }, false, false},
      {"reloading", kModeTdm, [](Player& p, World&) { p.reloadT = 1; }, false, false},
      {"cooling down", kModeTdm, [](Player& p, World&) { p.fireCd = 0.05f; }, false, false},
      {"empty magazine", kModeTdm, [](Player& p, World&) { p.ammo[1] = 0; }, false, true},
      {"match over", kModeTdm, [](Player&, World& w) { w.matchOver = true; }, false, false},
      {"in a vehicle", kModeTdm,
       [](Player& p, World& w) {
         w.vehicles[0].active = 1;
         p.vehicle = 0;
       },
       false, false},
      {"battle royale, gun carried", kModeBr, [](Player& p, World&) { p.owned = 2; }, true,
       false},
      {"battle royale, slot not carried", kModeBr, [](Player& p, World&) { p.owned = 5; },
       false, false},
      {"battle royale, empty, spare bullets", kModeBr,
       [](Player& p, World&) {
         p.owned = 2;
         p.ammo[1] = 0;
         p.reserve[1] = 5;
       },
       false, true},
      {"battle royale, empty, nothing spare", kModeBr,
       [](Player& p, World&) {
         p.owned = 2;
         p.ammo[1] = 0;
       },
       false, false},
      {"battle royale, in the aircraft", kModeBr,
       [](Player& p, World&) {
         p.owned = 2;
         p.air = 1;
       },
       false, false},
  };
  for (const Case& c : cases) {
    Solo s(c.mode);
    s.p.cmd.fire = 1;
    c.setup(s.p, s.w);
    const float reloadBefore = s.p.reloadT;
    s.Tick();
    EXPECT_EQ(s.Shots(), c.shot ? 1 : 0) << c.what;
    EXPECT_EQ(s.p.reloadT > 0 && reloadBefore <= 0, c.reloads) << c.what;
  }
}

TEST(PlayerStep, SemiAutomaticGunFiresOncePerPress) {
  Solo s;
  s.p.slot = s.p.cmd.slot = 0;  // the pistol
  s.p.cmd.fire = 1;
  s.Tick(120);
  EXPECT_EQ(s.Shots(), 1);
  EXPECT_EQ(s.p.ammo[0], 12);
  // Released and pressed again during the cool-down: that shot is lost, even held.
  s.p.cmd.fire = 0;
  s.Tick();
  s.p.cmd.fire = 1;
  s.Tick();
  s.p.cmd.fire = 0;
  s.Tick();
  s.p.cmd.fire = 1;
  s.Tick();
  EXPECT_EQ(s.Shots(), 2);
  s.p.cmd.fire = 0;
  s.Tick();
  s.p.cmd.fire = 1;
  s.Tick();
  EXPECT_EQ(s.Shots(), 2);
  s.Tick(60);
  EXPECT_EQ(s.Shots(), 2);
  // An automatic gun keeps firing while held.
  s.p.cmd.slot = 1;
  s.Tick(90);
  EXPECT_GE(s.Shots(), 2 + 9);
  EXPECT_EQ(30 - s.p.ammo[1], s.Shots() - 2);
}

TEST(PlayerStep, PressCountersActOncePerChange) {
  Solo s;
  Player& p = s.p;
  // A press with a full magazine is taken and does nothing.
  p.cmd.reloads = 1;
  s.Tick();
  EXPECT_EQ(p.reloadT, 0);
  EXPECT_EQ(p.seenReload, 1);
  p.ammo[1] = 10;
  s.Tick(200);
  EXPECT_EQ(p.reloadT, 0);
  EXPECT_EQ(p.ammo[1], 10);
  // A new press reloads once: 2.2 s for the rifle, then the magazine is full.
  p.cmd.reloads = 2;
  s.Tick();
  EXPECT_NEAR(p.reloadT, 2.2f - kDt, 1e-5f);
  s.Tick(135);
  EXPECT_EQ(p.reloadT, 0);
  EXPECT_EQ(p.ammo[1], 30);
  p.ammo[1] = 10;
  s.Tick(200);
  EXPECT_EQ(p.ammo[1], 10);
  // The counter wraps: 255 then 0 is a press.
  p.seenReload = 255;
  p.cmd.reloads = 0;
  s.Tick();
  EXPECT_GT(p.reloadT, 0);
  // Pressing during a reload does not queue a second one.
  p.cmd.reloads = 1;
  s.Tick(140);
  EXPECT_EQ(p.ammo[1], 30);
  p.ammo[1] = 10;
  s.Tick(200);
  EXPECT_EQ(p.ammo[1], 10);
  // Outside battle royale the other counters are only remembered.
  p.cmd.uses = 4;
  p.cmd.heals = 5;
  p.cmd.drops = 6;
  s.Tick();
  EXPECT_EQ(p.seenUse, 4);
  EXPECT_EQ(p.seenHeal, 5);
  EXPECT_EQ(p.seenDrop, 6);
}

TEST(PlayerStep, WeaponSwitchingByMode) {
  struct Case {
    const char* what;
    int mode;
    uint8_t owned;
    int from, wish, to;
  } cases[] = {
      {"free switching", kModeTdm, 7, 1, 0, 0},
      {"to the knife", kModeFfa, 7, 1, 3, 3},
      {"no such slot", kModeTdm, 7, 1, 9, 1},
      {"gun game: the knife", kModeGg, 7, 0, 3, 0},
      {"gun game: another gun", kModeGg, 7, 0, 1, 0},
      {"battle royale: a carried gun", kModeBr, 2, 3, 1, 1},
      {"battle royale: a slot not carried", kModeBr, 2, 1, 0, 1},
      {"battle royale: the knife", kModeBr, 2, 1, 3, 3},
      {"battle royale: nothing carried", kModeBr, 0, 3, 2, 2},
  };
  for (const Case& c : cases) {
    Solo s(c.mode);
    s.p.owned = c.owned;
    s.p.slot = c.from;
    s.p.cmd.slot = static_cast<uint8_t>(c.wish);
    s.Tick();
    EXPECT_EQ(s.p.slot, c.to) << c.what;
    EXPECT_EQ(s.p.fireCd > 0, c.to != c.from) << c.what;
    if (c.mode == kModeGg) {
      EXPECT_EQ(s.p.cmd.slot, c.from) << c.what;
    }
  }
}

TEST(PlayerStep, BattleRoyaleReloadsFromSpareBulletsAndHeals) {
  Solo s(kModeBr);
  Player& p = s.p;
  p.owned = 2;
  p.ammo[1] = 3;
  p.reserve[1] = 10;
  p.cmd.reloads = 1;
  s.Tick(140);
  EXPECT_EQ(p.ammo[1], 13);
  EXPECT_EQ(p.reserve[1], 0);
  // Nothing spare: the press is taken and nothing happens.
  p.cmd.reloads = 2;
  s.Tick();
  EXPECT_EQ(p.reloadT, 0);

  // A medkit takes three seconds and heals fully; a bandage adds 25, only below 75.
  p.hp = 50;
  p.medkits = 1;
  p.bandages = 2;
  p.cmd.heals = 1;
  s.Tick(170);
  EXPECT_EQ(p.hp, 50);
  s.Tick(15);
  EXPECT_EQ(p.hp, 100);
  EXPECT_EQ(p.medkits, 0);
  p.hp = 80;
  p.cmd.heals = 2;
  s.Tick();
  EXPECT_EQ(p.healT, 0);
  p.hp = 60;
  p.cmd.heals = 3;
  s.Tick(115);
  EXPECT_EQ(p.hp, 85);
  EXPECT_EQ(p.bandages, 1);
  // Walking off breaks the heal and keeps the bandage.
  p.hp = 40;
  p.cmd.heals = 4;
  p.cmd.forward = 1;
  s.Tick(60);
  EXPECT_EQ(p.healT, 0);
  EXPECT_EQ(p.hp, 40);
  EXPECT_EQ(p.bandages, 1);
}

TEST(PlayerStep, SprintingHoldsTheGunDownAQuarterSecondAfter) {
  Solo s;
  Player& p = s.p;
  p.cmd.forward = 1;
  p.cmd.sprint = 1;
  s.Tick(30);
  EXPECT_TRUE(p.sprinting);
  EXPECT_GT(HLength(p.vel), 7);
  p.cmd.sprint = 0;
  p.cmd.fire = 1;
  s.Tick();
  EXPECT_FALSE(p.sprinting);
  EXPECT_NEAR(p.sprintRecover, 0.25f - kDt, 1e-5f);
  s.Tick(13);
  EXPECT_EQ(s.Shots(), 0);
  s.Tick(2);
  EXPECT_EQ(s.Shots(), 1);
}

TEST(PlayerStep, HostileAnglesInACommand) {
  struct Case {
    float yaw, pitch;
    float wantYaw, wantPitch;  // NaN: whatever the wrap gives, but in range
  } cases[] = {
      {1.25f, -0.3f, 1.25f, -0.3f},
      {-kPi, 1.5f, -kPi, 1.5f},
      {7.0f, 2.0f, 7.0f - 2 * kPi, 1.5f},
      {-20.0f, -9.0f, -20.0f + 6 * kPi, -1.5f},
      {1e30f, 1e30f, kNaN, 1.5f},
      {-3.4e38f, -3.4e38f, kNaN, -1.5f},
      {1e-40f, -1e-40f, 1e-40f, -1e-40f},
      {kNaN, kNaN, 0.5f, 0.25f},  // ignored: the view stays where it was
      {kInf, -kInf, 0.5f, 0.25f},
  };
  for (const Case& c : cases) {
    Solo s;
    s.p.yaw = 0.5f;
    s.p.pitch = 0.25f;
    s.p.cmd.yaw = c.yaw;
    s.p.cmd.pitch = c.pitch;
    s.p.cmd.forward = 1;
    s.Tick();
    EXPECT_GE(s.p.yaw, -kPi) << c.yaw;
    EXPECT_LE(s.p.yaw, kPi) << c.yaw;
    if (!std::isnan(c.wantYaw)) {
      EXPECT_NEAR(s.p.yaw, c.wantYaw, 1e-5f) << c.yaw;
    }
    EXPECT_EQ(s.p.pitch, c.wantPitch) << c.pitch;
    EXPECT_TRUE(std::isfinite(s.p.pos.x) && std::isfinite(s.p.pos.z)) << c.yaw;
    EXPECT_TRUE(std::isfinite(s.p.vel.x) && std::isfinite(s.p.vel.z)) << c.yaw;
  }
}

// ---- The background match -------------------------------------------------------------

TEST(Background, SixBotsPlayOnASmallArena) {
  LoadAllModels("no-models-folder");
  World w;
  w.remote = true;  // as left behind by a client session
  ResetBgWorld(w);
  EXPECT_FALSE(w.remote);
  EXPECT_LT(w.cfg.map, 4);
  EXPECT_EQ(Bots(w, 0), 3);
  EXPECT_EQ(Bots(w, 1), 3);
  EXPECT_EQ(w.CountHumans(), 0);
  // The bots play it: every one leaves its spawn, and they shoot at each other.
  Vec3 spawn[kMaxPlayers];
  float farthest[kMaxPlayers] = {};
  for (int i = 0; i < kMaxPlayers; i++) spawn[i] = w.players[i].pos;
  int shots = 0;
  for (int t = 0; t < 30 * 60; t++) {
    w.Update(kDt);
    shots += CountEvents(w, kEvShot);
    w.history.clear();
    for (int i = 0; i < kMaxPlayers; i++) {
      const Player& p = w.players[i];
      if (!p.active) continue;
      ASSERT_GE(p.pos.x, w.map.minX);
      ASSERT_LE(p.pos.x, w.map.maxX);
      farthest[i] = std::max(farthest[i], HLength(p.pos - spawn[i]));
    }
  }
  EXPECT_NEAR(w.clock, 30, 1e-3);
  for (int i = 0; i < kMaxPlayers; i++)
    if (w.players[i].active) {
      EXPECT_GT(farthest[i], 5) << i;
    }
  EXPECT_GT(shots, 10);
}

// ---- Random input on full worlds ------------------------------------------------------

// Mostly ordinary values within scale, now and then one that no honest client sends.
float Wild(Rng& r, float scale) {
  static const float kOdd[] = {0, 1e30f, -1e30f, 3.4e38f, -3.4e38f, 1e-40f, -1e-45f, kNaN, kInf,
                               -kInf, 1000, -1000};
  if (r.Pick(8) == 0) return kOdd[r.Pick(sizeof kOdd / sizeof kOdd[0])];
  return (r.F() * 2 - 1) * scale;
}

TEST(Property, RandomCommandsKeepEveryBodyInsideAndFinite) {
  // The larger maps are built of models: without them they would be empty fields.
  ASSERT_GT(LoadAllModels("no-models-folder"), 0);
  const double saved = g_fakeClock;
  g_fakeClock = 77;
  // Modes and maps in turn; half the players humans with random commands, half bots.
  const int setups[][2] = {{kModeTdm, 0}, {kModeFfa, 3}, {kModeGg, 5}, {kModeTdm, 7}};
  for (const auto& setup : setups) {
    World w;
    GameConfig c = Config(setup[0], 16, 8, 40);
    c.map = setup[1];
    w.Init(c, 0);
    for (int i = 0; i < 16; i++) ASSERT_GE(w.AddHuman("r", -1), 0);
    w.BalanceBots();
    ASSERT_EQ(w.CountHumans(), 16);
    ASSERT_EQ(Bots(w, -1), 16);
    Rng r{0xC0FFEEu + static_cast<uint32_t>(setup[1])};
    int matches = 0, shots = 0, kills = 0;
    bool wasOver = false;
    for (int t = 0; t < 6000; t++) {
      for (Player& p : w.players) {
        if (!p.active || p.bot) continue;
        InputCmd& cmd = p.cmd;
        cmd.forward = Wild(r, 1);
        cmd.strafe = Wild(r, 1);
        cmd.yaw = Wild(r, 4);
        cmd.pitch = Wild(r, 0.3f);
        // Every button pattern; slot changes and counter presses now and then, so that
        // guns get the time to fire.
        const uint32_t bits = r.Next();
        cmd.fire = bits & 1;
        cmd.jump = (bits >> 1) & 1;
        cmd.aim = (bits >> 2) & 1;
        cmd.crouch = (bits >> 3) & 1;
        cmd.sprint = (bits >> 4) & 1;
        if (((bits >> 5) & 63) == 0) cmd.slot = static_cast<uint8_t>((bits >> 11) & 7);
        const auto press = [&](uint8_t& counter, int shift) {
          if (((bits >> shift) & 31) == 0) counter = static_cast<uint8_t>(counter + 1);
        };
        press(cmd.reloads, 14);
        press(cmd.uses, 19);
        press(cmd.heals, 24);
        press(cmd.drops, 27);
      }
      w.Update(kDt);
      for (const GameEvent& e : w.history) {
        shots += e.kind == kEvShot;
        kills += e.kind == kEvKill;
      }
      w.history.clear();
      if (w.matchOver && !wasOver) matches++;
      wasOver = w.matchOver;
      for (const Player& p : w.players) {
        if (!p.active) continue;
        const Vec3 q[] = {p.pos, p.vel, p.prevPos, p.curPos};
        for (const Vec3& v : q)
          ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
              << "tick " << t << " player " << p.id;
        ASSERT_GE(p.pos.x, w.map.minX) << t;
        ASSERT_LE(p.pos.x, w.map.maxX) << t;
        ASSERT_GE(p.pos.z, w.map.minZ) << t;
        ASSERT_LE(p.pos.z, w.map.maxZ) << t;
        ASSERT_GE(p.pos.y, 0) << t;
        ASSERT_LT(p.pos.y, 100) << t;
        ASSERT_TRUE(std::isfinite(p.yaw) && std::fabs(p.yaw) <= kPi + 1e-6f) << t;
        ASSERT_TRUE(std::isfinite(p.pitch) && std::fabs(p.pitch) <= 1.5f) << t;
        ASSERT_TRUE(std::isfinite(p.kickPitch) && std::isfinite(p.kickYaw)) << t;
        ASSERT_TRUE(std::isfinite(p.crouch) && std::isfinite(p.fireCd)) << t;
        ASSERT_LE(p.hp, 100) << t;
        ASSERT_GE(p.slot, 0);
        ASSERT_LE(p.slot, 3);
        for (int s = 0; s < 4; s++) {
          ASSERT_GE(p.ammo[s], 0) << t;
          ASSERT_LE(p.ammo[s], kGuns[p.loadout[s]].mag) << t;
        }
      }
      ASSERT_TRUE(std::isfinite(w.timeLeft));
    }
    // Random fire over many thousands of ticks: somebody reached a limit or the time ran out.
    EXPECT_GE(matches, 1) << "mode " << setup[0];
    EXPECT_GT(shots, 1000) << "mode " << setup[0];
    // Team deathmatch sides start too far apart for random walks to meet.
    if (setup[0] != kModeTdm) {
      EXPECT_GT(kills, 5) << "mode " << setup[0];
    }
  }
  g_fakeClock = saved;
}

}  // namespace
