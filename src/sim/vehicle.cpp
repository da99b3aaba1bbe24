// Kestrune vehicles: driving a car or a motorbike, collision with the map as circles along
// the vehicle's axis, crash damage, running players over, getting in and out, and the
// explosion that ends a vehicle.
#include "sim/vehicle.h"

#include <algorithm>
#include <cmath>

#include "sim/game.h"

namespace {

constexpr VehicleDef kDefs[2] = {
    // Car: four seats, two in front, two behind.
    {4, 400, 27, 11, 1.7f, 6, 3, {-1.5f, 0, 1.5f}, 1.0f, 1.7f, 0.35f, 1.15f,
     {-0.45f, 0.45f, -0.45f, 0.45f}, {-0.2f, -0.2f, 0.9f, 0.9f}},
    // Motorbike: rider and pillion one behind the other.
    {2, 220, 34, 15, 2.2f, 9, 2, {-0.8f, 0.8f, 0}, 0.55f, 1.1f, 0.2f, 0.55f,
     {0, 0, 0, 0}, {0.45f, 0.95f, 0, 0}},
};

// Boxes lower than this (kerbs) or starting higher (beams overhead) do not stop a vehicle.
constexpr float kCollideLow = 0.5f;
constexpr float kCollideHigh = 1.6f;
constexpr float kBoundsMargin = 2;
constexpr float kCrashSpeed = 7;     // impacts above this hurt
constexpr float kRunOverSpeed = 5;   // moving faster than this runs pedestrians over
constexpr float kBodyHalf = 0.35f;
constexpr float kBodyHeight = 1.8f;

// Command axes arrive from the network: a NaN counts as no input, a huge value as full.
float Axis(float v) {
  if (!std::isfinite(v)) return 0;
  return std::min(1.0f, std::max(-1.0f, v));
}

}  // namespace

const VehicleDef& VehicleDefOf(int kind) { return kDefs[kind == 1 ? 1 : 0]; }

namespace {

int IndexOf(const World& w, const Vehicle& v) {
  for (int i = 0; i < kMaxVehicles; i++)
    if (&w.vehicles[i] == &v) return i;
  return -1;
}

// The living player in seat 0 who is really in this vehicle, or -1.
int DriverOf(const World& w, const Vehicle& v, int index) {
  const int id = v.seats[0];
  if (id < 0 || id >= kMaxPlayers) return -1;
  const Player& p = w.players[id];
  return p.active && p.alive && p.vehicle == index ? id : -1;
}

// Pushes one collision circle out of the boxes around it. The velocity loses its part
// into a box (and bounces back a little), the speed drops to 55 %, and the largest speed
// of impact is remembered for the crash damage.
void CollideCircle(const Map& map, Vehicle& v, float along, float radius, float& impact) {
  const Vec3 fwd{-std::sin(v.yaw), 0, -std::cos(v.yaw)};
  Vec3 c = v.pos + fwd * along;
  map.VisitBoxes(c.x - radius, c.z - radius, c.x + radius, c.z + radius, [&](const Box& b) {
    if (b.max.y < kCollideLow || b.min.y > kCollideHigh) return false;
    const float qx = std::min(b.max.x, std::max(b.min.x, c.x));
    const float qz = std::min(b.max.z, std::max(b.min.z, c.z));
    const float dx = c.x - qx, dz = c.z - qz;
    const float d = std::sqrt(dx * dx + dz * dz);
    Vec3 n;
    float depth = 0;
    if (d < radius && d > 0.0001f) {
      n = {dx / d, 0, dz / d};
      depth = radius - d;
    } else if (c.x >= b.min.x && c.x <= b.max.x && c.z >= b.min.z && c.z <= b.max.z) {
      // The centre is inside: out through the nearest side (the first of equals in the
      // order -x, +x, -z, +z).
      const float side[4] = {c.x - b.min.x, b.max.x - c.x, c.z - b.min.z, b.max.z - c.z};
      const Vec3 normal[4] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
      int k = 0;
      for (int i = 1; i < 4; i++)
        if (side[i] < side[k]) k = i;
      n = normal[k];
      depth = side[k] + radius;
    } else {
      return false;
    }
    v.pos += n * depth;
    c += n * depth;
    const float vn = Dot(v.vel, n);
    if (vn < 0) {
      v.vel -= n * (1.3f * vn);
      v.speed *= 0.55f;
      impact = std::max(impact, -vn);
    }
    return false;
  });
}

}  // namespace

void World::UpdateVehicle(Vehicle& v, float dt) {
  const int index = IndexOf(*this, v);
  v.prevPos = v.pos;
  if (v.wreck || index < 0) {
    v.wreckT = std::max(0.0f, v.wreckT - dt);
  } else {
    const VehicleDef& d = VehicleDefOf(v.kind);
    const int driver = DriverOf(*this, v, index);

    // The driver's keys: throttle and brake, steering, handbrake. After the end of a match
    // nobody drives any more; a moving vehicle rolls out.
    float throttle = 0, steerIn = 0;
    bool handbrake = false;
    if (driver >= 0 && !matchOver) {
      const InputCmd& c = players[driver].cmd;
      throttle = Axis(c.forward);
      steerIn = Axis(c.strafe);
      handbrake = c.jump != 0;
    }

    // Speed along the heading. Pulling away gets harder toward the top speed, down to
    // 15 % of the acceleration there; pushing against the motion brakes hard.
    if (std::fabs(throttle) > 0.05f) {
      if (v.speed * throttle >= 0) {
        const float top = throttle > 0 ? d.top : kVehicleReverseTop;
        v.speed += d.accel * throttle * dt * (1 - 0.85f * std::fabs(v.speed) / top);
      } else {
        v.speed += kVehicleBrake * throttle * dt;
      }
    } else {
      v.speed *= std::exp(-0.5f * dt);
    }
    if (handbrake) v.speed *= std::exp(-2.8f * dt);
    v.speed = std::min(d.top, std::max(-kVehicleReverseTop, v.speed));

    // Steering needs some speed, turns the other way in reverse, and softens at speed.
    float authority = std::min(1.0f, std::fabs(v.speed) / 5) * d.steerFactor;
    if (v.speed < 0) authority = -authority;
    v.steer += (steerIn - v.steer) * std::min(1.0f, 8 * dt);
    const float soften = 1 - 0.45f * std::min(1.0f, std::fabs(v.speed) / d.top);
    v.yaw = WrapAngle(v.yaw - soften * authority * v.steer * dt);

    // The velocity follows the heading by the grip; the handbrake lets it slide.
    const float g = std::min(1.0f, (handbrake ? kVehicleHandbrakeGrip : d.grip) * dt);
    const float wantX = -std::sin(v.yaw) * v.speed, wantZ = -std::cos(v.yaw) * v.speed;
    v.vel.x += (wantX - v.vel.x) * g;
    v.vel.z += (wantZ - v.vel.z) * g;
    v.vel.y = 0;
    v.pos.x += v.vel.x * dt;
    v.pos.z += v.vel.z * dt;

    float impact = 0;
    for (int pass = 0; pass < 2; pass++)
      for (int k = 0; k < d.circles; k++) CollideCircle(map, v, d.circleAt[k], d.circleRadius, impact);
    v.pos.x = std::min(map.maxX - kBoundsMargin, std::max(map.minX + kBoundsMargin, v.pos.x));
    v.pos.z = std::min(map.maxZ - kBoundsMargin, std::max(map.minZ + kBoundsMargin, v.pos.z));
    v.pos.y = 0;

    // Nothing is hurt once the match is over.
    if (impact > kCrashSpeed && !matchOver) {
      v.hp -= static_cast<int32_t>(std::floor((impact - 6) * 14));
      v.lastHitBy = driver;
      if (v.hp < 1) ExplodeVehicle(index);
    }

    if (!v.wreck && !matchOver && std::fabs(v.speed) > kRunOverSpeed) {
      for (int i = 0; i < kMaxPlayers; i++) {
        Player& t = players[i];
        if (!t.active || !t.alive || t.vehicle >= 0 || t.air != 0) continue;
        bool rider = false;
        for (int s = 0; s < 4; s++) rider = rider || v.seats[s] == i;
        if (rider || HLength(t.pos - v.pos) > d.runOverReach) continue;
        t.vel += v.vel * 0.3f;
        t.hp -= static_cast<int32_t>(std::floor(std::fabs(v.speed) * 5));
        v.speed *= 0.8f;
        const int by = driver >= 0 ? driver : i;
        if (t.hp < 1)
          Kill(by, i, kCauseZone, false);
        else
          PushEvent(kEvHit, static_cast<uint8_t>(by), static_cast<uint8_t>(i), 0, t.pos, t.pos);
      }
    }
  }
  // Also after an explosion in this step, so that the wreck is drawn where it stands.
  v.curPos = v.pos;
  v.tickTime = NowSeconds();
  v.tickDt = dt;
}

Vec3 World::SeatPos(const Vehicle& v, int seat) const {
  const VehicleDef& d = VehicleDefOf(v.kind);
  const int s = ((seat % d.seats) + d.seats) % d.seats;
  const Vec3 side{std::cos(v.yaw), 0, -std::sin(v.yaw)};
  const Vec3 back{std::sin(v.yaw), 0, std::cos(v.yaw)};
  return v.pos + side * d.seatSide[s] + back * d.seatBack[s] + Vec3{0, d.seatHeight, 0};
}

void World::EnterVehicle(Player& p, int index) {
  if (index < 0 || index >= kMaxVehicles || p.id < 0 || p.id >= kMaxPlayers) return;
  if (!p.alive || p.air != 0 || p.vehicle >= 0) return;
  Vehicle& v = vehicles[index];
  if (!v.active || v.wreck) return;
  const int seats = VehicleDefOf(v.kind).seats;
  for (int s = 0; s < seats; s++) {
    if (v.seats[s] >= 0) continue;
    v.seats[s] = static_cast<int8_t>(p.id);
    p.vehicle = static_cast<int8_t>(index);
    p.seat = static_cast<uint8_t>(s);
    p.vel = Vec3{};
    p.healT = 0;
    p.reloadT = 0;
    PushEvent(kEvVehicleSeat, static_cast<uint8_t>(p.id), static_cast<uint8_t>(index), 1, v.pos,
              Vec3{});
    return;
  }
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
    if (!map.AABBOverlap(c, kBodyHalf, kBodyHeight)) {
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

int World::NearestVehicle(const Vec3& pos, float maxDist) const {
  int best = -1;
  float bestD = maxDist;
  for (int i = 0; i < kMaxVehicles; i++) {
    const Vehicle& v = vehicles[i];
    if (!v.active || v.wreck) continue;
    const VehicleDef& d = VehicleDefOf(v.kind);
    bool room = false;
    for (int s = 0; s < d.seats; s++) room = room || v.seats[s] < 0;
    if (!room) continue;
    const float dist = HLength(v.pos - pos) - d.size;
    if (dist < bestD) {
      bestD = dist;
      best = i;
    }
  }
  return best;
}

void World::ExplodeVehicle(int index) {
  if (index < 0 || index >= kMaxVehicles) return;
  Vehicle& v = vehicles[index];
  if (!v.active || v.wreck) return;
  v.wreck = 1;
  v.wreckT = kVehicleWreckBurn;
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
    if (d >= kVehicleBlastRadius) continue;
    t.hp -= static_cast<int32_t>(std::floor((1 - d / kVehicleBlastRadius) * kVehicleBlastDamage));
    if (t.hp <= 0) Kill(killerOf(i), i, kCauseVehicleExplosion, false);
  }

  v.vel = {};
  v.speed = 0;
}
