// Kestrune client-side effects (see effects.h).
#include "gfx/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

// Knife swings of every player; shared by all Effects users (the scene reads them).
uint8_t g_swingCount[32];
// Variant of each player's latest swing, indexed by player id: 2 for a heavy stab, otherwise 0 or
// 1 from the parity of the swing count, so light slashes alternate sides.
uint8_t g_swingKind[32];
// Seconds since each player's swing began; 99 means at rest, and Update never lets it rise past
// 99.
float g_swingAge[32];
// The three arrays are shared by every Effects instance, so they are filled on first use rather
// than per instance.
bool g_swingInit = false;

// Every entry point calls this first, so whichever of the constructor, AddShot, Update, Clear or
// KnifeSwingAge runs first finds every player at rest (age 99, count 0, variant 0).
void EnsureSwing() {
  if (g_swingInit) return;
  g_swingInit = true;
  for (int i = 0; i < 32; i++) {
    g_swingCount[i] = 0;
    g_swingKind[i] = 0;
    g_swingAge[i] = 99;
  }
}

// Ids outside 0..31 would index past the 32-entry per-player arrays; every such id is skipped.
bool PlayerSlot(int id) { return id >= 0 && id < 32; }

// Drops the oldest `drop` entries once the list is over its cap; the rest keep their order.
template <typename T>
void Cap(std::vector<T>& list, size_t cap, size_t drop) {
  // Entries are appended with push_back, so the front holds the oldest. Example: 601 particles
  // against a cap of 600 with drop 300 leaves the newest 301.
  if (list.size() > cap) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
}

Vector3 V3(Vec3 v) { return {v.x, v.y, v.z}; }

// Interpolated position of a player drawn from network or simulation ticks.
Vec3 DrawPos(const Player& p, int localId, double now) {
  // The local player is drawn where the simulation has it. Everyone else is blended from the
  // previous to the current tick by the elapsed share of the tick interval: tickDt 0.05 and 0.025
  // s since tickTime gives f 0.5, halfway. A tick interval of about zero, or a late frame, lands
  // on curPos.
  if (p.id == localId) return p.pos;
  float f = 1;
  if (p.tickDt > 0.0001f) f = std::clamp(static_cast<float>((now - p.tickTime) / p.tickDt), 0.0f, 1.0f);
  return p.prevPos + (p.curPos - p.prevPos) * f;
}

}  // namespace

Effects::Effects() {
  // 99 means the player has not fired for a long time, the same cap Update applies.
  for (float& s : sinceShot) s = 99;
  EnsureSwing();
}

// A 32-bit xorshift step. A zero state would stay zero forever; the seed in the header is nonzero.
// The low 24 bits over 2^24 give a draw in [0, 1).
float Effects::R() {
  uint32_t x = rng;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rng = x;
  return static_cast<float>(x & 0xFFFFFFu) / 16777216.0f;
}

void Effects::AddShot(const GameEvent& e) {
  if (e.kind != 1) return;
  EnsureSwing();
  const int shooter = e.a;
  // The red channel reads rng directly, giving 190..240, without a further R() step.
  auto blood = [&](Particle& p) {
    p.r = static_cast<uint8_t>(190 + rng % 51);
    p.g = 20;
    p.b = 20;
  };
  // A gun in slot 3 is the knife. It has no tracer or muzzle flash, only the swing timer and blood
  // when it connects.
  if (e.b < kGunCount && kGuns[e.b].slot == 3) {
    if (PlayerSlot(shooter)) {
      g_swingCount[shooter]++;
      // Bit 4 of c or c % 4 == 2 marks a heavy stab. Otherwise the first swing gets variant 1, the
      // second 0, and so on.
      const bool heavy = (e.c & 4) || e.c % 4 == 2;
      g_swingKind[shooter] = heavy ? 2 : (g_swingCount[shooter] & 1);
      g_swingAge[shooter] = 0;
    }
    // A nonzero c % 4 means the knife hit something.
    if (e.c % 4 != 0) {
      for (int i = 0; i < 9; i++) {
        Particle p;
        p.pos = e.p1;
        p.vel = {3.2f * R() - 1.6f, 2.1f * R() + 0.3f, 3.2f * R() - 1.6f};
        p.life = p.maxLife = 0.25f * R() + 0.25f;
        p.size = 0.03f * R() + 0.03f;
        blood(p);
        particles.push_back(p);
      }
    }
  } else {
    tracers.push_back({e.p0, e.p1, 0});
    if (PlayerSlot(shooter)) {
      flash[shooter] = 0.055f;
      sinceShot[shooter] = 0;
    }
    // Impacts more than 160 m from the muzzle get no particles. A nonzero c spawns 8 blood
    // particles; zero spawns 5 sand-coloured ones.
    if (Length(e.p1 - e.p0) < 160) {
      const int n = e.c ? 8 : 5;
      for (int i = 0; i < n; i++) {
        Particle p;
        p.pos = e.p1;
        p.vel = {3.6f * R() - 1.8f, 2.5f * R() + 0.5f, 3.6f * R() - 1.8f};
        p.life = p.maxLife = 0.25f * R() + 0.25f;
        p.size = 0.035f * R() + 0.03f;
        if (e.c) {
          blood(p);
        } else {
          p.r = static_cast<uint8_t>(205 + rng % 31);
          p.g = 195;
          p.b = 140;
        }
        particles.push_back(p);
      }
    }
  }
  // The caps are applied after adding, so a list briefly over its cap loses half its capacity at
  // once: 65 tracers drop to 33.
  Cap(tracers, kMaxTracers, kMaxTracers / 2);
  Cap(particles, kMaxParticles, kMaxParticles / 2);
}

void Effects::Update(float dt) {
  EnsureSwing();
  for (float& a : g_swingAge) a = std::min(a + dt, 99.0f);
  for (Tracer& t : tracers) t.age += dt;
  // Tracers live 0.12 s, a little past the 0.10 s at which DrawEffects' tail reaches the head.
  tracers.erase(std::remove_if(tracers.begin(), tracers.end(), [](const Tracer& t) { return t.age > 0.12f; }),
                tracers.end());
  for (Particle& p : particles) {
    p.pos += p.vel * dt;
    p.life -= dt;
    // Rising particles keep their velocity and skip gravity and the ground.
    if (p.rises) continue;
    p.vel.y -= 9 * dt;
    // Settle on the ground.
    if (p.pos.y < 0.02f) {
      p.pos.y = 0.02f;
      p.vel.y = 0;
      p.vel.x *= 0.3f;
      p.vel.z *= 0.3f;
    }
  }
  particles.erase(std::remove_if(particles.begin(), particles.end(), [](const Particle& p) { return p.life <= 0; }),
                  particles.end());
  for (int i = 0; i < 32; i++) {
    // The muzzle flash counts down to 0 and the time since the last shot counts up to 99.
    flash[i] = std::max(0.0f, flash[i] - dt);
    sinceShot[i] = std::min(sinceShot[i] + dt, 99.0f);
  }
}

// The swing state is shared, so clearing one Effects also resets the knife swings every other user
// sees.
void Effects::Clear() {
  tracers.clear();
  particles.clear();
  EnsureSwing();
  for (int i = 0; i < 32; i++) {
    flash[i] = 0;
    sinceShot[i] = 99;
    g_swingAge[i] = 99;
    g_swingCount[i] = 0;
    g_swingKind[i] = 0;
  }
}

// `variant` may be null when only the age is wanted.
float KnifeSwingAge(int id, int* variant) {
  EnsureSwing();
  if (!PlayerSlot(id)) {
    if (variant) *variant = 0;
    return 99;
  }
  if (variant) *variant = g_swingKind[id];
  return g_swingAge[id];
}

void SpawnWreckSmoke(Effects& fx, const World& world, Vec3 camPos, float dt) {
  for (const Vehicle& v : world.vehicles) {
    if (!v.active || !v.wreck) continue;
    if (HLength(v.pos - camPos) > 80) continue;
    // Each wreck has a chance of min(1, 14 dt) of spawning one particle per frame, about 14 a
    // second. At dt 1/60 the chance is 0.233.
    if (fx.R() >= std::min(1.0f, 14 * dt)) continue;
    Particle p;
    p.pos = v.pos + Vec3{1.2f * fx.R() - 0.6f, 1.0f, 1.2f * fx.R() - 0.6f};
    p.vel = {0.6f * fx.R() - 0.3f, 2 * fx.R() + 1.5f, 0.6f * fx.R() - 0.3f};
    p.life = p.maxLife = 0.8f * fx.R() + 0.8f;
    p.size = 0.22f * fx.R() + 0.18f;
    p.rises = true;
    // About 30% of the particles are orange fire; the rest are grey smoke with a level of 30..70
    // taken from rng.
    if (fx.R() < 0.3f) {
      p.r = 255, p.g = 140, p.b = 30;
    } else {
      const uint8_t g = static_cast<uint8_t>(30 + fx.rng % 41);
      p.r = p.g = p.b = g;
    }
    fx.particles.push_back(p);
  }
  Cap(fx.particles, kMaxParticles, kMaxParticles / 2);
}

void DrawEffects(const Effects& fx) {
  const Color tracer{255, 236, 160, 255};
  for (const Tracer& t : fx.tracers) {
    // The head shoots out in 50 ms; the tail catches up by 100 ms.
    const float head = std::clamp(t.age / 0.05f, 0.0f, 1.0f);
    // The tail starts moving at 30 ms and reaches the end point at 100 ms.
    const float tail = std::clamp((t.age - 0.03f) / 0.07f, 0.0f, 1.0f);
    const Vec3 d = t.to - t.from;
    const Vec3 a = t.from + d * tail, b = t.from + d * head;
    // At age 0 both ends sit on the muzzle, and from 0.1 s both sit on the end point. Such a
    // zero-length segment is not drawn.
    if (Length(b - a) < 0.01f) continue;
    DrawCylinderEx(V3(a), V3(b), 0.012f, 0.012f, 4, tracer);
  }
  for (const Particle& p : fx.particles) {
    // The particle stays fully opaque until two thirds of its life remain (1.5 × 2/3 = 1), then
    // fades linearly to 0.
    const float alpha = p.maxLife > 0 ? std::clamp(1.5f * p.life / p.maxLife, 0.0f, 1.0f) : 0.0f;
    DrawCube(V3(p.pos), p.size, p.size, p.size, Color{p.r, p.g, p.b, static_cast<uint8_t>(alpha * 255)});
  }
}

void DrawMuzzleFlashes(const Effects& fx, const World& world, int localId, double now) {
  bool any = false;
  for (const Player& p : world.players) {
    if (!p.active || !PlayerSlot(p.id) || p.id == localId || fx.flash[p.id] <= 0) continue;
    // The additive blend mode is entered once, only when some flash is visible, and left after the
    // loop.
    if (!any) {
      BeginBlendMode(BLEND_ADDITIVE);
      any = true;
    }
    const float cp = std::cos(p.pitch), sp = std::sin(p.pitch), cy = std::cos(p.yaw), sy = std::sin(p.yaw);
    // Forward follows the yaw and pitch, with yaw 0 looking along -Z; right is horizontal.
    const Vec3 fwd{-sy * cp, sp, -cy * cp}, right{cy, 0, -sy};
    // The muzzle sits 0.2 m below the eye (1.62 m, lowered 0.46 m at full crouch), 1.05 m ahead
    // and 0.14 m to the right.
    const Vec3 at = DrawPos(p, localId, now) + Vec3{0, 1.62f - 0.46f * p.crouch - 0.2f, 0} + fwd * 1.05f + right * 0.14f;
    DrawSphere(V3(at), 0.11f, Color{255, 190, 80, 200});
    DrawSphere(V3(at), 0.05f, Color{255, 250, 210, 255});
  }
  if (any) EndBlendMode();
}
