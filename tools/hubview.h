// Kestrune hub review profile: a player some evenings in (level 12, coins to spend, cases of
// three kinds, a few skins with duplicates, some guns and achievements), shared by the
// hubview tool and the hub tests so both look at the same screens.
#pragma once
#include "profile/profile.h"

inline Profile HubReviewProfile() {
  Profile p;
  p.xp = 3500;  // level 12, 200 of the 540 towards 13
  p.coins = 2450;
  p.cases[0] = 2;
  p.cases[1] = 1;
  p.cases[3] = 3;
  for (int s : {0, 1, 2, 3, 4, 7, 10, 12, 19, 24, 31, 44}) p.skins[s] = 1;
  p.skins[4] = 3;
  p.skins[7] = 2;
  p.equippedSkin[0] = 24;
  p.equippedSkin[1] = 12;
  p.equippedSkin[2] = 2;
  p.kills = 412;
  p.deaths = 287;
  p.headshots = 96;
  p.matches = 41;
  p.wins = 23;
  p.casesOpened = 14;
  p.slotKills[0] = 70;
  p.slotKills[1] = 300;
  p.slotKills[2] = 42;
  p.bestStreak = 9;
  p.bestRarity = 3;
  // First blood, hunter, head hunter, first win, champion-to-be, veteran, pistolero, spree,
  // lucky, corporal.
  for (int a : {0, 1, 3, 5, 7, 9, 10, 12, 15}) p.achievements |= 1u << a;
  p.guns = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 4) | (1u << 6) | (1u << 9);
  p.equippedGun[0] = 4;
  p.equippedGun[1] = 6;
  p.equippedGun[2] = 2;
  p.marketSeed = 0x2F6A5C1Bu | 1u;
  return p;
}

// A fixed night for the market tab: 2026-12-13 21:14:05 UTC.
constexpr double kHubReviewClock = 1797196445.0;
