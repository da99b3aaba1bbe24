// Kestrune shared body physics: one movement step used by the host's simulation and by a
// client's prediction, and the small ray tests that combat and vehicles share.
#pragma once
#include <cmath>

#include "sim/types.h"

class Map;
struct InputCmd;
struct Player;

// Ray against a sphere; t is the entry distance (or the exit distance from inside).
inline bool RaySphere(Vec3 o, Vec3 d, Vec3 c, float r, float maxT, float& t) {
  Vec3 oc = o - c;
  float b = Dot(d, oc);
  float q = b * b - (Dot(oc, oc) - r * r);
  if (q < 0) return false;
  float s = std::sqrt(q);
  float hit = -b - s;
  if (hit < 0) hit = s - b;
  if (hit < 0 || hit > maxT) return false;
  t = hit;
  return true;
}
