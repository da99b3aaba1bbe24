// Kestrune weapon table.
#include "sim/guns.h"

// name, slot, family, damage, interval, reload, spread, recoil, range, mag, auto, pellets,
// headMul, price, level
const GunDef kGuns[kGunCount] = {
    {"Tabanca", 0, 0, 30, 0.17f, 1.5f, 0.012f, 0.022f, 120, 13, 0, 1, 3.2f, 0, 1},
    {"Tüfek", 1, 1, 24, 0.095f, 2.2f, 0.01f, 0.01f, 150, 30, 1, 1, 3.2f, 0, 1},
    {"Keskin", 2, 2, 110, 1.25f, 2.8f, 0, 0.06f, 300, 5, 0, 1, 3.2f, 0, 1},
    {"Ağır Tabanca", 0, 0, 55, 0.42f, 2.0f, 0.008f, 0.045f, 110, 7, 0, 1, 3.0f, 600, 3},
    {"Seri Tabanca", 0, 0, 14, 0.065f, 1.8f, 0.028f, 0.012f, 70, 20, 1, 1, 2.6f, 500, 2},
    {"Ağır Tüfek", 1, 1, 33, 0.13f, 2.6f, 0.011f, 0.016f, 160, 30, 1, 1, 3.2f, 1500, 8},
    {"Karabina", 1, 1, 20, 0.075f, 2.0f, 0.007f, 0.007f, 140, 25, 1, 1, 3.0f, 1100, 5},
    {"Mini Makineli", 1, 3, 17, 0.058f, 1.9f, 0.02f, 0.008f, 80, 32, 1, 1, 2.6f, 900, 4},
    {"Fırtına", 1, 3, 14, 0.045f, 2.0f, 0.026f, 0.007f, 70, 40, 1, 1, 2.4f, 1300, 7},
    {"Pompalı", 1, 4, 11, 0.85f, 2.6f, 0.055f, 0.05f, 38, 6, 0, 8, 1.6f, 1200, 6},
    {"Oto Pompalı", 1, 4, 9, 0.22f, 2.8f, 0.065f, 0.03f, 35, 8, 1, 6, 1.6f, 2000, 12},
    {"Hafif Makineli", 1, 5, 23, 0.075f, 4.6f, 0.018f, 0.011f, 130, 100, 1, 1, 3.0f, 2500, 15},
    {"Yarı Oto Keskin", 2, 2, 68, 0.42f, 3.0f, 0.002f, 0.04f, 280, 10, 0, 1, 2.8f, 2200, 10},
    {"Hafif Keskin", 2, 2, 82, 0.8f, 2.2f, 0, 0.045f, 260, 7, 0, 1, 3.0f, 1600, 6},
    {"Ağır Keskin", 2, 2, 160, 2.0f, 3.6f, 0, 0.09f, 320, 3, 0, 1, 3.0f, 3000, 18},
    {"Bıçak", 3, 6, 40, 0.42f, 0, 0, 0, 2.3f, 0, 1, 1, 1.0f, 0, 1},
};

// Slots 0 to 2 map to the table rows of the same index, whose slot fields are 0, 1 and 2; slot 3
// maps to the knife row 15, and any other value comes back unchanged.
int DefaultGun(int slot) {
  if (slot == 3) return kKnife;
  return slot;
}

// Collects the table indices whose slot matches, then draws one entry. The row whose index equals
// the slot number is pushed twice; this can happen only once, hence the one spare entry in cand.
// For slot 2 the list is 2, 2, 12, 13, 14, so n is 5.
int RandomGunFor(int slot, Rng& rng) {
  int cand[kGunCount + 1];
  int n = 0;
  for (int i = 0; i < kGunCount; i++) {
    if (kGuns[i].slot != slot) continue;
    cand[n++] = i;
    if (i == slot) cand[n++] = i;  // the slot's default counts twice
  }
  // No row carries this slot, as for a value outside 0 to 3, so the slot number itself is
  // returned.
  if (n == 0) return slot;
  return cand[rng.Pick(static_cast<uint32_t>(n))];
}
