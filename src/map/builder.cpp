// Kestrune map building: Map::Build and the small-map tools.
#include "map/builder.h"

#include <algorithm>

void Map::Build(int newId) {
  if (newId < 0 || newId > 8) newId = 0;
  // Start from a fresh map: empty lists, the default look and bounds, no island.
  *this = Map();
  id = newId;

  switch (id) {
    case 0: BuildDust(*this); break;
    case 1: BuildVaha(*this); break;
    case 2: BuildBuzul(*this); break;
    case 3: BuildSehir(*this); break;
    default: BuildBigMap(*this, id); break;
  }
  // The small arenas' look records already carry their final surface patterns, Vaha's and
  // Buzul's skies and Buzul's clouds, so no override follows their builders.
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
