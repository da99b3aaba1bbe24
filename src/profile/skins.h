// Kestrune weapon skins, rarities, case kinds, the case and bot-skin rolls and the daily market.
#pragma once
#include <cstdint>

#include "sim/types.h"

struct Profile;

// A three-byte colour (red, green, blue).
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct SkinDef {
  const char* name;
  uint8_t slot;               // weapon slot: 0 pistol, 1 primary, 2 sniper
  uint8_t rarity;             // 0..4
  uint8_t pattern;            // surface pattern of the weapon shader, 0..16
  uint32_t colA, colB, colC;  // 0xRRGGBB
  uint8_t glow;               // 1: the accent parts glow
  int8_t caseKind;            // the case that drops it, -1 for the three default skins
};

struct CaseDef {
  const char* name;
  uint32_t color;  // 0xRRGGBB
};

constexpr int kSkinCount = 64;
constexpr int kRarityCount = 5;
constexpr int kCaseKinds = 4;
constexpr int kCasePrice = 300;
constexpr int kMarketOffers = 6;
extern const SkinDef kSkins[kSkinCount];
extern const CaseDef kCases[kCaseKinds];

// The columns of the rarity table; every lookup clamps the rarity to 0..4.
const char* RarityName(int rarity);
Rgb RarityColor(int rarity);
int RarityDupCoins(int rarity);
int SkinBasePrice(int rarity);
int RarityRollWeight(int rarity);

// Number of skins a case kind can drop, and the n-th of them in table order (0 if none).
int CaseSkinCount(int kind);
int CaseSkinAt(int kind, int n);

// One case opening: a rarity by the roll weights of the rarities present, then a skin of it.
int RollCase(int kind, Rng& rng);
// A skin for a bot's weapon slot: the slot's default one time in three, else a case roll.
int RandomSkinFor(int slot, Rng& rng);

struct MarketOffer {
  int32_t skin = 3;
  int32_t basePrice = 0;
  int32_t discount = 0;  // percent
  int32_t price = 0;
  bool bought = false;
  bool owned = false;
};

// Market days begin at 00:00 UTC; t is wall-clock seconds since 1970.
int MarketDayNumber(double t);
int MarketSecondsLeft(double t);
// The market day of the calendar clock right now.
int MarketToday();
// The discounted price, cut to whole coins and rounded to a multiple of 5.
int MarketPrice(int basePrice, int discount);
// The six offers of a day; they depend only on the profile's market seed and the day.
void BuildMarket(const Profile& p, int day, MarketOffer offers[kMarketOffers]);
// Buys offer `index` of `day`; false (profile untouched) when bought, owned or too dear.
bool BuyOffer(Profile& p, int day, int index, bool* wasOwned);
