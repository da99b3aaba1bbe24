// Kestrune HUD review scenes: scripted match states (a team deathmatch with its kill feed,
// damage indicators, hit marker and name tags; the battle royale with its panel, map,
// zone and prompts; death screens, end banners and the scoreboard of each mode), shared
// by the hudview tool and the HUD tests so both look at the same states.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/hud.h"
#include "sim/game.h"
#include "sim/guns.h"

// Each id indexes the names table in HudSceneName, and kHudSceneCount stays last so it counts the
// scenes. A new scene needs its name at the same position in that table and a case in
// BuildHudScene.
enum HudSceneId : int {
  kSceneTdm,
  kSceneTdmBoard,
  kSceneFfa,
  kSceneFfaBoard,
  kSceneGg,
  kSceneGgBoard,
  kSceneBr,
  kSceneBrPrompt,
  kSceneBrAir,
  kSceneBrFall,
  kSceneBrMap,
  kSceneBrVehicle,
  kSceneBrBoard,
  kSceneDeath,
  kSceneBrDeath,
  kSceneEndTdm,
  kSceneEndFfa,
  kSceneScope,
  kHudSceneCount
};

inline const char* HudSceneName(int id) {
  // The table is sized by kHudSceneCount, so a new id with no matching string leaves a null
  // pointer in its slot.
  static const char* const names[kHudSceneCount] = {
      "tdm",      "tdm-board", "ffa",      "ffa-board", "gg",      "gg-board",
      "br",       "br-prompt", "br-air",   "br-fall",   "br-map",  "br-vehicle",
      "br-board", "death",     "br-death", "end-tdm",   "end-ffa", "scope"};
  // An id out of range gives an empty name, which matches no name given with --scene.
  return id >= 0 && id < kHudSceneCount ? names[id] : "";
}

// Holds everything one picture needs. now (100) is the time each added player gets as its
// tickTime.
struct HudScene {
  World world;
  HudState hud;
  int localId = 0;
  Camera3D cam;
  bool scoped = false;
  double now = 100;
};

// A player standing at pos looking along yaw, alive, on the ground.
inline Player& SceneAddPlayer(HudScene& sc, int id, int team, const char* name, Vec3 pos,
                              float yaw) {
  Player& p = sc.world.players[id];
  // Resets the slot first, so fields left by an earlier SceneFill on the same id are cleared.
  p = Player{};
  p.active = 1;
  // Bots are told apart only by the "Bot " prefix of the name.
  p.bot = std::strncmp(name, "Bot ", 4) == 0;
  p.alive = 1;
  p.id = id;
  p.team = team;
  std::snprintf(p.name, sizeof p.name, "%s", name);
  // All three positions are the same, so any blend between them gives pos.
  p.pos = p.prevPos = p.curPos = pos;
  p.yaw = yaw;
  p.tickTime = sc.now;
  // The level spreads over 1..55 by id: id 3 gives 22, and id 8 gives 1 + 56 % 55 = 2.
  p.level = static_cast<uint8_t>(1 + (id * 7) % 55);
  return p;
}

// The first-person camera of player id (the eye, looking along its yaw and pitch).
inline void SceneEyeCamera(HudScene& sc, int id) {
  const Player& p = sc.world.players[id];
  const Vec3 eye = p.pos + Vec3{0, 1.62f, 0};
  // Yaw 0 looks along -z and yaw π along +z (sin π ≈ 0, -cos π = 1), which is why SceneTdm faces
  // its teammates with 3.14159.
  const Vec3 dir{-std::sin(p.yaw) * std::cos(p.pitch), std::sin(p.pitch),
                 -std::cos(p.yaw) * std::cos(p.pitch)};
  sc.cam.position = {eye.x, eye.y, eye.z};
  sc.cam.target = {eye.x + dir.x, eye.y + dir.y, eye.z + dir.z};
  sc.cam.up = {0, 1, 0};
  sc.cam.fovy = 59;  // a horizontal 90 degrees at 16:9
}

// Names with Turkish letters and of the full fifteen bytes among the bots.
inline const char* SceneName(int i) {
  static const char* const names[] = {
      "Oyuncu",   "Bot Kaan",       "Bot Deniz",   "Işık Öğüt", "Bot Efe",   "Bot Mert",
      "Bot Arda", "Bot Ozan",       "Şule Çağlar", "Bot Cem",   "Bot Baran", "Bot Yigit",
      "Bot Emre", "Bot Selin",      "Bot Elif",    "Bot Ece",   "Bot Derya", "Bot Burak",
      "Bot Can",  "Bot Aylin",      "Bot Tolga",   "Bot Bora",  "Bot Kerem", "Bot Umut",
      "Bot Tuna", "Uzunisimli_123", "Bot Kaan",    "Bot Deniz", "Bot Efe",   "Bot Mert",
      "Bot Arda", "Bot Ozan"};
  // The mask wraps any index onto the 32 names: id 33 reuses name 1. Some bot names repeat.
  return names[i & 31];
}

// n players with spread scores; id 0 is the local human. Team deathmatch alternates teams.
inline void SceneFill(HudScene& sc, int n, bool teams) {
  for (int i = 0; i < n; ++i) {
    // With teams, even ids (the local player among them) join team 1 and odd ids team 0.
    const int team = teams ? (i % 2 == 0 ? 1 : 0) : i % 2;
    Player& p = SceneAddPlayer(sc, i, team, SceneName(i),
                               {static_cast<float>(i % 8) * 3 - 10, 0, 20 + 2.0f * (i / 8)}, 0);
    // Scores are spread, not random. Id 1 gets 48 % 23 = 2 kills and 24 % 17 = 7 deaths. Ids 3, 8,
    // 13... are dead, so id 0 is always alive.
    p.kills = (i * 37 + 11) % 23;
    p.deaths = (i * 19 + 5) % 17;
    p.alive = i % 5 != 3;
  }
}

inline void SceneLocalRifle(Player& p) {
  p.slot = 1;
  p.loadout[0] = 3;
  p.loadout[1] = 6;
  p.loadout[2] = 13;
  p.ammo[1] = 17;
}

inline void SceneTdm(HudScene& sc) {
  World& w = sc.world;
  w.map.Build(0);
  w.cfg.mode = kModeTdm;
  w.cfg.killLimit = 50;
  w.timeLeft = 371.4f;
  w.teamScore[0] = 23;
  w.teamScore[1] = 19;
  Player& me = SceneAddPlayer(sc, 0, 1, "Oyuncu", {-5, 0, -30}, 3.14159f);
  me.hp = 64;
  SceneLocalRifle(me);
  me.kills = 12;
  me.deaths = 7;
  // Teammates ahead (the view looks along +z here) at 8, 22 and 45 m, and enemies.
  SceneAddPlayer(sc, 1, 1, "Bot Deniz", {-4, 0, -22}, 3.14159f).hp = 100;
  SceneAddPlayer(sc, 2, 1, "Işık Öğüt", {-12, 0, -9}, 3.14159f).hp = 45;
  SceneAddPlayer(sc, 3, 1, "Bot Ozan", {6, 0, 14}, 3.14159f).hp = 80;
  SceneAddPlayer(sc, 4, 0, "Bot Kaan", {2, 0, 20}, 0);
  SceneAddPlayer(sc, 5, 0, "Bot Mert", {-8, 0, 25}, 0);
  SceneEyeCamera(sc, 0);
  HudState& h = sc.hud;
  h.AddFeed("Oyuncu", "Bot Kaan", 1, 0, 6, true, 4.5f);
  h.AddFeed("Bot Mert", "Bot Deniz", 0, 1, 9, false, 4.0f);
  h.AddFeed("Bot Selin", "Bot Cem", 0, 1, 14, true, 3.5f);
  h.AddFeed("Bot Arda", "Bot Baran", 1, 0, 15, false, 3.0f);
  h.AddFeed("Işık Öğüt", "Bot Yigit", 1, 0, 12, false, 2.0f);
  h.AddFeed("Bot Kaan", "Oyuncu", 0, 1, 1, false, 0.3f);
  h.AddHurt(1.2f, 0.8f);
  h.AddHurt(-2.6f, 0.5f);
  h.hurtFlash = 0.35f;
  h.hitT = 0.15f;
  h.hitHead = true;
  h.kick = 0.01f;
  h.bannerT = 2;
  std::snprintf(h.banner, sizeof h.banner, "ÇİFT ÖLDÜRME");
  std::snprintf(h.banner2, sizeof h.banner2, "KAFADAN");
}

inline void SceneFfa(HudScene& sc) {
  World& w = sc.world;
  w.map.Build(3);
  w.cfg.mode = kModeFfa;
  w.cfg.killLimit = 30;
  w.timeLeft = 95;
  // After the fill, player 1 is given 17 kills so that someone leads the local player's 9.
  SceneFill(sc, 10, false);
  w.players[1].kills = 17;
  Player& me = w.players[0];
  me.alive = 1;
  me.kills = 9;
  me.slot = 3;
  me.spawnProt = 1.0f;
  me.hp = 100;
  SceneEyeCamera(sc, 0);
  sc.hud.crossStyle = 2;
  sc.hud.hitT = 0.3f;
  sc.hud.killMark = true;
  sc.hud.AddFeed("Oyuncu", "Bot Efe", 1, 0, 15, false, 4);
  sc.hud.AddFeed("Bot Kaan", "Oyuncu", 0, 1, 2, true, 4.6f);
}

inline void SceneGg(HudScene& sc) {
  World& w = sc.world;
  w.map.Build(1);
  w.cfg.mode = kModeGg;
  w.timeLeft = 444;
  SceneFill(sc, 10, false);
  Player& me = w.players[0];
  me.alive = 1;
  me.ggLevel = 5;  // "Fırtına"
  // The slot comes from the ladder gun's own slot, so the ammo is written to whichever slot that
  // gun uses.
  me.loadout[1] = kGgLadder[5];
  me.slot = kGuns[kGgLadder[5]].slot;
  me.ammo[me.slot] = 6;
  w.players[4].ggLevel = 9;
  SceneEyeCamera(sc, 0);
  sc.hud.crossStyle = 1;
}

// A battle royale in its zone phase on the island, the local player on foot near the
// middle with a rifle, armour and a heal running.
inline void SceneBr(HudScene& sc) {
  World& w = sc.world;
  w.map.Build(8);
  w.cfg.mode = kModeBr;
  w.brPhase = 2;
  w.brAlive = 23;
  w.zoneStage = 1;
  w.zoneTimer = 47;
  w.zoneCenter[0] = 40;
  w.zoneCenter[1] = -30;
  w.zoneRadius = 150;
  w.zoneTarget[0] = 60;
  w.zoneTarget[1] = -20;
  w.zoneTargetRadius = 70;
  // Vehicles are capped both by the map's spawns and by kMaxVehicles. The fourth one (index 3) is
  // shown as a wreck.
  for (size_t i = 0; i < w.map.vehicleSpawns.size() && i < kMaxVehicles; ++i) {
    Vehicle& v = w.vehicles[i];
    v = Vehicle{};
    v.active = 1;
    v.kind = w.map.vehicleSpawns[i].kind;
    v.pos = v.prevPos = v.curPos = w.map.vehicleSpawns[i].pos;
    v.yaw = w.map.vehicleSpawns[i].yaw;
    v.hp = v.kind == 1 ? 220 : 400;
    v.wreck = i == 3;
  }
  SceneFill(sc, 24, false);
  // This overwrites the filled player 0, so the local player's kills and gear are set again below.
  Player& me = SceneAddPlayer(sc, 0, 0, "Oyuncu", {20, 0, -10}, 0.6f);
  me.hp = 72;
  me.armor = 55;
  me.helmet = 1;
  me.medkits = 2;
  me.bandages = 4;
  me.owned = 3;
  me.loadout[0] = 3;
  me.loadout[1] = 5;
  me.slot = 1;
  me.ammo[1] = 12;
  me.reserve[1] = 60;
  me.healT = 1.2f;
  me.healKind = 1;
  me.kills = 3;
  // A gun on the ground within reach.
  LootItem gun;
  // The gun lies about 1.26 m from the player's feet horizontally (dx 1.2, dz -0.4).
  gun.kind = 0;
  gun.value = 5;
  gun.pos = {21.2f, 0.3f, -10.4f};
  w.loot.push_back(gun);
  SceneEyeCamera(sc, 0);
  // The killer "-" with a zone cause is a death with no killer.
  sc.hud.AddFeed("-", "Bot Efe", 0, 0, kCauseZone, false, 4);
  sc.hud.AddFeed("Bot Can", "Bot Tuna", 0, 0, kCauseVehicleExplosion, false, 4.5f);
  sc.hud.AddFeed("Oyuncu", "Şule Çağlar", 1, 0, 5, true, 5);
}

// Each case builds a base scene and then edits it, so sc should start from default values; hudview
// makes a new HudScene for each id.
inline void BuildHudScene(int id, HudScene& sc) {
  World& w = sc.world;
  switch (id) {
    case kSceneTdm:
      SceneTdm(sc);
      break;
    case kSceneTdmBoard:
      SceneTdm(sc);
      // A 32-player fill overwrites ids 0..31, the local player among them. The rifle is then
      // given back and the HUD reset, so only the board shows.
      SceneFill(sc, 32, true);
      SceneLocalRifle(w.players[0]);
      sc.hud = HudState{};
      sc.hud.showScores = true;
      break;
    case kSceneFfa:
      SceneFfa(sc);
      break;
    case kSceneFfaBoard:
      SceneFfa(sc);
      // The fill replaces the local player, so the FFA slot 3 is restored. The feed and hit marker
      // are kept.
      SceneFill(sc, 32, false);
      w.players[0].slot = 3;
      sc.hud.showScores = true;
      break;
    case kSceneGg:
      SceneGg(sc);
      break;
    case kSceneGgBoard:
      SceneGg(sc);
      // Rung before kills: 3 kills on rung 5 above 30 kills on rung 4.
      w.players[2].ggLevel = 5;
      w.players[2].kills = 3;
      w.players[3].ggLevel = 4;
      w.players[3].kills = 30;
      sc.hud.showScores = true;
      break;
    case kSceneBr:
      SceneBr(sc);
      break;
    case kSceneBrPrompt: {
      SceneBr(sc);
      Player& me = w.players[0];
      me.healT = 0;
      me.armor = 0;
      me.helmet = 0;
      me.hp = 30;
      me.ammo[1] = 0;
      // The loot is cleared and the motorbike placed about 2.1 m away (dx 1.5, dz -1.5), so the
      // prompt shown is the vehicle's.
      w.loot.clear();
      // A motorbike beside the player.
      Vehicle& v = w.vehicles[0];
      v.active = 1;
      v.wreck = 0;
      v.kind = 1;
      v.pos = {21.5f, 0, -11.5f};
      break;
    }
    case kSceneBrAir: {
      SceneBr(sc);
      w.brPhase = 1;
      w.planeOn = true;
      w.planeDir = {0.8f, 0, 0.6f};
      w.planeRoute = 680;
      w.planeDist = 250;
      // dir is a unit vector and 250 along a 680 route that starts 340 back puts the plane at
      // dir·(-90), that is (-72, 260, -54) with the height added.
      w.planePos = w.planeDir * (-340 + 250) + Vec3{0, 260, 0};
      Player& me = w.players[0];
      me.air = 1;
      me.pos = w.planePos;
      me.owned = 0;
      me.slot = 3;
      me.healT = 0;
      me.armor = 0;
      me.helmet = 0;
      me.medkits = me.bandages = 0;
      w.loot.clear();
      // A chase view 30 back in x, 22 back in z and 6 up, looking at the player.
      sc.cam.position = {me.pos.x - 30, me.pos.y + 6, me.pos.z - 22};
      sc.cam.target = {me.pos.x, me.pos.y, me.pos.z};
      // Empties the kill feed kept from SceneBr.
      sc.hud.feedCount = 0;
      break;
    }
    case kSceneBrFall: {
      // Starts from the air scene and changes only the fall state, position and velocity. Its
      // camera is kept as set there.
      BuildHudScene(kSceneBrAir, sc);
      Player& me = w.players[0];
      me.air = 2;
      me.pos = {-40, 180, 30};
      me.vel = {20, -46, 5};
      break;
    }
    case kSceneBrMap:
      SceneBr(sc);
      // The zone is shown moving with 23 s left, and the heal is stopped so the map is not mixed
      // with the heal bar.
      w.zoneMoving = true;
      w.zoneTimer = 23;
      w.players[0].healT = 0;
      sc.hud.mapOpen = true;
      break;
    case kSceneBrVehicle: {
      SceneBr(sc);
      Player& me = w.players[0];
      me.healT = 0;
      Vehicle& v = w.vehicles[0];
      v.active = 1;
      v.wreck = 0;
      v.kind = 0;
      v.speed = 19;
      v.hp = 260;
      // Seat 0 holds player 0 and the player's vehicle index is 0. The pair must agree, and the
      // player takes the vehicle's position.
      v.seats[0] = 0;
      me.vehicle = 0;
      me.seat = 0;
      me.pos = v.pos;
      w.loot.clear();
      break;
    }
    case kSceneBrBoard:
      SceneBr(sc);
      w.players[0].healT = 0;
      sc.hud.showScores = true;
      break;
    case kSceneDeath: {
      SceneTdm(sc);
      Player& me = w.players[0];
      me.alive = 0;
      me.hp = 0;
      // Killer 4 is Bot Kaan, an enemy in SceneTdm. The hit marker and banner are cleared so only
      // the death screen shows.
      me.killer = 4;
      me.respawnT = 2.3f;
      me.deathT = 1;
      sc.hud.hitT = 0;
      sc.hud.bannerT = 0;
      break;
    }
    case kSceneBrDeath: {
      SceneBr(sc);
      Player& me = w.players[0];
      me.alive = 0;
      me.hp = 0;
      // Killer 8 is the filled player Şule Çağlar. The huge respawn time and place 7 give the
      // battle royale's elimination screen instead of a respawn countdown.
      me.killer = 8;
      me.respawnT = 1e9f;
      me.place = 7;
      break;
    }
    case kSceneEndTdm:
      SceneTdm(sc);
      w.matchOver = true;
      // Team 1 is the local player's team, and 50 equals the kill limit set in SceneTdm.
      w.winner = 1;
      w.teamScore[1] = 50;
      sc.hud.bannerT = 0;
      break;
    case kSceneEndFfa:
      SceneFfa(sc);
      // The winner reached the kill limit.
      w.players[3].kills = w.cfg.killLimit;
      w.matchOver = true;
      w.winner = 3;
      break;
    case kSceneScope: {
      SceneTdm(sc);
      Player& me = w.players[0];
      // Slot 2 with 4 rounds in the scope, and all hurt and hit feedback cleared, so the scope
      // overlay is seen alone.
      me.slot = 2;
      me.ammo[2] = 4;
      sc.scoped = true;
      sc.hud.hitT = 0;
      sc.hud.bannerT = 0;
      sc.hud.hurtFlash = 0;
      sc.hud.hurtCount = 0;
      break;
    }
    // An unknown id leaves sc as it was given.
    default:
      break;
  }
}
