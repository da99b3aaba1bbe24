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

// Milliseconds of NowSeconds(), rounded down, in 64 bits: a clock that has run for weeks
// (or a fake clock set far ahead) must not overflow a 32-bit count. A clock beyond the
// range of 64 bits counts as 0.
int64_t NowMillis();

// Wraps an angle into [-pi, pi] with one remainder, so even a huge value costs no more
// than a small one; NaN and infinities become 0. Angles already in range come back
// unchanged, bit for bit.
inline float WrapAngle(float a) {
  if (!std::isfinite(a)) return 0;
  return std::remainder(a, 6.28318530717959f);
}
