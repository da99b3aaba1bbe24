// Kestrune generator context and prop placement.
#include "map/mapgen.h"

#include <cmath>

#include "gfx/models.h"

// Returns -1 when the name is unknown or has no model data; in that case no prop and no boxes are
// added.
int Map::AddProp(const char* model, float x, float z, float yawDeg, float scale, float y) {
  const int index = ModelIndex(model);
  const ModelData* md = index >= 0 ? GetModel(index) : nullptr;
  if (!md) return -1;
  Prop p;
  p.model = index;
  p.pos = {x, y, z};
  // The prop stores its yaw in radians. The collision quarter turn below works from the degrees.
  p.yaw = yawDeg * 3.14159265358979f / 180.0f;
  p.scale = scale;
  props.push_back(p);
  // Collision follows the nearest quarter turn (halves round away from zero), while the
  // drawn model may turn freely.
  const int q = static_cast<int>(std::lround(yawDeg / 90.0f)) & 3;
  for (const MBox& mb : md->boxes) {
    MBox r = RotateBox(mb, q, scale);
    Box b;
    b.min = {r.x0 + x, r.y0 + y, r.z0 + z};
    b.max = {r.x1 + x, r.y1 + y, r.z1 + z};
    b.style = r.flag;
    b.tint[0] = b.tint[1] = b.tint[2] = 255;
    // The model's boxes only collide. style carries the model box flag and the tint is white.
    b.visible = 0;
    boxes.push_back(b);
  }
  // This equals the new prop's position in props, because exactly one prop was pushed above.
  return static_cast<int>(props.size()) - 1;
}

void InvisibleBox(Map& m, float x0, float z0, float x1, float z1, float h) {
  Box b;
  b.min = {x0, 0, z0};
  b.max = {x1, h, z1};
  b.visible = 0;
  b.tint[0] = b.tint[1] = b.tint[2] = 255;
  m.boxes.push_back(b);
}

namespace mapgen {

G::G(Map& map, uint32_t seed) : m(map), rng(seed) {
  // Discarding eight outputs spreads the seed's bits before the first draw. Every later draw
  // depends on the number and order of calls made since then.
  for (int i = 0; i < 8; i++) step();
}

uint32_t G::step() {
  rng ^= rng << 13;
  rng ^= rng >> 17;
  rng ^= rng << 5;
  return rng;
}

// 24 bits fit a float's mantissa exactly, so the result is exact and at most (2^24 - 1) / 2^24,
// never 1.
float G::u() { return static_cast<float>(step() & 0xFFFFFFu) / 16777216.0f; }

int G::bld(const char* name, float x, float z, float yawDeg, float halfX, float halfZ,
           float scale) {
  float ex = halfX * scale, ez = halfZ * scale;
  // Within 1° of a quarter turn the extents swap, so -90, 90 and 270 swap while 0 and 180 do not.
  // Other angles keep the unturned extents.
  if (std::fabs(std::fmod(std::fabs(yawDeg), 180.0f) - 90.0f) <= 1.0f) std::swap(ex, ez);
  foot.push_back({x - ex, z - ez, x + ex, z + ez});
  return m.AddProp(name, x, z, yawDeg, scale, 0);
}

bool G::nearFootprint(float x, float z, float margin) const {
  for (const Rect& r : foot)
    if (x > r.minX - margin && x < r.maxX + margin && z > r.minZ - margin && z < r.maxZ + margin)
      return true;
  return false;
}

// Each of count props gets up to tries random points. A point is rejected outside the ellipse,
// beyond keepInside, near a footprint or crowded by earlier props. A prop that fails every try is
// skipped, so fewer than count may appear.
void G::scatter(const std::vector<const char*>& models, int count, float x0, float z0, float x1,
                float z1, float spacing, float margin, float minScale, float maxScale,
                bool ellipse, int tries) {
  if (models.empty()) return;
  const float cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
  const float hw = (x1 - x0) / 2, hd = (z1 - z0) / 2;
  for (int n = 0; n < count; n++) {
    for (int t = 0; t < tries; t++) {
      const float px = x0 + u() * (x1 - x0);
      const float pz = z0 + u() * (z1 - z0);
      if (ellipse) {
        const float ex = (px - cx) / hw, ez = (pz - cz) / hd;
        if (ex * ex + ez * ez > 1) continue;
      }
      // keepInside is measured from the world origin, not from the rectangle's centre.
      if (keepInside > 0 && px * px + pz * pz > keepInside * keepInside) continue;
      if (nearFootprint(px, pz, margin)) continue;
      bool crowded = false;
      for (const Circ& c : used) {
        const float dx = px - c.x, dz = pz - c.z, rr = c.r + spacing;
        // Each placed prop leaves a circle of radius spacing / 2, and a new point must clear it by
        // its own spacing. Example: an earlier tree with spacing 7 leaves radius 3.5, so a crate
        // with spacing 3 needs more than 6.5 m.
        if (rr * rr > dx * dx + dz * dz) {
          crowded = true;
          break;
        }
      }
      if (crowded) continue;
      // The model, scale and yaw take three more draws per placed prop. Changing any earlier call
      // therefore shifts every later placement on the map.
      const char* model = models[step() % models.size()];
      const float us = u();
      const float yaw = u() * 360.0f;
      m.AddProp(model, px, pz, yaw, minScale + us * (maxScale - minScale), 0);
      used.push_back({px, pz, spacing / 2});
      break;
    }
  }
}

// With radius 0 no draw is made, so all 16 tries test the same point.
void G::loot(float x, float z, uint8_t tier, int count, float radius) {
  for (int n = 0; n < count; n++) {
    for (int t = 0; t < 16; t++) {
      float px = x, pz = z;
      if (radius > 0) {
        px = x + (2 * u() - 1) * radius;
        pz = z + (2 * u() - 1) * radius;
      }
      // The item body is 0.35 m half-width and 0.8 m tall, tested from 0.1 m up, so boxes lower
      // than that do not block a spot. The spot itself is stored at ground level.
      if (overlaps({px, 0.1f, pz}, 0.35f, 0.8f)) continue;
      m.lootSpots.push_back({{px, 0, pz}, tier});
      break;
    }
  }
}

bool G::overlaps(Vec3 feet, float r, float h) const {
  // This is the same overlap test as Map::AABBOverlap, but it checks every box without the grid.
  for (const Box& b : m.boxes)
    if (b.min.x < feet.x + r && b.max.x > feet.x - r && b.min.z < feet.z + r &&
        b.max.z > feet.z - r && feet.y < b.max.y - 0.001f && feet.y + h > b.min.y + 0.001f)
      return true;
  return false;
}

// The walls are four boxes 3 m thick just outside the bounds. The two z walls run 3 m past each x
// side to close the corners.
void G::outerWall(float h) {
  InvisibleBox(m, m.minX - 3, m.minZ - 3, m.maxX + 3, m.minZ, h);
  InvisibleBox(m, m.minX - 3, m.maxZ, m.maxX + 3, m.maxZ + 3, h);
  InvisibleBox(m, m.minX - 3, m.minZ, m.minX, m.maxZ, h);
  InvisibleBox(m, m.maxX, m.minZ, m.maxX + 3, m.maxZ, h);
}

}  // namespace mapgen
