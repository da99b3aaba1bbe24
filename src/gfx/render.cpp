// Kestrune rendering entry points (see render.h).
#include "gfx/render.h"

#include <algorithm>

namespace {
int g_renderQuality = 2;
}  // namespace

void RenderInit(int quality, bool forceLite) {
  g_renderQuality = std::clamp(quality, 0, 3);
  GfxInit(quality, forceLite);
}

void RenderShutdown() { GfxShutdown(); }

void RenderSetQuality(int q) {
  g_renderQuality = std::clamp(q, 0, 3);
  GfxSetQuality(g_renderQuality);
}

int RenderQuality() { return g_renderQuality; }
