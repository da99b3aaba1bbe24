// Kestrune map baking, the part without a GPU: a map's ground, patches, boxes, decoration
// and props become triangle lists, one per 40 m cell (plus one always-drawn list for the
// island, its beach and the sea). GfxBakeMap (gfx.h) uploads them as the map chunks.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/types.h"

class Map;

// Vertex colour: r, g, b and the material code of the surface shader in a.
struct Col4 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Chunk builder: positions (three floats per vertex), colours and their bounds.
struct CB {
  std::vector<float> pos;
  std::vector<Col4> col;
  Vec3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
  bool ground = false;  // the ground grid was its first content

  void V(Vec3 p, Col4 c);
  void Tri(Vec3 a, Vec3 b, Vec3 c, Col4 k);
  bool Empty() const { return col.empty(); }
  int Triangles() const { return static_cast<int>(col.size() / 3); }
};

struct BakedChunk {
  CB geometry;
  bool noShadow = false;
  bool alwaysDraw = false;
};

// The chunks of a map in cell order, the always-drawn one last.
std::vector<BakedChunk> BakeMapChunks(const Map& map);
// What decides a rebake: 31 boxes + 17 props + decorations + 7 patches (wrapping).
uint32_t MapSignature(const Map& map);
// Horizontal draw distance for a fog density: where the fog is practically opaque.
float MapFarDistance(float fogDensity);
// Brightness factor 0.9 .. 1.1 of a prop at (x, z).
float PropBrightness(float x, float z);
