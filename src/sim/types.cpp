// Kestrune process clock.
#include "sim/types.h"

#include <chrono>

double g_fakeClock = -1.0;

double NowSeconds() {
  if (g_fakeClock >= 0) return g_fakeClock;
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point start = Clock::now();
  return std::chrono::duration<double>(Clock::now() - start).count();
}
