// Kestrune frame loop helpers: fixed-step accounting and the frame cap.
#pragma once
#include "sim/game.h"

// Adds dt to the accumulator and returns the number of 1/60 s steps due, at most maxSteps.
// A remainder above 0.25 s after the last allowed step is dropped, so a slow machine never
// fast-forwards the match. A NaN or negative dt adds nothing.
int FixedSteps(float& acc, float dt, int maxSteps);
// The same, running World::Update for each step. Returns the number of steps taken.
int StepFixed(World& world, float& acc, float dt, int maxSteps);

// Seconds to sleep so that a frame that began `frameStart` seconds ago (on a steady clock)
// lasts 1/cap; 0 when it already took that long or the cap is off (0 or below).
double FrameCapWait(double frameSeconds, int cap);
// Sleeps the calling thread for that long (in small slices, so an early wake does no harm).
void SleepSeconds(double seconds);
