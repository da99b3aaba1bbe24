// Kestrune battle royale tables: item kinds and their names, the zone's six stages, and
// the numbers of the aircraft and the fall that the HUD and the bots read as well.
#pragma once
#include <cstdint>

enum ItemKind : uint8_t {
  kItemGun = 0,      // value: gun index
  kItemAmmo = 1,     // value: slot, taken modulo 3
  kItemMedkit = 2,
  kItemBandage = 3,
  kItemArmor = 4,
  kItemHelmet = 5,
};
constexpr int kItemKindCount = 6;
extern const char* const kItemNames[kItemKindCount];
// The HUD name of an item kind; "" for a kind that is no item.
const char* ItemName(int kind);

// Item ids below this are loot items; kDropIdBase + k is drop slot k.
constexpr int kDropIdBase = 1024;

constexpr int kZoneStages = 6;
// Radius each stage shrinks to, its wait and shrink times, and the damage per second
// outside the circle while that stage runs.
extern const float kZoneRad[kZoneStages];
extern const float kZoneWait[kZoneStages];
extern const float kZoneShrink[kZoneStages];
extern const float kZoneDps[kZoneStages];
constexpr float kZoneStartRadius = 292;

constexpr float kBrCountdown = 18;
constexpr float kPlaneSpeed = 52;
constexpr float kPlaneRoute = 680;
constexpr float kPlaneHeight = 260;
// Players still aboard leave the aircraft at the last point of its route this close to
// the island's centre, so that they come down inside the ring.
constexpr float kPlaneEjectRadius = 250;
constexpr float kParachuteHeight = 95;

constexpr int kMaxMedkits = 4;
constexpr int kMaxBandages = 10;
