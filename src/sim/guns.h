// Kestrune weapon table and the loadout helpers.
#pragma once
#include <cstdint>

#include "sim/types.h"

struct GunDef {
  const char* name;
  uint8_t slot;
  uint8_t family;
  float damage;    // per bullet or pellet
  float interval;  // seconds between shots
  float reload;    // seconds
  float spread;    // cone factor
  float recoil;
  float range;  // metres
  int32_t mag;
  uint8_t autoFire;  // fires while the button is held
  int32_t pellets;
  float headMul;
  int32_t price;  // coins in the armory
  int32_t level;  // profile level needed to buy it
};

constexpr int kGunCount = 16;
constexpr int kKnife = 15;
extern const GunDef kGuns[kGunCount];

// The free default gun of a slot: the slot number for 0..2, the knife for 3.
int DefaultGun(int slot);
// A random gun of the slot, the slot's default counted twice.
int RandomGunFor(int slot, Rng& rng);
