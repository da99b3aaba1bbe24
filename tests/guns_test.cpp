// Tests of the weapon table's invariants and the loadout helpers.
#include <gtest/gtest.h>

#include "sim/guns.h"

namespace {

// What the rest of the game relies on: defaults sit in their own slot, the marksman class
// is exactly slot 2, only shotguns fire pellets, and only the knife lives in slot 3.
TEST(Guns, TableKeepsItsInvariants) {
  for (int slot = 0; slot < 4; slot++) {
    const int d = DefaultGun(slot);
    ASSERT_GE(d, 0);
    ASSERT_LT(d, kGunCount);
    EXPECT_EQ(kGuns[d].slot, slot);
    EXPECT_EQ(kGuns[d].price, 0) << "defaults are free";
  }
  EXPECT_EQ(DefaultGun(3), kKnife);
  for (int i = 0; i < kGunCount; i++) {
    const GunDef& g = kGuns[i];
    EXPECT_LE(g.slot, 3) << g.name;
    EXPECT_EQ(g.slot == 3, i == kKnife) << g.name;
    EXPECT_EQ(g.slot == 2, g.family == 2) << g.name;
    EXPECT_EQ(g.pellets >= 2, g.family == 4) << g.name;
    EXPECT_GT(g.interval, 0) << g.name;
    EXPECT_GT(g.range, 0) << g.name;
    if (i != kKnife) {
      EXPECT_GT(g.mag, 0) << g.name;
    }
  }
}

// Every gun of the slot turns up; the default twice as often as each other one.
TEST(Guns, RandomGunForFavoursTheDefault) {
  Rng rng;
  rng.s = 99;
  for (int slot = 0; slot < 3; slot++) {
    int count[kGunCount] = {};
    const int draws = 40000;
    for (int i = 0; i < draws; i++) {
      const int g = RandomGunFor(slot, rng);
      ASSERT_GE(g, 0);
      ASSERT_LT(g, kGunCount);
      ASSERT_EQ(kGuns[g].slot, slot);
      count[g]++;
    }
    int others = 0;
    for (int g = 0; g < kGunCount; g++)
      if (kGuns[g].slot == slot && g != slot) others++;
    const double share = 1.0 / (others + 2);
    for (int g = 0; g < kGunCount; g++) {
      if (kGuns[g].slot != slot) continue;
      const double expected = (g == slot ? 2 : 1) * share;
      EXPECT_NEAR(count[g] / static_cast<double>(draws), expected, 0.015) << kGuns[g].name;
    }
  }
  EXPECT_EQ(RandomGunFor(3, rng), kKnife);
}

}  // namespace
