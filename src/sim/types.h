// Kestrune simulation value types: the vector, the random generator and the process clock.
#pragma once
#include <cmath>
#include <cstdint>

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3& operator+=(Vec3& a, Vec3 b) { a = a + b; return a; }
inline Vec3& operator-=(Vec3& a, Vec3 b) { a = a - b; return a; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// Distance on the ground plane: x and z only.
inline float HLength(Vec3 a) { return std::sqrt(a.x * a.x + a.z * a.z); }

// xorshift32 with the shift triple 13, 17, 5. The World keeps one so that every random
// rule of a match is reproducible from its seed.
struct Rng {
  uint32_t s = 0x92D68CA2u;

  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // One step, then the low 24 bits as a float in [0, 1).
  float F() { return static_cast<float>(Next() & 0xFFFFFFu) * (1.0f / 16777216.0f); }
  // One step, then the new state modulo n (n > 0).
  uint32_t Pick(uint32_t n) { return Next() % n; }
};

// Fixed clock for recordings and tests; the real monotonic clock is used while it is < 0.
extern double g_fakeClock;
double NowSeconds();

// Wraps an angle difference into [-pi, pi].
inline float WrapAngle(float a) {
  const float kPi = 3.14159265358979f;
  if (!std::isfinite(a)) return 0;
  // A wild value (from a file or the network) is folded first so the loops stay short.
  if (std::fabs(a) > 64 * kPi) a = std::fmod(a, 2 * kPi);
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}
