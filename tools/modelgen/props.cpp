// Kestrune model generator, props: barrels, crates, fences, lamps, tanks, trees, rocks and the rest.
//
// Every prop stands on the ground with its origin at the centre of its footprint and
// keeps its collision boxes inside that footprint. Trees, bushes and rocks are scattered
// by the thousand on the big maps, so they stay within a small triangle budget: about
// 150 for a tree and 60 for a bush or a rock.
#include "modelgen/kit.h"

namespace mkit {
namespace {

// A small deterministic sequence for the jitter of rocks and foliage.
struct Jit {
  unsigned s;
  explicit Jit(unsigned seed) : s(seed * 2654435761u + 12345u) {}
  double U() {  // 0 .. 1
    s = s * 1664525u + 1013904223u;
    return ((s >> 8) & 0xFFFF) / 65535.0;
  }
  double R(double a, double b) { return a + (b - a) * U(); }
};

// Thin straight bar from a to b (square section, no caps): lattice members, wires, rails.
void Bar(Model& m, V3 a, V3 b, double r, int seg = 4) { m.Cyl(a, b, r, r, seg, false, kPi / 4); }

// A closed, jittered blob: foliage clumps and bush lobes. seg * 2 * (rings - 1) triangles.
void Blob(Model& m, V3 c, V3 r, int seg, int rings, double jitter, unsigned seed) {
  Jit j(seed);
  std::vector<std::vector<V3>> ring(static_cast<size_t>(rings - 1));
  for (int k = 1; k < rings; k++) {
    double lat = (-90 + 180.0 * k / rings) * kPi / 180;
    for (int i = 0; i < seg; i++) {
      double lon = 2 * kPi * (i + 0.5 * (k & 1)) / seg;
      double f = 1 + j.R(-jitter, jitter);
      ring[static_cast<size_t>(k - 1)].push_back(
          {c.x + r.x * f * std::cos(lat) * std::cos(lon), c.y + r.y * f * std::sin(lat),
           c.z + r.z * f * std::cos(lat) * std::sin(lon)});
    }
  }
  V3 bot{c.x, c.y - r.y * (1 - jitter * 0.5), c.z}, top{c.x, c.y + r.y * (1 + j.R(-jitter, jitter) * 0.3), c.z};
  for (int i = 0; i < seg; i++) {
    int n = (i + 1) % seg;
    const std::vector<V3>& lo = ring.front();
    const std::vector<V3>& hi = ring.back();
    m.Tri(bot, lo[static_cast<size_t>(i)], lo[static_cast<size_t>(n)], (lo[static_cast<size_t>(i)] + lo[static_cast<size_t>(n)]) * 0.5 - c);
    m.Tri(top, hi[static_cast<size_t>(i)], hi[static_cast<size_t>(n)], (hi[static_cast<size_t>(i)] + hi[static_cast<size_t>(n)]) * 0.5 - c);
    for (size_t k = 0; k + 1 < ring.size(); k++) {
      V3 a = ring[k][static_cast<size_t>(i)], b = ring[k][static_cast<size_t>(n)];
      V3 d = ring[k + 1][static_cast<size_t>(i)], e = ring[k + 1][static_cast<size_t>(n)];
      m.Quad(a, b, e, d, (a + e) * 0.5 - c);
    }
  }
}

// The outline of a rock: its rings of points from the base up, and the apex.
struct RockShape {
  std::vector<std::vector<V3>> rings;
  V3 apex;
};

// A rock: a jittered dome on a flat base slightly below the ground, its top at `top`.
// seg * (2 * rings - 1) + seg - 2 triangles.
RockShape Rock(Model& m, V3 c, double rx, double rz, double top, int seg, int rings, unsigned seed) {
  Jit j(seed);
  double base = c.y;
  std::vector<std::vector<V3>> ring(static_cast<size_t>(rings));
  for (int k = 0; k < rings; k++) {
    double lat = (-10 + 85.0 * k / rings) * kPi / 180;
    double h = k == 0 ? base : base + (top - base) * std::sin(lat) * j.R(0.85, 1.05);
    for (int i = 0; i < seg; i++) {
      double lon = 2 * kPi * (i + 0.5 * (k & 1) + j.R(-0.2, 0.2)) / seg;
      double f = std::cos(lat) * j.R(0.78, 1.0);
      double dy = k == 0 ? 0 : j.R(-0.08, 0.08) * (top - base);
      ring[static_cast<size_t>(k)].push_back({c.x + rx * f * std::cos(lon), h + dy, c.z + rz * f * std::sin(lon)});
    }
  }
  V3 apex{c.x + j.R(-0.15, 0.15) * rx, top, c.z + j.R(-0.15, 0.15) * rz};
  V3 mid{c.x, (base + top) * 0.5, c.z};
  for (int i = 0; i < seg; i++) {
    size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % seg);
    for (size_t k = 0; k + 1 < ring.size(); k++) {
      m.Quad(ring[k][a], ring[k][b], ring[k + 1][b], ring[k + 1][a], (ring[k][a] + ring[k + 1][b]) * 0.5 - mid);
    }
    m.Tri(ring.back()[a], ring.back()[b], apex, (ring.back()[a] + ring.back()[b]) * 0.5 - mid);
    if (i > 0 && i + 1 < seg) m.Tri(ring[0][0], ring[0][a], ring[0][b], {0, -1, 0});
  }
  return {ring, apex};
}

// Collision for a rock: one box per height band [y0, y1], spanning `keep` of the extent
// of the rock's horizontal section in the band's lower part, kept inside |x| <= hx and
// |z| <= hz.
void RockBoxes(Model& m, const RockShape& r, const std::vector<double>& levels, double keep, double hx,
               double hz) {
  for (size_t l = 0; l + 1 < levels.size(); l++) {
    double y = levels[l] + 0.3 * (levels[l + 1] - levels[l]);
    double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
    auto cut = [&](V3 a, V3 b) {
      if ((a.y - y) * (b.y - y) > 0 || a.y == b.y) return;
      V3 p = a + (b - a) * ((y - a.y) / (b.y - a.y));
      x0 = std::fmin(x0, p.x);
      x1 = std::fmax(x1, p.x);
      z0 = std::fmin(z0, p.z);
      z1 = std::fmax(z1, p.z);
    };
    for (size_t k = 0; k < r.rings.size(); k++) {
      for (size_t i = 0; i < r.rings[k].size(); i++) {
        cut(r.rings[k][i], k + 1 < r.rings.size() ? r.rings[k + 1][i] : r.apex);
        if (k + 1 < r.rings.size()) cut(r.rings[k][i], r.rings[k + 1][(i + 1) % r.rings[k].size()]);
      }
    }
    if (x0 > x1) continue;
    double cx = (x0 + x1) / 2, cz = (z0 + z1) / 2, ex = (x1 - x0) / 2 * keep, ez = (z1 - z0) / 2 * keep;
    m.CollBox(std::fmax(-hx, cx - ex), std::fmax(0.0, levels[l]), std::fmax(-hz, cz - ez), std::fmin(hx, cx + ex),
              levels[l + 1], std::fmin(hz, cz + ez));
  }
}

// ---- Industry and masts -----------------------------------------------------------------

// Square lattice mast from y0 (half width b0) to y1 (half width b1), braced every `step`.
void Lattice(Model& m, double y0, double y1, double b0, double b1, double step, double r) {
  int n = static_cast<int>(std::lround((y1 - y0) / step));
  auto at = [&](int sx, int sz, double y) {
    double b = b0 + (b1 - b0) * (y - y0) / (y1 - y0);
    return V3{sx * b, y, sz * b};
  };
  const int cs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : cs) Bar(m, at(c[0], c[1], y0), at(c[0], c[1], y1), r * 1.6);
  for (int s = 0; s < n; s++) {
    double ya = y0 + (y1 - y0) * s / n, yb = y0 + (y1 - y0) * (s + 1) / n;
    for (int k = 0; k < 4; k++) {
      const int* p = cs[k];
      const int* q = cs[(k + 1) % 4];
      Bar(m, at(p[0], p[1], yb), at(q[0], q[1], yb), r);
      if ((s + k) & 1)
        Bar(m, at(p[0], p[1], ya), at(q[0], q[1], yb), r * 0.8);
      else
        Bar(m, at(q[0], q[1], ya), at(p[0], p[1], yb), r * 0.8);
    }
  }
}

void Antenna(Model& m) {
  m.Meta("h", 20);
  m.Meta("lamp", 1);
  m.Pt("light", 0, 19.9, 0);
  // Concrete footing and an equipment cabinet beside the mast.
  // Concrete pads under the legs and an equipment cabinet between them.
  m.Mat("concrete");
  for (int sx = -1; sx <= 1; sx += 2) {
    for (int sz = -1; sz <= 1; sz += 2) m.Box(sx * 1.0 - 0.2, -0.1, sz * 1.0 - 0.2, sx * 1.0 + 0.2, 0.3, sz * 1.0 + 0.2);
  }
  m.Mat("lightgray");
  m.Box(-0.75, 0, -0.75, 0.75, 2.6, 0.75);
  m.Box(-0.8, 2.6, -0.8, 0.8, 2.7, 0.8);
  m.Mat("dark");
  m.Box(-0.35, 0, -0.78, 0.35, 2.0, -0.75);
  m.Box(0.75, 1.6, -0.3, 0.8, 2.2, 0.3);
  // The red and white painted lattice.
  for (int s = 0; s < 4; s++) {
    m.Mat(s & 1 ? "white" : "red");
    double y0 = 0.3 + s * 4.6, y1 = y0 + 4.6;
    double b = 1.0 - 0.65 * (y0 - 0.3) / 18.4, bt = 1.0 - 0.65 * (y1 - 0.3) / 18.4;
    Lattice(m, y0, y1, b, bt, 1.15, 0.035);
  }
  // Panel antennas and a microwave dish.
  m.Mat("lightgray");
  m.Box(-0.5, 14.5, -0.56, 0.5, 16, -0.5);
  m.Box(0.5, 14.5, -0.3, 0.56, 16, 0.3);
  m.Cyl({-0.3, 11, 0.52}, {-0.3, 11, 0.85}, 0.55, 0.5, 10);
  m.Mat("dark");
  m.Cyl({-0.3, 11, 0.4}, {-0.3, 11, 0.52}, 0.1, 0.1, 6);
  // Whip and the warning lamp on top.
  m.Mat("metal");
  m.Cyl({0, 18.7, 0}, {0, 19.7, 0}, 0.05, 0.03, 6);
  m.Mat("dark");
  m.Box(-0.36, 18.6, -0.36, 0.36, 18.75, 0.36);
  m.Mat("glow");
  m.Cyl({0, 19.65, 0}, {0, 20, 0}, 0.16, 0.12, 8);
  // The braced foot of the mast with the radio hut inside it; higher up the open lattice
  // is out of reach and lets shots through.
  m.CollBox(-1.2, 0, -1.2, 1.2, 3.75, 1.2);
}

// One upright oil drum standing at (x, y, z).
void Drum(Model& m, double x, double y, double z, const char* paint) {
  m.Mat(paint);
  m.Cyl({x, y, z}, {x, y + 0.88, z}, 0.29, 0.29, 10);
  m.Mat("dark");
  for (double h : {0.0, 0.3, 0.58, 0.86})
    m.Cyl({x, y + h, z}, {x, y + h + 0.03, z}, 0.3, 0.3, 10, false);
  m.Cyl({x + 0.15, y + 0.88, z}, {x + 0.15, y + 0.9, z}, 0.04, 0.04, 6);
}

void BarrelModel(Model& m) {
  Drum(m, 0, 0, 0, "red");
  m.Mat("white");
  m.Cyl({0, 0.4, 0}, {0, 0.5, 0}, 0.292, 0.292, 10, false);
  m.CollBox(-0.3, 0, -0.3, 0.3, 0.9, 0.3);
}

void BarrelStack(Model& m) {
  // Four drums on a pallet, one on top, one lying in front.
  m.Mat("wood");
  m.Box(-0.9, 0, -0.65, 0.9, 0.12, 0.85);
  m.Mat("wood2");
  for (int i = -1; i <= 1; i++) m.Box(i * 0.8 - 0.07, 0, -0.65, i * 0.8 + 0.07, 0.1, 0.85);
  Drum(m, -0.44, 0.12, -0.3, "blue");
  Drum(m, 0.44, 0.12, -0.3, "red");
  Drum(m, -0.44, 0.12, 0.5, "greenmil");
  Drum(m, 0.44, 0.12, 0.5, "blue");
  Drum(m, 0.05, 1.02, 0.1, "rust");
  m.Push();
  m.Move(0.25, 0.3, -0.9);
  m.Rot('z', 90);
  m.Mat("yellow");
  m.Cyl({0, -0.44, 0}, {0, 0.44, 0}, 0.29, 0.29, 12);
  m.Mat("dark");
  m.Cyl({0, -0.45, 0}, {0, -0.42, 0}, 0.3, 0.3, 12, false);
  m.Cyl({0, 0.42, 0}, {0, 0.45, 0}, 0.3, 0.3, 12, false);
  m.Pop();
  m.CollBox(-0.9, 0, -0.65, 0.9, 1.02, 0.85);
  m.CollBox(-0.25, 1.02, -0.2, 0.35, 1.92, 0.4);
  m.CollBox(-0.2, 0, -1.2, 0.7, 0.6, -0.65);
}

void Barrier(Model& m) {
  // Concrete road barrier, the wide-footed profile, 2 m long along x.
  Poly p = {{-0.3, 0}, {0.3, 0}, {0.3, 0.08}, {0.16, 0.3}, {0.1, 0.9}, {-0.1, 0.9}, {-0.16, 0.3}, {-0.3, 0.08}};
  m.Mat("concrete");
  m.Extrude('x', p, -1, 1);
  // Red and white warning stripes on both faces, and the lifting slots.
  for (int i = 0; i < 4; i++) {
    m.Mat(i & 1 ? "white" : "red");
    double x0 = -0.95 + i * 0.475, x1 = x0 + 0.475;
    m.Quad({x0, 0.6, -0.135}, {x1, 0.6, -0.135}, {x1, 0.8, -0.115}, {x0, 0.8, -0.115}, {0, 0.15, -1});
    m.Quad({x0, 0.6, 0.135}, {x1, 0.6, 0.135}, {x1, 0.8, 0.115}, {x0, 0.8, 0.115}, {0, 0.15, 1});
  }
  m.Mat("black");
  for (double x : {-0.55, 0.55}) m.Box(x - 0.12, 0, -0.31, x + 0.12, 0.07, 0.31);
  m.CollBox(-1, 0, -0.3, 1, 0.9, 0.3);
}

void Bench(Model& m) {
  // Park bench: cast iron ends, wooden slats, backrest on the +z side.
  m.Mat("dark");
  for (double x : {-0.75, 0.75}) {
    m.Box(x - 0.04, 0, -0.25, x + 0.04, 0.42, -0.19);
    m.Box(x - 0.04, 0, 0.16, x + 0.04, 0.42, 0.22);
    m.Box(x - 0.04, 0.38, -0.26, x + 0.04, 0.43, 0.24);
    m.Box(x - 0.04, 0.42, 0.18, x + 0.04, 0.88, 0.24);
    m.Box(x - 0.04, 0.6, -0.25, x + 0.04, 0.64, 0.2);
    m.Box(x - 0.04, 0.42, -0.25, x + 0.04, 0.6, -0.21);
  }
  m.Mat("wood");
  for (int i = 0; i < 4; i++) m.Box(-0.9, 0.43, -0.25 + i * 0.12, 0.9, 0.47, -0.16 + i * 0.12);
  for (int i = 0; i < 3; i++) m.Box(-0.9, 0.52 + i * 0.12, 0.2, 0.9, 0.61 + i * 0.12, 0.24);
  m.CollBox(-0.9, 0, -0.27, 0.9, 0.47, 0.25);
  m.CollBox(-0.9, 0.47, 0.17, 0.9, 0.88, 0.25);
}

void Billboard(Model& m) {
  // A single steel column carrying a 6 x 3 m board with an advertisement on its front.
  m.Mat("concrete");
  m.Box(-0.6, -0.1, -0.6, 0.6, 0.3, 0.6);
  m.Mat("metal");
  m.Cyl({0, 0.3, 0}, {0, 3.6, 0}, 0.3, 0.26, 10);
  m.Box(-2.6, 3.5, -0.05, 2.6, 3.7, 0.25);
  m.Mat("dark");
  m.Box(-3.1, 3.6, -0.15, 3.1, 6.8, 0.15);
  m.Mat("white");
  m.Box(-3.0, 3.7, -0.17, 3.0, 6.7, -0.15);
  m.Mat("blue");
  m.Box(-3.0, 3.7, -0.18, 3.0, 4.5, -0.17);
  m.Mat("red");
  m.Cyl({1.7, 5.6, -0.17}, {1.7, 5.6, -0.19}, 0.8, 0.8, 14);
  m.Mat("yellow");
  m.Box(-2.7, 5.7, -0.19, 0.6, 6.3, -0.17);
  m.Box(-2.7, 5.0, -0.19, -0.2, 5.4, -0.17);
  m.Mat("white");
  m.Box(-2.6, 3.95, -0.19, 1.2, 4.25, -0.18);
  // Walkway and lamps along the bottom edge.
  m.Mat("dark");
  m.Box(-3.1, 3.45, -0.75, 3.1, 3.52, -0.15);
  for (double x : {-2.0, 0.0, 2.0}) Bar(m, {x, 3.52, -0.65}, {x, 3.85, -0.95}, 0.03);
  m.CollBox(-0.32, 0, -0.32, 0.32, 3.6, 0.32);
  m.CollBox(-3.1, 3.45, -0.2, 3.1, 6.8, 0.25);
}

// ---- Nature -----------------------------------------------------------------------------

void Bush(Model& m) {
  m.Meta("h", 1.3);
  m.Mat("leaf");
  Blob(m, {0, 0.6, 0}, {0.8, 0.7, 0.75}, 5, 3, 0.15, 1);
  m.Mat("leaf2");
  Blob(m, {0.45, 0.5, 0.3}, {0.55, 0.5, 0.55}, 5, 3, 0.15, 2);
  m.Mat("leaf");
  Blob(m, {-0.35, 0.45, -0.3}, {0.55, 0.45, 0.5}, 5, 3, 0.15, 3);
}

void Cactus(Model& m) {
  // Saguaro: ribbed trunk and two raised arms.
  m.Mat("leaf2");
  m.Cyl({0, -0.05, 0}, {0, 2.9, 0}, 0.24, 0.2, 8, false);
  Blob(m, {0, 2.9, 0}, {0.2, 0.2, 0.2}, 8, 3, 0, 5);
  auto arm = [&](double s, double y, double h) {
    double r = 0.11;
    m.Cyl({0, y, 0}, {s * 0.34, y, 0}, r, r, 6, false);
    Blob(m, {s * 0.34, y, 0}, {r, r, r}, 6, 3, 0, 7);
    m.Cyl({s * 0.34, y, 0}, {s * 0.34, y + h, 0}, r, r * 0.9, 6, false);
    Blob(m, {s * 0.34, y + h, 0}, {r * 0.9, r * 0.9, r * 0.9}, 6, 3, 0, 9);
  };
  arm(1, 1.3, 0.9);
  arm(-1, 1.7, 0.7);
  m.Mat("sand");
  m.Cyl({0, -0.02, 0}, {0, 0.08, 0}, 0.36, 0.24, 8);
  m.CollBox(-0.25, 0, -0.25, 0.25, 3.05, 0.25);
}

// ---- Chimney, container, crates, fences -------------------------------------------------

void Chimney(Model& m) {
  m.Meta("h", 24);
  m.Mat("concrete");
  m.Box(-2, 0, -2, 2, 1.2, 2);
  m.Box(-1.9, 1.2, -1.9, 1.9, 1.4, 1.9);
  m.Mat("brick");
  m.Cyl({0, 1.4, 0}, {0, 22.4, 0}, 1.75, 1.05, 14, false);
  // Red and white warning bands at the top, a flared rim and a steel ladder.
  m.Mat("white");
  m.Cyl({0, 20, 0}, {0, 21.2, 0}, 1.14, 1.08, 14, false);
  m.Mat("red");
  m.Cyl({0, 21.2, 0}, {0, 22.4, 0}, 1.08, 1.05, 14, false);
  m.Mat("dark");
  m.Cyl({0, 22.4, 0}, {0, 24, 0}, 1.12, 1.2, 14, false);
  m.Cyl({0, 22.4, 0}, {0, 24, 0}, 0.85, 0.95, 14, false);
  m.Cyl({0, 23.9, 0}, {0, 24, 0}, 1.2, 1.2, 14);
  m.Mat("black");
  m.Cyl({0, 23.2, 0}, {0, 24.01, 0}, 0.94, 0.94, 14);
  m.Mat("metal");
  for (int k = 0; k < 2; k++) {
    double x = -0.2 + 0.4 * k;
    Bar(m, {x, 1.4, -1.82}, {x, 22.4, -1.12}, 0.025);
  }
  for (int i = 0; i < 40; i++) {
    double y = 2 + i * 0.5, z = -1.82 + 0.7 * (y - 1.4) / 21.0;
    Bar(m, {-0.2, y, z}, {0.2, y, z}, 0.015);
  }
  m.CollBox(-2, 0, -2, 2, 1.4, 2);
  m.CollBox(-1.3, 1.4, -1.3, 1.3, 12, 1.3);
  m.CollBox(-0.95, 12, -0.95, 0.95, 24, 0.95);
}

void Container(Model& m) {
  // 20-foot shipping container, 2.5 x 2.6 x 6.1 m, doors at +z, painted corrugated walls.
  const double hx = 1.25, hz = 3.05, h = 2.6;
  m.Mat("paint");
  m.Box(-1.19, 0.1, -2.95, 1.19, 2.5, 2.95);
  for (int i = 0; i < 14; i++) {
    double z = -2.78 + i * 0.4;
    for (int s = -1; s <= 1; s += 2) m.Box(s * 1.19, 0.12, z, s * 1.23, 2.48, z + 0.2);
  }
  for (int i = 0; i < 5; i++) {
    double x = -0.98 + i * 0.42;
    m.Box(x, 0.12, -3.0, x + 0.2, 2.48, -2.95);
    m.Box(x, 2.5, -2.8, x + 0.2, 2.52, 2.8);
  }
  // Frame rails and corner posts with their castings.
  m.Mat("dark");
  for (int s = -1; s <= 1; s += 2) {
    double xa = s < 0 ? -hx : hx - 0.06, za = s < 0 ? -hz : hz - 0.06;
    m.Box(xa, 0, -hz, xa + 0.06, 0.16, hz);
    m.Box(xa, h - 0.12, -hz, xa + 0.06, h, hz);
    m.Box(-hx, 0, za, hx, 0.16, za + 0.06);
    m.Box(-hx, h - 0.12, za, hx, h, za + 0.06);
  }
  for (int sx = -1; sx <= 1; sx += 2) {
    for (int sz = -1; sz <= 1; sz += 2) {
      double x = sx * (hx - 0.08), z = sz * (hz - 0.08);
      m.Box(x - 0.08, 0, z - 0.08, x + 0.08, h, z + 0.08);
    }
  }
  // Door leaves with lock bars and handles.
  m.Mat("paint");
  m.Box(-1.16, 0.16, 2.95, -0.01, 2.48, 3.0);
  m.Box(0.01, 0.16, 2.95, 1.16, 2.48, 3.0);
  m.Mat("metal");
  for (double x : {-0.85, -0.3, 0.3, 0.85}) {
    m.Box(x - 0.025, 0.18, 3.0, x + 0.025, 2.46, 3.04);
    m.Box(x - 0.02, 1.0, 3.0, x + 0.12, 1.05, 3.05);
  }
  m.Mat("white");
  m.Box(0.3, 2.1, 3.0, 0.95, 2.3, 3.01);
  m.CollBox(-hx, 0, -hz, hx, h, hz);
}

// A boxed wooden crate of size (sx, sy, sz) centred on (x, z) resting at y.
void WoodCrate(Model& m, double x, double y, double z, double sx, double sy, double sz) {
  double e = 0.06;
  m.Mat("crate");
  m.Box(x - sx / 2 + 0.01, y + 0.01, z - sz / 2 + 0.01, x + sx / 2 - 0.01, y + sy - 0.01, z + sz / 2 - 0.01);
  m.Mat("wood2");
  // Edge frame: four uprights and the top and bottom rims.
  for (int a = -1; a <= 1; a += 2) {
    for (int b = -1; b <= 1; b += 2) {
      double cx = x + a * (sx / 2 - e / 2), cz = z + b * (sz / 2 - e / 2);
      m.Box(cx - e / 2, y, cz - e / 2, cx + e / 2, y + sy, cz + e / 2);
    }
    double za = a < 0 ? z - sz / 2 : z + sz / 2 - e, xa = a < 0 ? x - sx / 2 : x + sx / 2 - e;
    for (double yy : {y, y + sy - e}) {
      m.Box(x - sx / 2, yy, za, x + sx / 2, yy + e, za + e);
      m.Box(xa, yy, z - sz / 2, xa + e, yy + e, z + sz / 2);
    }
  }
  // A diagonal brace on the front and back.
  for (int b = -1; b <= 1; b += 2) {
    double zz = z + b * (sz / 2 + 0.005);
    m.Quad({x - sx / 2 + e, y + e, zz}, {x - sx / 2 + e + 0.09, y + e, zz}, {x + sx / 2 - e, y + sy - e, zz},
           {x + sx / 2 - e - 0.09, y + sy - e, zz}, {0, 0, static_cast<double>(b)});
  }
}

void CrateMil(Model& m) {
  // Olive ammunition crate with rope handles, latches and a stencilled band.
  m.Mat("greenmil");
  m.Box(-0.58, 0, -0.46, 0.58, 0.62, 0.46);
  m.Box(-0.6, 0.62, -0.48, 0.6, 0.7, 0.48);
  m.Mat("dark");
  for (double x : {-0.4, 0.4}) m.Box(x - 0.03, 0.04, -0.47, x + 0.03, 0.63, 0.47);
  m.Box(-0.6, 0, -0.48, 0.6, 0.05, 0.48);
  for (double x : {-0.3, 0.3}) m.Box(x - 0.05, 0.5, -0.49, x + 0.05, 0.64, -0.46);
  m.Mat("black");
  for (int s = -1; s <= 1; s += 2) m.Box(s * 0.6 - 0.02, 0.38, -0.12, s * 0.6 + 0.02, 0.44, 0.12);
  m.Mat("yellow");
  m.Box(-0.45, 0.24, -0.465, 0.2, 0.34, -0.46);
  m.Mat("white");
  m.Box(0.3, 0.22, -0.465, 0.45, 0.36, -0.46);
  m.CollBox(-0.6, 0, -0.48, 0.6, 0.7, 0.48);
}

void CrateStack(Model& m) {
  WoodCrate(m, -0.58, 0, -0.45, 1.1, 1.1, 1.1);
  WoodCrate(m, 0.6, 0, 0.5, 1.1, 1.0, 1.1);
  WoodCrate(m, -0.25, 1.1, -0.2, 0.9, 0.9, 0.9);
  m.CollBox(-1.13, 0, -1.0, -0.03, 1.1, 0.1);
  m.CollBox(0.05, 0, -0.05, 1.15, 1.0, 1.05);
  m.CollBox(-0.7, 1.1, -0.65, 0.2, 2.0, 0.25);
}

void CrateWoodModel(Model& m) {
  WoodCrate(m, 0, 0, 0, 1.2, 1.2, 1.2);
  m.CollBox(-0.6, 0, -0.6, 0.6, 1.2, 0.6);
}

void FenceWire(Model& m) {
  // A 4.2 m chain-link panel along x between posts, with barbed wire on angled arms.
  m.Mat("metal");
  for (double x : {-2.05, 0.0, 2.05}) {
    m.Cyl({x, -0.1, 0}, {x, 2.5, 0}, 0.05, 0.05, 6);
    Bar(m, {x, 2.4, 0}, {x, 2.85, -0.15}, 0.025);
  }
  for (double y : {0.08, 1.25, 2.4}) Bar(m, {-2.05, y, 0}, {2.05, y, 0}, 0.025, 6);
  // The mesh: two families of diagonal wires.
  m.Mat("dark");
  // Wires at 45 degrees: x = c + t with y = 0.08 + t (rising) or y = 2.4 - t (falling),
  // t in 0 .. 2.32, clipped to the panel between the end posts.
  for (double c = -2.05 - 2.32 + 0.16; c < 2.05; c += 0.32) {
    double t0 = std::fmax(0.0, -2.05 - c), t1 = std::fmin(2.32, 2.05 - c);
    if (t1 - t0 < 0.05) continue;
    Bar(m, {c + t0, 0.08 + t0, 0.01}, {c + t1, 0.08 + t1, 0.01}, 0.008, 3);
    Bar(m, {c + t0, 2.4 - t0, -0.01}, {c + t1, 2.4 - t1, -0.01}, 0.008, 3);
  }
  for (int k = 0; k < 3; k++) {
    double t = 0.3 + 0.3 * k;
    Bar(m, {-2.05, 2.4 + 0.45 * t, -0.15 * t}, {2.05, 2.4 + 0.45 * t, -0.15 * t}, 0.01, 3);
  }
  m.CollBox(-2.1, 0, -0.06, 2.1, 2.6, 0.06);
}

void FenceWood(Model& m) {
  // Farm fence: three posts and three split rails, a 4.2 m piece along x.
  m.Mat("wood2");
  for (double x : {-2.01, 0.0, 2.01}) m.Box(x - 0.08, -0.1, -0.08, x + 0.08, 1.25, 0.08);
  m.Mat("wood");
  for (double y : {0.3, 0.65, 1.0}) m.Box(-2.1, y, 0.08, 2.1, y + 0.14, 0.12);
  m.Mat("dark");
  for (double x : {-2.01, 0.0, 2.01}) m.Box(x - 0.09, 1.22, -0.09, x + 0.09, 1.27, 0.09);
  m.CollBox(-2.1, 0, -0.1, 2.1, 1.25, 0.12);
}

void Generator(Model& m) {
  // Diesel generator set on a skid: hood, radiator grille, exhaust stack, control panel.
  m.Mat("dark");
  m.Box(-1, 0, -0.55, 1, 0.15, 0.55);
  m.Mat("yellow");
  m.Box(-0.95, 0.15, -0.5, 0.95, 1.15, 0.5);
  m.Box(-0.9, 1.15, -0.45, 0.9, 1.22, 0.45);
  // Radiator grille at -x, louvred panels on both long sides.
  m.Mat("black");
  m.Box(-0.97, 0.3, -0.4, -0.95, 1.05, 0.4);
  m.Mat("dark");
  for (int k = 0; k < 7; k++) m.Box(-0.99, 0.33 + k * 0.1, -0.38, -0.97, 0.36 + k * 0.1, 0.38);
  m.Mat("black");
  for (double x0 : {-0.6, 0.2}) {
    for (int k = 0; k < 6; k++) {
      double y = 0.36 + k * 0.1;
      m.Box(x0 + 0.04, y, -0.515, x0 + 0.46, y + 0.04, -0.5);
      m.Box(x0 + 0.04, y, 0.5, x0 + 0.46, y + 0.04, 0.515);
    }
  }
  m.Mat("lightgray");
  m.Box(0.95, 0.45, -0.3, 0.99, 1.0, 0.3);
  m.Mat("red");
  m.Box(0.99, 0.85, -0.2, 1.0, 0.93, -0.1);
  m.Mat("glow");
  m.Box(0.99, 0.85, 0.1, 1.0, 0.93, 0.2);
  m.Mat("rust");
  m.Cyl({0.6, 1.22, 0.2}, {0.6, 1.7, 0.2}, 0.07, 0.07, 8);
  m.Mat("black");
  m.Cyl({0.6, 1.7, 0.2}, {0.6, 1.75, 0.2}, 0.09, 0.09, 8);
  m.CollBox(-1, 0, -0.55, 1, 1.22, 0.55);
}

void HayBale(Model& m) {
  // Round bale lying along x, with twine bands.
  m.Mat("sand");
  m.Cyl({-0.8, 0.6, 0}, {0.8, 0.6, 0}, 0.62, 0.62, 12);
  m.Mat("fabric");
  for (int s = -1; s <= 1; s += 2) {
    m.Cyl({s * 0.8, 0.6, 0}, {s * 0.82, 0.6, 0}, 0.5, 0.35, 12);
    for (double x : {0.3, 0.6}) m.Cyl({s * x - 0.02, 0.6, 0}, {s * x + 0.02, 0.6, 0}, 0.63, 0.63, 12, false);
  }
  m.CollBox(-0.82, 0, -0.58, 0.82, 1.19, 0.58);
}

// ---- Lamps ------------------------------------------------------------------------------

void LampFlood(Model& m) {
  // Steel pole with a crossbar carrying two flood lights that aim outward and down.
  m.Meta("h", 8.4);
  m.Meta("lamp", 1);
  m.Pt("light", 0, 8, 0);
  m.Mat("concrete");
  m.Box(-0.4, -0.1, -0.4, 0.4, 0.35, 0.4);
  m.Mat("metal");
  m.Cyl({0, 0.35, 0}, {0, 8.3, 0}, 0.11, 0.08, 8);
  m.Mat("dark");
  m.Box(-0.45, 8.15, -0.05, 0.45, 8.25, 0.05);
  m.Box(0.08, 1.0, -0.16, 0.22, 1.5, 0.16);
  for (int s = -1; s <= 1; s += 2) {
    m.Push();
    m.Move(s * 0.3, 8.05, 0);
    m.Rot('z', s * -35.0);
    m.Mat("dark");
    m.Box(-0.16, -0.08, -0.2, 0.16, 0.12, 0.2);
    m.Mat("glow");
    m.Box(-0.13, -0.1, -0.17, 0.13, -0.08, 0.17);
    m.Pop();
  }
  m.Mat("metal");
  m.Cyl({0, 8.3, 0}, {0, 8.4, 0}, 0.09, 0.05, 8);
  m.CollBox(-0.4, 0, -0.4, 0.4, 0.35, 0.4);
  m.CollBox(-0.12, 0.35, -0.12, 0.12, 8.3, 0.12);
}

void LampPost(Model& m) {
  // Street lamp: pole with a base, an arm reaching 1 m towards +x, the lamp head at 5.3 m.
  m.Meta("h", 5.75);
  m.Meta("lamp", 1);
  m.Pt("light", 1, 5.25, 0);
  m.Mat("dark");
  m.Cyl({0, 0, 0}, {0, 0.6, 0}, 0.17, 0.12, 8);
  m.Cyl({0, 0.6, 0}, {0, 5.6, 0}, 0.08, 0.06, 8);
  m.Cyl({0, 5.6, 0}, {0, 5.75, 0}, 0.07, 0.02, 8);
  // The arm: a short rise and a long gently sloping reach.
  Bar(m, {0, 5.45, 0}, {0.35, 5.6, 0}, 0.035, 6);
  Bar(m, {0.35, 5.6, 0}, {1.0, 5.55, 0}, 0.035, 6);
  Bar(m, {0.05, 5.0, 0}, {0.4, 5.58, 0}, 0.02, 6);
  // Lamp head: a shallow hood over the glowing lens.
  m.Cyl({1.0, 5.58, 0}, {1.0, 5.36, 0}, 0.08, 0.26, 10);
  m.Mat("glow");
  m.Cyl({1.0, 5.36, 0}, {1.0, 5.3, 0}, 0.22, 0.16, 10);
  m.CollBox(-0.17, 0, -0.17, 0.17, 5.75, 0.17);
}

void Pallet(Model& m) {
  // Euro pallet, 1.2 x 1.0 x 0.15 m: low enough to walk over.
  m.Mat("planks");
  for (int i = 0; i < 5; i++) {
    double z = -0.5 + i * 0.225;
    m.Box(-0.6, 0.12, z, 0.6, 0.15, z + 0.1);
  }
  for (double z : {-0.5, -0.05, 0.4}) m.Box(-0.6, 0, z, 0.6, 0.025, z + 0.1);
  m.Mat("wood");
  for (double x : {-0.6, -0.05, 0.5}) {
    for (double z : {-0.5, -0.05, 0.4}) m.Box(x, 0.025, z, x + 0.1, 0.1, z + 0.1);
  }
  m.Mat("planks");
  for (double x : {-0.6, -0.05, 0.5}) m.Box(x, 0.1, -0.5, x + 0.1, 0.12, 0.5);
  m.CollBox(-0.6, 0, -0.5, 0.6, 0.15, 0.5);
}

void PipeLong(Model& m) {
  // A 12 m pipeline along x: a big pipe and a small one on steel supports every 4 m.
  m.Meta("len", 12);
  m.Mat("metal");
  m.Cyl({-6, 0.95, -0.15}, {6, 0.95, -0.15}, 0.32, 0.32, 10, true, 0);
  m.Mat("yellow");
  m.Cyl({-6, 0.75, 0.4}, {6, 0.75, 0.4}, 0.12, 0.12, 8, true, 0);
  m.Mat("metal");
  for (double x : {-5.7, -2.0, 2.0, 5.7}) m.Cyl({x - 0.06, 0.95, -0.15}, {x + 0.06, 0.95, -0.15}, 0.38, 0.38, 10, true, 0);
  m.Mat("dark");
  for (double x : {-4.0, 0.0, 4.0}) {
    m.Box(x - 0.08, 0, -0.55, x + 0.08, 0.6, -0.45);
    m.Box(x - 0.08, 0, 0.45, x + 0.08, 0.6, 0.55);
    m.Box(x - 0.1, 0.55, -0.58, x + 0.1, 0.63, 0.58);
    m.Box(x - 0.2, 0, -0.6, x + 0.2, 0.03, -0.4);
    m.Box(x - 0.2, 0, 0.4, x + 0.2, 0.03, 0.6);
  }
  m.CollBox(-6, 0, -0.6, 6, 1.3, 0.6);
}

void RadarDish(Model& m) {
  m.Meta("h", 7);
  // Concrete equipment shelter with a door and a roof railing.
  m.Mat("concrete");
  m.Box(-1.5, 0, -1.5, 1.5, 2.6, 1.5);
  m.Mat("dark");
  m.Box(-0.45, 0, -1.53, 0.45, 2.0, -1.5);
  m.Box(1.5, 1.4, -0.6, 1.53, 2.1, 0.6);
  m.Mat("metal");
  for (int s = -1; s <= 1; s += 2) {
    Bar(m, {s * 1.45, 3.5, -1.45}, {s * 1.45, 3.5, 1.45}, 0.025);
    Bar(m, {-1.45, 3.5, s * 1.45}, {1.45, 3.5, s * 1.45}, 0.025);
    for (int t = -1; t <= 1; t += 2) Bar(m, {s * 1.45, 2.6, t * 1.45}, {s * 1.45, 3.5, t * 1.45}, 0.025);
  }
  // Turntable and pedestal.
  m.Mat("dark");
  m.Cyl({0, 2.6, 0}, {0, 2.9, 0}, 0.7, 0.7, 12);
  m.Mat("lightgray");
  m.Cyl({0, 2.9, 0}, {0, 4.6, 0}, 0.35, 0.3, 10);
  m.Box(-0.7, 4.4, -0.3, 0.7, 4.8, 0.3);
  for (int s = -1; s <= 1; s += 2) m.Box(s * 0.7 - 0.1, 4.4, -0.25, s * 0.7 + 0.1, 5.4, 0.25);
  // The dish tilted back, looking along -z and up, with its feed horn on three struts.
  m.Push();
  m.Move(0, 5.2, -0.9);
  m.Rot('x', 35);
  m.Mat("white");
  m.Cyl({0, 0, 0.75}, {0, 0, 0.35}, 0.35, 1.5, 18, false);
  m.Cyl({0, 0, 0.35}, {0, 0, 0}, 1.5, 2.2, 18, false);
  m.Mat("lightgray");
  m.Cyl({0, 0, 0.78}, {0, 0, 0.74}, 0.38, 0.38, 10);
  m.Box(-0.25, -0.25, 0.75, 0.25, 0.25, 1.0);
  m.Mat("metal");
  for (int k = 0; k < 3; k++) {
    double a = 2 * kPi * k / 3 + kPi / 2;
    Bar(m, {1.4 * std::cos(a), 1.4 * std::sin(a), 0.25}, {0, 0, -1.5}, 0.03);
  }
  m.Mat("dark");
  m.Cyl({0, 0, -1.4}, {0, 0, -1.7}, 0.12, 0.18, 8);
  m.Pop();
  m.CollBox(-1.5, 0, -1.5, 1.5, 2.6, 1.5);
  m.CollBox(-0.8, 2.6, -0.35, 0.8, 4.4, 0.35);
  // The tilted dish in three bands: its narrow top, its full width, its narrow foot.
  m.CollBox(-1.3, 6.0, -0.25, 1.3, 7.0, 0.4);
  m.CollBox(-2.0, 4.4, -1.05, 2.0, 6.0, 0.05);
  m.CollBox(-1.5, 3.4, -1.85, 1.5, 4.4, -1.05);
}

// ---- Rocks ------------------------------------------------------------------------------

void RockA(Model& m) {
  m.Meta("h", 2);
  m.Mat("stone");
  RockShape r = Rock(m, {0, -0.25, 0}, 1.2, 1.05, 2.0, 7, 4, 11);
  RockBoxes(m, r, {0, 0.8, 1.4, 1.85}, 0.9, 1.2, 1.2);
}

void RockB(Model& m) {
  m.Meta("h", 4.2);
  m.Mat("stone2");
  RockShape r = Rock(m, {0, -0.4, 0}, 2.5, 2.2, 4.2, 7, 4, 23);
  RockBoxes(m, r, {0, 1.0, 2.2, 3.2, 4.0}, 1.0, 2.5, 2.5);
}

void RockCliff(Model& m) {
  // A 12 m long rock face along x, 6 m deep and 9 m high: one tall mass and a lower shoulder.
  m.Meta("h", 9);
  m.Mat("stone");
  RockShape big = Rock(m, {-1.2, -0.6, 0.2}, 4.8, 2.8, 9, 8, 4, 31);
  m.Mat("stone2");
  RockShape low = Rock(m, {3.3, -0.5, -0.3}, 2.6, 2.5, 5.5, 6, 3, 37);
  RockBoxes(m, big, {0, 3.5, 6.5, 8.6}, 1.0, 6, 3);
  RockBoxes(m, low, {0, 2.8, 5.0}, 1.0, 6, 3);
}

// ---- Sandbags, signs, silo, tanks, tent, tyres -----------------------------------------

void Sandbags(Model& m) {
  // A 3 m wall of sandbags in three staggered courses, about 1 m high.
  const char* mats[3] = {"tanmil", "fabric", "sand"};
  for (int row = 0; row < 3; row++) {
    double y = 0.16 + row * 0.3;
    double w = 0.58, depth = row == 2 ? 0.5 : 0.8;
    int n = row == 1 ? 4 : 5;
    double x0 = -(n - 1) * w / 2;
    for (int i = 0; i < n; i++) {
      m.Mat(mats[(i + row) % 3]);
      double x = x0 + i * w;
      m.Push();
      m.Move(x, y, 0);
      // A pillow: a low octagonal prism with rounded ends.
      Poly p = {{-w / 2, -0.07}, {-w / 2 + 0.06, -0.15}, {w / 2 - 0.06, -0.15}, {w / 2, -0.07},
                {w / 2, 0.07},   {w / 2 - 0.06, 0.15},   {-w / 2 + 0.06, 0.15}, {-w / 2, 0.07}};
      m.Extrude('z', p, -depth / 2, depth / 2);
      m.Pop();
    }
  }
  m.CollBox(-1.5, 0, -0.4, 1.5, 0.91, 0.4);
}

void SignPost(Model& m) {
  // A road sign: a steel post with two direction boards.
  m.Mat("metal");
  m.Cyl({0, -0.1, 0}, {0, 2.6, 0}, 0.04, 0.04, 8);
  m.Mat("dark");
  m.Cyl({0, 2.6, 0}, {0, 2.65, 0}, 0.05, 0.05, 8);
  auto board = [&](double y, int dir, const char* face) {
    double x0 = dir > 0 ? 0.05 : -0.85, x1 = dir > 0 ? 0.85 : -0.05;
    double tip = dir > 0 ? x1 + 0.18 : x0 - 0.18;
    m.Mat(face);
    Poly p = dir > 0 ? Poly{{x0, y}, {x1, y}, {tip, y + 0.15}, {x1, y + 0.3}, {x0, y + 0.3}}
                     : Poly{{x0, y}, {x1, y}, {x1, y + 0.3}, {x0, y + 0.3}, {tip, y + 0.15}};
    m.Extrude('z', p, -0.02, 0.02);
    m.Mat("white");
    m.Box(dir > 0 ? x0 + 0.1 : x0 + 0.15, y + 0.12, -0.025, dir > 0 ? x1 - 0.15 : x1 - 0.1, y + 0.18, 0.025);
  };
  board(2.2, 1, "blue");
  board(1.8, -1, "greenmil");
  m.CollBox(-0.05, 0, -0.05, 0.05, 2.65, 0.05);
  m.CollBox(-1.0, 1.8, -0.03, 1.0, 2.5, 0.03);
}

void Silo(Model& m) {
  // Farm tower silo: concrete staves with steel hoops, a domed roof, a caged ladder and chute.
  m.Meta("h", 13.8);
  m.Mat("concrete");
  m.Cyl({0, 0, 0}, {0, 12, 0}, 2.7, 2.7, 16, false);
  m.Mat("metal");
  for (int i = 0; i < 8; i++) {
    double y = 0.8 + i * 1.45;
    m.Cyl({0, y, 0}, {0, y + 0.08, 0}, 2.74, 2.74, 16, false);
  }
  m.Mat("roofgray");
  m.Ellipsoid({0, 12, 0}, {2.8, 1.8, 2.8}, 16, 3, 0, 90);
  m.Mat("dark");
  m.Cyl({0, 13.6, 0}, {0, 13.8, 0}, 0.35, 0.3, 8);
  // Ladder and its cage on the -z side, the unloading chute beside it.
  m.Mat("metal");
  for (double x : {-0.22, 0.22}) Bar(m, {x, 0, -2.85}, {x, 12.2, -2.85}, 0.025);
  for (int i = 0; i < 40; i++) Bar(m, {-0.22, 0.3 * i + 0.3, -2.85}, {0.22, 0.3 * i + 0.3, -2.85}, 0.015);
  for (int i = 0; i < 8; i++) {
    double y = 3 + i * 1.3;
    Bar(m, {-0.3, y, -2.75}, {-0.3, y, -3.0}, 0.015);
    Bar(m, {-0.3, y, -3.0}, {0.3, y, -3.0}, 0.015);
    Bar(m, {0.3, y, -3.0}, {0.3, y, -2.75}, 0.015);
  }
  m.Mat("lightgray");
  m.Box(0.5, 0, -2.95, 1.1, 11.5, -2.6);
  m.CollBox(-2.6, 0, -1.2, 2.6, 12.5, 1.2);
  m.CollBox(-1.2, 0, -2.6, 1.2, 12.5, 2.6);
  m.CollBox(-1.95, 0, -1.95, 1.95, 13.2, 1.95);
  m.CollBox(-0.3, 0, -3.0, 1.1, 12.2, -2.6);
}

void TankBig(Model& m) {
  // Refinery storage tank, 14 m across: white shell with ribs, low cone roof, railing and
  // a caged ladder.
  m.Meta("h", 10.7);
  m.Meta("radius", 7);
  const double r = 7.0, h = 9.7;  // shell top; the railing reaches 10.7
  m.Mat("concrete");
  m.Cyl({0, -0.1, 0}, {0, 0.3, 0}, r + 0.3, r + 0.3, 24);
  m.Mat("white");
  m.Cyl({0, 0.3, 0}, {0, h, 0}, r, r, 24, false);
  m.Mat("lightgray");
  m.Cyl({0, h, 0}, {0, h + 0.7, 0}, r + 0.05, 0.8, 24, false);
  m.Cyl({0, h + 0.65, 0}, {0, h + 0.7, 0}, 0.8, 0.8, 12);
  m.Mat("metal");
  for (double y : {2.6, 5.2, 7.8}) m.Cyl({0, y, 0}, {0, y + 0.12, 0}, r + 0.04, r + 0.04, 24, false);
  // Roof railing, and a red band with the company stripe.
  m.Mat("dark");
  for (int i = 0; i < 24; i++) {
    double a0 = 2 * kPi * i / 24, a1 = 2 * kPi * (i + 1) / 24;
    V3 p{(r - 0.1) * std::cos(a0), h + 1.0, (r - 0.1) * std::sin(a0)};
    V3 q{(r - 0.1) * std::cos(a1), h + 1.0, (r - 0.1) * std::sin(a1)};
    Bar(m, p, q, 0.03);
    Bar(m, {p.x, h, p.z}, p, 0.025);
  }
  m.Mat("red");
  m.Cyl({0, 8.4, 0}, {0, 9.0, 0}, r + 0.02, r + 0.02, 24, false);
  // Ladder up the -z side with a cage.
  m.Mat("metal");
  for (double x : {-0.25, 0.25}) Bar(m, {x, 0.3, -r - 0.25}, {x, h + 1.0, -r - 0.25}, 0.03);
  for (int i = 0; i < 33; i++) Bar(m, {-0.25, 0.6 + i * 0.3, -r - 0.25}, {0.25, 0.6 + i * 0.3, -r - 0.25}, 0.015);
  for (int i = 0; i < 6; i++) {
    double y = 3 + i * 1.4;
    Bar(m, {-0.35, y, -r - 0.05}, {-0.35, y, -r - 0.38}, 0.015);
    Bar(m, {-0.35, y, -r - 0.38}, {0.35, y, -r - 0.38}, 0.015);
    Bar(m, {0.35, y, -r - 0.38}, {0.35, y, -r - 0.05}, 0.015);
  }
  // Inlet pipe at the foot.
  m.Mat("dark");
  m.Cyl({r - 0.2, 0.8, 0}, {r + 0.35, 0.8, 0}, 0.25, 0.25, 8);
  m.Cyl({r + 0.28, 0.8, 0}, {r + 0.35, 0.8, 0}, 0.33, 0.33, 8);
  // Five boxes around the round shell, their corners a little outside it at 15, 32, 45,
  // 58 and 75 degrees.
  m.CollBox(-7.05, 0, -1.9, 7.05, h, 1.9);
  m.CollBox(-1.9, 0, -7.05, 1.9, h, 7.05);
  m.CollBox(-6.2, 0, -3.85, 6.2, h, 3.85);
  m.CollBox(-3.85, 0, -6.2, 3.85, h, 6.2);
  m.CollBox(-5.15, 0, -5.15, 5.15, h + 0.5, 5.15);
}

void TankH(Model& m) {
  // Horizontal fuel tank, 5.6 m long along z, on two concrete saddles.
  m.Mat("concrete");
  for (double z : {-1.7, 1.7}) m.Box(-1.0, 0, z - 0.3, 1.0, 0.7, z + 0.3);
  m.Mat("lightgray");
  m.Cyl({0, 1.5, -2.5}, {0, 1.5, 2.5}, 1.2, 1.2, 16, false);
  for (int s = -1; s <= 1; s += 2) m.Cyl({0, 1.5, s * 2.5}, {0, 1.5, s * 2.85}, 1.2, 0.6, 16);
  m.Mat("metal");
  for (double z : {-1.7, 1.7}) m.Cyl({0, 1.5, z - 0.05}, {0, 1.5, z + 0.05}, 1.23, 1.23, 16, false);
  m.Mat("red");
  m.Cyl({0, 1.5, -0.4}, {0, 1.5, 0.4}, 1.21, 1.21, 16, false);
  // Manhole, vent and a ladder at the front end.
  m.Mat("dark");
  m.Cyl({0, 2.6, 0.8}, {0, 2.85, 0.8}, 0.3, 0.3, 10);
  m.Cyl({0.4, 2.6, -1.0}, {0.4, 3.0, -1.0}, 0.05, 0.05, 6);
  m.Mat("metal");
  for (double z : {-0.2, 0.2}) Bar(m, {1.32, 0, z}, {1.32, 2.3, z}, 0.025);
  for (int i = 0; i < 7; i++) Bar(m, {1.32, 0.3 + i * 0.3, -0.2}, {1.32, 0.3 + i * 0.3, 0.2}, 0.015);
  m.CollBox(-1.22, 0, -2.9, 1.35, 2.7, 2.9);
}

void Tent(Model& m) {
  // Military ridge tent, 3 m wide and 4 m long along z, door flaps open at -z.
  const double w = 1.45, h = 2.1, l = 1.9;
  m.Mat("greenmil");
  // Roof sloping from the ridge to low walls at the eaves.
  for (int s = -1; s <= 1; s += 2) {
    m.Quad({s * w, 0.55, -l}, {s * w, 0.55, l}, {0, h, l}, {0, h, -l}, {s * 1.0, 0.8, 0});
    m.Quad({s * w, 0, -l}, {s * w, 0, l}, {s * w, 0.55, l}, {s * w, 0.55, -l}, {s * 1.0, 0, 0});
  }
  // Back wall and the front with its open doorway.
  Poly end = {{-w, 0}, {w, 0}, {w, 0.55}, {0, h}, {-w, 0.55}};
  m.Extrude('z', end, l - 0.02, l);
  m.Mat("tanmil");
  m.Extrude('z', {{-w, 0}, {-0.45, 0}, {-0.45, 1.62}, {-w, 0.55}}, -l, -l + 0.02);
  m.Extrude('z', {{0.45, 0}, {w, 0}, {w, 0.55}, {0.45, 1.62}}, -l, -l + 0.02);
  m.Mat("black");
  m.Extrude('z', {{-0.45, 0}, {0.45, 0}, {0.45, 1.62}, {0, h}, {-0.45, 1.62}}, -l + 0.05, -l + 0.06);
  // Rolled-up flaps, ridge pole and guy ropes with pegs.
  m.Mat("tanmil");
  m.Cyl({-0.5, 0.3, -l - 0.08}, {-0.3, 1.8, -l - 0.08}, 0.07, 0.07, 6);
  m.Cyl({0.5, 0.3, -l - 0.08}, {0.3, 1.8, -l - 0.08}, 0.07, 0.07, 6);
  m.Mat("wood2");
  m.Cyl({0, h - 0.02, -l - 0.1}, {0, h - 0.02, l + 0.1}, 0.04, 0.04, 6);
  for (double z : {-l - 0.1, l + 0.1}) m.Cyl({0, 0, z}, {0, h + 0.05, z}, 0.04, 0.04, 6);
  m.Mat("fabric");
  for (double z : {-1.2, 0.0, 1.2}) {
    for (int s = -1; s <= 1; s += 2) Bar(m, {s * w, 0.55, z}, {s * 1.5, 0, z}, 0.01, 3);
  }
  m.CollBox(-1.45, 0, -1.9, 1.45, 0.9, 1.9);
  m.CollBox(-0.75, 0.9, -1.9, 0.75, 1.7, 1.9);
}

void TireStack(Model& m) {
  // Four old tyres stacked, one slightly offset.
  for (int i = 0; i < 4; i++) {
    m.Push();
    m.Move(i == 2 ? 0.05 : 0, 0.11 + i * 0.22, i == 3 ? -0.04 : 0);
    m.Rot('x', 90);
    m.Mat("tire");
    m.Torus(0.3, 0.11, 10, 4);
    m.Pop();
  }
  m.Mat("dark");
  m.Cyl({0, 0.01, 0}, {0, 0.03, 0}, 0.25, 0.25, 8);
  m.CollBox(-0.45, 0, -0.45, 0.45, 0.88, 0.45);
}

// ---- Trees ------------------------------------------------------------------------------

// One tier of a conifer: a jagged skirt of branch tips under its apex. 2 * seg triangles.
void Tier(Model& m, double y0, double y1, double r, int seg, unsigned seed, bool snowCap) {
  Jit j(seed);
  std::vector<V3> rim;
  for (int i = 0; i < seg; i++) {
    double a = 2 * kPi * (i + j.R(-0.15, 0.15)) / seg;
    double rr = r * (i & 1 ? 0.72 : 1.0) * j.R(0.9, 1.05);
    rim.push_back({rr * std::cos(a), y0 + (i & 1 ? 0.25 : 0) * (y1 - y0) * 0.3, rr * std::sin(a)});
  }
  V3 apex{0, y1, 0}, under{0, y0 + (y1 - y0) * 0.25, 0};
  for (int i = 0; i < seg; i++) {
    V3 a = rim[static_cast<size_t>(i)], b = rim[static_cast<size_t>((i + 1) % seg)];
    V3 out = (a + b) * 0.5;
    out.y = 0.4 * r;
    m.Tri(a, b, apex, out);
    m.Tri(a, b, under, {0, -1, 0});
  }
  if (snowCap) {
    // Snow lies on the upper slope: a thinner cone just above it. seg triangles.
    m.Mat("snow");
    double t = 0.3;
    for (int i = 0; i < seg; i++) {
      V3 a = rim[static_cast<size_t>(i)], b = rim[static_cast<size_t>((i + 1) % seg)];
      V3 a2 = apex + (a - apex) * (1 - t), b2 = apex + (b - apex) * (1 - t);
      a2.y += 0.06;
      b2.y += 0.06;
      V3 out = (a + b) * 0.5;
      out.y = 0.4 * r;
      m.Tri(a2, b2, apex + V3{0, 0.04, 0}, out);
    }
    m.Mat("pine");
  }
}

void Conifer(Model& m, bool snow) {
  m.Meta("h", 8.6);
  m.Mat("bark");
  m.Cyl({0, -0.2, 0}, {0, 3.0, 0}, 0.26, 0.16, 6, false);
  m.Mat("pine");
  const double y0[4] = {1.4, 3.2, 4.8, 6.2}, y1[4] = {4.4, 5.8, 7.2, 8.6}, r[4] = {2.5, 2.0, 1.5, 0.95};
  for (int k = 0; k < 4; k++) Tier(m, y0[k], y1[k], r[k], k == 3 ? 8 : 10, 41 + k, snow);
  if (snow) {
    m.Mat("snow");
    m.Cyl({0, 8.45, 0}, {0, 8.6, 0}, 0.25, 0.0, 5, false);
  }
  m.CollBox(-0.25, 0, -0.25, 0.25, 4.0, 0.25);
}

void TreePine(Model& m) { Conifer(m, false); }
void TreeSnow(Model& m) { Conifer(m, true); }

void TreeDead(Model& m) {
  m.Meta("h", 5);
  m.Mat("dead");
  m.Cyl({0, -0.2, 0}, {0, 2.4, 0}, 0.24, 0.15, 6, false);
  m.Cyl({0, 2.4, 0}, {0.3, 4.0, 0.1}, 0.15, 0.08, 5, false);
  m.Cyl({0.3, 4.0, 0.1}, {0.2, 5.0, 0.3}, 0.08, 0.02, 4, false);
  // Bare branches reaching out and up, a few with twigs.
  struct B {
    V3 a, b;
    double r;
  };
  const B br[] = {
      {{0, 1.8, 0}, {-1.3, 3.2, 0.3}, 0.09},    {{-1.3, 3.2, 0.3}, {-1.6, 4.3, 0.2}, 0.05},
      {{0, 2.3, 0}, {1.1, 3.0, -0.8}, 0.08},    {{1.1, 3.0, -0.8}, {1.6, 3.9, -1.0}, 0.045},
      {{0.2, 3.3, 0.05}, {-0.5, 4.4, -0.9}, 0.06}, {{0.25, 3.6, 0.1}, {1.2, 4.6, 0.9}, 0.05},
      {{0, 1.2, 0}, {0.8, 1.9, 1.0}, 0.07},     {{-1.3, 3.2, 0.3}, {-1.9, 3.5, 1.0}, 0.03},
      {{1.1, 3.0, -0.8}, {0.9, 3.8, -1.6}, 0.03},
  };
  for (const B& b : br) m.Cyl(b.a, b.b, b.r, b.r * 0.35, 4, false);
  // Roots flaring at the foot.
  for (int k = 0; k < 3; k++) {
    double a = 2 * kPi * k / 3 + 0.4;
    m.Cyl({0, 0.35, 0}, {0.6 * std::cos(a), -0.05, 0.6 * std::sin(a)}, 0.1, 0.03, 4, false);
  }
  m.CollBox(-0.22, 0, -0.22, 0.22, 3.5, 0.22);
}

void TreeOak(Model& m) {
  m.Meta("h", 9);
  m.Mat("bark");
  m.Cyl({0, -0.2, 0}, {0, 3.4, 0}, 0.38, 0.26, 6, false);
  m.Cyl({0, 3.2, 0}, {-1.4, 5.0, 0.3}, 0.2, 0.1, 5, false);
  m.Cyl({0, 3.2, 0}, {1.3, 5.2, -0.5}, 0.2, 0.1, 5, false);
  m.Cyl({0, 3.3, 0}, {0.2, 5.8, 1.0}, 0.18, 0.09, 5, false);
  // The crown: five clumps of two leaf shades.
  m.Mat("leaf");
  Blob(m, {0, 6.3, 0}, {2.9, 2.0, 2.8}, 7, 3, 0.12, 51);
  m.Mat("leaf2");
  Blob(m, {-1.9, 5.4, 0.6}, {1.7, 1.4, 1.6}, 6, 3, 0.15, 52);
  Blob(m, {1.8, 5.6, -0.8}, {1.7, 1.5, 1.6}, 6, 3, 0.15, 53);
  m.Mat("leaf");
  Blob(m, {0.3, 7.6, 0.3}, {1.8, 1.35, 1.7}, 6, 3, 0.12, 54);
  m.CollBox(-0.3, 0, -0.3, 0.3, 4.0, 0.3);
}

void TreePalm(Model& m) {
  m.Meta("h", 8.2);
  // A trunk leaning and curving towards +x in five ringed sections.
  V3 pts[6];
  for (int i = 0; i <= 5; i++) {
    double t = i / 5.0;
    pts[i] = {1.0 * t * t, -0.1 + 7.3 * t, 0};
  }
  for (int i = 0; i < 5; i++) {
    m.Mat(i & 1 ? "wood2" : "bark");
    m.Cyl(pts[i], pts[i + 1], 0.24 - 0.025 * i, 0.2 - 0.025 * i, 5, false);
  }
  V3 top = pts[5];
  // Coconuts under the crown.
  m.Mat("wood2");
  for (int k = 0; k < 3; k++) {
    double a = 2 * kPi * k / 3;
    Blob(m, {top.x + 0.22 * std::cos(a), top.y - 0.15, 0.22 * std::sin(a)}, {0.13, 0.13, 0.13}, 4, 2, 0, 60);
  }
  // Fronds: each a bent, folded leaf arching out and down.
  m.Mat("leaf2");
  for (int k = 0; k < 8; k++) {
    double a = 2 * kPi * k / 8 + 0.3;
    V3 d{std::cos(a), 0, std::sin(a)}, side{-std::sin(a), 0, std::cos(a)};
    double len = k & 1 ? 2.9 : 3.3;
    V3 p0 = top + V3{0, 0.1, 0};
    V3 p1 = p0 + d * (len * 0.45) + V3{0, 0.8, 0};
    V3 p2 = p0 + d * len + V3{0, -0.9, 0};
    double w1 = 0.55, w2 = 0.08;
    V3 up{0, 1, 0};
    m.Mat(k & 1 ? "leaf" : "leaf2");
    m.Tri(p0, p1 + side * w1 + V3{0, -0.15, 0}, p1, up);
    m.Tri(p0, p1, p1 - side * w1 + V3{0, -0.15, 0}, up);
    m.Quad(p1, p1 + side * w1 + V3{0, -0.15, 0}, p2 + side * w2, p2, up);
    m.Quad(p1, p2, p2 - side * w2, p1 - side * w1 + V3{0, -0.15, 0}, up);
  }
  m.CollBox(-0.25, 0, -0.25, 0.25, 3.5, 0.25);
}

// ---- Towers and the well ---------------------------------------------------------------

void Watchtower(Model& m) {
  // A wooden watchtower: four posts with cross bracing, a ladder, and a roofed cabin with
  // a waist-high parapet at 7 m.
  m.Meta("h", 11);
  const double p = 1.6;
  m.Mat("wood2");
  for (int sx = -1; sx <= 1; sx += 2) {
    for (int sz = -1; sz <= 1; sz += 2) m.Box(sx * p - 0.13, 0, sz * p - 0.13, sx * p + 0.13, 7, sz * p + 0.13);
  }
  m.Mat("wood");
  for (int s = -1; s <= 1; s += 2) {
    for (double y : {0.3, 3.6}) {
      Bar(m, {-p, y, s * p}, {p, y + 3.2, s * p}, 0.05);
      Bar(m, {s * p, y, -p}, {s * p, y + 3.2, p}, 0.05);
      Bar(m, {p, y, s * p}, {-p, y + 3.2, s * p}, 0.05);
      Bar(m, {s * p, y, p}, {s * p, y + 3.2, -p}, 0.05);
    }
    m.Box(-p, 3.45, s * p - 0.06, p, 3.6, s * p + 0.06);
    m.Box(s * p - 0.06, 3.45, -p, s * p + 0.06, 3.6, p);
  }
  // Ladder on the -z side, through a hatch in the floor.
  m.Mat("wood2");
  for (double x : {-0.3, 0.3}) m.Box(x - 0.04, 0, -p - 0.3, x + 0.04, 7.3, -p - 0.22);
  for (int i = 0; i < 23; i++) m.Box(-0.3, 0.3 + i * 0.3, -p - 0.28, 0.3, 0.34 + i * 0.3, -p - 0.24);
  // Cabin: floor, parapet of planks, corner posts and a hipped roof.
  m.Mat("planks");
  m.Box(-2, 7, -2, 2, 7.2, 2);
  for (int s = -1; s <= 1; s += 2) {
    double e = s < 0 ? -2 : 1.88;
    m.Box(-2, 7.2, e, 2, 8.3, e + 0.12);
    m.Box(e, 7.2, -2, e + 0.12, 8.3, 2);
  }
  m.Mat("wood2");
  for (int sx = -1; sx <= 1; sx += 2) {
    for (int sz = -1; sz <= 1; sz += 2) m.Box(sx * 1.9 - 0.08, 8.3, sz * 1.9 - 0.08, sx * 1.9 + 0.08, 10, sz * 1.9 + 0.08);
  }
  m.Box(-2, 8.2, -2, 2, 8.35, -1.88);
  m.Mat("roofgray");
  m.Push();
  m.Move(0, 10, 0);
  m.Cyl({0, 0, 0}, {0, 1.0, 0}, 2.83, 0.0, 4, false, kPi / 4);
  m.Quad({-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}, {0, -1, 0});
  m.Pop();
  m.Mat("black");
  m.Box(-1.7, 8.35, -1.7, 1.7, 10, 1.7);
  m.CollBox(-1.73, 0, -1.73, -1.47, 7, -1.47);
  m.CollBox(1.47, 0, -1.73, 1.73, 7, -1.47);
  m.CollBox(-1.73, 0, 1.47, -1.47, 7, 1.73);
  m.CollBox(1.47, 0, 1.47, 1.73, 7, 1.73);
  m.CollBox(-2, 7, -2, 2, 11, 2);
}

void WaterTower(Model& m) {
  // Steel water tower: a round tank with a conical roof on three braced legs.
  m.Meta("h", 15.2);
  const double legR = 1.9, tankR = 2.4, tank0 = 9.5, tank1 = 13.6;
  V3 foot[3], head[3];
  for (int k = 0; k < 3; k++) {
    double a = 2 * kPi * k / 3 - kPi / 2;
    foot[k] = {legR * std::cos(a), 0, legR * std::sin(a)};
    head[k] = {1.5 * std::cos(a), tank0, 1.5 * std::sin(a)};
  }
  m.Mat("concrete");
  for (const V3& f : foot) m.Box(f.x - 0.3, -0.1, f.z - 0.3, f.x + 0.3, 0.3, f.z + 0.3);
  m.Mat("dark");
  for (int k = 0; k < 3; k++) m.Cyl(foot[k], head[k], 0.14, 0.12, 6, false);
  m.Mat("metal");
  for (int k = 0; k < 3; k++) {
    int n = (k + 1) % 3;
    for (double t : {0.33, 0.66}) {
      V3 a = foot[k] + (head[k] - foot[k]) * t, b = foot[n] + (head[n] - foot[n]) * t;
      Bar(m, a, b, 0.04);
    }
    Bar(m, foot[k] + (head[k] - foot[k]) * 0.0, foot[n] + (head[n] - foot[n]) * 0.33, 0.025);
    Bar(m, foot[k] + (head[k] - foot[k]) * 0.33, foot[n] + (head[n] - foot[n]) * 0.66, 0.025);
  }
  m.Mat("dark");
  m.Cyl({0, 0, 0}, {0, tank0, 0}, 0.2, 0.2, 6, false);
  // The tank with its balcony and roof.
  m.Mat("lightgray");
  m.Cyl({0, tank0 - 0.5, 0}, {0, tank0, 0}, 1.2, tankR, 16);
  m.Cyl({0, tank0, 0}, {0, tank1, 0}, tankR, tankR, 16, false);
  m.Mat("blue");
  m.Cyl({0, 12.2, 0}, {0, 12.9, 0}, tankR + 0.02, tankR + 0.02, 16, false);
  m.Mat("roofgray");
  m.Cyl({0, tank1, 0}, {0, 15.0, 0}, tankR + 0.1, 0.2, 16);
  m.Mat("dark");
  m.Cyl({0, 14.9, 0}, {0, 15.2, 0}, 0.12, 0.08, 6);
  m.Cyl({0, tank0 - 0.05, 0}, {0, tank0 + 0.05, 0}, tankR + 0.1, tankR + 0.1, 16);
  for (int i = 0; i < 16; i++) {
    double a0 = 2 * kPi * i / 16, a1 = 2 * kPi * (i + 1) / 16;
    V3 p{(tankR + 0.08) * std::cos(a0), tank0 + 1.0, (tankR + 0.08) * std::sin(a0)};
    V3 q{(tankR + 0.08) * std::cos(a1), tank0 + 1.0, (tankR + 0.08) * std::sin(a1)};
    Bar(m, p, q, 0.025);
    Bar(m, {p.x, tank0, p.z}, p, 0.02);
  }
  // Ladder up one leg.
  m.Mat("metal");
  V3 lf = foot[0] + V3{0, 0, -0.2}, lh = head[0] + V3{0, 0, -0.2};
  for (double dx : {-0.22, 0.22}) Bar(m, lf + V3{dx, 0, 0}, lh + V3{dx, 0, 0}, 0.02);
  for (int i = 1; i < 31; i++) {
    V3 c = lf + (lh - lf) * (i / 31.0);
    Bar(m, c + V3{-0.22, 0, 0}, c + V3{0.22, 0, 0}, 0.012);
  }
  for (int k = 0; k < 3; k++) {
    double x0 = std::fmin(foot[k].x, head[k].x) - 0.15, x1 = std::fmax(foot[k].x, head[k].x) + 0.15;
    double z0 = std::fmin(foot[k].z, head[k].z) - 0.15, z1 = std::fmax(foot[k].z, head[k].z) + 0.15;
    m.CollBox(x0, 0, z0, x1, tank0 - 0.5, z1);
  }
  m.CollBox(-2.1, tank0 - 0.5, -2.1, 2.1, 15.0, 2.1);
}

void Well(Model& m) {
  // Village well: a round stone wall, two posts with a little gabled roof and a windlass.
  m.Mat("stone");
  m.Cyl({0, -0.1, 0}, {0, 0.85, 0}, 0.85, 0.85, 12, false);
  m.Cyl({0, -0.1, 0}, {0, 0.85, 0}, 0.62, 0.62, 12, false);
  m.Mat("stone2");
  m.Cyl({0, 0.85, 0}, {0, 0.95, 0}, 0.9, 0.9, 12, false);
  m.Push();
  m.Move(0, 0.95, 0);
  // Cap ring: a flat annulus.
  for (int i = 0; i < 12; i++) {
    double a0 = 2 * kPi * i / 12 + kPi / 12, a1 = 2 * kPi * (i + 1) / 12 + kPi / 12;
    V3 o0{0.9 * std::cos(a0), 0, 0.9 * std::sin(a0)}, o1{0.9 * std::cos(a1), 0, 0.9 * std::sin(a1)};
    V3 i0{0.6 * std::cos(a0), 0, 0.6 * std::sin(a0)}, i1{0.6 * std::cos(a1), 0, 0.6 * std::sin(a1)};
    m.Quad(o0, o1, i1, i0, {0, 1, 0});
  }
  m.Pop();
  m.Mat("water");
  m.Cyl({0, 0.2, 0}, {0, 0.22, 0}, 0.62, 0.62, 12);
  m.Mat("wood2");
  for (int s = -1; s <= 1; s += 2) m.Box(s * 0.78 - 0.07, 0, -0.07, s * 0.78 + 0.07, 2.1, 0.07);
  m.Mat("wood");
  m.Cyl({-0.78, 1.45, 0}, {0.78, 1.45, 0}, 0.08, 0.08, 8);
  m.Mat("dark");
  Bar(m, {0.85, 1.45, 0}, {0.85, 1.45, -0.3}, 0.02);
  m.Box(-0.12, 0.95, -0.12, 0.12, 1.2, 0.12);
  m.Mat("fabric");
  Bar(m, {0, 1.2, 0}, {0, 1.42, 0}, 0.01, 3);
  m.Mat("roofred");
  m.Extrude('x', {{-0.7, 2.0}, {0.7, 2.0}, {0, 2.55}}, -1.0, 1.0);
  m.CollBox(-0.88, 0, -0.88, 0.88, 0.95, 0.88);
  m.CollBox(-0.86, 0.95, -0.08, -0.7, 2.1, 0.08);
  m.CollBox(0.7, 0.95, -0.08, 0.86, 2.1, 0.08);
  m.CollBox(-1, 2.0, -0.7, 1, 2.55, 0.7);
}

}  // namespace

void AddProps(std::vector<Entry>& out) {
  out.push_back({"antenna", "Radyo anteni", Antenna, false});
  out.push_back({"barrel", "Varil", BarrelModel, false});
  out.push_back({"barrel_stack", "Varil yigini", BarrelStack, false});
  out.push_back({"barrier", "Beton bariyer", Barrier, false});
  out.push_back({"bench", "Bank", Bench, false});
  out.push_back({"billboard", "Reklam panosu", Billboard, false});
  out.push_back({"bush", "Cali", Bush, false});
  out.push_back({"cactus", "Kaktus", Cactus, false});
  out.push_back({"chimney", "Fabrika bacasi", Chimney, false});
  out.push_back({"container", "Konteyner", Container, false});
  out.push_back({"crate_mil", "Askeri sandik", CrateMil, false});
  out.push_back({"crate_stack", "Sandik yigini", CrateStack, false});
  out.push_back({"crate_wood", "Tahta sandik", CrateWoodModel, false});
  out.push_back({"fence_wire", "Tel orgu", FenceWire, false});
  out.push_back({"fence_wood", "Tahta cit", FenceWood, false});
  out.push_back({"generator", "Jenerator", Generator, false});
  out.push_back({"hay_bale", "Saman balyasi", HayBale, false});
  out.push_back({"lamp_flood", "Projektor diregi", LampFlood, false});
  out.push_back({"lamp_post", "Sokak lambasi", LampPost, false});
  out.push_back({"pallet", "Palet", Pallet, false});
  out.push_back({"pipe_long", "Boru hatti", PipeLong, false});
  out.push_back({"radar_dish", "Radar canagi", RadarDish, false});
  out.push_back({"rock_a", "Kaya", RockA, false});
  out.push_back({"rock_b", "Buyuk kaya", RockB, false});
  out.push_back({"rock_cliff", "Kayalik", RockCliff, false});
  out.push_back({"sandbags", "Kum torbalari", Sandbags, false});
  out.push_back({"sign_post", "Yol tabelasi", SignPost, false});
  out.push_back({"silo", "Silo", Silo, false});
  out.push_back({"tank_big", "Depolama tanki", TankBig, false});
  out.push_back({"tank_h", "Yatay tank", TankH, false});
  out.push_back({"tent", "Cadir", Tent, false});
  out.push_back({"tire_stack", "Lastik yigini", TireStack, false});
  out.push_back({"tree_dead", "Kuru agac", TreeDead, false});
  out.push_back({"tree_oak", "Mese", TreeOak, false});
  out.push_back({"tree_palm", "Palmiye", TreePalm, false});
  out.push_back({"tree_pine", "Cam agaci", TreePine, false});
  out.push_back({"tree_snow", "Karli cam", TreeSnow, false});
  out.push_back({"watchtower", "Gozetleme kulesi", Watchtower, false});
  out.push_back({"water_tower", "Su kulesi", WaterTower, false});
  out.push_back({"well", "Kuyu", Well, false});
}

}  // namespace mkit
