// Kestrune body movement: one tick on foot with crouch, sprint, jump, gravity, and
// collision against the map's boxes with stepping onto low obstacles.
//
// The host's simulation and a client's prediction run these same functions, so every
// loop visits cells and boxes in a fixed order (broad-phase cells row by row, boxes in
// the order they were added) and nothing depends on addresses, clocks or threads.
#include <algorithm>
#include <cmath>

#include "map/map.h"
#include "sim/game.h"
#include "sim/physics.h"

namespace {

constexpr float kHalf = 0.35f;          // body half-width
constexpr float kHeight = 1.8f;         // standing height
constexpr float kCrouchDrop = 0.5f;     // height lost when fully crouched
constexpr float kCrouchRate = 7.0f;     // crouch amount per second
constexpr float kWalk = 5.6f;
constexpr float kWalkCrouchLoss = 2.9f;
constexpr float kAimFactor = 0.6f;
constexpr float kAimStanding = 3.36f;   // standing aim speed, exact rather than 5.6f * 0.6f
constexpr float kSprint = 8.0f;
constexpr float kSprintCrouchLoss = 5.3f;
constexpr float kSprintStrafe = 0.35f;  // sideways share of the wish while sprinting
constexpr float kGroundAccel = 14.0f;
constexpr float kAirAccel = 2.5f;
constexpr float kJumpSpeed = 7.8f;
constexpr float kGravity = 22.0f;
constexpr float kStepHeight = 0.55f;
constexpr float kLandWindow = 0.3f;
// A body falling faster than this no longer climbs onto low boxes.
constexpr float kStepFallLimit = -3.0f;

float WalkSpeed(float crouch) {
  return crouch <= 0.01f ? kWalk : kWalk - kWalkCrouchLoss * crouch;
}

// Command axes arrive from the network; a NaN or infinity would poison the body for good,
// so such a value counts as no input. Valid input is in [-1, 1] already.
float InputAxis(float v) {
  if (!std::isfinite(v)) return 0;
  return std::min(1.0f, std::max(-1.0f, v));
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Clamp that also turns a NaN into the lower bound.
float ClampNaN(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return v;
}

// Limits a 2D vector to length 1.
void LimitUnit(float& x, float& z) {
  const float len = std::sqrt(x * x + z * z);
  if (len > 1.0f) {
    x /= len;
    z /= len;
  }
}

}  // namespace

void MoveAxis(const Map& map, Vec3& pos, Vec3& vel, bool grounded, float h, int axis,
              float delta) {
  float& coord = axis == 0 ? pos.x : pos.z;
  float& axisVel = axis == 0 ? vel.x : vel.z;
  coord += delta;

  map.VisitBoxes(pos.x - kHalf, pos.z - kHalf, pos.x + kHalf, pos.z + kHalf, [&](const Box& b) {
    // Tested against the position as already corrected by earlier boxes; a box met again
    // in a second cell then no longer overlaps.
    if (!(b.min.x < pos.x + kHalf && b.max.x > pos.x - kHalf && b.min.z < pos.z + kHalf &&
          b.max.z > pos.z - kHalf && pos.y < b.max.y - 0.001f && pos.y + h > b.min.y + 0.001f))
      return false;
    if ((grounded || vel.y > kStepFallLimit) && b.max.y - pos.y <= kStepHeight) {
      pos.y = b.max.y;
      if (vel.y < 0) vel.y = 0;
    } else if (delta > 0) {
      coord = (axis == 0 ? b.min.x : b.min.z) - kHalf - 0.001f;
      axisVel = 0;
    } else if (delta < 0) {
      coord = (axis == 0 ? b.max.x : b.max.z) + kHalf + 0.001f;
      axisVel = 0;
    }
    // A zero delta has no direction to push against: an overlap that was already there
    // (a spawn inside a prop, leaving a vehicle) is left alone on this axis.
    return false;
  });
}

void VerticalMove(const Map& map, Vec3& pos, Vec3& vel, bool& onGround, float h, float dt) {
  const float y0 = pos.y;
  pos.y += vel.y * dt;
  onGround = false;

  // The ground plane; written with negated tests so a NaN height also lands on it.
  if (!(pos.y > 0)) {
    pos.y = 0;
    if (!(vel.y > 0)) vel.y = 0;
    onGround = true;
  }

  map.VisitBoxes(pos.x - kHalf, pos.z - kHalf, pos.x + kHalf, pos.z + kHalf, [&](const Box& b) {
    if (!(b.min.x < pos.x + kHalf && b.max.x > pos.x - kHalf && b.min.z < pos.z + kHalf &&
          b.max.z > pos.z - kHalf && pos.y < b.max.y - 0.0005f && pos.y + h > b.min.y + 0.0005f))
      return false;
    if (vel.y <= 0 && y0 >= b.max.y - kLandWindow) {
      pos.y = b.max.y;
      vel.y = 0;
      onGround = true;
    } else if (vel.y > 0) {
      pos.y = b.min.y - h;
      vel.y = 0;
    }
    // A box whose top was well above the old feet is a wall: the horizontal pass deals
    // with it.
    return false;
  });
}

void StepMove(const Map& map, Vec3& pos, Vec3& vel, bool& onGround, float& crouch,
              const InputCmd& cmd, float dt) {
  // A corrupt body (a NaN from a bad snapshot) is brought back to something finite;
  // x and z are clamped into the map at the end.
  pos = {Finite(pos.x), Finite(pos.y), Finite(pos.z)};
  vel = {Finite(vel.x), Finite(vel.y), Finite(vel.z)};
  crouch = ClampNaN(crouch, 0.0f, 1.0f);
  const float fwdIn = InputAxis(cmd.forward);
  const float strafeIn = InputAxis(cmd.strafe);
  const float yaw = Finite(cmd.yaw);

  // 1. Crouch; standing up waits until a standing body fits.
  const float target = cmd.crouch ? 1.0f : 0.0f;
  const bool blockedUp = target < crouch && map.AABBOverlap(pos, kHalf, kHeight);
  if (!blockedUp) {
    if (crouch < target)
      crouch = std::min(target, crouch + kCrouchRate * dt);
    else if (crouch > target)
      crouch = std::max(target, crouch - kCrouchRate * dt);
  }

  // 2. Wished direction on the ground plane.
  const float s = std::sin(yaw), c = std::cos(yaw);
  const float fx = -s, fz = -c;  // forward
  const float rx = c, rz = -s;   // right
  float wx = fx * fwdIn + rx * strafeIn;
  float wz = fz * fwdIn + rz * strafeIn;
  const float inputLen = std::sqrt(wx * wx + wz * wz);
  LimitUnit(wx, wz);

  // 3. Target speed.
  float speed;
  if (cmd.sprint && fwdIn > 0.3f && crouch < 0.3f) {
    if (cmd.aim) {
      speed = crouch <= 0.01f ? kAimStanding : (kWalk - kWalkCrouchLoss * crouch) * kAimFactor;
    } else if (!onGround) {
      speed = WalkSpeed(crouch);
    } else {
      const float side = strafeIn * kSprintStrafe;
      wx = fx * fwdIn + rx * side;
      wz = fz * fwdIn + rz * side;
      LimitUnit(wx, wz);
      speed = crouch <= 0.01f ? kSprint : kSprint - kSprintCrouchLoss * crouch;
    }
  } else {
    speed = WalkSpeed(crouch);
    if (cmd.aim) speed *= kAimFactor;
  }

  // 4. Horizontal velocity, and the jump.
  const float dx = speed * wx - vel.x;
  const float dz = speed * wz - vel.z;
  bool grounded;
  if (!onGround) {
    // In the air only input steers; without it the body keeps its momentum.
    if (inputLen > 0.01f) {
      const float k = std::min(1.0f, kAirAccel * dt);
      vel.x += dx * k;
      vel.z += dz * k;
    }
    grounded = false;
  } else {
    const float k = std::min(1.0f, kGroundAccel * dt);
    vel.x += dx * k;
    vel.z += dz * k;
    if (cmd.jump && crouch < 0.5f) {
      vel.y = kJumpSpeed;
      grounded = false;
    } else {
      grounded = true;
    }
  }

  // 5. Gravity, also on the ground: the vertical pass cancels it there.
  vel.y -= kGravity * dt;

  // 6. Collision: x, then z, then y.
  const float h = kHeight - kCrouchDrop * crouch;
  MoveAxis(map, pos, vel, grounded, h, 0, vel.x * dt);
  MoveAxis(map, pos, vel, grounded, h, 1, vel.z * dt);
  VerticalMove(map, pos, vel, onGround, h, dt);

  // 7. Keep the body inside the playable bounds.
  pos.x = ClampNaN(pos.x, map.minX + kHalf, map.maxX - kHalf);
  pos.z = ClampNaN(pos.z, map.minZ + kHalf, map.maxZ - kHalf);
}
