// Kestrune small-map building tools: perimeter walls and hollow buildings with door gaps.
#pragma once
#include <cstdint>
#include <vector>

#include "map/map.h"

// An opening in one wall of Builder::hollow. Sides: 0 the wall at z0, 1 at z1, 2 at x0,
// 3 at x1; centre is the coordinate along the wall (x for sides 0 and 1, z otherwise).
struct Gap {
  int32_t side = 0;
  float centre = 0;
  float width = 0;
};

struct Builder {
  explicit Builder(Map& map) : m(map) {}

  // Four visible walls around the default small-map area.
  void outerWalls(float h);
  // The walls of a roofless building of thickness t on [x0, x1] x [z0, z1], with
  // full-height openings; the corners belong to the z walls.
  void hollow(float x0, float z0, float x1, float z1, float h, float t, std::vector<Gap> gaps,
              uint8_t style);
  // One visible box from the ground up to h.
  void box(float x0, float z0, float x1, float z1, float h, uint8_t style, uint8_t r = 255,
           uint8_t g = 255, uint8_t b = 255);
  // One visible box between two heights.
  void slab(float x0, float y0, float z0, float x1, float y1, float z1, uint8_t style,
            uint8_t r = 255, uint8_t g = 255, uint8_t b = 255);

  Map& m;
};

// A map's sky, fog, light and surface palette.
struct MapLook {
  const char* key;
  uint8_t horizon[3], zenith[3];
  Vec3 fogCol;
  float fogDen, clouds, night;
  Vec3 sunCol, amb, sunDir;
  uint8_t paletteVar[4];
  uint8_t palette[4][3];
};

// Sets the look and the display name of the map's id.
void ApplyLook(Map& m, const MapLook& look);

// The builders of the four small arenas.
void BuildDust(Map& m);
void BuildVaha(Map& m);
void BuildBuzul(Map& m);
void BuildSehir(Map& m);
// The five large maps (4 Kale, 5 Rafineri, 6 Liman, 7 Orman Kampı, anything else Ada).
void BuildBigMap(Map& m, int id);
