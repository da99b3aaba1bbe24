// Kestrune stand-ins: the end of a match, the gun-game ladder, dropped items and leaving or
// blowing up a vehicle, as far as weapons and kills need them. The match-rules,
// battle-royale and vehicle modules take these over and complete them.
#include <cmath>

#include "sim/game.h"
#include "sim/guns.h"

const uint8_t kGgLadder[13] = {3, 4, 9, 10, 7, 8, 6, 1, 5, 11, 12, 13, 14};

void World::EndMatch() {
  matchOver = true;
  if (cfg.mode == kModeTdm) {
    winner = teamScore[0] > teamScore[1] ? 0 : (teamScore[1] > teamScore[0] ? 1 : -1);
    restartT = 10;
    return;
  }
  if (winner < 0) winner = Leader();
  restartT = cfg.mode == kModeBr ? 14.0f : 10.0f;
}

void World::ApplyGg(Player& p) {
  const int rung = p.ggLevel < 0 ? 0 : (p.ggLevel > 12 ? 12 : p.ggLevel);
  const int gun = kGgLadder[rung];
  const int s = kGuns[gun].slot;
  p.loadout[s] = static_cast<uint8_t>(gun);
  p.slot = s;
  p.cmd.slot = static_cast<uint8_t>(s);
  p.ammo[s] = kGuns[gun].mag;
  p.reloadT = 0;
  if (p.fireCd < 0.4f) p.fireCd = 0.4f;
}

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
