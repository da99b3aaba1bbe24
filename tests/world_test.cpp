// Tests of the World's shared state: the generator, the event queues and the leader.
#include <gtest/gtest.h>

#include "sim/game.h"
#include "sim/guns.h"

TEST(Rng, XorshiftSequenceAndFloatRange) {
  // Seeded with 1, the first output is pinned, so any change to the shifts or their order shows up
  // here.
  Rng r{1};
  EXPECT_EQ(r.Next(), 270369u);
  Rng f{1};
  // F() on a fresh seed-1 generator is pinned near 0.01612, which fixes how an output becomes a
  // float.
  EXPECT_NEAR(f.F(), 0.01612f, 1e-5f);
  // Floats stay in [0, 1) and the state never sticks at zero.
  Rng g;
  // A default generator is drawn 100000 times. Besides the range, this checks that the state never
  // reaches zero, where xorshift would stay forever.
  for (int i = 0; i < 100000; i++) {
    float v = g.F();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    ASSERT_NE(g.s, 0u);
  }
  Rng p{12345};
  // Pick(n) stays below n.
  for (int i = 0; i < 1000; i++) ASSERT_LT(p.Pick(7), 7u);
}

TEST(World, DefaultsMatchAFreshMatch) {
  World w;
  EXPECT_EQ(w.rng.s, 0x92D68CA2u);
  EXPECT_EQ(w.nextEventSeq, 1);
  EXPECT_FLOAT_EQ(w.timeLeft, 600);
  EXPECT_EQ(w.winner, -1);
  EXPECT_FLOAT_EQ(w.zoneRadius, 300);
  EXPECT_EQ(w.brSeed, 1u);
  EXPECT_STREQ(w.map.name, "Dust");
  EXPECT_STREQ(w.cfg.roomName, "Kestrune Odasi");
  const Player& p = w.players[5];
  EXPECT_EQ(p.active, 0);
  EXPECT_EQ(p.hp, 100);
  EXPECT_EQ(p.loadout[3], 15);
  EXPECT_EQ(p.ammo[0], 13);
  EXPECT_EQ(p.ammo[1], 30);
  EXPECT_EQ(p.ammo[2], 5);
  EXPECT_EQ(p.cmd.slot, 1);
  EXPECT_EQ(p.vehicle, -1);
  EXPECT_EQ(p.owned, 7);
  EXPECT_EQ(p.target, -1);
  EXPECT_EQ(w.vehicles[0].hp, 400);
  EXPECT_EQ(w.vehicles[0].seats[3], -1);
  EXPECT_EQ(w.nextDropId, 1);
}

TEST(World, HistoryKeepsTheNewestWhenNobodyDrainsIt) {
  World w;
  // Nothing drains the queues, so events keeps all 257 while history keeps only the newest 129,
  // seq 129 to 257. Numbering starts at 1.
  for (int i = 0; i < 257; i++) w.PushEvent(kEvShot, static_cast<uint8_t>(i), 0, 0, {}, {});
  ASSERT_EQ(w.history.size(), 129u);
  EXPECT_EQ(w.history.back().seq, 257);
  EXPECT_EQ(w.history.front().seq, 129);
  EXPECT_EQ(w.events.size(), 257u);
}

TEST(World, EventSequenceSkipsZeroWhenItWraps) {
  World w;
  w.nextEventSeq = 65535;
  w.PushEvent(kEvKill, 1, 2, 3, {}, {});
  // After 65535 the next number would be 0; it is 1 instead, and nextEventSeq moves on to 2.
  w.PushEvent(kEvKill, 1, 2, 3, {}, {});
  EXPECT_EQ(w.events[0].seq, 65535);
  EXPECT_EQ(w.events[1].seq, 1);
  EXPECT_EQ(w.nextEventSeq, 2);
}

TEST(World, EventsAgeOutAfterSevenTenthsOfASecond) {
  World w;
  w.clock = 5.0;
  w.PushEvent(kEvSpawn, 0, 0, 0, {1, 2, 3}, {});
  w.clock += 0.3;
  w.PushEvent(kEvHit, 0, 0, 0, {}, {});
  EXPECT_EQ(w.events[0].time, 5.0);
  w.clock = 5.0 + 0.69;
  // At 5.69 the first event is 0.69 s old, still under 0.7, so it is kept.
  w.Update(0);
  EXPECT_EQ(w.events.size(), 2u);
  // Only the old one goes; the queue for the shell is not aged.
  w.Update(0.02f);
  // Update(0.02) moves the clock to 5.71. The first event is now past 0.7 s and goes, while the
  // second, 0.41 s old, stays; history keeps both.
  ASSERT_EQ(w.events.size(), 1u);
  EXPECT_EQ(w.events[0].kind, kEvHit);
  EXPECT_EQ(w.history.size(), 2u);
}

TEST(World, RemoteReplicaIsNeverStepped) {
  World w;
  w.remote = true;
  w.PushEvent(kEvSpawn, 0, 0, 0, {}, {});
  // A remote World's Update neither advances the clock nor ages events.
  w.Update(1.0f);
  EXPECT_EQ(w.clock, 0.0);
  EXPECT_EQ(w.events.size(), 1u);
}

TEST(World, CountsAndLeader) {
  World w;
  EXPECT_EQ(w.Leader(), -1);
  struct Row {
    int id, team, bot, alive, kills, deaths, gg;
  };
  const Row rows[] = {
      {3, 0, 0, 1, 5, 2, 1}, {7, 1, 1, 1, 5, 1, 0}, {9, 1, 0, 0, 5, 1, 0}, {12, 0, 1, 1, 2, 0, 4},
  };
  for (const Row& r : rows) {
    Player& p = w.players[r.id];
    p.active = 1;
    p.id = r.id;
    p.team = r.team;
    p.bot = static_cast<uint8_t>(r.bot);
    p.alive = static_cast<uint8_t>(r.alive);
    p.kills = r.kills;
    p.deaths = r.deaths;
    p.ggLevel = r.gg;
  }
  EXPECT_EQ(w.CountTeam(0, false), 2);
  EXPECT_EQ(w.CountTeam(1, false), 2);
  EXPECT_EQ(w.CountTeam(1, true), 1);
  // Humans are ids 3 and 9; the alive players are 3, 7 and 12.
  EXPECT_EQ(w.CountHumans(), 2);
  EXPECT_EQ(w.AliveCount(), 3);
  // Equal kills: fewer deaths wins; equal deaths too: the lower id.
  EXPECT_EQ(w.Leader(), 7);
  // Gun game ranks by rung first.
  w.cfg.mode = kModeGg;
  // In gun game, id 12 leads on rung 4 despite only 2 kills.
  EXPECT_EQ(w.Leader(), 12);
  EXPECT_EQ(w.GgSteps(), 13);
}

TEST(Guns, TableShapeAndRandomPicks) {
  EXPECT_EQ(DefaultGun(0), 0);
  EXPECT_EQ(DefaultGun(2), 2);
  EXPECT_EQ(DefaultGun(3), kKnife);
  EXPECT_EQ(kGuns[kKnife].slot, 3);
  for (int slot = 0; slot < 4; slot++) {
    Rng r{99};
    int defaults = 0;
    for (int i = 0; i < 4000; i++) {
      int gun = RandomGunFor(slot, r);
      ASSERT_GE(gun, 0);
      ASSERT_LT(gun, kGunCount);
      ASSERT_EQ(kGuns[gun].slot, slot);
      if (gun == DefaultGun(slot)) defaults++;
    }
    // The default gun is counted twice among the candidates of slots 0..2.
    int n = 0;
    for (const GunDef& d : kGuns) n += d.slot == slot;
    if (slot < 3) {
      // With n guns in a slot there are n+1 candidates, two of them the default, so over 4000
      // draws its share should be close to 2/(n+1). Slot 3 is not measured.
      EXPECT_NEAR(defaults / 4000.0, 2.0 / (n + 1), 0.04) << slot;
    }
  }
  Rng r{5};
  // Slot 7 lies outside 0..3 and comes back as 7 itself.
  EXPECT_EQ(RandomGunFor(7, r), 7);
}
