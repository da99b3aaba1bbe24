// Kestrune model catalogue check: every model the game looks up by name, with the
// numbers, points, box counts and sizes the game and the maps rely on.
#include "gfx/modelcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The kind decides the extra checks: guns go through CheckGun, and characters get the material
// checks. Every kind gets the box-count, height and footprint checks from its row.
enum Kind : uint8_t { kGun, kProp, kBuilding, kSetPiece, kItem, kVehicle, kCharacter };

struct CatRow {
  const char* name;
  Kind kind;
  bool authored;        // present in the pack already; a missing one is a failure
  int boxMin, boxMax;   // allowed number of collision boxes
  float h;              // height (top of the bounds), 0 when not fixed
  float w, d;           // footprint in either orientation, 0 when not fixed
};

// Upper box count for rows that allow any number of collision boxes.
constexpr int kMany = 1000;

// The pack order. Props have one to five boxes unless their row says otherwise.
const CatRow kCatalogue[] = {
    {"gun_00", kGun, true, 0, 0, 0, 0, 0},
    {"gun_01", kGun, true, 0, 0, 0, 0, 0},
    {"gun_02", kGun, true, 0, 0, 0, 0, 0},
    {"gun_03", kGun, true, 0, 0, 0, 0, 0},
    {"gun_04", kGun, true, 0, 0, 0, 0, 0},
    {"gun_05", kGun, true, 0, 0, 0, 0, 0},
    {"gun_06", kGun, true, 0, 0, 0, 0, 0},
    {"gun_07", kGun, true, 0, 0, 0, 0, 0},
    {"gun_08", kGun, true, 0, 0, 0, 0, 0},
    {"gun_09", kGun, true, 0, 0, 0, 0, 0},
    {"gun_10", kGun, true, 0, 0, 0, 0, 0},
    {"gun_11", kGun, true, 0, 0, 0, 0, 0},
    {"gun_12", kGun, true, 0, 0, 0, 0, 0},
    {"gun_13", kGun, true, 0, 0, 0, 0, 0},
    {"gun_14", kGun, true, 0, 0, 0, 0, 0},
    {"gun_15", kGun, true, 0, 0, 0, 0, 0},
    {"antenna", kProp, true, 1, 5, 20, 0, 0},
    {"barrel", kProp, true, 1, 5, 0, 0, 0},
    {"barrel_stack", kProp, true, 1, 5, 0, 0, 0},
    {"barrier", kProp, true, 1, 5, 0, 0, 0},
    {"bench", kProp, true, 1, 5, 0, 0, 0},
    {"billboard", kProp, true, 2, 2, 0, 0, 0},
    {"bush", kProp, true, 0, 0, 1.3f, 0, 0},
    {"cactus", kProp, true, 1, 5, 0, 0, 0},
    {"chimney", kProp, true, 1, 5, 0, 0, 0},
    {"container", kProp, true, 1, 5, 0, 0, 0},
    {"crate_mil", kProp, true, 1, 5, 0, 0, 0},
    {"crate_stack", kProp, true, 3, 3, 0, 0, 0},
    {"crate_wood", kProp, true, 1, 5, 0, 0, 0},
    {"fence_wire", kProp, true, 1, 5, 0, 0, 0},
    {"fence_wood", kProp, true, 1, 5, 0, 0, 0},
    {"generator", kProp, true, 1, 5, 0, 0, 0},
    {"hay_bale", kProp, true, 1, 5, 0, 0, 0},
    {"lamp_flood", kProp, true, 1, 5, 0, 0, 0},
    {"lamp_post", kProp, true, 1, 5, 0, 0, 0},
    {"pallet", kProp, true, 1, 5, 0, 0, 0},
    {"pipe_long", kProp, true, 1, 5, 0, 0, 0},
    {"radar_dish", kProp, true, 1, 5, 7, 0, 0},
    {"rock_a", kProp, true, 1, 5, 2, 0, 0},
    {"rock_b", kProp, true, 1, 5, 4.2f, 0, 0},
    {"rock_cliff", kProp, true, 1, 5, 9, 0, 0},
    {"sandbags", kProp, true, 1, 5, 0, 0, 0},
    {"sign_post", kProp, true, 1, 5, 0, 0, 0},
    {"silo", kProp, true, 1, 5, 0, 0, 0},
    {"tank_big", kProp, true, 1, 5, 10.7f, 0, 0},
    {"tank_h", kProp, true, 1, 5, 0, 0, 0},
    {"tent", kProp, true, 1, 5, 0, 0, 0},
    {"tire_stack", kProp, true, 1, 5, 0, 0, 0},
    {"tree_dead", kProp, true, 1, 5, 5, 0, 0},
    {"tree_oak", kProp, true, 1, 5, 9, 0, 0},
    {"tree_palm", kProp, true, 1, 5, 8.2f, 0, 0},
    {"tree_pine", kProp, true, 1, 5, 8.6f, 0, 0},
    {"tree_snow", kProp, true, 1, 5, 8.6f, 0, 0},
    {"watchtower", kProp, true, 5, 5, 11, 0, 0},
    {"water_tower", kProp, true, 4, 4, 15.2f, 0, 0},
    {"well", kProp, true, 1, 5, 0, 0, 0},
    {"apartment", kBuilding, true, 60, 60, 8.2f, 10, 10},
    {"barn", kBuilding, true, 1, kMany, 8, 12, 10},
    {"bunker", kBuilding, true, 1, kMany, 3.6f, 9, 6},
    {"cabin", kBuilding, true, 1, kMany, 5, 6, 5},
    {"church", kBuilding, true, 1, kMany, 14, 8, 14},
    {"garage", kBuilding, true, 1, kMany, 3.2f, 6.5f, 5.5f},
    {"gas_station", kBuilding, true, 1, kMany, 5.5f, 18, 12},
    {"house_big", kBuilding, true, 1, kMany, 6.2f, 14, 9},
    {"house_small", kBuilding, true, 1, kMany, 5.4f, 8, 7},
    {"ruin_a", kBuilding, true, 1, kMany, 3.4f, 0, 0},
    {"ruin_b", kBuilding, true, 1, kMany, 3, 0, 0},
    {"shop", kBuilding, true, 1, kMany, 4.3f, 8, 6},
    {"warehouse", kBuilding, true, 1, kMany, 8.6f, 24, 14},
    {"boat", kSetPiece, true, 0, kMany, 0, 0, 0},
    {"bus_wreck", kSetPiece, true, 0, kMany, 0, 0, 0},
    {"car_blue", kSetPiece, true, 0, kMany, 0, 0, 0},
    {"car_wreck", kSetPiece, true, 0, kMany, 0, 0, 0},
    {"catwalk_stair", kSetPiece, true, 7, 7, 0, 0, 0},
    {"crane", kSetPiece, true, 0, kMany, 21, 0, 0},
    {"dist_tower", kSetPiece, true, 0, kMany, 28, 0, 0},
    {"flare_stack", kSetPiece, true, 0, kMany, 31, 0, 0},
    {"gate_arch", kSetPiece, true, 0, kMany, 9, 0, 0},
    {"hangar", kSetPiece, true, 0, kMany, 10, 0, 0},
    {"keep", kSetPiece, true, 0, kMany, 16, 0, 0},
    {"pickup_wreck", kSetPiece, true, 0, kMany, 0, 0, 0},
    {"pier", kSetPiece, true, 0, kMany, 0, 0, 0},
    {"pipe_rack", kSetPiece, true, 0, kMany, 5.5f, 0, 0},
    {"ship", kSetPiece, true, 0, kMany, 18, 0, 0},
    {"stall", kSetPiece, true, 0, kMany, 0, 0, 0},
    {"tower_round", kSetPiece, true, 0, kMany, 18, 0, 0},
    {"truck_wreck", kSetPiece, true, 0, kMany, 0, 0, 0},
    {"wall_stone", kSetPiece, true, 0, kMany, 7, 0, 0},
    {"item_ammo", kItem, true, 0, 0, 0, 0, 0},
    {"item_armor", kItem, true, 0, 0, 0, 0, 0},
    {"item_bandage", kItem, true, 0, 0, 0, 0, 0},
    {"item_helmet", kItem, true, 0, 0, 0, 0, 0},
    {"item_medkit", kItem, true, 0, 0, 0, 0, 0},
    {"jeep", kVehicle, true, 0, 0, 0, 0, 0},
    {"jeep_wheel", kVehicle, true, 0, 0, 0, 0, 0},
    {"moto", kVehicle, true, 0, 0, 0, 0, 0},
    {"moto_fork", kVehicle, true, 0, 0, 0, 0, 0},
    {"moto_wheel", kVehicle, true, 0, 0, 0, 0, 0},
    {"plane", kVehicle, true, 0, 0, 0, 0, 0},
    {"plane_prop", kVehicle, true, 0, 0, 0, 0, 0},
    {"chute", kVehicle, true, 0, 0, 0, 0, 0},
    {"char_head", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_torso", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_upper_l", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_upper_r", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_fore_l", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_fore_r", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_thigh_l", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_thigh_r", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_shin_l", kCharacter, true, 0, 0, 0, 0, 0},
    {"char_shin_r", kCharacter, true, 0, 0, 0, 0, 0},
};
// Number of catalogue rows; seen has one flag per row.
constexpr int kCatCount = static_cast<int>(sizeof kCatalogue / sizeof kCatalogue[0]);

// Hand, muzzle and sight numbers of the weapons (gun table order) that the first-person
// and third-person drawing read.
struct GunRow {
  float gripY, gripZ, foreY, foreZ, tipY, tipZ, sightY, hands;
};
// Row i belongs to gun i. The 16 guns are also the first 16 catalogue rows, which is why
// CheckModelCatalogue can pass a catalogue row as the gun index.
const GunRow kGunRows[16] = {
    {-0.1f, 0.02f, 0, 0, 0.01f, -0.295f, 0.043f, 1},
    {-0.095f, 0.05f, -0.05f, -0.4f, 0.008f, -0.96f, 0.07f, 2},
    {-0.1f, 0.08f, -0.06f, -0.4f, 0, -1.14f, 0.085f, 2},
    {-0.115f, 0.02f, 0, 0, 0.012f, -0.345f, 0.058f, 1},
    {-0.095f, 0.016f, 0, 0, 0.01f, -0.262f, 0.043f, 1},
    {-0.105f, 0.08f, -0.04f, -0.45f, 0, -1.03f, 0.12f, 2},
    {-0.1f, 0.06f, -0.04f, -0.33f, 0, -0.72f, 0.098f, 2},
    {-0.1f, 0.085f, -0.04f, -0.33f, 0, -0.61f, 0.058f, 2},
    {-0.15f, 0.06f, -0.1f, -0.15f, 0.012f, -0.58f, 0.123f, 2},
    {-0.07f, 0.06f, -0.04f, -0.43f, 0.026f, -1.1f, 0.053f, 2},
    {-0.1f, 0.1f, -0.1f, -0.27f, 0, -0.82f, 0.1f, 2},
    {-0.1f, 0.09f, -0.06f, -0.46f, 0.012f, -0.95f, 0.062f, 2},
    {-0.095f, 0.05f, -0.04f, -0.4f, 0, -1.12f, 0.095f, 2},
    {-0.1f, 0.05f, -0.04f, -0.4f, 0.005f, -1.04f, 0.115f, 2},
    {-0.14f, 0.12f, -0.07f, -0.4f, 0, -1.54f, 0.145f, 2},
    {-0.004f, 0.075f, 0, 0, -0.004f, -0.302f, 0.05f, 1},
};
// The keys follow GunRow's field order, so index k pairs each key with its expected value in
// CheckGun.
const char* const kGunKeys[8] = {"grip_y", "grip_z", "fore_y", "fore_z", "tip_y", "tip_z", "sight_y", "hands"};

// Named points of the vehicles.
struct PtRow {
  const char* model;
  const char* key;
  float x, y, z;
};
// The points are compared per axis within 1e-4, and only for models present in the list.
const PtRow kPoints[] = {
    {"jeep", "wheel_fl", -1, 0.42f, -1.3f},     {"jeep", "wheel_fr", 1, 0.42f, -1.3f},
    {"jeep", "wheel_rl", -1, 0.42f, 1.3f},      {"jeep", "wheel_rr", 1, 0.42f, 1.3f},
    {"jeep", "seat0", -0.45f, 0.98f, -0.2f},    {"jeep", "seat1", 0.45f, 0.98f, -0.2f},
    {"jeep", "seat2", -0.45f, 0.98f, 0.9f},     {"jeep", "seat3", 0.45f, 0.98f, 0.9f},
    {"jeep", "hand_l", -0.62f, 1.32f, -0.7f},   {"jeep", "hand_r", -0.28f, 1.32f, -0.7f},
    {"jeep", "foot_l", -0.55f, 0.5f, -0.95f},   {"jeep", "foot_r", -0.35f, 0.5f, -0.95f},
    {"moto", "wheel_r", 0, 0.34f, 1.38f},       {"moto", "wheel_f", 0, 0.34f, -1},
    {"moto", "steer", 0, 1, -0.6f},             {"moto", "seat0", 0, 0.9f, 0.45f},
    {"moto", "seat1", 0, 0.92f, 0.95f},         {"moto", "foot_l", -0.24f, 0.3f, 0.2f},
    {"moto", "foot_r", 0.24f, 0.3f, 0.2f},      {"moto_fork", "wheel_f", 0, -0.95f, -0.6f},
    {"moto_fork", "hand_l", -0.4f, 0.1f, -0.02f}, {"moto_fork", "hand_r", 0.4f, 0.1f, -0.02f},
    {"plane", "prop0_0", -6, 3.1f, -2.4f},      {"plane", "prop0_1", -12.5f, 3.1f, -2.4f},
    {"plane", "prop1_0", 6, 3.1f, -2.4f},       {"plane", "prop1_1", 12.5f, 3.1f, -2.4f},
};

// Stated sizes: 'n' the lower bound, 'x' the upper bound, 'e' the extent along an axis.
struct SizeRow {
  const char* model;
  char axis;
  char what;
  float value;
};
// The sizes are compared with Near. A lower-bound row with value -0.46 accepts -0.46 ± 0.066.
const SizeRow kSizes[] = {
    {"jeep", 'z', 'e', 4.1f},          {"jeep", 'x', 'e', 2},
    {"jeep_wheel", 'y', 'e', 0.84f},   {"moto_wheel", 'y', 'e', 0.68f},
    {"plane", 'z', 'e', 32},           {"plane", 'x', 'e', 38},
    {"chute", 'x', 'e', 6.8f},         {"chute", 'z', 'e', 6.8f},
    {"char_upper_l", 'y', 'n', -0.29f}, {"char_upper_r", 'y', 'n', -0.29f},
    {"char_fore_l", 'y', 'n', -0.3f},  {"char_fore_r", 'y', 'n', -0.3f},
    {"char_thigh_l", 'y', 'n', -0.46f}, {"char_thigh_r", 'y', 'n', -0.46f},
    {"char_shin_l", 'y', 'n', -0.46f}, {"char_shin_r", 'y', 'n', -0.46f},
    {"char_shin_l", 'z', 'n', -0.12f}, {"char_shin_r", 'z', 'n', -0.12f},
    {"char_torso", 'y', 'x', 0.6f},    {"char_torso", 'x', 'e', 0.56f},
    {"char_head", 'y', 'x', 0.3f},
};

// Most triangles a weapon may have.
constexpr size_t kGunTriangleBudget = 800;

// Any letter other than 'x' or 'y' reads z.
float Axis(const Vec3& v, char a) { return a == 'x' ? v.x : a == 'y' ? v.y : v.z; }

// Within 10 % of the stated value, with a small floor for values near zero.
bool Near(float got, float want) { return std::fabs(got - want) <= 0.1f * std::fabs(want) + 0.02f; }

// Linear search by key. The first match wins, and null means the key is absent.
const float* FindMeta(const ModelData& m, const char* key) {
  for (const auto& kv : m.meta) {
    if (kv.first == key) return &kv.second;
  }
  return nullptr;
}

// Same search over the named points.
const Vec3* FindPoint(const ModelData& m, const char* key) {
  for (const auto& kv : m.points) {
    if (kv.first == key) return &kv.second;
  }
  return nullptr;
}

#ifdef __MINGW32__  // C99's printf (__USE_MINGW_ANSI_STDIO), not msvcrt's dialect
std::string Fmt(const char* fmt, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
std::string Fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#endif
// vsnprintf cuts the text at 255 characters plus the terminator, and the result is copied into the
// returned string.
std::string Fmt(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// Only y and z are tested; x is ignored. The margin widens the bounds on both sides of each axis.
bool Inside(const ModelData& m, float y, float z, float margin) {
  return y >= m.mins.y - margin && y <= m.maxs.y + margin && z >= m.mins.z - margin && z <= m.maxs.z + margin;
}

// Checks one weapon model against its gun row. It compares the meta values and the magazine
// direction keys, the magazine group, the materials and the triangle budget. It then checks that
// the muzzle, sight line and hand points agree with the model's bounds. Each problem adds its own
// message.
void CheckGun(const ModelData& m, int gun, std::vector<std::string>& out) {
  const GunRow& g = kGunRows[gun];
  const float want[8] = {g.gripY, g.gripZ, g.foreY, g.foreZ, g.tipY, g.tipZ, g.sightY, g.hands};
  for (int k = 0; k < 8; k++) {
    const float* v = FindMeta(m, kGunKeys[k]);
    // A missing key and a wrong value are reported separately, one message per key.
    if (!v) {
      out.push_back(Fmt("%s: #meta %s missing", m.name.c_str(), kGunKeys[k]));
    } else if (std::fabs(*v - want[k]) > 1e-4f) {
      out.push_back(Fmt("%s: #meta %s is %g, expected %g", m.name.c_str(), kGunKeys[k], *v, want[k]));
    }
  }
  // Only the top-loading gun has a magazine direction of its own.
  const char* dirKeys[3] = {"mag_dx", "mag_dy", "mag_dz"};
  const float dir[3] = {0, 1, 0};
  for (int k = 0; k < 3; k++) {
    const float* v = FindMeta(m, dirKeys[k]);
    // Gun 8 needs all three keys equal to (0, 1, 0); a missing key or any other value is reported.
    if (gun == 8 && (!v || std::fabs(*v - dir[k]) > 1e-4f))
      out.push_back(Fmt("%s: #meta %s should be %g", m.name.c_str(), dirKeys[k], dir[k]));
    // Every other gun must carry none of the three keys, and each one present is reported.
    if (gun != 8 && v) out.push_back(Fmt("%s: unexpected #meta %s", m.name.c_str(), dirKeys[k]));
  }
  bool hasMag = false;
  // A model has a magazine group when any vertex has the mag flag set.
  for (const MVert& v : m.verts) hasMag = hasMag || v.mag;
  // Guns 9 and 15 must have no magazine vertices, and every other gun needs at least one.
  bool wantMag = gun != 9 && gun != 15;
  if (hasMag != wantMag)
    out.push_back(Fmt("%s: %s", m.name.c_str(), wantMag ? "no magazine group" : "unexpected magazine group"));
  // Weapon materials: black, dark, metal, glass, red, brass and the skin parts (the knife
  // takes the team colour instead of a skin).
  for (const MVert& v : m.verts) {
    int id = v.mat;
    bool ok = id == MatIdByName("black") || id == MatIdByName("dark") || id == kMatMetal ||
              id == MatIdByName("glass") || id == MatIdByName("red") || id == MatIdByName("brass");
    // Gun 15 may use the team material instead of skins. The other guns accept the four ids from
    // kMatSkin0 to kMatSkin0 + 3.
    ok = ok || (gun == 15 ? id == kMatTeam : (id >= kMatSkin0 && id <= kMatSkin0 + 3));
    if (!ok) {
      out.push_back(Fmt("%s: material id %d is not a weapon material", m.name.c_str(), id));
      // The material check stops at the first bad vertex, so a model gets at most one material
      // message.
      break;
    }
  }
  // Three vertices make a triangle and the division truncates: 2403 vertices count as 801
  // triangles and fail the budget, while 2402 count as 800 and pass.
  if (m.verts.size() / 3 > kGunTriangleBudget)
    out.push_back(Fmt("%s: %zu triangles, budget %zu", m.name.c_str(), m.verts.size() / 3, kGunTriangleBudget));
  // The muzzle ends the model; hands, muzzle and sight line lie on it.
  if (!Near(m.mins.z, g.tipZ))
    out.push_back(Fmt("%s: front end at z %g, muzzle at %g", m.name.c_str(), m.mins.z, g.tipZ));
  // The top may sit up to 0.005 below the sight line. For a sight line at 0.043, any top at 0.038
  // or higher passes.
  if (m.maxs.y < g.sightY - 0.005f)
    out.push_back(Fmt("%s: top at y %g is below the sight line %g", m.name.c_str(), m.maxs.y, g.sightY));
  // The grip, fore and muzzle points get a 0.02 margin around the y and z bounds.
  if (!Inside(m, g.gripY, g.gripZ, 0.02f)) out.push_back(Fmt("%s: grip point outside the model", m.name.c_str()));
  if (!Inside(m, g.foreY, g.foreZ, 0.02f)) out.push_back(Fmt("%s: fore point outside the model", m.name.c_str()));
  if (!Inside(m, g.tipY, g.tipZ, 0.02f)) out.push_back(Fmt("%s: muzzle point outside the model", m.name.c_str()));
}

// Returns at the first vertex with the material and reports only when no vertex uses it.
void CheckUses(const ModelData& m, int mat, const char* what, std::vector<std::string>& out) {
  for (const MVert& v : m.verts) {
    if (v.mat == mat) return;
  }
  out.push_back(Fmt("%s: no %s material", m.name.c_str(), what));
}

}  // namespace

int ModelCatalogueSize() { return kCatCount; }

// Collects one message per problem; an empty result means the models match the catalogue. Each
// model is first checked against its own row. After that come the vehicle points, the stated sizes
// and, last, the rows never seen. requireAll also reports unseen rows that are not marked
// authored.
std::vector<std::string> CheckModelCatalogue(const std::vector<ModelData>& models, bool requireAll) {
  std::vector<std::string> out;
  std::map<std::string, int> rowOf;
  // Maps each name to its row, so pack order can be compared as row numbers.
  for (int i = 0; i < kCatCount; i++) rowOf[kCatalogue[i].name] = i;

  std::vector<bool> seen(kCatCount, false);
  int lastRow = -1;
  std::string lastName;
  for (const ModelData& m : models) {
    auto it = rowOf.find(m.name);
    // Names outside the catalogue are reported and skip every other check.
    if (it == rowOf.end()) {
      out.push_back(Fmt("%s: not in the catalogue", m.name.c_str()));
      continue;
    }
    int row = it->second;
    // A second copy is reported and skipped, so only the first copy's checks count.
    if (seen[static_cast<size_t>(row)]) {
      out.push_back(Fmt("%s: appears twice", m.name.c_str()));
      continue;
    }
    seen[static_cast<size_t>(row)] = true;
    // Only the previous accepted model is compared. For rows 5, 3, 4, only row 3 is reported; row
    // 4 follows row 3 and passes.
    if (row < lastRow) out.push_back(Fmt("%s: out of catalogue order (after %s)", m.name.c_str(), lastName.c_str()));
    lastRow = row;
    lastName = m.name;

    const CatRow& c = kCatalogue[row];
    int boxes = static_cast<int>(m.boxes.size());
    // The range is inclusive. Rows with 0..0, such as guns, items, vehicles and characters, fail
    // with any collision box at all.
    if (boxes < c.boxMin || boxes > c.boxMax)
      out.push_back(Fmt("%s: %d collision boxes, expected %d..%d", m.name.c_str(), boxes, c.boxMin, c.boxMax));
    // A height of 0 skips the check. A stated 9 accepts 9 ± 0.92 for the top of the bounds.
    if (c.h > 0 && !Near(m.maxs.y, c.h))
      out.push_back(Fmt("%s: height %g, expected %g", m.name.c_str(), m.maxs.y, c.h));
    if (c.w > 0) {
      float ex = m.maxs.x - m.mins.x, ez = m.maxs.z - m.mins.z;
      // The footprint check ignores orientation: the larger extent is compared with the larger
      // stated side, and the smaller with the smaller. A garage 5.5 wide in x and 6.5 deep in z
      // passes.
      if (!Near(std::max(ex, ez), std::max(c.w, c.d)) || !Near(std::min(ex, ez), std::min(c.w, c.d)))
        out.push_back(Fmt("%s: footprint %g x %g, expected %g x %g", m.name.c_str(), ex, ez, c.w, c.d));
    }
    // The row doubles as the gun index because the gun rows come first, in gun order.
    if (c.kind == kGun) CheckGun(m, row, out);
    if (c.kind == kCharacter) {
      // Only the head must use flesh. Every character part needs at least one vertex with a team
      // material.
      if (m.name == "char_head") CheckUses(m, kMatFlesh, "flesh", out);
      bool uniform = false;
      for (const MVert& v : m.verts) uniform = uniform || v.mat == kMatTeam || v.mat == kMatTeam2;
      if (!uniform) out.push_back(Fmt("%s: no team uniform material", m.name.c_str()));
    }
  }

  for (const PtRow& p : kPoints) {
    const ModelData* m = nullptr;
    for (const ModelData& cand : models) {
      // The last model with the name is used. A model that is absent is skipped here, and the
      // final loop reports it.
      if (cand.name == p.model) m = &cand;
    }
    if (!m) continue;
    const Vec3* v = FindPoint(*m, p.key);
    if (!v) {
      out.push_back(Fmt("%s: #pt %s missing", p.model, p.key));
    } else if (std::fabs(v->x - p.x) > 1e-4f || std::fabs(v->y - p.y) > 1e-4f || std::fabs(v->z - p.z) > 1e-4f) {
      out.push_back(Fmt("%s: #pt %s is (%g, %g, %g), expected (%g, %g, %g)", p.model, p.key, v->x, v->y, v->z,
                        p.x, p.y, p.z));
    }
  }
  for (const SizeRow& s : kSizes) {
    // Every model with the name is checked, so a duplicate is measured twice.
    for (const ModelData& m : models) {
      if (m.name != s.model) continue;
      float lo = Axis(m.mins, s.axis), hi = Axis(m.maxs, s.axis);
      // 'n' reads the lower end, 'x' the upper end, and any other letter the extent. char_torso
      // 'y' 'x' 0.6 compares maxs.y with 0.6 within 0.08.
      float got = s.what == 'n' ? lo : s.what == 'x' ? hi : hi - lo;
      const char* what = s.what == 'n' ? "lower end" : s.what == 'x' ? "upper end" : "size";
      if (!Near(got, s.value))
        out.push_back(Fmt("%s: %s along %c is %g, expected %g", s.model, what, s.axis, got, s.value));
    }
  }
  for (int i = 0; i < kCatCount; i++) {
    // Without requireAll, only rows marked authored are reported when missing.
    if (!seen[static_cast<size_t>(i)] && (requireAll || kCatalogue[i].authored))
      out.push_back(Fmt("%s: missing", kCatalogue[i].name));
  }
  return out;
}
