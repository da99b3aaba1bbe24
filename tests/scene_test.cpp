// Tests of the scene drawing: the two-bone reach, the reload's magazine timing, the walk
// and wheel animation, and pictures drawn through DrawScene on a real GL context (the
// first-person weapon and arms, team tints, hostile replica values that must draw
// nothing) read back at known pixels.
#include "gfx/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "../tools/sceneview.h"
#include "gfx/effects.h"
#include "map/map.h"
#include "gfx/gfx.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "pixeltest.h"
#include "platform/platform.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

float Dist(Vec3 a, Vec3 b) { return Length(a - b); }

// ---- Two-bone reach ------------------------------------------------------------------------

TEST(SolveLimb, ReachableTargetsAreHitWithBonesKeptAndTheJointBentTowardThePole) {
  struct Case {
    Vec3 root, target, pole;
    float l1, l2;
  };
  const Case cases[] = {
      {{0.1f, 0.95f, 0}, {0.11f, 0.1f, -0.25f}, {0, 0, -1}, 0.46f, 0.46f},    // a stride
      {{0.1f, 0.95f, 0}, {0.2f, 0.4f, -0.3f}, {0, 0, -1}, 0.46f, 0.46f},     // a bent knee
      {{0.235f, 1.5f, 0}, {0.15f, 1.3f, -0.4f}, {0.5f, -0.7f, 0.5f}, 0.29f, 0.3f},
      {{-0.235f, 1.5f, 0}, {0.1f, 1.35f, -0.45f}, {-0.7f, -0.5f, 0.4f}, 0.29f, 0.3f},
      {{0, 0, 0}, {0.3f, 0, 0}, {1, 0, 0}, 0.29f, 0.3f},  // pole along the limb: any bend
      {{0, 0, 0}, {0, -0.4f, 0}, {0, 1, 0}, 0.29f, 0.3f},  // the same straight down
      {{5, 2, -7}, {5, 2.2f, -7.5f}, {0, 1, 0}, 0.46f, 0.46f},
  };
  for (const Case& c : cases) {
    const LimbSolution s = SolveLimb(c.root, c.target, c.l1, c.l2, c.pole);
    EXPECT_LT(Dist(s.end, c.target), 0.001f);
    EXPECT_NEAR(Dist(s.joint, c.root), c.l1, 0.001f);
    EXPECT_NEAR(Dist(s.joint, s.end), c.l2, 0.001f);
    // The joint leaves the straight line on the pole's side.
    const Vec3 u = SafeNormal(c.target - c.root);
    const Vec3 side = c.pole - u * Dot(c.pole, u);
    if (Length(side) > 0.01f) {
      EXPECT_GT(Dot(s.joint - c.root, side), 0.0f);
    }
  }
}

TEST(SolveLimb, OutOfReachGoesStraightAtTheTargetAndTooCloseHangsDown) {
  const Vec3 root{0, 1, 0};
  for (Vec3 target : {Vec3{0, 1, -3}, Vec3{2, 3, 1}, Vec3{0, -5, 0}}) {
    const LimbSolution s = SolveLimb(root, target, 0.29f, 0.3f, {0, -1, 0});
    const Vec3 dir = SafeNormal(target - root);
    EXPECT_NEAR(Dist(s.end, root), 0.29f + 0.3f - 0.003f, 1e-4f);
    EXPECT_NEAR(Dot(SafeNormal(s.end - root), dir), 1.0f, 1e-5f);
    // Straight: the joint lies on the line (at most the 3 mm slack away from it).
    const Vec3 j = s.joint - root;
    EXPECT_LT(Length(j - dir * Dot(j, dir)), 0.03f);
  }
  const LimbSolution s = SolveLimb(root, root + Vec3{0.01f, 0.02f, 0}, 0.29f, 0.3f, {0, 0, 1});
  EXPECT_LT(Dist(s.end, root + Vec3{0, -0.06f, 0}), 1e-5f);
  EXPECT_TRUE(std::isfinite(s.joint.x) && std::isfinite(s.joint.y) && std::isfinite(s.joint.z));
}

// ---- Reload timing ------------------------------------------------------------------------

TEST(Reload, ProgressFollowsTheGunsReloadTimeAndIgnoresGunsOutsideTheTable) {
  const float T = kGuns[1].reload;
  EXPECT_EQ(ReloadProgress(0, 1), 0);
  EXPECT_EQ(ReloadProgress(-1, 1), 0);
  EXPECT_FLOAT_EQ(ReloadProgress(T, 1), 0.01f);  // just started: never 0 while reloading
  EXPECT_NEAR(ReloadProgress(T / 2, 1), 0.5f, 1e-6f);
  EXPECT_NEAR(ReloadProgress(T / 4, 1), 0.75f, 1e-6f);
  // The knife has no reload time: 0.1 s stands in.
  EXPECT_NEAR(ReloadProgress(0.05f, kKnife), 0.5f, 1e-6f);
  for (int gun : {-1, -200, kGunCount, 31, 255}) EXPECT_EQ(ReloadProgress(0.5f, gun), 0) << gun;
  EXPECT_EQ(ReloadProgress(std::nanf(""), 1), 0);
}

TEST(Reload, MagazineLeavesIsSwappedAndReturnsByFraction) {
  struct Case {
    float r;
    float slide;
    bool shown;
    float hand;  // weight of the free hand on the magazine
  };
  const Case cases[] = {
      {0.0f, 0, true, 0},       {0.15f, 0, true, 0},      {0.29f, 0, true, 0.987f},
      {0.3f, 0, true, 1},       {0.375f, 0.225f, true, 1}, {0.449f, 0.45f, true, 1},
      {0.45f, 0.45f, false, 1}, {0.5f, 0.45f, false, 1},   {0.52f, 0.45f, true, 1},
      {0.62f, 0.225f, true, 1}, {0.72f, 0, true, 1},       {0.75f, 0, true, 0},
      {0.9f, 0, true, 0},       {1.0f, 0, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ReloadMagSlide(c.r), c.slide, 0.002f) << c.r;
    EXPECT_EQ(ReloadMagShown(c.r), c.shown) << c.r;
    EXPECT_NEAR(ReloadHandWeight(c.r), c.hand, 0.01f) << c.r;
  }
  // No jumps while the magazine is in sight: it slides out and back in smoothly.
  for (float r = 0.0f; r < 1.0f; r += 0.001f) {
    if (!ReloadMagShown(r) || !ReloadMagShown(r + 0.001f)) continue;
    EXPECT_LT(std::fabs(ReloadMagSlide(r + 0.001f) - ReloadMagSlide(r)), 0.02f) << r;
  }
}

// ---- Animation ---------------------------------------------------------------------------

TEST(Animation, WalkPhaseStepsByGait) {
  struct Case {
    float speed, crouch, want;
  };
  const Case cases[] = {
      {0, 0, 0},
      {5, 0, 5 * 0.1f * 2.4f},
      {6.4f, 0, 6.4f * 0.1f * 2.4f},
      {7, 0, 7 * 0.1f * 1.9f},  // running takes longer strides
      {2, 1, 2 * 0.1f * 2.4f * 1.3f},
      {2, 0.5f, 2 * 0.1f * 2.4f},
  };
  for (const Case& c : cases) EXPECT_NEAR(WalkPhaseStep(c.speed, c.crouch, 0.1f), c.want, 1e-5f);
}

TEST(Animation, PlayersAndWheelsAdvanceFromWhatTheWorldKnows) {
  auto w = std::make_unique<World>();
  w->localId = 0;
  for (int i = 0; i < 4; i++) {
    Player& p = w->players[i];
    p.active = p.alive = 1;
    p.id = i;
    p.tickDt = 0.05f;
  }
  w->players[0].vel = {3, -20, 4};  // the local player: its own velocity, across only
  w->players[1].prevPos = {0, 0, 0};
  w->players[1].curPos = {0.15f, 0, 0.2f};  // 0.25 m in a 0.05 s tick: 5 m/s
  w->players[2] = w->players[1];
  w->players[2].id = 2;
  w->players[2].alive = 0;  // the dead do not walk
  w->players[3] = w->players[1];
  w->players[3].id = 3;
  w->players[3].tickDt = 0;  // no tick yet: standing
  Vehicle& v = w->vehicles[2];
  v.active = 1;
  v.speed = 10;
  v.spin = 999.5f;
  UpdateAnimations(*w, 0.1f, 5);
  EXPECT_NEAR(w->players[0].walkPhase, 5 * 0.1f * 2.4f, 1e-5f);
  EXPECT_NEAR(w->players[1].walkPhase, 5 * 0.1f * 2.4f, 1e-4f);
  EXPECT_EQ(w->players[2].walkPhase, 0);
  EXPECT_EQ(w->players[3].walkPhase, 0);
  EXPECT_NEAR(v.spin, 999.5f + 10 * 0.1f / 0.4f - 1000, 1e-3f);  // wrapped
  // On a client the local player's movement comes from the positions too.
  w->remote = true;
  w->players[0].walkPhase = 0;
  w->players[0].prevPos = w->players[0].curPos = {};
  UpdateAnimations(*w, 0.1f, 5);
  EXPECT_EQ(w->players[0].walkPhase, 0);
}

// ---- Vehicles -----------------------------------------------------------------------------

TEST(Motorbike, BothWheelsStandOnTheGroundWhateverTheSteering) {
  LoadAllModels("/nonexistent-models-folder");
  const ModelData* body = GetModelByName("moto");
  const ModelData* wheel = GetModelByName("moto_wheel");
  ASSERT_TRUE(body && wheel);
  Vec3 rear{0, 0.34f, 1.38f};
  for (const auto& p : body->points) {
    if (p.first == "wheel_r") rear = p.second;
  }
  float radius = 0.34f;
  for (const auto& m : wheel->meta) {
    if (m.first == "wheel_r") radius = m.second;
  }
  EXPECT_NEAR(rear.y, radius, 0.01f);
  for (float steer : {-1.0f, -0.3f, 0.0f, 0.5f, 1.0f}) {
    const Vec3 hub = BikeFrontHub(steer);
    EXPECT_NEAR(hub.y, rear.y, 0.005f) << steer;
    EXPECT_LT(hub.z, -0.8f) << steer;  // still ahead, under the fork
  }
}

// ---- Lights ------------------------------------------------------------------------------

TEST(Lights, FlashesWinThenNearWrecksThenLampsAtMostEight) {
  auto w = std::make_unique<World>();
  Effects fx;
  // Ten lamps 3..12 m away, a burning wreck 10 m away (key 5 beats the lamp at 3 m, key
  // 10), a wreck 95 m away (too far), and two players firing.
  for (int i = 0; i < 10; i++) {
    w->map.lights.push_back({{3.0f + static_cast<float>(i), 4, 0}, {1, 1, 1}, 10});
  }
  w->map.lights.push_back({{300, 4, 0}, {1, 1, 1}, 150});  // 300 m: beyond radius + 90
  w->vehicles[0].active = w->vehicles[0].wreck = 1;
  w->vehicles[0].pos = {0, 0, 10};
  w->vehicles[1].active = w->vehicles[1].wreck = 1;
  w->vehicles[1].pos = {0, 0, 95};
  for (int id : {4, 9}) {
    Player& p = w->players[id];
    p.active = p.alive = 1;
    p.id = id;
    p.pos = p.prevPos = p.curPos = {static_cast<float>(id), 0, -50};
    fx.flash[id] = 0.05f;
  }
  w->players[9].alive = 0;  // the dead fire no more
  const std::vector<GfxLight> l = SceneLights(*w, fx, {0, 1.7f, 0}, 4, 10);
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0].radius, 9);  // the living player's muzzle flash
  EXPECT_NEAR(l[0].pos.y, 1.62f - 0.1f, 1e-4f);
  EXPECT_EQ(l[1].radius, 12);  // the near wreck
  EXPECT_NEAR(l[1].pos.y, 1.2f, 1e-4f);
  for (int i = 2; i < 8; i++) EXPECT_NEAR(l[i].pos.x, 3.0f + static_cast<float>(i - 2), 1e-4f) << i;

  // Nine flashes: eight of them, none of the lamps.
  for (int id = 10; id < 19; id++) {
    Player& p = w->players[id];
    p.active = p.alive = 1;
    p.id = id;
    fx.flash[id] = 0.05f;
  }
  for (const GfxLight& g : SceneLights(*w, fx, {0, 1.7f, 0}, 4, 10)) EXPECT_EQ(g.radius, 9);
}

// ---- Pictures -----------------------------------------------------------------------------

constexpr int kW = 480, kH = 270;

class ScenePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadAllModels("/nonexistent-models-folder");
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "scene test"));
    RenderInit(1, false);
  }
  static void TearDownTestSuite() {
    RenderShutdown();
    CloseWindow();
  }
  void SetUp() override {
    if (!GfxReady()) GTEST_SKIP() << "no working shaders";
  }

  Image Draw(SceneShot& sc, const char* tag) {
    SceneResetViewmodel();
    BeginDrawing();
    DrawScene(sc.world, sc.view, sc.fx, sc.hud, sc.now);
    const std::string path = std::string(KES_BUILD_DIR) + "/scene_test_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + tag +
                             ".png";
    return ShootFrame(path);
  }
  static std::unique_ptr<SceneShot> Shot(int id) {
    auto sc = std::make_unique<SceneShot>();
    BuildSceneShot(id, *sc);
    return sc;
  }
};

int Diff(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Pixels that differ between two pictures, in a rectangle given as fractions of the size.
int Changed(const Image& a, const Image& b, float x0, float y0, float x1, float y1) {
  int n = 0;
  for (int y = static_cast<int>(y0 * kH); y < static_cast<int>(y1 * kH); y++) {
    for (int x = static_cast<int>(x0 * kW); x < static_cast<int>(x1 * kW); x++) {
      if (Diff(a.At(x, y), b.At(x, y)) > 24) n++;
    }
  }
  return n;
}

TEST_F(ScenePictures, FirstPersonWeaponAndArmsSitBottomRightAndHostileGunsDrawNothing) {
  auto sc = Shot(kShotFpRifle);
  const Image with = Draw(*sc, "on");
  sc->view.viewmodel = false;
  const Image without = Draw(*sc, "off");
  ASSERT_EQ(with.w, kW);
  // The weapon fills much of the lower right quarter and leaves the upper half alone.
  EXPECT_GT(Changed(with, without, 0.55f, 0.6f, 1, 1), kW * kH / 25);
  EXPECT_EQ(Changed(with, without, 0, 0, 1, 0.45f), 0);
  // The stock at the bottom right edge: dark or wooden, never the sand behind it.
  const Color stock = with.At(static_cast<int>(0.9f * kW), static_cast<int>(0.95f * kH));
  EXPECT_GT(Diff(stock, without.At(static_cast<int>(0.9f * kW), static_cast<int>(0.95f * kH))), 60);
  // The left arm's sleeve in the team colour (blue for team 1) reaches in from the bottom.
  int blue = 0;
  for (int y = static_cast<int>(0.75f * kH); y < kH; y++) {
    for (int x = static_cast<int>(0.45f * kW); x < static_cast<int>(0.7f * kW); x++) {
      const Color c = with.At(x, y);
      if (c.b > c.r + 60 && c.b > c.g + 20) blue++;
    }
  }
  EXPECT_GT(blue, 200);

  // A replica's gun numbers outside the model pack, and a negative slot: nothing is drawn.
  for (int gun : {16, 31, 200, 255}) {
    sc->world.players[0].loadout[1] = static_cast<uint8_t>(gun);
    sc->view.viewmodel = false;
    const Image off = Draw(*sc, "badoff");
    sc->view.viewmodel = true;
    EXPECT_EQ(Changed(Draw(*sc, "bad"), off, 0, 0, 1, 1), 0) << gun;
  }
  sc->world.players[0].loadout[1] = 6;
  sc->view.slot = -3;
  EXPECT_EQ(Changed(Draw(*sc, "negslot"), without, 0, 0, 1, 1), 0);
}

TEST_F(ScenePictures, CharactersWearTheirTeamColour) {
  auto sc = Shot(kShotTints);
  struct Count {
    int orange = 0, blue = 0;
  };
  // Orange and blue pixels over the body of player id (team 0 is id 1, team 1 id 2).
  auto count = [&](const Image& img, int id) {
    const Vec3 at = sc->world.players[id].pos;
    const Vector2 feet = GetWorldToScreenEx({at.x, 0.3f, at.z}, sc->view.cam, kW, kH);
    const Vector2 head = GetWorldToScreenEx({at.x, 1.5f, at.z}, sc->view.cam, kW, kH);
    const int half = static_cast<int>((feet.y - head.y) * 0.2f);
    Count c;
    for (int y = static_cast<int>(head.y); y < static_cast<int>(feet.y); y++) {
      for (int x = static_cast<int>(feet.x) - half; x <= static_cast<int>(feet.x) + half; x++) {
        const Color p = img.At(x, y);
        if (p.r > p.b + 60 && p.g > p.b + 20) c.orange++;
        if (p.b > p.r + 60 && p.b > p.g + 20) c.blue++;
      }
    }
    return c;
  };
  const Image tdm = Draw(*sc, "tdm");
  const Count t0 = count(tdm, 1), t1 = count(tdm, 2);
  EXPECT_GT(t0.orange, 300);
  EXPECT_LT(t0.blue, 10);
  EXPECT_GT(t1.blue, 300);
  EXPECT_LT(t1.orange, 10);
  // Outside team deathmatch everybody is blue.
  sc->world.cfg.mode = kModeFfa;
  const Image ffa = Draw(*sc, "ffa");
  for (int id : {1, 2}) {
    const Count c = count(ffa, id);
    EXPECT_GT(c.blue, 300) << id;
    EXPECT_LT(c.orange, 10) << id;
  }
}

TEST_F(ScenePictures, HostileReplicaValuesDrawNothingOrTheirDefaults) {
  // Riders, loot and characters with values a broken or hostile host could send.
  auto sc = Shot(kShotLoot);
  const Image clean = Draw(*sc, "clean");
  World& w = sc->world;
  LootItem junk;
  junk.kind = 200;
  junk.value = 255;
  junk.pos = {20, 0, -10.5f};
  w.loot.push_back(junk);
  DroppedItem& d = w.drops[40];
  d.active = 1;
  d.kind = 0;
  d.value = 99;
  d.pos = {20.5f, 0, -10};
  Vehicle& v = w.vehicles[5];
  v.active = 1;
  v.kind = 7;  // no such vehicle
  v.pos = v.prevPos = v.curPos = {20, 0, -11};
  v.tickTime = sc->now;
  EXPECT_EQ(Changed(Draw(*sc, "junk"), clean, 0, 0, 1, 1), 0);

  // Players with ids, slots, guns, skins, vehicles and seats out of every range still draw
  // (a body, a weapon with its slot's own skin) without reading past a table.
  for (int i = 0; i < 4; i++) {
    Player& p = ShotAddPlayer(*sc, 10 + i, i, {18.5f + i, 0, -11}, 0);
    p.slot = i == 0 ? 77 : (i == 1 ? -5 : i);
    p.skin[0] = p.skin[1] = p.skin[2] = 250;
    p.vehicle = static_cast<int8_t>(i == 2 ? 100 : (i == 3 ? -100 : -1));
    p.seat = 200;
    p.air = static_cast<uint8_t>(i == 3 ? 9 : 0);
    p.crouch = i == 1 ? 1e9f : 0;
    p.reloadT = 1e30f;
  }
  const Image crowd = Draw(*sc, "crowd");
  EXPECT_GT(Changed(crowd, clean, 0, 0, 1, 1), 100);
}

TEST_F(ScenePictures, PreviewKeepsTheWeaponsProportionsInAnyRectangle) {
  // The same gun from the side in a wide and in a tall rectangle: the drawn weapon's
  // length over its height stays the same (nothing stretched), and it fits inside.
  struct Box {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  };
  auto measure = [](const Image& img, Rectangle r) {
    Box b;
    const Color bg{8, 12, 20, 255};
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); y++) {
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); x++) {
        if (Near(img.At(x, y), bg, 6)) continue;
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
    }
    return b;
  };
  const Rectangle wide{10, 20, 300, 120}, tall{340, 10, 120, 250};
  BeginDrawing();
  ClearBackground({200, 200, 200, 255});
  DrawGunPreview3D(wide, 2, 0, 0, 0);
  DrawGunPreview3D(tall, 2, 0, 0, 0);
  const Image img = ShootFrame(std::string(KES_BUILD_DIR) + "/scene_test_preview.png");
  const Box a = measure(img, wide), b = measure(img, tall);
  ASSERT_GT(a.x1, a.x0);
  ASSERT_GT(b.x1, b.x0);
  const float ra = static_cast<float>(a.x1 - a.x0) / static_cast<float>(a.y1 - a.y0 + 1);
  const float rb = static_cast<float>(b.x1 - b.x0) / static_cast<float>(b.y1 - b.y0 + 1);
  EXPECT_NEAR(ra / rb, 1.0f, 0.15f) << ra << " " << rb;
  EXPECT_GT(ra, 2.5f);  // a marksman rifle from the side is long and low
  // The whole length shows in the tall one: it does not touch the rectangle's sides.
  EXPECT_GT(b.x0, static_cast<int>(tall.x) + 1);
  EXPECT_LT(b.x1, static_cast<int>(tall.x + tall.width) - 2);
  // A locked icon is covered by the hub's dark colour: at alpha 0 nearly all of it.
  BeginDrawing();
  ClearBackground({200, 200, 200, 255});
  const Rectangle lit{10, 10, 200, 100}, locked{250, 10, 200, 100};
  DrawGunIcon(lit, 200, 1, -1);  // a skin beyond the table: skin 0 and its slot's pistol
  DrawGunIcon(locked, 0, 0, 0);
  const Image icons = ShootFrame(std::string(KES_BUILD_DIR) + "/scene_test_icons.png");
  const Box gun = measure(icons, lit);
  ASSERT_GT(gun.x1, gun.x0);  // the pistol is there
  const int cx = (gun.x0 + gun.x1) / 2, cy = (gun.y0 + gun.y1) / 2;
  int darkest = 0;
  for (int y = gun.y0; y <= gun.y1; y++) {
    for (int x = gun.x0; x <= gun.x1; x++) {
      const Color c = icons.At(x + 240, y);
      darkest = std::max(darkest, std::abs(c.r - 14) + std::abs(c.g - 18) + std::abs(c.b - 26));
    }
  }
  EXPECT_LT(darkest, 40) << "at the pistol of the locked icon, e.g. " << cx << "," << cy;
  // Outside both rectangles the frame is untouched.
  EXPECT_COLOR(img, 5, 5, (Color{200, 200, 200, 255}));
  EXPECT_COLOR(img, 325, 200, (Color{200, 200, 200, 255}));
}

}  // namespace
