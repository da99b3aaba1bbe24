// Kestrune generator context of the large maps: building placement with footprints,
// random scatter around them, loot spots and the invisible boundary.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "map/map.h"

// An invisible wall box from the ground up to h (boundaries nobody should see).
void InvisibleBox(Map& m, float x0, float z0, float x1, float z1, float h);

namespace mapgen {

struct Rect {
  float minX, minZ, maxX, maxZ;
};

struct Circ {
  float x, z, r;
};

struct G {
  // A fixed seed per map; eight steps are discarded before use.
  G(Map& map, uint32_t seed);

  // One xorshift step; the state keeps the new value.
  uint32_t step();
  // A step, then the low 24 bits as a value in [0, 1).
  float u();

  // A building: its footprint (half extents scaled, swapped at a quarter turn) is kept
  // clear of scatter; returns the prop index.
  int bld(const char* name, float x, float z, float yawDeg, float halfX, float halfZ,
          float scale = 1);
  // Up to count props from models, each given tries attempts at a free point.
  void scatter(const std::vector<const char*>& models, int count, float x0, float z0, float x1,
               float z1, float spacing, float margin, float minScale, float maxScale,
               bool ellipse, int tries);
  // Up to count loot spots near (x, z) where an item's body fits.
  void loot(float x, float z, uint8_t tier, int count, float radius);
  // Invisible 3 m walls just outside the current bounds.
  void outerWall(float h);
  // Keeps a rectangle clear of scatter.
  void reserve(float minX, float minZ, float maxX, float maxZ) { foot.push_back({minX, minZ, maxX, maxZ}); }
  // The map's body overlap test against the boxes placed so far. The broad-phase grid is
  // only derived once the builder is done, so generation scans the boxes directly.
  bool overlaps(Vec3 feet, float r, float h) const;
  // Is the point inside a footprint grown by margin?
  bool nearFootprint(float x, float z, float margin) const;

  Map& m;
  uint32_t rng;
  // When above 0, scatter only places props within this distance of the origin.
  float keepInside = 0;
  std::vector<Rect> foot;
  std::vector<Circ> used;
};

}  // namespace mapgen
