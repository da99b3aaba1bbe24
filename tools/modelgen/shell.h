// Kestrune model generator, building shells: solid parts that are drawn and collide alike,
// walls with door and window openings, gable roofs, and window and door trim. Shared by
// the buildings and the set pieces.
#pragma once
#include <algorithm>
#include <vector>

#include "modelgen/kit.h"

namespace mkit {

// A drawn box with the same collision box.
inline void Solid(Model& m, double x0, double y0, double z0, double x1, double y1, double z1) {
  m.Box(x0, y0, z0, x1, y1, z1);
  m.CollBox(x0, y0, z0, x1, y1, z1);
}

// An opening in a wall: its span along the wall's run and its height span.
struct Hole {
  double a0, a1, y0, y1;
};

// A door centred at c along the wall, w wide and h high; a window from y0 to y1.
inline Hole Door(double c, double w, double h) { return {c - w / 2, c + w / 2, 0, h}; }
inline Hole Win(double c, double w, double y0, double y1) { return {c - w / 2, c + w / 2, y0, y1}; }

// Box of a wall that runs along x ('x', across it is z) or along z ('z', across it is x).
inline void RunBox(Model& m, char run, double a0, double a1, double t0, double t1, double y0, double y1,
                   bool coll) {
  if (a1 - a0 < 1e-6 || y1 - y0 < 1e-6) return;
  if (run == 'x') {
    m.Box(a0, y0, t0, a1, y1, t1);
    if (coll) m.CollBox(a0, y0, t0, a1, y1, t1);
  } else {
    m.Box(t0, y0, a0, t1, y1, a1);
    if (coll) m.CollBox(t0, y0, a0, t1, y1, a1);
  }
}

// A wall from a0 to a1 along its run, t0..t1 across, y0..y1 high, with openings. The run
// is cut at every opening's ends; each stretch becomes one full-height pier where no
// opening covers it, or the pieces below, between and above the openings that cover it
// (a door with a window above it), each with its own collision box when coll is set.
inline void WallRun(Model& m, char run, double a0, double a1, double t0, double t1, double y0, double y1,
                    std::vector<Hole> holes, bool coll = true) {
  std::sort(holes.begin(), holes.end(), [](const Hole& p, const Hole& q) { return p.y0 < q.y0; });
  std::vector<double> cuts = {a0, a1};
  for (const Hole& h : holes) {
    cuts.push_back(std::clamp(h.a0, a0, a1));
    cuts.push_back(std::clamp(h.a1, a0, a1));
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (size_t i = 0; i + 1 < cuts.size(); i++) {
    double s0 = cuts[i], s1 = cuts[i + 1];
    double y = y0;
    for (const Hole& h : holes) {
      if (h.a0 > s0 + 1e-9 || h.a1 < s1 - 1e-9) continue;
      RunBox(m, run, s0, s1, t0, t1, y, h.y0, coll);
      y = std::max(y, h.y1);
    }
    RunBox(m, run, s0, s1, t0, t1, y, y1, coll);
  }
}

// A frame around an opening, drawn just proud of both wall faces (no collision): posts,
// head and, for windows, a sill and a middle bar.
inline void HoleTrim(Model& m, char run, const Hole& h, double t0, double t1, bool window, const char* mat) {
  m.Mat(mat);
  const double f = 0.08, out = 0.04;
  auto piece = [&](double a0, double a1, double y0, double y1) {
    RunBox(m, run, a0, a1, t0 - out, t1 + out, y0, y1, false);
  };
  piece(h.a0 - f, h.a0, h.y0, h.y1 + f);
  piece(h.a1, h.a1 + f, h.y0, h.y1 + f);
  piece(h.a0 - f, h.a1 + f, h.y1, h.y1 + f);
  if (window) {
    piece(h.a0 - f, h.a1 + f, h.y0 - f, h.y0);
    double mid = (h.a0 + h.a1) / 2;
    // Thin bars in the middle of the wall, so the opening still reads as open.
    if (run == 'x') {
      m.Box(mid - 0.025, h.y0, (t0 + t1) / 2 - 0.025, mid + 0.025, h.y1, (t0 + t1) / 2 + 0.025);
      m.Box(h.a0, (h.y0 + h.y1) / 2 - 0.025, (t0 + t1) / 2 - 0.025, h.a1, (h.y0 + h.y1) / 2 + 0.025,
            (t0 + t1) / 2 + 0.025);
    } else {
      m.Box((t0 + t1) / 2 - 0.025, h.y0, mid - 0.025, (t0 + t1) / 2 + 0.025, h.y1, mid + 0.025);
      m.Box((t0 + t1) / 2 - 0.025, (h.y0 + h.y1) / 2 - 0.025, h.a0, (t0 + t1) / 2 + 0.025,
            (h.y0 + h.y1) / 2 + 0.025, h.a1);
    }
  }
}

// Wall with its openings trimmed: window holes (y0 > 0) get a window frame, doors a door
// frame.
inline void TrimmedWall(Model& m, const char* wallMat, const char* trimMat, char run, double a0, double a1,
                        double t0, double t1, double y0, double y1, const std::vector<Hole>& holes) {
  m.Mat(wallMat);
  WallRun(m, run, a0, a1, t0, t1, y0, y1, holes);
  for (const Hole& h : holes) HoleTrim(m, run, h, t0, t1, h.y0 > y0 + 0.01, trimMat);
}

// A gable roof over x0..x1 (ridge along x) and z0..z1, eaves at y eave, ridge at y ridge,
// overhanging by ov on the long sides; gable walls are filled with wallMat. Collision: a
// ceiling slab at the eaves and a box under the ridge, both inside the roof.
inline void GableRoofX(Model& m, double x0, double x1, double z0, double z1, double eave, double ridge, double ov,
                       const char* roofMat, const char* wallMat, double wallT) {
  double zc = (z0 + z1) / 2, hd = (z1 - z0) / 2 + ov;
  double slope = (ridge - eave) / ((z1 - z0) / 2);
  double low = eave - ov * slope;
  m.Mat(roofMat);
  const double th = 0.18;
  m.Extrude('x', {{zc - hd, low}, {zc, ridge}, {zc + hd, low}, {zc + hd, low - th}, {zc, ridge - th},
                  {zc - hd, low - th}},
            x0 - 0.15, x1 + 0.15);
  m.Mat(wallMat);
  m.Extrude('x', {{z0, eave}, {z1, eave}, {zc, ridge - 0.05}}, x0, x0 + wallT);
  m.Extrude('x', {{z0, eave}, {z1, eave}, {zc, ridge - 0.05}}, x1 - wallT, x1);
  m.CollBox(x0, eave - 0.2, z0, x1, eave, z1);
  double q = (z1 - z0) / 4;
  m.CollBox(x0, eave, zc - q, x1, eave + (ridge - eave) * 0.5 - 0.05, zc + q);
}

// The same roof with its ridge along z.
inline void GableRoofZ(Model& m, double x0, double x1, double z0, double z1, double eave, double ridge, double ov,
                       const char* roofMat, const char* wallMat, double wallT) {
  double xc = (x0 + x1) / 2, hw = (x1 - x0) / 2 + ov;
  double slope = (ridge - eave) / ((x1 - x0) / 2);
  double low = eave - ov * slope;
  m.Mat(roofMat);
  const double th = 0.18;
  m.Extrude('z', {{xc - hw, low}, {xc, ridge}, {xc + hw, low}, {xc + hw, low - th}, {xc, ridge - th},
                  {xc - hw, low - th}},
            z0 - 0.15, z1 + 0.15);
  m.Mat(wallMat);
  m.Extrude('z', {{x0, eave}, {x1, eave}, {xc, ridge - 0.05}}, z0, z0 + wallT);
  m.Extrude('z', {{x0, eave}, {x1, eave}, {xc, ridge - 0.05}}, z1 - wallT, z1);
  m.CollBox(x0, eave - 0.2, z0, x1, eave, z1);
  double q = (x1 - x0) / 4;
  m.CollBox(xc - q, eave, z0, xc + q, eave + (ridge - eave) * 0.5 - 0.05, z1);
}

// A door leaf standing open against the inside of a wall (drawn only).
inline void DoorLeaf(Model& m, const char* mat, double x0, double x1, double z0, double z1, double h) {
  m.Mat(mat);
  m.Box(x0, 0.02, z0, x1, h, z1);
}

}  // namespace mkit
