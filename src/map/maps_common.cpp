// Kestrune shared helpers of the large-map builders.
#include "map/maps_common.h"

#include <cstring>

namespace {

// A model name with the half widths of its footprint along x and z, in metres at yaw 0.
// ModelFootprint compares names with strcmp, so the first entry whose name matches exactly wins.
struct Footprint {
  const char* model;
  float halfX, halfZ;
};

// Footprints of the placed models at yaw 0; the models' collision stays inside them.
const Footprint kFootprints[] = {
    {"apartment", 5, 5},      {"barn", 6, 5},           {"bunker", 4.5f, 3},       {"cabin", 3, 2.5f},
    {"church", 4, 7},         {"garage", 3.25f, 2.75f}, {"gas_station", 9, 6},     {"house_big", 7, 4.5f},
    {"house_small", 4, 3.5f}, {"shop", 4, 3},           {"warehouse", 12, 7},      {"hangar", 12, 14},
    {"keep", 7, 7},           {"tower_round", 4, 4},    {"gate_arch", 4, 1.5f},    {"wall_stone", 4, 1},
    {"stall", 1.5f, 1},       {"well", 1, 1},           {"watchtower", 2, 2},      {"water_tower", 2.5f, 2.5f},
    {"silo", 3, 3},           {"radar_dish", 3, 3},     {"antenna", 1.5f, 1.5f},   {"chimney", 2, 2},
    {"flare_stack", 1.5f, 1.5f}, {"dist_tower", 3, 2.5f}, {"tank_big", 7.4f, 7.4f}, {"pipe_rack", 6, 1.5f},
    {"crane", 5, 4},          {"pier", 3, 10},          {"ship", 6, 30},           {"boat", 2, 4},
    {"fence_wire", 2.1f, 0.2f}, {"fence_wood", 2.1f, 0.2f}, {"sandbags", 1.5f, 0.5f}, {"lamp_post", 0.3f, 0.3f},
    {"lamp_flood", 0.5f, 0.5f}, {"ruin_a", 4, 1},       {"ruin_b", 3, 3},          {"tent", 1.5f, 2},
    {"crate_stack", 1.2f, 1.2f}, {"barrel_stack", 1.2f, 1.2f}, {"hay_bale", 1, 0.6f}, {"generator", 1, 0.6f},
    {"crate_mil", 0.6f, 0.5f}, {"rock_a", 1.2f, 1.2f},  {"rock_b", 2.5f, 2.5f},    {"rock_cliff", 6, 3},
    {"container", 1.25f, 3.05f},
};

}  // namespace

void SetBounds(Map& m, float minX, float maxX, float minZ, float maxZ) {
  m.minX = minX;
  m.maxX = maxX;
  m.minZ = minZ;
  m.maxZ = maxZ;
}

void LineSpawns(mapgen::G& g, int team, float x0, float x1, float z, float yaw) {
  for (int i = 0; i < 8; i++) {
    // The step is (x1 - x0) / 7, so i = 0 lands on x0 and i = 7 lands on x1. From -14 to 14, for
    // example, the starts sit 4 m apart at -14, -10, ... up to 14.
    const float x = x0 + static_cast<float>(i) / 7.0f * (x1 - x0);
    g.m.spawns[team].push_back({{x, 0, z}, yaw});
    g.reserve(x - 3, z - 3, x + 3, z + 3);
  }
}

void ModelFootprint(const char* model, float& halfX, float& halfZ) {
  for (const Footprint& f : kFootprints) {
    if (std::strcmp(f.model, model) == 0) {
      halfX = f.halfX;
      halfZ = f.halfZ;
      return;
    }
  }
  // Any name that is not in the table, including a misspelt one, gets this default footprint
  // rather than an error.
  halfX = halfZ = 0.5f;
}

int Place(mapgen::G& g, const char* model, float x, float z, float yawDeg, float scale) {
  float hx, hz;
  ModelFootprint(model, hx, hz);
  // G::bld receives the looked-up half extents together with the yaw and scale as given, and its
  // result is returned unchanged.
  return g.bld(model, x, z, yawDeg, hx, hz, scale);
}

bool InSpawnArea(const Map& m, float x, float z, float grow) {
  for (const auto& team : m.spawns)
    for (const SpawnPt& s : team)
      if (std::fabs(x - s.pos.x) < 3 + grow && std::fabs(z - s.pos.z) < 3 + grow) return true;
  return false;
}
