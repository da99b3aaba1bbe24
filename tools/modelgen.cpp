// Kestrune model generator: composes the low-detail models of assets/models (weapons,
// pickup items, vehicles, character parts) from boxes, cylinders, cones, extruded
// profiles and mirrored parts, and writes their model texts and index.txt.
// Usage: modelgen <assets/models folder>. The output is deterministic, so running it
// again over the committed files changes nothing.
//
// The geometry builder is in modelgen/kit.h; props, buildings and set pieces are in
// modelgen/*.cpp. Sections here: weapon parts; weapons; items; vehicles; characters; main.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/guns.h"

#include "modelgen/kit.h"

namespace {

using namespace mkit;

// ---- Weapon parts --------------------------------------------------------------------

// The numbers every weapon model carries.
struct GunMeta {
  double gripY, gripZ, foreY, foreZ, tipY, tipZ, sightY;
  int hands;
};

void WriteGunMeta(Model& m, const GunMeta& g) {
  m.Meta("grip_y", g.gripY);
  m.Meta("grip_z", g.gripZ);
  m.Meta("fore_y", g.foreY);
  m.Meta("fore_z", g.foreZ);
  m.Meta("tip_y", g.tipY);
  m.Meta("tip_z", g.tipZ);
  m.Meta("sight_y", g.sightY);
  m.Meta("hands", g.hands);
}

// Round tube along -z from zBack to zFront.
void Tube(Model& m, double y, double zBack, double zFront, double r, int seg = 8) {
  m.Cyl({0, y, zBack}, {0, y, zFront}, r, r, seg);
}

// Barrel ending at the muzzle, with a black bore disc on its face.
void Barrel(Model& m, double y, double zBack, double zTip, double r) {
  m.Mat("dark");
  Tube(m, y, zBack, zTip, r);
  m.Mat("black");
  Tube(m, y, zTip + 0.002, zTip - 0.0005, r * 0.55, 6);
}

// Pistol grip centred on (gy, gz): height h, depth d, width w; the bottom sits `rake`
// further back than the top.
void Grip(Model& m, double gy, double gz, double h, double d, double w, double rake) {
  double top = gy + h / 2, bot = gy - h / 2;
  m.Side({{gz - d / 2 - rake / 2, top},
          {gz + d / 2 - rake / 2, top},
          {gz + d / 2 + rake / 2 + 0.004, bot + 0.01},
          {gz + d / 2 + rake / 2 - 0.006, bot},
          {gz - d / 2 + rake / 2, bot}},
         w);
}

// Trigger guard and trigger below the receiver, just in front of the grip.
void Trigger(Model& m, double yTop, double zBack, double len, double depth) {
  double zf = zBack - len, yb = yTop - depth;
  m.Mat("black");
  m.Box(-0.007, yb, zf, 0.007, yb + 0.007, zBack);
  m.Box(-0.007, yb, zf, 0.007, yTop, zf + 0.008);
  m.Mat("dark");
  m.Side({{zf + len * 0.45, yTop}, {zf + len * 0.62, yTop}, {zf + len * 0.58, yb + 0.014},
          {zf + len * 0.5, yb + 0.012}},
         0.006);
}

// Front sight post standing on the barrel line up to the sight height.
void FrontPost(Model& m, double z, double yBase, double yTop) {
  m.Mat("black");
  m.Side({{z - 0.014, yBase}, {z + 0.014, yBase}, {z + 0.006, yTop - 0.012}, {z - 0.006, yTop - 0.012}}, 0.02);
  m.Box(-0.0025, yTop - 0.014, z - 0.003, 0.0025, yTop, z + 0.003);
}

// Rear sight: two ears with a notch between them.
void RearNotch(Model& m, double z, double yBase, double yTop) {
  m.Mat("black");
  m.Box(-0.014, yBase, z - 0.008, 0.014, yTop - 0.008, z + 0.008);
  m.Mirrored([&] { m.Box(0.004, yTop - 0.008, z - 0.006, 0.014, yTop + 0.002, z + 0.006); });
}

// Top rail with cross slots.
void Rail(Model& m, double y, double zBack, double zFront, double w) {
  m.Mat("black");
  m.Box(-w / 2, y, zFront, w / 2, y + 0.008, zBack);
  for (double z = zFront + 0.012; z < zBack - 0.01; z += 0.05) m.Box(-w / 2 - 0.002, y + 0.008, z, w / 2 + 0.002, y + 0.014, z + 0.011);
}

// Telescopic sight centred on the sight line y between zBack and zFront, with two rings
// down to the rail at yMount.
void Scope(Model& m, double y, double zBack, double zFront, double r, double yMount) {
  double len = zBack - zFront;
  m.Mat("black");
  Tube(m, y, zBack - 0.08 * len, zFront + 0.25 * len, r, 8);
  m.Cyl({0, y, zFront + 0.25 * len}, {0, y, zFront + 0.12 * len}, r, r * 1.45, 8, false);
  Tube(m, y, zFront + 0.12 * len, zFront, r * 1.45, 8);
  m.Cyl({0, y, zBack - 0.08 * len}, {0, y, zBack - 0.02 * len}, r, r * 1.3, 8, false);
  Tube(m, y, zBack, zBack - 0.02 * len, r * 1.3, 8);
  m.Mat("glass");
  Tube(m, y, zFront + 0.003, zFront - 0.001, r * 1.3, 8);
  Tube(m, y, zBack + 0.001, zBack - 0.003, r * 1.15, 8);
  m.Mat("dark");
  double zm = zFront + 0.55 * len;
  m.Cyl({0, y + r * 0.8, zm}, {0, y + r * 1.6, zm}, r * 0.55, r * 0.55, 8);
  m.Cyl({r * 0.8, y, zm}, {r * 1.6, y, zm}, r * 0.55, r * 0.55, 8);
  m.Mat("black");
  for (double f : {0.35, 0.75}) {
    double z = zFront + f * len;
    m.Box(-r * 0.5, yMount, z - 0.012, r * 0.5, y - r * 0.6, z + 0.012);
    m.Box(-r * 1.1, y - r * 1.1, z - 0.012, r * 1.1, y - r * 0.7, z + 0.012);
  }
}

// Closed reflex sight whose window is centred on the sight line.
void RedDot(Model& m, double y, double zBack, double zFront, double yBase) {
  m.Mat("black");
  m.Box(-0.024, yBase, zFront, 0.024, y - 0.018, zBack);
  m.Mirrored([&] { m.Box(0.016, y - 0.018, zFront, 0.024, y + 0.022, zBack); });
  m.Box(-0.024, y + 0.018, zFront, 0.024, y + 0.026, zBack);
  m.Mat("glass");
  m.Box(-0.016, y - 0.018, zFront + 0.004, 0.016, y + 0.018, zFront + 0.008);
  m.Mat("red");
  m.Box(-0.003, y - 0.003, zBack - 0.01, 0.003, y + 0.003, zBack - 0.004);
}

// Straight box magazine hanging from yTop, centred on zc, leaning forward by `lean`.
void BoxMag(Model& m, double yTop, double zc, double len, double d, double w, double lean,
            const char* mat = "dark") {
  m.Group("mag");
  m.Mat(mat);
  double yb = yTop - len;
  m.Side({{zc - d / 2, yTop + 0.02}, {zc + d / 2, yTop + 0.02}, {zc + d / 2 - lean, yb},
          {zc - d / 2 - lean, yb}},
         w);
  m.Mat("black");
  m.Side({{zc - d / 2 - lean - 0.005, yb}, {zc + d / 2 - lean + 0.005, yb},
          {zc + d / 2 - lean + 0.005, yb - 0.012}, {zc - d / 2 - lean - 0.005, yb - 0.012}},
         w + 0.006);
  m.Group("body");
}

// Curved magazine: a banana sweeping forward as it drops.
void CurvedMag(Model& m, double yTop, double zc, double len, double d, double w, double sweep) {
  m.Group("mag");
  m.Mat("dark");
  const int n = 5;
  Poly back, front;
  for (int i = 0; i <= n; i++) {
    double t = static_cast<double>(i) / n;
    double y = yTop + 0.02 - (len + 0.02) * t;
    double z = zc - sweep * t * t;
    front.push_back({z - d / 2, y});
    back.push_back({z + d / 2, y});
  }
  Poly p = front;
  for (int i = n; i >= 0; i--) p.push_back(back[static_cast<size_t>(i)]);
  m.Side(p, w);
  m.Mat("black");
  double zb = zc - sweep, yb = yTop - len;
  m.Side({{zb - d / 2 - 0.006, yb + 0.004}, {zb + d / 2 + 0.006, yb + 0.004},
          {zb + d / 2 + 0.006, yb - 0.008}, {zb - d / 2 - 0.006, yb - 0.008}},
         w + 0.006);
  m.Group("body");
}

// Bolt handle sticking out to the right.
void BoltHandle(Model& m, double y, double z) {
  m.Mat("metal");
  m.Cyl({0.02, y, z}, {0.075, y - 0.03, z + 0.01}, 0.007, 0.007, 6);
  m.Ellipsoid({0.078, y - 0.032, z + 0.01}, {0.013, 0.013, 0.013}, 8, 4);
}

// Folded bipod under the barrel.
void Bipod(Model& m, double y, double zHinge, double len) {
  m.Mat("black");
  m.BoxC(0, y - 0.01, zHinge, 0.05, 0.02, 0.03);
  m.Mirrored([&] { m.Cyl({0.018, y - 0.018, zHinge}, {0.018, y - 0.03, zHinge + len}, 0.007, 0.007, 4); });
}

// Muzzle brake: a block with side ports, ending at the muzzle.
void Brake(Model& m, double y, double zBack, double zTip, double r) {
  m.Mat("black");
  Tube(m, y, zBack, zTip, r, 8);
  m.Mat("dark");
  double len = zBack - zTip;
  for (double f : {0.25, 0.6}) {
    double z = zTip + f * len;
    m.Box(-r * 1.15, y - r * 0.55, z - len * 0.1, r * 1.15, y + r * 0.55, z + len * 0.1);
  }
  m.Mat("black");
  Tube(m, y, zTip + 0.002, zTip - 0.0005, r * 0.5, 6);
}

// ---- Weapons -------------------------------------------------------------------------

// Pistols share one build: slide, frame, raked grip with the magazine inside, trigger.
struct PistolShape {
  double slideTop, slideBot, slideBack, frameBot, width;
  double magExtra;  // how far the magazine hangs below the grip
};

void Pistol(Model& m, const GunMeta& g, const PistolShape& s) {
  double tip = g.tipZ, w = s.width;
  // Slide with chamfered top edges.
  m.Mat("skin0");
  m.Extrude('z',
            {{-w / 2, s.slideBot}, {w / 2, s.slideBot}, {w / 2, s.slideTop - 0.008},
             {w / 2 - 0.006, s.slideTop}, {-w / 2 + 0.006, s.slideTop}, {-w / 2, s.slideTop - 0.008}},
            tip + 0.006, s.slideBack);
  // Slide serrations at the back.
  m.Mat("dark");
  for (int i = 0; i < 4; i++) {
    double z = s.slideBack - 0.012 - i * 0.01;
    m.Box(-w / 2 - 0.001, s.slideBot + 0.01, z - 0.003, w / 2 + 0.001, s.slideTop - 0.012, z);
  }
  // Ejection port.
  m.Mat("black");
  m.Box(0.004, s.slideTop - 0.006, tip * 0.45, w / 2 + 0.0015, s.slideTop - 0.0005, tip * 0.2);
  Barrel(m, g.tipY, tip + 0.02, tip, 0.009);
  // Frame under the slide with a short accessory rail.
  m.Mat("skin1");
  m.Box(-w / 2 + 0.002, s.frameBot, tip + 0.025, w / 2 - 0.002, s.slideBot, s.slideBack - 0.01);
  m.Mat("black");
  m.Box(-w / 2 + 0.004, s.frameBot - 0.006, tip + 0.03, w / 2 - 0.004, s.frameBot, tip * 0.45);
  // Grip and the magazine inside it.
  double gripTop = s.frameBot + 0.01;
  double gripBot = g.gripY - (gripTop - g.gripY);
  double h = gripTop - gripBot;
  m.Mat("black");
  Grip(m, (gripTop + gripBot) / 2, g.gripZ + 0.004, h, 0.062, w * 0.95, 0.035);
  m.Mat("skin1");
  m.Mirrored([&] {
    m.Extrude('x',
              {{g.gripZ - 0.028 + 0.008, gripTop - 0.02}, {g.gripZ + 0.026 + 0.004, gripTop - 0.02},
               {g.gripZ + 0.03 + 0.026, gripBot + 0.02}, {g.gripZ - 0.026 + 0.028, gripBot + 0.02}},
              w * 0.475, w * 0.475 + 0.003);
  });
  m.Group("mag");
  m.Mat("dark");
  m.Side({{g.gripZ - 0.024 - 0.012, gripTop - 0.005}, {g.gripZ + 0.02 - 0.012, gripTop - 0.005},
          {g.gripZ + 0.02 + 0.02, gripBot - s.magExtra}, {g.gripZ - 0.024 + 0.02, gripBot - s.magExtra}},
         w * 0.7);
  m.Mat("black");
  m.Side({{g.gripZ - 0.03 + 0.02, gripBot - s.magExtra}, {g.gripZ + 0.026 + 0.02, gripBot - s.magExtra},
          {g.gripZ + 0.026 + 0.02, gripBot - s.magExtra - 0.01}, {g.gripZ - 0.03 + 0.02, gripBot - s.magExtra - 0.01}},
         w * 0.9);
  m.Group("body");
  Trigger(m, s.frameBot, g.gripZ - 0.03, 0.06, 0.04);
  // Hammer and sights.
  m.Mat("dark");
  m.Box(-0.005, s.slideTop - 0.014, s.slideBack, 0.005, s.slideTop - 0.002, s.slideBack + 0.012);
  m.Mat("black");
  m.Box(-0.002, s.slideTop, tip + 0.012, 0.002, g.sightY, tip + 0.02);
  m.Mirrored([&] { m.Box(0.003, s.slideTop, s.slideBack - 0.012, 0.01, g.sightY, s.slideBack - 0.004); });
}

void Gun00(Model& m) {  // pistol
  GunMeta g{-0.1, 0.02, 0, 0, 0.01, -0.295, 0.043, 1};
  WriteGunMeta(m, g);
  Pistol(m, g, {0.036, -0.012, 0.06, -0.032, 0.03, 0.012});
}

void Gun03(Model& m) {  // heavy pistol: long slide over a big barrel, compensator
  GunMeta g{-0.115, 0.02, 0, 0, 0.012, -0.345, 0.058, 1};
  WriteGunMeta(m, g);
  Pistol(m, g, {0.046, -0.016, 0.075, -0.04, 0.038, 0.01});
  // Ribbed barrel top and a compensator.
  m.Mat("skin2");
  m.Box(-0.009, 0.046, -0.33, 0.009, 0.052, -0.04);
  m.Mat("dark");
  m.Box(-0.021, -0.016, -0.345, 0.021, 0.04, -0.31);
  m.Mat("black");
  Tube(m, g.tipY, -0.344, -0.3455, 0.007, 6);
  m.Box(-0.022, 0.02, -0.335, 0.022, 0.03, -0.32);
}

void Gun04(Model& m) {  // burst pistol: long magazine, front strap, compensator
  GunMeta g{-0.095, 0.016, 0, 0, 0.01, -0.262, 0.043, 1};
  WriteGunMeta(m, g);
  Pistol(m, g, {0.036, -0.012, 0.05, -0.03, 0.03, 0.075});
  m.Mat("red");
  m.Box(0.015, -0.02, 0.0, 0.018, -0.012, 0.012);
  m.Mat("dark");
  m.Box(-0.017, -0.014, -0.262, 0.017, 0.034, -0.235);
  m.Mat("black");
  m.Box(-0.004, -0.055, -0.2, 0.004, -0.032, -0.19);
}

// Long guns share a receiver, a stock behind the grip and a handguard before it.
void StockProfile(Model& m, double zFrom, double zButt, double yTop, double yTopButt,
                  double yBotFront, double yBotButt, double w) {
  m.Side({{zFrom, yTop}, {zButt, yTopButt}, {zButt, yBotButt}, {zButt - 0.05, yBotButt - 0.005},
          {zFrom + 0.02, yBotFront}},
         w);
  m.Mat("black");
  m.Side({{zButt, yTopButt + 0.005}, {zButt + 0.018, yTopButt + 0.005}, {zButt + 0.018, yBotButt - 0.007},
          {zButt, yBotButt - 0.007}},
         w + 0.004);
}

void Gun01(Model& m) {  // assault rifle: curved magazine, iron sights, fixed stock
  GunMeta g{-0.095, 0.05, -0.05, -0.4, 0.008, -0.96, 0.07, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  m.Side({{-0.31, 0.04}, {0.12, 0.04}, {0.13, 0.03}, {0.13, -0.04}, {-0.31, -0.04}}, 0.044);
  m.Mat("black");
  m.Box(-0.023, 0.02, -0.18, 0.023, 0.034, -0.06);
  m.Box(-0.015, 0.04, -0.3, 0.015, 0.046, 0.1);
  // Handguard with vents.
  m.Mat("skin2");
  m.Side({{-0.62, 0.034}, {-0.31, 0.036}, {-0.31, -0.052}, {-0.6, -0.048}}, 0.05);
  m.Mat("black");
  for (int i = 0; i < 4; i++) {
    double z = -0.58 + i * 0.06;
    m.Box(-0.026, -0.02, z, 0.026, 0.01, z + 0.025);
  }
  Barrel(m, y, -0.62, -0.9, 0.011);
  Brake(m, y, -0.9, g.tipZ, 0.016);
  // Gas block and front sight, rear sight on the receiver.
  m.Mat("dark");
  m.Box(-0.014, -0.01, -0.8, 0.014, 0.03, -0.77);
  FrontPost(m, -0.84, y + 0.01, g.sightY);
  RearNotch(m, -0.26, 0.04, g.sightY);
  m.Mat("black");
  Grip(m, g.gripY, g.gripZ + 0.01, 0.13, 0.05, 0.036, 0.05);
  Trigger(m, -0.04, g.gripZ - 0.03, 0.08, 0.045);
  CurvedMag(m, -0.04, -0.09, 0.22, 0.065, 0.03, 0.09);
  m.Mat("skin1");
  StockProfile(m, 0.13, 0.46, 0.035, 0.03, -0.04, -0.12, 0.04);
  // Sling swivel.
  m.Mat("metal");
  m.Box(-0.022, -0.06, 0.38, 0.022, -0.05, 0.4);
}

void Gun05(Model& m) {  // battle rifle: long receiver, straight magazine, reflex optic
  GunMeta g{-0.105, 0.08, -0.04, -0.45, 0, -1.03, 0.12, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  m.Side({{-0.36, 0.05}, {0.15, 0.05}, {0.16, 0.035}, {0.16, -0.05}, {-0.36, -0.05}}, 0.05);
  Rail(m, 0.05, 0.14, -0.62, 0.026);
  m.Mat("skin2");
  m.Extrude('z', {{-0.03, -0.055}, {0.03, -0.055}, {0.034, 0.0}, {0.027, 0.045}, {-0.027, 0.045}, {-0.034, 0.0}},
            -0.68, -0.36);
  Barrel(m, y, -0.68, -0.94, 0.013);
  Brake(m, y, -0.94, g.tipZ, 0.019);
  RedDot(m, g.sightY, -0.03, -0.12, 0.064);
  m.Mat("black");
  FrontPost(m, -0.6, 0.058, 0.09);
  Grip(m, g.gripY, g.gripZ + 0.01, 0.14, 0.052, 0.038, 0.05);
  Trigger(m, -0.05, g.gripZ - 0.035, 0.085, 0.045);
  BoxMag(m, -0.05, -0.1, 0.2, 0.07, 0.032, 0.04);
  m.Mat("skin1");
  StockProfile(m, 0.16, 0.52, 0.045, 0.05, -0.05, -0.13, 0.044);
  m.Mat("black");
  m.Box(-0.024, 0.06, 0.25, 0.024, 0.085, 0.4);
  m.Mat("dark");
  m.Box(0.025, 0.0, -0.28, 0.04, 0.02, -0.24);
}

void Gun06(Model& m) {  // carbine: flat-top with reflex sight, rail handguard, tube stock
  GunMeta g{-0.1, 0.06, -0.04, -0.33, 0, -0.72, 0.098, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  m.Side({{-0.26, 0.045}, {0.11, 0.045}, {0.12, 0.03}, {0.12, -0.045}, {-0.26, -0.045}}, 0.046);
  Rail(m, 0.045, 0.1, -0.5, 0.024);
  m.Mat("skin2");
  m.Extrude('z', {{-0.028, -0.05}, {0.028, -0.05}, {0.031, 0.0}, {0.026, 0.043}, {-0.026, 0.043}, {-0.031, 0.0}},
            -0.52, -0.26);
  m.Mat("black");
  for (int i = 0; i < 5; i++) {
    double z = -0.5 + i * 0.045;
    m.Box(-0.032, -0.01, z, 0.032, 0.02, z + 0.02);
  }
  Barrel(m, y, -0.52, -0.68, 0.011);
  m.Mat("black");
  Tube(m, y, -0.68, g.tipZ, 0.015, 6);
  m.Mat("dark");
  m.Box(-0.013, -0.012, -0.6, 0.013, 0.03, -0.575);
  RedDot(m, g.sightY, -0.08, -0.15, 0.058);
  m.Mat("black");
  Grip(m, g.gripY, g.gripZ + 0.01, 0.13, 0.048, 0.036, 0.05);
  Trigger(m, -0.045, g.gripZ - 0.035, 0.08, 0.042);
  CurvedMag(m, -0.045, -0.08, 0.19, 0.062, 0.028, 0.04);
  // Buffer tube and sliding stock.
  m.Mat("black");
  Tube(m, 0.01, 0.12, 0.34, 0.016, 8);
  m.Mat("skin1");
  m.Side({{0.26, 0.035}, {0.42, 0.04}, {0.42, -0.1}, {0.39, -0.1}, {0.3, -0.02}, {0.26, -0.015}}, 0.04);
  m.Mat("black");
  m.Box(-0.022, -0.105, 0.42, 0.022, 0.045, 0.435);
  // Vertical foregrip under the front hand.
  m.Mat("black");
  m.Cyl({0, -0.05, -0.35}, {0, -0.15, -0.35}, 0.016, 0.015, 8);
}

void Gun07(Model& m) {  // compact machine gun: round receiver, curved magazine, stock
  GunMeta g{-0.1, 0.085, -0.04, -0.33, 0, -0.61, 0.058, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  Tube(m, 0.005, 0.15, -0.3, 0.036, 10);
  m.Mat("skin2");
  m.Side({{-0.5, 0.03}, {-0.3, 0.032}, {-0.3, -0.05}, {-0.48, -0.046}, {-0.5, -0.03}}, 0.052);
  Barrel(m, y, -0.5, -0.58, 0.011);
  m.Mat("black");
  Tube(m, y, -0.57, g.tipZ, 0.016, 8);
  // Hooded front sight and drum rear sight.
  m.Mat("black");
  m.Box(-0.016, 0.03, -0.45, 0.016, 0.05, -0.43);
  m.Mirrored([&] { m.Box(0.01, 0.045, -0.45, 0.016, g.sightY + 0.006, -0.43); });
  m.Box(-0.002, 0.045, -0.442, 0.002, g.sightY, -0.438);
  m.Cyl({-0.018, g.sightY - 0.012, 0.06}, {0.018, g.sightY - 0.012, 0.06}, 0.016, 0.016, 8);
  m.Box(-0.02, 0.03, 0.045, 0.02, 0.046, 0.075);
  // Cocking tube on the left.
  m.Mat("dark");
  Tube(m, 0.028, -0.1, -0.44, 0.01, 6);
  m.Mat("black");
  Grip(m, g.gripY, g.gripZ + 0.01, 0.13, 0.048, 0.036, 0.05);
  Trigger(m, -0.035, g.gripZ - 0.03, 0.075, 0.045);
  CurvedMag(m, -0.03, -0.14, 0.2, 0.045, 0.025, 0.06);
  m.Mat("skin1");
  m.Side({{0.15, 0.035}, {0.4, 0.03}, {0.42, -0.08}, {0.39, -0.085}, {0.33, -0.01}, {0.15, -0.03}}, 0.04);
  m.Mat("black");
  m.Box(-0.022, -0.09, 0.41, 0.022, 0.038, 0.43);
}

void Gun08(Model& m) {  // "Fırtına": rounded bullpup with the magazine lying on top
  GunMeta g{-0.15, 0.06, -0.1, -0.15, 0.012, -0.58, 0.123, 2};
  WriteGunMeta(m, g);
  m.Meta("mag_dx", 0);
  m.Meta("mag_dy", 1);
  m.Meta("mag_dz", 0);
  // Body, raked grip, a loop under the body for the front hand, and a butt that closes
  // the thumbhole behind the grip.
  m.Mat("skin0");
  m.Side({{-0.44, 0.03}, {-0.39, 0.075}, {0.27, 0.075}, {0.3, 0.045}, {0.3, -0.06}, {0.2, -0.09}, {-0.3, -0.09},
          {-0.44, -0.04}},
         0.058);
  m.Side({{0.015, -0.088}, {0.085, -0.088}, {0.1, -0.21}, {0.04, -0.21}}, 0.05);
  m.Side({{-0.215, -0.088}, {-0.165, -0.088}, {-0.17, -0.2}, {-0.215, -0.2}}, 0.05);
  m.Side({{-0.215, -0.2}, {0.05, -0.2}, {0.05, -0.182}, {-0.215, -0.182}}, 0.046);
  m.Mat("skin1");
  m.Side({{0.19, -0.088}, {0.3, -0.058}, {0.3, -0.2}, {0.27, -0.215}, {0.1, -0.215}, {0.095, -0.18}, {0.19, -0.17}},
         0.062);
  Barrel(m, g.tipY, -0.44, -0.54, 0.011);
  m.Mat("black");
  Tube(m, g.tipY, -0.53, g.tipZ, 0.017, 8);
  // Translucent magazine on top and the sight housing in front of it.
  m.Group("mag");
  m.Mat("dark");
  m.Box(-0.026, 0.075, -0.3, 0.026, 0.083, 0.2);
  m.Mat("glass");
  m.Box(-0.024, 0.083, -0.28, 0.024, 0.1, 0.18);
  m.Mat("brass");
  m.Box(-0.016, 0.085, -0.27, 0.016, 0.098, 0.1);
  m.Group("body");
  m.Mat("black");
  m.Box(-0.018, 0.075, -0.42, 0.018, 0.11, -0.32);
  m.Mat("glass");
  m.Box(-0.012, 0.11, -0.4, 0.012, g.sightY + 0.008, -0.395);
  m.Mat("black");
  m.Box(-0.015, 0.11, -0.402, 0.015, g.sightY + 0.012, -0.394);
  m.Box(-0.003, 0.11, -0.36, 0.003, g.sightY, -0.34);
  // Trigger inside the loop, in front of the grip.
  m.Mat("dark");
  m.Box(-0.004, -0.13, -0.005, 0.004, -0.088, 0.008);
}

void Gun09(Model& m) {  // pump shotgun: long barrel over a tube magazine, pump, bead
  GunMeta g{-0.07, 0.06, -0.04, -0.43, 0.026, -1.1, 0.053, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  m.Side({{-0.24, 0.045}, {0.06, 0.045}, {0.07, 0.03}, {0.07, -0.045}, {-0.24, -0.045}}, 0.046);
  m.Mat("dark");
  Tube(m, y, -0.24, g.tipZ, 0.017, 8);
  m.Mat("black");
  Tube(m, y, g.tipZ + 0.002, g.tipZ - 0.0005, 0.012, 6);
  m.Mat("metal");
  m.Box(-0.003, y + 0.017, g.tipZ + 0.02, 0.003, g.sightY, g.tipZ + 0.03);
  m.Mat("dark");
  Tube(m, -0.018, -0.24, -0.98, 0.014, 8);
  m.Box(-0.012, -0.02, -1.0, 0.012, 0.04, -0.975);
  // Ribbed pump slide.
  m.Mat("skin2");
  Tube(m, -0.02, -0.33, -0.56, 0.026, 8);
  m.Mat("black");
  for (int i = 0; i < 5; i++) Tube(m, -0.02, -0.36 - i * 0.045, -0.375 - i * 0.045, 0.028, 8);
  // Trigger and a classic stock with a wrist.
  Trigger(m, -0.045, 0.045, 0.07, 0.04);
  m.Mat("skin1");
  // The stock's wrist reaches forward under the receiver, where the hand holds it.
  m.Side({{0.07, 0.035}, {0.2, 0.0}, {0.58, -0.01}, {0.58, -0.17}, {0.52, -0.175}, {0.16, -0.1},
          {0.05, -0.095}, {0.045, -0.05}, {0.07, -0.045}},
         0.042);
  m.Mat("black");
  m.Side({{0.58, -0.005}, {0.6, -0.005}, {0.6, -0.18}, {0.58, -0.18}}, 0.046);
}

void Gun10(Model& m) {  // automatic shotgun: boxy body, carry handle, drum, foregrip
  GunMeta g{-0.1, 0.1, -0.1, -0.27, 0, -0.82, 0.1, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  m.Side({{-0.5, 0.05}, {0.38, 0.05}, {0.4, 0.02}, {0.4, -0.13}, {0.34, -0.13}, {0.22, -0.06},
          {-0.16, -0.06}, {-0.2, -0.05}, {-0.5, -0.05}},
         0.064);
  m.Mat("black");
  m.Side({{0.38, 0.05}, {0.41, 0.05}, {0.41, -0.135}, {0.38, -0.135}}, 0.068);
  // Carry handle with the sight line along it.
  m.Mat("skin2");
  m.Box(-0.015, 0.05, -0.36, 0.015, 0.09, -0.33);
  m.Box(-0.015, 0.05, 0.06, 0.015, 0.09, 0.09);
  m.Box(-0.015, 0.085, -0.36, 0.015, g.sightY - 0.004, 0.09);
  m.Mat("black");
  m.Box(-0.003, g.sightY - 0.004, -0.35, 0.003, g.sightY, -0.34);
  m.Mirrored([&] { m.Box(0.003, g.sightY - 0.004, 0.07, 0.01, g.sightY + 0.006, 0.08); });
  Barrel(m, y, -0.5, -0.72, 0.02);
  m.Mat("dark");
  Tube(m, y, -0.72, g.tipZ, 0.026, 8);
  m.Mat("black");
  Tube(m, y, g.tipZ + 0.002, g.tipZ - 0.0005, 0.014, 6);
  m.Mat("black");
  Grip(m, g.gripY, g.gripZ + 0.008, 0.1, 0.048, 0.04, 0.04);
  Trigger(m, -0.06, g.gripZ - 0.03, 0.07, 0.04);
  m.Cyl({0, -0.05, g.foreZ}, {0, -0.16, g.foreZ}, 0.019, 0.017, 8);
  // Drum magazine.
  m.Group("mag");
  m.Mat("dark");
  m.Box(-0.024, -0.09, -0.1, 0.024, -0.04, -0.02);
  m.Cyl({-0.04, -0.15, -0.06}, {0.04, -0.15, -0.06}, 0.085, 0.085, 12);
  m.Mat("black");
  m.Cyl({-0.045, -0.15, -0.06}, {0.045, -0.15, -0.06}, 0.03, 0.03, 8);
  m.Group("body");
}

void Gun11(Model& m) {  // light machine gun: feed cover, ammo box, bipod, carry handle
  GunMeta g{-0.1, 0.09, -0.06, -0.46, 0.012, -0.95, 0.062, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  m.Side({{-0.33, 0.045}, {0.16, 0.045}, {0.17, 0.03}, {0.17, -0.055}, {-0.33, -0.055}}, 0.06);
  m.Mat("skin2");
  m.Side({{-0.2, 0.045}, {0.08, 0.045}, {0.08, 0.055}, {-0.17, 0.058}}, 0.056);
  m.Mat("dark");
  m.Side({{-0.58, 0.03}, {-0.33, 0.035}, {-0.33, -0.05}, {-0.56, -0.045}}, 0.05);
  Barrel(m, y, -0.58, -0.9, 0.013);
  m.Mat("black");
  Tube(m, y, -0.9, g.tipZ, 0.018, 6);
  // Gas tube, front sight, carry handle, bipod.
  m.Mat("dark");
  Tube(m, -0.02, -0.58, -0.78, 0.009, 6);
  FrontPost(m, -0.86, y + 0.01, g.sightY);
  RearNotch(m, -0.05, 0.058, g.sightY);
  m.Mat("black");
  m.Box(-0.008, 0.045, -0.4, 0.008, 0.09, -0.38);
  m.Box(-0.008, 0.085, -0.4, 0.008, 0.095, -0.25);
  Bipod(m, -0.0, -0.76, 0.28);
  m.Mat("black");
  Grip(m, g.gripY, g.gripZ + 0.01, 0.12, 0.048, 0.036, 0.05);
  Trigger(m, -0.055, g.gripZ - 0.035, 0.08, 0.04);
  // Ammunition box hanging on the left, with the belt running into the gun.
  m.Group("mag");
  m.Mat("dark");
  m.Box(-0.07, -0.2, -0.2, 0.01, -0.055, -0.05);
  m.Mat("black");
  m.Box(-0.072, -0.095, -0.2, 0.012, -0.085, -0.05);
  m.Mat("brass");
  m.Box(-0.055, -0.055, -0.17, -0.03, -0.01, -0.08);
  m.Group("body");
  m.Mat("skin1");
  m.Side({{0.17, 0.035}, {0.52, 0.01}, {0.52, -0.12}, {0.46, -0.125}, {0.3, -0.05}, {0.17, -0.05}}, 0.046);
  m.Mat("black");
  m.Box(-0.025, -0.13, 0.52, 0.025, 0.015, 0.54);
}

// Marksman rifles: a bolt or semi-automatic receiver with a scope.
void Gun12(Model& m) {  // semi-automatic sniper rifle: skeleton stock, long scope
  GunMeta g{-0.095, 0.05, -0.04, -0.4, 0, -1.12, 0.095, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  m.Side({{-0.3, 0.04}, {0.12, 0.04}, {0.13, 0.03}, {0.13, -0.045}, {-0.3, -0.045}}, 0.046);
  Rail(m, 0.04, 0.1, -0.36, 0.024);
  m.Mat("skin2");
  m.Side({{-0.66, 0.035}, {-0.3, 0.035}, {-0.3, -0.05}, {-0.64, -0.046}}, 0.05);
  Barrel(m, y, -0.66, -1.06, 0.011);
  m.Mat("black");
  Tube(m, y, -1.06, g.tipZ, 0.014, 6);
  Scope(m, g.sightY, 0.06, -0.3, 0.02, 0.052);
  m.Mat("black");
  Grip(m, g.gripY, g.gripZ + 0.01, 0.13, 0.048, 0.036, 0.05);
  Trigger(m, -0.045, g.gripZ - 0.035, 0.08, 0.04);
  BoxMag(m, -0.045, -0.1, 0.12, 0.07, 0.03, 0.015);
  // Skeleton stock: the cut-out loop is a separate upper and lower bar.
  m.Mat("skin1");
  m.Side({{0.13, 0.035}, {0.5, 0.03}, {0.5, 0.0}, {0.2, 0.0}, {0.13, -0.03}}, 0.04);
  m.Side({{0.2, -0.05}, {0.5, -0.09}, {0.5, -0.13}, {0.45, -0.13}, {0.2, -0.07}, {0.14, -0.045}}, 0.04);
  m.Box(-0.02, -0.13, 0.44, 0.02, 0.03, 0.5);
  m.Mat("black");
  m.Box(-0.022, -0.135, 0.5, 0.022, 0.035, 0.52);
  m.Box(-0.02, 0.03, 0.3, 0.02, 0.05, 0.42);
}

void Gun13(Model& m) {  // light sniper rifle: slim bolt action, high rings, short scope
  GunMeta g{-0.1, 0.05, -0.04, -0.4, 0.005, -1.04, 0.115, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("dark");
  Tube(m, 0.012, 0.1, -0.26, 0.024, 8);
  BoltHandle(m, 0.015, 0.06);
  m.Mat("skin0");
  m.Side({{-0.66, 0.005}, {-0.26, -0.005}, {0.02, -0.005}, {0.05, -0.05}, {0.05, -0.06}, {0.0, -0.065},
          {-0.3, -0.04}, {-0.64, -0.03}},
         0.046);
  Barrel(m, y, -0.26, -1.0, 0.011);
  m.Mat("black");
  Tube(m, y, -1.0, g.tipZ, 0.014, 6);
  Scope(m, g.sightY, 0.04, -0.26, 0.018, 0.034);
  BoxMag(m, -0.055, -0.1, 0.07, 0.06, 0.028, 0.0);
  m.Mat("black");
  Trigger(m, -0.05, g.gripZ - 0.02, 0.07, 0.04);
  // Sporter stock with a pistol-grip wrist around the grip point.
  m.Mat("skin1");
  m.Side({{0.05, -0.005}, {0.16, 0.025}, {0.5, 0.02}, {0.5, -0.14}, {0.44, -0.145}, {0.17, -0.07},
          {0.1, -0.14}, {0.04, -0.14}, {0.03, -0.06}},
         0.044);
  m.Mat("black");
  m.Box(-0.024, -0.15, 0.5, 0.024, 0.025, 0.52);
}

void Gun14(Model& m) {  // heavy sniper rifle: big receiver, huge brake, bipod, big scope
  GunMeta g{-0.14, 0.12, -0.07, -0.4, 0, -1.54, 0.145, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("skin0");
  m.Side({{-0.5, 0.07}, {0.25, 0.07}, {0.27, 0.04}, {0.27, -0.07}, {0.08, -0.07}, {-0.16, -0.075},
          {-0.5, -0.06}},
         0.066);
  Rail(m, 0.07, 0.22, -0.42, 0.03);
  m.Mat("skin2");
  m.Side({{-0.86, 0.045}, {-0.5, 0.05}, {-0.5, -0.06}, {-0.84, -0.05}}, 0.064);
  m.Mat("black");
  for (int i = 0; i < 3; i++) {
    double z = -0.8 + i * 0.1;
    m.Box(-0.034, -0.03, z, 0.034, 0.02, z + 0.04);
  }
  Barrel(m, y, -0.86, -1.44, 0.018);
  Brake(m, y, -1.44, g.tipZ, 0.032);
  Scope(m, g.sightY, 0.18, -0.34, 0.033, 0.084);
  Bipod(m, -0.05, -0.78, 0.34);
  m.Mat("black");
  Grip(m, g.gripY, g.gripZ + 0.012, 0.15, 0.056, 0.042, 0.05);
  Trigger(m, -0.07, g.gripZ - 0.04, 0.09, 0.045);
  BoxMag(m, -0.07, -0.08, 0.13, 0.1, 0.044, 0.01);
  m.Mat("skin1");
  m.Side({{0.27, 0.05}, {0.62, 0.045}, {0.62, -0.16}, {0.55, -0.165}, {0.38, -0.07}, {0.27, -0.07}}, 0.05);
  m.Mat("black");
  m.Box(-0.03, -0.17, 0.62, 0.03, 0.05, 0.65);
  m.Box(-0.02, 0.045, 0.4, 0.02, 0.075, 0.56);
}

void Gun02(Model& m) {  // sniper rifle: thumbhole stock, bolt, scope, muzzle brake
  GunMeta g{-0.1, 0.08, -0.06, -0.4, 0, -1.14, 0.085, 2};
  WriteGunMeta(m, g);
  double y = g.tipY;
  m.Mat("dark");
  Tube(m, 0.01, 0.12, -0.26, 0.026, 8);
  BoltHandle(m, 0.012, 0.09);
  m.Mat("skin0");
  // Stock and fore-end in one piece with the thumbhole behind the grip.
  m.Side({{-0.66, 0.005},  {-0.26, -0.01}, {0.12, -0.01},  {0.2, 0.03},    {0.56, 0.03},
          {0.56, -0.15},   {0.5, -0.155},  {0.2, -0.07},   {0.16, -0.07},  {0.14, -0.175},
          {0.06, -0.175},  {0.04, -0.07},  {-0.3, -0.065}, {-0.64, -0.04}},
         0.05);
  m.Mat("skin1");
  m.Side({{0.22, 0.03}, {0.56, 0.03}, {0.56, 0.05}, {0.3, 0.05}}, 0.04);
  m.Mat("black");
  m.Box(-0.026, -0.16, 0.56, 0.026, 0.055, 0.58);
  Barrel(m, y, -0.26, -1.06, 0.012);
  Brake(m, y, -1.06, g.tipZ, 0.02);
  Scope(m, g.sightY, 0.1, -0.26, 0.022, 0.03);
  BoxMag(m, -0.065, -0.07, 0.07, 0.07, 0.03, 0.0);
  m.Mat("black");
  Trigger(m, -0.07, g.gripZ - 0.03, 0.07, 0.04);
  Bipod(m, -0.04, -0.62, 0.3);
}

void Gun15(Model& m) {  // knife: blade along -z, guard, team-coloured handle
  GunMeta g{-0.004, 0.075, 0, 0, -0.004, -0.302, 0.05, 1};
  WriteGunMeta(m, g);
  // Blade: a thin wedge with a clipped point and a darker spine.
  m.Mat("metal");
  m.Side({{-0.302, -0.004}, {-0.25, 0.016}, {-0.02, 0.02}, {-0.02, -0.026}, {-0.2, -0.024}}, 0.006);
  m.Mat("dark");
  m.Side({{-0.24, 0.014}, {-0.02, 0.018}, {-0.02, 0.024}, {-0.22, 0.02}}, 0.008);
  m.Box(-0.0035, -0.01, -0.16, 0.0035, 0.004, -0.06);
  // Guard, handle, pommel.
  m.Mat("black");
  m.Side({{-0.02, -0.045}, {-0.005, -0.045}, {-0.005, 0.05}, {-0.012, 0.05}, {-0.02, 0.03}}, 0.026);
  m.Mat("team");
  m.Extrude('z', {{-0.013, -0.024}, {0.013, -0.024}, {0.016, -0.004}, {0.013, 0.016}, {-0.013, 0.016}, {-0.016, -0.004}},
            -0.005, 0.14);
  m.Mat("black");
  for (int i = 0; i < 3; i++) {
    double z = 0.025 + i * 0.04;
    m.Box(-0.017, -0.026, z, 0.017, 0.018, z + 0.01);
  }
  m.Mat("dark");
  m.Box(-0.015, -0.026, 0.14, 0.015, 0.018, 0.16);
}

// ---- Pickup items --------------------------------------------------------------------

void ItemAmmo(Model& m) {  // olive ammunition can with handle and stencil band
  m.Meta("pickup", 1);
  m.Mat("greenmil");
  m.Box(-0.15, 0, -0.08, 0.15, 0.19, 0.08);
  m.Mat("dark");
  m.Box(-0.155, 0.19, -0.085, 0.155, 0.215, 0.085);
  m.Box(-0.155, 0.0, -0.085, 0.155, 0.015, 0.085);
  m.Mat("black");
  m.Box(-0.06, 0.215, -0.012, 0.06, 0.232, 0.012);
  m.Mirrored([&] { m.Box(0.05, 0.215, -0.012, 0.062, 0.25, 0.012); });
  m.Box(-0.065, 0.245, -0.014, 0.065, 0.258, 0.014);
  m.Mat("yellow");
  m.Box(-0.12, 0.07, -0.082, 0.12, 0.1, -0.079);
  m.Box(-0.12, 0.07, 0.079, 0.12, 0.1, 0.082);
  m.Mat("metal");
  m.Box(0.155, 0.14, -0.03, 0.17, 0.2, 0.03);
}

void ItemArmor(Model& m) {  // plate carrier vest standing upright
  m.Meta("pickup", 1);
  m.Mat("tanmil");
  // Front and back plates with cut-off top corners for the arms.
  Poly plate = {{-0.19, 0.05}, {0.19, 0.05}, {0.19, 0.42}, {0.12, 0.5}, {0.12, 0.56}, {-0.12, 0.56},
                {-0.12, 0.5}, {-0.19, 0.42}};
  m.Extrude('z', plate, -0.13, -0.07);
  m.Extrude('z', plate, 0.07, 0.13);
  // Side panels and shoulder straps.
  m.Mat("greenmil");
  m.Mirrored([&] {
    m.Box(0.17, 0.08, -0.1, 0.2, 0.3, 0.1);
    m.Box(0.08, 0.56, -0.12, 0.12, 0.6, 0.12);
  });
  // Magazine pouches on the front, a name tape and buckles.
  for (int i = -1; i <= 1; i++) {
    double x = i * 0.1;
    m.Mat("greenmil");
    m.Box(x - 0.04, 0.08, -0.17, x + 0.04, 0.26, -0.13);
    m.Mat("black");
    m.Box(x - 0.042, 0.24, -0.175, x + 0.042, 0.27, -0.13);
  }
  m.Mat("black");
  m.Box(-0.19, 0.3, -0.14, 0.19, 0.33, -0.13);
  m.Mat("metal");
  m.Mirrored([&] { m.Box(0.11, 0.38, -0.145, 0.15, 0.41, -0.13); });
}

void ItemBandage(Model& m) {  // rolled bandage with a loose end and a red-cross wrapper
  m.Meta("pickup", 1);
  m.Mat("white");
  m.Cyl({-0.06, 0.07, 0}, {0.06, 0.07, 0}, 0.07, 0.07, 12);
  m.Mat("lightgray");
  m.Cyl({-0.061, 0.07, 0}, {0.061, 0.07, 0}, 0.02, 0.02, 8);
  m.Mat("white");
  m.Side({{-0.07, 0.0}, {-0.2, 0.0}, {-0.2, 0.006}, {-0.07, 0.008}}, 0.11);
  // Wrapped second roll beside it.
  m.Mat("lightgray");
  m.Box(0.09, 0, -0.1, 0.22, 0.08, 0.04);
  m.Mat("red");
  m.Box(0.145, 0.08, -0.06, 0.165, 0.083, 0.0);
  m.Box(0.125, 0.08, -0.04, 0.185, 0.083, -0.02);
}

void ItemHelmet(Model& m) {  // combat helmet: dome, rim, strap, goggles
  m.Meta("pickup", 1);
  m.Mat("greenmil");
  m.Ellipsoid({0, 0.05, 0}, {0.15, 0.15, 0.17}, 12, 4, 0, 90);
  m.Ellipsoid({0, 0.05, 0}, {0.16, 0.02, 0.18}, 12, 2, -90, 0);
  // Chin strap ends tucked up inside the rim.
  m.Mat("black");
  m.Mirrored([&] { m.Box(0.125, -0.01, -0.015, 0.138, 0.05, 0.015); });
  // Goggles strapped on the front.
  m.Mat("black");
  m.Box(-0.12, 0.1, -0.17, 0.12, 0.13, -0.14);
  m.Mat("glass");
  m.Mirrored([&] { m.Box(0.015, 0.095, -0.178, 0.09, 0.135, -0.168); });
}

void ItemMedkit(Model& m) {  // white medical case with red crosses and a handle
  m.Meta("pickup", 1);
  m.Mat("white");
  m.Box(-0.18, 0, -0.07, 0.18, 0.22, 0.07);
  m.Mat("lightgray");
  m.Box(-0.182, 0.1, -0.072, 0.182, 0.11, 0.072);
  m.Mat("red");
  for (double z : {-0.073, 0.07}) {
    m.Box(-0.025, 0.035, z, 0.025, 0.185, z + 0.003);
    m.Box(-0.075, 0.085, z, 0.075, 0.135, z + 0.003);
  }
  m.Mat("black");
  m.Mirrored([&] { m.Box(0.045, 0.22, -0.012, 0.058, 0.26, 0.012); });
  m.Box(-0.058, 0.25, -0.014, 0.058, 0.265, 0.014);
  m.Mat("metal");
  m.Mirrored([&] { m.Box(0.1, 0.09, -0.078, 0.13, 0.12, -0.07); });
}

// ---- Vehicles ------------------------------------------------------------------------

// Wheel centred on its hub, axle along x.
void Wheel(Model& m, double r, double w, int seg, const char* rimMat) {
  // Tyre: a rounded tread between two bulging side walls.
  m.Mat("tire");
  m.Cyl({-w * 0.35, 0, 0}, {w * 0.35, 0, 0}, r, r, seg, false);
  m.Mirrored([&] {
    m.Cyl({w * 0.35, 0, 0}, {w * 0.5, 0, 0}, r, r * 0.9, seg, false);
    m.Cyl({w * 0.5, 0, 0}, {w * 0.5 + 0.01, 0, 0}, r * 0.9, r * 0.6, seg, false);
  });
  // Tread grooves.
  m.Mat("black");
  for (int i = 0; i < seg; i += 2) {
    m.Push();
    m.Rot('x', 360.0 * (i + 0.5) / seg);
    m.Box(-w * 0.36, r * 0.985, -r * 0.05, w * 0.36, r * 1.004, r * 0.05);
    m.Pop();
  }
  m.Mat(rimMat);
  m.Cyl({-w / 2 - 0.012, 0, 0}, {w / 2 + 0.012, 0, 0}, r * 0.6, r * 0.6, seg);
  m.Mat("dark");
  m.Cyl({-w / 2 - 0.03, 0, 0}, {w / 2 + 0.03, 0, 0}, r * 0.2, r * 0.2, 8);
}

void JeepWheel(Model& m) {
  m.Meta("wheel_r", 0.42);
  Wheel(m, 0.42, 0.28, 16, "greenmil");
  m.Mat("metal");
  for (int i = 0; i < 5; i++) {
    double a = 2 * kPi * i / 5;
    m.Mirrored([&] { m.Cyl({0.17, 0.15 * std::cos(a), 0.15 * std::sin(a)}, {0.19, 0.15 * std::cos(a), 0.15 * std::sin(a)}, 0.018, 0.018, 6); });
  }
}

// Side panel profile of the jeep with its two wheel arches.
Poly JeepSide() {
  Poly p;
  p.push_back({-2.05, 0.55});
  for (double zc : {-1.3, 1.3}) {
    for (int i = 0; i <= 6; i++) {
      double a = kPi - kPi * i / 6;
      p.push_back({zc + 0.54 * std::cos(a), 0.47 + 0.54 * std::sin(a) * (i == 0 || i == 6 ? 0.15 : 1)});
    }
  }
  p.push_back({2.05, 0.55});
  p.push_back({2.05, 1.18});
  p.push_back({-0.78, 1.18});
  p.push_back({-0.85, 1.14});
  p.push_back({-2.0, 1.1});
  p.push_back({-2.05, 1.02});
  return p;
}

void Jeep(Model& m) {
  m.Meta("length", 4.1);
  m.Meta("width", 2);
  m.Meta("wheel_r", 0.42);
  m.Meta("seats", 4);
  m.Pt("wheel_fl", -1, 0.42, -1.3);
  m.Pt("wheel_fr", 1, 0.42, -1.3);
  m.Pt("wheel_rl", -1, 0.42, 1.3);
  m.Pt("wheel_rr", 1, 0.42, 1.3);
  m.Pt("seat0", -0.45, 0.98, -0.2);
  m.Pt("seat1", 0.45, 0.98, -0.2);
  m.Pt("seat2", -0.45, 0.98, 0.9);
  m.Pt("seat3", 0.45, 0.98, 0.9);
  m.Pt("hand_l", -0.62, 1.32, -0.7);
  m.Pt("hand_r", -0.28, 1.32, -0.7);
  m.Pt("foot_l", -0.55, 0.5, -0.95);
  m.Pt("foot_r", -0.35, 0.5, -0.95);
  // Chassis and floor.
  m.Mat("dark");
  m.Box(-0.8, 0.3, -1.95, 0.8, 0.42, 1.95);
  m.Box(-0.86, 0.42, -0.8, 0.86, 0.47, 1.98);
  // Body sides with wheel arches, hood, dash and tail.
  m.Mat("paint");
  m.Mirrored([&] { m.Extrude('x', JeepSide(), 0.85, 0.97); });
  m.Extrude('z', {{-0.85, 0.55}, {0.85, 0.55}, {0.85, 1.1}, {0.8, 1.14}, {-0.8, 1.14}, {-0.85, 1.1}}, -2.0, -0.8);
  m.Box(-0.85, 0.55, 1.92, 0.85, 1.18, 2.05);
  m.Box(-0.85, 0.9, -0.88, 0.85, 1.16, -0.78);
  // Hood bulge and grille with headlights.
  m.Box(-0.5, 1.1, -1.9, 0.5, 1.16, -0.9);
  m.Mat("black");
  m.Box(-0.6, 0.62, -2.07, 0.6, 1.04, -2.0);
  m.Mat("dark");
  for (int i = -3; i <= 3; i++) m.Box(i * 0.07 - 0.02, 0.66, -2.085, i * 0.07 + 0.02, 1.0, -2.07);
  m.Mat("glass");
  m.Mirrored([&] { m.Cyl({0.72, 0.9, -2.02}, {0.72, 0.9, -2.08}, 0.1, 0.1, 10); });
  m.Mat("lightgray");
  m.Mirrored([&] { m.Cyl({0.72, 0.9, -1.99}, {0.72, 0.9, -2.03}, 0.12, 0.12, 10); });
  // Bumpers.
  m.Mat("black");
  m.Box(-1.0, 0.45, -2.12, 1.0, 0.62, -2.02);
  m.Box(-0.95, 0.45, 2.02, 0.95, 0.6, 2.1);
  m.Mat("red");
  m.Mirrored([&] { m.Box(0.72, 0.95, 2.05, 0.85, 1.05, 2.07); });
  // Windshield frame and glass.
  m.Push();
  m.Move(0, 1.16, -0.84);
  m.Rot('x', 12);
  m.Mat("dark");
  m.Mirrored([&] { m.Box(0.8, 0, -0.03, 0.86, 0.55, 0.03); });
  m.Box(-0.86, 0.5, -0.03, 0.86, 0.56, 0.03);
  m.Box(-0.86, 0, -0.03, 0.86, 0.05, 0.03);
  m.Mat("glass");
  m.Box(-0.8, 0.05, -0.01, 0.8, 0.5, 0.01);
  m.Pop();
  // Steering column and wheel (the driver's hands hold its rim).
  m.Mat("black");
  m.Cyl({-0.45, 1.02, -0.86}, {-0.45, 1.3, -0.72}, 0.025, 0.025, 6);
  m.Push();
  m.Move(-0.45, 1.32, -0.7);
  m.Rot('x', -25);
  m.Torus(0.17, 0.018, 14, 4);
  m.Box(-0.17, -0.015, -0.01, 0.17, 0.015, 0.01);
  m.Pop();
  // Four seats under the seat points.
  for (int s = 0; s < 4; s++) {
    double x = s % 2 ? 0.45 : -0.45, z = s < 2 ? -0.2 : 0.9;
    m.Mat("fabric");
    m.Box(x - 0.22, 0.47, z - 0.25, x + 0.22, 0.8, z + 0.2);
    m.Push();
    m.Move(x, 0.8, z + 0.22);
    m.Rot('x', -10);
    m.Box(-0.21, 0, -0.05, 0.21, 0.5, 0.05);
    m.Pop();
  }
  // Roll bar and spare wheel.
  m.Mat("dark");
  m.Mirrored([&] {
    m.Cyl({0.88, 1.15, 0.4}, {0.88, 1.9, 0.4}, 0.04, 0.04, 8);
    m.Cyl({0.88, 1.9, 0.4}, {0.88, 1.15, 1.9}, 0.035, 0.035, 8);
  });
  m.Cyl({-0.88, 1.9, 0.4}, {0.88, 1.9, 0.4}, 0.04, 0.04, 8);
  m.Mat("tire");
  m.Cyl({0, 0.92, 2.1}, {0, 0.92, 2.3}, 0.34, 0.34, 12);
  m.Mat("greenmil");
  m.Cyl({0, 0.92, 2.09}, {0, 0.92, 2.31}, 0.2, 0.2, 10);
  // Jerrycan holder and an antenna.
  m.Mat("greenmil");
  m.Box(0.55, 0.6, 2.05, 0.85, 1.05, 2.2);
  m.Mat("black");
  m.Cyl({-0.9, 1.18, 1.9}, {-0.9, 3.0, 1.95}, 0.012, 0.006, 4);
}

void MotoWheel(Model& m) {
  m.Meta("wheel_r", 0.34);
  Wheel(m, 0.34, 0.12, 16, "dark");
  // Spokes and the brake disc.
  m.Mat("metal");
  for (int i = 0; i < 6; i++) {
    double a = 2 * kPi * i / 6;
    m.Cyl({0, 0, 0}, {0, 0.2 * std::cos(a), 0.2 * std::sin(a)}, 0.012, 0.012, 4);
  }
  m.Cyl({0.07, 0, 0}, {0.08, 0, 0}, 0.15, 0.15, 12);
}

void Moto(Model& m) {
  m.Pt("wheel_r", 0, 0.34, 1.38);
  m.Pt("wheel_f", 0, 0.34, -1);
  m.Pt("steer", 0, 1, -0.6);
  m.Pt("seat0", 0, 0.9, 0.45);
  m.Pt("seat1", 0, 0.92, 0.95);
  m.Pt("foot_l", -0.24, 0.3, 0.2);
  m.Pt("foot_r", 0.24, 0.3, 0.2);
  // Frame tubes from the steering head back to the rear axle.
  m.Mat("dark");
  m.Cyl({0, 0.98, -0.6}, {0, 0.86, -0.52}, 0.05, 0.05, 8);
  m.Cyl({0, 0.92, -0.54}, {0, 0.4, -0.3}, 0.03, 0.03, 6);
  m.Cyl({0, 0.92, -0.54}, {0, 0.72, 0.3}, 0.03, 0.03, 6);
  m.Mirrored([&] {
    m.Cyl({0.08, 0.68, 0.25}, {0.08, 0.7, 1.1}, 0.02, 0.02, 6);
    m.Cyl({0.09, 0.42, 0.25}, {0.09, 0.34, 1.38}, 0.025, 0.025, 6);
    m.Cyl({0.09, 0.42, 0.4}, {0.08, 0.68, 0.8}, 0.02, 0.02, 6);
  });
  // Engine block with cooling fins.
  m.Mat("dark");
  m.Box(-0.14, 0.28, -0.3, 0.14, 0.52, 0.25);
  m.Mat("metal");
  for (int i = 0; i < 4; i++) m.Box(-0.12, 0.52 + i * 0.045, -0.25, 0.12, 0.545 + i * 0.045, 0.05);
  m.Mat("black");
  m.Box(-0.16, 0.32, 0.05, 0.16, 0.48, 0.22);
  // Exhaust on the right.
  m.Mat("metal");
  m.Cyl({0.1, 0.35, -0.2}, {0.18, 0.32, 0.3}, 0.035, 0.035, 8);
  m.Cyl({0.18, 0.32, 0.3}, {0.2, 0.45, 1.35}, 0.045, 0.05, 8);
  // Tank, side covers, seat.
  m.Mat("paint");
  m.Extrude('x', {{-0.55, 0.8}, {0.15, 0.76}, {0.15, 0.9}, {0.02, 1.02}, {-0.45, 1.03}, {-0.58, 0.94}}, -0.15, 0.15);
  m.Extrude('x', {{0.2, 0.55}, {0.6, 0.6}, {0.6, 0.7}, {0.2, 0.72}}, -0.13, 0.13);
  // Seat: the rider sits at 0.75, the passenger a little higher behind.
  m.Mat("black");
  m.Extrude('x', {{0.12, 0.68}, {1.12, 0.7}, {1.16, 0.8}, {1.05, 0.82}, {0.7, 0.78}, {0.3, 0.75}, {0.12, 0.82}},
            -0.14, 0.14);
  m.Mat("dark");
  m.Box(-0.15, 0.45, -0.52, 0.15, 0.58, -0.32);
  // Rear fender over the rear wheel and the tail light.
  m.Mat("paint");
  {
    Poly arc;
    for (int i = 0; i <= 6; i++) {
      double a = kPi * (0.15 + 0.7 * i / 6);
      arc.push_back({1.38 - 0.42 * std::cos(a), 0.34 + 0.42 * std::sin(a)});
    }
    for (int i = 6; i >= 0; i--) {
      double a = kPi * (0.15 + 0.7 * i / 6);
      arc.push_back({1.38 - 0.46 * std::cos(a), 0.34 + 0.46 * std::sin(a)});
    }
    m.Extrude('x', arc, -0.08, 0.08);
  }
  m.Mat("red");
  m.Box(-0.06, 0.7, 1.64, 0.06, 0.77, 1.7);
  // Foot pegs under the foot points, passenger pegs behind.
  m.Mat("black");
  m.Cyl({-0.3, 0.3, 0.2}, {0.3, 0.3, 0.2}, 0.018, 0.018, 6);
  m.Cyl({-0.22, 0.42, 0.85}, {0.22, 0.42, 0.85}, 0.015, 0.015, 6);
}

void MotoFork(Model& m) {
  m.Pt("wheel_f", 0, -0.95, -0.6);
  m.Pt("hand_l", -0.4, 0.1, -0.02);
  m.Pt("hand_r", 0.4, 0.1, -0.02);
  // Triple clamps at the pivot and two fork legs down to the axle.
  m.Mat("dark");
  m.Box(-0.14, -0.03, -0.08, 0.14, 0.03, 0.04);
  m.Box(-0.14, -0.2, -0.19, 0.14, -0.14, -0.07);
  m.Mirrored([&] {
    m.Mat("metal");
    m.Cyl({0.11, 0.03, -0.02}, {0.11, -0.5, -0.33}, 0.026, 0.026, 8);
    m.Mat("dark");
    m.Cyl({0.11, -0.45, -0.3}, {0.11, -0.95, -0.6}, 0.034, 0.034, 8);
  });
  // Handlebar with risers and grips.
  m.Mat("metal");
  m.Mirrored([&] { m.Cyl({0.06, 0.0, -0.02}, {0.06, 0.08, -0.02}, 0.015, 0.015, 6); });
  m.Cyl({-0.32, 0.1, -0.02}, {0.32, 0.1, -0.02}, 0.014, 0.014, 6);
  m.Cyl({0.06, 0.08, -0.02}, {0.32, 0.1, -0.02}, 0.014, 0.014, 6);
  m.Cyl({-0.06, 0.08, -0.02}, {-0.32, 0.1, -0.02}, 0.014, 0.014, 6);
  m.Mat("black");
  m.Cyl({-0.44, 0.1, -0.02}, {-0.3, 0.1, -0.02}, 0.02, 0.02, 8);
  m.Cyl({0.3, 0.1, -0.02}, {0.44, 0.1, -0.02}, 0.02, 0.02, 8);
  m.Mirrored([&] { m.Box(0.18, 0.11, -0.12, 0.2, 0.12, -0.03); });
  // Headlight and gauge.
  m.Mat("paint");
  m.Cyl({0, -0.1, -0.12}, {0, -0.1, -0.22}, 0.1, 0.09, 10);
  m.Mat("glass");
  m.Cyl({0, -0.1, -0.22}, {0, -0.1, -0.235}, 0.085, 0.07, 10);
  m.Mat("black");
  m.Cyl({0, 0.04, -0.05}, {0, 0.1, -0.08}, 0.04, 0.04, 8);
  // Front fender over the wheel.
  m.Mat("paint");
  Poly arc;
  for (int i = 0; i <= 6; i++) {
    double a = kPi * (0.2 + 0.6 * i / 6);
    arc.push_back({-0.6 - 0.4 * std::cos(a), -0.95 + 0.4 * std::sin(a)});
  }
  for (int i = 6; i >= 0; i--) {
    double a = kPi * (0.2 + 0.6 * i / 6);
    arc.push_back({-0.6 - 0.44 * std::cos(a), -0.95 + 0.44 * std::sin(a)});
  }
  m.Extrude('x', arc, -0.07, 0.07);
}

void Plane(Model& m) {
  m.Meta("length", 32);
  m.Meta("span", 38);
  m.Pt("prop0_0", -6, 3.1, -2.4);
  m.Pt("prop0_1", -12.5, 3.1, -2.4);
  m.Pt("prop1_0", 6, 3.1, -2.4);
  m.Pt("prop1_1", 12.5, 3.1, -2.4);
  // Fuselage: a tube with a rounded nose and a tail that sweeps up to the fin.
  m.Mat("lightgray");
  m.Cyl({0, 2.2, 8}, {0, 2.2, -11}, 2.2, 2.2, 12);
  m.Cyl({0, 2.2, -11}, {0, 1.9, -14.5}, 2.2, 1.5, 12, false);
  m.Cyl({0, 1.9, -14.5}, {0, 1.5, -16}, 1.5, 0.45, 12);
  m.Cyl({0, 2.2, 8}, {0, 3.6, 16}, 2.2, 0.55, 12);
  // Cockpit windows and a stripe in the paint colour.
  m.Mat("glass");
  m.Push();
  m.Move(0, 3.2, -13.6);
  m.Rot('x', -28);
  m.Box(-1.1, -0.05, -0.6, 1.1, 0.12, 0.6);
  m.Pop();
  m.Mat("paint");
  m.Mirrored([&] { m.Box(2.14, 2.0, -10, 2.22, 2.5, 7); });
  // Belly fairings with the landing gear.
  m.Mat("dark");
  m.Mirrored([&] { m.Box(1.6, 0.05, -2.5, 2.6, 1.2, 3.0); });
  m.Mat("tire");
  m.Mirrored([&] { m.Cyl({2.0, 0.45, -1.0}, {2.5, 0.45, -1.0}, 0.45, 0.45, 10); m.Cyl({2.0, 0.45, 1.4}, {2.5, 0.45, 1.4}, 0.45, 0.45, 10); });
  m.Cyl({-0.25, 0.4, -12}, {0.25, 0.4, -12}, 0.4, 0.4, 10);
  m.Mat("dark");
  m.Cyl({0, 0.4, -12}, {0, 1.2, -12}, 0.12, 0.12, 6);
  // High wing: tapered planform, a little thicker at the root.
  m.Mat("lightgray");
  m.Extrude('y', {{-19, -2.6}, {-19, -0.6}, {0, 1.0}, {19, -0.6}, {19, -2.6}, {0, -3.6}}, 4.1, 4.6);
  m.Mat("dark");
  m.Box(-2.0, 4.4, -3.4, 2.0, 4.9, 1.2);
  // Four engine nacelles with the propeller hubs at their fronts.
  for (double x : {-12.5, -6.0, 6.0, 12.5}) {
    m.Mat("lightgray");
    m.Cyl({x, 3.1, 1.8}, {x, 3.1, -1.9}, 0.75, 0.75, 10);
    m.Cyl({x, 3.1, 1.8}, {x, 3.4, 3.2}, 0.75, 0.3, 10);
    m.Box(x - 0.4, 3.5, -1.2, x + 0.4, 4.2, 1.5);
    m.Mat("black");
    m.Cyl({x, 3.1, -1.9}, {x, 3.1, -2.2}, 0.62, 0.62, 10);
  }
  // Tailplane and fin with a paint band.
  m.Mat("lightgray");
  m.Extrude('y', {{-7.2, 14.2}, {-7.2, 15.6}, {7.2, 15.6}, {7.2, 14.2}, {0, 11.8}}, 3.75, 4.05);
  m.Extrude('x', {{10.5, 3.4}, {13.8, 10.4}, {15.8, 10.4}, {16.2, 3.8}}, -0.18, 0.18);
  m.Mat("paint");
  m.Extrude('x', {{12.9, 8.5}, {13.8, 10.4}, {15.8, 10.4}, {15.95, 8.5}}, -0.2, 0.2);
}

void PlaneProp(Model& m) {
  // Spinner along -z and four blades in the xy plane.
  m.Mat("dark");
  m.Cyl({0, 0, 0.1}, {0, 0, -0.2}, 0.35, 0.35, 10);
  m.Cyl({0, 0, -0.2}, {0, 0, -0.75}, 0.35, 0, 10);
  for (int i = 0; i < 4; i++) {
    m.Push();
    m.Rot('z', 45 + 90 * i);
    m.Rot('y', 14);
    m.Mat("black");
    m.Extrude('z', {{0.2, -0.12}, {1.6, -0.14}, {1.95, -0.08}, {1.95, 0.08}, {1.6, 0.12}, {0.2, 0.12}}, -0.03, 0.03);
    m.Mat("yellow");
    m.Extrude('z', {{1.95, -0.08}, {2.1, -0.06}, {2.1, 0.06}, {1.95, 0.08}}, -0.03, 0.03);
    m.Pop();
  }
}

void Chute(Model& m) {
  m.Meta("radius", 3.4);
  // Canopy of 12 gores in two colours: a shallow dome with a turned-down skirt.
  const int seg = 12, rings = 4;
  auto at = [&](int i, int k) -> V3 {
    double lat = (10.0 + 80.0 * k / rings) * kPi / 180;
    double lon = 2 * kPi * i / seg;
    return {3.3 * std::cos(lat) * std::cos(lon), 0.3 + 1.5 * std::sin(lat), 3.3 * std::cos(lat) * std::sin(lon)};
  };
  for (int i = 0; i < seg; i++) {
    m.Mat(i % 2 ? "white" : "paint");
    for (int k = 0; k < rings; k++) {
      V3 a = at(i, k), b = at(i + 1, k), c = at(i + 1, k + 1), d = at(i, k + 1);
      V3 out = (a + c) * 0.5 - V3{0, -1, 0};
      m.Tri(a, b, c, out);
      if (k < rings - 1) m.Tri(a, c, d, out);
    }
    double l0 = 2 * kPi * i / seg, l1 = 2 * kPi * (i + 1) / seg;
    V3 t0 = at(i, 0), t1 = at(i + 1, 0);
    V3 b0{3.4 * std::cos(l0), 0, 3.4 * std::sin(l0)}, b1{3.4 * std::cos(l1), 0, 3.4 * std::sin(l1)};
    m.Quad(t0, t1, b1, b0, (t0 + b1) * 0.5);
  }
  // Suspension lines from the skirt down to the two risers at the harness.
  m.Mat("lightgray");
  for (int i = 0; i < seg; i++) {
    double l = 2 * kPi * i / seg;
    double side = std::cos(l) >= 0 ? 0.18 : -0.18;
    m.Cyl({3.35 * std::cos(l), 0, 3.35 * std::sin(l)}, {side, -3.3, 0}, 0.015, 0.015, 3);
  }
  m.Mat("black");
  m.Mirrored([&] { m.Cyl({0.18, -3.3, 0}, {0.22, -3.85, 0}, 0.025, 0.025, 4); });
}

// ---- Characters ----------------------------------------------------------------------

void CharHead(Model& m) {
  // Neck, face, helmet with a rim, goggles on the helmet, eyes and nose.
  m.Mat("flesh");
  m.Cyl({0, -0.01, 0}, {0, 0.09, 0.005}, 0.055, 0.05, 8);
  m.Ellipsoid({0, 0.17, -0.005}, {0.09, 0.11, 0.1}, 10, 6);
  m.Box(-0.012, 0.14, -0.115, 0.012, 0.18, -0.09);
  m.Mat("black");
  m.Mirrored([&] { m.Box(0.02, 0.175, -0.103, 0.05, 0.19, -0.085); });
  m.Mat("team2");
  m.Ellipsoid({0, 0.2, 0}, {0.112, 0.11, 0.122}, 10, 4, 0, 90);
  m.Ellipsoid({0, 0.2, 0}, {0.118, 0.02, 0.128}, 10, 2, -90, 0);
  m.Mat("black");
  m.Box(-0.1, 0.225, -0.125, 0.1, 0.25, -0.1);
  m.Mat("glass");
  m.Mirrored([&] { m.Box(0.015, 0.228, -0.13, 0.07, 0.248, -0.12); });
  m.Mat("black");
  m.Mirrored([&] { m.Box(0.1, 0.1, -0.015, 0.108, 0.2, 0.015); });
}

void CharTorso(Model& m) {
  m.Meta("shoulder_x", 0.235);
  m.Meta("shoulder_y", 0.55);
  m.Meta("hip_x", 0.1);
  // Pelvis and belt.
  m.Mat("team2");
  m.Extrude('z', {{-0.15, -0.07}, {0.15, -0.07}, {0.16, 0.1}, {-0.16, 0.1}}, -0.1, 0.1);
  m.Mat("black");
  m.Box(-0.165, 0.08, -0.108, 0.165, 0.12, 0.108);
  m.Mat("metal");
  m.Box(-0.025, 0.085, -0.112, 0.025, 0.115, -0.106);
  // Chest widening to the shoulders.
  m.Mat("team");
  m.Extrude('z', {{-0.15, 0.1}, {0.15, 0.1}, {0.2, 0.4}, {0.22, 0.54}, {0.16, 0.6}, {-0.16, 0.6}, {-0.22, 0.54}, {-0.2, 0.4}},
            -0.1, 0.1);
  m.Mirrored([&] { m.Ellipsoid({0.215, 0.54, 0}, {0.065, 0.06, 0.08}, 8, 4); });
  // Vest with pouches and collar.
  m.Mat("team2");
  m.Extrude('z', {{-0.17, 0.14}, {0.17, 0.14}, {0.19, 0.42}, {0.12, 0.52}, {-0.12, 0.52}, {-0.19, 0.42}}, -0.125, 0.125);
  m.Mirrored([&] { m.Box(0.08, 0.45, -0.1, 0.13, 0.6, 0.1); });
  for (int i = -1; i <= 1; i++) {
    m.Mat("team2");
    m.Box(i * 0.09 - 0.035, 0.17, -0.15, i * 0.09 + 0.035, 0.3, -0.125);
    m.Mat("black");
    m.Box(i * 0.09 - 0.037, 0.28, -0.155, i * 0.09 + 0.037, 0.3, -0.125);
  }
  m.Mat("black");
  m.Box(-0.12, 0.2, 0.125, 0.12, 0.45, 0.17);
  m.Mat("flesh");
  m.Cyl({0, 0.58, 0}, {0, 0.62, 0}, 0.06, 0.055, 8);
}

// Arm and leg parts hang from their joint at the origin along -y; `side` is -1 for the
// left part and +1 for the right, which only moves the small details.
void CharUpper(Model& m, int side) {
  m.Meta("len", 0.29);
  m.Mat("team");
  m.Ellipsoid({0, -0.01, 0}, {0.062, 0.06, 0.062}, 8, 4);
  m.Cyl({0, -0.02, 0}, {0, -0.29, 0}, 0.058, 0.048, 8);
  m.Mat("team2");
  m.Box(side * 0.045, -0.12, -0.04, side * 0.064, -0.05, 0.04);
  m.Mat("team");
  m.Ellipsoid({0, -0.29, 0}, {0.048, 0.03, 0.048}, 8, 2);
}

void CharFore(Model& m, int side) {
  m.Meta("len", 0.3);
  m.Meta("hand_off", 0.285);
  m.Mat("team");
  m.Cyl({0, 0.01, 0}, {0, -0.2, 0}, 0.048, 0.042, 8);
  m.Mat("team2");
  m.Cyl({0, -0.18, 0}, {0, -0.23, 0}, 0.046, 0.044, 8);
  // Gloved hand around the hand point.
  m.Mat("black");
  m.BoxC(0, -0.277, -0.005, 0.055, 0.09, 0.08);
  m.BoxC(-side * 0.032, -0.26, -0.03, 0.022, 0.05, 0.03);
  m.Mat("flesh");
  m.Cyl({0, -0.23, 0}, {0, -0.25, 0}, 0.036, 0.036, 8);
}

void CharThigh(Model& m, int side) {
  m.Meta("len", 0.46);
  m.Mat("team2");
  m.Ellipsoid({0, 0, 0}, {0.085, 0.06, 0.085}, 8, 4);
  m.Cyl({0, 0, 0}, {0, -0.44, 0}, 0.085, 0.064, 8);
  // Side pocket and knee pad.
  m.Box(side * 0.07, -0.26, -0.05, side * 0.095, -0.14, 0.05);
  m.Mat("black");
  m.Box(-0.05, -0.47, -0.085, 0.05, -0.38, -0.055);
}

void CharShin(Model& m, int side) {
  m.Meta("len", 0.46);
  m.Meta("foot_len", 0.12);
  m.Mat("team2");
  m.Cyl({0, 0.02, 0}, {0, -0.34, 0}, 0.064, 0.05, 8);
  // Boot, with the toe pointing forward along -z.
  m.Mat("black");
  m.Cyl({0, -0.32, 0}, {0, -0.46, 0}, 0.056, 0.056, 8);
  m.Side({{0.055, -0.515}, {-0.12, -0.515}, {-0.125, -0.48}, {-0.09, -0.45}, {0.0, -0.43}, {0.055, -0.44}}, 0.095);
  m.Mat("dark");
  m.Side({{0.06, -0.52}, {-0.125, -0.52}, {-0.125, -0.505}, {0.06, -0.505}}, 0.1);
  m.Mat("team2");
  m.Box(side * 0.045, -0.3, -0.02, side * 0.062, -0.2, 0.02);
}

// ---- Catalogue order -----------------------------------------------------------------

std::vector<Entry> Catalogue() {
  std::vector<Entry> e;
  const Builder guns[kGunCount] = {Gun00, Gun01, Gun02, Gun03, Gun04, Gun05, Gun06, Gun07,
                                   Gun08, Gun09, Gun10, Gun11, Gun12, Gun13, Gun14, Gun15};
  static char names[kGunCount][8];
  for (int i = 0; i < kGunCount; i++) {
    std::snprintf(names[i], sizeof names[i], "gun_%02d", i);
    e.push_back({names[i], kGuns[i].name, guns[i], true});
  }
  AddProps(e);
  AddBuildings(e);
  AddSetPieces(e);
  e.push_back({"item_ammo", "Cephane", ItemAmmo, false});
  e.push_back({"item_armor", "Zirh yelek", ItemArmor, false});
  e.push_back({"item_bandage", "Sargi bezi", ItemBandage, false});
  e.push_back({"item_helmet", "Kask", ItemHelmet, false});
  e.push_back({"item_medkit", "Ilk yardim cantasi", ItemMedkit, false});
  e.push_back({"jeep", "Cip", Jeep, false});
  e.push_back({"jeep_wheel", "Cip tekerlegi", JeepWheel, false});
  e.push_back({"moto", "Motosiklet", Moto, false});
  e.push_back({"moto_fork", "Motosiklet catali ve gidon", MotoFork, false});
  e.push_back({"moto_wheel", "Motosiklet tekerlegi", MotoWheel, false});
  e.push_back({"plane", "Kargo ucagi", Plane, false});
  e.push_back({"plane_prop", "Ucak pervanesi", PlaneProp, false});
  e.push_back({"chute", "Parasut", Chute, false});
  e.push_back({"char_head", "Karakter kafasi", CharHead, false});
  e.push_back({"char_torso", "Karakter govdesi", CharTorso, false});
  e.push_back({"char_upper_l", "Sol ust kol", [](Model& m) { CharUpper(m, -1); }, false});
  e.push_back({"char_upper_r", "Sag ust kol", [](Model& m) { CharUpper(m, 1); }, false});
  e.push_back({"char_fore_l", "Sol on kol", [](Model& m) { CharFore(m, -1); }, false});
  e.push_back({"char_fore_r", "Sag on kol", [](Model& m) { CharFore(m, 1); }, false});
  e.push_back({"char_thigh_l", "Sol uyluk", [](Model& m) { CharThigh(m, -1); }, false});
  e.push_back({"char_thigh_r", "Sag uyluk", [](Model& m) { CharThigh(m, 1); }, false});
  e.push_back({"char_shin_l", "Sol baldir", [](Model& m) { CharShin(m, -1); }, false});
  e.push_back({"char_shin_r", "Sag baldir", [](Model& m) { CharShin(m, 1); }, false});
  return e;
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modelgen <assets/models folder>\n");
    return 2;
  }
  std::string dir = argv[1];
  std::string index = "# Kestrune model pack, in pack order\n";
  bool verbose = std::getenv("MODELGEN_VERBOSE") != nullptr;
  for (const Entry& e : Catalogue()) {
    Model m(e.name, e.title, e.weapon);
    e.build(m);
    if (!WriteText(dir + "/" + e.name + ".obj", m.Text())) {
      std::fprintf(stderr, "modelgen: cannot write %s/%s.obj\n", dir.c_str(), e.name);
      return 1;
    }
    if (verbose) std::printf("%-14s %5d triangles\n", e.name, m.Triangles());
    index += std::string(e.name) + "\n";
  }
  if (!WriteText(dir + "/index.txt", index)) {
    std::fprintf(stderr, "modelgen: cannot write %s/index.txt\n", dir.c_str());
    return 1;
  }
  return 0;
}
