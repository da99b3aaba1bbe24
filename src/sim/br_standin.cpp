// Kestrune stand-ins for battle royale and vehicles: the calls the match rules make into
// them, kept small until their modules land. Dropping items, leaving a vehicle and blowing
// one up already work as far as kills need them; the rest holds still: no aircraft route,
// zone, loot or driving yet, and a player aboard the aircraft simply stays with it.
#include <cmath>

#include "sim/game.h"

void World::SpawnDrop(uint8_t kind, uint8_t value, Vec3 pos) {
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
  d.life = 600;
  PushEvent(kEvDrop, 0, kind, value, d.pos, Vec3{});
}

void World::ExitVehicle(Player& p, bool quiet) {
  if (p.vehicle < 0) return;
  const int i = p.vehicle;
  p.vehicle = -1;
  if (i >= kMaxVehicles) return;
  Vehicle& v = vehicles[i];
  if (p.seat < 4 && v.seats[p.seat] == p.id) v.seats[p.seat] = -1;
  // The first side of the vehicle with room for a standing body; else the vehicle's spot.
  const Vec3 side{std::cos(v.yaw), 0, -std::sin(v.yaw)};
  Vec3 at = v.pos;
  const float offsets[4] = {-2, 2, -3, 3};
  for (float o : offsets) {
    Vec3 c = v.pos + side * o;
    c.y = 0;
    if (!map.AABBOverlap(c, 0.35f, 1.8f)) {
      at = c;
      break;
    }
  }
  p.pos = at;
  p.onGround = 1;
  p.prevPos = p.curPos = p.pos;
  p.vel = v.vel * 0.5f;
  if (!quiet)
    PushEvent(kEvVehicleSeat, static_cast<uint8_t>(p.id), static_cast<uint8_t>(i), 0, v.pos, Vec3{});
}

void World::ExplodeVehicle(int index) {
  if (index < 0 || index >= kMaxVehicles) return;
  Vehicle& v = vehicles[index];
  if (!v.active || v.wreck) return;
  v.wreck = 1;
  v.wreckT = 30;
  PushEvent(kEvVehicleExplode, static_cast<uint8_t>(index), 0, 0, v.pos, Vec3{});

  // The last player to damage the vehicle is credited; without one each victim is its own.
  const bool known = v.lastHitBy >= 0 && v.lastHitBy < kMaxPlayers && players[v.lastHitBy].active;
  auto killerOf = [&](int victim) { return known ? v.lastHitBy : victim; };

  for (int s = 0; s < 4; s++) {
    const int id = v.seats[s];
    v.seats[s] = -1;
    if (id < 0 || id >= kMaxPlayers) continue;
    Player& o = players[id];
    if (o.vehicle != index) continue;
    o.vehicle = -1;
    o.pos = v.pos;
    if (o.alive) Kill(killerOf(id), id, kCauseVehicleExplosion, false);
  }

  // The blast hurts everyone on foot within 7 m, the nearer the more.
  for (int i = 0; i < kMaxPlayers; i++) {
    Player& t = players[i];
    if (!t.active || !t.alive || t.air != 0 || t.vehicle >= 0) continue;
    const float d = HLength(t.pos - v.pos);
    if (d >= 7) continue;
    t.hp -= static_cast<int>(std::floor((1 - d / 7) * 110));
    if (t.hp <= 0) Kill(killerOf(i), i, kCauseVehicleExplosion, false);
  }

  v.vel = {};
  v.speed = 0;
}

void World::BrStart() {
  brPhase = 0;
  planeOn = true;
  brAlive = 0;
}

void World::BrUpdate(float dt) {
  brAlive = AliveCount();
  if (matchOver) {
    restartT -= dt;
    if (restartT <= 0) ResetMatch();
  }
}

void World::BrPlayerAir(Player& p, float /*dt*/) {
  if (p.air == 1) {
    p.pos = planePos;
    p.vel = Vec3{};
  }
}

void World::GenLoot() { loot.clear(); }

void World::BrUse(Player& /*p*/) {}

void World::BrDropGun(Player& /*p*/, int /*slot*/) {}

void World::UpdateVehicle(Vehicle& /*v*/, float /*dt*/) {}

Vec3 World::SeatPos(const Vehicle& v, int seat) const {
  // Lateral and rearward offsets of each seat in the vehicle's frame.
  static const float kCarX[4] = {-0.45f, 0.45f, -0.45f, 0.45f};
  static const float kCarZ[4] = {-0.2f, -0.2f, 0.9f, 0.9f};
  static const float kBikeZ[2] = {0.45f, 0.95f};
  const bool bike = v.kind == 1;
  const int s = seat < 0 ? 0 : seat;
  const float lateral = bike ? 0 : kCarX[s % 4];
  const float rearward = bike ? kBikeZ[s % 2] : kCarZ[s % 4];
  const Vec3 side{std::cos(v.yaw), 0, -std::sin(v.yaw)};
  const Vec3 back{std::sin(v.yaw), 0, std::cos(v.yaw)};
  return v.pos + side * lateral + back * rearward + Vec3{0, bike ? 0.2f : 0.35f, 0};
}
