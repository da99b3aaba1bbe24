// Kestrune bots: each tick a bot looks for an enemy, picks its gun, reloads, aims with an
// error and a reaction time that depend on its skill, fires in bursts while strafing,
// chases what it lost sight of, follows routes over the navigation grid and gets itself
// unstuck; in battle royale it leaves vehicles, steers its fall to a loot spot, loots what
// it can use, heals and keeps ahead of the zone.
//
// Sections: tables and helpers; the fall; targets; weapons; combat; battle royale on
// foot; routes; the step of a bot.
#include "sim/bot.h"

#include <algorithm>
#include <cmath>

#include "sim/br.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

// ---- Tables and helpers -----------------------------------------------------------------

struct BotSkill {
  float reaction;  // scales the delay before the first shot at a new target
  float aimError;  // radians of aim error at close range; grows with distance
  float turnRate;  // radians per second
  float agility;   // strafing, burst rhythm and how high the aim goes
};

// Easy, normal, hard.
constexpr BotSkill kSkills[3] = {
    {0.60f, 0.06f, 4.0f, 0.5f},
    {0.36f, 0.028f, 6.5f, 0.8f},
    {0.18f, 0.01f, 9.5f, 1.0f},
};

constexpr float kPi = 3.14159265358979f;
constexpr float kEyeHeight = 1.62f;
constexpr float kEyeCrouchDrop = 0.46f;
constexpr float kStandHeight = 1.8f;
constexpr float kCrouchLoss = 0.5f;
constexpr float kPitchLimit = 1.2f;

constexpr float kSightRange = 85;     // no target farther than this
constexpr float kSightCone = 1.25f;   // radians either side of the view...
constexpr float kSightNear = 7;       // ...unless this close
constexpr float kLoseAfter = 0.5f;    // seconds out of sight before the target is dropped
constexpr float kChaseTime = 6;
constexpr float kMarksmanRange = 48;  // the marksman rifle comes out beyond this

constexpr float kPickupReach = 2.3f;       // what the use key reaches (battle royale)
constexpr float kVehicleReach = 3;         // and the vehicles it would enter instead
constexpr float kFinalApproach = 3;        // walk straight at an item this close
constexpr float kHealWalk = 0.6f;          // input while healing: slower than a heal allows
constexpr float kLootNear = 40;            // items considered around the bot...
constexpr float kLootFar = 90;             // ...and while it has no primary
constexpr float kNearRoute = 30;           // a loot target this near may be walked at straight
constexpr float kGiveUpPause = 5;          // roaming after giving up an item out of reach
constexpr float kFloorHeight = 2.5f;       // feet higher than this stand on something
constexpr float kBodyHalf = 0.35f;

constexpr float kWaypointReach = 0.8f;
constexpr float kOnPoint = 0.15f;          // standing on a route point
constexpr float kStuckMove = 0.35f;        // less than this in a second counts as stuck
// Route searches are spread over the ticks: a bot plans only on every eighth tick, its
// turn set by its id, so that 32 bots that all need a route at once (the start of a match,
// the landing in battle royale) plan at most four to a tick (a route on the large maps of
// 1 m cells may take a millisecond or two). The wait is at most 0.12 s.
constexpr int kPlanTurns = 8;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float AngleDiff(float a, float b) { return WrapAngle(a - b); }

// The yaw that looks from a toward b (yaw 0 looks along -z).
float Bearing(Vec3 from, Vec3 to) { return std::atan2(-(to.x - from.x), -(to.z - from.z)); }

Vec3 Eye(const Player& p) { return p.pos + Vec3{0, kEyeHeight - kEyeCrouchDrop * p.crouch, 0}; }

const BotSkill& SkillOf(const World& w) {
  // The setting comes with a host's configuration: brought into range before the lookup.
  const int s = w.cfg.botSkill < 0 ? 0 : (w.cfg.botSkill > 2 ? 2 : w.cfg.botSkill);
  return kSkills[s];
}

int GunIn(const Player& p, int slot) {
  const int g = p.loadout[slot];
  return g < kGunCount ? g : DefaultGun(slot);
}

bool Br(const World& w) { return w.cfg.mode == kModeBr; }

bool Owns(const Player& p, int slot) { return slot >= 0 && slot < 3 && ((p.owned >> slot) & 1u); }

// Can the slot in hand shoot at all: the knife, anything outside battle royale, or a gun
// the player carries.
bool Usable(const World& w, const Player& p, int slot) { return slot == 3 || !Br(w) || Owns(p, slot); }

// Has the bot a gun with a bullet anywhere? Outside battle royale always.
bool Armed(const World& w, const Player& p) {
  if (!Br(w)) return true;
  for (int s = 0; s < 3; s++)
    if (Owns(p, s) && p.ammo[s] + p.reserve[s] > 0) return true;
  return false;
}

// Turns the view toward the wished angles, at most rate * dt each, yaw the shorter way
// round; pitch stays within what a bot looks up or down.
void TurnToward(Player& p, float yaw, float pitch, float rate, float dt) {
  const float step = rate * dt;
  const float dy = AngleDiff(yaw, p.yaw);
  p.yaw = WrapAngle(p.yaw + Clamp(dy, -step, step));
  const float dp = pitch - p.pitch;
  p.pitch = Clamp(p.pitch + Clamp(dp, -step, step), -kPitchLimit, kPitchLimit);
}

// Adds a walk toward a point on the ground to the command, in the bot's own frame.
void WalkToward(Player& p, Vec3 to) {
  const float dx = to.x - p.pos.x, dz = to.z - p.pos.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  if (!(d > 1e-4f)) return;
  const float ux = dx / d, uz = dz / d;
  const float sy = std::sin(p.yaw), cy = std::cos(p.yaw);
  p.cmd.forward = Clamp(p.cmd.forward + (ux * -sy + uz * -cy), -1, 1);
  p.cmd.strafe = Clamp(p.cmd.strafe + (ux * cy + uz * -sy), -1, 1);
}

void ClearRoute(Player& p) {
  p.path.clear();
  p.pathIdx = 0;
  p.repathT = 0;
}

void DropGoal(Player& p) {
  p.hasGoal = 0;
  ClearRoute(p);
}

// Is this the bot's turn to search for a route?
bool PlanTurn(const World& w, const Player& p) {
  const long long tick = std::llround(w.clock * 60.0);
  return ((tick + p.id) % kPlanTurns) == 0;
}

// ---- The fall ---------------------------------------------------------------------------

void Fall(World& w, Player& p, float dt) {
  InputCmd& c = p.cmd;
  if (!p.hasGoal) {
    // A loot spot to come down at: a good one within reach of the glide if one of a few
    // draws finds it, else the last drawn. A map without spots lands anywhere reachable.
    const size_t spots = w.map.lootSpots.size();
    if (spots == 0) {
      p.goal = w.map.RandomNavPoint(w.rng);
    } else {
      for (int i = 0; i < 8; i++) {
        const LootSpot& s = w.map.lootSpots[w.rng.Pick(static_cast<uint32_t>(spots))];
        p.goal = s.pos;
        if (s.tier > 0 && HLength(s.pos - p.pos) <= 220) break;
      }
    }
    // Loot lies indoors: come down on open ground beside the building, not on its roof.
    int cx, cz;
    if (w.map.NearestFree(p.goal, cx, cz))
      p.goal = {w.map.minX + (static_cast<float>(cx) + 0.5f) * w.map.navCell, 0,
                w.map.minZ + (static_cast<float>(cz) + 0.5f) * w.map.navCell};
    p.goal.y = 0;
    p.hasGoal = 1;
    ClearRoute(p);
  }
  const float d = HLength(p.goal - p.pos);
  const float want = Bearing(p.pos, p.goal);
  const float step = 4 * dt;
  p.yaw = WrapAngle(p.yaw + Clamp(AngleDiff(want, p.yaw), -step, step));
  c.forward = 1;
  if (p.air == 2) {
    p.pitch = d > 40 ? -1.0f : -0.1f;
  } else {
    p.pitch = -0.1f;
    if (d < 6) c.forward = 0.1f;
  }
}

// ---- Targets ----------------------------------------------------------------------------

void FindTarget(World& w, Player& p, const BotSkill& sk) {
  const Vec3 eye = Eye(p);
  int best = -1;
  float bestD = 0;
  for (const Player& q : w.players) {
    if (&q == &p || !q.active || !q.alive || q.air == 1) continue;
    if (w.cfg.mode == kModeTdm && q.team == p.team) continue;
    const Vec3 aim = q.pos + Vec3{0, 0.72f * (kStandHeight - kCrouchLoss * q.crouch), 0};
    const float d = Length(aim - eye);
    if (!(d <= kSightRange)) continue;
    if (d > kSightNear && std::fabs(AngleDiff(Bearing(eye, aim), p.yaw)) > kSightCone) continue;
    if (best >= 0 && d >= bestD) continue;
    if (!w.map.LineOfSight(eye, aim)) continue;
    best = q.id;
    bestD = d;
  }
  if (best >= 0) {
    if (best != p.target) {
      p.target = best;
      p.reactT = (0.7f + 0.6f * w.rng.F()) * sk.reaction;
    }
    p.hasSeen = 1;
    p.lostT = 0;
    p.lastSeen = w.players[best].pos;
    p.engaged = 1;
    p.chaseT = kChaseTime;
  } else {
    p.hasSeen = 0;
    p.lostT += 0.1f;
    if (p.lostT > kLoseAfter) p.target = -1;
  }
}

// ---- Weapons ----------------------------------------------------------------------------

void ChooseWeapon(const World& w, Player& p) {
  const bool seen = p.hasSeen && p.target >= 0;
  const float dist = seen ? HLength(w.players[p.target].pos - p.pos) : 0;
  int slot = seen && dist > kMarksmanRange ? 2 : 1;
  if (p.ammo[slot] <= 0 && p.ammo[1] > 0) slot = 1;
  if (Br(w) && (!Owns(p, slot) || p.ammo[slot] + p.reserve[slot] <= 0)) {
    for (int s : {1, 0, 2}) {
      if (Owns(p, s) && p.ammo[s] + p.reserve[s] > 0) {
        slot = s;
        break;
      }
    }
  }
  p.cmd.slot = static_cast<uint8_t>(slot);
}

// Starts a reload when the magazine is empty, or below half with nobody in sight.
// Returns false when in battle royale the gun in hand has no spare bullets: it fights on
// with what is left in the magazine.
bool Reload(const World& w, Player& p) {
  const int s = p.slot;
  if (s < 0 || s > 2) return s == 3 ? !Br(w) : true;  // a knife has nothing to reload
  if (Br(w) && p.reserve[s] <= 0) return false;
  if (!Usable(w, p, s) || p.reloadT > 0) return true;
  const int mag = kGuns[GunIn(p, s)].mag;
  if (p.ammo[s] <= 0 || (!p.hasSeen && p.ammo[s] * 2 < mag)) p.cmd.reloads++;
  return true;
}

// ---- Combat -----------------------------------------------------------------------------

void Fight(World& w, Player& p, const BotSkill& sk, float dt, int skill) {
  const Player& t = w.players[p.target];
  InputCmd& c = p.cmd;
  const Vec3 eye = Eye(p);
  const float dist = HLength(t.pos - p.pos);

  p.jitterT -= dt;
  if (p.jitterT <= 0) {
    p.jitterT = 0.25f;
    const float e = (dist / 40 + 1) * sk.aimError;
    p.aimOffYaw = (w.rng.F() * 2 - 1) * e;
    p.aimOffPitch = (w.rng.F() * 2 - 1) * e;
  }

  // Hard bots go for the head, the others for the chest.
  const float h = kStandHeight - kCrouchLoss * t.crouch;
  const float a = std::min(h - 0.2f, 0.72f * h + (skill == 2 ? 0.35f : 0.14f) * sk.agility);
  const Vec3 at = t.pos + Vec3{0, a, 0};
  const Vec3 v = at - eye;
  const float wantYaw = WrapAngle(Bearing(eye, at) + p.aimOffYaw);
  const float wantPitch = std::atan2(v.y, HLength(v)) + p.aimOffPitch;
  TurnToward(p, wantYaw, wantPitch, sk.turnRate, dt);

  p.reactT -= dt;
  const int s = p.slot;
  const bool marksman = s == 2;
  if (marksman) c.aim = 1;

  const bool aimed = std::fabs(AngleDiff(wantYaw, p.yaw)) < 0.5f / (8 + dist) + 0.06f &&
                     std::fabs(wantPitch - p.pitch) < 0.1f;
  // The knife's magazine is always empty, so a bot never attacks with it.
  if (aimed && p.reactT <= 0 && p.reloadT <= 0 && s >= 0 && s <= 3 && p.ammo[s] > 0 && Usable(w, p, s)) {
    const GunDef& g = kGuns[GunIn(p, s)];
    if (!g.autoFire) {
      c.fire = p.prevFire ? 0 : 1;
    } else if (p.burstOnT > 0) {
      c.fire = 1;
      p.burstOnT -= dt;
      if (p.burstOnT <= 0) p.burstOffT = (0.12f + 0.33f * w.rng.F()) * (2.2f - sk.agility);
    } else {
      p.burstOffT -= dt;
      if (p.burstOffT <= 0) p.burstOnT = 0.25f + 0.45f * w.rng.F();
    }
  }

  p.strafeT -= dt;
  if (p.strafeT <= 0) {
    p.strafeT = 0.35f + 0.75f * w.rng.F();
    p.strafeDir = (w.rng.Next() & 1u) ? 1.0f : -1.0f;
  }
  if (!marksman) c.strafe = sk.agility * p.strafeDir;

  if (dist > 18) {
    if (skill > 0 && p.strafeDir > 0) c.crouch = 1;
    if (dist > 38) c.forward = 0.7f;
  } else {
    if (dist < 7) c.forward = -0.6f;
    if (dist < 16 && w.rng.F() < 0.0025f) c.jump = 1;
  }
  DropGoal(p);
}

// ---- Battle royale on foot --------------------------------------------------------------

// Would BrGiveItem take this item, and is it of use? Refused items (a fifth medkit,
// bandages at ten, a vest at full armour, a second helmet) are never wanted, or a bot
// would stand at them pressing use for ever.
bool Wanted(const Player& p, uint8_t kind, uint8_t value) {
  switch (kind) {
    case kItemGun: {
      if (value >= kGunCount) return false;
      const GunDef& g = kGuns[value];
      if (g.slot > 2) return false;
      if (!Owns(p, g.slot)) return true;
      if (g.slot != 1 || value == p.loadout[1]) return false;
      // A better primary: more damage per second than the one carried.
      const GunDef& have = kGuns[GunIn(p, 1)];
      const float mine = have.damage * have.pellets / std::max(0.05f, have.interval);
      const float its = g.damage * g.pellets / std::max(0.05f, g.interval);
      return its > 1.15f * mine;
    }
    case kItemAmmo: {
      if ((p.owned & 7u) == 0) return false;
      // Only while the slot's spare bullets are below the six magazines a box fills to.
      const int s = value % 3;
      return Owns(p, s) && p.reserve[s] < 6 * kGuns[GunIn(p, s)].mag;
    }
    case kItemMedkit: return p.medkits < kMaxMedkits;
    case kItemBandage: return p.bandages < kMaxBandages;
    case kItemArmor: return p.armor < 50;
    case kItemHelmet: return !p.helmet;
    default: return false;
  }
}

// Would BrGiveItem take it at no loss? Everything it accepts except a gun that would push
// a different one out of its slot.
bool Harmless(const Player& p, uint8_t kind, uint8_t value) {
  switch (kind) {
    case kItemGun:
      return value < kGunCount && kGuns[value].slot < 3 &&
             (!Owns(p, kGuns[value].slot) || p.loadout[kGuns[value].slot] == value);
    case kItemAmmo: return true;
    case kItemMedkit: return p.medkits < kMaxMedkits;
    case kItemBandage: return p.bandages < kMaxBandages;
    case kItemArmor: return p.armor < 100;
    case kItemHelmet: return !p.helmet;
    default: return false;
  }
}

// What the use key would take now: the nearest item within reach, unless a vehicle's side
// is nearer (then it would climb in). -1 for nothing, or for a vehicle.
int UseWouldTake(const World& w, Vec3 pos) {
  const int item = w.NearestItem(pos, kPickupReach);
  uint8_t kind, value;
  Vec3 at;
  if (item < 0 || !w.ItemInfo(item, kind, value, at)) return -1;
  const int veh = w.NearestVehicle(pos, kVehicleReach);
  if (veh >= 0) {
    const Vehicle& v = w.vehicles[veh];
    const float size = v.kind == 1 ? 0.55f : 1.15f;
    if (HLength(at - pos) > HLength(v.pos - pos) - size + 1.2f) return -1;
  }
  return item;
}

// Where to stand to pick the target up: where the bot is, when the use key would take the
// target from there; else the nearest place on or around the target where a body fits and
// no other item lies nearer (a dead player's boxes fall on one point, an item may lie
// against a wall) and no vehicle's door is nearer (the key would climb in instead). False
// when there is none.
bool PickupSpot(const World& w, const Player& p, int id, Vec3 target, Vec3& spot) {
  spot = p.pos;
  if (UseWouldTake(w, p.pos) == id) return true;
  bool found = false;
  float best = 0;
  for (int ring = 0; ring < 4; ring++) {
    const float r = 0.35f * static_cast<float>(ring);
    for (int k = 0; k < (ring == 0 ? 1 : 8); k++) {
      const float a = static_cast<float>(k) * 0.785398f;
      const Vec3 q{target.x + r * std::cos(a), target.y, target.z + r * std::sin(a)};
      if (!w.map.BodyClear(q.x, q.z, kBodyHalf) || UseWouldTake(w, q) != id) continue;
      const float d = HLength(q - p.pos);
      if (!found || d < best) {
        found = true;
        best = d;
        spot = q;
      }
    }
  }
  return found;
}

// The nearest wanted item within radius (measured as NearestItem measures), leaving out the
// ids passed over (-1 fills the unused places), or -1.
int NearestWantedExcept(const World& w, const Player& p, float radius, const int (&passed)[3]) {
  auto skip = [&](int id) { return id == passed[0] || id == passed[1] || id == passed[2]; };
  int best = -1;
  float bestD = radius * radius;
  for (size_t i = 0; i < w.loot.size(); i++) {
    const LootItem& it = w.loot[i];
    if (it.taken) continue;
    const float dx = it.pos.x - p.pos.x, dy = it.pos.y - p.pos.y, dz = it.pos.z - p.pos.z;
    const float d = dx * dx + dz * dz + dy * dy / 4;
    if (d < bestD && Wanted(p, it.kind, it.value) && !skip(static_cast<int>(i))) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  for (int k = 0; k < kMaxDrops; k++) {
    const DroppedItem& it = w.drops[k];
    if (!it.active) continue;
    const float dx = it.pos.x - p.pos.x, dz = it.pos.z - p.pos.z;
    const float d = dx * dx + dz * dz;
    if (d < bestD && Wanted(p, it.kind, it.value) && !skip(kDropIdBase + k)) {
      bestD = d;
      best = kDropIdBase + k;
    }
  }
  return best;
}

// The nearest wanted item within radius that the use key can take from somewhere, or -1.
// An item with another lying so close beside it (or a vehicle's door) that no place around
// it takes it first is passed over: otherwise a bot would walk to it, give it up, roam a
// while and come back for it, for the rest of the match.
int NearestWanted(const World& w, const Player& p, float radius) {
  int passed[3] = {-1, -1, -1};
  for (int tries = 0; tries < 4; tries++) {
    const int best = NearestWantedExcept(w, p, radius, passed);
    uint8_t kind, value;
    Vec3 at, spot;
    if (best < 0 || !w.ItemInfo(best, kind, value, at) || PickupSpot(w, p, best, at, spot))
      return best;
    if (tries < 3) passed[tries] = best;
  }
  return -1;
}

bool InCircle(Vec3 p, const float centre[2], float radius) {
  const float dx = p.x - centre[0], dz = p.z - centre[1];
  return dx * dx + dz * dz <= radius * radius;
}

// Must the bot move for the zone?
bool ZonePressure(const World& w, const Player& p) {
  if (w.brPhase < 2) return false;
  if (!InCircle(p.pos, w.zoneCenter, w.zoneRadius)) return true;
  if (w.zoneMoving && !InCircle(p.pos, w.zoneTarget, 0.85f * w.zoneTargetRadius)) return true;
  return w.zoneTargetRadius < w.zoneRadius - 1 && w.zoneTimer < 30 &&
         !InCircle(p.pos, w.zoneTarget, 0.9f * w.zoneTargetRadius);
}

// A point inside the next circle that a route can reach.
Vec3 ZoneGoal(World& w) {
  Vec3 g{w.zoneTarget[0], 0, w.zoneTarget[1]};
  const float r = w.zoneTargetRadius;
  for (int i = 0; i < 4; i++) {
    Vec3 q{w.zoneTarget[0] + (w.rng.F() - 0.5f) * r, 0, 0};
    q.z = w.zoneTarget[1] + (w.rng.F() - 0.5f) * r;
    if (w.map.NavRegion(q) == w.map.navMainRegion) return q;
  }
  return g;
}

// Healing, picking up the item walked to, and every 1.2 s the next aim: into the zone
// when it presses, else the nearest item worth having.
void BrOnFoot(World& w, Player& p, float dt) {
  InputCmd& c = p.cmd;
  p.lootT -= dt;
  const bool pressure = ZonePressure(w, p);

  if (p.healT <= 0 && !p.hasSeen &&
      ((p.hp < 55 && (p.medkits > 0 || p.bandages > 0)) || (p.hp < 70 && p.bandages > 0)))
    c.heals++;

  if (p.lootT > 0) {
    uint8_t kind, value;
    Vec3 at;
    if (p.lootTarget >= 0 && !w.ItemInfo(p.lootTarget, kind, value, at)) {
      p.lootTarget = -1;
    } else if (p.lootTarget >= 0) {
      // The target, or anything else worth having that lies nearer.
      const int take = UseWouldTake(w, p.pos);
      // Something harmless in the way is taken too, to clear the way to the target.
      if (take >= 0 && w.ItemInfo(take, kind, value, at) &&
          (take == p.lootTarget || Wanted(p, kind, value) || Harmless(p, kind, value))) {
        c.uses++;
        if (take == p.lootTarget) p.lootTarget = -1;
        p.lootT = 0.3f;
      }
    }
    return;
  }

  p.lootT = 1.2f;
  if (pressure) {
    // Keep a goal already well inside the next circle; otherwise a new one there.
    const bool keep = p.hasGoal && p.lootTarget < 0 &&
                      InCircle(p.goal, w.zoneTarget, 0.8f * w.zoneTargetRadius) &&
                      InCircle(p.goal, w.zoneCenter, w.zoneRadius);
    if (!keep) {
      p.goal = ZoneGoal(w);
      p.hasGoal = 1;
      ClearRoute(p);
    }
    p.lootTarget = -1;
    return;
  }
  const int item = NearestWanted(w, p, Owns(p, 1) ? kLootNear : kLootFar);
  uint8_t kind, value;
  Vec3 at;
  if (item >= 0 && item != p.lootTarget && w.ItemInfo(item, kind, value, at)) {
    p.lootTarget = item;
    p.goal = {at.x, 0, at.z};
    p.hasGoal = 1;
    ClearRoute(p);
  } else if (item < 0) {
    p.lootTarget = -1;
  }
}

// ---- Routes -----------------------------------------------------------------------------

// A destination when the bot has none: anywhere it can walk to; in team deathmatch often
// part of the way toward the enemy's spawn; in battle royale inside the zone.
void PickGoal(World& w, Player& p) {
  const Map& m = w.map;
  Vec3 g = m.RandomNavPoint(w.rng);
  if (w.cfg.mode == kModeTdm && w.rng.F() < 0.45f) {
    const std::vector<SpawnPt>& enemy = m.spawns[p.team == 1 ? 0 : 1];
    if (!enemy.empty()) {
      const SpawnPt& s = enemy[w.rng.Pick(static_cast<uint32_t>(enemy.size()))];
      const float f = 0.4f + 0.5f * w.rng.F();
      const Vec3 q = p.pos + (s.pos - p.pos) * f;
      if (m.NavPointClear(q.x, q.z, 0.6f) && m.NavRegion(q) == m.navMainRegion) g = {q.x, 0, q.z};
    }
  } else if (Br(w) && w.brPhase == 2 && !InCircle(g, w.zoneCenter, 0.9f * w.zoneRadius)) {
    // Roaming out of the circle only to be driven back by it looks aimless: somewhere
    // inside it instead, or its middle.
    g = {w.zoneCenter[0], 0, w.zoneCenter[1]};
    for (int i = 0; i < 8; i++) {
      const float a = w.rng.F() * 6.2831853f, r = 0.8f * w.zoneRadius * std::sqrt(w.rng.F());
      const Vec3 q{w.zoneCenter[0] + r * std::cos(a), 0, w.zoneCenter[1] + r * std::sin(a)};
      if (m.NavRegion(q) == m.navMainRegion) {
        g = q;
        break;
      }
    }
  }
  p.goal = g;
  p.hasGoal = 1;
  ClearRoute(p);
}

// Gives up the item walked to: no route reaches it from here. The bot roams a while before
// it chooses again, and by then it comes from elsewhere (or wants something else).
void GiveUpItem(Player& p) {
  p.lootTarget = -1;
  p.lootT = kGiveUpPause;
  DropGoal(p);
}

// Plans the route to the goal. An item close by is reached on the fine grid, which goes
// through doors into buildings; a bot standing inside one leaves it the same way. False
// when the goal is given up.
bool Plan(World& w, Player& p) {
  const Map& m = w.map;
  uint8_t kind, value;
  Vec3 item;
  const bool loot = p.lootTarget >= 0 && w.ItemInfo(p.lootTarget, kind, value, item);
  // The fine grid is the ground floor; from a roof the grid's route leads down first.
  const bool onFloor = p.pos.y < kFloorHeight;
  if (loot && onFloor && HLength(item - p.pos) < kNearRouteSpan - 1 &&
      m.FindPathNear(p.pos, item, p.path)) {
    p.pathIdx = 0;
    p.repathT = 3 + 3 * w.rng.F();
    return true;
  }
  if (m.FindPath(p.pos, p.goal, p.path)) {
    // The grid's route leads no nearer to an item the fine grid cannot reach either.
    if (loot && HLength(p.path.back() - p.pos) < kFinalApproach && HLength(item - p.pos) > kPickupReach) {
      GiveUpItem(p);
      return false;
    }
    // Inside a building the grid sees only walls: the way out to the route's first point
    // through a door near it, or else out by the nearest door and on from there.
    const Vec3 first = p.path.front();
    std::vector<Vec3> out, on;
    if (onFloor && HLength(first - p.pos) > kWaypointReach && !m.BodyLine(p.pos, first)) {
      if (m.FindPathNear(p.pos, first, out)) {
        out.insert(out.end(), p.path.begin() + 1, p.path.end());
        p.path.swap(out);
      } else if (m.FindPathOut(p.pos, out) && m.FindPath(out.back(), p.goal, on)) {
        out.insert(out.end(), on.begin(), on.end());
        p.path.swap(out);
      }
    }
    p.pathIdx = 0;
    p.repathT = 3 + 3 * w.rng.F();
    return true;
  }
  // Standing where the grid has no cell near (a large roof): walk straight and come down.
  if (m.NavRegion(p.pos) < 0 || (Br(w) && loot && HLength(p.goal - p.pos) < kNearRoute)) {
    p.path.assign(1, p.goal);
    p.pathIdx = 0;
    p.repathT = 3 + 3 * w.rng.F();
    return true;
  }
  if (loot) {
    GiveUpItem(p);
  } else {
    p.lootTarget = -1;
    DropGoal(p);
  }
  return false;
}

void FollowRoute(World& w, Player& p, const BotSkill& sk, float dt) {
  InputCmd& c = p.cmd;
  // The last metres to an item are walked straight when nothing is in the way: items may
  // lie closer to a wall than a route goes.
  uint8_t kind, value;
  Vec3 item;
  if (p.lootTarget >= 0 && w.ItemInfo(p.lootTarget, kind, value, item) &&
      HLength(item - p.pos) < kFinalApproach && std::fabs(item.y - p.pos.y) < 1) {
    Vec3 spot;
    if (!PickupSpot(w, p, p.lootTarget, item, spot)) {
      GiveUpItem(p);
      return;
    }
    const float d = HLength(spot - p.pos);
    if (d <= 0.1f) return;  // the use key takes it from here
    if (w.map.BodyLine(p.pos, spot)) {
      TurnToward(p, Bearing(p.pos, spot), 0, 0.8f * sk.turnRate, dt);
      WalkToward(p, spot);
      // Slow down over the last steps rather than overrun the spot.
      const float slow = std::min(1.0f, d / 1.5f + 0.2f);
      c.forward *= slow;
      c.strafe *= slow;
      return;
    }
    // Something stands between: the route (on the fine grid) leads round it.
  }

  if (!p.hasGoal) PickGoal(w, p);
  p.repathT -= dt;
  const bool walked = p.pathIdx >= static_cast<int64_t>(p.path.size());
  if (p.path.empty() || walked || p.repathT <= 0) {
    // Not this bot's turn to plan: it waits (a fresh goal) or walks on (an old route).
    if (!PlanTurn(w, p)) {
      if (p.path.empty() || walked) return;
    } else if (!Plan(w, p)) {
      return;
    }
  }

  // A point counts as passed within reach, unless the body cannot walk straight on from
  // here to the one after: then the bot steps onto the point first (a route through a
  // door lines up in front of it; passed a hand's width off, the body meets the jamb).
  const int64_t points = static_cast<int64_t>(p.path.size());
  while (p.pathIdx < points) {
    const Vec3 at = p.path[static_cast<size_t>(p.pathIdx)];
    const float d = HLength(at - p.pos);
    if (d >= kWaypointReach) break;
    if (d > kOnPoint && p.pathIdx + 1 < points &&
        !w.map.BodyLine(p.pos, p.path[static_cast<size_t>(p.pathIdx + 1)]))
      break;
    p.pathIdx++;
  }
  if (p.pathIdx >= static_cast<int64_t>(p.path.size())) {
    p.hasGoal = 0;
    p.engaged = 0;
    return;
  }
  const Vec3 next = p.path[static_cast<size_t>(p.pathIdx)];
  const float want = Bearing(p.pos, next);
  TurnToward(p, want, 0, 0.8f * sk.turnRate, dt);
  WalkToward(p, next);
  if (HLength(next - p.pos) > 4) c.sprint = 1;
  if (std::fabs(AngleDiff(want, p.yaw)) > 1) {
    c.forward *= 0.3f;
    c.strafe *= 0.3f;
  }
}

// Once a second: a bot that wanted to move and barely did jumps; the second time in a row
// it gives up its goal and plans anew.
void StuckCheck(Player& p, float dt) {
  p.stuckT += dt;
  if (p.stuckT < 1) return;
  p.stuckT = 0;
  const bool trying = std::fabs(p.cmd.forward) + std::fabs(p.cmd.strafe) > 0.3f;
  if (trying && HLength(p.pos - p.stuckRef) < kStuckMove) {
    p.cmd.jump = 1;
    p.stuckCount += 1;
    if (p.stuckCount >= 2) {
      // An item walked to goes with the goal: kept, the next route would lead back to the
      // same place it stuck.
      if (p.lootTarget >= 0) {
        GiveUpItem(p);
      } else {
        DropGoal(p);
      }
      p.stuckCount = 0;
    }
  } else {
    p.stuckCount = 0;
  }
  p.stuckRef = p.pos;
}

}  // namespace

// ---- The step of a bot ------------------------------------------------------------------

void UpdateBot(World& w, Player& p, float dt) {
  InputCmd& c = p.cmd;
  c.forward = c.strafe = 0;
  c.fire = c.jump = c.aim = c.crouch = c.sprint = 0;
  if (!p.alive) {
    c.yaw = p.yaw;
    return;
  }
  const int skill = w.cfg.botSkill < 0 ? 0 : (w.cfg.botSkill > 2 ? 2 : w.cfg.botSkill);
  const BotSkill& sk = SkillOf(w);
  const bool br = Br(w);

  // Battle royale before the feet touch the ground: out of any vehicle at once (bots
  // never drive), the aircraft's heading aboard, a steered fall.
  if (br && p.vehicle >= 0) {
    c.uses++;
  } else if (br && p.air == 1) {
    p.yaw = w.planeYaw;
  } else if (br && (p.air == 2 || p.air == 3)) {
    Fall(w, p, dt);
  } else {
    if (p.target >= 0 && (p.target >= kMaxPlayers || !w.players[p.target].active ||
                          !w.players[p.target].alive)) {
      p.target = -1;
      p.hasSeen = 0;
    }
    p.thinkT -= dt;
    if (p.thinkT <= 0) {
      p.thinkT = 0.1f + 0.04f * w.rng.F();
      // Without a gun that can shoot there is nothing to fight with: loot first.
      if (Armed(w, p)) {
        FindTarget(w, p, sk);
      } else {
        p.target = -1;
        p.hasSeen = 0;
        p.engaged = 0;
      }
    }
    p.weaponT -= dt;
    if (p.weaponT <= 0) {
      p.weaponT = 1;
      ChooseWeapon(w, p);
    }
    const bool spare = Reload(w, p);
    const bool seen = p.hasSeen && p.target >= 0 && (spare || p.ammo[p.slot] > 0);

    if (seen) {
      Fight(w, p, sk, dt, skill);
    } else {
      if (p.engaged) {
        p.chaseT -= dt;
        if (p.chaseT <= 0) {
          p.engaged = 0;
        } else if (!p.hasGoal || HLength(p.goal - p.lastSeen) > 1) {
          p.goal = p.lastSeen;
          p.goal.y = 0;
          p.hasGoal = 1;
          ClearRoute(p);
          // The item walked to before the fight is no longer where the bot is going: kept,
          // it would stop the chase at the item, with nobody pressing use.
          p.lootTarget = -1;
        }
        if (p.engaged && HLength(p.pos - p.lastSeen) < 2) {
          p.hasGoal = 0;
          p.engaged = 0;
        }
      }
      if (br && !p.engaged) BrOnFoot(w, p, dt);
      FollowRoute(w, p, sk, dt);
      // A heal breaks off above a walk; the bot goes on, slower, while it lasts.
      if (p.healT > 0) {
        const float len = std::sqrt(c.forward * c.forward + c.strafe * c.strafe);
        if (len > kHealWalk) {
          c.forward *= kHealWalk / len;
          c.strafe *= kHealWalk / len;
        }
        c.sprint = 0;
      }
    }
    StuckCheck(p, dt);
  }
  c.yaw = p.yaw;
  c.pitch = p.pitch;
}
