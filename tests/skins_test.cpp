// Tests of the skin and case tables, the case and bot-skin rolls and the daily market.
#include "profile/skins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "profile/profile.h"

namespace {

// Builds a profile through NewProfile and then overrides its market seed, because BuildMarket
// draws a profile's offers from that seed. Two profiles with different seeds get different
// markets, which the market test checks. The default seed is the one BuyingOffers uses.
Profile Fresh(uint32_t marketSeed = 0x2468ACE1u) {
  Profile p;
  NewProfile(p);
  p.marketSeed = marketSeed;
  return p;
}

}  // namespace

// Counts the case skins per kind and rarity. The per-case totals come to 15, 15, 15 and 16. With
// the three default skins that makes 64 entries, and every entry past the third is asserted to
// have a case.
TEST(Skins, TableShape) {
  // Skins per case kind and rarity 0..4.
  const int expect[kCaseKinds][kRarityCount] = {
      {4, 4, 4, 2, 1}, {4, 5, 3, 2, 1}, {4, 4, 3, 3, 1}, {4, 4, 2, 4, 2}};
  // Indexed as [caseKind][rarity]. Zero-filled so that the counting loop can increment from
  // nothing.
  int count[kCaseKinds][kRarityCount] = {};
  for (int i = 0; i < kSkinCount; i++) {
    const SkinDef& s = kSkins[i];
    ASSERT_LE(s.slot, 2) << i;
    ASSERT_LE(s.rarity, 4) << i;
    ASSERT_LE(s.pattern, 16) << i;
    // Each colour is packed as 24-bit RGB. If any colour had a bit above bit 23 set, the OR of all
    // three would exceed 0xFFFFFF.
    EXPECT_LE(s.colA | s.colB | s.colC, 0xFFFFFFu) << i;
    // The first three entries belong to no case. They are skipped so that they do not enter the
    // per-case counts.
    if (i < 3) {
      EXPECT_EQ(s.caseKind, -1);
      EXPECT_EQ(s.slot, i);  // the default skin of slot i is skin i
      continue;
    }
    ASSERT_GE(s.caseKind, 0) << i;
    ASSERT_LT(s.caseKind, kCaseKinds) << i;
    count[s.caseKind][s.rarity]++;
  }
  for (int k = 0; k < kCaseKinds; k++) {
    int total = 0;
    for (int r = 0; r < kRarityCount; r++) {
      EXPECT_EQ(count[k][r], expect[k][r]) << "case " << k << " rarity " << r;
      total += expect[k][r];
    }
    EXPECT_EQ(CaseSkinCount(k), total);
    // Every index CaseSkinAt gives inside a case's count must point back at a skin of that case.
    for (int n = 0; n < total; n++) EXPECT_EQ(kSkins[CaseSkinAt(k, n)].caseKind, k);
    EXPECT_LT(CaseSkinAt(k, 0), CaseSkinAt(k, 1));  // table order
  }
  // Case 0 starts right after the three defaults. Out-of-range lookups give 0: kind 4 does not
  // exist, and case 0 has only indices 0..14. The default slot counts as three skins.
  EXPECT_EQ(CaseSkinAt(0, 0), 3);
  EXPECT_EQ(CaseSkinAt(3, 15), 63);
  EXPECT_EQ(CaseSkinAt(4, 0), 0);
  EXPECT_EQ(CaseSkinAt(0, 15), 0);
  EXPECT_EQ(CaseSkinCount(-1), 3);
  EXPECT_STREQ(kSkins[63].name, "Ateş Çemberi");
  EXPECT_STREQ(kCases[3].name, "Şehir Kasası");
  EXPECT_EQ(kCases[1].color, 0x4FB07Au);
}

// Rarities outside 0..4 are clamped, so -3 reads like 0 and 9 reads like 4. The roll weights
// 600+250+100+40+10 add up to 1000, which gives the odds used in the next test.
TEST(Skins, RarityColumns) {
  struct Row {
    int rarity;
    const char* name;
    uint8_t r, g, b;
    int dup, price, weight;
  };
  const Row rows[] = {
      {-3, "Sıradan", 176, 184, 196, 20, 150, 600}, {0, "Sıradan", 176, 184, 196, 20, 150, 600},
      {1, "Seçkin", 64, 140, 255, 60, 400, 250},    {2, "Nadir", 170, 80, 255, 160, 900, 100},
      {3, "Efsanevi", 255, 60, 120, 450, 1800, 40}, {4, "Mitik", 255, 200, 40, 1500, 3500, 10},
      {9, "Mitik", 255, 200, 40, 1500, 3500, 10},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(RarityName(r.rarity), r.name);
    const Rgb c = RarityColor(r.rarity);
    EXPECT_EQ(c.r, r.r);
    EXPECT_EQ(c.g, r.g);
    EXPECT_EQ(c.b, r.b);
    EXPECT_EQ(RarityDupCoins(r.rarity), r.dup);
    EXPECT_EQ(SkinBasePrice(r.rarity), r.price);
    EXPECT_EQ(RarityRollWeight(r.rarity), r.weight);
  }
}

// The odds are the rarity weights divided by 1000. A fixed seed per kind keeps each run the same.
TEST(Skins, CaseOddsOverManyRolls) {
  const int kRolls = 100000;
  const double odds[kRarityCount] = {0.60, 0.25, 0.10, 0.04, 0.01};
  for (int kind = 0; kind < kCaseKinds; kind++) {
    Rng rng;
    rng.s = 0xC0FFEE01u + static_cast<uint32_t>(kind);
    int byRarity[kRarityCount] = {};
    int bySkin[kSkinCount] = {};
    for (int i = 0; i < kRolls; i++) {
      const int skin = RollCase(kind, rng);
      ASSERT_EQ(kSkins[skin].caseKind, kind) << skin;
      byRarity[kSkins[skin].rarity]++;
      bySkin[skin]++;
    }
    // Within five standard deviations of the binomial count.
    for (int r = 0; r < kRarityCount; r++) {
      // For rarity 4 the mean is 1000 and sd = sqrt(100000*0.01*0.99) ≈ 31.5, so the count may
      // stray about 157. For rarity 0 the mean is 60000 and the slack is about 775.
      const double mean = kRolls * odds[r];
      const double sd = std::sqrt(kRolls * odds[r] * (1 - odds[r]));
      EXPECT_NEAR(byRarity[r], mean, 5 * sd) << "case " << kind << " rarity " << r;
    }
    // Inside a rarity every skin of the case comes up about equally often.
    for (int i = 0; i < kSkinCount; i++) {
      if (kSkins[i].caseKind != kind) continue;
      int same = 0;
      for (int j = 0; j < kSkinCount; j++)
        same += kSkins[j].caseKind == kind && kSkins[j].rarity == kSkins[i].rarity;
      // The rarity odds are split evenly among the case's skins of that rarity. For example, case
      // 0 has four skins of rarity 0, so each has p = 0.15, or about 15000 rolls. The +1 below
      // widens every tolerance by one count.
      const double p = odds[kSkins[i].rarity] / same;
      EXPECT_NEAR(bySkin[i], kRolls * p, 5 * std::sqrt(kRolls * p * (1 - p)) + 1) << "skin " << i;
    }
  }
}

// RollCase on a valid kind advances the generator exactly two steps. On an unknown kind it returns
// skin 0 and leaves the generator as default-constructed.
TEST(Skins, RollCaseStepsTwiceAndRefusesUnknownKinds) {
  Rng rng, mirror;
  rng.s = mirror.s = 12345;
  RollCase(2, rng);
  mirror.Next();
  mirror.Next();
  EXPECT_EQ(rng.s, mirror.s);
  Rng other;
  EXPECT_EQ(RollCase(4, other), 0);
  EXPECT_EQ(RollCase(-1, other), 0);
  EXPECT_EQ(other.s, Rng{}.s);
}

// The probe searches for the first seed whose first step, with its low 24 bits scaled into [0,1),
// falls below 0.35. With that seed every slot must get its own default skin.
TEST(Skins, BotSkins) {
  // A first step below 0.35 gives the default skin of the slot.
  Rng probe;
  uint32_t seed = 1;
  for (;; seed++) {
    probe.s = seed;
    if ((probe.Next() & 0xFFFFFFu) / 16777216.0 < 0.35) break;
  }
  for (int slot = 0; slot < 3; slot++) {
    Rng rng;
    rng.s = seed;
    EXPECT_EQ(RandomSkinFor(slot, rng), slot);
  }

  Rng rng;
  rng.s = 777;
  for (int slot = 0; slot < 3; slot++) {
    int defaults = 0;
    std::set<int> seen;
    for (int i = 0; i < 4000; i++) {
      const int skin = RandomSkinFor(slot, rng);
      ASSERT_EQ(kSkins[skin].slot, slot) << skin;
      defaults += skin == slot;
      seen.insert(skin);
    }
    // 4000 rolls at 0.35 gives about 1400 defaults. The test allows 200 either way.
    EXPECT_NEAR(defaults, 1400, 200) << slot;  // the default about a third of the time
    // More than ten distinct skins per slot shows that the case skins of that slot do come up.
    EXPECT_GT(seen.size(), 10u) << slot;
  }
  // Slots without skins fall back to a default skin within range.
  for (int slot : {-2, 3, 9}) {
    Rng r;
    const int skin = RandomSkinFor(slot, r);
    // Slots are clamped: a negative slot gives skin 0, and slots above 2 give skin 2.
    EXPECT_EQ(skin, slot < 0 ? 0 : 2);
  }
}

// The market day is whole days of 86400 s since time 0. The seconds left are rounded down: 0.25 s
// before midnight leaves 0, and 3600.5 s after it leaves 82799. Here 86400 × 20800 = 1797120000,
// so that instant starts day 20800.
TEST(Market, DayBoundaryAtMidnightUtc) {
  const double midnight = 1797120000.0;  // 2026-12-13 00:00:00 UTC
  struct Row {
    double t;
    int day, left;
  };
  const Row rows[] = {
      {0, 0, 86400},
      {86399, 0, 1},
      {midnight - 1, 20799, 1},
      {midnight - 0.25, 20799, 0},
      {midnight, 20800, 86400},
      {midnight + 3600.5, 20800, 82799},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MarketDayNumber(r.t), r.day) << std::fixed << r.t;
    EXPECT_EQ(MarketSecondsLeft(r.t), r.left) << std::fixed << r.t;
  }
}

TEST(Market, PriceRounding) {
  struct Row {
    int base, discount, price;
  };
  // Most rows are base × (100 − discount) / 100 exactly, for example 3500 at 70% off is 1050. The
  // row for 150 at 35% off gives 97.5, which is expected as 95.
  const Row rows[] = {{3500, 70, 1050}, {400, 25, 300}, {150, 35, 95},   {150, 30, 105},
                      {150, 70, 45},    {900, 45, 495}, {1800, 65, 630}, {400, 55, 180}};
  for (const Row& r : rows)
    EXPECT_EQ(MarketPrice(r.base, r.discount), r.price) << r.base << " " << r.discount;
}

TEST(Market, OffersAreSixDistinctCaseSkinsStableThroughTheDay) {
  // Three seeds over 200 days. Building the same day twice must give identical offers, and every
  // offer is checked against the table and the price rule.
  for (uint32_t seed : {1u, 0x2468ACE1u, 0xFFFFFFFFu}) {
    const Profile p = Fresh(seed);
    int changed = 0;
    for (int day = 20790; day < 20990; day++) {
      MarketOffer a[kMarketOffers], b[kMarketOffers], next[kMarketOffers];
      BuildMarket(p, day, a);
      BuildMarket(p, day, b);
      BuildMarket(p, day + 1, next);
      std::set<int> skins;
      for (int i = 0; i < kMarketOffers; i++) {
        const MarketOffer& o = a[i];
        EXPECT_EQ(o.skin, b[i].skin);
        EXPECT_EQ(o.price, b[i].price);
        // Indices 0..2 are the default skins, so every offer must be a case skin.
        ASSERT_GE(o.skin, 3);
        ASSERT_LT(o.skin, kSkinCount);
        EXPECT_GE(kSkins[o.skin].caseKind, 0);
        skins.insert(o.skin);
        EXPECT_EQ(o.basePrice, SkinBasePrice(kSkins[o.skin].rarity));
        EXPECT_GE(o.discount, 25);
        EXPECT_LE(o.discount, 70);
        EXPECT_EQ(o.discount % 5, 0);
        EXPECT_EQ(o.price, MarketPrice(o.basePrice, o.discount));
        EXPECT_FALSE(o.bought);
        EXPECT_FALSE(o.owned);
        changed += o.skin != next[i].skin;
      }
      // Six distinct skins means no skin is offered twice on the same day.
      EXPECT_EQ(skins.size(), 6u) << "day " << day;
    }
    // More than half of the 1200 offer positions must change from one day to the next.
    EXPECT_GT(changed, 200 * 6 / 2);  // a new day brings other offers
  }
  // Another profile has its own market.
  MarketOffer a[kMarketOffers], b[kMarketOffers];
  BuildMarket(Fresh(11), 20800, a);
  BuildMarket(Fresh(13), 20800, b);
  bool differ = false;
  for (int i = 0; i < kMarketOffers; i++)
    differ = differ || a[i].skin != b[i].skin || a[i].discount != b[i].discount;
  EXPECT_TRUE(differ);
}

TEST(Market, BuyingOffers) {
  Profile p = Fresh();
  const int day = 20800;
  MarketOffer offers[kMarketOffers];
  BuildMarket(p, day, offers);
  const MarketOffer o = offers[2];

  // One coin short of the price: the purchase is refused and the skin is not granted.
  p.coins = static_cast<uint32_t>(o.price) - 1;
  bool was = true;
  EXPECT_FALSE(BuyOffer(p, day, 2, &was));
  EXPECT_EQ(p.skins[o.skin], 0);
  p.coins = static_cast<uint32_t>(o.price) + 10;
  // Index -1 and index 6 fall outside the six offers and are refused even with enough coins.
  EXPECT_FALSE(BuyOffer(p, day, -1, &was));
  EXPECT_FALSE(BuyOffer(p, day, 6, &was));
  ASSERT_TRUE(BuyOffer(p, day, 2, &was));
  EXPECT_FALSE(was);
  // The price is taken from price + 10 coins, so exactly 10 are left.
  EXPECT_EQ(p.coins, 10u);
  EXPECT_EQ(p.skins[o.skin], 1);
  EXPECT_EQ(p.marketDay, static_cast<uint32_t>(day));
  // The purchase is recorded as bit 2 of the day's mask, together with the day it belongs to.
  EXPECT_EQ(p.marketBought, 1u << 2);
  // Rebuilding the same day reads the mask and ownership back into the offers.
  BuildMarket(p, day, offers);
  EXPECT_TRUE(offers[2].bought);
  EXPECT_TRUE(offers[2].owned);
  EXPECT_FALSE(offers[3].bought);
  p.coins = 100000;
  EXPECT_FALSE(BuyOffer(p, day, 2, &was));  // once a day
  EXPECT_EQ(p.coins, 100000u);

  // An owned skin cannot be bought, whatever the day.
  int ownedIdx = -1;
  // The loop ends with ownedIdx at the last index other than 2, which is 5.
  for (int i = 0; i < kMarketOffers; i++)
    if (i != 2) ownedIdx = i;
  GrantSkin(p, offers[ownedIdx].skin);
  EXPECT_FALSE(BuyOffer(p, day, ownedIdx, &was));

  // On a later day the purchase mask starts again: offer 2 can be bought unless owned.
  for (int later = day + 1; later < day + 40; later++) {
    Profile q = p;
    BuildMarket(q, later, offers);
    EXPECT_FALSE(offers[2].bought) << later;
    const bool owned = q.skins[offers[2].skin] != 0;
    EXPECT_EQ(BuyOffer(q, later, 2, &was), !owned) << later;
    if (!owned) {
      EXPECT_EQ(q.marketDay, static_cast<uint32_t>(later));
      EXPECT_EQ(q.marketBought, 1u << 2);
    }
    // A second copy is given that day's skin first, which checks that ownership alone blocks the
    // purchase.
    Profile r = p;
    GrantSkin(r, offers[2].skin);
    EXPECT_FALSE(BuyOffer(r, later, 2, &was)) << later;
  }
}
