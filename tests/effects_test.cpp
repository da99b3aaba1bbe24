// Tests of the client-side effects: what a shot adds, how tracers, particles and timers
// age, the caps, the knife swings, wreck smoke, and ids outside the player slots.
#include <gtest/gtest.h>

#include "gfx/effects.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

// Builds a GameEvent of kind 1, the only kind AddShot acts on; shooter, gun and hit go into the
// byte fields a, b and c, so the cast cuts each to 0..255.
GameEvent Shot(int shooter, int gun, int hit, Vec3 from, Vec3 to) {
  GameEvent e;
  e.kind = 1;
  e.a = static_cast<uint8_t>(shooter);
  e.b = static_cast<uint8_t>(gun);
  e.c = static_cast<uint8_t>(hit);
  e.p0 = from;
  e.p1 = to;
  return e;
}

// Colour checks for hit particles: blood is red 190..240 over green and blue of 20, and dust is
// red 205..235 over green 195 and blue 140.
bool Blood(const Particle& p) { return p.r >= 190 && p.r <= 240 && p.g == 20 && p.b == 20; }
bool Dust(const Particle& p) { return p.r >= 205 && p.r <= 235 && p.g == 195 && p.b == 140; }

TEST(Effects, WhatOneShotAdds) {
  // One row per kind of shot. colour is only called for particles that exist, so it may be null
  // where a row expects none. Hits 10 m away make particles, while the ends 170 and 200 m away
  // make none. The knife never leaves a tracer, and gun 200, past kGunCount, still acts as a gun.
  const struct {
    const char* what;
    int gun, hit;
    Vec3 to;
    size_t tracers, particles;
    bool (*colour)(const Particle&);
  } cases[] = {
      {"far miss", 1, 0, {0, 1, -200}, 1, 0, nullptr},
      {"wall 10 m away", 1, 0, {0, 1, -10}, 1, 5, Dust},
      {"body hit", 1, 1, {0, 1, -10}, 1, 8, Blood},
      {"head hit far away", 2, 2, {0, 1, -170}, 1, 0, nullptr},
      {"knife miss", kKnife, 0, {0, 1, -1}, 0, 0, nullptr},
      {"knife hit", kKnife, 1, {0, 1, -1}, 0, 9, Blood},
      {"gun past the table", 200, 0, {0, 1, -10}, 1, 5, Dust},
  };
  for (const auto& c : cases) {
    Effects fx;
    fx.AddShot(Shot(3, c.gun, c.hit, {0, 1.5f, 0}, c.to));
    EXPECT_EQ(fx.tracers.size(), c.tracers) << c.what;
    EXPECT_EQ(fx.particles.size(), c.particles) << c.what;
    // Every particle starts at the hit point, with full life between 0.25 and 0.5 s and an upward
    // push.
    for (const Particle& p : fx.particles) {
      EXPECT_TRUE(c.colour(p)) << c.what;
      EXPECT_FLOAT_EQ(p.pos.z, c.to.z) << c.what;
      EXPECT_GE(p.life, 0.25f) << c.what;
      EXPECT_LE(p.life, 0.5f) << c.what;
      EXPECT_EQ(p.life, p.maxLife) << c.what;
      EXPECT_GT(p.vel.y, 0.29f) << c.what;
    }
    // Guns flash the shooter's muzzle; the knife does not.
    const bool gun = c.gun >= kGunCount || kGuns[c.gun].slot != 3;
    // A gun sets the shooter's flash to 0.055 and restarts sinceShot at 0; the knife leaves both
    // at their starting 0 and 99.
    EXPECT_FLOAT_EQ(fx.flash[3], gun ? 0.055f : 0.0f) << c.what;
    EXPECT_FLOAT_EQ(fx.sinceShot[3], gun ? 0.0f : 99.0f) << c.what;
  }
  // Only Shot events count.
  Effects fx;
  GameEvent kill = Shot(3, 1, 1, {}, {0, 0, -5});
  kill.kind = 2;
  fx.AddShot(kill);
  EXPECT_TRUE(fx.tracers.empty());
  EXPECT_TRUE(fx.particles.empty());
}

TEST(Effects, ShooterIdsOutsideThePlayerSlotsIndexNothing) {
  // Ids of 32 and up still add effects (one tracer, then 5 dust plus 9 blood) but leave flash
  // 0..31 at zero. KnifeSwingAge answers 99 with variant 0 for them, as it does for -1.
  for (int id : {32, 100, 255}) {
    Effects fx;
    fx.AddShot(Shot(id, 1, 0, {0, 1, 0}, {0, 1, -10}));
    fx.AddShot(Shot(id, kKnife, 1, {0, 1, 0}, {0, 1, -1}));
    EXPECT_EQ(fx.tracers.size(), 1u) << id;
    EXPECT_EQ(fx.particles.size(), 14u) << id;
    for (int i = 0; i < 32; i++) EXPECT_FLOAT_EQ(fx.flash[i], 0) << id;
    int variant = 7;
    EXPECT_FLOAT_EQ(KnifeSwingAge(id, &variant), 99) << id;
    EXPECT_EQ(variant, 0) << id;
  }
  int variant = 7;
  EXPECT_FLOAT_EQ(KnifeSwingAge(-1, &variant), 99);
  EXPECT_EQ(variant, 0);
}

TEST(Effects, TracersAgeOutAndTheListIsCapped) {
  Effects fx;
  fx.AddShot(Shot(0, 1, 0, {0, 1, 0}, {0, 1, -300}));
  fx.Update(0.05f);
  fx.Update(0.05f);
  // Two steps of 0.05 s make age 0.1; another 0.03 brings it to 0.13, past the 0.12 s life.
  ASSERT_EQ(fx.tracers.size(), 1u);  // 0.1 s: still there
  EXPECT_NEAR(fx.tracers[0].age, 0.1f, 1e-6f);
  fx.Update(0.03f);
  EXPECT_TRUE(fx.tracers.empty());  // past its 0.12 s

  // 64 tracers fit; the 65th drops the oldest 32, the rest keep their order.
  fx.Clear();
  for (int i = 0; i < 65; i++) {
    fx.AddShot(Shot(0, 1, 0, {static_cast<float>(i), 1, 0}, {0, 1, -300}));
    if (i == 63) {
      EXPECT_EQ(fx.tracers.size(), 64u);
    }
  }
  // 65 - 32 = 33 remain, starting with the tracer whose from.x is 32.
  ASSERT_EQ(fx.tracers.size(), 33u);
  for (size_t i = 0; i < fx.tracers.size(); i++) EXPECT_FLOAT_EQ(fx.tracers[i].from.x, 32.0f + i);
}

TEST(Effects, ParticlesFallSettleAndAreCapped) {
  Effects fx;
  Particle p;
  p.pos = {0, -1, 0};  // spawned below the ground
  p.vel = {2, -3, 4};
  p.life = p.maxLife = 1;
  fx.particles.push_back(p);
  fx.Update(0.1f);
  ASSERT_EQ(fx.particles.size(), 1u);
  const Particle& q = fx.particles[0];
  // A particle below ground is lifted to 0.02, loses its vertical speed and keeps 0.3 of its
  // sideways speed (2 becomes 0.6, 4 becomes 1.2); its life drops by the step, from 1 to 0.9.
  EXPECT_FLOAT_EQ(q.pos.y, 0.02f);
  EXPECT_FLOAT_EQ(q.vel.y, 0);
  EXPECT_FLOAT_EQ(q.vel.x, 0.6f);
  EXPECT_FLOAT_EQ(q.vel.z, 1.2f);
  EXPECT_FLOAT_EQ(q.life, 0.9f);
  // In the air a particle falls; at the end of its life it is gone.
  fx.particles[0].pos.y = 5;
  fx.particles[0].vel.y = 0;
  fx.Update(0.1f);
  EXPECT_LT(fx.particles[0].vel.y, 0);
  // Life is 0.8 after the step above, and nine more steps of 0.1 end it.
  for (int i = 0; i < 9; i++) fx.Update(0.1f);
  EXPECT_TRUE(fx.particles.empty());

  // 120 hits of 5 particles each fill 600; the next one goes over and drops 300.
  for (int i = 0; i < 120; i++) fx.AddShot(Shot(0, 1, 0, {0, 1, 0}, {0, 1, -5}));
  EXPECT_EQ(fx.particles.size(), 600u);
  fx.AddShot(Shot(0, 1, 0, {0, 1, 0}, {0, 1, -5}));
  // The 121st hit makes 605, over the 600 cap, so 300 are dropped and 305 remain.
  EXPECT_EQ(fx.particles.size(), 305u);
}

TEST(Effects, TimersAndClear) {
  Effects fx;
  EXPECT_FLOAT_EQ(fx.sinceShot[5], 99);
  fx.AddShot(Shot(5, 0, 0, {0, 1, 0}, {0, 1, -5}));
  fx.Update(0.05f);
  // 0.055 - 0.05 = 0.005; the next 0.05 step stops the flash at 0 rather than below it.
  EXPECT_NEAR(fx.flash[5], 0.005f, 1e-6f);
  EXPECT_NEAR(fx.sinceShot[5], 0.05f, 1e-6f);
  fx.Update(0.05f);
  EXPECT_FLOAT_EQ(fx.flash[5], 0);
  for (int i = 0; i < 2100; i++) fx.Update(0.05f);
  // 2100 steps of 0.05 s add 105 s, but sinceShot stops at 99.
  EXPECT_FLOAT_EQ(fx.sinceShot[5], 99);
  fx.AddShot(Shot(5, kKnife, 1, {0, 1, 0}, {0, 1, -1}));
  fx.AddShot(Shot(6, 1, 1, {0, 1, 0}, {0, 1, -5}));
  // Clear also resets the knife swing that KnifeSwingAge reads without an Effects argument.
  fx.Clear();
  EXPECT_TRUE(fx.tracers.empty());
  EXPECT_TRUE(fx.particles.empty());
  EXPECT_FLOAT_EQ(fx.flash[6], 0);
  EXPECT_FLOAT_EQ(fx.sinceShot[6], 99);
  int variant = 7;
  EXPECT_FLOAT_EQ(KnifeSwingAge(5, &variant), 99);
  EXPECT_EQ(variant, 0);
}

TEST(Effects, KnifeSwingsAlternateUnlessTheStabIsHeavy) {
  Effects fx;
  // Resets the swing state that KnifeSwingAge reads, so the first swing below starts the
  // alternation from nothing.
  fx.Clear();
  const struct {
    int hit;
    int variant;
  } swings[] = {{1, 1}, {1, 0}, {0, 1}, {2, 2}, {4 + 1, 2}, {3, 0}, {0, 1}};
  for (const auto& s : swings) {
    fx.AddShot(Shot(7, kKnife, s.hit, {0, 1, 0}, {0, 1, -1}));
    int variant = -1;
    EXPECT_FLOAT_EQ(KnifeSwingAge(7, &variant), 0) << s.hit;
    EXPECT_EQ(variant, s.variant) << s.hit;
  }
  fx.Update(0.3f);
  EXPECT_NEAR(KnifeSwingAge(7, nullptr), 0.3f, 1e-6f);
  for (int i = 0; i < 400; i++) fx.Update(0.3f);
  // 400 steps of 0.3 s add 120 s, which is held at 99.
  EXPECT_FLOAT_EQ(KnifeSwingAge(7, nullptr), 99);
}

TEST(Effects, BurningWrecksNearTheCameraSmoke) {
  static World w;
  // The camera sits at (0, 2, 0). Vehicle 0 is a burning wreck 10 m away, vehicle 1 burns 90 m
  // away and vehicle 2 is no wreck, so only vehicle 0 may smoke.
  w.vehicles[0].active = 1;
  w.vehicles[0].wreck = 1;
  w.vehicles[0].pos = {10, 0, 0};
  w.vehicles[1].active = 1;
  w.vehicles[1].wreck = 1;
  w.vehicles[1].pos = {0, 0, 90};  // too far
  w.vehicles[2].active = 1;        // not burning
  w.vehicles[2].pos = {5, 0, 5};
  Effects fx;
  // Sixty frames of 1/60 s make one second.
  for (int i = 0; i < 60; i++) SpawnWreckSmoke(fx, w, {0, 2, 0}, 1 / 60.0f);
  // About 14 a second from the one wreck in range.
  EXPECT_GT(fx.particles.size(), 8u);
  EXPECT_LT(fx.particles.size(), 22u);
  int fire = 0;
  for (const Particle& p : fx.particles) {
    // Each particle starts within 0.61 of the wreck's x, at height 1, as a rising one: orange fire
    // or grey smoke of level 30..70.
    EXPECT_NEAR(p.pos.x, 10, 0.61f);
    EXPECT_FLOAT_EQ(p.pos.y, 1);
    EXPECT_TRUE(p.rises);
    const bool isFire = p.r == 255 && p.g == 140 && p.b == 30;
    const bool isSmoke = p.r == p.g && p.g == p.b && p.r >= 30 && p.r <= 70;
    EXPECT_TRUE(isFire || isSmoke);
    fire += isFire;
  }
  // Not every particle is fire, so smoke is spawned too.
  EXPECT_LT(fire, static_cast<int>(fx.particles.size()));
  // Smoke and fire rise for their whole life.
  const float y0 = fx.particles[0].pos.y;
  fx.Update(0.5f);
  ASSERT_FALSE(fx.particles.empty());
  // In 0.5 s the first particle rises by more than 0.7.
  EXPECT_GT(fx.particles[0].pos.y, y0 + 0.7f);
  // At most one particle per wreck and frame, even for a long frame.
  Effects one;
  // One frame of a whole second yields a single particle, not the 14 that the rate alone would
  // give.
  SpawnWreckSmoke(one, w, {0, 2, 0}, 1.0f);
  EXPECT_EQ(one.particles.size(), 1u);
}

}  // namespace
