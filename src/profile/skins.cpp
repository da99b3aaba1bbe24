// Kestrune weapon skins, rarities, case kinds, the case and bot-skin rolls and the daily market.
#include "profile/skins.h"

#include <cmath>
#include <ctime>

#include "profile/profile.h"
#include "profile/profilefile.h"

// name, slot, rarity, pattern, colour A, colour B, colour C, glow, case kind
const SkinDef kSkins[kSkinCount] = {
    {"Standart Tabanca", 0, 0, 0, 0x2A2C30, 0x3A3C42, 0x2A2C30, 0, -1},  // 0
    {"Standart Tüfek", 1, 0, 0, 0x24262A, 0x34363C, 0x704828, 0, -1},    // 1
    {"Standart Keskin", 2, 0, 0, 0x24262A, 0x34363C, 0x704828, 0, -1},   // 2
    {"Kum Fırtınası", 0, 0, 0, 0xD6BE82, 0x78592F, 0x78592F, 0, 0},      // 3
    {"Çöl Kamuflajı", 1, 0, 3, 0xC8AA6E, 0x967846, 0x6E5532, 0, 0},      // 4
    {"Toz Yolu", 2, 0, 1, 0xBEA06E, 0x645032, 0x8C6A3C, 0, 0},           // 5
    {"Bakır", 0, 0, 2, 0xB87333, 0x6E3C1E, 0x4A2A14, 0, 0},              // 6
    {"Vaha Yeşili", 1, 1, 0, 0x3C825A, 0x1E4632, 0x2C5A40, 0, 0},        // 7
    {"Akrep", 2, 1, 1, 0xD29628, 0x281E14, 0x40301C, 0, 0},              // 8
    {"Çöl Kartalı", 0, 1, 4, 0xC8B478, 0x3C322A, 0x3C322A, 0, 0},        // 9
    {"Mirage", 1, 2, 2, 0xFFAA3C, 0x963C78, 0x5A2850, 0, 0},             // 10
    {"Kızıl Dune", 2, 2, 5, 0xC84628, 0x1E1414, 0x321E14, 0, 0},         // 11
    {"Sultan", 1, 3, 2, 0xFFD23C, 0x8C1E1E, 0x3C1010, 1, 0},             // 12
    {"Firavun", 2, 3, 1, 0x1E1E28, 0xDCB428, 0x1E1E28, 1, 0},            // 13
    {"Altın Çöl", 0, 4, 0, 0xFFC832, 0xFFE678, 0xB48214, 1, 0},          // 14
    {"Palmiye", 0, 0, 0, 0x5A9650, 0x2A5A28, 0x2A5A28, 0, 1},            // 15
    {"Kumtaşı", 1, 0, 4, 0xDCBE8C, 0xB49664, 0x8C6E46, 0, 1},            // 16
    {"Baharat", 2, 0, 2, 0xC8643C, 0x783C28, 0x50281C, 0, 1},            // 17
    {"Hurma", 0, 0, 3, 0x6E4628, 0x3C2814, 0x8C6E46, 0, 1},              // 18
    {"Turkuaz", 1, 1, 1, 0x30B4B4, 0x145A64, 0x1E464E, 0, 1},            // 19
    {"Kervan", 0, 1, 6, 0xB48C50, 0xF0DCA0, 0x645032, 0, 1},             // 20
    {"Serap", 2, 1, 2, 0x78DCDC, 0xDC8250, 0x3C4650, 0, 1},              // 21
    {"Zümrüt Vaha", 1, 2, 1, 0x1EB46E, 0x0A3C28, 0x0C2C1E, 1, 1},        // 22
    {"Gece Çölü", 2, 2, 2, 0x1E1E5A, 0x6E3CB4, 0x14143C, 1, 1},          // 23
    {"Kobra", 0, 3, 5, 0x1E1E1E, 0x50FF78, 0x143C20, 1, 1},              // 24
    {"Aziz Kılıcı", 1, 3, 1, 0xE6E6F0, 0x3C64DC, 0x1E2850, 1, 1},        // 25
    {"Cin Lambası", 2, 4, 2, 0xFFD23C, 0xFF3CC8, 0x6E1E5A, 1, 1},        // 26
    {"Kar Tanesi", 0, 0, 0, 0xE6F0FA, 0xA0B4D2, 0xA0B4D2, 0, 2},         // 27
    {"Ayaz", 1, 0, 2, 0xAAC8E6, 0x4678A0, 0x32506E, 0, 2},               // 28
    {"Kış Kamuflajı", 2, 0, 3, 0xDCE6F0, 0x9AAABE, 0x6E7D91, 0, 2},      // 29
    {"Çam Ormanı", 1, 0, 3, 0x2D6B46, 0x1C3A2A, 0xDCE6F0, 0, 2},         // 30
    {"Buz Kristali", 0, 1, 4, 0x78D2FA, 0xDCF5FF, 0x3C788C, 0, 2},       // 31
    {"Kutup Ayısı", 1, 1, 1, 0xF5F5FA, 0x8CA0B4, 0x50647C, 0, 2},        // 32
    {"Soğuk Savaş", 2, 1, 5, 0x50647C, 0xDCE6F0, 0x2A323C, 0, 2},        // 33
    {"Aurora", 1, 2, 2, 0x3CFFA0, 0x8C3CFF, 0x14283C, 1, 2},             // 34
    {"Buzul Çatlağı", 2, 2, 1, 0x0A1E3C, 0x78F0FF, 0x0A1E3C, 1, 2},      // 35
    {"Donmuş Alev", 0, 3, 2, 0x50C8FF, 0xFF5028, 0x1E3C5A, 1, 2},        // 36
    {"Kar Leoparı", 1, 3, 6, 0xE6E6F0, 0x1E1E28, 0x6E7D91, 1, 2},        // 37
    {"Elmas Buz", 2, 4, 4, 0xB4F0FF, 0xFFFFFF, 0x50A0D2, 1, 2},          // 38
    {"Asfalt", 0, 0, 0, 0x464850, 0x2C2E34, 0x2C2E34, 0, 3},             // 39
    {"Tuğla", 1, 0, 4, 0xA04E3C, 0x6E3228, 0x50281E, 0, 3},              // 40
    {"Beton", 2, 0, 3, 0x969698, 0x6E6E70, 0x505052, 0, 3},              // 41
    {"Taksi", 1, 0, 5, 0xF0C81E, 0x1E1E1E, 0x1E1E1E, 0, 3},              // 42
    {"Grafiti", 0, 1, 6, 0x3C3C46, 0xFF50B4, 0x1E1E26, 0, 3},            // 43
    {"Metro", 1, 1, 1, 0x3C78C8, 0xE6E6E6, 0x1E3C64, 0, 3},              // 44
    {"Gece Vardiyası", 2, 1, 2, 0x1E2850, 0x5078C8, 0x141C38, 0, 3},     // 45
    {"Neon Sokak", 1, 2, 1, 0x14141E, 0xFF3CC8, 0x14141E, 1, 3},         // 46
    {"Siber", 2, 2, 4, 0x0C1428, 0x3CF0FF, 0x0C1428, 1, 3},              // 47
    {"Mafya", 0, 3, 1, 0x14141A, 0xDCB43C, 0x14141A, 1, 3},              // 48
    {"Gökdelen", 1, 3, 2, 0x2850C8, 0xFFF0A0, 0x14286E, 1, 3},           // 49
    {"Platin Şehir", 2, 4, 5, 0xE6EBF5, 0x5A64FF, 0x8C96AA, 1, 3},       // 50
    {"Karbon Çöl", 1, 1, 7, 0x2A2418, 0xD8A25A, 0x3A3020, 0, 0},         // 51
    {"Alev Kum", 0, 2, 10, 0x502010, 0xFFB030, 0x301810, 1, 0},          // 52
    {"Çöl Yılanı", 2, 2, 14, 0x6E5532, 0xB8923C, 0x3C2E18, 0, 0},        // 53
    {"Zümrüt Mermer", 1, 1, 9, 0x2E9A6A, 0xEEF8F0, 0x1C5A40, 0, 1},      // 54
    {"Orman Kaplanı", 2, 2, 15, 0xD9822B, 0x1A1208, 0x3C2610, 0, 1},     // 55
    {"Dalga Vaha", 0, 1, 16, 0x2AA6B4, 0xE8F8FA, 0x145A64, 1, 1},        // 56
    {"Altıgen Buz", 0, 2, 8, 0x1E3C5A, 0x7AE0FF, 0x14283C, 1, 2},        // 57
    {"Galaksi", 1, 3, 11, 0x0A0620, 0xC070FF, 0x1A1048, 1, 2},           // 58
    {"Kutup Mermeri", 2, 1, 9, 0xE8F0FA, 0x4A6A90, 0x7890B0, 0, 2},      // 59
    {"Karbon Şehir", 2, 1, 7, 0x16181C, 0x3CF0FF, 0x24262A, 1, 3},       // 60
    {"Holo", 1, 4, 12, 0xC8D0E8, 0xFFFFFF, 0x4A5070, 1, 3},              // 61
    {"Enerji", 0, 3, 13, 0x10142A, 0x40FFD0, 0x10142A, 1, 3},            // 62
    {"Ateş Çemberi", 1, 3, 10, 0x300A0A, 0xFF5018, 0x1E0A0A, 1, 3},      // 63
};

// Indexed by case kind, so row k is the case whose skins carry caseKind k in kSkins.
const CaseDef kCases[kCaseKinds] = {
    {"Dust Kasası", 0xD8A25A},
    {"Vaha Kasası", 0x4FB07A},
    {"Buzul Kasası", 0x6FB6F0},
    {"Şehir Kasası", 0xB070E0},
};

namespace {

// One row per rarity: basePrice feeds the market prices, and rollWeight is a relative weight that
// RollCase sums only over the rarities a case actually holds.
struct RarityDef {
  const char* name;
  Rgb color;
  int dupCoins;
  int basePrice;
  int rollWeight;
};

// The roll weights sum to 1000, so in a case holding all five rarities the last one comes up 10
// times in 1000 and the first 600.
const RarityDef kRarities[kRarityCount] = {
    {"Sıradan", {176, 184, 196}, 20, 150, 600}, {"Seçkin", {64, 140, 255}, 60, 400, 250},
    {"Nadir", {170, 80, 255}, 160, 900, 100},   {"Efsanevi", {255, 60, 120}, 450, 1800, 40},
    {"Mitik", {255, 200, 40}, 1500, 3500, 10},
};

// Chance out of 100 of each rarity in a market draw.
const int kMarketWeights[kRarityCount] = {30, 30, 22, 12, 6};

// Clamps before indexing, so -3 reads row 0 and 9 reads row 4, and no lookup leaves the table.
const RarityDef& Rarity(int r) {
  if (r < 0) r = 0;
  if (r > kRarityCount - 1) r = kRarityCount - 1;
  return kRarities[r];
}

// A pure step: the same input always gives the same output, and zero maps to zero.
uint32_t XorShift(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

}  // namespace

const char* RarityName(int rarity) { return Rarity(rarity).name; }
Rgb RarityColor(int rarity) { return Rarity(rarity).color; }
int RarityDupCoins(int rarity) { return Rarity(rarity).dupCoins; }
int SkinBasePrice(int rarity) { return Rarity(rarity).basePrice; }
int RarityRollWeight(int rarity) { return Rarity(rarity).rollWeight; }

// Counts by comparing caseKind alone, so kind -1 counts the three default skins.
int CaseSkinCount(int kind) {
  int n = 0;
  for (const SkinDef& s : kSkins) n += s.caseKind == kind;
  return n;
}

// Walks the table in order and counts n down on each matching skin. For kind 1 and n 0 it returns
// 15; a negative or too large n matches nothing and gives 0.
int CaseSkinAt(int kind, int n) {
  for (int i = 0; i < kSkinCount; i++) {
    if (kSkins[i].caseKind != kind) continue;
    if (n-- == 0) return i;
  }
  return 0;
}

// A negative kind matches no skin, so total stays 0 and skin 0 comes back. Otherwise only the
// weights of rarities with at least one skin in the case count toward total.
int RollCase(int kind, Rng& rng) {
  int count[kRarityCount] = {};
  for (const SkinDef& s : kSkins) {
    if (s.caseKind == kind && kind >= 0) count[s.rarity]++;
  }
  uint32_t total = 0;
  for (int r = 0; r < kRarityCount; r++) {
    if (count[r] > 0) total += static_cast<uint32_t>(kRarities[r].rollWeight);
  }
  if (total == 0) return 0;

  // The first step picks the rarity, the second (which the generator keeps) the skin.
  const uint32_t u = XorShift(rng.s);
  // left is below total, which equals the sum of the present weights, so the loop always stops on
  // a present rarity and count[rarity] below is never zero. Example for case 1, where all five
  // rarities are present: u % 1000 = 870 leaves 270 after rarity 0 and 20 after rarity 1, which is
  // under 100, so rarity 2 is chosen.
  uint32_t left = u % total;
  int rarity = 0;
  for (int r = 0; r < kRarityCount; r++) {
    if (count[r] == 0) continue;
    rarity = r;
    const uint32_t w = static_cast<uint32_t>(kRarities[r].rollWeight);
    if (left < w) break;
    left -= w;
  }
  // The skin draw is derived from u, and storing v means the next call continues from v rather
  // than from u.
  const uint32_t v = XorShift(u);
  rng.s = v;
  // The pick-th skin of that rarity in table order. Case 1 has three skins of rarity 2 (22, 23 and
  // 55), so v % 3 chooses among them.
  int pick = static_cast<int>(v % static_cast<uint32_t>(count[rarity]));
  for (int i = 0; i < kSkinCount; i++) {
    if (kSkins[i].caseKind != kind || kSkins[i].rarity != rarity) continue;
    if (pick-- == 0) return i;
  }
  return 0;
}

// fallback is the slot clamped to 0..2, which are also the indices of the three default skins. The
// low 24 bits over 2^24 give a value in [0, 1), so 35 draws in 100 return the default.
int RandomSkinFor(int slot, Rng& rng) {
  const int fallback = slot < 0 ? 0 : (slot > 2 ? 2 : slot);
  if ((rng.Next() & 0xFFFFFFu) / 16777216.0 < 0.35) return fallback;
  for (int attempt = 0; attempt < 20; attempt++) {
    // The case kind is folded from the state before it advances and masked to 0..3, one of the
    // four kinds. For a slot outside 0..2 no skin ever matches, so all 20 attempts fail and the
    // fallback is returned.
    const uint32_t s = rng.s;
    rng.Next();
    const int kind = static_cast<int>((s ^ (s >> 4) ^ (s >> 17)) & 3u);
    const int skin = RollCase(kind, rng);
    if (kSkins[skin].slot == slot) return skin;
  }
  return fallback;
}

// floor keeps times before 1970 on their own days: t = -1 gives day -1, and t = 90000 gives day 1.
int MarketDayNumber(double t) { return static_cast<int>(std::floor(t / 86400.0)); }

// At t = 90000 the day is 3600 s old, so this returns 82800. Exactly at a day boundary it returns
// the full 86400.
int MarketSecondsLeft(double t) {
  return static_cast<int>(86400.0 - (t - 86400.0 * std::floor(t / 86400.0)));
}

int MarketToday() { return MarketDayNumber(static_cast<double>(std::time(nullptr))); }

// The integer division cuts to whole coins, and +2 then rounds to the nearest multiple of 5. For
// base 150 at 25 off: 11250 / 100 = 112, and (112 + 2) / 5 * 5 = 110.
int MarketPrice(int basePrice, int discount) {
  return ((100 - discount) * basePrice / 100 + 2) / 5 * 5;
}

// The seed mixes the profile's market seed with the day. Setting the low bit keeps the state odd
// and therefore nonzero, and six values are drawn and thrown away before the first offer.
void BuildMarket(const Profile& p, int day, MarketOffer offers[kMarketOffers]) {
  const uint64_t mixed = (static_cast<uint64_t>(p.marketSeed) << 20) ^
                         (static_cast<uint64_t>(static_cast<int64_t>(day)) * 2654435761ull);
  Rng rng;
  rng.s = static_cast<uint32_t>(Next64(mixed)) | 1u;
  for (int i = 0; i < 6; i++) rng.Next();

  int chosen[kMarketOffers];
  int found = 0;
  // The roll maps through kMarketWeights: 0 to 29 gives rarity 0, 30 to 59 rarity 1, 60 to 81
  // rarity 2, 82 to 93 rarity 3 and 94 to 99 rarity 4. For example, 85 minus 30, 30 and 22 leaves
  // 3, which is below 12, so it gives rarity 3.
  for (int draw = 0; draw < 500 && found < kMarketOffers; draw++) {
    int roll = static_cast<int>(rng.Next() % 100u);
    int rarity = 0;
    while (rarity < kRarityCount - 1 && roll >= kMarketWeights[rarity]) {
      roll -= kMarketWeights[rarity];
      rarity++;
    }
    // The default skins (caseKind -1) never enter the pool. A rarity with no other skin wastes the
    // draw.
    int pool[kSkinCount];
    int n = 0;
    for (int i = 0; i < kSkinCount; i++) {
      if (kSkins[i].rarity == rarity && kSkins[i].caseKind >= 0) pool[n++] = i;
    }
    if (n == 0) continue;
    const int skin = pool[rng.Next() % static_cast<uint32_t>(n)];
    bool dup = false;
    // A repeated skin is dropped, so the offers are distinct. If 500 draws find fewer than six,
    // the remaining offers show skin 3.
    for (int j = 0; j < found; j++) dup = dup || chosen[j] == skin;
    if (!dup) chosen[found++] = skin;
  }

  for (int i = 0; i < kMarketOffers; i++) {
    MarketOffer& o = offers[i];
    o.skin = i < found ? chosen[i] : 3;
    o.basePrice = SkinBasePrice(kSkins[o.skin].rarity);
    // The discounts run from 25 to 70 in steps of 5. They are drawn from the same stream after the
    // skin draws, so they too depend only on the seed and the day.
    o.discount = 25 + 5 * static_cast<int>(rng.Next() % 10u);
    o.price = MarketPrice(o.basePrice, o.discount);
    o.owned = p.skins[o.skin] != 0;
    // Bits of marketBought count only while the stored day is this day, so a new day shows nothing
    // as bought even before the mask is cleared.
    o.bought = static_cast<uint32_t>(day) == p.marketDay && ((p.marketBought >> i) & 1u) != 0;
  }
}

// The offers are rebuilt from the profile and the day rather than taken from the caller. Every
// check comes before any change, so a false return leaves the profile as it was.
bool BuyOffer(Profile& p, int day, int index, bool* wasOwned) {
  if (index < 0 || index >= kMarketOffers) return false;
  MarketOffer offers[kMarketOffers];
  BuildMarket(p, day, offers);
  const MarketOffer& o = offers[index];
  if (o.bought || o.owned || p.coins < static_cast<uint32_t>(o.price)) return false;
  // The first purchase on a new day takes over that day and clears the previous day's bits before
  // this offer's bit is set.
  if (static_cast<uint32_t>(day) != p.marketDay) {
    p.marketDay = static_cast<uint32_t>(day);
    p.marketBought = 0;
  }
  p.coins -= static_cast<uint32_t>(o.price);
  p.marketBought = static_cast<uint8_t>(p.marketBought | (1u << index));
  // Coins and the bought bit are already updated here, whatever GrantSkin returns.
  return GrantSkin(p, o.skin, wasOwned, nullptr);
}
