// Match flow: fixed-step accounting, commands from the frame's input (queued fire, press
// counters, held bits), the chat box and pause keys, events into HUD feedback and
// progression (kill feed, streak and multi-kill texts, bad ids), the match-end awards by
// mode and place, and the camera's small helpers. Runs the real World without a window.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <direct.h>
#define chdir _chdir
#else
#include <unistd.h>
#endif

#include <cmath>
#include <memory>
#include <string>

#include "app/game.h"
#include "gfx/models.h"
#include "profile/profile.h"
#include "testutil.h"

namespace {

// A fresh application in a scratch folder (settings and profile are written there).
struct Fixture {
  std::unique_ptr<App> app = std::make_unique<App>();
  std::string dir;
  explicit Fixture(int mode = kModeTdm, int map = 0) {
    LoadAllModels("no-models-folder");
    dir = TempDir("game");
    EXPECT_EQ(chdir(dir.c_str()), 0);
    App& a = *app;
    a.store.path = dir + "/profile.dat";
    a.store.badPath = dir + "/profile.bad";
    a.settings.setup.mode = mode;
    a.settings.setup.teamSize = 2;
    a.settings.map = map;
    NewProfile(a.store.prof);
    EXPECT_TRUE(StartLocal(a));
  }
  App& a() { return *app; }
  Player& Local() { return app->world.players[app->world.localId]; }
};

FrameInput Idle() { return FrameInput{}; }

GameEvent Ev(uint8_t kind, int a, int b, int c) {
  GameEvent e;
  e.kind = kind;
  e.a = static_cast<uint8_t>(a);
  e.b = static_cast<uint8_t>(b);
  e.c = static_cast<uint8_t>(c);
  return e;
}

// An opponent of the local player (another team in team deathmatch).
int Enemy(const World& w) {
  for (const Player& p : w.players)
    if (p.active && p.id != w.localId && (w.cfg.mode != kModeTdm || p.team != w.players[w.localId].team))
      return p.id;
  return -1;
}

}  // namespace

TEST(FixedStep, AtMostSixStepsAndABacklogBeyondAQuarterSecondIsDropped) {
  struct Case {
    float acc, dt;
    int steps;
    float accAfter;
  } cases[] = {
      {0, 1.0f / 60, 1, 0},               // one frame, one step
      {0, 0.01f, 0, 0.01f},               // shorter than a step: carried
      {0.01f, 0.01f, 1, 0.02f - kTickDt}, // ... and taken with the next frame
      {0, 0.1f, 6, 0.1f - 6 * kTickDt},   // the longest frame the loop lets through
      {0.3f, 0.1f, 6, 0},                 // more than 0.25 s left after six: dropped
      {0, -1, 0, 0},                      // a clock going back adds nothing
      {0, NAN, 0, 0},
  };
  for (const Case& c : cases) {
    float acc = c.acc;
    EXPECT_EQ(FixedSteps(acc, c.dt, kMatchMaxSteps), c.steps) << c.acc << " + " << c.dt;
    EXPECT_NEAR(acc, c.accAfter, 1e-5f) << c.acc << " + " << c.dt;
  }
  // A steady slow machine never lets the backlog grow.
  float acc = 0;
  for (int i = 0; i < 200; i++) {
    FixedSteps(acc, 0.1f, kMatchMaxSteps);
    ASSERT_LE(acc, 0.25f + 0.1f);
  }
}

TEST(FixedStep, FrameCapSleepsOnlyWhatIsLeftOfTheFrame) {
  struct Case {
    double spent;
    int cap;
    double wait;
  } cases[] = {{0, 144, 1.0 / 144}, {0.004, 144, 1.0 / 144 - 0.004}, {0.02, 144, 0}, {0.001, 0, 0},
               {0.001, -5, 0}, {0.5, 30, 0}};
  for (const Case& c : cases) EXPECT_NEAR(FrameCapWait(c.spent, c.cap), c.wait, 1e-9) << c.spent << " " << c.cap;
}

TEST(Commands, AClickShorterThanAStepStillFiresOnce) {
  Fixture f;
  App& a = f.a();
  a.m.stepAcc = 0;
  FrameInput click = Idle();
  click.firePressed = true;  // down and up again inside one short frame
  UpdateGameWith(a, click, 0.004f, 1);
  EXPECT_TRUE(a.m.queuedFire);
  UpdateGameWith(a, Idle(), 0.015f, 1);
  EXPECT_EQ(f.Local().cmd.fire, 1);
  EXPECT_FALSE(a.m.queuedFire);
  UpdateGameWith(a, Idle(), 1.0f / 60, 1);
  EXPECT_EQ(f.Local().cmd.fire, 0);
}

TEST(Commands, PressCountersCountEveryPressAndTheSimulationActsOnce) {
  Fixture f;
  App& a = f.a();
  Player& p = f.Local();
  p.ammo[p.slot] = 3;
  FrameInput r = Idle();
  r.reload = true;
  r.use = true;
  r.heal = true;
  r.drop = true;
  // Two presses inside one step.
  UpdateGameWith(a, r, 0.005f, 1);
  UpdateGameWith(a, r, 0.005f, 1);
  EXPECT_EQ(a.m.reloads, 2);
  EXPECT_EQ(a.m.uses, 2);
  EXPECT_EQ(a.m.heals, 2);
  EXPECT_EQ(a.m.drops, 2);
  UpdateGameWith(a, Idle(), 0.01f, 1);
  EXPECT_EQ(p.cmd.reloads, 2);
  EXPECT_GT(p.reloadT, 0);
  EXPECT_EQ(p.seenReload, 2);
  // The counter wraps like the byte it travels in.
  a.m.reloads = 255;
  UpdateGameWith(a, r, 0, 1);
  EXPECT_EQ(a.m.reloads, 0);
}

TEST(Commands, HeldKeysAndTheKeysOption) {
  MatchState m;
  FrameInput in;
  in.forward = true;
  in.left = true;
  in.sprint = true;
  in.aim = true;
  InputCmd c = BuildCmd(m, in, false);
  EXPECT_EQ(c.forward, 1);
  EXPECT_EQ(c.strafe, -1);
  EXPECT_EQ(c.sprint, 1);
  EXPECT_EQ(c.aim, 1);
  // Sprinting needs forward movement.
  in.forward = false;
  EXPECT_EQ(BuildCmd(m, in, false).sprint, 0);
  // While paused or chatting nothing moves, but the --keys bits still hold.
  in.forward = true;
  c = BuildCmd(m, in, true);
  EXPECT_EQ(c.forward, 0);
  EXPECT_EQ(c.aim, 0);
  m.heldBits = kKeysCrouch | kKeysFire | kKeysForward;
  c = BuildCmd(m, FrameInput{}, true);
  EXPECT_EQ(c.crouch, 1);
  EXPECT_EQ(c.fire, 1);
  EXPECT_EQ(c.forward, 1);
  EXPECT_EQ(c.sprint, 0);
  m.heldBits = kKeysSprint;
  c = BuildCmd(m, FrameInput{}, false);
  EXPECT_EQ(c.sprint, 1);
  EXPECT_EQ(c.forward, 1);
}

TEST(Commands, SlotsAndTheWheelWrap) {
  struct Case {
    int slot, notches, want;
  } cases[] = {{1, -1, 0}, {0, -1, 3}, {3, 1, 0}, {2, 1, 3}, {0, -9, 3}, {1, 8, 1}};
  for (const Case& c : cases) EXPECT_EQ(WheelSlot(c.slot, c.notches), c.want) << c.slot << c.notches;
  Fixture f;
  App& a = f.a();
  FrameInput in = Idle();
  in.wheel = 1;  // up: the previous slot
  a.m.wishSlot = 0;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_EQ(a.m.wishSlot, 3);
  in = Idle();
  in.slotPressed = 2;
  UpdateGameWith(a, in, 0.02f, 1);
  EXPECT_EQ(f.Local().cmd.slot, 2);
}

TEST(ChatAndPause, ChatOpensSendsAndClosesAndEscapePauses) {
  Fixture f;
  App& a = f.a();
  FrameInput in = Idle();
  in.chatAll = true;
  in.typed = "t";  // the key that opened the box is not typed into it
  UpdateGameWith(a, in, 0, 1);
  ASSERT_TRUE(a.m.chatOpen);
  EXPECT_FALSE(a.m.chatTeam);
  EXPECT_EQ(a.m.chatText, "");
  in = Idle();
  in.typed = "selamm";
  in.forward = true;
  UpdateGameWith(a, in, 0.02f, 1);
  EXPECT_EQ(f.Local().cmd.forward, 0) << "typing does not walk";
  in = Idle();
  in.backspace = true;
  UpdateGameWith(a, in, 0, 1);
  in = Idle();
  in.enter = true;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_FALSE(a.m.chatOpen);
  ASSERT_EQ(a.session.chat.size(), 1u);
  EXPECT_EQ(a.session.chat.back().text, "selam");
  EXPECT_EQ(a.session.chat.back().name, f.Local().name);

  // At most 99 characters; Escape closes the box without pausing.
  in = Idle();
  in.chatTeam = true;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_TRUE(a.m.chatTeam);
  in = Idle();
  in.typed = std::string(150, 'x');
  UpdateGameWith(a, in, 0, 1);
  EXPECT_EQ(a.m.chatText.size(), 99u);
  in = Idle();
  in.escape = true;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_FALSE(a.m.chatOpen);
  EXPECT_FALSE(a.m.paused);
  EXPECT_EQ(a.session.chat.size(), 1u);

  // Escape pauses and frees the cursor; a click while paused does not fire.
  UpdateGameWith(a, in, 0, 1);
  EXPECT_TRUE(a.m.paused);
  EXPECT_FALSE(a.m.wantCursor);
  in = Idle();
  in.firePressed = in.fire = true;
  UpdateGameWith(a, in, 0.02f, 1);
  EXPECT_EQ(f.Local().cmd.fire, 0);
  in = Idle();
  in.escape = true;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_FALSE(a.m.paused);
  EXPECT_TRUE(a.m.wantCursor);
}

TEST(MouseLook, SensitivityWrapAndPitchLimit) {
  Fixture f;
  App& a = f.a();
  a.settings.sens = 1;
  UpdateGameWith(a, Idle(), 0, 1);  // the view turns to the body once it is alive
  a.m.ignoreMouse = false;
  a.m.viewYaw = 0;
  a.m.viewPitch = 0;
  FrameInput in = Idle();
  in.dx = 100;
  in.dy = -100000;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_NEAR(a.m.viewYaw, -0.22f, 1e-4f);
  EXPECT_FLOAT_EQ(a.m.viewPitch, 1.5f);
  in.dx = 3000;  // far past half a turn: wrapped
  in.dy = 0;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_GE(a.m.viewYaw, -3.1416f);
  EXPECT_LE(a.m.viewYaw, 3.1416f);
  in.dx = NAN;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_TRUE(std::isfinite(a.m.viewYaw));
  // The first movement after the cursor is captured is the jump to the window centre.
  a.m.ignoreMouse = true;
  const float yaw = a.m.viewYaw;
  in.dx = 500;
  UpdateGameWith(a, in, 0, 1);
  EXPECT_EQ(a.m.viewYaw, yaw);
}

TEST(KillTexts, MultiKillAndStreakBanners) {
  struct Case {
    int multi, streak;
    bool head;
    bool shown;
    const char* banner;
    const char* banner2;
  } cases[] = {
      {1, 1, false, false, "", ""},
      {1, 2, true, false, "", ""},
      {2, 2, false, true, "ÇİFT ÖLDÜRME", ""},
      {2, 2, true, true, "ÇİFT ÖLDÜRME", "KAFADAN"},
      {3, 3, false, true, "ÜÇLÜ ÖLDÜRME", "3 SERİ"},
      {1, 3, true, true, "3 SERİ", "KAFADAN"},
      {4, 5, false, true, "DÖRTLÜ ÖLDÜRME", "5 SERİ - DURDURULAMAZ"},
      {9, 7, false, true, "ÇILGIN ÖLDÜRME", "7 SERİ - EFSANE"},
      {1, 10, false, true, "10 SERİ - TANRI GİBİ", ""},
      {1, 15, false, true, "SERİ DEVAM EDİYOR", ""},
      {1, 12, false, false, "", ""},
      {1, 5000, false, true, "SERİ DEVAM EDİYOR", ""},
  };
  for (const Case& c : cases) {
    char b[kHudTextMax], b2[kHudTextMax];
    EXPECT_EQ(KillBanner(c.multi, c.streak, c.head, b, b2, kHudTextMax), c.shown) << c.multi << "/" << c.streak;
    EXPECT_STREQ(b, c.banner) << c.multi << "/" << c.streak;
    EXPECT_STREQ(b2, c.banner2) << c.multi << "/" << c.streak;
  }
}

TEST(Events, KillsByTheLocalPlayerRaiseStreakMultiKillFeedAndExperience) {
  Fixture f;
  App& a = f.a();
  World& w = a.world;
  const int me = w.localId;
  const int foe = Enemy(w);
  ASSERT_GE(foe, 0);
  const uint32_t xp0 = a.store.prof.xp;
  // Three kills within the multi-kill window, the last a head shot.
  w.history.push_back(Ev(kEvKill, me, foe, 1));
  ProcessEvents(a, true);
  EXPECT_EQ(a.hud.bannerT, 0) << "one kill shows no banner";
  EXPECT_TRUE(a.hud.killMark);
  w.history.push_back(Ev(kEvKill, me, foe, 1));
  ProcessEvents(a, true);
  EXPECT_STREQ(a.hud.banner, "ÇİFT ÖLDÜRME");
  w.history.push_back(Ev(kEvKill, me, foe, 1 | 32));
  ProcessEvents(a, true);
  EXPECT_STREQ(a.hud.banner, "ÜÇLÜ ÖLDÜRME");
  EXPECT_STREQ(a.hud.banner2, "3 SERİ");
  EXPECT_FLOAT_EQ(a.hud.bannerT, 2.6f);
  EXPECT_TRUE(a.hud.hitHead);
  EXPECT_EQ(a.store.prof.kills, 3u);
  EXPECT_EQ(a.store.prof.headshots, 1u);
  EXPECT_EQ(a.m.matchKillXp, 35u);
  EXPECT_GE(a.store.prof.xp, xp0 + 35);
  EXPECT_EQ(a.hud.feedCount, 3);
  EXPECT_STREQ(a.hud.feed[2].killer, f.Local().name);
  EXPECT_TRUE(a.hud.feed[2].head);
  EXPECT_TRUE(w.history.empty());

  // After the window closes the count starts again; an opponent's kill of the local
  // player ends the streak.
  UpdateGameWith(a, Idle(), 0.1f, 1);
  a.m.multiT = 0;
  w.history.push_back(Ev(kEvKill, me, foe, 1));
  ProcessEvents(a, true);
  EXPECT_EQ(a.m.multiCount, 1);
  EXPECT_EQ(a.m.streak, 4);
  w.history.push_back(Ev(kEvKill, foe, me, 2));
  ProcessEvents(a, true);
  EXPECT_EQ(a.m.streak, 0);
  EXPECT_EQ(a.m.multiCount, 0);
  EXPECT_EQ(a.store.prof.deaths, 1u);
  // The zone's kill names nobody as the killer.
  w.history.push_back(Ev(kEvKill, foe, foe, kCauseZone));
  ProcessEvents(a, true);
  EXPECT_STREQ(a.hud.feed[a.hud.feedCount - 1].killer, "-");
  // The background match's events make no progression.
  const uint32_t kills = a.store.prof.kills;
  w.history.push_back(Ev(kEvKill, me, foe, 1));
  ProcessEvents(a, false);
  EXPECT_EQ(a.store.prof.kills, kills);
}

TEST(Events, IdsGunsAndVehiclesOutOfRangeAreIgnored) {
  Fixture f;
  App& a = f.a();
  World& w = a.world;
  const int me = w.localId;
  const GameEvent bad[] = {
      Ev(kEvShot, 40, 1, 1),  Ev(kEvShot, me, 16, 1),  Ev(kEvShot, me, 255, 0),
      Ev(kEvHit, 3, 32, 1),   Ev(kEvHit, 255, 200, 0), Ev(kEvKill, me, 32, 5),
      Ev(kEvKill, 255, 255, 255), Ev(kEvVehicleExplode, 24, 0, 0), Ev(kEvVehicleExplode, 255, 0, 0),
      Ev(kEvPickup, 99, 0, 0), Ev(99, 1, 2, 3),
  };
  for (const GameEvent& e : bad) w.history.push_back(e);
  const size_t particles = a.fx.particles.size();
  ProcessEvents(a, true);
  EXPECT_EQ(a.hud.feedCount, 0);
  EXPECT_EQ(a.hud.hitT, 0);
  EXPECT_EQ(a.hud.hurtFlash, 0);
  EXPECT_EQ(a.fx.tracers.size(), 0u);
  EXPECT_EQ(a.fx.particles.size(), particles);
  EXPECT_EQ(a.store.prof.kills, 0u);
  // A hit from an unknown attacker (a wreck) still hurts the local player.
  GameEvent hit = Ev(kEvHit, 255, me, 0);
  hit.p0 = f.Local().pos + Vec3{5, 0, 0};
  w.history.push_back(hit);
  ProcessEvents(a, true);
  EXPECT_GT(a.hud.hurtFlash, 0);
  EXPECT_EQ(a.hud.hurtCount, 1);
  // A kill cause beyond its five bits is taken modulo them.
  w.history.push_back(Ev(kEvKill, me, Enemy(w), 31 | 64));
  ProcessEvents(a, true);
  EXPECT_EQ(a.hud.feed[a.hud.feedCount - 1].cause, 31);
}

TEST(MatchEnd, AwardsByModeAndPlaceAreSavedOnce) {
  struct Case {
    int mode;
    bool win;
    int place;
    uint32_t matchXp;
  } cases[] = {
      {kModeTdm, true, 0, 150}, {kModeTdm, false, 0, 50}, {kModeFfa, true, 0, 150},
      {kModeGg, false, 0, 50},  {kModeBr, true, 1, 266},  {kModeBr, false, 10, 130},
      {kModeBr, false, 30, 50},
  };
  for (const Case& c : cases) {
    Fixture f(c.mode, 1);
    App& a = f.a();
    World& w = a.world;
    Player& me = f.Local();
    w.matchOver = true;
    w.restartT = 99;
    if (c.mode == kModeTdm) w.winner = c.win ? me.team : 1 - me.team;
    else w.winner = c.win ? me.id : Enemy(w);
    me.place = c.place;
    a.m.matchKillXp = 20;
    UpdateGameWith(a, Idle(), 0, 1);
    const MatchRewards& r = a.m.rewards;
    ASSERT_TRUE(r.shown) << c.mode;
    EXPECT_EQ(r.won, c.win) << c.mode << " " << c.place;
    EXPECT_EQ(r.matchXp, c.matchXp) << c.mode << " " << c.place;
    EXPECT_EQ(r.killXp, 20u);
    EXPECT_GT(r.coins, 0u);
    EXPECT_EQ(a.store.prof.matches, 1u);
    EXPECT_EQ(a.store.prof.wins, c.win ? 1u : 0u);
    EXPECT_EQ(a.m.matchKillXp, 0u);
    EXPECT_FALSE(a.store.dirty) << "saved at the end of the match";
    EXPECT_FALSE(ReadFile(a.store.path).empty());
    // Only once per end; the panel goes when the next match starts.
    UpdateGameWith(a, Idle(), 0, 1);
    EXPECT_EQ(a.store.prof.matches, 1u);
    w.matchOver = false;
    UpdateGameWith(a, Idle(), 0, 1);
    EXPECT_FALSE(a.m.rewards.shown);
  }
}

TEST(Flow, StartPicksTheMapAndLeavingReturnsToTheMenu) {
  Fixture f(kModeTdm, 8);
  App& a = f.a();
  EXPECT_EQ(a.screen, kScreenGame);
  EXPECT_EQ(a.world.cfg.map, 7) << "the island is kept for battle royale";
  EXPECT_FALSE(a.world.players[a.world.localId].bot);
  EXPECT_TRUE(a.m.wantCursor);
  // The local player gone (kicked by a host, a bad roster): back to the menu.
  a.world.RemovePlayer(a.world.localId);
  UpdateGameWith(a, Idle(), 0.02f, 1);
  EXPECT_EQ(a.screen, kScreenMenu);
  EXPECT_EQ(a.toast, "Oyuncu bulunamadi");
  EXPECT_FALSE(a.m.wantCursor);
  EXPECT_EQ(a.world.CountHumans(), 0);
  // Battle royale always plays the island with up to 16 a side.
  a.settings.setup.mode = kModeBr;
  a.settings.setup.teamSize = 40;
  ASSERT_TRUE(StartLocal(a));
  EXPECT_EQ(a.world.cfg.map, 8);
  EXPECT_EQ(a.world.cfg.teamSize, 16);
  EXPECT_EQ(a.m.wishSlot, 1);
  UpdateGameWith(a, Idle(), 0, 1);
  EXPECT_EQ(a.m.wishSlot, 3) << "nothing owned yet: the knife";
  // The pause overlay's way out.
  a.m.leave = true;
  UpdateGameWith(a, Idle(), 0, 1);
  EXPECT_EQ(a.screen, kScreenMenu);
}

TEST(Camera, FieldOfViewAndOrbit) {
  EXPECT_NEAR(VerticalFov(90, 1280, 720), 58.7f, 0.1f);
  EXPECT_NEAR(VerticalFov(90, 960, 0), 90, 1e-3f) << "a window without height counts as square";
  EXPECT_NEAR(VerticalFov(90, 0, 0), 90, 1e-3f);
  Fixture f;
  App& a = f.a();
  const Map& map = a.world.map;
  // Open sky above the arena: the full distance behind less the 0.35 m kept from walls.
  const Vec3 target{0, 30, 0};
  const Vec3 c = OrbitCam(map, target, 0, 0, 3.2f);
  EXPECT_NEAR(c.z, 2.85f, 1e-3f);
  EXPECT_NEAR(c.y, 30, 1e-3f);
  const Vec3 low = OrbitCam(map, Vec3{0, 0.5f, 0}, 0, 1.2f, 5);
  EXPECT_GE(low.y, 0.4f);
  // The first-person eye and the --cam orbit.
  const GameView v = ComputeGameView(a, 1, 960, 540);
  EXPECT_TRUE(v.viewmodel);
  EXPECT_FALSE(v.thirdPerson);
  a.m.camMode = 1;
  const GameView o = ComputeGameView(a, 1, 960, 540);
  EXPECT_TRUE(o.thirdPerson);
  EXPECT_FALSE(o.viewmodel);
}

TEST(Flow, EveryModePlaysOnEveryMapItIsAllowedOn) {
  LoadAllModels("no-models-folder");
  const std::string dir = TempDir("modes");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  auto app = std::make_unique<App>();
  App& a = *app;
  NewProfile(a.store.prof);
  a.store.path = dir + "/profile.dat";
  for (int mode = 0; mode <= 3; mode++) {
    for (int map = 0; map <= 7; map++) {
      if (mode == kModeBr && map > 0) break;  // battle royale has the island only
      a.settings.setup.mode = mode;
      a.settings.map = map;
      ASSERT_TRUE(StartLocal(a)) << mode << "/" << map;
      EXPECT_EQ(a.world.cfg.map, mode == kModeBr ? 8 : map);
      // A second of walking, turning, firing and pressing every key.
      for (int i = 0; i < 60; i++) {
        FrameInput in;
        in.forward = true;
        in.fire = i % 20 < 10;
        in.firePressed = i % 20 == 0;
        in.jump = i % 30 == 0;
        in.dx = 3;
        in.use = i == 10;
        in.reload = i == 20;
        in.heal = i == 30;
        in.drop = i == 40;
        in.slotPressed = i == 50 ? 3 : -1;
        UpdateGameWith(a, in, kTickDt, i * kTickDt);
        ASSERT_EQ(a.screen, kScreenGame) << mode << "/" << map;
      }
      EXPECT_NEAR(a.world.clock, 1.0, 0.05) << mode << "/" << map;
      const GameView v = ComputeGameView(a, 1, 960, 540);
      EXPECT_TRUE(std::isfinite(v.cam.position.x) && std::isfinite(v.cam.position.y)) << mode << "/" << map;
      ExitToMenu(a, "");
    }
  }
}

TEST(Flow, BattleRoyaleJumpFromTheAircraftAndDriveAVehicle) {
  Fixture f(kModeBr, 8);
  App& a = f.a();
  World& w = a.world;
  // The countdown, then the aircraft takes everybody along its route.
  for (int i = 0; i < 600 && w.brPhase == 0; i++) UpdateGameWith(a, Idle(), 0.1f, i * 0.1);
  ASSERT_EQ(w.brPhase, 1);
  ASSERT_EQ(f.Local().air, 1);
  EXPECT_TRUE(ComputeGameView(a, 1, 960, 540).thirdPerson) << "the aircraft is seen from behind";
  FrameInput jump = Idle();
  jump.jump = true;
  UpdateGameWith(a, jump, 0.02f, 100);
  EXPECT_EQ(f.Local().air, 2) << "free fall";
  // On the ground beside a vehicle, the use key gets in and the camera follows the vehicle.
  int veh = -1;
  for (int i = 0; i < kMaxVehicles && veh < 0; i++)
    if (w.vehicles[i].active && !w.vehicles[i].wreck) veh = i;
  ASSERT_GE(veh, 0);
  Player& p = f.Local();
  p.air = 0;
  p.onGround = 1;
  p.pos = w.vehicles[veh].pos + Vec3{2.0f, 0, 0};
  p.vel = Vec3{};
  FrameInput use = Idle();
  use.use = true;
  UpdateGameWith(a, use, 0.02f, 101);
  ASSERT_EQ(p.vehicle, veh);
  const GameView v = ComputeGameView(a, 101, 960, 540);
  EXPECT_TRUE(v.thirdPerson);
  EXPECT_FALSE(v.viewmodel);
  FrameInput drive = Idle();
  drive.forward = true;
  const Vec3 from = w.vehicles[veh].pos;
  for (int i = 0; i < 60; i++) UpdateGameWith(a, drive, 1.0f / 30, 102 + i / 30.0);
  EXPECT_GT(HLength(w.vehicles[veh].pos - from), 1.0f) << "drives";
}

TEST(Events, ShootingAnOpponentGivesHitFeedbackAKillAndItsExperience) {
  Fixture f;
  App& a = f.a();
  World& w = a.world;
  Player& me = f.Local();
  Player& foe = w.players[Enemy(w)];
  // Just the two of them, the opponent holding still 8 m ahead along a direction the map
  // leaves open.
  for (const Player& p : w.players)
    if (p.active && p.id != me.id && p.id != foe.id) w.RemovePlayer(p.id);
  foe.bot = 0;
  foe.cmd = InputCmd{};
  UpdateGameWith(a, Idle(), 0, 1);  // the view takes the body's angles once
  me.spawnProt = 0;
  const Vec3 eye = me.pos + Vec3{0, 1.62f, 0};
  float yaw = 0;
  for (int i = 0; i < 24; i++) {
    yaw = i * 0.2618f;
    if (w.map.RayCast(eye, Vec3{-std::sin(yaw), 0, -std::cos(yaw)}, 12) >= 12) break;
  }
  foe.pos = me.pos + Vec3{-std::sin(yaw) * 8, 0, -std::cos(yaw) * 8};
  foe.prevPos = foe.curPos = foe.pos;
  foe.vel = Vec3{};
  foe.spawnProt = 0;
  foe.armor = 0;
  a.m.viewYaw = yaw;
  a.m.viewPitch = -0.08f;  // the chest
  FrameInput fire = Idle();
  fire.fire = true;
  bool hitShown = false;
  for (int i = 0; i < 120 && foe.alive; i++) {
    UpdateGameWith(a, fire, kTickDt, 2 + i * kTickDt);
    hitShown = hitShown || a.hud.hitT > 0;
    a.m.viewYaw = yaw;  // hold the aim against the kick
    a.m.viewPitch = -0.08f;
  }
  EXPECT_TRUE(hitShown);
  ASSERT_FALSE(foe.alive);
  EXPECT_TRUE(a.hud.killMark);
  EXPECT_GT(a.hud.kick, 0);
  EXPECT_GE(a.m.shotsFired, 1);
  EXPECT_EQ(a.store.prof.kills, 1u);
  EXPECT_GE(a.m.matchKillXp, 10u);
  ASSERT_EQ(a.hud.feedCount, 1);
  EXPECT_STREQ(a.hud.feed[0].victim, foe.name);
}
