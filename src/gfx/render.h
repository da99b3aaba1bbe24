// Kestrune rendering entry points for the shell: start-up and shutdown of the renderer
// and the quality setting.
#pragma once
#include "gfx/gfx.h"
#include "platform/platform.h"

void RenderInit(int quality, bool forceLite);
void RenderShutdown();
// Clamps q to 0..3 and remembers it.
void RenderSetQuality(int q);
int RenderQuality();
