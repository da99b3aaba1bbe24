// Kestrune model generator, set pieces of the larger maps: castle, refinery, harbour and wrecks.
//
// Origins sit on the ground at the centre of the footprint (the pier's on the quay edge),
// the front faces -z, and every collision box stays inside the footprint the maps reserve.
#include <cmath>

#include "modelgen/kit.h"
#include "modelgen/shell.h"

namespace mkit {

namespace {

// Points of an elliptic arc from (-rx, y0) over (0, y0 + ry) to (rx, y0), n segments.
Poly Arc(double rx, double ry, double y0, int n) {
  Poly p;
  for (int i = 0; i <= n; i++) {
    double a = kPi * i / n;
    p.push_back({-rx * std::cos(a), y0 + ry * std::sin(a)});
  }
  return p;
}

// Battlement teeth along x from a0 to a1 on the strip z0..z1, from y0 to y1, drawn and
// without collision (the maps' walk level is the ground).
void Merlons(Model& m, double a0, double a1, double z0, double z1, double y0, double y1, double tooth) {
  int n = static_cast<int>(std::floor((a1 - a0) / (2 * tooth) + 0.5));
  if (n < 1) n = 1;
  double step = (a1 - a0) / n;
  for (int i = 0; i < n; i++) m.Box(a0 + i * step + step * 0.25, y0, z0, a0 + i * step + step * 0.75, y1, z1);
}

// ---- Vehicles: boat, cars and wrecks --------------------------------------------------

void Boat(Model& m) {
  m.Meta("length", 8);
  m.Meta("width", 3.8);
  // Hull in plan, pointed bow forward; the hull bottom sits below the water line.
  Poly plan = {{-1.8, 3.6}, {1.8, 3.6}, {1.9, 0.5}, {1.5, -2.2}, {0, -3.95}, {-1.5, -2.2}, {-1.9, 0.5}};
  m.Mat("red");
  m.Extrude('y', plan, -0.6, 0.1);
  m.Mat("white");
  m.Extrude('y', plan, 0.1, 0.85);
  m.Mat("blue");
  m.Push();
  m.Scale(1.01, 1, 1.005);
  m.Extrude('y', plan, 0.55, 0.7);
  m.Pop();
  m.Mat("planks");
  m.Push();
  m.Scale(0.92, 1, 0.95);
  m.Extrude('y', plan, 0.85, 0.9);
  m.Pop();
  m.CollBox(-1.8, -0.6, 0, 1.8, 0.9, 3.6);
  m.CollBox(-1.5, -0.6, -2.2, 1.5, 0.9, 0);
  m.CollBox(-0.6, -0.6, -3.2, 0.6, 0.9, -2.2);
  // Wheelhouse with windows, a mast and nets.
  m.Mat("white");
  Solid(m, -1.0, 0.9, 0.6, 1.0, 2.5, 2.4);
  m.Mat("glass");
  m.Box(-0.9, 1.7, 0.56, 0.9, 2.2, 0.6);
  m.Box(-1.04, 1.7, 0.8, -1.0, 2.2, 2.2);
  m.Box(1.0, 1.7, 0.8, 1.04, 2.2, 2.2);
  m.Mat("blue");
  m.Box(-1.1, 2.5, 0.5, 1.1, 2.62, 2.5);
  m.Mat("dark");
  m.Cyl({0, 2.62, 1.5}, {0, 5.2, 1.5}, 0.06, 0.05, 6);
  m.Cyl({0, 0.9, -2.0}, {0, 3.4, -2.0}, 0.06, 0.05, 6);
  m.Box(-1.2, 3.0, -2.05, 1.2, 3.05, -1.95);
  m.Mat("fabric");
  m.Box(0.5, 0.9, 2.7, 1.5, 1.2, 3.4);
  m.Mat("orange");
  m.Cyl({-1.2, 1.0, 2.9}, {-1.2, 1.1, 2.9}, 0.25, 0.25, 10);
}

// Car body on four wheels: intact (paint, glass, glowing lamps) or a rusted wreck sitting
// on flat tyres with its glass gone.
void Car(Model& m, const char* paint, bool wreck) {
  m.Meta("length", 4.3);
  m.Meta("width", 1.8);
  double lift = wreck ? -0.12 : 0;
  m.Mat(paint);
  m.Extrude('x', {{-2.15, 0.35 + lift}, {2.15, 0.35 + lift}, {2.15, 0.85 + lift}, {1.4, 0.98 + lift},
                  {-1.3, 0.98 + lift}, {-2.15, 0.8 + lift}},
            -0.88, 0.88);
  // Cabin: pillars and roof.
  Poly cabin = {{-1.0, 0.98 + lift}, {1.2, 0.98 + lift}, {0.9, 1.45 + lift}, {-0.5, 1.45 + lift}};
  m.Mat(wreck ? "dark" : "glass");
  m.Extrude('x', cabin, -0.78, 0.78);
  m.Mat(paint);
  m.Box(-0.8, 1.42 + lift, -0.5, 0.8, 1.48 + lift, 0.9);
  for (int s = -1; s <= 1; s += 2) {
    m.Box(s * 0.8 - 0.03, 0.98 + lift, 0.15, s * 0.8 + 0.03, 1.45 + lift, 0.25);
  }
  m.Mat("black");
  m.Box(-0.9, 0.3 + lift, -2.2, 0.9, 0.45 + lift, -2.1);
  m.Box(-0.9, 0.3 + lift, 2.1, 0.9, 0.45 + lift, 2.2);
  m.Mat("tire");
  for (int i = 0; i < 4; i++) {
    double x = i & 1 ? 0.8 : -0.8, z = i & 2 ? 1.35 : -1.35;
    double r = wreck ? 0.26 : 0.33;
    m.Cyl({x - 0.12, r, z}, {x + 0.12, r, z}, r, r, 10);
  }
  if (!wreck) {
    m.Mat("glow");
    m.Box(-0.8, 0.62, -2.17, -0.5, 0.75, -2.14);
    m.Box(0.5, 0.62, -2.17, 0.8, 0.75, -2.14);
    m.Mat("red");
    m.Box(-0.85, 0.62, 2.14, -0.55, 0.75, 2.17);
    m.Box(0.55, 0.62, 2.14, 0.85, 0.75, 2.17);
    m.Pt("light", 0, 0.7, -2.2);
  } else {
    m.Mat("rust");
    m.Box(-0.6, 0.99 + lift, -1.9, 0.4, 1.0 + lift, -1.2);
    m.Box(0.3, 0.5 + lift, 1.0, 0.89, 0.8 + lift, 1.8);
  }
  m.CollBox(-0.88, 0, -2.15, 0.88, 0.98 + lift, 2.15);
  m.CollBox(-0.78, 0.98 + lift, -0.9, 0.78, 1.45 + lift, 1.1);
}

void CarBlue(Model& m) { Car(m, "blue", false); }
void CarWreck(Model& m) { Car(m, "rust", true); }

// City bus burnt out: faded yellow shell, rust, empty window band, on its rims.
void BusWreck(Model& m) {
  m.Meta("length", 11);
  m.Meta("width", 2.5);
  m.Mat("yellow");
  m.Box(-1.25, 0.35, -5.45, 1.25, 1.3, 5.45);
  m.Box(-1.25, 2.3, -5.45, 1.25, 2.9, 5.45);
  m.Mat("black");
  m.Box(-1.2, 1.3, -5.4, 1.2, 2.3, 5.4);
  m.Mat("rust");
  for (int i = 0; i < 6; i++) {
    double z = -4.8 + i * 1.9;
    m.Box(-1.27, 1.3, z, 1.27, 2.3, z + 0.18);
  }
  m.Box(-0.9, 0.6, -5.47, 0.3, 1.25, -5.45);
  m.Box(-1.27, 2.5, -1.0, 1.27, 2.9, 2.2);
  m.Box(-1.0, 2.9, -3.0, 0.6, 2.92, 0.5);
  m.Mat("dark");
  m.Box(-1.26, 0.2, -4.3, 1.26, 0.35, 4.6);
  for (int i = 0; i < 4; i++) {
    double x = i & 1 ? 1.05 : -1.05, z = i & 2 ? 3.5 : -3.6;
    m.Cyl({x - 0.15, 0.32, z}, {x + 0.15, 0.32, z}, 0.32, 0.32, 8);
  }
  m.CollBox(-1.25, 0, -5.45, 1.25, 2.9, 5.45);
}

// Pickup truck wreck: cab and an open bed with low sides.
void PickupWreck(Model& m) {
  m.Meta("length", 5.1);
  m.Meta("width", 2);
  m.Mat("rust");
  m.Box(-1.0, 0.45, -2.55, 1.0, 1.1, 0.3);
  m.Extrude('x', {{-1.3, 1.1}, {0.3, 1.1}, {0.3, 1.85}, {-0.7, 1.85}}, -0.92, 0.92);
  m.Mat("white");
  m.Box(-1.0, 0.45, 0.3, 1.0, 0.6, 2.5);
  m.Box(-1.0, 0.6, 0.3, -0.9, 1.1, 2.5);
  m.Box(0.9, 0.6, 0.3, 1.0, 1.1, 2.5);
  m.Box(-1.0, 0.6, 2.4, 1.0, 1.1, 2.5);
  m.Mat("rust");
  m.Box(-0.9, 0.6, 1.3, 0.2, 0.64, 2.3);
  m.Mat("black");
  m.Box(-0.8, 1.2, -1.32, 0.8, 1.75, -1.27);
  m.Mat("tire");
  for (int i = 0; i < 4; i++) {
    double x = i & 1 ? 0.9 : -0.9, z = i & 2 ? 1.6 : -1.7;
    m.Cyl({x - 0.12, 0.3, z}, {x + 0.12, 0.3, z}, 0.3, 0.3, 10);
  }
  m.CollBox(-1.0, 0, -2.55, 1.0, 1.1, 2.5);
  m.CollBox(-0.92, 1.1, -1.3, 0.92, 1.85, 0.3);
}

// Lorry wreck: cab and a box body.
void TruckWreck(Model& m) {
  m.Meta("length", 6.9);
  m.Meta("width", 2.5);
  m.Mat("red");
  m.Box(-1.2, 0.6, -3.45, 1.2, 2.7, -1.7);
  m.Mat("black");
  m.Box(-1.1, 1.7, -3.47, 1.1, 2.5, -3.45);
  m.Mat("rust");
  m.Box(-1.22, 1.0, -3.0, 1.22, 1.6, -2.0);
  m.Mat("dark");
  m.Box(-1.0, 0.5, -1.7, 1.0, 0.8, 3.4);
  m.Mat("lightgray");
  m.Box(-1.25, 0.8, -1.55, 1.25, 3.1, 3.45);
  m.Mat("rust");
  m.Box(-1.27, 0.8, 0.6, 1.27, 2.1, 1.6);
  m.Box(-1.27, 2.5, -1.2, 1.27, 3.1, -0.4);
  m.Mat("tire");
  for (int i = 0; i < 6; i++) {
    double x = i & 1 ? 1.0 : -1.0, z = i < 2 ? -2.6 : i < 4 ? 1.6 : 2.7;
    m.Cyl({x - 0.15, 0.45, z}, {x + 0.15, 0.45, z}, 0.45, 0.45, 10);
  }
  m.CollBox(-1.2, 0, -3.45, 1.2, 2.7, -1.7);
  m.CollBox(-1.25, 0, -1.7, 1.25, 3.1, 3.45);
}

// ---- Industry -------------------------------------------------------------------------

// Steel stairs up to a landing at 2.8 m: six solid steps of 0.4 m and the landing (7 boxes).
void CatwalkStair(Model& m) {
  m.Meta("h", 3.8);
  const double w = 0.6, tread = 0.3, rise = 0.4, z0 = -1.5;
  for (int i = 0; i < 6; i++) {
    double za = z0 + i * tread, top = rise * (i + 1);
    m.Mat("metal");
    m.Box(-w, top - 0.05, za, w, top, za + tread);
    m.Mat("dark");
    m.Box(-w + 0.02, 0, za + tread - 0.02, w - 0.02, top - 0.05, za + tread);
    m.CollBox(-w, 0, za, w, top, za + tread);
  }
  const double zl = z0 + 6 * tread, top = 2.8;
  m.Mat("metal");
  m.Box(-w, top - 0.08, zl, w, top, 1.5);
  m.CollBox(-w, 0, zl, w, top, 1.5);
  // Side plates, posts and handrails.
  m.Mat("dark");
  for (int s = -1; s <= 1; s += 2) {
    double x = s * (w + 0.03);
    m.Extrude('x', {{z0, 0}, {zl, 0}, {zl, top}, {z0, rise}}, x - 0.03, x + 0.03);
    m.Box(x - 0.03, 0, zl, x + 0.03, top, 1.5);
    m.Box(x - 0.025, top, 1.45, x + 0.025, top + 1.0, 1.5);
    m.Box(x - 0.025, top, zl, x + 0.025, top + 1.0, zl + 0.05);
    m.Box(x - 0.025, rise, z0, x + 0.025, rise + 1.0, z0 + 0.05);
    m.Box(x - 0.025, top + 0.95, zl, x + 0.025, top + 1.0, 1.5);
  }
  m.Mat("yellow");
  for (int s = -1; s <= 1; s += 2) {
    double x = s * (w + 0.03);
    m.Extrude('x', {{z0, rise + 0.95}, {zl, top + 0.95}, {zl, top + 1.0}, {z0, rise + 1.0}}, x - 0.025, x + 0.025);
  }
  m.Box(-w, top + 0.95, 1.45, w, top + 1.0, 1.5);
  m.Pt("stair", 0, 0, z0 - 0.6);
}

// Harbour gantry crane: four legs on the quay, a portal, the machinery house and a boom
// reaching out over the water (-z). Players walk between the legs.
void Crane(Model& m) {
  m.Meta("h", 21);
  const double lx = 4.3, lz = 3.3, portal = 11;
  m.Mat("orange");
  for (int i = 0; i < 4; i++) {
    double x = i & 1 ? lx : -lx, z = i & 2 ? lz : -lz;
    Solid(m, x - 0.35, 0, z - 0.35, x + 0.35, portal, z + 0.35);
    m.Mat("dark");
    m.Box(x - 0.55, 0, z - 0.6, x + 0.55, 0.5, z + 0.6);
    m.Mat("orange");
  }
  // Diagonal braces between the legs along z, above head height.
  for (int s = -1; s <= 1; s += 2) {
    m.Push();
    m.Move(s * lx, 7, 0);
    m.Rot('x', 50);
    m.BoxC(0, 0, 0, 0.3, 0.3, 8.4);
    m.Pop();
  }
  Solid(m, -lx - 0.35, portal, -lz - 0.35, lx + 0.35, portal + 1.2, lz + 0.35);
  // Machinery house and cab.
  m.Mat("white");
  Solid(m, -3.2, portal + 1.2, -1.5, 3.2, portal + 4.6, 3.6);
  m.Mat("glass");
  m.Box(-3.0, portal + 3.0, -1.52, 0.5, portal + 4.2, -1.5);
  m.Mat("orange");
  m.Box(-3.3, portal + 4.6, -1.6, 3.3, portal + 4.8, 3.7);
  // A-frame, boom and stays.
  m.Mat("orange");
  for (int s = -1; s <= 1; s += 2) {
    m.Push();
    m.Move(s * 1.6, portal + 4.8, 1.5);
    m.Rot('x', -12);
    m.Box(-0.2, 0, -0.2, 0.2, 5.3, 0.2);
    m.Pop();
  }
  m.Box(-1.9, 20.6, 0.2, 1.9, 21.0, 0.6);
  m.Box(-1.0, portal + 2.6, -30, 1.0, portal + 4.0, -1.5);
  m.Mat("dark");
  m.Box(-0.3, portal + 1.6, -29, 0.3, portal + 2.6, -27.5);
  m.Cyl({0, portal + 1.6, -28.2}, {0, 5, -28.2}, 0.03, 0.03, 4);
  m.Box(-0.4, 4.6, -28.6, 0.4, 5.0, -27.8);
  for (int s = -1; s <= 1; s += 2) {
    m.Cyl({s * 1.6, 20.6, 0.4}, {s * 0.8, portal + 4.0, -29.5}, 0.05, 0.05, 4);
    m.Cyl({s * 1.6, 20.6, 0.4}, {s * 1.6, portal + 4.6, 3.4}, 0.05, 0.05, 4);
  }
  // Counterweight at the back.
  m.Mat("concrete");
  m.Box(-2.4, portal + 1.6, 3.6, 2.4, portal + 3.6, 3.95);
}

// Distillation column: a tall cylinder on a plinth, with platforms, a ladder cage and a
// side pipe.
void DistTower(Model& m) {
  m.Meta("h", 28);
  const double r = 1.7, top = 26.3;
  m.Mat("concrete");
  Solid(m, -2.2, 0, -2.2, 2.2, 0.6, 2.2);
  m.Mat("lightgray");
  m.Cyl({0, 0.6, 0}, {0, top, 0}, r, r, 16);
  m.Ellipsoid({0, top, 0}, {r, 1.7, r}, 16, 4, 0, 90);
  m.Mat("dark");
  m.Cyl({0, 27.9, 0}, {0, 28, 0}, 0.3, 0.3, 8);
  // Collision: two bars and a square, all inside the sixteen-sided drum.
  m.CollBox(-1.6, 0.6, -0.45, 1.6, top, 0.45);
  m.CollBox(-0.45, 0.6, -1.6, 0.45, top, 1.6);
  m.CollBox(-1.15, 0.6, -1.15, 1.15, top, 1.15);
  // Platforms with rails.
  for (double y : {7.0, 14.0, 21.0}) {
    m.Mat("metal");
    m.Cyl({0, y - 0.1, 0}, {0, y, 0}, 2.35, 2.35, 16);
    m.Mat("yellow");
    m.Cyl({0, y + 1.0, 0}, {0, y + 1.06, 0}, 2.35, 2.35, 16, false);
  }
  // Ladder cage on +x, side pipe on -x with flanges.
  m.Mat("dark");
  m.Box(r, 0.6, -0.25, r + 0.05, top, -0.2);
  m.Box(r, 0.6, 0.2, r + 0.05, top, 0.25);
  for (double y = 1.0; y < top; y += 0.6) m.Box(r, y, -0.22, r + 0.05, y + 0.04, 0.22);
  m.Mat("metal");
  m.Cyl({-2.5, 0, 0}, {-2.5, 24, 0}, 0.25, 0.25, 8);
  m.Cyl({-2.5, 24, 0}, {-1.6, 24, 0}, 0.25, 0.25, 8);
  m.CollBox(-2.75, 0, -0.25, -2.25, 24, 0.25);
  m.Mat("orange");
  for (double y : {4.0, 11.0, 18.0}) m.Cyl({-2.5, y, 0}, {-2.5, y + 0.15, 0}, 0.35, 0.35, 8);
}

// Flare stack: a slim chimney on a base with a platform near the top and the flame.
void FlareStack(Model& m) {
  m.Meta("h", 31);
  m.Meta("lamp", 1);
  m.Mat("concrete");
  Solid(m, -1.3, 0, -1.3, 1.3, 0.8, 1.3);
  m.Mat("lightgray");
  m.Cyl({0, 0.8, 0}, {0, 28.4, 0}, 0.45, 0.4, 10);
  m.CollBox(-0.27, 0.8, -0.27, 0.27, 28.4, 0.27);
  m.Mat("red");
  for (double y : {8.0, 16.0, 24.0}) m.Cyl({0, y, 0}, {0, y + 1.0, 0}, 0.47, 0.47, 10);
  m.Mat("dark");
  m.Cyl({0, 22, 0}, {0, 22.1, 0}, 1.3, 1.3, 12);
  m.Cyl({0, 28.4, 0}, {0, 28.8, 0}, 0.55, 0.55, 10);
  for (int i = 0; i < 3; i++) {
    double a = 2 * kPi * i / 3;
    m.Cyl({1.25 * std::cos(a), 0.8, 1.25 * std::sin(a)}, {0.4 * std::cos(a), 20, 0.4 * std::sin(a)}, 0.07, 0.07, 4);
  }
  // Flame: an outer and an inner glowing body.
  m.Mat("glow");
  m.Ellipsoid({0, 29.7, 0}, {0.55, 1.3, 0.55}, 8, 4);
  m.Mat("orange");
  m.Ellipsoid({0, 29.2, 0}, {0.6, 0.5, 0.6}, 8, 3);
  m.Pt("light", 0, 29, 0);
}

// Pipe bridge 12 m long along x: four portal frames and a bundle of pipes on top. Walkers
// pass under it between the posts.
void PipeRack(Model& m) {
  m.Meta("h", 5.5);
  m.Mat("dark");
  for (double x : {-5.6, -1.9, 1.9, 5.6}) {
    for (int s = -1; s <= 1; s += 2) Solid(m, x - 0.15, 0, s * 1.2 - 0.15, x + 0.15, 4.4, s * 1.2 + 0.15);
    m.Box(x - 0.15, 4.2, -1.4, x + 0.15, 4.5, 1.4);
  }
  m.Box(-6, 4.5, -1.4, 6, 4.6, -1.25);
  m.Box(-6, 4.5, 1.25, 6, 4.6, 1.4);
  const double zs[4] = {-0.85, -0.2, 0.45, 1.0};
  const double rs[4] = {0.3, 0.25, 0.3, 0.18};
  const char* mats[4] = {"metal", "yellow", "lightgray", "red"};
  for (int i = 0; i < 4; i++) {
    m.Mat(mats[i]);
    m.Cyl({-6, 4.6 + rs[i], zs[i]}, {6, 4.6 + rs[i], zs[i]}, rs[i], rs[i], 8);
  }
  m.Mat("metal");
  m.Cyl({-6, 5.25, 0.2}, {6, 5.25, 0.2}, 0.25, 0.25, 8);
  m.CollBox(-6, 4.2, -1.4, 6, 5.5, 1.4);
}

// ---- Harbour --------------------------------------------------------------------------

// Wooden pier from the quay (z 0) 20 m out over the water (to z -20), 6 m wide, deck top
// at 0.4 m so that it is stepped onto from the quay.
void Pier(Model& m) {
  m.Meta("length", 20);
  m.Meta("width", 6);
  m.Mat("planks");
  m.Box(-3, 0.25, -20, 3, 0.4, 0);
  m.Mat("wood2");
  for (int i = 0; i < 20; i++) m.Box(-3, 0.4, -i - 0.52, 3, 0.405, -i - 0.48);
  m.Box(-3, 0.1, -20, -2.8, 0.25, 0);
  m.Box(2.8, 0.1, -20, 3, 0.25, 0);
  m.CollBox(-3, 0, -20, 3, 0.4, 0);
  // Piles under the deck.
  m.Mat("wood2");
  for (int i = 0; i < 5; i++) {
    double z = -1.0 - i * 4.6;
    for (int s = -1; s <= 1; s += 2) m.Cyl({s * 2.75, -2.5, z}, {s * 2.75, 0.25, z}, 0.2, 0.2, 8);
  }
  // Bollards along the edges.
  m.Mat("dark");
  for (double z : {-4.0, -12.0, -19.2}) {
    for (int s = -1; s <= 1; s += 2) {
      m.Cyl({s * 2.55, 0.4, z}, {s * 2.55, 0.85, z}, 0.18, 0.16, 8);
      m.Cyl({s * 2.55, 0.85, z}, {s * 2.55, 0.95, z}, 0.24, 0.24, 8);
      m.CollBox(s * 2.55 - 0.18, 0.4, z - 0.18, s * 2.55 + 0.18, 0.95, z + 0.18);
    }
  }
  // Ladder down to the water at the end.
  m.Mat("metal");
  m.Box(-0.5, -1.5, -20.05, -0.45, 0.4, -20);
  m.Box(0.45, -1.5, -20.05, 0.5, 0.4, -20);
  for (double y = -1.3; y < 0.4; y += 0.35) m.Box(-0.5, y, -20.05, 0.5, y + 0.04, -20);
}

// Cargo ship moored along z: hull with a pointed bow at -z, containers on deck, the
// bridge house and funnel at the stern.
void Ship(Model& m) {
  m.Meta("h", 18);
  m.Meta("length", 60);
  m.Meta("width", 12);
  Poly plan = {{-6, 30}, {6, 30}, {6, -18}, {4.6, -25}, {0, -30}, {-4.6, -25}, {-6, -18}};
  // The keel sits at the origin: the ship stands 18 m from keel to funnel top.
  m.Mat("red");
  m.Extrude('y', plan, 0, 0.5);
  m.Mat("dark");
  m.Extrude('y', plan, 0.5, 5);
  m.Mat("white");
  m.Push();
  m.Scale(1.003, 1, 1.002);
  m.Extrude('y', plan, 4.6, 5.0);
  m.Pop();
  m.Mat("platform");
  m.Push();
  m.Scale(0.95, 1, 0.97);
  m.Extrude('y', plan, 5.0, 5.05);
  m.Pop();
  m.CollBox(-6, 0, -18, 6, 5, 30);
  m.CollBox(-4.6, 0, -25, 4.6, 5, -18);
  m.CollBox(-2.2, 0, -27, 2.2, 5, -25);
  // Containers in three tiers, painted.
  m.Mat("paint");
  for (int row = 0; row < 6; row++) {
    double z0 = -20 + row * 6.2;
    for (int col = 0; col < 4; col++) {
      int tiers = 1 + (row * 3 + col) % 3;
      double x0 = -5.2 + col * 2.6;
      for (int k = 0; k < tiers; k++) {
        m.Mat((row + col + k) % 3 == 0 ? "blue" : (row + col + k) % 3 == 1 ? "paint" : "orange");
        m.Box(x0, 5.05 + k * 2.6, z0, x0 + 2.45, 5.05 + (k + 1) * 2.6 - 0.05, z0 + 6.0);
      }
    }
  }
  m.CollBox(-5.2, 5, -20, 5.2, 12.8, 17.2);
  // Bridge house with its window band, wings and funnel.
  m.Mat("white");
  Solid(m, -5.0, 5, 19.5, 5.0, 14, 27.5);
  m.Mat("glass");
  m.Box(-4.8, 12.6, 19.45, 4.8, 13.6, 19.5);
  m.Mat("black");
  for (double y : {7.0, 9.3, 11.3}) m.Box(-4.6, y, 19.45, 4.6, y + 0.6, 19.5);
  m.Mat("white");
  m.Box(-6, 13.4, 19.5, 6, 13.6, 21.5);
  m.Mat("red");
  m.Cyl({0, 14, 24.5}, {0, 17.3, 24.5}, 1.4, 1.3, 12);
  m.Mat("black");
  m.Cyl({0, 17.3, 24.5}, {0, 18, 24.5}, 1.3, 1.3, 12);
  m.CollBox(-1.4, 14, 23.1, 1.4, 18, 25.9);
  // Masts and a deck crane.
  m.Mat("yellow");
  m.Cyl({0, 5, -23}, {0, 15, -23}, 0.25, 0.2, 8);
  m.Cyl({0, 5, -21.5}, {0, 12, -21.5}, 0.35, 0.35, 8);
  m.Cyl({0, 12, -21.5}, {3.5, 10.5, -14}, 0.12, 0.12, 6);
}

// ---- Castle ---------------------------------------------------------------------------

// Castle gate: two piers and an arched passage 4 m wide and 4 m high to the springing
// (6 m under the crown), a raised portcullis, battlements on top.
void GateArch(Model& m) {
  m.Meta("h", 9);
  m.Meta("w", 8);
  const double d = 1.5, top = 8.0;
  m.Mat("stone");
  for (int s = -1; s <= 1; s += 2) Solid(m, s < 0 ? -4 : 2, 0, -d, s < 0 ? -2 : 4, top, d);
  // Arch spandrels drawn as an extruded profile; collision follows the curve in steps.
  Poly arc = Arc(2, 2, 4.0, 10);
  Poly p = {{-2, top}, {-2, 4.0}};
  for (size_t i = 1; i + 1 < arc.size(); i++) p.push_back(arc[i]);
  p.push_back({2, 4.0});
  p.push_back({2, top});
  m.Extrude('z', p, -d, d);
  m.CollBox(-1.6, 5.2, -d, 1.6, top, d);
  m.CollBox(-2, 4.6, -d, -1.6, top, d);
  m.CollBox(1.6, 4.6, -d, 2, top, d);
  // Parapets and battlements, front and back.
  m.Mat("stone2");
  Solid(m, -4, top, -d, 4, 8.3, d);
  for (int s = -1; s <= 1; s += 2) {
    double z0 = s < 0 ? -d : d - 0.5, z1 = s < 0 ? -d + 0.5 : d;
    Merlons(m, -4, 4, z0, z1, 8.3, 9.0, 0.5);
    m.CollBox(-4, 8.3, z0, 4, 9.0, z1);
  }
  // Voussoir band round the arch, portcullis raised into the arch.
  m.Mat("stone2");
  for (int i = 0; i < 10; i++) {
    double a0 = kPi * i / 10, a1 = kPi * (i + 1) / 10;
    double rm = 2.25;
    m.Push();
    m.Move(-rm * std::cos((a0 + a1) / 2), 4.0 + rm * std::sin((a0 + a1) / 2), 0);
    m.Rot('z', 90 - (a0 + a1) / 2 * 180 / kPi);
    m.BoxC(0, 0, -d - 0.03, 0.62, 0.5, 0.06);
    m.BoxC(0, 0, d + 0.03, 0.62, 0.5, 0.06);
    m.Pop();
  }
  m.Mat("dark");
  for (int i = -3; i <= 3; i++) {
    double x = i * 0.5;
    double yTop = 4.0 + std::sqrt(4 - x * x) - 0.05;
    m.Box(x - 0.04, 4.4, -0.05, x + 0.04, yTop, 0.05);
  }
  for (double y : {4.5, 5.0, 5.5}) {
    double hw = std::sqrt(std::fmax(0.0, 4 - (y - 4) * (y - 4))) - 0.05;
    m.Box(-hw, y, -0.06, hw, y + 0.06, 0.06);
  }
  // Wooden gate leaves standing open against the passage walls.
  m.Mat("wood2");
  Solid(m, -2.0, 0, -1.3, -1.85, 3.8, 0.5);
  Solid(m, 1.85, 0, -1.3, 2.0, 3.8, 0.5);
  m.Pt("door", 0, 0, -d);
  m.Pt("door1", 0, 0, d);
}

// Castle keep: a square stone tower with corner turrets and battlements; the ground floor
// is hollow behind an arched door, the upper floors are solid masonry.
void Keep(Model& m) {
  m.Meta("h", 16);
  m.Meta("w", 14);
  m.Meta("d", 14);
  const double x = 6, t = 1.0, hall = 4.4, top = 14;
  Hole slit = {0, 0, 1.3, 2.2};
  auto slits = [&](std::vector<double> at) {
    std::vector<Hole> v;
    for (double a : at) v.push_back({a - 0.2, a + 0.2, slit.y0, slit.y1});
    return v;
  };
  std::vector<Hole> front = slits({-3, 3});
  front.push_back(Door(0, 2.0, 3.0));
  TrimmedWall(m, "stone", "stone2", 'x', -x, x, -x, -x + t, 0, hall, front);
  TrimmedWall(m, "stone", "stone2", 'x', -x, x, x - t, x, 0, hall, slits({-2.5, 2.5}));
  TrimmedWall(m, "stone", "stone2", 'z', -x + t, x - t, -x, -x + t, 0, hall, slits({-2, 2}));
  TrimmedWall(m, "stone", "stone2", 'z', -x + t, x - t, x - t, x, 0, hall, slits({-2, 2}));
  m.Pt("door", 0, 0, -x + t / 2);
  // Solid upper storeys with slit windows and a corbelled band.
  m.Mat("stone");
  Solid(m, -x, hall, -x, x, top, x);
  m.Mat("black");
  for (double y : {6.5, 10.0}) {
    for (double a : {-3.0, 0.0, 3.0}) {
      m.Box(a - 0.18, y, -x - 0.02, a + 0.18, y + 1.3, -x);
      m.Box(a - 0.18, y, x, a + 0.18, y + 1.3, x + 0.02);
      m.Box(-x - 0.02, y, a - 0.18, -x, y + 1.3, a + 0.18);
      m.Box(x, y, a - 0.18, x + 0.02, y + 1.3, a + 0.18);
    }
  }
  m.Mat("stone2");
  m.Box(-x - 0.15, top - 0.5, -x - 0.15, x + 0.15, top, x + 0.15);
  // Battlements and corner turrets.
  for (int s = -1; s <= 1; s += 2) {
    m.Box(-x, top, s < 0 ? -x : x - 0.5, x, top + 0.6, s < 0 ? -x + 0.5 : x);
    m.Box(s < 0 ? -x : x - 0.5, top, -x + 0.5, s < 0 ? -x + 0.5 : x, top + 0.6, x - 0.5);
    Merlons(m, -x, x, s < 0 ? -x : x - 0.5, s < 0 ? -x + 0.5 : x, top + 0.6, top + 1.3, 0.55);
    m.Push();
    m.Rot('y', 90);
    Merlons(m, -x, x, s < 0 ? -x : x - 0.5, s < 0 ? -x + 0.5 : x, top + 0.6, top + 1.3, 0.55);
    m.Pop();
  }
  m.CollBox(-x, top, -x, x, top + 1.3, -x + 0.5);
  m.CollBox(-x, top, x - 0.5, x, top + 1.3, x);
  m.CollBox(-x, top, -x + 0.5, -x + 0.5, top + 1.3, x - 0.5);
  m.CollBox(x - 0.5, top, -x + 0.5, x, top + 1.3, x - 0.5);
  for (int i = 0; i < 4; i++) {
    double cx = i & 1 ? 5.9 : -5.9, cz = i & 2 ? 5.9 : -5.9;
    m.Mat("stone2");
    m.Cyl({cx, 0, cz}, {cx, 15.2, cz}, 1.1, 1.1, 10);
    m.Cyl({cx, 15.2, cz}, {cx, 15.5, cz}, 1.2, 1.2, 10);
    m.Mat("roofgray");
    m.Cyl({cx, 15.5, cz}, {cx, 16.0, cz}, 0.9, 0.9, 10);
    m.CollBox(cx - 0.8, 0, cz - 0.8, cx + 0.8, 15.5, cz + 0.8);
  }
  // A banner over the door, a torch-like lamp.
  m.Mat("red");
  m.Box(-0.8, 5.0, -x - 0.04, 0.8, 8.0, -x - 0.01);
  m.Mat("yellow");
  m.Box(-0.3, 6.8, -x - 0.05, 0.3, 7.4, -x - 0.04);
  m.Mat("wood2");
  m.Box(-1.0, 0, -x + t, -0.92, 3.0, -x + t + 1.9);
}

// Castle wall segment 8 m long along x, 2 m thick and 7 m high; segments are laid end to
// end every 8 m. Battlements on the outer side (-z), a low parapet on the inner side.
void WallStone(Model& m) {
  m.Meta("h", 7);
  m.Meta("w", 8);
  m.Meta("d", 2);
  m.Mat("stone");
  Solid(m, -4, 0, -1, 4, 6, 1);
  m.Mat("stone2");
  m.Box(-4, 0, -1.03, 4, 0.8, 1.03);
  m.Box(-4, 5.7, -1.03, 4, 5.9, 1.03);
  for (int i = 0; i < 4; i++) m.Box(-3.6 + i * 2, 2.0 + (i % 2) * 1.2, -1.02, -2.4 + i * 2, 2.4 + (i % 2) * 1.2, 1.02);
  m.Mat("stone");
  Solid(m, -4, 6, -1, 4, 6.4, -0.5);
  Merlons(m, -4, 4, -1, -0.5, 6.4, 7.0, 0.5);
  m.CollBox(-4, 6.4, -1, 4, 7.0, -0.5);
  Solid(m, -4, 6, 0.6, 4, 6.5, 1);
}

// Round castle tower 18 m to the flag top: a stone drum with slit windows, a corbelled
// crown and battlements.
void TowerRound(Model& m) {
  m.Meta("h", 18);
  const double r = 3.8, top = 15.2;
  m.Mat("stone");
  m.Cyl({0, 0, 0}, {0, top, 0}, r, r * 0.96, 16);
  m.Mat("stone2");
  m.Cyl({0, 0, 0}, {0, 0.8, 0}, r + 0.05, r + 0.05, 16);
  m.Cyl({0, top - 0.1, 0}, {0, top + 0.5, 0}, 4.0, 4.0, 16);
  for (int i = 0; i < 12; i++) {
    double a = 2 * kPi * (i + 0.5) / 12;
    m.Push();
    m.Rot('y', -a * 180 / kPi);
    m.Box(3.4, top + 0.5, -0.5, 4.0, top + 1.3, 0.5);
    m.Pop();
  }
  m.Mat("black");
  for (int i = 0; i < 4; i++) {
    double a = kPi / 2 * i + kPi / 4;
    for (double y : {4.0, 9.0}) {
      m.Push();
      m.Rot('y', -a * 180 / kPi);
      m.Box(r - 0.1, y, -0.16, r * 0.99 + 0.02, y + 1.3, 0.16);
      m.Pop();
    }
  }
  m.Mat("dark");
  m.Cyl({0, top + 0.5, 0}, {0, 18, 0}, 0.06, 0.05, 6);
  m.Mat("red");
  m.Box(0.06, 16.8, -0.02, 1.3, 17.7, 0.02);
  // Two bars and a square inside the drum where it is narrowest (at the top).
  const double a = 3.4, b = 1.1, c = 2.5;
  m.CollBox(-a, 0, -b, a, top + 1.3, b);
  m.CollBox(-b, 0, -a, b, top + 1.3, a);
  m.CollBox(-c, 0, -c, c, top + 1.3, c);
}

// ---- Hangar and stall -----------------------------------------------------------------

// Aircraft hangar 24 x 28 m: walls 7 m high under an arched roof, the whole front open
// through a 16 m wide door with the sliding leaves pushed aside.
void Hangar(Model& m) {
  m.Meta("h", 10);
  m.Meta("w", 24);
  m.Meta("d", 28);
  const double x = 12, z = 14, t = 0.4, wall = 7, rise = 3;
  TrimmedWall(m, "lightgray", "yellow", 'x', -x, x, -z, -z + t, 0, wall, {Door(0, 16, 6.5)});
  TrimmedWall(m, "lightgray", "dark", 'x', -x, x, z - t, z, 0, wall, {Door(6, 3.6, 3.6)});
  std::vector<Hole> side;
  for (double a : {-9.0, -3.0, 3.0, 9.0}) side.push_back(Win(a, 3.0, 4.8, 6.2));
  TrimmedWall(m, "lightgray", "dark", 'z', -z + t, z - t, -x, -x + t, 0, wall, side);
  TrimmedWall(m, "lightgray", "dark", 'z', -z + t, z - t, x - t, x, 0, wall, side);
  m.Pt("door", 0, 0, -z + t / 2);
  m.Pt("door1", 6, 0, z - t / 2);
  // Arched roof and its end walls.
  Poly outer = Arc(x, rise, wall, 14), inner = Arc(x - 0.2, rise - 0.2, wall, 14);
  Poly shell = outer;
  for (size_t i = inner.size(); i-- > 0;) shell.push_back(inner[i]);
  m.Mat("roofgray");
  m.Extrude('z', shell, -z - 0.05, z + 0.05);
  m.Mat("lightgray");
  Poly end = Arc(x - 0.2, rise - 0.2, wall, 14);
  m.Extrude('z', end, -z, -z + t);
  m.Extrude('z', end, z - t, z);
  m.CollBox(-x, wall - 0.1, -z, x, wall + 0.3, z);
  m.CollBox(-9, wall + 0.3, -z, 9, wall + 1.9, z);
  // Sliding leaves parked at the sides, a painted number, floor markings.
  m.Mat("greenmil");
  Solid(m, -11.6, 0, -z + t, -8.1, 6.4, -z + t + 0.25);
  Solid(m, 8.1, 0, -z + t, 11.6, 6.4, -z + t + 0.25);
  m.Mat("white");
  m.Box(-2.5, 7.3, -z - 0.02, 2.5, 8.6, -z);
  m.Mat("black");
  m.Box(-1.9, 7.5, -z - 0.04, -0.3, 8.4, -z - 0.02);
  m.Box(0.3, 7.5, -z - 0.04, 1.9, 8.4, -z - 0.02);
  m.Mat("yellow");
  m.Box(-0.15, 0, -z + t, 0.15, 0.01, z - t);
  // Workbench and oil drums along the right wall, lamps under the roof.
  m.Mat("dark");
  Solid(m, 10.6, 0, 4, x - t, 0.9, 8);
  m.Mat("red");
  for (int i = 0; i < 3; i++) m.Cyl({10.9, 0, -6 + i * 0.7}, {10.9, 0.9, -6 + i * 0.7}, 0.3, 0.3, 8);
  m.CollBox(10.6, 0, -6.3, 11.2, 0.9, -4.3);
  m.Mat("glow");
  for (double lz : {-8.0, 0.0, 8.0}) m.Box(-0.6, 8.6, lz - 0.3, 0.6, 8.7, lz + 0.3);
}

// Market stall: a counter with goods, four posts and a striped awning.
void Stall(Model& m) {
  m.Meta("h", 2.6);
  m.Mat("wood");
  Solid(m, -1.4, 0, -0.95, 1.4, 0.95, -0.45);
  m.Mat("wood2");
  for (int i = 0; i < 4; i++) {
    double x = i & 1 ? 1.38 : -1.38, z = i & 2 ? 0.88 : -0.88;
    Solid(m, x - 0.06, 0, z - 0.06, x + 0.06, i & 2 ? 2.55 : 2.15, z + 0.06);
  }
  m.Box(-1.4, 0.7, 0.5, 1.4, 0.75, 0.95);
  // Goods on the counter.
  const char* goods[5] = {"orange", "red", "leaf2", "yellow", "orange"};
  for (int i = 0; i < 5; i++) {
    m.Mat(goods[i]);
    m.Box(-1.3 + i * 0.54, 0.95, -0.9, -0.86 + i * 0.54, 1.12, -0.5);
  }
  // Awning sloping towards the front.
  for (int i = 0; i < 6; i++) {
    m.Mat(i % 2 ? "white" : "red");
    double a = -1.5 + i * 0.5;
    m.Extrude('x', {{-1.0, 2.1}, {1.0, 2.55}, {1.0, 2.6}, {-1.0, 2.15}}, a, a + 0.5);
  }
  m.CollBox(-1.5, 2.1, -1.0, 1.5, 2.6, 1.0);
}

}  // namespace

void AddSetPieces(std::vector<Entry>& out) {
  out.push_back({"boat", "Tekne", Boat, false});
  out.push_back({"bus_wreck", "Otobus enkazi", BusWreck, false});
  out.push_back({"car_blue", "Mavi araba", CarBlue, false});
  out.push_back({"car_wreck", "Araba enkazi", CarWreck, false});
  out.push_back({"catwalk_stair", "Celik merdiven", CatwalkStair, false});
  out.push_back({"crane", "Liman vinci", Crane, false});
  out.push_back({"dist_tower", "Damitma kulesi", DistTower, false});
  out.push_back({"flare_stack", "Gaz yakma bacasi", FlareStack, false});
  out.push_back({"gate_arch", "Kale kapisi", GateArch, false});
  out.push_back({"hangar", "Hangar", Hangar, false});
  out.push_back({"keep", "Kale burcu", Keep, false});
  out.push_back({"pickup_wreck", "Kamyonet enkazi", PickupWreck, false});
  out.push_back({"pier", "Iskele", Pier, false});
  out.push_back({"pipe_rack", "Boru koprusu", PipeRack, false});
  out.push_back({"ship", "Yuk gemisi", Ship, false});
  out.push_back({"stall", "Pazar tezgahi", Stall, false});
  out.push_back({"tower_round", "Yuvarlak kule", TowerRound, false});
  out.push_back({"truck_wreck", "Kamyon enkazi", TruckWreck, false});
  out.push_back({"wall_stone", "Kale duvari", WallStone, false});
}

}  // namespace mkit
