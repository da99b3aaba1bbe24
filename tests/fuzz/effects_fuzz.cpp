// Fuzz target: shot events as a client receives them from the host (any shooter, gun, hit
// detail and end points, NaN and infinities included), fed to the effects with frame
// updates between them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gfx/effects.h"
#include "sim/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each record: kind, shooter, gun, hit detail, two points, and the frame time after it.
  constexpr size_t kRecord = 4 + 6 * 4 + 4;
  static Effects fx;
  fx.Clear();
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    GameEvent e;
    e.kind = data[at];
    e.a = data[at + 1];
    e.b = data[at + 2];
    e.c = data[at + 3];
    float f[7];
    std::memcpy(f, data + at + 4, sizeof f);
    e.p0 = {f[0], f[1], f[2]};
    e.p1 = {f[3], f[4], f[5]};
    fx.AddShot(e);
    // The frame loop hands over at most 0.1 s.
    const float dt = std::isfinite(f[6]) ? std::clamp(std::fabs(f[6]), 0.0f, 0.1f) : 0.016f;
    fx.Update(dt);
    if (fx.tracers.size() > kMaxTracers || fx.particles.size() > kMaxParticles) __builtin_trap();
    int variant = 0;
    KnifeSwingAge(e.a, &variant);
    if (variant < 0 || variant > 2) __builtin_trap();
  }
  return 0;
}
