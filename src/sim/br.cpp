// Kestrune battle royale: the countdown and the aircraft's flight, the jump, free fall and
// parachute, ground loot from the match seed, picking up and dropping items, the six-stage
// zone with its damage, and the end when one player is left.
//
// Sections: tables; start and loot; the step of the mode; the fall; items.
#include "sim/br.h"

#include <algorithm>
#include <cmath>

#include "sim/game.h"
#include "sim/guns.h"
#include "sim/physics.h"

const char* const kItemNames[kItemKindCount] = {
    "Silah", "Mermi", "İlk Yardım Çantası", "Sargı", "Zırh", "Kask",
};

const float kZoneRad[kZoneStages] = {190, 120, 70, 35, 12, 0};
const float kZoneWait[kZoneStages] = {70, 50, 40, 30, 20, 15};
const float kZoneShrink[kZoneStages] = {50, 40, 35, 30, 25, 20};
const float kZoneDps[kZoneStages] = {1.5f, 3, 5, 8, 11, 15};

const char* ItemName(int kind) { return kind >= 0 && kind < kItemKindCount ? kItemNames[kind] : ""; }

namespace {

constexpr float kTwoPi = 6.28318530717959f;
constexpr float kBodyHalf = 0.35f;
constexpr float kBodyHeight = 1.8f;
constexpr float kLandProtection = 0.5f;
constexpr float kDropLife = 600;
constexpr float kPickupReach = 2.3f;
constexpr float kVehicleReach = 3;
// The zone is chosen at the start of its phase only while it still covers the whole island.
constexpr float kZoneFullRadius = 290;

// ---- Tables -----------------------------------------------------------------------------

struct GunWeight {
  uint8_t gun;
  uint8_t weight;
};

// Guns on the ground by loot-spot tier: better spots carry more rifles and marksman guns.
constexpr GunWeight kT0[] = {{0, 10}, {4, 6}, {3, 3}, {1, 8}, {7, 6}, {9, 6}, {6, 4}, {2, 2}, {13, 2}};
constexpr GunWeight kT1[] = {{3, 4}, {4, 4}, {1, 8},  {5, 6},  {6, 8},  {7, 6},
                             {8, 5}, {9, 5}, {10, 4}, {2, 4},  {13, 4}, {12, 2}};
constexpr GunWeight kT2[] = {{3, 3},  {5, 8},  {6, 6},  {8, 6},  {10, 6}, {11, 6},
                             {1, 4},  {12, 6}, {13, 5}, {14, 4}, {2, 2}};

struct LootTier {
  const GunWeight* guns;
  int count;
  uint32_t gunShare;  // m below this is a gun; also the start of the other kinds' ranges
  uint32_t ammoTop;   // m up to this is ammunition
};
constexpr LootTier kTiers[3] = {
    {kT0, static_cast<int>(sizeof kT0 / sizeof kT0[0]), 32, 53},
    {kT1, static_cast<int>(sizeof kT1 / sizeof kT1[0]), 40, 61},
    {kT2, static_cast<int>(sizeof kT2 / sizeof kT2[0]), 48, 69},
};

uint8_t PickGun(const LootTier& t, uint32_t draw) {
  uint32_t total = 0;
  for (int i = 0; i < t.count; i++) total += t.guns[i].weight;
  uint32_t r = draw % total;
  for (int i = 0; i < t.count; i++) {
    if (r < t.guns[i].weight) return t.guns[i].gun;
    r -= t.guns[i].weight;
  }
  return t.guns[t.count - 1].gun;
}

// The float of a generator state as Rng::F gives it after a step.
float StateFloat(uint32_t s) { return static_cast<float>(s & 0xFFFFFFu) * (1.0f / 16777216.0f); }

bool ValidId(int id) { return id >= 0 && id < kMaxPlayers; }

// Is (kind, value) an item that can lie on the ground? Guns are those of slots 0..2: the
// knife is always carried and never dropped.
bool ValidItem(uint8_t kind, uint8_t value) {
  if (kind >= kItemKindCount) return false;
  if (kind == kItemGun) return value < kGunCount && kGuns[value].slot < 3;
  return true;
}

int MagOf(const Player& p, int slot) {
  const int g = p.loadout[slot];
  return kGuns[g < kGunCount ? g : DefaultGun(slot)].mag;
}

// Command axes arrive from the network: a NaN or a huge value counts as no or full input.
float Axis(float v) {
  if (!std::isfinite(v)) return 0;
  return std::min(1.0f, std::max(-1.0f, v));
}

float Approach(float v, float target, float k) { return v + (target - v) * k; }

}  // namespace

// ---- Start and loot ---------------------------------------------------------------------

void World::BrStart() {
  brPhase = 0;
  brTimer = kBrCountdown;
  timeLeft = kBrCountdown;
  planeOn = true;
  zoneStage = 0;
  zoneMoving = false;
  zoneTimer = 0;
  zoneCenter[0] = zoneCenter[1] = zoneTarget[0] = zoneTarget[1] = zoneFrom[0] = zoneFrom[1] = 0;
  zoneRadius = zoneTargetRadius = zoneFromRadius = kZoneStartRadius;
  for (float& d : zoneDebt) d = 0;

  // The route: a line across the island at a random angle, shifted up to 140 m sideways.
  Rng s{brSeed ^ 0xA5A5u};
  for (int i = 0; i < 5; i++) s.Next();
  const float theta = StateFloat(s.s) * kTwoPi;
  const float c = std::cos(theta), sn = std::sin(theta);
  planeDir = {c, 0, sn};
  const float side = 280 * s.F() - 140;
  planePos = planeDir * (-kPlaneRoute / 2) + Vec3{-sn, 0, c} * side;
  planePos.y = kPlaneHeight;
  planeYaw = std::atan2(-c, -sn);
  planeDist = 0;
  planeRoute = kPlaneRoute;

  GenLoot();
  for (DroppedItem& d : drops) d = DroppedItem{};

  for (Vehicle& v : vehicles) v = Vehicle{};
  const size_t n = std::min<size_t>(kMaxVehicles, map.vehicleSpawns.size());
  for (size_t i = 0; i < n; i++) {
    const VehSpawn& sp = map.vehicleSpawns[i];
    Vehicle& v = vehicles[i];
    v.active = 1;
    v.kind = sp.kind == 1 ? 1 : 0;
    v.pos = {sp.pos.x, 0, sp.pos.z};
    v.yaw = WrapAngle(sp.yaw);
    v.hp = v.kind == 1 ? 220 : 400;
    v.prevPos = v.curPos = v.pos;
  }
  brAlive = 0;
}

void World::GenLoot() {
  loot.clear();
  Rng g{brSeed != 0 ? brSeed : 1u};
  for (int i = 0; i < 6; i++) g.Next();

  for (const LootSpot& spot : map.lootSpots) {
    if (loot.size() >= static_cast<size_t>(kMaxLoot)) break;
    const int tier = std::min<int>(spot.tier, 2);
    const LootTier& t = kTiers[tier];
    // The two low bits of a step's middle value are those of its end value: the last
    // shift moves bits up by five and leaves the low five untouched.
    int n = 2;
    if (tier != 1) {
      const bool pair = (g.Next() & 3u) == 0;
      n = tier == 0 ? (pair ? 2 : 1) : (pair ? 3 : 2);
    }
    for (int k = 0; k < n && loot.size() < static_cast<size_t>(kMaxLoot); k++) {
      LootItem it;
      const uint32_t m = g.Next() % 100u;
      if (m < t.gunShare) {
        it.kind = kItemGun;
        it.value = PickGun(t, g.Next());
      } else if (m <= t.ammoTop) {
        it.kind = kItemAmmo;
        it.value = static_cast<uint8_t>(g.Next() % 3u);
      } else if (m <= t.gunShare + 37) {
        it.kind = kItemBandage;
      } else if (m <= t.gunShare + 45) {
        it.kind = kItemMedkit;
      } else {
        it.kind = m > 93 ? kItemHelmet : kItemArmor;
      }
      // A lone item lies exactly on its spot and leaves the generator as it was.
      const Rng before = g;
      const float a = g.F();
      const float b = g.F();
      if (n == 1) {
        it.pos = spot.pos;
        g = before;
      } else {
        it.pos = spot.pos + Vec3{1.4f * a - 0.7f, 0, 1.4f * b - 0.7f};
      }
      loot.push_back(it);
    }
  }
}

// ---- The step of the mode ---------------------------------------------------------------

namespace {

// Distance along the route at which the aircraft leaves the disc where players may still
// be put out safely; the route's start is where the aircraft was at distance 0.
float EjectDist(const World& w) {
  const Vec3 start = w.planePos - w.planeDir * w.planeDist;
  const float along = -(start.x * w.planeDir.x + start.z * w.planeDir.z);
  const float off2 = start.x * start.x + start.z * start.z - along * along;
  const float r2 = kPlaneEjectRadius * kPlaneEjectRadius;
  const float d = off2 < r2 ? along + std::sqrt(r2 - off2) : along;
  return std::min(w.planeRoute, std::max(0.0f, d));
}

}  // namespace

void World::BrUpdate(float dt) {
  brAlive = AliveCount();
  if (matchOver) {
    restartT -= dt;
    if (restartT <= 0) ResetMatch();
    return;
  }

  auto holdAboard = [this] {
    for (Player& p : players)
      if (p.active && p.alive && p.air == 1) p.pos = planePos;
  };
  // Whoever is still aboard is put out over the island's last stretch of the route, so
  // that without steering they come down inside the ring.
  auto putOut = [this] {
    const float at = EjectDist(*this);
    Vec3 drop = planePos - planeDir * (planeDist - at);
    drop.y = planePos.y;
    for (Player& p : players) {
      if (!p.active || !p.alive || p.air != 1) continue;
      p.air = 2;
      p.pos = drop;
      p.vel = {20 * planeDir.x, 0, 20 * planeDir.z};
      PushEvent(kEvAir, static_cast<uint8_t>(p.id), 2, 0, p.pos, Vec3{});
    }
  };

  if (brPhase == 0) {
    brTimer -= dt;
    timeLeft = std::max(0.0f, brTimer);
    holdAboard();
    if (brTimer <= 0) {
      brPhase = 1;
      planeDist = 0;
    }
  } else if (brPhase == 1) {
    planePos += planeDir * (kPlaneSpeed * dt);
    planeDist += kPlaneSpeed * dt;
    holdAboard();
    timeLeft = std::max(0.0f, (planeRoute - planeDist) / kPlaneSpeed);
    if (planeDist >= EjectDist(*this)) putOut();
    if (planeDist >= planeRoute) {
      putOut();
      planeOn = false;
      brPhase = 2;
      zoneTimer = kZoneWait[0];
      zoneStage = 0;
      zoneMoving = false;
    }
  }

  if (brPhase == 2) {
    const int J = std::min<int>(zoneStage, kZoneStages - 1);
    // The next circle lies inside the current one: its centre at most 0.8 of the
    // difference of the radii away, in a direction drawn from the seed.
    auto chooseCircle = [this](uint32_t seed, int stage) {
      Rng s{seed};
      for (int i = 0; i < 4; i++) s.Next();
      const float angle = StateFloat(s.s) * kTwoPi;
      zoneTargetRadius = kZoneRad[stage];
      const float dist = 0.8f * std::max(0.0f, zoneRadius - zoneTargetRadius) * std::sqrt(s.F());
      zoneTarget[0] = zoneCenter[0] + dist * std::cos(angle);
      zoneTarget[1] = zoneCenter[1] + dist * std::sin(angle);
    };

    if (zoneMoving) {
      zoneTimer -= dt;
      const float t = 1 - std::min(1.0f, std::max(0.0f, zoneTimer / kZoneShrink[J]));
      for (int k = 0; k < 2; k++) zoneCenter[k] = zoneFrom[k] + t * (zoneTarget[k] - zoneFrom[k]);
      zoneRadius = zoneFromRadius + t * (zoneTargetRadius - zoneFromRadius);
      timeLeft = std::max(0.0f, zoneTimer);
      if (zoneTimer <= 0) {
        zoneCenter[0] = zoneTarget[0];
        zoneCenter[1] = zoneTarget[1];
        zoneRadius = zoneTargetRadius;
        zoneMoving = false;
        zoneStage = static_cast<uint8_t>(std::min(zoneStage + 1, kZoneStages - 1));
        zoneTimer = kZoneWait[zoneStage];
        chooseCircle(brSeed + 131u * (zoneStage + 1u), zoneStage);
        PushEvent(kEvZone, zoneStage, 0, 0, Vec3{}, Vec3{});
      }
    } else {
      if (zoneTargetRadius == zoneRadius && zoneRadius >= kZoneFullRadius && zoneTimer > 0)
        chooseCircle(brSeed + 77u * static_cast<uint32_t>(J + 1), J);
      zoneTimer -= dt;
      timeLeft = std::max(0.0f, zoneTimer);
      if (zoneTimer <= 0) {
        zoneMoving = true;
        zoneTimer = kZoneShrink[J];
        zoneFrom[0] = zoneCenter[0];
        zoneFrom[1] = zoneCenter[1];
        zoneFromRadius = zoneRadius;
        PushEvent(kEvZone, zoneStage, 1, 0, Vec3{}, Vec3{});
      }
    }

    // Outside the circle health drains at the stage's rate, whole points at a time. A
    // circle of radius 0 has no inside: everybody pays, the centre included.
    for (int i = 0; i < kMaxPlayers; i++) {
      Player& p = players[i];
      if (!p.active || !p.alive) {
        zoneDebt[i] = 0;
        continue;
      }
      if (p.air == 1) continue;
      const float dx = p.pos.x - zoneCenter[0], dz = p.pos.z - zoneCenter[1];
      const bool outside = zoneRadius <= 0 || std::sqrt(dx * dx + dz * dz) > zoneRadius;
      if (!outside) continue;
      zoneDebt[i] += kZoneDps[J] * dt;
      const float whole = std::floor(zoneDebt[i]);
      if (whole < 1) continue;
      zoneDebt[i] -= whole;
      p.hp -= static_cast<int32_t>(whole);
      if (p.hp < 1) Kill(i, i, kCauseZone, false);
    }
  }

  // The last one standing wins. When the last ones fell together, the one who fell last
  // (the smallest place handed out) takes the win.
  if (matchOver) return;
  int active = 0, alive = 0, last = -1;
  for (int i = 0; i < kMaxPlayers; i++) {
    if (!players[i].active) continue;
    active++;
    if (players[i].alive) {
      alive++;
      last = i;
    }
  }
  if (active < 2 || alive > 1) return;
  int win = last;
  if (win < 0) {
    for (int i = 0; i < kMaxPlayers; i++) {
      const Player& p = players[i];
      if (!p.active || p.place <= 0 || p.place >= 99) continue;
      if (win < 0 || p.place < players[win].place) win = i;
    }
  }
  winner = win;
  if (win >= 0) players[win].place = 1;
  EndMatch();
}

// ---- The fall ---------------------------------------------------------------------------

void World::BrPlayerAir(Player& p, float dt) {
  const InputCmd& c = p.cmd;
  if (p.air == 1) {
    p.pos = planePos;
    p.vel = Vec3{};
    const bool pressed = c.jump && !p.prevJump && brPhase != 0;
    const bool botTime =
        p.bot && brPhase == 1 && planeRoute > 0 && planeDist / planeRoute > p.dropAt;
    if (pressed || botTime) {
      p.air = 2;
      p.vel = {22 * planeDir.x, -4, 22 * planeDir.z};
      PushEvent(kEvAir, static_cast<uint8_t>(p.id), 2, 0, p.pos, Vec3{});
    }
    return;
  }

  // The wished direction on the ground plane, as on foot.
  const float fwd = Axis(c.forward), str = Axis(c.strafe);
  const float sy = std::sin(p.yaw), cy = std::cos(p.yaw);
  float wx = -sy * fwd + cy * str;
  float wz = -cy * fwd - sy * str;
  const float len = std::sqrt(wx * wx + wz * wz);
  if (len > 1) {
    wx /= len;
    wz /= len;
  }
  const float b = std::min(1.0f, 1.8f * dt);

  if (p.air == 2) {
    // Diving nose down and pushing forward is the fast way to a far spot.
    const bool diving = p.pitch < -0.8f;
    float h = 24, vy = -46;
    if (diving && fwd > 0.3f) {
      h = 32;
      vy = -62;
    } else if (diving) {
      h = 13;
    }
    p.vel.x = Approach(p.vel.x, h * wx, b);
    p.vel.z = Approach(p.vel.z, h * wz, b);
    p.vel.y = Approach(p.vel.y, vy, std::min(1.0f, 2 * dt));
    if ((c.jump && !p.prevJump) || p.pos.y < kParachuteHeight) {
      p.air = 3;
      PushEvent(kEvAir, static_cast<uint8_t>(p.id), 3, 0, p.pos, Vec3{});
    }
  } else {
    p.vel.x = Approach(p.vel.x, 14 * wx, b);
    p.vel.z = Approach(p.vel.z, 14 * wz, b);
    p.vel.y = Approach(p.vel.y, -6.5f, std::min(1.0f, 3 * dt));
  }

  MoveAxis(map, p.pos, p.vel, false, kBodyHeight, 0, p.vel.x * dt);
  MoveAxis(map, p.pos, p.vel, false, kBodyHeight, 1, p.vel.z * dt);
  const float fallSpeed = p.vel.y;
  bool landed = false;
  VerticalMove(map, p.pos, p.vel, landed, kBodyHeight, dt);
  if (!landed) p.vel.y = fallSpeed;
  p.onGround = landed ? 1 : 0;
  p.pos.x = std::min(map.maxX - kBodyHalf, std::max(map.minX + kBodyHalf, p.pos.x));
  p.pos.z = std::min(map.maxZ - kBodyHalf, std::max(map.minZ + kBodyHalf, p.pos.z));
  if (landed) {
    p.air = 0;
    p.vel = Vec3{};
    p.spawnProt = kLandProtection;
    PushEvent(kEvAir, static_cast<uint8_t>(p.id), 0, 0, p.pos, Vec3{});
  }
}

// ---- Items ------------------------------------------------------------------------------

void World::SpawnDrop(uint8_t kind, uint8_t value, Vec3 pos) {
  if (!ValidItem(kind, value)) return;
  // A free slot, or else the item closest to vanishing makes room.
  int k = -1;
  for (int i = 0; i < kMaxDrops && k < 0; i++)
    if (!drops[i].active) k = i;
  if (k < 0) {
    k = 0;
    for (int i = 1; i < kMaxDrops; i++)
      if (drops[i].life < drops[k].life) k = i;
  }
  DroppedItem& d = drops[k];
  d = DroppedItem{};
  d.active = 1;
  d.id = nextDropId++;
  d.kind = kind;
  d.value = value;
  d.pos = {pos.x, 0, pos.z};
  d.life = kDropLife;
  PushEvent(kEvDrop, 0, kind, value, d.pos, Vec3{});
}

bool World::BrGiveItem(Player& p, uint8_t kind, uint8_t value) {
  if (!ValidItem(kind, value)) return false;
  switch (kind) {
    case kItemGun: {
      const int s = kGuns[value].slot;
      const int mag = kGuns[value].mag;
      const uint8_t bit = static_cast<uint8_t>(1u << s);
      if (p.owned & bit) {
        // A second copy of the carried gun is only its bullets.
        if (p.loadout[s] == value) {
          p.reserve[s] += mag;
          return true;
        }
        SpawnDrop(kItemGun, p.loadout[s], p.pos + Vec3{0.6f, 0, 0.4f});
      }
      const bool ownedNone = (p.owned & 7u) == 0;
      const bool heldEmpty =
          p.slot != 3 && !(p.slot >= 0 && p.slot < 3 && ((p.owned >> p.slot) & 1u));
      p.loadout[s] = value;
      p.owned |= bit;
      p.ammo[s] = mag;
      p.reserve[s] += mag;
      // The first gun, or one for empty hands, comes straight into the hand.
      if (ownedNone || heldEmpty) {
        p.slot = s;
        p.cmd.slot = static_cast<uint8_t>(s);
      }
      p.reloadT = 0;
      return true;
    }
    case kItemAmmo: {
      const int s = value % 3;
      const int mag = MagOf(p, s);
      // Spare bullets hold six magazines; a box beyond that is taken all the same.
      p.reserve[s] = std::max(p.reserve[s], std::min(6 * mag, p.reserve[s] + 2 * mag));
      return true;
    }
    case kItemMedkit:
      if (p.medkits >= kMaxMedkits) return false;
      p.medkits++;
      return true;
    case kItemBandage:
      if (p.bandages >= kMaxBandages) return false;
      p.bandages = static_cast<uint8_t>(std::min(kMaxBandages, p.bandages + 2));
      return true;
    case kItemArmor:
      if (p.armor >= 100) return false;
      p.armor = 100;
      return true;
    case kItemHelmet:
      if (p.helmet) return false;
      p.helmet = 1;
      return true;
    default:
      return false;
  }
}

void World::BrDropGun(Player& p, int slot) {
  if (slot < 0 || slot > 2 || !((p.owned >> slot) & 1u)) return;
  const Vec3 ahead{-std::sin(p.yaw), 0, -std::cos(p.yaw)};
  SpawnDrop(kItemGun, p.loadout[slot], p.pos + ahead * 0.9f);
  p.owned = static_cast<uint8_t>(p.owned & ~(1u << slot));
  p.ammo[slot] = 0;
  p.reloadT = 0;
}

void World::BrUse(Player& p) {
  if (!ValidId(p.id) || !p.alive || p.air != 0 || p.vehicle >= 0) return;
  const int item = NearestItem(p.pos, kPickupReach);
  const int veh = NearestVehicle(p.pos, kVehicleReach);
  if (item < 0) {
    if (veh >= 0) EnterVehicle(p, veh);
    return;
  }
  uint8_t kind = 0, value = 0;
  Vec3 at;
  if (!ItemInfo(item, kind, value, at)) return;
  // Standing between an item and a vehicle, the nearer of the two is meant; a vehicle
  // is measured from its side rather than its middle.
  if (veh >= 0) {
    const Vehicle& v = vehicles[veh];
    const float size = v.kind == 1 ? 0.55f : 1.15f;
    if (HLength(at - p.pos) > HLength(v.pos - p.pos) - size + 1.2f) {
      EnterVehicle(p, veh);
      return;
    }
  }
  if (item < kDropIdBase) {
    if (!BrGiveItem(p, kind, value)) return;
    loot[static_cast<size_t>(item)].taken = 1;
  } else {
    // The slot is freed first: a gun swapped out may then take this slot, not another
    // item's.
    DroppedItem& d = drops[item - kDropIdBase];
    d.active = 0;
    if (!BrGiveItem(p, kind, value)) {
      d.active = 1;
      return;
    }
  }
  PushEvent(kEvPickup, static_cast<uint8_t>(p.id), static_cast<uint8_t>(item & 0xFF),
            static_cast<uint8_t>(item >> 8), at, Vec3{});
}

bool World::ItemInfo(int id, uint8_t& kind, uint8_t& value, Vec3& pos) const {
  if (id >= 0 && static_cast<size_t>(id) < loot.size()) {
    const LootItem& it = loot[static_cast<size_t>(id)];
    if (it.taken) return false;
    kind = it.kind;
    value = it.value;
    pos = it.pos;
    return true;
  }
  if (id >= kDropIdBase && id < kDropIdBase + kMaxDrops) {
    const DroppedItem& d = drops[id - kDropIdBase];
    if (!d.active) return false;
    kind = d.kind;
    value = d.value;
    pos = d.pos;
    return true;
  }
  return false;
}

int World::NearestItem(const Vec3& pos, float radius) const {
  if (!(radius > 0)) return -1;
  int best = -1;
  float bestD = radius * radius;
  for (size_t i = 0; i < loot.size(); i++) {
    const LootItem& it = loot[i];
    if (it.taken) continue;
    const float dx = it.pos.x - pos.x, dy = it.pos.y - pos.y, dz = it.pos.z - pos.z;
    const float d = dx * dx + dz * dz + dy * dy / 4;
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  for (int k = 0; k < kMaxDrops; k++) {
    const DroppedItem& it = drops[k];
    if (!it.active) continue;
    const float dx = it.pos.x - pos.x, dz = it.pos.z - pos.z;
    const float d = dx * dx + dz * dz;
    if (d < bestD) {
      bestD = d;
      best = kDropIdBase + k;
    }
  }
  return best;
}

void World::SetTaken(int id, bool taken) {
  if (id < 0 || static_cast<size_t>(id) >= loot.size()) return;
  loot[static_cast<size_t>(id)].taken = taken ? 1 : 0;
}
