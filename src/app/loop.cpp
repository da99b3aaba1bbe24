// Kestrune frame loop helpers.
#include "app/loop.h"

#include <chrono>
#include <thread>

// With acc 0 and dt 0.04, two steps of 1/60 s run and about 0.0067 s stays in acc for the next
// frame.
int FixedSteps(float& acc, float dt, int maxSteps) {
  if (dt > 0) acc += dt;
  int steps = 0;
  while (acc >= kTickDt && steps < maxSteps) {
    acc -= kTickDt;
    steps++;
  }
  // A 1 s stall with maxSteps 6 still leaves about 0.9 s here, which is cleared rather than
  // replayed over later frames.
  if (steps == maxSteps && acc > 0.25f) acc = 0;
  return steps;
}

int StepFixed(World& world, float& acc, float dt, int maxSteps) {
  const int steps = FixedSteps(acc, dt, maxSteps);
  for (int i = 0; i < steps; i++) world.Update(kTickDt);
  return steps;
}

double FrameCapWait(double frameSeconds, int cap) {
  if (cap <= 0) return 0;
  // A cap of 60 with a 0.010 s frame leaves about 0.0067 s to sleep.
  const double left = 1.0 / cap - frameSeconds;
  return left > 0 ? left : 0;
}

void SleepSeconds(double seconds) {
  // Written as a negation so a NaN, which fails every comparison, also returns at once.
  if (!(seconds > 0)) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    const auto left = until - std::chrono::steady_clock::now();
    // The last half millisecond is waited out in short naps: sleeps overshoot by about that.
    std::this_thread::sleep_for(left > std::chrono::microseconds(1500) ? left - std::chrono::microseconds(1000)
                                                                      : std::chrono::microseconds(200));
  }
}
