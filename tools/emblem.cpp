// Kestrune emblem: draws the game's icon on the CPU at any pixel size and writes the
// hicolor theme's PNGs. Every shape is a signed distance in pixels, so each size is drawn
// afresh (no scaling of a large picture) and small sizes keep sharp, bold strokes.
// Usage: emblem OUTDIR NAME SIZE...   writes OUTDIR/<SIZE>x<SIZE>/apps/NAME.png
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/datadir.h"

#include <stb/stb_image_write.h>

namespace {

struct Rgba {
  float r, g, b, a;
};

// The game's accent and loading-screen colours.
constexpr Rgba kAccentTop{250 / 255.f, 188 / 255.f, 76 / 255.f, 1};
constexpr Rgba kAccent{236 / 255.f, 160 / 255.f, 40 / 255.f, 1};
constexpr Rgba kAccentLow{214 / 255.f, 124 / 255.f, 26 / 255.f, 1};
constexpr Rgba kTileTop{40 / 255.f, 47 / 255.f, 62 / 255.f, 1};
constexpr Rgba kTileLow{11 / 255.f, 14 / 255.f, 20 / 255.f, 1};

Rgba Mix(Rgba a, Rgba b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

struct P {
  float x, y;
};

// Signed distance to a convex polygon given clockwise on screen (y down): negative inside.
// Outside near a corner it is the larger edge distance, which is close enough for the
// one-pixel edge ramp.
float ConvexDist(const std::vector<P>& poly, float x, float y) {
  float d = -1e9f;
  for (size_t i = 0; i < poly.size(); i++) {
    const P a = poly[i], b = poly[(i + 1) % poly.size()];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float len = std::sqrt(ex * ex + ey * ey);
    // Outward normal of a clockwise (screen) polygon.
    const float nx = ey / len, ny = -ex / len;
    d = std::max(d, (x - a.x) * nx + (y - a.y) * ny);
  }
  return d;
}

float RoundedBoxDist(float x, float y, float cx, float cy, float half, float radius) {
  const float qx = std::fabs(x - cx) - (half - radius), qy = std::fabs(y - cy) - (half - radius);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Coverage of a pixel centre at signed distance d (pixels): a one-pixel ramp.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

class Canvas {
 public:
  explicit Canvas(int size) : size_(size), px_(static_cast<size_t>(size) * size, Rgba{0, 0, 0, 0}) {}

  // Paints colour c at coverage a over pixel (x, y) (premultiplied "over").
  void Over(int x, int y, Rgba c, float a) {
    if (a <= 0) return;
    Rgba& p = px_[static_cast<size_t>(y) * size_ + x];
    const float k = c.a * a;
    p.r = c.r * k + p.r * (1 - k);
    p.g = c.g * k + p.g * (1 - k);
    p.b = c.b * k + p.b * (1 - k);
    p.a = k + p.a * (1 - k);
  }

  // RGBA8 rows, straight alpha.
  std::vector<unsigned char> Bytes() const {
    std::vector<unsigned char> out;
    out.reserve(px_.size() * 4);
    auto q = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (const Rgba& p : px_) {
      const float inv = p.a > 1e-6f ? 1 / p.a : 0;
      out.push_back(q(p.r * inv));
      out.push_back(q(p.g * inv));
      out.push_back(q(p.b * inv));
      out.push_back(q(p.a));
    }
    return out;
  }

 private:
  int size_;
  std::vector<Rgba> px_;
};

// The letter K cut as a rune: an upright stave and two arms that meet it at mid height,
// the upper one sharpened to a point like a kestrel's wing. Unit coordinates, y down. The
// stave's edges and the letter's top and bottom sit on whole pixels so that the small
// sizes stay crisp.
std::vector<std::vector<P>> RuneK(int size) {
  const float s = static_cast<float>(size);
  auto snap = [&](float u) { return std::round(u * s) / s; };
  const float top = snap(0.215f), bottom = snap(0.785f);
  const float staveL = snap(0.285f);
  const float staveR = staveL + std::max(2.0f, std::round(0.13f * s)) / s;
  // The stave's foot is cut at a slant where there are pixels enough to show it.
  const float foot = size >= 32 ? 0.035f : 0.0f;
  std::vector<std::vector<P>> parts;
  parts.push_back({{staveL, top}, {staveR, top}, {staveR, bottom - foot}, {staveL, bottom}});
  // Upper arm: from the stave's middle up to a point at the top right.
  parts.push_back({{staveR - 0.02f, 0.445f}, {0.62f, top + 0.005f}, {0.775f, top}, {staveR - 0.02f, 0.60f}});
  // Lower arm: from the upper arm's root down to the bottom right, its foot level.
  parts.push_back({{0.47f, 0.47f}, {0.755f, bottom}, {0.605f, bottom}, {staveR - 0.015f, 0.565f}});
  return parts;
}

// Draws the emblem at `size` pixels. Fine parts (rim light, sight ring, shadow) are left
// out where they would be less than about a pixel wide.
Canvas DrawEmblem(int size) {
  Canvas c(size);
  const float s = static_cast<float>(size);
  // The hicolor sizes leave a small margin around the tile; the tiniest use the whole square.
  const float margin = size <= 24 ? 0.0f : 0.045f;
  const float half = 0.5f - margin;
  const float radius = 0.2f;
  const bool fine = size >= 32;
  const bool ringed = size >= 48;

  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float ux = px / s, uy = py / s;
      const float tile = RoundedBoxDist(px, py, s / 2, s / 2, half * s, radius * s);
      const float inTile = Cover(tile);
      if (inTile <= 0) continue;
      c.Over(x, y, Mix(kTileTop, kTileLow, (uy - margin) / (1 - 2 * margin)), inTile);
      if (ringed) {
        // Sight ring behind the rune, broken at the four quarters.
        const float rr = std::sqrt((ux - 0.5f) * (ux - 0.5f) + (uy - 0.5f) * (uy - 0.5f));
        const float ringD = (std::fabs(rr - 0.335f) - 0.018f) * s;
        const float gap = std::min(std::fabs(ux - 0.5f), std::fabs(uy - 0.5f)) * s - 0.06f * s;
        const float ring = Cover(std::max(ringD, -gap)) * inTile;
        c.Over(x, y, Rgba{kAccent.r, kAccent.g, kAccent.b, 0.28f}, ring);
      }
      if (fine) {
        // A light rim along the tile's edge, fading out downwards.
        const float rim = Cover(std::fabs(tile + 0.012f * s) - std::max(0.5f, 0.008f * s));
        c.Over(x, y, Rgba{1, 1, 1, 0.16f * std::clamp(1.4f - 2.4f * uy, 0.0f, 1.0f)}, rim);
      }
    }
  }

  // The rune: a soft drop shadow first (larger sizes), then the letter with a warm
  // top-to-bottom gradient.
  const std::vector<std::vector<P>> rune = RuneK(size);
  auto runeDist = [&](float ux, float uy) {
    float d = 1e9f;
    for (const std::vector<P>& part : rune) d = std::min(d, ConvexDist(part, ux, uy));
    return d * s;
  };
  if (fine) {
    const float off = 0.022f, soft = 0.03f * s;
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) {
        const float d = runeDist((x + 0.5f) / s - off * 0.5f, (y + 0.5f) / s - off);
        const float a = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
        c.Over(x, y, Rgba{0, 0, 0, 0.45f}, a);
      }
  }
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      const float ux = (x + 0.5f) / s, uy = (y + 0.5f) / s;
      const float a = Cover(runeDist(ux, uy));
      if (a <= 0) continue;
      const float t = (uy - 0.2f) / 0.6f;
      const Rgba col = t < 0.5f ? Mix(kAccentTop, kAccent, t * 2) : Mix(kAccent, kAccentLow, t * 2 - 1);
      c.Over(x, y, col, a);
    }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: emblem OUTDIR NAME SIZE...\n");
    return 2;
  }
  const std::string out = argv[1], name = argv[2];
  for (int i = 3; i < argc; i++) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "emblem: size %s is outside 8..1024\n", argv[i]);
      return 2;
    }
    const std::string dir = out + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    if (!MakeDirs(dir)) {
      std::fprintf(stderr, "emblem: cannot create %s\n", dir.c_str());
      return 1;
    }
    const Canvas c = DrawEmblem(size);
    const std::vector<unsigned char> bytes = c.Bytes();
    const std::string path = dir + "/" + name + ".png";
    if (!stbi_write_png(path.c_str(), size, size, 4, bytes.data(), size * 4)) {
      std::fprintf(stderr, "emblem: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
