// Kestrune shared body physics: one movement step used by the host's simulation and by a
// client's prediction, and the small ray tests that combat and vehicles share.
#pragma once
#include <cmath>

#include "sim/types.h"

class Map;
struct InputCmd;
struct Player;

// One tick of a body on foot: crouch, wished velocity from the command, ground and air
// acceleration, sprint, jump, gravity, then collision with stepping onto low boxes.
// A pure function of the map, the body and the command: the host's simulation and a
// client's prediction call it with the same inputs and get the same bits.
void StepMove(const Map& map, Vec3& pos, Vec3& vel, bool& onGround, float& crouch,
              const InputCmd& cmd, float dt);

// Moves the body along one horizontal axis (0 x, 1 z) by delta and resolves the boxes it
// then overlaps: climbs a low box when grounded (or not falling fast), else is pushed back
// out against the direction of travel. With a zero delta nothing is pushed out on that
// axis, so a body spawned inside a prop is not flung to one side. h is the body height.
void MoveAxis(const Map& map, Vec3& pos, Vec3& vel, bool grounded, float h, int axis,
              float delta);

// Moves the body along y by vel.y * dt: lands on the ground plane or a box top it came
// down onto, and stops the head against a box above while rising.
void VerticalMove(const Map& map, Vec3& pos, Vec3& vel, bool& onGround, float h, float dt);

// Ray against a sphere; t is the entry distance (or the exit distance from inside).
inline bool RaySphere(Vec3 o, Vec3 d, Vec3 c, float r, float maxT, float& t) {
  Vec3 oc = o - c;
  float b = Dot(d, oc);
  float q = b * b - (Dot(oc, oc) - r * r);
  // Written so that a NaN (a corrupt position) is a miss rather than a hit at NaN.
  if (!(q >= 0)) return false;
  float s = std::sqrt(q);
  float hit = -b - s;
  if (hit < 0) hit = s - b;
  if (!(hit >= 0) || hit > maxT) return false;
  t = hit;
  return true;
}
