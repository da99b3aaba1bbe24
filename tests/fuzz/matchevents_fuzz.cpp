// Fuzz target: the match flow's handling of events as a client receives them from a host
// (any kind, ids, guns, vehicles, causes and points, NaN and infinities included): kill feed,
// HUD feedback, progression, sounds and effects, with match frames between them.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/game.h"
#include "gfx/models.h"
#include "profile/profile.h"

namespace {

App& Game() {
  static std::unique_ptr<App> a = [] {
    // Settings are written when a match starts: into a scratch folder, not the caller's.
#ifndef _WIN32
    char dir[] = "/tmp/kes_matchevents_XXXXXX";
    if (mkdtemp(dir) && chdir(dir) != 0) std::abort();
#endif
    LoadAllModels("no-models-folder");
    auto app = std::make_unique<App>();
    NewProfile(app->store.prof);
    app->store.keepFile = true;  // nothing is written over a real profile
    app->settings.map = 0;
    app->settings.setup.teamSize = 16;
    if (!StartLocal(*app)) std::abort();
    return app;
  }();
  return *a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each record: kind, a, b, c, two points, and a flags byte (bit 0: process now, bit 1:
  // with sounds, bit 2: run a frame after it).
  constexpr size_t kRecord = 4 + 6 * 4 + 1;
  App& a = Game();
  a.world.history.clear();
  a.hud.Reset();
  a.fx.Clear();
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    GameEvent e;
    e.kind = data[at];
    e.a = data[at + 1];
    e.b = data[at + 2];
    e.c = data[at + 3];
    float f[6];
    std::memcpy(f, data + at + 4, sizeof f);
    e.p0 = {f[0], f[1], f[2]};
    e.p1 = {f[3], f[4], f[5]};
    const uint8_t flags = data[at + 28];
    a.world.history.push_back(e);
    if (flags & 1) ProcessEvents(a, (flags & 2) != 0);
    if (flags & 4) UpdateGameWith(a, FrameInput{}, 0.0f, 1.0);
    if (a.hud.feedCount < 0 || a.hud.feedCount > kHudFeedMax) __builtin_trap();
    if (a.hud.hurtCount < 0 || a.hud.hurtCount > kHudHurtMax) __builtin_trap();
    if (a.fx.particles.size() > kMaxParticles || a.fx.tracers.size() > kMaxTracers) __builtin_trap();
  }
  ProcessEvents(a, true);
  if (a.screen != kScreenGame) __builtin_trap();
  return 0;
}
