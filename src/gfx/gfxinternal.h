// Kestrune renderer: state shared between the renderer core and the map baker (never
// included outside src/gfx).
#pragma once
#include <vector>

#include "gfx/gfx.h"

namespace gfxcore {

// One baked 40 m cell of map geometry (or the always-drawn island and sea).
struct Chunk {
  Mesh mesh;
  Vec3 min, max;
  bool noShadow = false;
  bool alwaysDraw = false;
};

bool Ready();
std::vector<Chunk>& Chunks();
void ReleaseChunks();
// Per-map values the baker sets: draw distance, island radius, sea colour.
void SetMapLook(float farDistance, float islandRadius, const uint8_t sea[3]);
void CountBake();

}  // namespace gfxcore
