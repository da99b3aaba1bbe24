// Kestrune weapons and combat: hitscan fire with spread, kick and pellets, the knife with
// its back-stab, bullet and knife damage to vehicles, and the crediting of kills.
#include "sim/combat.h"

#include <algorithm>
#include <cmath>

#include "sim/game.h"
#include "sim/physics.h"

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kEyeHeight = 1.62f;
constexpr float kEyeCrouchDrop = 0.46f;
// Vehicles are hit as spheres this far above their ground point.
constexpr float kVehicleCentreY = 0.9f;

bool ValidId(int id) { return id >= 0 && id < kMaxPlayers; }

Vec3 EyeOf(const Player& p) { return p.pos + Vec3{0, kEyeHeight - kEyeCrouchDrop * p.crouch, 0}; }

struct ViewBasis {
  Vec3 f, r, u;  // forward, right, up
};

ViewBasis Basis(float yaw, float pitch) {
  const float sy = std::sin(yaw), cy = std::cos(yaw);
  const float sp = std::sin(pitch), cp = std::cos(pitch);
  ViewBasis b;
  b.f = {-sy * cp, sp, -cy * cp};
  b.r = {cy, 0, -sy};
  b.u = Cross(b.r, b.f);
  return b;
}

Vec3 Normalise(Vec3 v) {
  const float l = Length(v);
  return l > 0 ? v * (1.0f / l) : v;
}

float Top(const Player& p) { return p.pos.y + 1.8f - 0.5f * p.crouch; }

void HeadBox(const Player& p, Vec3& lo, Vec3& hi) {
  const float top = Top(p);
  lo = {p.pos.x - 0.2f, top - 0.32f, p.pos.z - 0.2f};
  hi = {p.pos.x + 0.2f, top + 0.02f, p.pos.z + 0.2f};
}

void BodyBox(const Player& p, Vec3& lo, Vec3& hi) {
  const float top = Top(p);
  lo = {p.pos.x - 0.34f, p.pos.y, p.pos.z - 0.34f};
  hi = {p.pos.x + 0.34f, top - 0.32f, p.pos.z + 0.34f};
}

Vec3 VehicleCentre(const Vehicle& v) { return v.pos + Vec3{0, kVehicleCentreY, 0}; }
float BulletRadius(const Vehicle& v) { return v.kind == 1 ? 0.6875f : 1.4375f; }
float KnifeRadius(const Vehicle& v) { return v.kind == 1 ? 0.605f : 1.265f; }
// A motorbike's thin frame passes more of a bullet's force than a car's body.
float BulletFactor(const Vehicle& v) { return v.kind == 1 ? 0.7f : 0.45f; }

// Can `attacker` hurt players[target]? Teammates only in team deathmatch are spared;
// riders in the aircraft or in vehicles are out of reach.
bool Hittable(const World& w, int target, int attacker) {
  const Player& t = w.players[target];
  if (!t.active || !t.alive || target == attacker) return false;
  if (w.cfg.mode == kModeTdm && t.team == w.players[attacker].team) return false;
  return t.air != 1 && t.vehicle < 0;
}

}  // namespace

int BulletDamage(const GunDef& g, float dist, bool head, bool helmet) {
  float l = 1;
  if (g.pellets >= 2) {
    l = 1 - 0.75f * (g.range > 0 ? std::min(1.0f, dist / g.range) : 1.0f);
  } else if (g.slot != 2 && dist > 30) {
    l = 1 - std::min(0.3f, (dist - 30) / 90);
  }
  float damage = l * g.damage;
  if (head) damage = damage * g.headMul * (helmet ? 0.6f : 1.0f);
  return static_cast<int>(std::lround(damage));
}

int AbsorbBullet(int32_t& armor, int damage) {
  const int soak = std::max(0, std::min(armor, static_cast<int>(std::floor(0.55f * damage))));
  armor -= soak;
  return damage - soak;
}

void World::Fire(Player& p) {
  if (!ValidId(p.id) || p.slot < 0 || p.slot > 3) return;
  const int gun = p.loadout[p.slot];
  if (gun >= kGunCount) return;
  const GunDef& g = kGuns[gun];
  const int shooter = p.id;
  const bool aiming = p.cmd.aim != 0;
  const bool marksman = g.slot == 2;
  const bool multi = g.pellets >= 2;

  p.ammo[p.slot] -= 1;
  p.fireCd = g.interval;

  // Cone of the shot. A marksman rifle is only accurate when aimed; moving, jumping and
  // standing up all widen the cone.
  const float speed = HLength(p.vel);
  float spread;
  if (marksman) {
    spread = aiming ? speed * 0.012f + g.spread + 0.0015f : speed * 0.004f + 0.07f;
  } else {
    spread = speed * 0.0022f * (multi ? 0.5f : 1.0f) + g.spread;
  }
  if (!p.onGround) spread += 0.035f;
  spread *= 1 - 0.35f * p.crouch;

  // This shot leaves along the view as kicked by the shots before it.
  const Vec3 eye = EyeOf(p);
  const ViewBasis view = Basis(p.yaw + p.kickYaw, p.pitch + p.kickPitch);

  // Kick grows with the length of the burst and is capped; sideways it wanders at random.
  const float cap = (multi ? 0.06f : 0.0f) + (marksman ? 0.34f : 0.26f);
  float k = (1 - 0.25f * p.crouch) * (1 + 0.1f * static_cast<float>(std::min(p.burst, 10))) *
            2.3f * g.recoil;
  if (aiming) k *= 0.72f;
  if (p.bot) k *= 0.5f;
  p.kickPitch = std::min(cap, p.kickPitch + k);
  p.kickYaw += (2 * rng.F() - 1) * k * 0.55f;
  p.burst += 1;
  p.burstT = g.interval + 0.32f;

  const Vec3 muzzle = eye + view.f * 0.7f + view.r * 0.18f - Vec3{0, 0.14f, 0};

  // Damage is gathered over all pellets first, so each victim gets one hit and one armour
  // check per shot.
  int damage[kMaxPlayers] = {};
  bool headHit[kMaxPlayers] = {};
  Vec3 hitPoint[kMaxPlayers];
  int vehicleDamage[kMaxVehicles] = {};

  const int pellets = std::max(1, g.pellets);
  for (int n = 0; n < pellets; n++) {
    const float angle = rng.F() * kTwoPi;
    const float rho = std::sqrt(rng.F()) * spread;
    const Vec3 dir = Normalise(view.f + view.r * (rho * std::cos(angle)) +
                               view.u * (rho * std::sin(angle)));

    float best = map.RayCast(eye, dir, g.range);
    int hitPlayer = -1, hitVehicle = -1;
    bool hitHead = false;
    for (int i = 0; i < kMaxPlayers; i++) {
      if (!Hittable(*this, i, shooter)) continue;
      Vec3 lo, hi;
      float t = 0;
      // The head first, so that a nearer body box still takes the hit.
      HeadBox(players[i], lo, hi);
      if (RayAABB(eye, dir, lo, hi, best, t) && t < best) {
        best = t;
        hitPlayer = i;
        hitHead = true;
      }
      BodyBox(players[i], lo, hi);
      if (RayAABB(eye, dir, lo, hi, best, t) && t < best) {
        best = t;
        hitPlayer = i;
        hitHead = false;
      }
    }
    for (int j = 0; j < kMaxVehicles; j++) {
      const Vehicle& v = vehicles[j];
      if (!v.active || v.wreck) continue;
      float t = 0;
      if (RaySphere(eye, dir, VehicleCentre(v), BulletRadius(v), best, t) && t < best) {
        best = t;
        hitVehicle = j;
        hitPlayer = -1;
      }
    }

    const Vec3 impact = eye + dir * best;
    // A shotgun shows three tracers at most; the other pellets hit all the same.
    if (n < 3) {
      const uint8_t what = hitPlayer < 0 ? 0 : (hitHead ? 2 : 1);
      PushEvent(kEvShot, static_cast<uint8_t>(shooter), static_cast<uint8_t>(gun), what, muzzle,
                impact);
    }
    if (hitVehicle >= 0) {
      vehicleDamage[hitVehicle] +=
          static_cast<int>(std::floor(g.damage * BulletFactor(vehicles[hitVehicle])));
    } else if (hitPlayer >= 0) {
      damage[hitPlayer] += BulletDamage(g, best, hitHead, players[hitPlayer].helmet != 0);
      if (hitHead) headHit[hitPlayer] = true;
      hitPoint[hitPlayer] = impact;
    }
  }

  for (int j = 0; j < kMaxVehicles; j++)
    if (vehicleDamage[j] >= 1) DamageVehicle(j, vehicleDamage[j], shooter);

  for (int i = 0; i < kMaxPlayers; i++) {
    Player& t = players[i];
    // An earlier kill may have ended the match, or an exploding vehicle killed this victim.
    if (damage[i] == 0 || t.spawnProt > 0 || matchOver || !t.alive) continue;
    t.hp -= AbsorbBullet(t.armor, damage[i]);
    t.healT = 0;
    PushEvent(kEvHit, static_cast<uint8_t>(shooter), static_cast<uint8_t>(i), headHit[i] ? 1 : 0,
              t.pos, hitPoint[i]);
    if (t.hp < 1) Kill(shooter, i, gun, headHit[i]);
  }
}

void World::Melee(Player& p, bool heavy) {
  if (!ValidId(p.id)) return;
  const int attacker = p.id;
  p.fireCd = heavy ? 0.95f : 0.42f;
  const float reach = heavy ? 2.5f : 2.3f;
  const Vec3 eye = EyeOf(p);
  const Vec3 f = Basis(p.yaw, p.pitch).f;

  // The target is the best-aligned player in reach, slightly favouring the nearer; very
  // close bodies count even well off the centre of the view.
  int target = -1;
  float bestScore = -1;
  Vec3 targetAim;
  for (int i = 0; i < kMaxPlayers; i++) {
    if (!Hittable(*this, i, attacker)) continue;
    const Player& t = players[i];
    const Vec3 aim = t.pos + Vec3{0, 0.55f * (1.8f - 0.5f * t.crouch), 0};
    const Vec3 to = aim - eye;
    const float h = Length(to);
    if (h > reach + 0.35f || h < 0.0001f) continue;
    const Vec3 dir = to * (1.0f / h);
    const float facing = Dot(f, dir);
    if (facing < (h < 1 ? 0.35f : 0.78f)) continue;
    // A wall between the blade and the body; the last 0.45 m is forgiven.
    if (map.RayCast(eye, dir, h) < h - 0.45f) continue;
    const float score = facing - 0.05f * h;
    if (score > bestScore) {
      bestScore = score;
      target = i;
      targetAim = aim;
    }
  }

  int result = 0;
  int struck = -1;
  Vec3 end;
  if (target >= 0) {
    end = targetAim;
    result = 1;
    // The back-stab: the target faces away from the attacker. Standing on the same spot
    // gives no direction, and then there is no back-stab.
    const Player& t = players[target];
    const float dx = t.pos.x - p.pos.x, dz = t.pos.z - p.pos.z;
    const float hd = std::sqrt(dx * dx + dz * dz);
    if (hd > 1e-4f) {
      const float away = (dx * -std::sin(t.yaw) + dz * -std::cos(t.yaw)) / hd;
      if (away > 0.35f) result = 2;
    }
  } else {
    for (int j = 0; j < kMaxVehicles && struck < 0; j++) {
      const Vehicle& v = vehicles[j];
      float t = 0;
      if (v.active && RaySphere(eye, f, VehicleCentre(v), KnifeRadius(v), reach, t)) {
        struck = j;
        end = eye + f * t;
        result = 1;
      }
    }
    if (struck < 0) end = eye + f * std::min(reach, map.RayCast(eye, f, reach));
  }

  PushEvent(kEvShot, static_cast<uint8_t>(attacker), kKnife,
            static_cast<uint8_t>(result + (heavy ? 4 : 0)), eye + f * 0.5f, end);

  if (struck >= 0) DamageVehicle(struck, heavy ? 22 : 12, attacker);

  if (target >= 0) {
    Player& t = players[target];
    if (!t.alive || t.spawnProt > 0 || matchOver) return;
    int damage = 200;  // the back-stab goes through any armour
    if (result != 2) {
      damage = heavy ? 75 : 40;
      const int soak = std::max(0, std::min(t.armor, heavy ? 30 : 16));
      t.armor -= soak;
      damage -= soak;
    }
    t.hp -= damage;
    t.healT = 0;
    PushEvent(kEvHit, static_cast<uint8_t>(attacker), static_cast<uint8_t>(target), 0, t.pos, end);
    if (t.hp < 1) Kill(attacker, target, kKnife, false);
  }
}

void World::DamageVehicle(int index, int damage, int attacker) {
  if (index < 0 || index >= kMaxVehicles) return;
  Vehicle& v = vehicles[index];
  if (!v.active || v.wreck) return;
  v.lastHitBy = attacker;
  v.hp -= damage;
  if (v.hp <= 0) ExplodeVehicle(index);
}

void World::Kill(int killer, int victim, int cause, bool head) {
  if (!ValidId(victim)) return;
  Player& v = players[victim];
  if (!v.active || !v.alive) return;
  // A death without a known killer is the victim's own.
  if (!ValidId(killer)) killer = victim;
  Player& k = players[killer];
  const bool suicide = killer == victim;

  if (v.vehicle >= 0) ExitVehicle(v, true);
  v.alive = 0;
  v.deaths += 1;
  v.hp = 0;
  v.respawnT = cfg.mode == kModeBr ? 1e9f : 3.0f;  // battle royale has no respawn
  v.deathT = 0;
  v.killer = killer;
  v.vel = {};
  v.air = 0;
  v.healT = 0;

  const bool teamKnown = k.team == 0 || k.team == 1;
  if (!suicide) {
    k.kills += 1;
    if (cfg.mode == kModeTdm && teamKnown) teamScore[k.team] += 1;
  }
  // The cause has five bits; bit 5 marks a head shot.
  PushEvent(kEvKill, static_cast<uint8_t>(killer), static_cast<uint8_t>(victim),
            static_cast<uint8_t>((cause & 31) | (head ? 32 : 0)), k.pos, v.pos);
  if (matchOver) return;

  switch (cfg.mode) {
    case kModeTdm:
      if (teamKnown && teamScore[k.team] >= cfg.killLimit) EndMatch();
      break;
    case kModeFfa:
      if (!suicide && k.kills >= cfg.killLimit) {
        winner = killer;
        EndMatch();
      }
      break;
    case kModeGg:
      // A kill climbs one rung; a kill made on the last rung wins.
      if (suicide) break;
      k.ggLevel += 1;
      if (k.ggLevel >= GgSteps()) {
        winner = killer;
        EndMatch();
      } else {
        ApplyGg(k);
      }
      break;
    case kModeBr: {
      v.place = AliveCount() + 1;
      // The dead spill what they carried around where they fell.
      for (int s = 0; s < 3; s++) {
        if (!(v.owned & (1u << s))) continue;
        const float ox = (2 * rng.F() - 1) * 0.8f;
        const float oz = (2 * rng.F() - 1) * 0.8f;
        SpawnDrop(0, v.loadout[s], v.pos + Vec3{ox, 0, oz});
      }
      if (v.medkits > 0) SpawnDrop(2, 0, v.pos + Vec3{0.5f, 0, 0.3f});
      if (v.armor > 20) SpawnDrop(4, 0, v.pos + Vec3{-0.5f, 0, 0.4f});
      for (int s = 0; s < 3; s++)
        if (v.reserve[s] > 0) SpawnDrop(1, static_cast<uint8_t>(s), v.pos + Vec3{0.2f, 0, -0.6f});
      v.owned = 0;
      break;
    }
    default:
      break;
  }
}
