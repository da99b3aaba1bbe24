// Kestrune map building: Map::Build and the small-map tools.
#include "map/builder.h"

#include <algorithm>

namespace {

// Default look of every map before its builder runs.
void ResetLook(Map& m) {
  Map fresh;
  m.key = fresh.key;
  m.name = fresh.name;
  std::copy(fresh.horizon, fresh.horizon + 3, m.horizon);
  std::copy(fresh.zenith, fresh.zenith + 3, m.zenith);
  m.fogCol = fresh.fogCol;
  m.fogDen = fresh.fogDen;
  m.sunCol = fresh.sunCol;
  m.amb = fresh.amb;
  m.sunDir = fresh.sunDir;
  m.night = fresh.night;
  m.clouds = fresh.clouds;
  std::copy(fresh.paletteVar, fresh.paletteVar + 4, m.paletteVar);
  m.islandRadius = 0;
  std::copy(fresh.sea, fresh.sea + 3, m.sea);
  for (int i = 0; i < 4; i++) std::copy(fresh.palette[i], fresh.palette[i] + 3, m.palette[i]);
  m.minX = fresh.minX;
  m.maxX = fresh.maxX;
  m.minZ = fresh.minZ;
  m.maxZ = fresh.maxZ;
}

// Surface pattern kinds of the small maps' palettes.
const uint8_t kSmallPaletteVar[4][4] = {{8, 11, 14, 9}, {8, 11, 15, 7}, {22, 7, 14, 9}, {20, 10, 19, 9}};

}  // namespace

void Map::Build(int newId) {
  if (newId < 0 || newId > 8) newId = 0;
  id = newId;
  boxes.clear();
  patches.clear();
  decor.clear();
  props.clear();
  lootSpots.clear();
  vehicleSpawns.clear();
  lights.clear();
  spawns[0].clear();
  spawns[1].clear();
  ResetLook(*this);

  switch (id) {
    case 0: BuildDust(*this); break;
    case 1: BuildVaha(*this); break;
    case 2: BuildBuzul(*this); break;
    case 3: BuildSehir(*this); break;
    default: BuildBigMap(*this, id); break;
  }
  if (id <= 3) {
    std::copy(kSmallPaletteVar[id], kSmallPaletteVar[id] + 4, paletteVar);
    if (id == 1) {
      zenith[0] = 90, zenith[1] = 150, zenith[2] = 210;
    } else if (id == 2) {
      zenith[0] = 120, zenith[1] = 150, zenith[2] = 200;
      clouds = 0.8f;
    }
  }
  BuildGrid();
  BuildNav();
}

void ApplyLook(Map& m, const MapLook& l) {
  m.key = l.key;
  m.name = Map::Name(m.id);
  for (int i = 0; i < 3; i++) {
    m.horizon[i] = l.horizon[i];
    m.zenith[i] = l.zenith[i];
  }
  m.fogCol = l.fogCol;
  m.fogDen = l.fogDen;
  m.clouds = l.clouds;
  m.night = l.night;
  m.sunCol = l.sunCol;
  m.amb = l.amb;
  m.sunDir = l.sunDir;
  for (int p = 0; p < 4; p++) {
    m.paletteVar[p] = l.paletteVar[p];
    for (int i = 0; i < 3; i++) m.palette[p][i] = l.palette[p][i];
  }
}

void Builder::slab(float x0, float y0, float z0, float x1, float y1, float z1, uint8_t style,
                   uint8_t r, uint8_t g, uint8_t b) {
  Box bx;
  bx.min = {x0, y0, z0};
  bx.max = {x1, y1, z1};
  bx.style = style;
  bx.tint[0] = r;
  bx.tint[1] = g;
  bx.tint[2] = b;
  bx.visible = 1;
  m.boxes.push_back(bx);
}

void Builder::box(float x0, float z0, float x1, float z1, float h, uint8_t style, uint8_t r,
                  uint8_t g, uint8_t b) {
  slab(x0, 0, z0, x1, h, z1, style, r, g, b);
}

void Builder::outerWalls(float h) {
  box(-36, -40, 36, -38, h, 0);
  box(-36, 38, 36, 40, h, 0);
  box(-36, -38, -34, 38, h, 0);
  box(34, -38, 36, 38, h, 0);
}

void Builder::hollow(float x0, float z0, float x1, float z1, float h, float t,
                     std::vector<Gap> gaps, uint8_t style) {
  std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) {
    return a.centre != b.centre ? a.centre < b.centre : a.width < b.width;
  });
  for (int side = 0; side < 4; side++) {
    // The run along the wall and the wall's extent across it.
    const bool alongX = side < 2;
    const float a = alongX ? x0 : z0 + t;
    const float b = alongX ? x1 : z1 - t;
    float c0, c1;
    if (side == 0) c0 = z0, c1 = z0 + t;
    else if (side == 1) c0 = z1 - t, c1 = z1;
    else if (side == 2) c0 = x0, c1 = x0 + t;
    else c0 = x1 - t, c1 = x1;
    auto piece = [&](float from, float to) {
      if (alongX) box(from, c0, to, c1, h, style);
      else box(c0, from, c1, to, h, style);
    };
    float cursor = a;
    for (const Gap& gp : gaps) {
      if (gp.side != side) continue;
      const float lo = gp.centre - gp.width / 2, hi = gp.centre + gp.width / 2;
      if (cursor < lo) piece(cursor, std::min(b, lo));
      cursor = std::max(cursor, hi);
    }
    if (cursor < b) piece(cursor, b);
  }
}
