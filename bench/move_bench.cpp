// Cost of one movement step: 32 bodies walking, sprinting, jumping and crouching through
// a small map cluttered with a few hundred boxes.
#include <benchmark/benchmark.h>

#include <vector>

#include "map/map.h"
#include "sim/game.h"
#include "sim/physics.h"

namespace {

struct Body {
  Vec3 pos;
  Vec3 vel;
  bool onGround = true;
  float crouch = 0;
  InputCmd cmd;
};

// The default small-map area with 300 crates, walls and overhangs.
Map ClutteredMap() {
  Map m;
  Rng rng;
  rng.s = 2024;
  for (int i = 0; i < 300; i++) {
    const float x = m.minX + rng.F() * (m.maxX - m.minX);
    const float z = m.minZ + rng.F() * (m.maxZ - m.minZ);
    const float w = 0.3f + rng.F() * 4, d = 0.3f + rng.F() * 4;
    const float y0 = rng.F() < 0.15f ? 1.5f + rng.F() : 0.0f;
    Box b;
    b.min = {x, y0, z};
    b.max = {x + w, y0 + 0.3f + rng.F() * 3, z + d};
    m.boxes.push_back(b);
  }
  m.BuildGrid();
  return m;
}

void NewCommand(Rng& rng, InputCmd& c) {
  c.forward = rng.F() * 2 - 1;
  c.strafe = rng.F() * 2 - 1;
  c.yaw = rng.F() * 6.2831853f;
  c.sprint = rng.F() < 0.4f;
  c.aim = rng.F() < 0.2f;
  c.crouch = rng.F() < 0.15f;
  c.jump = rng.F() < 0.1f;
}

void BM_StepMove(benchmark::State& state) {
  const Map map = ClutteredMap();
  Rng rng;
  rng.s = 7;
  std::vector<Body> bodies(32);
  for (Body& b : bodies) {
    b.pos = {map.minX + rng.F() * (map.maxX - map.minX), 0,
             map.minZ + rng.F() * (map.maxZ - map.minZ)};
    NewCommand(rng, b.cmd);
  }
  size_t n = 0;
  for (auto _ : state) {
    Body& b = bodies[n % bodies.size()];
    // Every body changes its mind about twice a second.
    if (n % (32 * 30) < 32) NewCommand(rng, b.cmd);
    StepMove(map, b.pos, b.vel, b.onGround, b.crouch, b.cmd, 1.0f / 60.0f);
    benchmark::DoNotOptimize(b.pos);
    n++;
  }
  state.SetItemsProcessed(static_cast<int64_t>(n));
}
BENCHMARK(BM_StepMove);

}  // namespace
