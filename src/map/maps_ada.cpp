// Kestrune's battle-royale island, Ada: roads, towns, forests, loot and vehicle spots.
#include <cmath>
#include <vector>

#include "map/maps_common.h"

using mapgen::G;

namespace {

constexpr float kPi = 3.14159265358979f;

// A building followed by its loot (tier, items); the search radius follows its size.
void House(G& g, const char* model, float x, float z, float yawDeg, uint8_t tier, int items) {
  Place(g, model, x, z, yawDeg);
  float hx, hz;
  ModelFootprint(model, hx, hz);
  // The search radius is 0.7 of the smaller half extent, at least 0.5 m. Example: half extents 6
  // and 4 give 2.8 m. Each House call draws from the shared generator, so reordering calls moves
  // the loot.
  g.loot(x, z, tier, items, std::fmax(0.5f, std::fmin(hx, hz) * 0.7f));
}

// A road: drawn on the ground and kept free of scattered props.
void Road(G& g, float x0, float z0, float x1, float z1) {
  // Positional Patch fields: palette 3, pattern 255, no ellipse, grey colour. The reserve grows
  // the road by 1 m on every side.
  g.m.patches.push_back({x0, z0, x1, z1, 3, 255, 0, 92, 92, 96});
  g.reserve(x0 - 1, z0 - 1, x1 + 1, z1 + 1);
}

void Region(Map& m, float x0, float z0, float x1, float z1, uint8_t palette, uint8_t r, uint8_t gr,
            uint8_t b) {
  // Region patches are ellipses inscribed in their rectangles, with the pattern left to the
  // palette entry.
  m.patches.push_back({x0, z0, x1, z1, palette, 255, 1, r, gr, b});
}

// Scatter picks entries uniformly by index, so listing the pine three times makes about three
// picks in four pines.
const std::vector<const char*> kForest = {"tree_pine", "tree_pine", "tree_oak", "tree_pine"};

}  // namespace

void BuildAda(Map& m) {
  // Fields follow MapLook's order: key, horizon, zenith, fog colour, fog density 0.55, clouds
  // 0.75, night 0, sun colour, ambient, sun direction, palette variants and palette.
  static const MapLook look = {"island", {190, 214, 232}, {70, 126, 214}, {0.745f, 0.839f, 0.910f},
                               0.55f, 0.75f, 0, {1.0f, 0.94f, 0.82f}, {0.4f, 0.43f, 0.5f},
                               {0.45f, 0.8f, 0.35f}, {8, 11, 14, 9},
                               {{226, 208, 160}, {220, 214, 200}, {150, 110, 70}, {150, 150, 146}}};
  ApplyLook(m, look);
  SetBounds(m, -300, 300, -300, 300);
  m.islandRadius = 286;
  // A fixed seed rebuilds the same island each time, as long as the order of generator calls stays
  // the same.
  G g(m, 8085);
  // Scatter stays on the grass, leaving the beach inside the ring open.
  g.keepInside = 258;

  // Nothing leaves the island: 600 invisible boxes on a circle of 284 m.
  for (int k = 0; k < 600; k++) {
    // The circumference is 2π·284 ≈ 1784 m, so the 600 centres sit about 2.97 m apart. Each box is
    // 4.4 m wide, so neighbours overlap by about 1.4 m and leave no gap.
    const float a = 2 * kPi * static_cast<float>(k) / 600.0f;
    const float cx = 284 * std::cos(a), cz = 284 * std::sin(a);
    InvisibleBox(m, cx - 2.2f, cz - 2.2f, cx + 2.2f, cz + 2.2f, 6);
  }
  // Players normally arrive from the aircraft; these starts are shared by both teams.
  const float starts[4][2] = {{-6, -6}, {-2, 6}, {2, -6}, {6, 6}};
  // Both teams get the same four points.
  for (int team = 0; team < 2; team++)
    for (const auto& s : starts) m.spawns[team].push_back({{s[0], 0, s[1]}, 0});
  // The starts were appended before any scatter, and these 6 m squares keep them clear of props.
  for (const auto& s : starts) g.reserve(s[0] - 3, s[1] - 3, s[0] + 3, s[1] + 3);

  // Regions: grass over most of the island, farm fields, the airbase apron, the docks.
  Region(m, -262, -262, 262, 262, 0, 104, 142, 74);
  Region(m, -200, -200, -100, -100, 2, 150, 128, 80);
  Region(m, -210, 100, -100, 215, 3, 150, 150, 146);
  Region(m, 95, 95, 215, 215, 3, 160, 158, 150);
  Region(m, 95, -215, 215, -95, 3, 140, 140, 138);
  // Roads: the cross, the central square, the ring and a few branches.
  Road(g, -4, -240, 4, 240);
  Road(g, -240, -4, 240, 4);
  Road(g, -20, -20, 20, 20);
  Road(g, 0, -154, 150, -146);
  Road(g, 146, -154, 154, 0);
  Road(g, -150, -154, 0, -146);
  Road(g, -150, 146, 0, 154);
  Road(g, -154, 4, -146, 150);
  Road(g, 0, 146, 150, 154);
  Road(g, 146, 0, 154, 150);
  Road(g, -154, -150, -146, -4);
  Road(g, 0, 126, 176, 134);
  Road(g, 172, 126, 180, 182);
  Road(g, 80, 60, 88, 130);

  // Central town.
  House(g, "church", 0, -42, 0, 1, 3);
  House(g, "house_big", -40, 62, 0, 1, 3);
  House(g, "house_big", 40, 62, 0, 1, 3);
  House(g, "garage", 66, 6, 90, 0, 1);
  House(g, "garage", -66, -8, 90, 0, 1);
  House(g, "gas_station", 52, 100, 0, 1, 2);
  // North-east docks.
  House(g, "warehouse", 130, 190, 0, 2, 5);
  House(g, "warehouse", 160, 118, 90, 2, 5);
  House(g, "house_big", 108, 180, 90, 1, 3);
  House(g, "cabin", 190, 120, 0, 1, 2);
  House(g, "water_tower", 100, 140, 0, 0, 1);
  House(g, "radar_dish", 176, 210, 0, 0, 1);
  // South-east refinery.
  House(g, "dist_tower", 175, -120, 0, 1, 1);
  House(g, "dist_tower", 195, -120, 0, 1, 1);
  House(g, "dist_tower", 185, -190, 0, 1, 1);
  House(g, "flare_stack", 210, -150, 0, 1, 1);
  House(g, "chimney", 110, -120, 0, 1, 1);
  House(g, "warehouse", 130, -120, 0, 2, 5);
  House(g, "garage", 190, -170, 0, 1, 2);
  House(g, "house_big", 205, -120, 90, 2, 3);
  House(g, "bunker", 112, -150, 90, 2, 2);
  // South-west farm and castle ruin.
  House(g, "keep", -150, -165, 0, 2, 3);
  House(g, "house_small", -168, -130, 0, 1, 2);
  House(g, "barn", -134, -128, 0, 1, 3);
  House(g, "well", -150, -150, 0, 0, 1);
  // North-west airbase, fenced with gates on both lines.
  House(g, "hangar", -170, 190, 0, 2, 6);
  House(g, "hangar", -130, 190, 0, 2, 6);
  House(g, "bunker", -190, 130, 0, 2, 3);
  House(g, "bunker", -120, 125, 0, 2, 3);
  House(g, "bunker", -150, 118, 0, 2, 3);
  House(g, "house_big", -185, 160, 90, 2, 4);
  House(g, "watchtower", -110, 110, 0, 0, 1);
  House(g, "watchtower", -110, 200, 0, 0, 1);
  House(g, "radar_dish", -150, 160, 0, 0, 1);
  House(g, "antenna", -135, 150, 0, 0, 1);
  House(g, "generator", -128, 165, 0, 0, 1);
  // Pieces sit 4.2 m apart from x = -206 to -109.4 along z = 104. Skipping indices 11 to 13 drops
  // three pieces, opening the gate between about x = -164 and -147.
  for (int i = 0; i < 24; i++) {
    const float x = -206 + 4.2f * static_cast<float>(i);
    if (i >= 11 && i <= 13) continue;  // gate
    Place(g, "fence_wire", x, 104, 0);
  }
  // The west line runs along x = -104 from z = 108 to 204.6. Indices 9 to 11 (z 145.8 to 154.2)
  // are left out as the gate.
  for (int i = 0; i < 24; i++) {
    const float z = 108 + 4.2f * static_cast<float>(i);
    if (i >= 9 && i <= 11) continue;  // gate
    Place(g, "fence_wire", -104, z, 90);
  }
  // North village.
  House(g, "barn", -30, 205, 90, 1, 3);
  House(g, "barn", 30, 210, 90, 1, 3);
  House(g, "house_small", -8, 182, 0, 0, 2);
  House(g, "house_big", 14, 232, 0, 1, 3);
  House(g, "silo", -52, 214, 0, 0, 1);
  House(g, "well", 0, 214, 0, 0, 1);
  // South village.
  House(g, "house_small", -20, -190, 0, 0, 2);
  House(g, "house_small", 22, -196, 0, 0, 2);
  House(g, "cabin", 0, -212, 0, 1, 2);
  House(g, "house_big", 40, -180, 90, 1, 3);
  House(g, "shop", -40, -180, 0, 1, 2);
  // West hamlet.
  House(g, "house_small", -110, 40, 90, 0, 2);
  House(g, "house_small", -110, 70, 90, 0, 2);
  House(g, "cabin", -96, 56, 0, 1, 2);
  House(g, "barn", -128, 52, 0, 1, 2);
  // Scattered houses.
  House(g, "cabin", -205, -10, 0, 0, 2);
  House(g, "cabin", -200, 24, 90, 0, 2);
  House(g, "cabin", 130, -38, 0, 0, 2);
  House(g, "cabin", 134, 38, 0, 0, 2);
  House(g, "house_small", 200, 56, 0, 0, 2);
  House(g, "house_small", 200, -60, 0, 0, 2);
  House(g, "house_small", 100, 60, 0, 0, 2);
  House(g, "house_small", 118, 82, 90, 0, 2);
  House(g, "house_small", -110, -100, 90, 0, 2);
  House(g, "house_small", 90, -90, 0, 0, 2);
  House(g, "garage", 100, 100, 0, 0, 1);
  House(g, "house_big", -90, -80, 0, 1, 3);

  // Clutter, then the forests, then whatever fills the rest.
  g.scatter({"barrel", "crate_wood", "pallet", "tire_stack", "barrier"}, 60, 108, 108, 200, 200, 3, kMargin,
            0.9f, 1.1f, true, kTries);
  g.scatter({"barrel", "crate_wood", "generator", "tank_h", "pipe_long", "barrier"}, 50, 102, -202, 202, -102,
            3.2f, kMargin, 0.9f, 1.1f, false, kTries);
  g.scatter({"crate_mil", "barrel", "crate_mil", "barrel_stack"}, 30, -202, 108, -108, 202, 3, kMargin, 0.9f,
            1.1f, false, kTries);
  g.scatter({"crate_wood", "barrel", "sandbags", "tent"}, 90, -270, -270, 270, 270, 12, kMargin, 0.9f, 1.1f,
            true, kTries);
  // Forest trees keep 3.5 m from footprints and roads and sit at least 7 m from each other's
  // circles.
  g.scatter(kForest, 900, -250, -230, -50, 100, 7, 3.5f, 0.9f, 1.4f, true, kTries);
  g.scatter(kForest, 500, -90, -250, 120, -160, 7, 3.5f, 0.9f, 1.4f, true, kTries);
  g.scatter(kForest, 500, 40, 30, 250, 130, 7, 3.5f, 0.9f, 1.4f, true, kTries);
  g.scatter(kForest, 350, 40, 170, 250, 250, 7, 3.5f, 0.9f, 1.4f, false, kTries);
  g.scatter(kForest, 400, -100, -100, 100, 100, 9, 4, 0.9f, 1.3f, true, kTries);
  g.scatter({"tree_oak", "tree_pine", "bush"}, 380, -270, -270, 270, 270, 8, kMargin, 0.8f, 1.3f, true, kTries);
  g.scatter({"rock_a", "rock_b", "bush"}, 130, -270, -270, 270, 270, 6, kMargin, 0.8f, 1.8f, true, kTries);
  g.scatter({"tree_dead", "rock_a", "bush"}, 30, -270, -270, 270, 270, 12, kMargin, 0.8f, 1.3f, true, kTries);

  // Vehicle spots (kind 0 car, 1 motorbike).
  struct Spot {
    float x, z;
    uint8_t kind;
    float yaw;
  };
  // Vehicle yaw is in radians, h being a quarter turn, unlike the degree yaws given to buildings.
  const float h = kPi / 2;
  const Spot spots[24] = {
      {58, 90, 0, 0},     {46, 94, 1, h},     {150, 134, 0, 0},  {170, 135, 0, 0},  {120, 130, 1, 0},
      {150, -142, 0, h},  {130, -142, 1, h},  {-110, -150, 0, h}, {-140, 150, 0, 0}, {-160, 150, 0, 0},
      {-180, 150, 1, 0},  {8, 160, 0, h},     {-20, 168, 1, 0},  {10, -170, 0, h},  {-100, 30, 0, h},
      {124, 4, 1, 0},     {104, 40, 0, 0},    {-60, -110, 0, 0}, {100, -50, 0, 0},  {-100, 100, 1, 0},
      {40, -20, 0, h},    {-20, 100, 0, 0},   {20, -100, 1, h},  {-80, -40, 1, 0},
  };
  // These spots ignore footprints and boxes; each is stored exactly as listed.
  for (const Spot& s : spots) m.vehicleSpawns.push_back({{s.x, 0, s.z}, s.yaw, s.kind});
}
