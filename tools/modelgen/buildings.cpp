// Kestrune model generator, buildings: houses, barns, warehouses and the other enterable buildings.
//
// Every building is hollow: its walls are cut around door and window openings and each
// piece carries its own collision box, floors are the ground (y 0), and the front faces -z.
// Doors are marked with the points door, door1, ... on the wall line at y 0. Walls stand
// inside the footprint far enough that roof overhangs stay inside it too.
#include "modelgen/kit.h"
#include "modelgen/shell.h"

namespace mkit {

namespace {

// Four walls of thickness t on [x0, x1] x [z0, z1], 0..h high: front (z0) and back (z1)
// walls run the full width, the side walls (x0 left, x1 right) fit between them.
struct Shell {
  double x0, x1, z0, z1, t, h;
  const char* wall;
  const char* trim;
  std::vector<Hole> front, back, left, right;
};

void Walls(Model& m, const Shell& s) {
  TrimmedWall(m, s.wall, s.trim, 'x', s.x0, s.x1, s.z0, s.z0 + s.t, 0, s.h, s.front);
  TrimmedWall(m, s.wall, s.trim, 'x', s.x0, s.x1, s.z1 - s.t, s.z1, 0, s.h, s.back);
  TrimmedWall(m, s.wall, s.trim, 'z', s.z0 + s.t, s.z1 - s.t, s.x0, s.x0 + s.t, 0, s.h, s.left);
  TrimmedWall(m, s.wall, s.trim, 'z', s.z0 + s.t, s.z1 - s.t, s.x1 - s.t, s.x1, 0, s.h, s.right);
}

// A chimney stack standing on the roof from y0 to y1 (drawn only; nobody reaches it).
void Chimney(Model& m, double x, double z, double y0, double y1) {
  m.Mat("brick");
  m.BoxC(x, (y0 + y1) / 2, z, 0.55, y1 - y0, 0.55);
  m.Mat("concrete");
  m.BoxC(x, y1 - 0.05, z, 0.65, 0.1, 0.65);
}

// ---- Apartment ------------------------------------------------------------------------

// Two storeys on a 10 x 10 plan with a flat roof behind a parapet. The stair climbs along
// the back wall from x -3 to the upper floor at y 3.9 (eight steps and the floor's edge, nine rises of 0.433 m); the upper
// floor leaves the stairwell open above it so that a climbing body keeps its head free.
// Exactly 60 collision boxes.
void Apartment(Model& m) {
  m.Meta("h", 8.2);
  m.Meta("w", 10);
  m.Meta("d", 10);
  const double t = 0.3, top = 8.2, floorY = 3.9;
  const double g0 = 1.0, g1 = 2.4, u0 = 4.9, u1 = 6.3;  // ground and upper window heights
  Shell s{-5, 5, -5, 5, t, top, "plaster2", "white", {}, {}, {}, {}};
  s.front = {Win(-2.5, 1.4, g0, g1), Win(-2.5, 1.4, u0, u1), Door(0, 1.6, 2.4), {-0.8, 0.8, u0, u1},
             Win(2.5, 1.4, g0, g1), Win(2.5, 1.4, u0, u1)};
  s.back = {Win(-2.5, 1.4, g0, g1), Win(-2.5, 1.4, u0, u1), Win(0, 1.4, g0, g1), Win(0, 1.4, u0, u1),
            Win(2.5, 1.4, g0, g1), Win(2.5, 1.4, u0, u1)};
  s.left = {Win(-2.2, 1.4, g0, g1), Win(-2.2, 1.4, u0, u1), Win(2.2, 1.4, g0, g1), Win(2.2, 1.4, u0, u1)};
  s.right = s.left;
  Walls(m, s);  // 43 boxes
  m.Pt("door", 0, 0, -5 + t / 2);
  // Storey band and plinth drawn on the outside.
  m.Mat("lightgray");
  m.Box(-5.02, 3.7, -5.02, 5.02, 3.9, -4.98);
  m.Box(-5.02, 3.7, 4.98, 5.02, 3.9, 5.02);
  m.Box(-5.02, 3.7, -4.98, -4.98, 3.9, 4.98);
  m.Box(4.98, 3.7, -4.98, 5.02, 3.9, 4.98);
  m.Box(-5.02, top - 0.12, -5.02, 5.02, top, 5.02);
  m.Mat("stone");
  m.Box(-5.02, 0, -5.02, -0.9, 0.4, -4.98);
  m.Box(0.9, 0, -5.02, 5.02, 0.4, -4.98);
  // Upper floor with the stairwell left open (2 boxes) and the roof slab (1).
  const double in = 5 - t;
  m.Mat("concrete");
  Solid(m, -in, floorY - 0.2, -in, in, floorY, 3.5);
  Solid(m, -0.6, floorY - 0.2, 3.5, in, floorY, in);
  Solid(m, -in, 7.3, -in, in, 7.5, in);
  // Stair along the back wall: solid steps from the ground (8 boxes).
  const int steps = 8;
  const double run = 0.3, sx = -3.0;
  for (int i = 0; i < steps; i++) {
    m.Mat(i % 2 ? "concrete" : "platform");
    Solid(m, sx + i * run, 0, 3.5, sx + (i + 1) * run, floorY * (i + 1) / (steps + 1), in);
  }
  m.Pt("stair", sx - 0.5, 0, 4.1);
  // Railing along the stairwell on the upper floor (1 box).
  m.Mat("dark");
  Solid(m, -in, floorY, 3.42, -0.6, floorY + 1.0, 3.5);
  // Ground floor counter, upper floor sofa and table (3 boxes).
  m.Mat("wood");
  Solid(m, 4.0, 0, -2.0, in, 0.9, 1.0);
  m.Mat("fabric");
  Solid(m, 3.9, floorY, -3.0, in, floorY + 0.8, -1.0);
  m.Mat("wood2");
  Solid(m, -1.0, floorY, -1.2, 0.4, floorY + 0.75, -0.2);
  // Roof: water tank and an air-conditioning unit (2 boxes).
  m.Mat("metal");
  Solid(m, -3.6, 7.5, -3.6, -2.2, 8.15, -2.2);
  m.Mat("lightgray");
  Solid(m, 2.0, 7.5, 1.0, 3.0, 8.1, 2.0);
  // Door leaf opened inwards.
  DoorLeaf(m, "wood2", 0.8, 0.86, -4.7, -3.1, 2.35);
}

// ---- Barn -----------------------------------------------------------------------------

// Red timber barn, gable ends front and back with a 4 m wide wagon door in each.
void Barn(Model& m) {
  m.Meta("h", 8);
  m.Meta("w", 12);
  m.Meta("d", 10);
  const double x = 5.7, z = 4.85, t = 0.2, eave = 4.3;
  Shell s{-x, x, -z, z, t, eave, "red", "white", {}, {}, {}, {}};
  s.front = {Door(0, 4.0, 3.9)};
  s.back = {Door(0, 4.0, 3.9)};
  s.left = {Win(-2.5, 1.0, 1.6, 2.4), Win(2.5, 1.0, 1.6, 2.4)};
  s.right = s.left;
  Walls(m, s);
  m.Pt("door", 0, 0, -z + t / 2);
  m.Pt("door1", 0, 0, z - t / 2);
  GableRoofZ(m, -x, x, -z, z, eave, 7.9, 0.3, "roofgray", "red", t);
  // Hay-loft doors in both gables and white cross-bracing on the wagon doors' leaves,
  // which stand open against the inside of the front and back walls.
  m.Mat("white");
  m.Box(-0.9, 5.0, -z - 0.03, 0.9, 6.4, -z + 0.01);
  m.Box(-0.9, 5.0, z - 0.01, 0.9, 6.4, z + 0.03);
  m.Mat("wood2");
  m.Box(-0.75, 5.1, -z - 0.05, 0.75, 6.3, -z);
  m.Box(-0.75, 5.1, z, 0.75, 6.3, z + 0.05);
  for (int side = -1; side <= 1; side += 2) {
    for (int end = -1; end <= 1; end += 2) {
      double zi = end < 0 ? -z + t : z - t - 0.1;
      m.Mat("red");
      Solid(m, side < 0 ? -4.1 : 2.1, 0, zi, side < 0 ? -2.1 : 4.1, 3.8, zi + 0.1);
      m.Mat("white");
      double zf = end < 0 ? zi + 0.1 : zi - 0.02;
      m.Push();
      m.Move(side * 3.1, 1.9, zf + 0.01);
      m.Rot('z', 62);
      m.BoxC(0, 0, 0, 4.2, 0.14, 0.02);
      m.Pop();
      m.Push();
      m.Move(side * 3.1, 1.9, zf + 0.01);
      m.Rot('z', -62);
      m.BoxC(0, 0, 0, 4.2, 0.14, 0.02);
      m.Pop();
    }
  }
  // Roof vent on the ridge.
  m.Mat("white");
  m.Box(-0.5, 7.5, -0.5, 0.5, 8.0, 0.5);
  m.Mat("roofgray");
  m.Box(-0.7, 8.0, -0.7, 0.7, 8.05, 0.7);
  // Hay bales in the back corners.
  m.Mat("yellow");
  Solid(m, -5.4, 0, 2.4, -3.4, 1.1, 4.5);
  Solid(m, 3.6, 0, -4.5, 5.4, 1.1, -2.6);
  Solid(m, -5.3, 1.1, 3.0, -3.8, 2.0, 4.4);
}

// ---- Bunker ---------------------------------------------------------------------------

// Low concrete bunker with thick walls, firing slits, a recessed door under a lamp and a
// heavy roof slab.
void Bunker(Model& m) {
  m.Meta("h", 3.6);
  m.Meta("w", 9);
  m.Meta("d", 6);
  m.Meta("lamp", 1);
  const double t = 0.5, h = 3.0, zf = -2.7;
  Shell s{-4.5, 4.5, zf, 3, t, h, "concrete", "dark", {}, {}, {}, {}};
  s.front = {Door(0, 1.8, 2.3), Win(-2.8, 1.4, 1.4, 1.7), Win(2.8, 1.4, 1.4, 1.7)};
  s.back = {Win(-2, 1.4, 1.4, 1.7), Win(2, 1.4, 1.4, 1.7)};
  s.left = {Win(0, 1.4, 1.4, 1.7)};
  s.right = s.left;
  Walls(m, s);
  m.Pt("door", 0, 0, zf + t / 2);
  // Blast walls flanking the entrance, then the roof slab over everything.
  m.Mat("concrete");
  Solid(m, -4.5, 0, -3, -3.9, h, zf);
  Solid(m, 3.9, 0, -3, 4.5, h, zf);
  m.Mat("platform");
  Solid(m, -4.5, h, -3, 4.5, 3.5, 3);
  m.Mat("concrete");
  m.Box(-4.3, 3.5, -2.8, 4.3, 3.6, 2.8);
  // Steel door leaf, lamp over the door.
  DoorLeaf(m, "dark", 0.9, 0.98, zf + t, zf + t + 1.7, 2.25);
  m.Mat("dark");
  m.Box(-0.3, 2.55, -2.75, 0.3, 2.75, -2.7);
  m.Mat("glow");
  m.Box(-0.22, 2.5, -2.85, 0.22, 2.58, -2.72);
  m.Pt("light", 0, 2.5, -2.8);
  // Vent pipe on the roof.
  m.Mat("dark");
  m.Cyl({2.5, 3.6, 1.5}, {2.5, 3.8, 1.5}, 0.12, 0.12, 8);
}

// ---- Cabin ----------------------------------------------------------------------------

// Log cabin with a steep roof, a stone chimney and a small porch light.
void Cabin(Model& m) {
  m.Meta("h", 5);
  m.Meta("w", 6);
  m.Meta("d", 5);
  const double x = 2.85, z = 2.2, t = 0.25, eave = 2.7;
  Shell s{-x, x, -z, z, t, eave, "wood", "wood2", {}, {}, {}, {}};
  s.front = {Door(-0.6, 1.6, 2.3), Win(1.7, 1.0, 1.0, 1.9)};
  s.back = {Win(-1.2, 1.0, 1.0, 1.9)};
  s.left = {Win(0, 1.0, 1.0, 1.9)};
  s.right = {};
  Walls(m, s);
  m.Pt("door", -0.6, 0, -z + t / 2);
  // Log courses: darker strips on the outer faces, broken by the openings; corner posts.
  m.Mat("wood2");
  auto courses = [&](char run, double a0, double a1, double f0, double f1, const std::vector<Hole>& holes) {
    for (double y = 0.3; y < eave - 0.1; y += 0.45) {
      std::vector<Hole> cut;
      for (const Hole& h : holes) {
        if (y + 0.06 > h.y0 - 0.1 && y < h.y1 + 0.1) cut.push_back({h.a0 - 0.1, h.a1 + 0.1, -1, 99});
      }
      WallRun(m, run, a0, a1, f0, f1, y, y + 0.06, cut, false);
    }
  };
  courses('x', -x, x, -z - 0.02, -z, s.front);
  courses('x', -x, x, z, z + 0.02, s.back);
  courses('z', -z, z, -x - 0.02, -x, s.left);
  for (int i = 0; i < 4; i++) {
    double cx = i & 1 ? x - 0.1 : -x + 0.1, cz = i & 2 ? z - 0.1 : -z + 0.1;
    m.Box(cx - 0.16, 0, cz - 0.16, cx + 0.16, eave, cz + 0.16);
  }
  GableRoofX(m, -x, x, -z, z, eave, 4.5, 0.3, "wood2", "wood", t);
  // Stone chimney on the right gable wall.
  m.Mat("stone");
  Solid(m, x - 0.1, 0, -0.5, x + 0.1, 2.6, 0.5);
  m.Box(x - 0.6, 2.6, -0.35, x - 0.05, 5.0, 0.35);
  DoorLeaf(m, "wood2", -1.4, -1.34, -z + t, -z + t + 1.5, 2.25);
  m.Mat("glow");
  m.Box(0.35, 2.2, -z - 0.08, 0.5, 2.35, -z);
}

// ---- Church ---------------------------------------------------------------------------

// Nave with tall windows and a square bell tower at the front under a slate spire. The
// door leads through the tower into the nave; pews flank a central aisle.
void Church(Model& m) {
  m.Meta("h", 14);
  m.Meta("w", 8);
  m.Meta("d", 14);
  const double nx = 3.75, nz0 = -3.4, nz1 = 6.85, t = 0.35, eave = 5.0;
  // Nave: its front wall opens into the tower.
  Shell s{-nx, nx, nz0, nz1, t, eave, "plaster", "stone2", {}, {}, {}, {}};
  s.front = {Door(0, 1.8, 2.9)};
  s.back = {Win(0, 1.2, 2.2, 4.3)};
  s.left = {Win(-1.2, 1.0, 1.6, 4.2), Win(1.6, 1.0, 1.6, 4.2), Win(4.4, 1.0, 1.6, 4.2)};
  s.right = s.left;
  Walls(m, s);
  GableRoofZ(m, -nx, nx, nz0, nz1, eave, 8.6, 0.25, "roofgray", "plaster", t);
  // Tower: front and side walls to 10.6, the back wall above the nave's roof line.
  const double tx = 1.85, tz0 = -7, tt = 0.4, th = 10.6;
  const double bell0 = 8.6, bell1 = 10.0;
  TrimmedWall(m, "stone2", "stone", 'x', -tx, tx, tz0, tz0 + tt, 0, th,
              {Door(0, 1.8, 2.9), {-0.6, 0.6, 4.2, 5.8}, {-0.6, 0.6, bell0, bell1}});
  TrimmedWall(m, "stone2", "stone", 'z', tz0 + tt, nz0, -tx, -tx + tt, 0, th, {Win(-5.2, 1.2, bell0, bell1)});
  TrimmedWall(m, "stone2", "stone", 'z', tz0 + tt, nz0, tx - tt, tx, 0, th, {Win(-5.2, 1.2, bell0, bell1)});
  TrimmedWall(m, "stone2", "stone", 'x', -tx, tx, nz0, nz0 + tt, eave, th, {Win(0, 1.2, bell0, bell1)});
  m.Pt("door", 0, 0, tz0 + tt / 2);
  m.Mat("stone");
  Solid(m, -tx, th, tz0, tx, th + 0.3, nz0 + tt);
  // Spire and cross.
  m.Mat("roofgray");
  m.Cyl({0, th + 0.3, (tz0 + nz0 + tt) / 2}, {0, 13.2, (tz0 + nz0 + tt) / 2}, 2.6, 0.02, 4, true, kPi / 4);
  m.Mat("brass");
  double cz = (tz0 + nz0 + tt) / 2;
  m.Box(-0.04, 13.1, cz - 0.04, 0.04, 14.0, cz + 0.04);
  m.Box(-0.25, 13.62, cz - 0.04, 0.25, 13.7, cz + 0.04);
  // Clock face on the tower front.
  m.Mat("white");
  m.Cyl({0, 7.2, tz0 - 0.01}, {0, 7.2, tz0 - 0.05}, 0.55, 0.55, 12);
  m.Mat("black");
  m.Box(-0.03, 7.2, tz0 - 0.07, 0.03, 7.6, tz0 - 0.05);
  m.Box(0, 7.17, tz0 - 0.07, 0.3, 7.23, tz0 - 0.05);
  // Pews either side of the aisle and the altar at the back.
  for (int r = 0; r < 4; r++) {
    double z0 = 0.6 + r * 1.3;
    for (int side = -1; side <= 1; side += 2) {
      m.Mat("wood2");
      double a = side < 0 ? -nx + t + 0.2 : 1.0, b = side < 0 ? -1.0 : nx - t - 0.2;
      Solid(m, a, 0, z0, b, 0.5, z0 + 0.5);
      m.Box(a, 0.5, z0 + 0.4, b, 1.0, z0 + 0.5);
    }
  }
  m.Mat("white");
  Solid(m, -1.0, 0, 5.6, 1.0, 1.0, 6.2);
  m.Mat("red");
  m.Box(-1.05, 0.95, 5.55, 1.05, 1.02, 6.25);
  m.Mat("brass");
  m.Box(-0.04, 1.02, 5.86, 0.04, 1.5, 5.94);
  m.Box(-0.16, 1.3, 5.86, 0.16, 1.36, 5.94);
  // Glass in the nave windows; drawn panes collide like the walls.
  m.Mat("glass");
  for (double wz : {-1.2, 1.6, 4.4}) {
    Solid(m, -nx + t / 2 - 0.02, 1.6, wz - 0.5, -nx + t / 2 + 0.02, 4.2, wz + 0.5);
    Solid(m, nx - t / 2 - 0.02, 1.6, wz - 0.5, nx - t / 2 + 0.02, 4.2, wz + 0.5);
  }
  Solid(m, -0.6, 2.2, nz1 - t / 2 - 0.02, 0.6, 4.3, nz1 - t / 2 + 0.02);
}

// ---- Garage ---------------------------------------------------------------------------

// Single-car garage: a wide roller door (rolled up), flat roof sloping to the back, a
// workbench and tyres inside.
void Garage(Model& m) {
  m.Meta("h", 3.2);
  m.Meta("w", 6.5);
  m.Meta("d", 5.5);
  const double x = 3.25, z = 2.75, t = 0.2, h = 2.9;
  Shell s{-x, x, -z, z, t, h, "plaster2", "yellow", {}, {}, {}, {}};
  s.front = {Door(0, 3.8, 2.6)};
  s.back = {Win(-1.8, 1.0, 1.3, 2.1)};
  s.left = {Win(0, 1.2, 1.3, 2.1)};
  s.right = {Win(0.8, 1.2, 1.3, 2.1)};
  Walls(m, s);
  m.Pt("door", 0, 0, -z + t / 2);
  m.Mat("roofgray");
  Solid(m, -x, h, -z, x, 3.05, z);
  m.Extrude('x', {{-z - 0.05, 3.05}, {-z - 0.05, 3.2}, {z, 3.1}, {z, 3.05}}, -x, x);
  // Rolled-up shutter drum and the hazard stripes of the door frame.
  m.Mat("dark");
  m.Cyl({-1.9, 2.75, -z + t + 0.2}, {1.9, 2.75, -z + t + 0.2}, 0.16, 0.16, 8);
  m.Box(-1.9, 2.6, -z + t / 2 - 0.02, 1.9, 2.62, -z + t / 2 + 0.02);
  m.Mat("black");
  for (int i = 0; i < 4; i++) {
    m.Box(-2.0 - 0.05, 0.3 + i * 0.6, -z - 0.06, -1.9, 0.6 + i * 0.6, -z + t + 0.04);
    m.Box(1.9, 0.3 + i * 0.6, -z - 0.06, 2.05, 0.6 + i * 0.6, -z + t + 0.04);
  }
  // Workbench along the back wall, tyre pile in the corner.
  m.Mat("wood");
  Solid(m, -2.8, 0, 1.8, 0.4, 0.9, z - t);
  m.Mat("red");
  m.Box(-2.5, 0.9, 2.1, -2.0, 1.2, 2.45);
  m.Mat("tire");
  for (int i = 0; i < 3; i++) m.Cyl({2.4, 0.12 + i * 0.22, 1.8}, {2.4, 0.32 + i * 0.22, 1.8}, 0.36, 0.36, 10);
  m.CollBox(2.04, 0, 1.44, 2.76, 0.76, 2.16);
}

// ---- Gas station ----------------------------------------------------------------------

// A canopy on two pillars over a pump island (glowing lamps underneath) and a small shop
// whose glass front faces the pumps. The shop's door is on its west wall at z -1.
void GasStation(Model& m) {
  m.Meta("h", 5.5);
  m.Meta("w", 18);
  m.Meta("d", 12);
  m.Meta("lamp", 1);
  // Forecourt slab (drawn, flush with the ground).
  m.Mat("concrete");
  m.Box(-9, 0, -6, 2.8, 0.02, 6);
  // Pump island, pillars and pumps.
  const double px = -3.5;
  m.Mat("platform");
  Solid(m, px - 0.6, 0, -4.0, px + 0.6, 0.15, 4.0);
  for (int side = -1; side <= 1; side += 2) {
    m.Mat("white");
    Solid(m, px - 0.25, 0.15, side * 2.8 - 0.25, px + 0.25, 4.8, side * 2.8 + 0.25);
    m.Mat("red");
    m.Box(px - 0.27, 0.15, side * 2.8 - 0.27, px + 0.27, 0.7, side * 2.8 + 0.27);
    // Pump: body, display, hose.
    double pz = side * 1.0;
    m.Mat("red");
    Solid(m, px - 0.3, 0.15, pz - 0.45, px + 0.3, 1.7, pz + 0.45);
    m.Mat("white");
    m.Box(px - 0.32, 1.2, pz - 0.4, px + 0.32, 1.6, pz + 0.4);
    m.Mat("black");
    m.Box(px - 0.34, 1.3, pz - 0.3, px + 0.34, 1.5, pz + 0.3);
    m.Box(px - 0.36, 0.6, pz - 0.05, px - 0.3, 1.1, pz + 0.05);
    m.Box(px + 0.3, 0.6, pz - 0.05, px + 0.36, 1.1, pz + 0.05);
  }
  // Canopy: white slab with a red band and a yellow stripe, lamps underneath.
  const double cx0 = -9, cx1 = 2.2, cz = 5.6;
  m.Mat("white");
  Solid(m, cx0, 4.8, -cz, cx1, 5.5, cz);
  m.Mat("red");
  m.Box(cx0 - 0.02, 4.95, -cz - 0.02, cx1 + 0.02, 5.35, cz + 0.02);
  m.Mat("yellow");
  m.Box(cx0 - 0.03, 5.12, -cz - 0.03, cx1 + 0.03, 5.2, cz + 0.03);
  m.Mat("glow");
  for (int i = 0; i < 3; i++) {
    for (int k = -1; k <= 1; k += 2) m.Box(-7.4 + i * 3.8, 4.76, k * 2.8 - 0.5, -6.6 + i * 3.8, 4.8, k * 2.8 + 0.5);
  }
  m.Pt("light", -3.5, 4.7, 0);
  // Shop.
  const double sx0 = 3.0, sx1 = 9, sz0 = -4, sz1 = 6, t = 0.25, h = 3.4;
  Shell s{sx0, sx1, sz0, sz1, t, h, "plaster", "dark", {}, {}, {}, {}};
  s.left = {Door(-1.0, 1.8, 2.4), Win(2.4, 3.4, 0.6, 2.5)};
  s.front = {Win(6.0, 3.6, 0.6, 2.5)};
  s.back = {Win(6.0, 1.2, 1.2, 2.2)};
  s.right = {Win(1.0, 1.2, 1.2, 2.2)};
  Walls(m, s);
  m.Pt("door", sx0 + t / 2, 0, -1.0);
  // Display glass: drawn panes stop bodies and shots like the walls.
  m.Mat("glass");
  Solid(m, sx0 + t / 2 - 0.02, 0.6, 0.7, sx0 + t / 2 + 0.02, 2.5, 4.1);
  Solid(m, 4.2, 0.6, sz0 + t / 2 - 0.02, 7.8, 2.5, sz0 + t / 2 + 0.02);
  m.Mat("concrete");
  Solid(m, sx0, h, sz0, sx1, h + 0.2, sz1);
  // Sign band on the shop roof.
  m.Mat("red");
  m.Box(sx0, h + 0.2, sz0, sx1, h + 0.9, sz0 + 0.2);
  m.Box(sx0, h + 0.2, sz0 + 0.2, sx0 + 0.2, h + 0.9, sz1);
  m.Mat("yellow");
  m.Box(sx0 - 0.02, h + 0.4, sz0 + 1.5, sx0 + 0.02, h + 0.7, sz1 - 1.5);
  m.Box(sx0 + 1.0, h + 0.4, sz0 - 0.02, sx1 - 1.0, h + 0.7, sz0 + 0.02);
  // Counter and shelves inside.
  m.Mat("wood");
  Solid(m, 7.2, 0, -3.7, 8.7, 1.0, -1.8);
  m.Mat("lightgray");
  Solid(m, 4.0, 0, sz1 - t - 0.5, 8.7, 1.8, sz1 - t);
  DoorLeaf(m, "dark", sx0 + t, sx0 + t + 0.05, -3.6, -1.9, 2.35);
}

// ---- Big house ------------------------------------------------------------------------

// Brick family house: a living room in the middle between two side rooms, front door and
// back door, slate roof with a chimney.
void HouseBig(Model& m) {
  m.Meta("h", 6.2);
  m.Meta("w", 14);
  m.Meta("d", 9);
  const double x = 6.85, z = 4.2, t = 0.25, eave = 3.3;
  Shell s{-x, x, -z, z, t, eave, "brick", "white", {}, {}, {}, {}};
  s.front = {Win(-5.3, 1.3, 1.0, 2.3), Door(-2.0, 1.8, 2.4), Win(1.0, 1.6, 1.0, 2.3), Win(5.3, 1.3, 1.0, 2.3)};
  s.back = {Win(-5.3, 1.3, 1.0, 2.3), Win(-1.0, 1.3, 1.0, 2.3), Door(2.5, 1.8, 2.4), Win(5.3, 1.3, 1.0, 2.3)};
  s.left = {Win(0, 1.3, 1.0, 2.3)};
  s.right = s.left;
  Walls(m, s);
  m.Pt("door", -2.0, 0, -z + t / 2);
  m.Pt("door1", 2.5, 0, z - t / 2);
  // Partitions between the rooms, each with a doorway.
  for (int side = -1; side <= 1; side += 2) {
    double px = side * 4.0;
    TrimmedWall(m, "plaster", "wood2", 'z', -z + t, z - t, px - 0.08, px + 0.08, 0, eave, {Door(0, 1.2, 2.2)});
  }
  GableRoofX(m, -x, x, -z, z, eave, 5.9, 0.3, "roofgray", "brick", t);
  Chimney(m, 3.5, 1.5, 4.5, 6.2);
  DoorLeaf(m, "wood2", -2.9, -2.84, -z + t, -z + t + 1.7, 2.35);
  DoorLeaf(m, "wood2", 3.34, 3.4, z - t - 1.7, z - t, 2.35);
  // Porch lamp, dining table, sofa.
  m.Mat("glow");
  m.Box(-0.9, 2.3, -z - 0.08, -0.75, 2.45, -z);
  m.Mat("wood");
  Solid(m, 1.0, 0, -3.4, 2.6, 0.75, -2.4);
  m.Mat("fabric");
  Solid(m, -6.4, 0, -1.2, -5.6, 0.8, 1.8);
}

// ---- Small house ----------------------------------------------------------------------

// Plastered cottage with a red tiled roof, chimney and shutters.
void HouseSmall(Model& m) {
  m.Meta("h", 5.4);
  m.Meta("w", 8);
  m.Meta("d", 7);
  const double x = 3.85, z = 3.2, t = 0.25, eave = 2.9;
  Shell s{-x, x, -z, z, t, eave, "plaster", "wood2", {}, {}, {}, {}};
  s.front = {Door(-1.2, 1.6, 2.3), Win(1.7, 1.3, 1.0, 2.1)};
  s.back = {Win(-1.7, 1.3, 1.0, 2.1), Win(1.7, 1.3, 1.0, 2.1)};
  s.left = {Win(0, 1.2, 1.0, 2.1)};
  s.right = s.left;
  Walls(m, s);
  m.Pt("door", -1.2, 0, -z + t / 2);
  GableRoofX(m, -x, x, -z, z, eave, 5.0, 0.3, "roofred", "plaster", t);
  Chimney(m, -2.4, 1.2, 3.8, 5.4);
  // Green shutters beside the front window.
  m.Mat("greenmil");
  m.Box(0.6, 1.0, -z - 0.05, 1.0, 2.1, -z);
  m.Box(2.4, 1.0, -z - 0.05, 2.8, 2.1, -z);
  DoorLeaf(m, "wood2", -2.0, -1.94, -z + t, -z + t + 1.5, 2.25);
  m.Mat("wood");
  Solid(m, 1.8, 0, 1.8, 3.3, 0.75, 2.7);
}

// ---- Ruins ----------------------------------------------------------------------------

// One stretch of broken stone wall: stepped heights, a window hole, fallen blocks.
void RuinA(Model& m) {
  m.Meta("h", 3.4);
  const double z0 = -0.4, z1 = 0.4;
  m.Mat("stone");
  Solid(m, -3.8, 0, z0, -2.2, 3.0, z1);
  Solid(m, -3.5, 3.0, z0, -2.6, 3.4, z1);
  Solid(m, -2.2, 0, z0, -1.0, 1.2, z1);
  Solid(m, -2.2, 2.3, z0, -1.0, 3.0, z1);
  Solid(m, -1.0, 0, z0, 0.4, 2.6, z1);
  Solid(m, 0.4, 0, z0, 1.6, 1.7, z1);
  Solid(m, 1.6, 0, z0, 2.8, 0.9, z1);
  m.Mat("stone2");
  Solid(m, 2.9, 0, -0.95, 3.6, 0.4, -0.3);
  Solid(m, 3.0, 0, 0.3, 3.9, 0.45, 0.95);
  Solid(m, -0.6, 0, -0.95, 0.2, 0.35, -0.45);
  // Jagged tops.
  m.Mat("stone");
  m.Box(-2.2, 3.0, z0, -1.7, 3.2, z1);
  m.Box(0.4, 1.7, z0, 0.9, 1.95, z1);
  m.Box(-1.0, 2.6, z0, -0.5, 2.85, z1);
}

// A ruined corner: two broken walls meeting at the back-left, with rubble.
void RuinB(Model& m) {
  m.Meta("h", 3);
  const double a = -2.8, b = -2.2;
  m.Mat("stone2");
  Solid(m, a, 0, a, 0.0, 3.0, b);
  Solid(m, 0.0, 0, a, 1.4, 2.0, b);
  Solid(m, 1.4, 0, a, 2.6, 1.0, b);
  Solid(m, a, 0, b, b, 2.6, 0.2);
  Solid(m, a, 0, 0.2, b, 1.4, 1.6);
  Solid(m, a, 0, 1.6, b, 0.6, 2.6);
  m.Mat("stone");
  Solid(m, -1.2, 0, -1.6, -0.4, 0.4, -0.9);
  Solid(m, 0.8, 0, 0.2, 1.6, 0.35, 0.9);
  Solid(m, -1.6, 0, 1.4, -0.9, 0.3, 2.3);
  m.Box(0.0, 2.0, a, 0.5, 2.2, b);
  m.Box(a, 2.6, -0.6, b, 2.8, 0.0);
}

// ---- Shop -----------------------------------------------------------------------------

// Corner shop: glass display windows either side of the door under a striped awning, a
// sign board on the roof edge, shelves and a counter inside.
void Shop(Model& m) {
  m.Meta("h", 4.3);
  m.Meta("w", 8);
  m.Meta("d", 6);
  const double x = 4, z0 = -2.1, z1 = 3, t = 0.25, h = 3.5;
  Shell s{-x, x, z0, z1, t, h, "plaster2", "white", {}, {}, {}, {}};
  s.front = {Win(-2.4, 2.2, 0.6, 2.5), Door(0, 1.8, 2.5), Win(2.4, 2.2, 0.6, 2.5)};
  s.back = {Door(2.6, 1.6, 2.3)};
  s.left = {Win(0.4, 1.2, 1.2, 2.2)};
  s.right = {};
  Walls(m, s);
  m.Pt("door", 0, 0, z0 + t / 2);
  m.Pt("door1", 2.6, 0, z1 - t / 2);
  m.Mat("concrete");
  Solid(m, -x, h, z0, x, h + 0.2, z1);
  // Display glass: drawn panes stop bodies and shots like the walls.
  m.Mat("glass");
  for (int side = -1; side <= 1; side += 2)
    Solid(m, side * 2.4 - 1.1, 0.6, z0 + t / 2 - 0.02, side * 2.4 + 1.1, 2.5, z0 + t / 2 + 0.02);
  // Sign board and the awning (its collision is above head height).
  m.Mat("red");
  m.Box(-3.6, h + 0.2, z0 - 0.05, 3.6, 4.3, z0 + 0.1);
  m.Mat("white");
  m.Box(-3.0, h + 0.4, z0 - 0.07, 3.0, 4.1, z0 - 0.05);
  m.Mat("red");
  m.Box(-2.8, h + 0.5, z0 - 0.09, 2.8, 4.0, z0 - 0.07);
  for (int i = 0; i < 8; i++) {
    m.Mat(i % 2 ? "white" : "red");
    double a = -3.8 + i * 0.95;
    m.Extrude('x', {{z0, 3.1}, {-3.0, 2.65}, {-3.0, 2.55}, {z0, 3.0}}, a, a + 0.95);
  }
  m.CollBox(-3.8, 2.55, -3.0, 3.8, 3.1, z0);
  // Shelves along the back and left walls, counter on the right.
  m.Mat("lightgray");
  Solid(m, -3.7, 0, z1 - t - 0.5, 0.9, 2.0, z1 - t);
  Solid(m, -x + t, 0, -1.3, -x + t + 0.5, 2.0, 1.9);
  m.Mat("wood");
  Solid(m, 1.8, 0, 0.2, 3.6, 1.0, 0.9);
  DoorLeaf(m, "dark", 0.9, 0.95, z0 + t, z0 + t + 1.6, 2.4);
}

// ---- Warehouse ------------------------------------------------------------------------

// Corrugated-steel warehouse with a low roof: roller doors for lorries at the front, the
// back and the east side, high window strips, crates along the walls.
void Warehouse(Model& m) {
  m.Meta("h", 8.6);
  m.Meta("w", 24);
  m.Meta("d", 14);
  const double x = 11.85, z = 6.7, t = 0.3, eave = 6.8;
  const double w0 = 4.9, w1 = 5.8;
  Shell s{-x, x, -z, z, t, eave, "roofgray", "yellow", {}, {}, {}, {}};
  s.front = {Win(-9.5, 2.4, w0, w1), Door(-5, 5.0, 5.0), Win(2.0, 2.4, w0, w1), Win(8.0, 2.4, w0, w1)};
  s.back = {Win(-8.0, 2.4, w0, w1), Win(-2.0, 2.4, w0, w1), Door(5, 5.0, 5.0), Win(9.5, 2.4, w0, w1)};
  s.left = {Win(-3.0, 2.4, w0, w1), Win(3.0, 2.4, w0, w1)};
  s.right = {Door(0, 3.6, 4.0)};
  Walls(m, s);
  m.Pt("door", -5, 0, -z + t / 2);
  m.Pt("door1", 5, 0, z - t / 2);
  m.Pt("door2", x - t / 2, 0, 0);
  // Concrete plinth and corner columns drawn on the outside.
  m.Mat("concrete");
  m.Box(-x - 0.03, 0, -z - 0.03, -7.5, 1.0, -z);
  m.Box(-2.5, 0, -z - 0.03, x + 0.03, 1.0, -z);
  m.Box(-x - 0.03, 0, z, 2.5, 1.0, z + 0.03);
  m.Box(7.5, 0, z, x + 0.03, 1.0, z + 0.03);
  for (int i = 0; i < 4; i++) {
    double cx = i & 1 ? x : -x, cz = i & 2 ? z : -z;
    m.Box(cx - 0.2, 0, cz - 0.2, cx + 0.2, eave, cz + 0.2);
  }
  GableRoofX(m, -x, x, -z, z, eave, 8.55, 0.3, "rust", "roofgray", t);
  // Roller doors rolled up: drums above the openings.
  m.Mat("dark");
  m.Cyl({-7.5, 5.3, -z + t + 0.25}, {-2.5, 5.3, -z + t + 0.25}, 0.25, 0.25, 8);
  m.Cyl({2.5, 5.3, z - t - 0.25}, {7.5, 5.3, z - t - 0.25}, 0.25, 0.25, 8);
  // Crate stacks and pallets along the walls, clear of the doors' lines to the centre.
  m.Mat("crate");
  Solid(m, -11.3, 0, 2.5, -8.9, 1.2, 6.1);
  Solid(m, -11.3, 1.2, 3.2, -9.6, 2.4, 5.9);
  Solid(m, -11.3, 0, -6.1, -9.1, 1.2, -3.2);
  Solid(m, 8.6, 0, -6.1, 11.3, 1.2, -3.5);
  Solid(m, 9.2, 1.2, -6.0, 11.3, 2.4, -4.0);
  Solid(m, -4.0, 0, 4.6, 0.5, 1.2, 6.1);
  m.Mat("wood");
  Solid(m, 8.4, 0, 3.0, 11.3, 0.15, 5.0);
  m.Cyl({x - t - 0.25, 4.3, -1.8}, {x - t - 0.25, 4.3, 1.8}, 0.22, 0.22, 8);
}

}  // namespace

void AddBuildings(std::vector<Entry>& out) {
  out.push_back({"apartment", "Apartman", Apartment, false});
  out.push_back({"barn", "Ahir", Barn, false});
  out.push_back({"bunker", "Siginak", Bunker, false});
  out.push_back({"cabin", "Kulube", Cabin, false});
  out.push_back({"church", "Kilise", Church, false});
  out.push_back({"garage", "Garaj", Garage, false});
  out.push_back({"gas_station", "Benzin istasyonu", GasStation, false});
  out.push_back({"house_big", "Buyuk ev", HouseBig, false});
  out.push_back({"house_small", "Kucuk ev", HouseSmall, false});
  out.push_back({"ruin_a", "Yikik duvar", RuinA, false});
  out.push_back({"ruin_b", "Yikik kose", RuinB, false});
  out.push_back({"shop", "Dukkan", Shop, false});
  out.push_back({"warehouse", "Depo", Warehouse, false});
}

}  // namespace mkit
