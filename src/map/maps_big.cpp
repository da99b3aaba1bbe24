// Kestrune's large maps built around placed models: Kale, Rafineri, Liman and Orman Kampı.
#include <cmath>
#include <vector>

#include "map/builder.h"
#include "map/maps_common.h"
#include "map/mapgen.h"

using mapgen::G;

namespace {

constexpr float kPi = 3.14159265358979f;

// The oak appears twice, so about half the picks are oaks and a quarter each pines and bushes.
const std::vector<const char*> kTreesAndBushes = {"tree_oak", "tree_pine", "tree_oak", "bush"};
const std::vector<const char*> kRocksAndBushes = {"rock_a", "rock_b", "bush"};

// The castle in the countryside.
void BuildKale(Map& m) {
  static const MapLook look = {"castle", {176, 200, 226}, {82, 130, 205}, {0.690f, 0.784f, 0.886f},
                               0.7f, 0.7f, 0, {1.0f, 0.93f, 0.8f}, {0.4f, 0.43f, 0.5f},
                               {0.45f, 0.8f, 0.35f}, {21, 7, 14, 7},
                               {{120, 165, 90}, {170, 168, 160}, {150, 110, 70}, {160, 156, 148}}};
  ApplyLook(m, look);
  SetBounds(m, -120, 120, -120, 120);
  G g(m, 4041);
  // Invisible 10 m walls go just outside the bounds of ±120.
  g.outerWall(10);
  LineSpawns(g, 0, -28, 28, 108, 0);
  LineSpawns(g, 1, -26, 26, -22, kPi);

  // Walls: 8 m segments, gaps left for the gates.
  for (float x : {12.f, 20.f, 28.f, 36.f}) {
    Place(g, "wall_stone", -x, 30, 0);
    Place(g, "wall_stone", x, 30, 0);
  }
  // The south wall has ten pieces from x = -36 to 36 along z = -50.
  for (int i = 0; i < 10; i++) Place(g, "wall_stone", -36.0f + 8.0f * static_cast<float>(i), -50, 0);
  // Side wall pieces skip z -14 to -6, where the side gate arches stand at z = -10.
  for (float z : {-46.f, -38.f, -30.f, -22.f, 2.f, 10.f, 18.f, 26.f}) {
    Place(g, "wall_stone", -40, z, 90);
    Place(g, "wall_stone", 40, z, 90);
  }
  Place(g, "gate_arch", 0, 30, 0, 1.333f);
  Place(g, "gate_arch", -40, -10, 90);
  Place(g, "gate_arch", 40, -10, 90);
  for (float x : {-40.f, 40.f}) {
    Place(g, "tower_round", x, -50, 0);
    Place(g, "tower_round", x, 30, 0);
  }
  Place(g, "tower_round", -8, 30, 0);
  Place(g, "tower_round", 8, 30, 0);
  Place(g, "keep", 0, -40, 0);
  for (float x : {-26.f, -16.f, -6.f, 4.f, 14.f, 24.f}) Place(g, "stall", x, 12, 180);
  Place(g, "well", 0, -4, 0);
  Place(g, "house_small", -30, -34, 0);
  Place(g, "house_small", 30, -34, 0);
  Place(g, "barn", -28, -12, 90);
  Place(g, "house_big", 26, -14, 0);
  Place(g, "cabin", 28, 18, 0);
  Place(g, "cabin", -22, 20, 0);

  // Courtyard clutter, kept off the north gate's approach, the boxes and the spawn line.
  static const char* const kClutter[6] = {"crate_wood", "barrel", "crate_stack", "hay_bale", "barrel_stack", "crate_mil"};
  // Each of the 22 iterations tries one point; any rejected point is simply dropped, so fewer
  // items may appear. Points land in x -36..36 and z -30..26. The overlap test sees only the boxes
  // placed so far, which are the walls and buildings above.
  for (int i = 0; i < 22; i++) {
    const float x = -36 + 72 * g.u();
    const float z = -30 + 56 * g.u();
    // This keeps the lane inside the north gate clear: |x| < 10 with z > 20.
    if (std::fabs(x) < 10 && z > 20) continue;
    if (g.overlaps({x, 0.1f, z}, 1.2f, 0.8f)) continue;
    if (InSpawnArea(m, x, z, 1.2f)) continue;
    const float yaw = 360 * g.u();
    // The yaw draw comes before the model draw. Swapping them changes every later draw of this
    // map.
    m.AddProp(kClutter[g.step() % 6], x, z, yaw, 1, 0);
  }
  // Nothing grows inside the castle.
  g.reserve(-40, -50, 40, 30);

  Place(g, "watchtower", -70, 20, 0);
  Place(g, "watchtower", 70, 20, 0);
  Place(g, "watchtower", -62, -70, 0);
  Place(g, "watchtower", 62, -70, 0);
  Place(g, "house_small", -88, 40, 90);
  Place(g, "house_big", -88, 66, 0);
  Place(g, "barn", -100, 90, 0);
  Place(g, "cabin", -70, 84, 90);
  Place(g, "well", -76, 62, 0);
  Place(g, "house_small", 88, 40, 270);
  Place(g, "shop", 90, 70, 0);
  Place(g, "garage", 76, 92, 0);
  Place(g, "cabin", 100, 100, 180);
  Place(g, "well", 70, 60, 0);
  for (int i = 0; i < 6; i++) {
    Place(g, "fence_wood", -108 + 4.2f * static_cast<float>(i), 52, 0);
    Place(g, "fence_wood", 84 + 4.2f * static_cast<float>(i), 52, 0);
  }
  Place(g, "ruin_a", 60, -90, 20);
  Place(g, "ruin_b", -60, -96, 70);
  Place(g, "ruin_a", -98, -40, 100);
  Place(g, "ruin_b", 100, -50, 0);
  const float bagX[6] = {-12, -7, -2, 3, 8, 13};
  // Sandbags alternate between -10° and +10°.
  for (int i = 0; i < 6; i++) Place(g, "sandbags", bagX[i], 44, i % 2 ? 10.f : -10.f);
  const float lamps[7][2] = {{-6, 33}, {6, 33}, {-36, -10}, {36, -10}, {0, -10}, {-20, -45}, {20, -45}};
  for (const auto& l : lamps) {
    Place(g, "lamp_post", l[0], l[1], 0);
    // Each light sits 1 m east of its post, 5.2 m up, with radius 14.
    m.lights.push_back({{l[0] + 1, 5.2f, l[1]}, {1.0f, 0.78f, 0.5f}, 14});
  }

  g.scatter(kTreesAndBushes, 380, -116, -116, 116, 116, 6, 3.5f, 0.85f, 1.25f, false, kTries);
  g.scatter(kRocksAndBushes, 60, -116, -116, 116, 116, 5, kMargin, 0.8f, 1.5f, false, kTries);
  g.scatter(kRocksAndBushes, 14, -116, -116, 116, 116, 8, kMargin, 0.85f, 1.2f, false, kTries);
}

// The industrial plant at night.
void BuildRafineri(Map& m) {
  // This look has night = 1, a dark sky and fog density 1.6.
  static const MapLook look = {"refinery", {28, 34, 56}, {6, 10, 28}, {0.110f, 0.133f, 0.220f},
                               1.6f, 0.3f, 1, {0.3f, 0.38f, 0.62f}, {0.2f, 0.23f, 0.34f},
                               {-0.3f, 0.85f, 0.4f}, {20, 9, 19, 16},
                               {{92, 94, 100}, {150, 150, 148}, {170, 120, 70}, {130, 134, 140}}};
  ApplyLook(m, look);
  SetBounds(m, -120, 120, -120, 120);
  G g(m, 5052);
  g.outerWall(12);
  // On each side, 54 pieces 4.2 m apart run from -112 to 110.6, just inside the outer wall.
  for (int i = 0; i < 54; i++) {
    const float t = -112 + 4.2f * static_cast<float>(i);
    Place(g, "fence_wire", t, -116, 0);
    Place(g, "fence_wire", t, 116, 0);
    Place(g, "fence_wire", -116, t, 90);
    Place(g, "fence_wire", 116, t, 90);
  }
  LineSpawns(g, 0, -32, 32, 108, 0);
  LineSpawns(g, 1, -32, 32, -108, kPi);

  for (float x : {-45.f, 45.f}) {
    // bld records the footprints of the tanks (half extents 7.4) and towers, so nearFootprint and
    // scatter avoid them. The extra tank sits at x = ±90.
    for (float z : {-60.f, -30.f, 40.f}) g.bld("tank_big", x, z, 0, 7.4f, 7.4f);
    g.bld("tank_big", x * 2, -10, 0, 7.4f, 7.4f);
  }
  const float towers[6][2] = {{-20, -64}, {20, -64}, {-20, 62}, {20, 62}, {-92, 60}, {92, 60}};
  for (const auto& t : towers) g.bld("dist_tower", t[0], t[1], 0, 3, 2.5f);
  for (float x : {-100.f, 100.f}) {
    Place(g, "flare_stack", x, -84, 0);
    // Flare lights sit 29 m up with radius 60.
    m.lights.push_back({{x, 29, -84}, {1.0f, 0.55f, 0.15f}, 60});
  }
  Place(g, "chimney", 0, -90, 0);
  for (float z : {-90.f, -78.f, -66.f, -54.f, -42.f}) Place(g, "pipe_rack", -36, z, 90);
  const float racks[5][2] = {{30, -12}, {30, 0}, {30, 12}, {-30, 14}, {-30, 26}};
  for (const auto& r : racks) Place(g, "pipe_rack", r[0], r[1], 0);
  Place(g, "pipe_rack", -76, -50, 90);
  Place(g, "pipe_rack", -76, -38, 90);
  Place(g, "warehouse", -85, 88, 0);
  Place(g, "warehouse", 85, 88, 0);
  Place(g, "warehouse", 0, 30, 0);
  Place(g, "house_big", 0, -42, 0);
  Place(g, "garage", -22, -20, 0);
  Place(g, "garage", 22, -20, 0);
  Place(g, "bunker", -105, 20, 90);
  Place(g, "bunker", 105, 20, 90);
  Place(g, "shop", 0, 70, 0);
  Place(g, "cabin", -55, 6, 0);
  Place(g, "cabin", 55, 6, 0);
  Place(g, "hangar", 0, -62, 0);
  Place(g, "radar_dish", 0, 94, 0);
  Place(g, "water_tower", -105, 90, 0);
  Place(g, "water_tower", 105, 90, 0);
  for (float x : {-78.f, -70.f, 70.f, 78.f}) Place(g, "silo", x, -96, 0);

  // Plant clutter away from the footprints and the central cross.
  static const char* const kPlant[7] = {"container", "container", "crate_stack", "barrel_stack", "generator", "tank_h", "pipe_long"};
  // There are 18 single tries in ±100. A point is dropped near a recorded footprint or reserve, or
  // on the central cross where |x| < 9 or |z| < 7.
  for (int i = 0; i < 18; i++) {
    const float x = -100 + 200 * g.u();
    const float z = -100 + 200 * g.u();
    if (g.nearFootprint(x, z, 4) || std::fabs(x) < 9 || std::fabs(z) < 7) continue;
    // The low two bits of a draw pick one of four quarter turns.
    const float yaw = 90.0f * static_cast<float>(g.step() & 3);
    m.AddProp(kPlant[g.step() % 7], x, z, yaw, 1, 0);
  }
  // Flood lamps on a checkerboard.
  for (int i = -3; i <= 3; i++) {
    for (int j = -3; j <= 3; j++) {
      if ((i + j) % 2 != 0) continue;
      const float x = 14 + 32.0f * static_cast<float>(i), z = 14 + 32.0f * static_cast<float>(j);
      // A lamp is skipped within 1 m of a footprint, or where a 0.5 m body would touch a box.
      if (g.nearFootprint(x, z, 1) || g.overlaps({x, 0.1f, z}, 0.5f, 0.8f)) continue;
      m.AddProp("lamp_flood", x, z, 90.0f * static_cast<float>(g.step() & 3), 1, 0);
      m.lights.push_back({{x, 8, z}, {0.95f, 0.88f, 0.7f}, 26});
    }
  }
  g.scatter({"barrel", "crate_wood", "pallet", "tire_stack", "barrier", "sandbags"}, 110, -112, -112, 112,
            112, 3.2f, 2, 0.9f, 1.1f, false, kTries);
  g.scatter({"tree_dead", "bush"}, 25, -116, -116, 116, 116, 8, kMargin, 0.9f, 1.2f, false, kTries);
}

// The harbour: quay, cranes, ships and a container yard.
void BuildLiman(Map& m) {
  static const MapLook look = {"harbor", {190, 208, 226}, {96, 146, 206}, {0.745f, 0.816f, 0.886f},
                               0.9f, 0.8f, 0, {1.0f, 0.94f, 0.82f}, {0.4f, 0.43f, 0.5f},
                               {0.45f, 0.8f, 0.35f}, {9, 9, 19, 16},
                               {{150, 150, 146}, {170, 168, 160}, {190, 90, 60}, {120, 126, 134}}};
  ApplyLook(m, look);
  // The south edge is the quay at z = -62; the water lies beyond it.
  SetBounds(m, -120, 120, -62, 120);
  G g(m, 6063);
  // Invisible edges: west, east and north, and a low wall along the quay.
  InvisibleBox(m, -125, -66, -120, 125, 10);
  InvisibleBox(m, 120, -66, 125, 125, 10);
  InvisibleBox(m, -125, 120, 125, 125, 10);
  InvisibleBox(m, -125, -66, 125, -62, 4);
  // The water patch covers everything south of the quay edge.
  m.patches.push_back({-160, -140, 160, -62.5f, 0, 255, 0, 38, 96, 130});
  LineSpawns(g, 0, -34, 34, 112, 0);
  LineSpawns(g, 1, -40, 40, -52, kPi);

  for (float x : {-68.f, -28.f, 12.f, 52.f, 92.f}) Place(g, "pier", x, -54, 0);
  for (float x : {-59.f, 3.f, 65.f}) Place(g, "crane", x, -57, 0);
  // Ships and boats are added with AddProp, so they reserve no ground from scatter. Their
  // collision boxes still count in overlap tests.
  m.AddProp("ship", -50, -80, 90, 1, 0);
  m.AddProp("ship", 50, -85, 90, 1, 0);
  m.AddProp("boat", -20, -74, 10, 1, 0);
  m.AddProp("boat", 24, -72, -5, 1, 0);
  m.AddProp("boat", 100, -76, 70, 1, 0);

  // Container yard: six rows, nine columns, the middle column left as a street.
  for (int r = 0; r < 6; r++) {
    for (int c = 0; c < 9; c++) {
      // Column 4 (x = -4) is the street. Row 2 also skips columns 1 and 7, leaving cross passages.
      if (c == 4 || (r == 2 && (c == 1 || c == 7))) continue;
      // Columns run from x = -92 to 84 in 22 m steps, and rows from z = -20 to 40 in 12 m steps.
      const float x = -92 + 22.0f * static_cast<float>(c), z = -20 + 12.0f * static_cast<float>(r);
      // Rotation alternates like a checkerboard, 90° where r + c is odd.
      const bool turned = (r + c) % 2 == 1;
      const float yaw = turned ? 90.0f : 0.0f;
      m.AddProp("container", x, z, yaw, 1, 0);
      // A second container is stacked 2.6 m up where (5r + 3c) % 4 == 0, for example at r = 0, c =
      // 0 and at r = 1, c = 1 (sum 8).
      if ((5 * r + 3 * c) % 4 == 0) m.AddProp("container", x, z, yaw, 1, 2.6f);
      // A neighbour is added 3.2 m along the container's turned axis where (c + 7r) % 5 == 1, for
      // example at r = 0, c = 1 and r = 0, c = 6.
      if ((c + 7 * r) % 5 == 1) {
        if (turned) m.AddProp("container", x, z + 3.2f, yaw, 1, 0);
        else m.AddProp("container", x + 3.2f, z, yaw, 1, 0);
      }
      // Skipped slots never reach this reserve, so the street and passages stay open to scatter.
      g.reserve(x - 4.5f, z - 4.5f, x + 4.5f, z + 4.5f);
    }
  }
  for (float x : {-75.f, -35.f, 35.f, 75.f}) Place(g, "warehouse", x, 56, 0);
  Place(g, "hangar", -70, 104, 0);
  Place(g, "hangar", 70, 104, 0);
  Place(g, "gas_station", 20, 100, 0);
  Place(g, "house_big", -22, 100, 0);
  Place(g, "shop", 100, 64, 0);
  Place(g, "cabin", -104, 64, 0);
  Place(g, "garage", 104, 40, 90);
  Place(g, "bunker", -105, 20, 90);
  Place(g, "apartment", 105, 8, 0);
  Place(g, "apartment", -105, 40, 0);
  Place(g, "water_tower", -112, 96, 0);
  Place(g, "radar_dish", 108, 90, 0);
  Place(g, "antenna", 0, 112, 0);
  Place(g, "watchtower", -116, -40, 0);
  Place(g, "watchtower", 116, -40, 0);

  // Wrecks in the open.
  static const char* const kWrecks[5] = {"car_wreck", "car_blue", "truck_wreck", "bus_wreck", "pickup_wreck"};
  for (int i = 0; i < 16; i++) {
    const float x = -100 + 200 * g.u();
    const float z = -26 + 126 * g.u();
    if (g.nearFootprint(x, z, 5) || g.overlaps({x, 0.1f, z}, 2.5f, 0.8f)) continue;
    const uint32_t s = g.step();
    // One draw gives both parts: a quarter turn from the low two bits, plus an offset between -10°
    // and +10° from the low 24 bits. Example: bits 1 and a fraction of 0.5 give 90°.
    const float yaw = 90.0f * static_cast<float>(s & 3) +
                      (20.0f * static_cast<float>(s & 0xFFFFFFu) / 16777216.0f - 10.0f);
    m.AddProp(kWrecks[g.step() % 5], x, z, yaw, 1, 0);
  }
  for (int i = 0; i < 14; i++) {
    // Fourteen lamps run from x = -105 to 90 along z = -31, each lit 1 m east at 5.4 m.
    const float x = -105 + 15.0f * static_cast<float>(i);
    Place(g, "lamp_post", x, -31, 0);
    m.lights.push_back({{x + 1, 5.4f, -31}, {1.0f, 0.9f, 0.7f}, 18});
  }
  g.scatter({"barrel", "crate_wood", "pallet", "tire_stack", "barrier", "crate_stack", "barrel_stack"}, 140,
            -114, -58, 114, 114, 3.2f, 2.2f, 0.9f, 1.1f, false, kTries);
  g.scatter({"bush", "rock_a", "bush", "rock_b"}, 12, -114, 70, 114, 116, 6, kMargin, 0.8f, 1.3f, false,
            kTries);
}

// The forest camp.
void BuildOrman(Map& m) {
  static const MapLook look = {"forest", {168, 190, 176}, {70, 120, 150}, {0.659f, 0.745f, 0.690f},
                               1.5f, 0.55f, 0, {1.0f, 0.96f, 0.82f}, {0.4f, 0.43f, 0.5f},
                               {0.45f, 0.8f, 0.35f}, {21, 14, 25, 7},
                               {{86, 130, 62}, {150, 110, 70}, {90, 100, 70}, {130, 130, 124}}};
  ApplyLook(m, look);
  SetBounds(m, -120, 120, -120, 120);
  G g(m, 7074);
  g.outerWall(12);
  LineSpawns(g, 0, -110, -60, 106, 0);
  LineSpawns(g, 1, 60, 110, -106, kPi);

  // The western camp in its clearing.
  Place(g, "cabin", -70, -40, 0);
  Place(g, "cabin", -52, -52, 90);
  Place(g, "cabin", -82, -62, 0);
  // The five tents step 7 m east and turn 0°, 20°, up to 80°.
  for (int i = 0; i < 5; i++) Place(g, "tent", -68 + 7.0f * static_cast<float>(i), -20, 20.0f * static_cast<float>(i));
  Place(g, "watchtower", -90, -30, 0);
  Place(g, "watchtower", -48, -72, 0);
  m.lights.push_back({{-60, 1.2f, -30}, {1.0f, 0.55f, 0.2f}, 12});
  for (int i = 0; i < 5; i++) Place(g, "sandbags", -80 + 6.0f * static_cast<float>(i), -8, 0);
  Place(g, "crate_stack", -62, -34, 20);
  Place(g, "barrel_stack", -50, -28, 0);
  Place(g, "hay_bale", -74, -34, 0);
  // This reserve keeps the forest scatter out of the camp clearing; the reserve at 36..104 does
  // the same for the post.
  g.reserve(-94, -78, -36, -4);

  // The eastern military post.
  Place(g, "bunker", 62, 38, 0);
  Place(g, "garage", 78, 52, 90);
  Place(g, "house_small", 52, 62, 0);
  const float tents[4][3] = {{76, 16, 90}, {85, 16, 100}, {76, 25, 110}, {85, 25, 120}};
  for (const auto& t : tents) Place(g, "tent", t[0], t[1], t[2]);
  Place(g, "watchtower", 96, 30, 0);
  Place(g, "watchtower", 40, 40, 0);
  Place(g, "radar_dish", 98, 70, 0);
  for (int i = 0; i < 6; i++) Place(g, "sandbags", 52 + 4.8f * static_cast<float>(i), 28, 0);
  Place(g, "generator", 66, 30, 0);
  Place(g, "crate_mil", 70, 28, 10);
  Place(g, "crate_mil", 72, 28.5f, 40);
  m.lights.push_back({{80, 1.2f, 26}, {1.0f, 0.6f, 0.25f}, 12});
  g.reserve(36, 10, 104, 76);

  // Huts, ruins, a well, big rocks and cliffs.
  Place(g, "cabin", -20, -90, 0);
  Place(g, "cabin", 10, -75, 90);
  Place(g, "house_small", -10, 85, 0);
  Place(g, "barn", 20, 96, 90);
  Place(g, "ruin_b", 90, 100, 0);
  Place(g, "ruin_a", -30, 70, 0);
  Place(g, "well", 96, -24, 0);
  Place(g, "rock_b", -28, 0, 20);
  Place(g, "rock_b", 8, -22, 140);
  Place(g, "rock_a", 34, -8, 70);
  Place(g, "rock_a", 12, 24, 10);
  // The cliffs are scaled 1.4 and placed near the middle of each edge.
  Place(g, "rock_cliff", -110, 20, 90, 1.4f);
  Place(g, "rock_cliff", 108, -20, 270, 1.4f);
  Place(g, "rock_cliff", -10, -112, 0, 1.4f);
  Place(g, "rock_cliff", 20, 112, 180, 1.4f);

  // 1100 tree attempts with 5.2 m spacing fill most of the ground left free.
  g.scatter({"tree_pine", "tree_oak"}, 1100, -116, -116, 116, 116, 5.2f, 3, 0.9f, 1.4f, false, kTries);
  g.scatter(kRocksAndBushes, 220, -116, -116, 116, 116, 3, kMargin, 0.8f, 1.6f, false, kTries);
  g.scatter(kRocksAndBushes, 30, -116, -116, 116, 116, 6, kMargin, 0.8f, 1.3f, false, kTries);
}

}  // namespace

// Ids 4 to 7 pick a named map; every other id, 8 included, builds Ada.
void BuildBigMap(Map& m, int id) {
  switch (id) {
    case 4: BuildKale(m); break;
    case 5: BuildRafineri(m); break;
    case 6: BuildLiman(m); break;
    case 7: BuildOrman(m); break;
    default: BuildAda(m); break;
  }
}
