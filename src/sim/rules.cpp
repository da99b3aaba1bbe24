// Kestrune match rules: starting and restarting matches, admitting and removing players,
// filling the teams with bots, spawning, the end of a match, the order of one simulation
// step and the step of one player (switching, reloading, healing, movement, attack).
//
// Sections: tables and helpers; match start, restart and end; players and bots;
// spawning and loadouts; the step of the match; the step of a player.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "profile/skins.h"
#include "sim/bot.h"
#include "sim/game.h"
#include "sim/guns.h"
#include "sim/physics.h"

const uint8_t kGgLadder[kGgRungs] = {3, 4, 9, 10, 7, 8, 6, 1, 5, 11, 12, 13, 14};

const char* const kBotNames[kBotNameCount] = {
    "Kaan", "Deniz", "Efe",   "Mert",  "Arda", "Ozan",  "Cem",  "Baran", "Yigit", "Emre", "Selin",
    "Elif", "Ece",   "Derya", "Burak", "Can",  "Aylin", "Tolga", "Bora", "Kerem", "Umut", "Tuna",
};

namespace {

constexpr int kMapCount = 9;
constexpr int kIslandMap = 8;
constexpr int kMaxTeamSize = kMaxPlayers / 2;
constexpr int kMaxLimit = 100000;

constexpr float kNoRespawn = 1e9f;
constexpr float kSpawnProtection = 1.5f;
constexpr float kSpawnCooldown = 0.4f;   // no shot for this long after a spawn or a switch
constexpr float kSprintRecover = 0.25f;  // no shot for this long after a sprint ends
constexpr float kRestartPause = 10;
constexpr float kBrRestartPause = 14;
constexpr float kHealCancelSpeed = 4.5f;
constexpr float kMedkitTime = 3;
constexpr float kBandageTime = 1.8f;
constexpr float kViewPitchLimit = 1.5f;

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The gun in a slot; an index outside the table counts as the slot's default.
int GunIn(const Player& p, int slot) {
  const int g = p.loadout[slot];
  return g < kGunCount ? g : DefaultGun(slot);
}

bool Owns(const Player& p, int slot) { return slot >= 0 && slot < 3 && ((p.owned >> slot) & 1u); }

// A match configuration arrives from a host over the network as readily as from the
// menu, so every field is brought into the range the rules can play.
GameConfig Normalised(const GameConfig& in) {
  GameConfig c = in;
  if (c.map < 0 || c.map >= kMapCount) c.map = 0;
  if (c.mode < kModeTdm || c.mode > kModeBr) c.mode = kModeTdm;
  c.botSkill = ClampInt(c.botSkill, 0, 2);
  c.teamSize = ClampInt(c.teamSize, 1, kMaxTeamSize);
  c.killLimit = ClampInt(c.killLimit, 1, kMaxLimit);
  c.timeLimit = ClampInt(c.timeLimit, 1, kMaxLimit);
  c.roomName[sizeof c.roomName - 1] = 0;
  return c;
}

// A display name: control bytes dropped, at most 15 bytes without splitting a UTF-8
// character, the default name when nothing is left.
void CleanName(char out[16], const char* in) {
  std::string s;
  for (const char* q = in; q && *q; q++) {
    const unsigned char ch = static_cast<unsigned char>(*q);
    if (ch < 0x20 || ch == 0x7F) continue;
    s.push_back(static_cast<char>(ch));
  }
  if (s.size() > 15) {
    size_t cut = 15;
    // The first byte left out continues a character: drop that character's start too.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut--;
    s.resize(cut);
  }
  if (s.empty()) s = kDefaultPlayerName;
  std::memset(out, 0, 16);
  std::memcpy(out, s.data(), s.size());
}

// A new life forgets everything a bot was doing.
void ClearBotState(Player& p) {
  p.path.clear();
  p.pathIdx = 0;
  p.repathT = p.thinkT = p.reactT = p.lostT = p.strafeT = 0;
  p.strafeDir = 1;
  p.jitterT = p.aimOffYaw = p.aimOffPitch = 0;
  p.burstOnT = p.burstOffT = p.weaponT = p.stuckT = p.chaseT = p.stuckCount = 0;
  p.target = -1;
  p.lootT = 0;
  p.lootTarget = -1;
  p.hasSeen = p.hasGoal = p.engaged = 0;
  p.goal = p.lastSeen = p.stuckRef = Vec3{};
}

}  // namespace

// ---- Match start, restart and end -------------------------------------------------------

void World::Init(const GameConfig& config, uint32_t seed) {
  cfg = Normalised(config);
  if (cfg.mode == kModeBr) cfg.map = kIslandMap;
  map.Build(cfg.map);

  for (Player& p : players) p = Player{};
  for (Vehicle& v : vehicles) v = Vehicle{};
  for (DroppedItem& d : drops) d = DroppedItem{};
  loot.clear();
  events.clear();
  history.clear();
  nextEventSeq = 1;
  nextDropId = 1;
  clock = 0;
  teamScore[0] = teamScore[1] = 0;
  timeLeft = static_cast<float>(cfg.timeLimit);
  matchOver = false;
  winner = -1;
  restartT = 0;
  botsMade = 0;

  brPhase = 0;
  brTimer = 0;
  planeOn = false;
  planePos = planeDir = Vec3{};
  planeYaw = planeDist = planeRoute = 0;
  zoneStage = 0;
  zoneMoving = false;
  zoneTimer = 0;
  zoneCenter[0] = zoneCenter[1] = zoneTarget[0] = zoneTarget[1] = 0;
  zoneFrom[0] = zoneFrom[1] = 0;
  zoneRadius = zoneTargetRadius = zoneFromRadius = 300;
  brAlive = 0;
  brSeed = 1;

  // Only the low 32 bits of the millisecond count matter for the seed.
  rng.s = static_cast<uint32_t>(static_cast<uint64_t>(NowMillis())) ^ 0x0CE1F51Bu;
  if (rng.s == 0) rng.s = 12345;

  if (cfg.mode == kModeBr) {
    brSeed = seed != 0 ? seed : (rng.Next() | 1u);
    // A replica only needs the loot its host generated from the same seed.
    if (remote)
      GenLoot();
    else
      BrStart();
  }
}

void World::ResetMatch() {
  teamScore[0] = teamScore[1] = 0;
  matchOver = false;
  winner = -1;
  timeLeft = static_cast<float>(cfg.timeLimit);
  // Nothing dropped in the last match lies around in the next.
  for (DroppedItem& d : drops) d = DroppedItem{};
  for (Player& p : players) {
    if (!p.active) continue;
    p.ggLevel = p.kills = p.deaths = 0;
    p.alive = 0;
    if (p.vehicle >= 0) ExitVehicle(p, true);
    p.vehicle = -1;
  }
  if (cfg.mode == kModeBr) {
    brSeed = rng.Next() | 1u;
    BrStart();
  }
  for (Player& p : players)
    if (p.active) SpawnPlayer(p);
}

void World::EndMatch() {
  matchOver = true;
  if (cfg.mode == kModeTdm) {
    winner = teamScore[0] > teamScore[1] ? 0 : (teamScore[1] > teamScore[0] ? 1 : -1);
    restartT = kRestartPause;
    return;
  }
  // Battle royale is won by surviving, never by kills: its end has chosen the winner
  // already, and -1 there means nobody won.
  if (cfg.mode == kModeBr) {
    restartT = kBrRestartPause;
    return;
  }
  if (winner < 0) winner = Leader();
  restartT = kRestartPause;
}

// ---- Players and bots -------------------------------------------------------------------

int World::AddBot(int team) {
  int id = -1;
  for (int i = 0; i < kMaxPlayers && id < 0; i++)
    if (!players[i].active) id = i;
  if (id < 0) return -1;
  Player& p = players[id];
  p = Player{};
  p.active = 1;
  p.bot = 1;
  p.id = id;
  p.team = team == 1 ? 1 : 0;
  for (int j = 0; j < 3; j++) {
    p.skin[j] = static_cast<uint8_t>(RandomSkinFor(j, rng));
    p.loadout[j] = static_cast<uint8_t>(RandomGunFor(j, rng));
  }
  p.level = static_cast<uint8_t>(rng.Next() % 35u + 1u);
  std::string name = std::string("Bot ") + kBotNames[botsMade % kBotNameCount];
  name.resize(std::min<size_t>(name.size(), sizeof p.name - 1));
  std::memcpy(p.name, name.c_str(), name.size() + 1);
  botsMade++;
  SpawnPlayer(p);
  return id;
}

int World::AddHuman(const char* name, int team) {
  if (team != 0 && team != 1) {
    const int h0 = CountTeam(0, true), h1 = CountTeam(1, true);
    team = h0 < h1 ? 0 : (h1 < h0 ? 1 : static_cast<int>(rng.Next() & 1u));
  }
  if (cfg.mode == kModeTdm && CountTeam(team, true) >= kMaxHumansPerTeam) {
    team = 1 - team;
    if (CountTeam(team, true) >= kMaxHumansPerTeam) return -1;
  }

  int id = -1;
  for (int i = 0; i < kMaxPlayers && id < 0; i++)
    if (!players[i].active) id = i;
  if (id < 0) {
    // A full match makes room by sending a bot home: a dead one if there is one.
    const bool sameTeam = cfg.mode == kModeTdm;
    for (int pass = 0; pass < 2 && id < 0; pass++) {
      for (int i = 0; i < kMaxPlayers && id < 0; i++) {
        const Player& b = players[i];
        if (!b.active || !b.bot || (sameTeam && b.team != team)) continue;
        if (pass == 0 && b.alive) continue;
        id = i;
      }
    }
    if (id < 0) return -1;
    if (players[id].vehicle >= 0) ExitVehicle(players[id], true);
  }

  Player& p = players[id];
  p = Player{};
  p.active = 1;
  p.id = id;
  p.team = team;
  CleanName(p.name, name);
  SpawnPlayer(p);
  return id;
}

void World::RemovePlayer(int id) {
  if (id < 0 || id >= kMaxPlayers) return;
  Player& p = players[id];
  if (p.vehicle >= 0) ExitVehicle(p, true);
  p.active = 0;
}

void World::BalanceBots() {
  // The surplus bot to send home: dead ones first, lowest id first; team -1 is any team.
  auto surplus = [this](int team) {
    for (int pass = 0; pass < 2; pass++)
      for (int i = 0; i < kMaxPlayers; i++) {
        const Player& b = players[i];
        if (!b.active || !b.bot || (team >= 0 && b.team != team)) continue;
        if (pass == 0 && b.alive) continue;
        return i;
      }
    return -1;
  };
  auto bots = [this](int team) {
    int n = 0;
    for (const Player& b : players)
      if (b.active && b.bot && (team < 0 || b.team == team)) n++;
    return n;
  };

  if (cfg.mode == kModeTdm) {
    for (int team = 0; team < 2; team++) {
      const int wanted = std::max(0, cfg.teamSize - CountTeam(team, true));
      int have = bots(team);
      while (have < wanted && AddBot(team) >= 0) have++;
      for (; have > wanted; have--) RemovePlayer(surplus(team));
    }
    return;
  }
  const int wanted = std::max(0, 2 * cfg.teamSize - CountHumans());
  int have = bots(-1);
  for (; have < wanted; have++) {
    // Teams only balance the slots here: the side with fewer players gets the bot.
    const int team = CountTeam(1, false) < CountTeam(0, false) ? 1 : 0;
    if (AddBot(team) < 0) break;
  }
  for (; have > wanted; have--) RemovePlayer(surplus(-1));
}

// ---- Spawning and loadouts --------------------------------------------------------------

void World::SpawnPlayer(Player& p) {
  p.air = 0;
  p.vehicle = -1;
  p.seat = 0;
  p.owned = 7;
  p.armor = 0;
  p.helmet = 0;
  p.medkits = p.bandages = 0;
  for (int32_t& r : p.reserve) r = 0;
  p.place = 0;
  p.crouch = 0;
  p.sprinting = 0;
  p.sprintRecover = 0;
  p.healT = 0;
  p.healKind = 0;
  p.vel = Vec3{};
  p.pitch = 0;
  p.hp = 100;
  p.cmd = InputCmd{};
  p.seenReload = p.seenUse = p.seenHeal = p.seenDrop = 0;
  p.prevFire = p.prevJump = 0;
  p.kickPitch = p.kickYaw = 0;
  p.burst = 0;
  p.burstT = 0;
  p.deathT = 0;
  p.killer = -1;
  ClearBotState(p);

  if (cfg.mode == kModeBr) {
    p.owned = 0;
    for (int32_t& a : p.ammo) a = 0;
    p.slot = 3;
    p.cmd.slot = 3;
    p.fireCd = p.reloadT = p.spawnProt = 0;
    p.yaw = planeYaw;
    if (brPhase < 2) {
      // Everybody boards the aircraft; bots pick the point of the route they jump at.
      p.air = 1;
      p.alive = 1;
      p.onGround = 0;
      p.pos = planePos;
      p.dropAt = 0.1f + 0.85f * rng.F();
    } else {
      // The aircraft has flown past: this player watches until the next match.
      p.alive = 0;
      p.respawnT = kNoRespawn;
      p.pos = Vec3{};
      p.place = AliveCount() + 1;
    }
  } else {
    // The spawn of the player's side farthest from the others (up to 80 m counts), with a
    // little chance mixed in; a spot somebody stands on is all but ruled out.
    const int team = p.team == 1 ? 1 : 0;
    const std::vector<SpawnPt>* spots = &map.spawns[team];
    if (spots->empty()) spots = &map.spawns[1 - team];
    SpawnPt at;
    float bestScore = 0;
    for (size_t i = 0; i < spots->size(); i++) {
      const SpawnPt& s = (*spots)[i];
      float nearest = 1e30f;
      bool crowded = false;
      for (const Player& q : players) {
        if (&q == &p || !q.active || !q.alive) continue;
        const float d = HLength(q.pos - s.pos);
        if (d < 1) crowded = true;
        if (cfg.mode == kModeTdm && q.team == p.team) continue;
        nearest = std::min(nearest, d);
      }
      float score = rng.F() * 6 + std::min(80.0f, nearest);
      if (crowded) score -= 500;
      if (i == 0 || score > bestScore) {
        bestScore = score;
        at = s;
      }
    }
    p.pos = at.pos;
    p.yaw = at.yaw;
    p.alive = 1;
    p.onGround = 1;
    p.slot = 1;
    p.cmd.slot = 1;
    for (int i = 0; i < 4; i++) p.ammo[i] = kGuns[GunIn(p, i)].mag;
    if (cfg.mode == kModeGg) ApplyGg(p);
    p.fireCd = kSpawnCooldown;
    p.reloadT = 0;
    p.spawnProt = kSpawnProtection;
  }

  // Until a new command arrives the player keeps looking the way it spawned.
  p.cmd.yaw = p.yaw;
  p.prevPos = p.curPos = p.pos;
  p.tickTime = NowSeconds();
  if (p.alive) PushEvent(kEvSpawn, static_cast<uint8_t>(p.id), 0, 0, p.pos, Vec3{});
}

void World::SetLoadout(int id, const uint8_t* guns) {
  if (id < 0 || id >= kMaxPlayers || !guns) return;
  Player& p = players[id];
  for (int i = 0; i < 3; i++) {
    int g = guns[i];
    if (g >= kGunCount || kGuns[g].slot != i) g = DefaultGun(i);
    p.loadout[i] = static_cast<uint8_t>(g);
    p.ammo[i] = cfg.mode == kModeBr ? 0 : kGuns[g].mag;
  }
  p.loadout[3] = kKnife;
  p.ammo[3] = 0;
  p.reloadT = 0;
  // A loadout handed over after the spawn must not replace the gun of the ladder.
  if (cfg.mode == kModeGg && p.active && p.alive) ApplyGg(p);
}

void World::ApplyGg(Player& p) {
  const int rung = ClampInt(p.ggLevel, 0, kGgRungs - 1);
  const int gun = kGgLadder[rung];
  const int s = kGuns[gun].slot;
  p.loadout[s] = static_cast<uint8_t>(gun);
  p.slot = s;
  p.cmd.slot = static_cast<uint8_t>(s);
  p.ammo[s] = kGuns[gun].mag;
  p.reloadT = 0;
  p.fireCd = std::max(p.fireCd, kSpawnCooldown);
}

// ---- The step of the match --------------------------------------------------------------

void World::Update(float dt) {
  if (remote) return;
  clock += dt;
  AgeEvents();

  if (cfg.mode == kModeBr) {
    BrUpdate(dt);
  } else if (matchOver) {
    restartT -= dt;
    if (restartT <= 0) ResetMatch();
  } else {
    timeLeft -= dt;
    if (timeLeft <= 0) {
      timeLeft = 0;
      EndMatch();
    }
  }

  for (Vehicle& v : vehicles)
    if (v.active) UpdateVehicle(v, dt);

  for (DroppedItem& d : drops) {
    if (!d.active) continue;
    d.life -= dt;
    if (d.life <= 0) d.active = 0;
  }

  for (Player& p : players) {
    if (!p.active) continue;
    if (p.bot) UpdateBot(*this, p, dt);
    PlayerTick(p, dt);
  }
}

// ---- The step of a player ---------------------------------------------------------------

void World::PlayerTick(Player& p, float dt) {
  p.spawnProt = std::max(0.0f, p.spawnProt - dt);
  if (!p.alive) {
    p.deathT = std::min(1.0f, p.deathT + 3 * dt);
    p.respawnT -= dt;
    if (p.respawnT <= 0) SpawnPlayer(p);
    return;
  }

  // The view. Commands come from the network: an angle that is not a number keeps the
  // old view, and the command is brought in line so that movement follows the same yaw.
  InputCmd& c = p.cmd;
  if (std::isfinite(c.yaw)) p.yaw = WrapAngle(c.yaw);
  c.yaw = p.yaw;
  p.prevPos = p.pos;
  if (std::isfinite(c.pitch)) p.pitch = std::min(kViewPitchLimit, std::max(-kViewPitchLimit, c.pitch));
  c.pitch = p.pitch;
  const bool br = cfg.mode == kModeBr;

  // Weapon switch. Gun game holds the ladder's gun only; battle royale switches between
  // what is carried, or to anything while nothing is.
  if (cfg.mode == kModeGg) c.slot = static_cast<uint8_t>(p.slot);
  const int wish = c.slot;
  if (wish <= 3 && wish != p.slot && (!br || wish == 3 || Owns(p, wish) || p.owned == 0)) {
    p.slot = wish;
    p.reloadT = 0;
    p.fireCd = std::max(p.fireCd, kSpawnCooldown);
  }

  // Reload: asked for by a new press, then filled when the time has run out.
  {
    const GunDef& g = kGuns[GunIn(p, p.slot)];
    const bool usable = p.slot == 3 || !br || Owns(p, p.slot);
    if (c.reloads != p.seenReload) {
      p.seenReload = c.reloads;
      const bool noSpare = br && p.reserve[p.slot] <= 0;
      if (usable && !noSpare && p.reloadT <= 0 && p.ammo[p.slot] < g.mag) p.reloadT = g.reload;
    }
    if (p.reloadT > 0) {
      p.reloadT -= dt;
      if (p.reloadT <= 0) {
        p.reloadT = 0;
        if (!br) {
          p.ammo[p.slot] = g.mag;
        } else {
          const int take = std::max(0, std::min(p.reserve[p.slot], g.mag - p.ammo[p.slot]));
          p.ammo[p.slot] += take;
          p.reserve[p.slot] -= take;
        }
      }
    }
  }

  p.fireCd = std::max(0.0f, p.fireCd - dt);
  const float settle = std::exp(-5.5f * dt);
  p.kickPitch *= settle;
  p.kickYaw *= settle;
  if (p.burstT > 0) {
    p.burstT -= dt;
    if (p.burstT <= 0) p.burst = 0;
  }

  // Battle-royale actions. Every press is taken once, whether or not it can act.
  if (c.uses != p.seenUse) {
    p.seenUse = c.uses;
    if (br) {
      if (p.vehicle >= 0)
        ExitVehicle(p, false);
      else if (p.air == 0)
        BrUse(p);
    }
  }
  if (c.drops != p.seenDrop) {
    p.seenDrop = c.drops;
    if (br && p.air == 0 && p.vehicle < 0 && Owns(p, p.slot)) BrDropGun(p, p.slot);
  }
  if (c.heals != p.seenHeal) {
    p.seenHeal = c.heals;
    if (br && p.healT <= 0 && p.hp <= 99 && p.air == 0 && p.vehicle < 0) {
      if (p.medkits > 0) {
        p.healKind = 1;
        p.healT = kMedkitTime;
      } else if (p.bandages > 0 && p.hp <= 74) {
        p.healKind = 2;
        p.healT = kBandageTime;
      }
    }
  }
  if (p.healT > 0) {
    // Running or riding breaks off a heal.
    if (HLength(p.vel) > kHealCancelSpeed || p.vehicle >= 0) {
      p.healT = 0;
    } else {
      p.healT -= dt;
      if (p.healT <= 0) {
        p.healT = 0;
        if (p.healKind == 1 && p.medkits > 0) {
          p.hp = 100;
          p.medkits--;
        } else if (p.healKind == 2 && p.bandages > 0) {
          p.hp = std::min(100, p.hp + 25);
          p.bandages--;
        }
      }
    }
  }

  // After the end of a match everybody stands still until the next one; riders stay in
  // their seats while a vehicle rolls out.
  if (p.vehicle >= 0 && p.vehicle < kMaxVehicles) {
    const Vehicle& v = vehicles[p.vehicle];
    p.pos = SeatPos(v, p.seat);
    p.vel = v.vel;
    p.onGround = 1;
    p.sprinting = 0;
  } else if (!matchOver) {
    p.vehicle = -1;
    if (p.air != 0) {
      BrPlayerAir(p, dt);
    } else {
      bool onGround = p.onGround != 0;
      StepMove(map, p.pos, p.vel, onGround, p.crouch, c, dt);
      p.onGround = onGround ? 1 : 0;
      // A sprint lasts while it is asked for and the feet are on the ground; the gun
      // needs a moment to come up after it.
      const bool attempt = c.sprint && c.forward > 0.3f && p.crouch < 0.3f && !c.aim;
      const uint8_t sprinting = attempt && p.onGround ? 1 : 0;
      if (p.sprinting && !sprinting) p.sprintRecover = kSprintRecover;
      p.sprinting = sprinting;
      p.sprintRecover = std::max(0.0f, p.sprintRecover - dt);
    }

    // Attack, on foot only.
    if (p.air == 0) {
      const bool healing = p.healT > 0;
      if (p.slot == 3) {
        if (!healing && p.fireCd <= 0 && (c.fire || c.aim)) Melee(p, c.aim != 0);
      } else if (c.fire) {
        const GunDef& g = kGuns[GunIn(p, p.slot)];
        const bool usable = !br || Owns(p, p.slot);
        // A semi-automatic gun needs a new press for every shot; a press that comes
        // too early is lost.
        const bool trigger = g.autoFire || !p.prevFire;
        if (trigger && usable && !p.sprinting && p.sprintRecover <= 0 && !healing &&
            p.fireCd <= 0 && p.reloadT <= 0) {
          if (p.ammo[p.slot] > 0)
            Fire(p);
          else if (!br || p.reserve[p.slot] > 0)
            p.reloadT = g.reload;
        }
      }
    }
  }

  p.prevFire = (c.fire || (p.slot == 3 && c.aim)) ? 1 : 0;
  p.prevJump = c.jump ? 1 : 0;
  p.curPos = p.pos;
  p.tickTime = NowSeconds();
  p.tickDt = dt;
}
