// Tests of the match overlay: the scale, names and item texts with hostile values, the
// HudState lists and their reset, the damage direction, the scoreboard's order per mode,
// the use prompt and the death screen's lines; then the overlay drawn in a real window at
// 640x360 and 1280x720 and read back at known pixels (crosshair, health figure,
// ammunition, score strip, battle-royale panel and map, scoreboard rows), a frame of
// hostile replicated values under the sanitizers, and the review tool's pictures.
#include "gfx/hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../tools/hudview.h"
#include "pixeltest.h"
#include "sim/guns.h"
#include "testutil.h"
#include "ui/ui.h"

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPi = 3.14159265f;

std::unique_ptr<World> NewWorld(int mode) {
  auto w = std::make_unique<World>();
  w->cfg.mode = mode;
  return w;
}

Player& Add(World& w, int id, int team, const char* name) {
  Player& p = w.players[id];
  p = Player{};
  p.active = 1;
  p.alive = 1;
  p.id = id;
  p.team = team;
  std::snprintf(p.name, sizeof p.name, "%s", name);
  return p;
}

// ---- Names, scale and texts ------------------------------------------------------------

TEST(HudText, ScaleFollowsTheHeightDownToSixTenths) {
  const struct {
    int h;
    float s;
  } cases[] = {{1080, 1.5f}, {720, 1},    {540, 0.75f}, {432, 0.6f},
               {400, 0.6f},  {360, 0.6f}, {0, 0.6f},    {-5, 0.6f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(HudScale(c.h), c.s) << c.h;
}

TEST(HudText, TeamKillCauseAndItemNamesTakeAnyValue) {
  EXPECT_STREQ(TeamName(1), "Mavi");
  for (int t : {0, 2, -1, INT_MIN, INT_MAX}) EXPECT_STREQ(TeamName(t), "Turuncu") << t;

  const struct {
    int cause;
    const char* name;
  } causes[] = {{30, "Bölge"},       {31, "Patlama"}, {40, "Bıçak"},        {15, "Bıçak"},
                {16, "Bıçak"},       {29, "Bıçak"},   {0, "Tabanca"},       {-5, "Tabanca"},
                {14, "Ağır Keskin"}, {9, "Pompalı"},  {INT_MIN, "Tabanca"}, {INT_MAX, "Bıçak"}};
  for (const auto& c : causes) EXPECT_STREQ(KillWeaponName(c.cause), c.name) << c.cause;

  const char* const items[] = {"Silah", "Mermi", "İlk Yardım Çantası", "Sargı", "Zırh", "Kask"};
  for (int k = 0; k < 6; ++k) EXPECT_STREQ(HudItemName(k), items[k]);
  for (int k : {-1, 6, 255, INT_MIN}) EXPECT_EQ(HudItemName(k), nullptr) << k;
}

// ---- HudState ------------------------------------------------------------------------------

TEST(HudStateTest, ResetKeepsTheSettingsTheBobAndTheMap) {
  HudState h;
  h.AddFeed("a", "b", 0, 1, 3, false, 5);
  h.AddHurt(1, 1);
  h.hitT = h.hurtFlash = h.kick = h.gunKick = h.swayYaw = h.swayPitch = h.bannerT = 0.5f;
  h.killMark = h.showScores = h.hitHead = h.mapOpen = true;
  std::snprintf(h.banner, sizeof h.banner, "ÜÇLÜ ÖLDÜRME");
  std::snprintf(h.banner2, sizeof h.banner2, "KAFADAN");
  h.bobPhase = 3;
  h.inspectT = 1.5f;
  h.crossStyle = 2;
  h.crossSize = 1.4f;
  h.Reset();
  EXPECT_EQ(h.feedCount, 0);
  EXPECT_EQ(h.hurtCount, 0);
  for (float v : {h.hitT, h.hurtFlash, h.kick, h.gunKick, h.swayYaw, h.swayPitch, h.bannerT})
    EXPECT_EQ(v, 0);
  EXPECT_FALSE(h.killMark);
  EXPECT_FALSE(h.showScores);
  EXPECT_STREQ(h.banner, "");
  EXPECT_STREQ(h.banner2, "");
  // Kept.
  EXPECT_TRUE(h.hitHead);
  EXPECT_TRUE(h.mapOpen);
  EXPECT_EQ(h.bobPhase, 3);
  EXPECT_EQ(h.inspectT, 1.5f);
  EXPECT_EQ(h.crossStyle, 2);
  EXPECT_EQ(h.crossSize, 1.4f);
}

TEST(HudStateTest, FeedKeepsTheNewestSixAndAgesOut) {
  HudState h;
  for (int i = 0; i < 9; ++i) {
    const std::string k = "Oyuncu" + std::to_string(i);
    h.AddFeed(k.c_str(), "Kurban", 1, 0, i, i % 2, 1.0f + i);
  }
  ASSERT_EQ(h.feedCount, kHudFeedMax);
  for (int i = 0; i < kHudFeedMax; ++i)
    EXPECT_EQ(std::string(h.feed[i].killer), "Oyuncu" + std::to_string(i + 3));
  // A name longer than the record is cut to 15 bytes; null names become empty.
  h.AddFeed("Cok_uzun_bir_oyuncu_adi", nullptr, 7, -9, 31, true, 1);
  EXPECT_STREQ(h.feed[kHudFeedMax - 1].killer, "Cok_uzun_bir_oy");
  EXPECT_STREQ(h.feed[kHudFeedMax - 1].victim, "");
  EXPECT_EQ(h.feed[kHudFeedMax - 1].killerCol, 1);
  EXPECT_EQ(h.feed[kHudFeedMax - 1].victimCol, -1);
  // Ageing drops entries at the end of their life and keeps the order of the rest.
  h.AgeLists(5.5f);  // lives were 5, 6, 7, 8, 9, 1
  ASSERT_EQ(h.feedCount, 4);
  EXPECT_STREQ(h.feed[0].killer, "Oyuncu5");
  EXPECT_STREQ(h.feed[3].killer, "Oyuncu8");
  // A count that was damaged is brought back into range before use.
  h.feedCount = 99;
  h.AddFeed("x", "y", 0, 0, 0, false, 1);
  EXPECT_EQ(h.feedCount, kHudFeedMax);
  h.feedCount = -4;
  h.AgeLists(0.1f);
  EXPECT_EQ(h.feedCount, 0);
}

TEST(HudStateTest, EightDamageIndicatorsAtMostTheWeakestMakesRoom) {
  HudState h;
  for (int i = 0; i < kHudHurtMax; ++i) h.AddHurt(0.1f * i, 1.0f - 0.05f * i);
  h.AddHurt(3, 1);
  EXPECT_EQ(h.hurtCount, kHudHurtMax);
  EXPECT_EQ(h.hurtDirs[kHudHurtMax - 1].angle, 3);  // the one with 0.65 s left went
  h.AgeLists(0.8f);
  EXPECT_EQ(h.hurtCount, 5);
}

TEST(HudStateTest, DamageAnglePointsFromTheViewToTheAttacker) {
  const Vec3 me{10, 0, 10};
  const struct {
    float yaw;
    Vec3 attacker;
    float angle;
  } cases[] = {
      {0, {10, 0, 0}, 0},         // yaw 0 looks along -z: straight ahead
      {0, {20, 0, 10}, kPi / 2},  // +x is to the right
      {0, {0, 0, 10}, -kPi / 2},
      {0, {10, 5, 30}, kPi},           // behind (height does not count)
      {kPi / 2, {0, 0, 10}, 0},        // looking along -x
      {kPi / 2, {10, 0, 0}, kPi / 2},  // then -z is to the right
  };
  for (const auto& c : cases) {
    const float a = HudHurtAngle(c.yaw, me, c.attacker);
    EXPECT_NEAR(std::fabs(std::remainder(a - c.angle, 2 * kPi)), 0, 1e-4)
        << c.yaw << " " << c.attacker.x << "," << c.attacker.z;
  }
  EXPECT_EQ(HudHurtAngle(0, me, me), 0);
  EXPECT_TRUE(std::isfinite(HudHurtAngle(NAN, {NAN, 0, INFINITY}, me)));
}

// ---- Scoreboard order ------------------------------------------------------------------------

std::vector<int> Order(const World& w, int team) {
  const Player* out[kMaxPlayers];
  const int n = HudScoreOrder(w, team, out);
  std::vector<int> ids;
  for (int i = 0; i < n; ++i) ids.push_back(static_cast<int>(out[i] - w.players));
  return ids;
}

TEST(HudScoreboard, OrderPerMode) {
  auto w = NewWorld(kModeFfa);
  const struct {
    int id, team, kills, deaths, rung;
  } players[] = {{0, 0, 5, 2, 0}, {1, 1, 30, 9, 4}, {2, 0, 3, 1, 5},
                 {3, 1, 5, 1, 0}, {5, 7, 5, 2, 0},  {6, 1, 0, 0, 12}};
  for (const auto& p : players) {
    Player& q = Add(*w, p.id, p.team, "x");
    q.kills = p.kills;
    q.deaths = p.deaths;
    q.ggLevel = p.rung;
  }
  Add(*w, 4, 0, "gone").kills = 99;
  w->players[4].active = 0;

  // Kills first, then fewer deaths, then the lower slot; free slots never show.
  EXPECT_EQ(Order(*w, -1), (std::vector<int>{1, 3, 0, 5, 2, 6}));
  // Gun game: the rung before kills (3 kills on rung 5 above 30 kills on rung 4).
  w->cfg.mode = kModeGg;
  EXPECT_EQ(Order(*w, -1), (std::vector<int>{6, 2, 1, 3, 0, 5}));
  // Team deathmatch lists each team apart; a team value other than 1 goes with team 0.
  w->cfg.mode = kModeTdm;
  EXPECT_EQ(Order(*w, 0), (std::vector<int>{0, 5, 2}));
  EXPECT_EQ(Order(*w, 1), (std::vector<int>{1, 3, 6}));
}

// ---- Prompt and death lines ------------------------------------------------------------------

TEST(HudPromptTest, NearestItemOrVehicleAsTheUseKeyChooses) {
  struct Case {
    const char* what;
    std::function<void(World&)> setup;
    const char* prompt;  // "" for none
  };
  auto loot = [](uint8_t kind, uint8_t value, Vec3 pos, uint8_t taken = 0) {
    return [=](World& w) {
      LootItem it;
      it.kind = kind;
      it.value = value;
      it.pos = pos;
      it.taken = taken;
      w.loot.push_back(it);
    };
  };
  auto vehicle = [](int i, uint8_t kind, Vec3 pos) {
    return [=](World& w) {
      Vehicle& v = w.vehicles[i];
      v = Vehicle{};
      v.active = 1;
      v.kind = kind;
      v.pos = pos;
    };
  };
  auto both = [](std::function<void(World&)> a, std::function<void(World&)> b) {
    return [=](World& w) {
      a(w);
      b(w);
    };
  };
  const Case cases[] = {
      {"nothing", [](World&) {}, ""},
      {"gun", loot(0, 5, {1, 0.3f, 0}), "E: Ağır Tüfek al"},
      {"gun out of the table", loot(0, 200, {1, 0, 0}), "E: Silah al"},
      {"ammunition, slot taken modulo 3", loot(1, 4, {1, 0, 0}), "E: Mermi al (tüfek)"},
      {"medkit", loot(2, 0, {0, 0, 1}), "E: İlk Yardım Çantası al"},
      {"helmet", loot(5, 0, {0, 0, 1}), "E: Kask al"},
      {"unknown kind", loot(9, 0, {1, 0, 0}), ""},
      {"taken", loot(2, 0, {1, 0, 0}, 1), ""},
      {"out of reach", loot(2, 0, {2.4f, 0, 0}), ""},
      {"height counts a quarter", loot(3, 0, {0, 4.4f, 0}), "E: Sargı al"},
      {"car", vehicle(0, 0, {3.5f, 0, 0}), "E: Jip'a bin"},
      {"motorbike", vehicle(5, 1, {0, 0, 2}), "E: Motosiklet'a bin"},
      {"item near, car farther", both(loot(4, 0, {2, 0, 0}), vehicle(0, 0, {0, 0, 2.5f})),
       "E: Zırh al"},
      {"item at the edge, motorbike at hand",
       both(loot(4, 0, {2.2f, 0, 0}), vehicle(0, 1, {0, 0, 0.8f})), "E: Motosiklet'a bin"},
      {"full motorbike",
       both(vehicle(0, 1, {0, 0, 1}),
            [](World& w) { w.vehicles[0].seats[0] = w.vehicles[0].seats[1] = 3; }),
       ""},
      {"wreck", both(vehicle(0, 0, {1, 0, 0}), [](World& w) { w.vehicles[0].wreck = 1; }), ""},
      {"dropped item",
       [](World& w) {
         w.drops[7].active = 1;
         w.drops[7].kind = 0;
         w.drops[7].value = 13;
         w.drops[7].pos = {0, 0, -1.5f};
       },
       "E: Hafif Keskin al"},
  };
  for (const Case& c : cases) {
    auto w = NewWorld(kModeBr);
    Player& me = Add(*w, 0, 0, "Oyuncu");
    c.setup(*w);
    char out[64] = "x";
    EXPECT_EQ(HudPrompt(*w, me, out, sizeof out), c.prompt[0] != 0) << c.what;
    EXPECT_STREQ(out, c.prompt) << c.what;
  }
  // A short buffer gets a cut, terminated text.
  auto w = NewWorld(kModeBr);
  Player& me = Add(*w, 0, 0, "Oyuncu");
  loot(2, 0, {1, 0, 0})(*w);
  char tiny[6];
  EXPECT_TRUE(HudPrompt(*w, me, tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "E: \xC4\xB0");
}

TEST(HudDeath, LinesPerModeAndKiller) {
  struct Case {
    const char* what;
    int mode;
    bool remote;
    int killer;
    int place;
    const char* line1;
    const char* line2;
  };
  const Case cases[] = {
      {"killed by another", kModeTdm, false, 4, 0, "Işık Öğüt seni etkisiz hale getirdi",
       "Yeniden doğuş: 3"},
      {"the host decides respawns", kModeFfa, true, 4, 0, "Işık Öğüt seni etkisiz hale getirdi",
       "Yeniden doğuyorsun..."},
      {"zone or own explosion", kModeGg, false, 0, 0, "", "Yeniden doğuş: 3"},
      {"killer id out of range", kModeTdm, false, 99, 0, "", "Yeniden doğuş: 3"},
      {"negative killer id", kModeTdm, false, -7, 0, "", "Yeniden doğuş: 3"},
      {"killer's slot freed", kModeTdm, false, 5, 0, "", "Yeniden doğuş: 3"},
      {"battle royale: the placement, no countdown", kModeBr, false, 4, 7,
       "Işık Öğüt seni etkisiz hale getirdi", "Sıralaman: #7"},
      {"battle royale on a client", kModeBr, true, 0, 0, "", "Sıralaman: #1"},
  };
  for (const Case& c : cases) {
    auto w = NewWorld(c.mode);
    w->remote = c.remote;
    Player& me = Add(*w, 0, 0, "Oyuncu");
    Add(*w, 4, 1, "Işık Öğüt");
    me.alive = 0;
    me.killer = c.killer;
    me.respawnT = c.mode == kModeBr ? 1e9f : 2.3f;
    me.place = c.place;
    char a[96] = "x", b[96] = "x";
    HudDeathLines(*w, 0, a, b, sizeof a);
    EXPECT_STREQ(a, c.line1) << c.what;
    EXPECT_STREQ(b, c.line2) << c.what;
  }
  auto w = NewWorld(kModeTdm);
  char a[32] = "x", b[32] = "x";
  HudDeathLines(*w, 3, a, b, sizeof a);  // no such player
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "");
}

// ---- The overlay in a window ------------------------------------------------------------------

constexpr Color kLight{200, 200, 200, 255};

// c drawn with alpha a over the background colour bg, per channel, as the batch blends.
Color Over(Color c, int a, Color bg) {
  auto ch = [a](int top, int under) {
    return static_cast<uint8_t>(std::lround(top * a / 255.0 + under * (255 - a) / 255.0));
  };
  return {ch(c.r, bg.r), ch(c.g, bg.g), ch(c.b, bg.b), 255};
}

// Columns of the pixels in rows [y0, y1) and columns [x0, x1) that pass `lit`: the first
// and the last, -1 when none.
std::pair<int, int> LitColumns(const Image& img, float x0, float x1, float y0, float y1,
                               const std::function<bool(Color)>& lit) {
  int lo = -1, hi = -1;
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min(img.h, static_cast<int>(y1)); ++y) {
    for (int x = std::max(0, static_cast<int>(x0)); x < std::min(img.w, static_cast<int>(x1));
         ++x) {
      if (!lit(img.At(x, y))) continue;
      if (lo < 0 || x < lo) lo = x;
      if (x > hi) hi = x;
    }
  }
  return {lo, hi};
}

template <int W, int H>
struct WindowSize {
  static constexpr int kW = W, kH = H;
};

template <class Size>
class HudWindow : public ::testing::Test {
 protected:
  static constexpr int kW = Size::kW, kH = Size::kH;
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "hud test"));
    UiInitFrom(&kDejaVu, 1);
  }
  static void TearDownTestSuite() {
    UiShutdown();
    CloseWindow();
  }

  const float s_ = HudScale(kH), cx_ = kW / 2.0f, cy_ = kH / 2.0f;

  // One frame of the overlay over a light background, read back.
  Image Draw(const World& w, const HudState& h, int localId, const Camera3D& cam = {},
             bool scoped = false) {
    UiBeginFrame(1.0f / 60);
    BeginDrawing();
    ClearBackground(kLight);
    DrawHudSized(w, h, localId, 100, cam, scoped, kW, kH);
    // Tests run side by side under ctest: each picture gets a name of its own.
    const std::string path = std::string(KES_BUILD_DIR) + "/hud_test_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             std::to_string(kW) + "_" + std::to_string(getpid()) + ".png";
    return ShootFrame(path);
  }
  // The same frame, only drawn and shown.
  void DrawOnly(const World& w, const HudState& h, int localId, const Camera3D& cam, bool scoped) {
    UiBeginFrame(1.0f / 60);
    BeginDrawing();
    ClearBackground(kLight);
    DrawHudSized(w, h, localId, 100, cam, scoped, kW, kH);
    EndDrawing();
  }
};

using Sizes = ::testing::Types<WindowSize<640, 360>, WindowSize<1280, 720>>;
TYPED_TEST_SUITE(HudWindow, Sizes);

// A team deathmatch: the local player of team 1 standing still with a rifle.
std::unique_ptr<World> TdmWorld() {
  auto w = NewWorld(kModeTdm);
  w->cfg.killLimit = 50;
  w->timeLeft = 95;
  w->teamScore[0] = 7;
  w->teamScore[1] = 9;
  Player& me = Add(*w, 0, 1, "Oyuncu");
  me.hp = 30;
  me.slot = 1;
  me.loadout[1] = 1;  // "Tüfek", 30 a magazine
  me.ammo[1] = 17;
  return w;
}

TYPED_TEST(HudWindow, CrosshairBarsAtTheGapAndWiderWhileMoving) {
  const float s = this->s_, cx = this->cx_, cy = this->cy_;
  auto w = TdmWorld();
  HudState h;
  const Image img = this->Draw(*w, h, 0);
  // Bars 2s thick and 9s long, 5s from the centre when standing still: green over their
  // black outline.
  const Color bar = Over({80, 255, 120, 255}, 235, Over(kBlack, 160, kLight));
  const float gap = 5 * s, mid = gap + 4.5f * s;
  EXPECT_COLOR(img, static_cast<int>(cx + mid), static_cast<int>(cy), bar);
  EXPECT_COLOR(img, static_cast<int>(cx - mid), static_cast<int>(cy), bar);
  EXPECT_COLOR(img, static_cast<int>(cx), static_cast<int>(cy - mid), bar);
  EXPECT_COLOR(img, static_cast<int>(cx), static_cast<int>(cy + mid), bar);
  EXPECT_COLOR(img, static_cast<int>(cx + gap / 2 + 1), static_cast<int>(cy), kLight);
  EXPECT_COLOR(img, static_cast<int>(cx), static_cast<int>(cy + mid + 9 * s), kLight);

  // Running at 5 m/s opens the gap by 5.5s: the old bar position is empty now.
  w->players[0].vel = {5, 0, 0};
  const Image moving = this->Draw(*w, h, 0);
  EXPECT_COLOR(moving, static_cast<int>(cx + mid), static_cast<int>(cy), kLight);
  EXPECT_COLOR(moving, static_cast<int>(cx + mid + 5.5f * s), static_cast<int>(cy), bar);

  // No crosshair while the scoreboard is up, in a vehicle or dead.
  w->players[0].vel = {};
  w->players[0].alive = 0;
  const Image dead = this->Draw(*w, h, 0);
  EXPECT_FALSE(Near(dead.At(static_cast<int>(cx + mid), static_cast<int>(cy)), bar, 20));
}

TYPED_TEST(HudWindow, HealthFigureAndBar) {
  const float s = this->s_, H = static_cast<float>(this->kH);
  auto w = TdmWorld();
  HudState h;
  const Image img = this->Draw(*w, h, 0);
  // "30" in red at (58s, H - 78s), 42s high.
  const float size = 42 * s, x = 58 * s, y = H - 78 * s;
  auto red = [](Color c) { return c.r > 150 && c.g < 110 && c.b < 110; };
  const auto cols = LitColumns(img, x - 1, x + 3 * size, y, y + size, red);
  ASSERT_GE(cols.first, 0) << "no health figure";
  EXPECT_NEAR(cols.first, x, 0.15f * size);
  EXPECT_NEAR(cols.second, x + TxtW("30", size), 0.2f * size);
  // The bar 190s x 7s at (24s, H - 30s), filled to 30 % in red.
  const float by = H - 30 * s + 3.5f * s;
  EXPECT_COLOR(img, static_cast<int>(24 * s + 0.15f * 190 * s), static_cast<int>(by),
               (Color{235, 60, 50, 255}));
  EXPECT_COLOR(img, static_cast<int>(24 * s + 0.6f * 190 * s), static_cast<int>(by),
               Over(kBlack, 150, kLight));

  // Full health: a white figure, "100", three digits wide, and a green bar.
  w->players[0].hp = 100;
  const Image full = this->Draw(*w, h, 0);
  auto white = [](Color c) { return c.r > 240 && c.g > 240 && c.b > 240; };
  const auto wide = LitColumns(full, x - 1, x + 3 * size, y, y + size, white);
  EXPECT_NEAR(wide.second, x + TxtW("100", size), 0.2f * size);
  EXPECT_COLOR(full, static_cast<int>(24 * s + 0.95f * 190 * s), static_cast<int>(by),
               (Color{90, 220, 120, 255}));
}

TYPED_TEST(HudWindow, AmmunitionRightAligned) {
  const float s = this->s_, W = static_cast<float>(this->kW), H = static_cast<float>(this->kH);
  auto w = TdmWorld();
  HudState h;
  const Image img = this->Draw(*w, h, 0);
  // "/ 30" ends at W - 24s; "17" (42s) ends 6s before it.
  const float right = W - 24 * s, small = std::max(20 * s, 10.0f), size = 42 * s;
  const float numRight = right - TxtW("/ 30", small) - 6 * s;
  auto white = [](Color c) { return c.r > 240 && c.g > 240 && c.b > 240; };
  const auto num =
      LitColumns(img, numRight - 3 * size, right, H - 78 * s, H - 78 * s + size, white);
  ASSERT_GE(num.first, 0) << "no magazine count";
  EXPECT_NEAR(num.second, numRight, 0.15f * size);
  EXPECT_NEAR(num.first, numRight - TxtW("17", size), 0.2f * size);
  auto grey = [](Color c) { return std::abs(c.r - 170) < 12 && std::abs(c.b - 186) < 12; };
  const auto mag = LitColumns(img, numRight, W, H - 60 * s, H - 60 * s + small, grey);
  EXPECT_NEAR(mag.second, right, 0.2f * small + 1);

  // The knife instead of a gun: no count, "BIÇAK" in its place.
  w->players[0].slot = 3;
  const Image knife = this->Draw(*w, h, 0);
  const auto k =
      LitColumns(knife, numRight - 3 * size, right, H - 78 * s, H - 78 * s + size, white);
  ASSERT_GE(k.first, 0);
  EXPECT_NEAR(k.second, right, 0.15f * size);
}

TYPED_TEST(HudWindow, ScoreStripTeamBoxesAndTimer) {
  const float s = this->s_, cx = this->cx_;
  auto w = TdmWorld();
  HudState h;
  const Image img = this->Draw(*w, h, 0);
  const float top = 8 * s,
              bh = std::max(36 * s, std::max(11 * s, 10.0f) + std::max(19 * s, 10.0f) + 2);
  const float mid = 90 * s, gap = 4 * s, side = 70 * s, y = top + bh / 2;
  const float leftX = cx - mid / 2 - gap - side, rightX = cx + mid / 2 + gap;
  EXPECT_COLOR(img, static_cast<int>(leftX + 5 * s), static_cast<int>(y),
               Over(kTeamCol[0], 216, kLight));
  EXPECT_COLOR(img, static_cast<int>(rightX + side - 5 * s), static_cast<int>(y),
               Over(kTeamCol[1], 216, kLight));
  EXPECT_COLOR(img, static_cast<int>(cx - mid / 2 + 5 * s), static_cast<int>(y),
               Over({12, 14, 18, 255}, 215, kLight));
  // The timer's digits light the middle of the dark box.
  auto light = [](Color c) { return c.r > 150 && c.g > 150 && c.b > 150; };
  const auto timer = LitColumns(img, cx - mid / 2 + 4 * s, cx + mid / 2 - 4 * s, top + 3 * s,
                                top + bh - 3 * s, light);
  ASSERT_GE(timer.first, 0);
  EXPECT_NEAR((timer.first + timer.second) / 2.0f, cx, 3 * s + 2);

  // Battle royale has no strip: its panel stands there instead.
  auto br = NewWorld(kModeBr);
  Add(*br, 0, 0, "Oyuncu");
  const Image brImg = this->Draw(*br, h, 0);
  EXPECT_FALSE(Near(brImg.At(static_cast<int>(leftX + 5 * s), static_cast<int>(y)),
                    Over(kTeamCol[0], 216, kLight), 20));
}

TYPED_TEST(HudWindow, BattleRoyalePanelAndMap) {
  const float s = this->s_, cx = this->cx_;
  auto w = NewWorld(kModeBr);
  w->brPhase = 2;
  w->brAlive = 17;
  w->zoneTimer = 47;
  w->zoneRadius = 150;
  w->zoneTargetRadius = 60;
  Player& me = Add(*w, 0, 0, "Oyuncu");
  me.owned = 0;
  me.slot = 3;
  HudState h;
  const Image img = this->Draw(*w, h, 0);
  // The panel 220s x 40s at the top centre, over its own shadow.
  const double shade = (1 - 17 / 255.0) * (1 - 23 / 255.0) * (1 - 35 / 255.0);
  const uint8_t under = static_cast<uint8_t>(std::lround(200 * shade));
  const Color panel = Over({12, 14, 18, 255}, 215, {under, under, under, 255});
  EXPECT_COLOR(img, static_cast<int>(cx - 104 * s), static_cast<int>(8 * s + 20 * s), panel);
  EXPECT_COLOR(img, static_cast<int>(cx + 104 * s), static_cast<int>(8 * s + 20 * s), panel);
  // Its two lines are drawn.
  auto bright = [](Color c) { return c.r > 200 && c.g > 200; };
  EXPECT_GE(LitColumns(img, cx - 100 * s, cx + 100 * s, 8 * s, 28 * s, bright).first, 0);

  // The small map in the top-left corner, centred on the player: the island, the zone as
  // a blue ring of 150 m, the next zone as a white ring of 60 m, the player as a white dot.
  const float mx = 12 * s + 95 * s, my = 12 * s + 95 * s, k = 190 * s / 600 / 0.55f;
  const Color sea = Over({15, 45, 70, 255}, 235, kLight);
  EXPECT_COLOR(img, static_cast<int>(mx + 40 * s), static_cast<int>(my + 40 * s),
               Over({86, 110, 70, 255}, 235, sea));
  EXPECT_COLOR(img, static_cast<int>(mx), static_cast<int>(my), kWhite);
  auto blue = [](Color c) {
    return std::abs(c.r - 90) < 16 && std::abs(c.g - 160) < 16 && c.b > 235;
  };
  const auto ring =
      LitColumns(img, mx + 150 * k - std::max(2 * s, 2.0f) - 2, mx + 150 * k + 2, my, my + 1, blue);
  EXPECT_GE(ring.first, 0) << "no zone ring";
  int whiteRows = 0;
  for (int y = static_cast<int>(my - 60 * k - 3); y <= static_cast<int>(my - 60 * k + 3); ++y) {
    const Color c = img.At(static_cast<int>(mx), y);
    whiteRows += c.r > 200 && c.g > 200 && c.b > 200;
  }
  EXPECT_GT(whiteRows, 0) << "no target ring";

  // Before the zone runs there are no rings.
  w->brPhase = 0;
  const Image early = this->Draw(*w, h, 0);
  EXPECT_LT(LitColumns(early, mx + 150 * k - 2 * s - 2, mx + 150 * k + 2, my, my + 1, blue).first,
            0);
}

TYPED_TEST(HudWindow, ScoreboardRowsFollowTheGunGameOrder) {
  const float s = this->s_, W = static_cast<float>(this->kW), H = static_cast<float>(this->kH);
  auto w = NewWorld(kModeGg);
  Player& a = Add(*w, 0, 0, "Bot Kaan");
  a.ggLevel = 5;
  a.kills = 3;
  Player& me = Add(*w, 1, 1, "Oyuncu");
  me.ggLevel = 4;
  me.kills = 30;
  Add(*w, 2, 0, "Bot Efe");
  HudState h;
  h.showScores = true;
  const Image img = this->Draw(*w, h, 1);
  // The local player's row carries the highlight: second, under the higher rung.
  const float width = std::min(860 * s, W - 16), height = 70 * s + 3 * 24 * s + 10 * s;
  const float x = (W - width) / 2 + 10 * s, top = std::max(8 * s, (H - height) / 2);
  auto rowLight = [&](int row) {
    const Color c =
        img.At(static_cast<int>(x), static_cast<int>(top + 70 * s + row * 24 * s + 8 * s));
    return c.r + c.g + c.b;
  };
  EXPECT_GT(rowLight(1), rowLight(0) + 30);
  EXPECT_GT(rowLight(1), rowLight(2) + 30);
}

TYPED_TEST(HudWindow, HostileReplicaValuesDrawWithoutFault) {
  // Everything a broken or hostile snapshot could carry, drawn in every mode; the
  // sanitizers watch each table lookup and float conversion.
  for (int mode = 0; mode < 5; ++mode) {
    auto w = NewWorld(mode);
    w->brPhase = static_cast<uint8_t>(mode == 3 ? 2 : 7);
    w->zoneStage = 200;
    w->zoneRadius = NAN;
    w->zoneTargetRadius = INFINITY;
    w->zoneTimer = 1e30f;
    w->zoneCenter[0] = -1e38f;
    w->timeLeft = NAN;
    w->brTimer = -INFINITY;
    w->brAlive = INT_MIN;
    w->winner = 77;
    w->matchOver = true;
    w->teamScore[0] = INT_MIN;
    w->planeOn = true;
    w->planePos = {NAN, 1e30f, -1e30f};
    w->planeDir = {INFINITY, 0, NAN};
    w->planeRoute = 1e38f;
    w->map.islandRadius = NAN;
    for (int i = 0; i < kMaxPlayers; ++i) {
      Player& p = Add(*w, i, i % 3 == 0 ? 7 : i % 2, "");
      std::memset(p.name, 'A' + i % 26, sizeof p.name);  // no terminator
      p.name[3] = '\n';
      p.alive = i % 4 != 1;
      p.slot = i % 5 == 0 ? 99 : -3 + i % 7;
      p.loadout[0] = p.loadout[1] = p.loadout[2] = p.loadout[3] = static_cast<uint8_t>(200 + i);
      p.ammo[0] = p.ammo[1] = INT_MIN;
      p.hp = i % 2 ? INT_MAX : INT_MIN;
      p.vehicle = static_cast<int8_t>(i % 3 == 0 ? 100 : -50);
      p.air = static_cast<uint8_t>(i % 6);
      p.killer = i % 2 ? 1000 : -1000;
      p.ggLevel = i % 2 ? INT_MAX : -5;
      p.kills = INT_MAX - i;
      p.level = 255;
      p.respawnT = NAN;
      p.place = INT_MIN;
      p.healT = 1e30f;
      p.healKind = 1;
      p.pos = {NAN, INFINITY, -1e30f};
      p.vel = {1e30f, NAN, 0};
      p.prevPos = {1e30f, 0, 0};
      p.tickDt = 0;
      p.crouch = NAN;
      p.reserve[0] = INT_MAX;
    }
    for (Vehicle& v : w->vehicles) {
      v.active = 1;
      v.kind = 9;
      v.speed = NAN;
      v.hp = INT_MIN;
      v.pos = {1e30f, 0, NAN};
    }
    for (DroppedItem& d : w->drops) {
      d.active = 1;
      d.kind = 250;
      d.value = 255;
    }
    LootItem odd;
    odd.kind = 1;
    odd.value = 255;
    w->loot.assign(3, odd);
    HudState h;
    h.feedCount = 99;
    h.hurtCount = -3;
    for (HudFeedEntry& e : h.feed) {
      std::memset(e.killer, 'K', sizeof e.killer);
      std::memset(e.victim, 'V', sizeof e.victim);
      e.cause = INT_MIN;
      e.killerCol = -128;
      e.victimCol = 127;
      e.life = NAN;
    }
    std::memset(h.banner, 'B', sizeof h.banner);
    h.bannerT = 1;
    h.hitT = INFINITY;
    h.hurtFlash = NAN;
    h.kick = 1e30f;
    h.crossStyle = 99;
    h.crossSize = NAN;
    h.showScores = mode % 2 == 0;
    h.mapOpen = mode == 3;
    Camera3D cam;
    cam.position = {0, 1.6f, 0};
    cam.target = {0, 1.6f, -1};
    for (int local : {0, 1, 4, -1, 99}) this->DrawOnly(*w, h, local, cam, local == 4);
  }
}

// ---- The review tool ---------------------------------------------------------------------------

TEST(HudView, SavesThePicturesOfTheAskedScenes) {
  const std::string tool = std::string(KES_BUILD_DIR) + "/hudview" + kExeSuffix;
  const std::string dir = TempDir("hudview");
  ASSERT_FALSE(dir.empty());
  // Two scenes keep it short: the rest are drawn by the same code.
  Child c = StartChild({tool, "--size", "640", "360", "--out", dir, "--font", kDejaVu, "--scene", "tdm",
                        "--scene", "br-map"},
                       {}, dir, dir + "/out.txt");
  ASSERT_TRUE(c.Running()) << tool;
  ASSERT_EQ(WaitChild(c, 300), 0) << ReadFile(dir + "/out.txt");
  for (const char* name : {"tdm", "br-map"}) {
    const std::string path = dir + "/hud_" + name + "_640x360.png";
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info(path.c_str(), &w, &h, &n)) << path;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
  }
}

}  // namespace
