// Kestrune fixed-step driving.
#include "app/loop.h"

int StepFixed(World& world, float& acc, float dt, int maxSteps) {
  acc += dt;
  int steps = 0;
  while (acc >= kTickDt && steps < maxSteps) {
    world.Update(kTickDt);
    acc -= kTickDt;
    steps++;
  }
  if (steps == maxSteps && acc > 0.25f) acc = 0;
  return steps;
}
