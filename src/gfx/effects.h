// Kestrune client-side effects: bullet tracers, impact and blood particles, muzzle-flash
// and knife-swing timers, wreck smoke and fire; how they age and how they are drawn.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/types.h"

struct GameEvent;
class World;

struct Tracer {
  Vec3 from;  // muzzle
  Vec3 to;    // end of the ray
  float age = 0;
};

struct Particle {
  Vec3 pos;
  Vec3 vel;  // m/s
  float life = 0, maxLife = 0;
  float size = 0;  // cube edge in metres
  uint8_t r = 0, g = 0, b = 0, a = 255;
  // Smoke and fire rise: gravity and the ground leave them alone.
  bool rises = false;
};

constexpr int kMaxTracers = 64;
constexpr int kMaxParticles = 600;

struct Effects {
  std::vector<Tracer> tracers;
  std::vector<Particle> particles;
  float flash[32] = {};      // per player id: seconds of muzzle flash left
  float sinceShot[32] = {};  // per player id: seconds since the last shot, capped at 99
  uint32_t rng = 0x6C8E9CF5u;

  Effects();
  // A Shot event (kind 1): a = shooter, b = gun, c = hit detail, p0 muzzle, p1 end point.
  void AddShot(const GameEvent& e);
  void Update(float dt);
  void Clear();
  // One draw in [0, 1) from the particle generator.
  float R();
};

// Seconds since the player's knife swing began (99 at rest) and its variant: 0 and 1
// slashes to either side, 2 the heavy stab. Ids outside 0..31 give 99 and 0.
float KnifeSwingAge(int id, int* variant);

// Smoke and fire over every burning wreck within 80 m of the camera.
void SpawnWreckSmoke(Effects& fx, const World& world, Vec3 camPos, float dt);
// Tracers and particles; inside the 3D pass.
void DrawEffects(const Effects& fx);
// Muzzle flashes of every player but the local one, at their interpolated muzzles.
void DrawMuzzleFlashes(const Effects& fx, const World& world, int localId, double now);
