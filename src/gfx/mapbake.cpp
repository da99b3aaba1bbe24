// Kestrune map baking (see mapbake.h) and its upload as the renderer's map chunks.
#include "gfx/mapbake.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/gfxinternal.h"
#include "gfx/models.h"
#include "map/map.h"

// Appends one vertex: three floats to pos and one colour to col, so pos.size() stays three times
// col.size(). The bounds start inverted (1e9 and -1e9), so the first vertex sets both min and max.
void CB::V(Vec3 p, Col4 c) {
  pos.insert(pos.end(), {p.x, p.y, p.z});
  col.push_back(c);
  min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
  max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
}

// All three vertices get the same colour and keep the order a, b, c, so the caller decides the
// winding.
void CB::Tri(Vec3 a, Vec3 b, Vec3 c, Col4 k) {
  V(a, k);
  V(b, k);
  V(c, k);
}

namespace {

constexpr float kCell = 40;
constexpr float kTau = 6.28318530718f;

// Palette entry used by solid boxes of kind 0, 1, 2, 3.
constexpr int kKindTheme[4] = {1, 2, 3, 0};

// Id and signature of the map whose chunks are uploaded now. An id of -1 matches no map here, so
// the next GfxBakeMap rebuilds.
int g_bakedId = -1;
uint32_t g_bakedSig = 0;

// Cells run from -512 to 511 per axis; anything farther lands in the edge cell.
int32_t CellKey(float x, float z) {
  // Both clamped indices are packed into one integer with x major, so std::map walks the cells by
  // x, then by z. Cell (0, 0) gets key 512 * 1024 + 512 = 524800, and keys stay within 0 ..
  // 1048575.
  const int cx = CellIndex(x / kCell, -512, 511), cz = CellIndex(z / kCell, -512, 511);
  return (cx + 512) * 1024 + 512 + cz;
}

// The surface code keeps the entry's pattern 0..31 in its top five bits. Multiplying by 8 leaves
// the low three bits free for a decal layer. Example: paletteVar 35 gives 35 % 32 = 3, and 3 * 8 =
// 24.
uint8_t PaletteCode(const Map& m, int entry) { return static_cast<uint8_t>((m.paletteVar[entry] % 32) * 8); }

Col4 Tinted(const uint8_t pal[3], uint8_t r, uint8_t g, uint8_t b, uint8_t code) {
  // Each channel scales the palette colour by the tint as a fraction of 255. A tint of 255 keeps
  // the palette value, and 128 nearly halves it: 200 * 128 / 255 = 100.
  auto ch = [](int p, int t) { return static_cast<uint8_t>(std::min(255, p * t / 255)); };
  return {ch(pal[0], r), ch(pal[1], g), ch(pal[2], b), code};
}

// Ground marks of some patterns lie above others: the layer pulls them to the camera.
int DecalLayer(int k) {
  // Every pattern from 24 up, and any pattern not listed below, gets layer 1. The result always
  // fits the three low bits of the code.
  if (k >= 24) return 1;
  if (k == 4 || k == 9 || k == 12 || k == 20 || k == 23) return 2;
  if (k == 0 || k == 19) return 3;
  return 1;
}

// Six faces of an axis-aligned box; the bottom only when asked (boxes on the ground hide it).
void AddBoxFaces(CB& b, Vec3 lo, Vec3 hi, Col4 c, bool bottom) {
  // Corners 0..3 go around the min-z face as (lo, lo), (hi, lo), (hi, hi), (lo, hi) in x and y.
  // Corners 4..7 repeat them at max z, so corner i + 4 lies straight behind corner i.
  const Vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                     {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  // Each quad is split along the diagonal a to c1 into two triangles that keep the quad's winding.
  auto quad = [&](int a, int b1, int c1, int d) {
    b.Tri(p[a], p[b1], p[c1], c);
    b.Tri(p[a], p[c1], p[d], c);
  };
  quad(0, 1, 2, 3);  // min z
  quad(4, 7, 6, 5);  // max z
  quad(0, 3, 7, 4);  // min x
  quad(1, 5, 6, 2);  // max x
  quad(3, 2, 6, 7);  // top
  if (bottom) quad(0, 4, 5, 1);
}

}  // namespace

// Brightness of one prop from its position, so rows of the same tree do not look cloned.
float PropBrightness(float x, float z) {
  // The clamp to ±2e9 keeps the int cast defined for huge or infinite coordinates; fmin and fmax
  // also turn NaN into 2e9. The signed result is then reinterpreted as unsigned.
  auto trunc32 = [](float v) {
    const float c = std::fmax(-2.0e9f, std::fmin(2.0e9f, v));
    return static_cast<uint32_t>(static_cast<int32_t>(c));
  };
  // Scaling by 37 and 53 before truncation makes the hash input change every 1/37 unit in x and
  // every 1/53 unit in z.
  uint32_t h = (trunc32(x * 37) * 0x466F45Du) ^ (trunc32(z * 53) * 0x127409Fu);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // The low 16 bits of the hash are spread over a 0.2 range: 0 gives 0.9, 65535 gives 1.1, and
  // 32768 gives about 1.0.
  return 0.9f + 0.2f * static_cast<float>(h % 65536u) / 65535.0f;
}

namespace {

// Pattern 255 takes the pattern from the palette entry's variant; any other value uses the patch's
// own pattern mod 32. Palette 15 uses the patch colour untinted, and entries 4..14 are tinted from
// entry 0.
void AddPatch(CB& b, const Map& m, const Patch& pt) {
  const int p = pt.palette;
  int pattern = 0;
  Col4 c;
  if (pt.pattern == 255) {
    if (p < 4) {
      pattern = m.paletteVar[p] % 32;
      c = Tinted(m.palette[p], pt.r, pt.g, pt.b, static_cast<uint8_t>(pattern * 8 + DecalLayer(pattern)));
    } else if (p == 15) {
      // With pattern 255, palette 15 and entries 4..14 keep pattern 0 and the fixed code 3, so the
      // water override below never applies to them.
      c = {pt.r, pt.g, pt.b, 3};
    } else {
      c = Tinted(m.palette[0], pt.r, pt.g, pt.b, 3);
    }
  } else {
    pattern = pt.pattern % 32;
    const uint8_t code = static_cast<uint8_t>(pattern * 8 + DecalLayer(pattern));
    if (p == 15) {
      c = {pt.r, pt.g, pt.b, code};
    } else {
      c = Tinted(m.palette[p < 4 ? p : 0], pt.r, pt.g, pt.b, code);
    }
  }
  // Water marks are shiny and lie on layer 2.
  if (pattern == 23) c.a = 190;
  // A rectangle is two triangles spanning (x0, z0) to (x1, z1) at height 0, whichever corner is
  // larger.
  if (!pt.ellipse) {
    b.Tri({pt.x0, 0, pt.z0}, {pt.x0, 0, pt.z1}, {pt.x1, 0, pt.z1}, c);
    b.Tri({pt.x0, 0, pt.z0}, {pt.x1, 0, pt.z1}, {pt.x1, 0, pt.z0}, c);
    return;
  }
  const float cx = (pt.x0 + pt.x1) * 0.5f, cz = (pt.z0 + pt.z1) * 0.5f;
  const float rx = std::fabs(pt.x1 - pt.x0) * 0.5f, rz = std::fabs(pt.z1 - pt.z0) * 0.5f;
  // The segment count is 0.9 per unit of the larger radius, clamped to 12..40. Radius 20 gives 18
  // segments, radius 100 gives 40 and radius 5 gives 12.
  const int n = std::max(12, std::min(40, static_cast<int>(std::floor(0.9f * std::fmax(rx, rz)))));
  auto rim = [&](int i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(n);
    return Vec3{cx + rx * std::cos(a), 0, cz + rz * std::sin(a)};
  };
  // This is a fan from the centre. Because i runs from 1 to n, rim(n) lands on the angle of rim(0)
  // and closes the ellipse.
  for (int i = 1; i <= n; i++) b.Tri({cx, 0, cz}, rim(i), rim(i - 1), c);
}

// Builds a 128-segment disc of radius r - 14 at height 0 in ground colour. Around it goes a sand
// ring that slopes from r - 14 at height 0 down to r + 8 at -0.55, so its outer edge dips below
// the sea plane at -0.5.
void AddIsland(CB& b, const Map& m) {
  const float r = m.islandRadius;
  const Col4 disc{m.palette[0][0], m.palette[0][1], m.palette[0][2], PaletteCode(m, 0)};
  const Col4 sand{216, 196, 150, 64};
  const int seg = 128;
  auto at = [&](int i, float radius, float y) {
    const float a = kTau * static_cast<float>(i) / seg;
    return Vec3{radius * std::cos(a), y, radius * std::sin(a)};
  };
  for (int i = 1; i <= seg; i++) {
    b.Tri({0, 0, 0}, at(i, r - 14, 0), at(i - 1, r - 14, 0), disc);
    const Vec3 in0 = at(i - 1, r - 14, 0), in1 = at(i, r - 14, 0);
    const Vec3 out0 = at(i - 1, r + 8, -0.55f), out1 = at(i, r + 8, -0.55f);
    b.Tri(in0, in1, out1, sand);
    b.Tri(in0, out1, out0, sand);
  }
  const Col4 sea{m.sea[0], m.sea[1], m.sea[2], 188};
  // The sea is a 7000 by 7000 square centred on the origin, independent of the island radius.
  b.Tri({-3500, -0.5f, -3500}, {-3500, -0.5f, 3500}, {3500, -0.5f, 3500}, sea);
  b.Tri({-3500, -0.5f, -3500}, {3500, -0.5f, 3500}, {3500, -0.5f, -3500}, sea);
}

// Col4 is four packed bytes, so the colour array is read as r, g, b, a per vertex. The vertex
// count is col.size(), which matches pos.size() / 3 because V appends to both.
Mesh MakeMesh(const CB& b) {
  static_assert(sizeof(Col4) == 4, "Col4 is four bytes");
  return UploadMesh(b.pos.data(), &b.col[0].r, static_cast<int>(b.col.size()));
}

}  // namespace

// Only the four list sizes count, so an edit that keeps every count keeps the signature. Example:
// 10 boxes, 5 props, 0 decorations and 2 patches give 310 + 85 + 0 + 14 = 409.
uint32_t MapSignature(const Map& m) {
  return 31u * static_cast<uint32_t>(m.boxes.size()) + 17u * static_cast<uint32_t>(m.props.size()) +
         static_cast<uint32_t>(m.decor.size()) + 7u * static_cast<uint32_t>(m.patches.size());
}

float MapFarDistance(float fogDensity) {
  // Density 1 gives 2.8 / 0.0085 ≈ 329. Any density below about 0.366, including the 0.05 floor,
  // reaches the 900 cap.
  return std::fmin(900.0f, 2.8f / (std::fmax(fogDensity, 0.05f) * 0.0085f));
}

std::vector<BakedChunk> BakeMapChunks(const Map& m) {
  std::map<int32_t, CB> cells;
  CB global;
  const bool island = m.islandRadius > 0;
  if (island) {
    AddIsland(global, m);
  } else {
    const Col4 ground{m.palette[0][0], m.palette[0][1], m.palette[0][2], PaletteCode(m, 0)};
    // floor keeps negative edges correct: minX = -200 gives -350 / 40 = -8.75, which becomes cell
    // -9.
    const int x0 = static_cast<int>(std::floor((m.minX - 150) / kCell));
    const int x1 = static_cast<int>(std::floor((m.maxX + 150) / kCell));
    const int z0 = static_cast<int>(std::floor((m.minZ - 150) / kCell));
    const int z1 = static_cast<int>(std::floor((m.maxZ + 150) / kCell));
    for (int cx = x0; cx <= x1; cx++) {
      for (int cz = z0; cz <= z1; cz++) {
        const float ax = cx * kCell, az = cz * kCell, bx = ax + kCell, bz = az + kCell;
        // Each ground square is keyed by its centre, which lies well inside its cell.
        CB& b = cells[CellKey(ax + kCell * 0.5f, az + kCell * 0.5f)];
        // Only a cell whose first content is ground gets the flag. Cells first created by boxes,
        // decorations or props keep it false and so cast shadows.
        if (b.Empty()) b.ground = true;
        b.Tri({ax, 0, az}, {ax, 0, bz}, {bx, 0, bz}, ground);
        b.Tri({ax, 0, az}, {bx, 0, bz}, {bx, 0, az}, ground);
      }
    }
  }

  for (const Patch& pt : m.patches) {
    CB& b = island ? global : cells[CellKey((pt.x0 + pt.x1) * 0.5f, (pt.z0 + pt.z1) * 0.5f)];
    AddPatch(b, m, pt);
  }

  for (const Box& bx : m.boxes) {
    if (!bx.visible) continue;
    // The style picks an entry through kKindTheme: style 0 uses entry 1, and style 3 uses entry 0.
    const int e = kKindTheme[bx.style % 4];
    const Col4 c = Tinted(m.palette[e], bx.tint[0], bx.tint[1], bx.tint[2], PaletteCode(m, e));
    CB& b = cells[CellKey((bx.min.x + bx.max.x) * 0.5f, (bx.min.z + bx.max.z) * 0.5f)];
    // Only boxes raised more than 0.15 above the ground get a bottom face.
    AddBoxFaces(b, bx.min, bx.max, c, bx.min.y > 0.15f);
  }

  for (const Decor& d : m.decor) {
    Col4 c;
    // Styles 14 and 15 keep their own colour with codes whose top five bits are 26 and 31.
    if (d.style == 14) {
      c = {d.r, d.g, d.b, 208};
    } else if (d.style == 15) {
      c = {d.r, d.g, d.b, 248};
    } else {
      // Other styles index the palette by style % 4 directly, without kKindTheme.
      const int e = d.style % 4;
      c = Tinted(m.palette[e], d.r, d.g, d.b, PaletteCode(m, e));
    }
    AddBoxFaces(cells[CellKey((d.min.x + d.max.x) * 0.5f, (d.min.z + d.max.z) * 0.5f)], d.min, d.max, c, true);
  }

  for (const Prop& pr : m.props) {
    // Props whose model is not found are skipped without any message.
    const ModelData* md = GetModel(pr.model);
    if (!md) continue;
    CB& b = cells[CellKey(pr.pos.x, pr.pos.z)];
    const float f = PropBrightness(pr.pos.x, pr.pos.z);
    // Each model vertex is rotated about y by the yaw, scaled uniformly by k and moved to the
    // prop's position. The vertices are appended in model order, so the triangles stay intact.
    const float c = std::cos(pr.yaw), s = std::sin(pr.yaw), k = pr.scale;
    for (const MVert& v : md->verts) {
      const MatColour mc = MatCol(v.mat, false);
      Col4 col{mc.r, mc.g, mc.b, mc.a};
      // Only codes whose top five bits are below 26 take the per-prop brightness. The clamp at 255
      // matters because the factor can reach 1.1.
      if ((mc.a >> 3) < 26) {
        col.r = static_cast<uint8_t>(std::fmin(255.0f, mc.r * f));
        col.g = static_cast<uint8_t>(std::fmin(255.0f, mc.g * f));
        col.b = static_cast<uint8_t>(std::fmin(255.0f, mc.b * f));
      }
      b.V({k * (v.x * c + v.z * s) + pr.pos.x, k * v.y + pr.pos.y, k * (v.z * c - v.x * s) + pr.pos.z}, col);
    }
  }

  std::vector<BakedChunk> out;
  // std::map iteration follows key order, so the chunks come out by x cell, then by z cell, with
  // the global one appended last.
  for (auto& kv : cells) {
    if (kv.second.Empty()) continue;
    BakedChunk ch;
    ch.geometry = std::move(kv.second);
    ch.noShadow = ch.geometry.ground;
    out.push_back(std::move(ch));
  }
  if (!global.Empty()) {
    BakedChunk ch;
    ch.geometry = std::move(global);
    // Fixed bounds covering the whole sea square replace the vertex bounds.
    ch.geometry.min = {-4000, -2, -4000};
    ch.geometry.max = {4000, 1, 4000};
    ch.noShadow = ch.alwaysDraw = true;
    out.push_back(std::move(ch));
  }
  return out;
}

void GfxBakeMap(const Map& m) {
  if (!gfxcore::Ready()) return;
  std::vector<gfxcore::Chunk>& chunks = gfxcore::Chunks();
  const uint32_t sig = MapSignature(m);
  // An emptied chunk list forces a rebake even when the map id and signature match.
  if (m.id == g_bakedId && sig == g_bakedSig && !chunks.empty()) return;
  gfxcore::ReleaseChunks();
  g_bakedId = m.id;
  g_bakedSig = sig;
  gfxcore::CountBake();

  for (const BakedChunk& b : BakeMapChunks(m)) {
    gfxcore::Chunk ch;
    ch.mesh = MakeMesh(b.geometry);
    ch.min = b.geometry.min;
    ch.max = b.geometry.max;
    ch.noShadow = b.noShadow;
    ch.alwaysDraw = b.alwaysDraw;
    chunks.push_back(ch);
  }
  // Maps with a radius of zero or below pass 0 as the island radius.
  gfxcore::SetMapLook(MapFarDistance(m.fogDen), m.islandRadius > 0 ? m.islandRadius : 0.0f, m.sea);
  const GfxMapStats st = GfxMapInfo();
  std::printf("[gfx] harita %d: %zu parca, ~%d ucgen\n", m.id, chunks.size(), st.triangles);
  std::fflush(stdout);
}

void GfxReleaseMap() {
  gfxcore::ReleaseChunks();
  // Resetting the id makes the next GfxBakeMap rebake, even for the same map.
  g_bakedId = -1;
}
