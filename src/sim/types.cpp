// Kestrune process clock.
#include "sim/types.h"

#include <chrono>
#include <cmath>

double g_fakeClock = -1.0;

double NowSeconds() {
  if (g_fakeClock >= 0) return g_fakeClock;
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int64_t NowMillis() {
  const double ms = std::floor(NowSeconds() * 1000.0);
  // 9.2e18 is just inside what an int64_t holds.
  if (!(std::fabs(ms) < 9.2e18)) return 0;
  return static_cast<int64_t>(ms);
}
