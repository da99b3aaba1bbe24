// Kestrune map plan: for each map id a top-down picture of what the builder made (boxes by
// style, prop footprints, spawns, loot by tier, vehicle spots, lights, blocked navigation
// cells) and one line of figures, so levels can be reviewed without the renderer.
// Usage: mapplan [--out DIR] [--models DIR] [ids...]   (default: every map, DIR ".")
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "map/map.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Maps world x/z onto an RGB pixel grid that starts black. The longer side of the map spans
// longSide pixels. The canvas keeps a reference to the Map, so the map must outlive it.
class Canvas {
 public:
  Canvas(const Map& m, int longSide) : m_(m) {
    const float w = m.maxX - m.minX, d = m.maxZ - m.minZ;
    // Example: a map 200 wide and 100 deep with longSide 1200 gives scale 6 pixels per unit and a
    // 1200 by 600 picture.
    scale_ = static_cast<float>(longSide) / std::max(w, d);
    w_ = std::max(1, static_cast<int>(w * scale_));
    h_ = std::max(1, static_cast<int>(d * scale_));
    px_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 3, 0);
  }
  // North (+z) is up in the picture.
  float X(float x) const { return (x - m_.minX) * scale_; }
  // Flips z so that z == maxZ lands on row 0.
  float Y(float z) const { return (m_.maxZ - z) * scale_; }
  // Pixels outside the picture are dropped, so callers may draw past the edges. Each channel moves
  // the fraction a towards c: 100 towards 200 at a = 0.5 gives 150, and a = 1 replaces the pixel.
  void Blend(int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint8_t* p = &px_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 3];
    p[0] = static_cast<uint8_t>(p[0] + (c.r - p[0]) * a);
    p[1] = static_cast<uint8_t>(p[1] + (c.g - p[1]) * a);
    p[2] = static_cast<uint8_t>(p[2] + (c.b - p[2]) * a);
  }
  // The corners may come in either order. Floor and ceil widen the span to every pixel the
  // rectangle touches, and z uses its larger value for the top row because Y flips. The result is
  // then clamped to the picture.
  void Fill(float x0, float z0, float x1, float z1, Rgb c, float a = 1) {
    int a0 = static_cast<int>(std::floor(X(std::min(x0, x1)))), a1 = static_cast<int>(std::ceil(X(std::max(x0, x1))));
    int b0 = static_cast<int>(std::floor(Y(std::max(z0, z1)))), b1 = static_cast<int>(std::ceil(Y(std::min(z0, z1))));
    a0 = std::max(a0, 0), b0 = std::max(b0, 0), a1 = std::min(a1, w_), b1 = std::min(b1, h_);
    for (int y = b0; y < b1; y++)
      for (int x = a0; x < a1; x++) Blend(x, y, c, a);
  }
  void Line(float x0, float z0, float x1, float z1, Rgb c) {
    const float ax = X(x0), ay = Y(z0), bx = X(x1), by = Y(z1);
    // Takes one sample per pixel of the longer span plus one, so consecutive samples are at most a
    // pixel apart. From (0,0) to (10,3) gives n = 11 and 12 samples.
    const int n = static_cast<int>(std::max(std::fabs(bx - ax), std::fabs(by - ay))) + 1;
    for (int i = 0; i <= n; i++) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      Blend(static_cast<int>(ax + (bx - ax) * t), static_cast<int>(ay + (by - ay) * t), c, 1);
    }
  }
  // The radius is in pixels, not world units; callers multiply by scale() when they mean metres.
  void Disc(float x, float z, float radiusPx, Rgb c, float a = 1) {
    const float cx = X(x), cy = Y(z);
    const int r = static_cast<int>(std::ceil(radiusPx));
    for (int dy = -r; dy <= r; dy++)
      for (int dx = -r; dx <= r; dx++)
        if (static_cast<float>(dx * dx + dy * dy) <= radiusPx * radiusPx)
          Blend(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy, c, a);
  }
  // Plots 64 separate points with no lines between them, so a large ring shows as dots.
  void Ring(float x, float z, float radiusPx, Rgb c) {
    for (int i = 0; i < 64; i++) {
      const float a = static_cast<float>(i) * 6.2831853f / 64.0f;
      Blend(static_cast<int>(X(x) + radiusPx * std::cos(a)), static_cast<int>(Y(z) + radiusPx * std::sin(a)), c, 1);
    }
  }
  // The row stride is w_ * 3 bytes; returns false when the PNG cannot be written.
  bool Save(const std::string& path) const {
    return stbi_write_png(path.c_str(), w_, h_, 3, px_.data(), w_ * 3) != 0;
  }
  float scale() const { return scale_; }

 private:
  const Map& m_;
  float scale_ = 1;
  int w_ = 1, h_ = 1;
  std::vector<uint8_t> px_;
};

// Multiplies each channel by k and clamps at 255, so k > 1 brightens.
Rgb Shade(const uint8_t* c, float k) {
  return {static_cast<uint8_t>(std::min(255.f, c[0] * k)), static_cast<uint8_t>(std::min(255.f, c[1] * k)),
          static_cast<uint8_t>(std::min(255.f, c[2] * k))};
}

// Later layers paint over earlier ones. The order is ground, sea and island, patches, blocked
// cells, boxes, prop outlines, lights, loot, vehicles, and finally spawns on top.
void Draw(const Map& m, Canvas& cv) {
  // Ground, then patches, then the blocked navigation cells.
  cv.Fill(m.minX, m.minZ, m.maxX, m.maxZ, Shade(m.palette[0], 0.55f));
  // The sea covers the whole area, then the island is a disc around the world origin, not around
  // the middle of the bounds.
  if (m.islandRadius > 0) {
    cv.Fill(m.minX, m.minZ, m.maxX, m.maxZ, {m.sea[0], m.sea[1], m.sea[2]});
    cv.Disc(0, 0, m.islandRadius * cv.scale(), Shade(m.palette[0], 0.7f));
  }
  for (const Patch& p : m.patches) {
    const Rgb c{p.r, p.g, p.b};
    if (p.ellipse) {
      const float cx = (p.x0 + p.x1) / 2, cz = (p.z0 + p.z1) / 2, hx = (p.x1 - p.x0) / 2, hz = (p.z1 - p.z0) / 2;
      // Steps one pixel's worth of world units in each direction and keeps the points inside the
      // unit ellipse.
      for (float z = p.z0; z <= p.z1; z += 1 / cv.scale())
        for (float x = p.x0; x <= p.x1; x += 1 / cv.scale()) {
          const float ex = (x - cx) / hx, ez = (z - cz) / hz;
          if (ex * ex + ez * ez <= 1) cv.Blend(static_cast<int>(cv.X(x)), static_cast<int>(cv.Y(z)), c, 0.8f);
        }
    } else {
      cv.Fill(p.x0, p.z0, p.x1, p.z1, c, 0.8f);
    }
  }
  // navBlocked is row-major with navCols cells per row; cell (cx, cz) starts at minX + cx·navCell,
  // minZ + cz·navCell.
  for (int cz = 0; cz < m.navRows; cz++)
    for (int cx = 0; cx < m.navCols; cx++)
      if (m.navBlocked[static_cast<size_t>(cx + cz * m.navCols)]) {
        const float x = m.minX + static_cast<float>(cx) * m.navCell, z = m.minZ + static_cast<float>(cz) * m.navCell;
        cv.Fill(x, z, x + m.navCell, z + m.navCell, {40, 20, 20}, 0.35f);
      }
  // Visible boxes by style and tint; props' invisible collision in grey.
  for (const Box& b : m.boxes) {
    if (b.visible) {
      // The low two bits of style pick the palette entry, and tint scales each channel by
      // tint/255.
      const uint8_t* p = m.palette[b.style & 3];
      const uint8_t c[3] = {static_cast<uint8_t>(p[0] * b.tint[0] / 255), static_cast<uint8_t>(p[1] * b.tint[1] / 255),
                            static_cast<uint8_t>(p[2] * b.tint[2] / 255)};
      // Taller boxes are brighter: max.y 6 gives 0.6 + 0.5 = 1.1, and the factor stops at 1.2 from
      // max.y 7.2 upward.
      cv.Fill(b.min.x, b.min.z, b.max.x, b.max.z, Shade(c, 0.6f + std::min(0.6f, b.max.y / 12)));
    } else {
      cv.Fill(b.min.x, b.min.z, b.max.x, b.max.z, {70, 70, 78}, 0.75f);
    }
  }
  // Props: the model's bounds turned by the prop's yaw.
  for (const Prop& p : m.props) {
    const ModelData* md = GetModel(p.model);
    // A prop whose model is not loaded is left out of the picture.
    if (!md) continue;
    const float c = std::cos(p.yaw), s = std::sin(p.yaw);
    const float xs[2] = {md->mins.x * p.scale, md->maxs.x * p.scale}, zs[2] = {md->mins.z * p.scale, md->maxs.z * p.scale};
    float px[4], pz[4];
    for (int i = 0; i < 4; i++) {
      // Corners run (minX,minZ), (maxX,minZ), (maxX,maxZ), (minX,maxZ), so each consecutive pair
      // is an edge of the rectangle.
      const float x = xs[i == 1 || i == 2], z = zs[i >= 2];
      // Yaw turns the model about +y: x' = x cos + z sin, z' = -x sin + z cos.
      px[i] = p.pos.x + x * c + z * s;
      pz[i] = p.pos.z - x * s + z * c;
    }
    // (i + 1) % 4 joins the last corner back to the first.
    for (int i = 0; i < 4; i++) cv.Line(px[i], pz[i], px[(i + 1) % 4], pz[(i + 1) % 4], {235, 235, 120});
  }
  // Marker radius is half a metre in pixels, but never under 3 pixels.
  const float dot = std::max(3.0f, 0.5f * cv.scale());
  for (const MapLight& l : m.lights) cv.Ring(l.pos.x, l.pos.z, l.radius * cv.scale(), {255, 210, 90});
  const Rgb tiers[3] = {{200, 200, 200}, {80, 200, 255}, {200, 90, 255}};
  // Tier 2 and above all take the third colour.
  for (const LootSpot& l : m.lootSpots) cv.Disc(l.pos.x, l.pos.z, dot * 0.8f, tiers[std::min<int>(l.tier, 2)]);
  for (const VehSpawn& v : m.vehicleSpawns) {
    // A 2.4 by 2.4 square; a nonzero kind is orange, zero is white.
    cv.Fill(v.pos.x - 1.2f, v.pos.z - 1.2f, v.pos.x + 1.2f, v.pos.z + 1.2f, v.kind ? Rgb{255, 140, 0} : Rgb{255, 255, 255});
  }
  const Rgb teams[2] = {{70, 130, 255}, {255, 70, 60}};
  for (int t = 0; t < 2; t++)
    for (const SpawnPt& s : m.spawns[t]) {
      cv.Disc(s.pos.x, s.pos.z, dot, teams[t]);
      // A 2-unit stroke from the spawn along (−sin yaw, −cos yaw) shows its facing.
      cv.Line(s.pos.x, s.pos.z, s.pos.x - std::sin(s.yaw) * 2, s.pos.z - std::cos(s.yaw) * 2, {255, 255, 255});
    }
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = ".", models = "models";
  std::vector<int> ids;
  for (int i = 1; i < argc; i++) {
    // Any other argument is read with atoi, so a word that is not a number becomes map 0.
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
    else if (!std::strcmp(argv[i], "--models") && i + 1 < argc) models = argv[++i];
    else ids.push_back(std::atoi(argv[i]));
  }
  // With no ids given, maps 0 to 8 are drawn.
  if (ids.empty())
    for (int i = 0; i <= 8; i++) ids.push_back(i);
  LoadAllModels(models.c_str());
  std::printf("%d modeller\n", ModelCount());
  int failures = 0;
  for (int id : ids) {
    Map m;
    const auto t0 = std::chrono::steady_clock::now();
    m.Build(id);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int found = 0, tried = 0;
    std::vector<Vec3> path;
    for (const SpawnPt& a : m.spawns[0])
      for (const SpawnPt& b : m.spawns[1]) {
        tried++;
        found += m.FindPath(a.pos, b.pos, path) ? 1 : 0;
      }
    failures += tried - found;
    std::printf("%d %-12s boxes %5zu  props %5zu  loot %4zu  vehicles %2zu  lights %3zu  build %7.1f ms  paths %d/%d\n",
                m.id, m.key, m.boxes.size(), m.props.size(), m.lootSpots.size(), m.vehicleSpawns.size(),
                m.lights.size(), ms, found, tried);
    // Map 8 gets an 1800-pixel long side, every other map 1200.
    Canvas cv(m, id == 8 ? 1800 : 1200);
    Draw(m, cv);
    char name[64];
    // The name begins with '/', so it is appended straight onto the output directory.
    std::snprintf(name, sizeof name, "/map_%d_%s.png", m.id, m.key);
    if (!cv.Save(out + name)) {
      std::fprintf(stderr, "yazilamadi: %s%s\n", out.c_str(), name);
      failures++;
    }
  }
  // The exit status is 1 if any spawn pair had no path or any picture failed to save.
  return failures == 0 ? 0 : 1;
}
