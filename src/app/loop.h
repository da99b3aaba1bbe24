// Kestrune fixed-step driving of a World from variable frame times.
#pragma once
#include "sim/game.h"

// Adds dt to the accumulator and runs World::Update in steps of 1/60 s, at most maxSteps
// this frame. A remainder above 0.25 s after the last allowed step is dropped, so a slow
// machine never fast-forwards the match. Returns the number of steps taken.
int StepFixed(World& world, float& acc, float dt, int maxSteps);
