// Tests of the hub: the armory's stats lines, the skins tab's order and its equip rule; then
// the hub drawn in a real window and read back at known pixels (tabs, the equipped tile, the
// reel's marker over the won cell), a case opening driven to its end by frame steps under a
// frozen process clock, purchases and "Geri" through scripted mouse clicks, and the game
// itself started with --hubopen, which must spend the case and save the skin.
#include "ui/hub.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/hubview.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "pixeltest.h"
#include "profile/profilefile.h"
#include "sim/guns.h"
#include "testutil.h"
#include "uiscript.h"

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Calls {
  int changes = 0;
  std::vector<std::string> messages;
  HubCallbacks Make() {
    HubCallbacks cb;
    cb.onChange = [this] { changes++; };
    cb.onMessage = [this](const char* t) { messages.push_back(t); };
    return cb;
  }
};

// ---- Armory rows, skin order, equipping ------------------------------------------------------

TEST(HubArmory, StatsLineOfThreeGuns) {
  const struct {
    int gun;
    const char* line;
  } rows[] = {
      {0, "Hasar 30  6/sn  Şarjör 13"},     // 1 / 0.17 s
      {9, "Hasar 11x8  1/sn  Şarjör 6"},    // eight pellets
      {14, "Hasar 160  0.5/sn  Şarjör 3"},  // slower than a shot a second keeps its decimal
      {-1, ""},
      {kGunCount, ""},
  };
  for (const auto& r : rows) {
    char buf[64] = "x";
    HubGunStats(r.gun, buf, sizeof buf);
    EXPECT_STREQ(buf, r.line) << r.gun;
  }
}

TEST(HubSkins, OwnedFirstThenRarestInTableOrder) {
  Profile p;
  p.skins[0] = 1;   // the default pistol skin
  p.skins[3] = 1;   // pistol, common
  p.skins[24] = 1;  // pistol, legendary
  int order[kSkinCount];
  const int n = HubSkinOrder(p, 0, order);
  int expected = 0;
  for (const SkinDef& s : kSkins) expected += s.slot == 0;
  ASSERT_EQ(n, expected);
  // The owned ones (0, 3, 24) lead, rarest first; 0 and 3 are both common: table order.
  EXPECT_EQ(order[0], 24);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(order[2], 3);
  for (int i = 3; i < n; i++) {
    EXPECT_EQ(p.skins[order[i]], 0) << i;
    EXPECT_EQ(kSkins[order[i]].slot, 0);
    if (i > 3) {
      const int a = order[i - 1], b = order[i];
      EXPECT_TRUE(kSkins[a].rarity > kSkins[b].rarity ||
                  (kSkins[a].rarity == kSkins[b].rarity && a < b))
          << a << " before " << b;
    }
  }
}

TEST(HubSkins, EquipRefusesAnotherSlotAnUnownedAndTheEquippedSkin) {
  Profile p = HubReviewProfile();
  Calls calls;
  const HubCallbacks cb = calls.Make();
  const Profile before = p;
  // Skin 4 (a rifle skin, owned) picked on the pistol tab; skin 14 (pistol, not owned); the
  // pistol skin already equipped (24); indices outside the table.
  const struct {
    int slot, skin;
  } refused[] = {{0, 4}, {2, 4}, {0, 14}, {0, 24}, {0, -1}, {0, kSkinCount}, {3, 4}, {-1, 0}};
  for (const auto& r : refused) {
    EXPECT_FALSE(HubPickSkin(p, r.slot, r.skin, cb)) << r.slot << "/" << r.skin;
    for (int s = 0; s < 3; s++) EXPECT_EQ(p.equippedSkin[s], before.equippedSkin[s]);
  }
  EXPECT_EQ(calls.changes, 0);
  // An owned pistol skin on the pistol tab is equipped and reported once.
  EXPECT_TRUE(HubPickSkin(p, 0, 3, cb));
  EXPECT_EQ(p.equippedSkin[0], 3);
  EXPECT_EQ(p.equippedSkin[1], before.equippedSkin[1]);
  EXPECT_EQ(calls.changes, 1);
}

TEST(HubCases, NoOpeningWithoutACase) {
  Profile p = HubReviewProfile();
  p.cases[2] = 0;
  const Profile before = p;
  HubDebugOpen(p, 2);
  EXPECT_FALSE(HubOpeningPeek().active);
  EXPECT_EQ(HubTab(), 3);
  for (int kind : {-1, 4, 1000}) {
    HubDebugOpen(p, kind);
    EXPECT_FALSE(HubOpeningPeek().active) << kind;
  }
  EXPECT_EQ(p.casesOpened, before.casesOpened);
  EXPECT_EQ(p.coins, before.coins);
}

// ---- In a window -------------------------------------------------------------------------

// The smallest window a player can drag the game to.
constexpr int kW = 960, kH = 540;
constexpr float kS = 0.75f;

class HubWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "hub test"));
    UiInitFrom(&kDejaVu, 1);
    // The gun icons are drawn by the renderer from the built-in models, as in the game.
    LoadAllModels("/nonexistent-models-folder");
    RenderInit(1, false);
    g_fakeClock = 100;
    HubSetMarketClock(kHubReviewClock);
  }
  static void TearDownTestSuite() {
    HubOpenTab(0);
    UiShutdown();
    RenderShutdown();
    CloseWindow();
    g_fakeClock = -1;
  }
  void TearDown() override { HubOpenTab(0); }

  // One hub frame of w x h (inside the window) at the scale the frame loop would use.
  bool Frame(Profile& p, const HubCallbacks& cb, float dt = 1.0f / 30, int w = kW, int h = kH) {
    BeginUiFrame(dt, kBg);
    const bool back = HubDraw(p, w, h, std::fmax(0.6f, h / 720.0f), 0, dt, cb);
    EndDrawing();
    return back;
  }
  Image Shot(Profile& p, const HubCallbacks& cb, float dt = 1.0f / 30, int w = kW, int h = kH) {
    BeginUiFrame(dt, kBg);
    HubDraw(p, w, h, std::fmax(0.6f, h / 720.0f), 0, dt, cb);
    return ShootFrame(std::string(KES_BUILD_DIR) + "/hub_test_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(getpid()) + ".png");
  }
  // A click of the left button at (x, y), seen by the next frame.
  void Click(float x, float y) {
    ScriptMouseMove(x, y);
    ScriptMouseButton(true, x, y);
  }
  void Release(float x, float y) { ScriptMouseButton(false, x, y); }
};

Color Over(Color top, Color under) {
  auto ch = [&](uint8_t t, uint8_t u) {
    return static_cast<uint8_t>((t * top.a + u * (255 - top.a)) / 255);
  };
  return {ch(top.r, under.r), ch(top.g, under.g), ch(top.b, under.b), 255};
}

TEST_F(HubWindow, TabsAndTheEquippedTileAtKnownPixels) {
  Profile p = HubReviewProfile();
  Calls calls;
  const Color dark = Over({8, 10, 14, 215}, kBg);
  const Color current{200, 130, 20, 255}, other{40, 44, 52, 255};
  // At 960x540 (S = 0.75) and drawn 640x360, where the scale stops at 0.6.
  for (const auto& size : {std::pair<int, int>{960, 540}, {640, 360}}) {
    const int w = size.first, h = size.second;
    const float S = std::fmax(0.6f, h / 720.0f);
    SCOPED_TRACE(w);
    HubOpenTab(1);
    ScriptMouseMove(2, 2);
    Image img = Shot(p, calls.Make(), 1.0f / 30, w, h);
    ASSERT_EQ(img.w, kW);
    // The darkened screen in an empty corner of the hub.
    EXPECT_COLOR(img, w - 6, h - 6, dark);
    // Tab 1 is the current one; tabs 0 and 4 are not.
    const auto tabPx = [&](int i) { return static_cast<int>(40 * S + i * 178 * S + 12 * S); };
    const int tabY = static_cast<int>(84 * S + 8 * S);
    EXPECT_COLOR(img, tabPx(1), tabY, current);
    EXPECT_COLOR(img, tabPx(0), tabY, other);
    EXPECT_COLOR(img, tabPx(4), tabY, other);
    // The first tile of the grid is the equipped pistol skin, outlined in gold.
    const int tileX = static_cast<int>(356 * S + 30 * S), tileY = static_cast<int>(194 * S + 1);
    EXPECT_COLOR(img, tileX, tileY, (Color{255, 210, 90, 255}));
    // Its gun icon: the rendered preview's own dark background inside the inset.
    EXPECT_COLOR(img, static_cast<int>(356 * S + 6 * S + 3), static_cast<int>(194 * S + 6 * S + 3),
                 (Color{8, 12, 20, 255}));
  }
  EXPECT_EQ(calls.changes, 0);
}

// A profile with every field at its extreme (as a damaged or foreign file might decode):
// every tab draws it without reading outside a table.
TEST_F(HubWindow, EveryTabDrawsAProfileAtItsExtremes) {
  Profile p;
  p.xp = p.coins = p.kills = p.headshots = p.matches = p.wins = p.casesOpened = UINT32_MAX;
  p.deaths = 3;
  for (uint16_t& c : p.cases) c = UINT16_MAX;
  for (uint8_t& c : p.skins) c = UINT8_MAX;
  for (uint8_t& e : p.equippedSkin) e = UINT8_MAX;
  for (uint8_t& e : p.equippedGun) e = UINT8_MAX;
  p.bestStreak = UINT16_MAX;
  p.bestRarity = UINT8_MAX;
  p.achievements = p.guns = UINT32_MAX;
  p.marketBought = UINT8_MAX;
  Calls calls;
  for (int tab = 0; tab < 5; tab++) {
    HubOpenTab(tab);
    Frame(p, calls.Make());
  }
  HubDebugOpen(p, 0);
  EXPECT_TRUE(HubOpeningPeek().active);
  for (int f = 0; f < 3; f++) Frame(p, calls.Make(), 3.0f);
  EXPECT_TRUE(HubOpeningPeek().finished);
  EXPECT_EQ(calls.changes, 0);
}

TEST_F(HubWindow, OpeningRunsOnFrameStepsAndLandsOnTheRolledSkin) {
  Profile p = HubReviewProfile();
  p.cases[2] = 1;
  const uint32_t opened = p.casesOpened;
  HubDebugOpen(p, 2);
  HubOpeningView v = HubOpeningPeek();
  ASSERT_TRUE(v.active);
  ASSERT_FALSE(v.finished);
  EXPECT_TRUE(HubBusy());
  // The case is spent and the skin granted before the reel moves.
  EXPECT_EQ(p.cases[2], 0);
  EXPECT_EQ(p.casesOpened, opened + 1);
  EXPECT_GT(p.skins[v.skin], 0);
  EXPECT_EQ(kSkins[v.skin].caseKind, 2);
  EXPECT_EQ(v.reel[kReelWinCell], v.skin);
  EXPECT_GE(v.stop, kReelWinCell - 0.38f);
  EXPECT_LE(v.stop, kReelWinCell + 0.38f);
  for (int c : v.reel) EXPECT_EQ(kSkins[c].caseKind, 2);

  Calls calls;
  // Drawn 640x360 (S = 0.6) inside the window.
  constexpr int w = 640, h = 360;
  constexpr float S = 0.6f;
  const float geriX = 140 * S, geriY = h - 46 * S;
  // The frame the opening began in adds no reel time, however long it was.
  Frame(p, calls.Make(), 0.5f, w, h);
  EXPECT_EQ(HubOpeningPeek().elapsed, 0);
  // "Geri" does not react while the reel turns; the process clock stays frozen throughout.
  Click(geriX, geriY);
  EXPECT_FALSE(Frame(p, calls.Make(), 0.1f, w, h));
  Release(geriX, geriY);
  float last = -1;
  Image atStop;
  for (int f = 0; f < 200 && !HubOpeningPeek().finished; f++) {
    const float pos = HubOpeningPeek().pos;
    EXPECT_GE(pos, last);
    last = pos;
    // Long steps, then frame-sized ones for the stop, which is read back before the
    // confetti spreads.
    const float dt = HubOpeningPeek().elapsed < kOpenSeconds - 0.15f ? 0.1f : 1.0f / 30;
    BeginUiFrame(dt, kBg);
    HubDraw(p, w, h, S, 0, dt, calls.Make());
    if (HubOpeningPeek().finished)
      atStop = ShootFrame(std::string(KES_BUILD_DIR) + "/hub_test_stop_" +
                          std::to_string(getpid()) + ".png");
    else
      EndDrawing();
  }
  v = HubOpeningPeek();
  ASSERT_TRUE(v.finished);
  EXPECT_FALSE(HubBusy());
  EXPECT_NEAR(v.elapsed, kOpenSeconds, 1.0f / 30 + 1e-3f);
  EXPECT_FLOAT_EQ(v.pos, v.stop);
  EXPECT_EQ(static_cast<int>(std::floor(v.pos + 0.5f)), kReelWinCell);
  EXPECT_EQ(v.reel[static_cast<int>(std::floor(v.pos + 0.5f))], v.skin);
  EXPECT_EQ(v.confetti, 40 + 60 * kSkins[v.skin].rarity);
  EXPECT_EQ(NowSeconds(), 100);
  EXPECT_EQ(calls.changes, 0);  // the automation opening reports nothing

  // The marker line and its triangle at the centre; the won cell's rarity bar beside it.
  ASSERT_EQ(atStop.w, kW);
  const float cx = 40 * S + (w - 80 * S) / 2, midY = 140 * S + (h - 230 * S) * 0.38f;
  const float top = midY - 68 * S;
  const Color marker{255, 205, 70, 255};
  const int mx = static_cast<int>(cx);
  EXPECT_COLOR(atStop, mx, static_cast<int>(top + 4), marker);
  EXPECT_COLOR(atStop, mx, static_cast<int>(top - 5), marker);
  EXPECT_COLOR(atStop, mx, static_cast<int>(midY + 34), marker);
  const Rgb rc = RarityColor(kSkins[v.skin].rarity);
  EXPECT_COLOR(atStop, mx + 5, static_cast<int>(midY + 60 * S - 1.5f),
               (Color{rc.r, rc.g, rc.b, 255}));

  // Now "Geri" answers; the confetti falls away within its longest life.
  for (int f = 0; f < 26; f++) Frame(p, calls.Make(), 0.1f, w, h);
  EXPECT_EQ(HubOpeningPeek().confetti, 0);
  Click(geriX, geriY);
  EXPECT_TRUE(Frame(p, calls.Make(), 0.1f, w, h));
  Release(geriX, geriY);
  Frame(p, calls.Make(), 0.1f, w, h);

  // With another case of the kind, "Bir Tane Daha Aç" under the result starts the next one.
  p.cases[2] = 1;
  const float againX = cx - 8 * S - 105 * S,
              againY = midY + 68 * S + 12 * S + 150 * S + 12 * S + 22 * S;
  Click(againX, againY);
  Frame(p, calls.Make(), 0.1f, w, h);
  Release(againX, againY);
  EXPECT_TRUE(HubBusy());
  EXPECT_EQ(p.cases[2], 0);
  EXPECT_EQ(calls.changes, 1);
  EXPECT_EQ(HubOpeningPeek().reel[kReelWinCell], HubOpeningPeek().skin);
}

TEST_F(HubWindow, SkinsGridScrollsWithTheWheel) {
  Profile p = HubReviewProfile();
  Calls calls;
  HubOpenTab(1);
  // The rifle tab: more skins than fit three rows of five at 960x540.
  const float S = kS;
  const float tabX = 40 * S + 520 * S / 2, tabY = 140 * S + 19 * S;
  Click(tabX, tabY);
  Frame(p, calls.Make());
  Release(tabX, tabY);
  const int tileX = static_cast<int>(356 * S + 30 * S), tileY = static_cast<int>(194 * S + 1);
  const Color gold{255, 210, 90, 255};
  ScriptMouseMove(700, 300);
  Image img = Shot(p, calls.Make());
  // The equipped rifle skin leads the grid.
  EXPECT_COLOR(img, tileX, tileY, gold);
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -1;
  e.wheel.preciseY = -1;
  SDL_PushEvent(&e);
  Frame(p, calls.Make());
  img = Shot(p, calls.Make());
  EXPECT_FALSE(Near(img.At(tileX, tileY), gold)) << "the grid did not scroll";
  EXPECT_EQ(calls.changes, 0);
}

TEST_F(HubWindow, BuyingAGunAndACaseThroughClicks) {
  Profile p = HubReviewProfile();
  Calls calls;
  HubOpenTab(2);
  Frame(p, calls.Make());
  // The content area and the armory's rows at 960x540.
  const float S = kS, cx = 40 * S, cy = 140 * S, cw = kW - 80 * S, ch = kH - 230 * S;
  const float top = cy + 40 * S;
  // The heavy pistol (level 3, 600 coins) is the third row of the pistol panel.
  const float rh0 = std::fmin(64 * S, (ch - 48 * S) / 3);
  const float pistolX = cx + 8 * S + (0.3f * cw - 10 * S - 16 * S) - 47 * S;
  const float pistolY = top + 2 * rh0 + (rh0 - 5 * S) / 2;
  ASSERT_FALSE((p.guns >> 3) & 1u);
  Click(pistolX, pistolY);
  Frame(p, calls.Make());
  Release(pistolX, pistolY);
  Frame(p, calls.Make());
  EXPECT_TRUE((p.guns >> 3) & 1u);
  EXPECT_EQ(p.equippedGun[0], 3);
  EXPECT_EQ(p.coins, 2450u - 600u);
  EXPECT_EQ(calls.changes, 1);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0], "Ağır Tabanca satın alındı ve kuşanıldı");

  // The heavy sniper needs level 18: its level button stays disabled with coins to spare.
  p.coins = 99999;
  const float rh2 = std::fmin(64 * S, (ch - 48 * S) / 4);
  const float sniperX = cx + 0.7f * cw + 8 * S + (0.3f * cw - 16 * S) - 47 * S;
  const float sniperY = top + 3 * rh2 + (rh2 - 5 * S) / 2;
  Click(sniperX, sniperY);
  Frame(p, calls.Make());
  Release(sniperX, sniperY);
  Frame(p, calls.Make());
  EXPECT_FALSE((p.guns >> 14) & 1u);
  EXPECT_EQ(p.coins, 99999u);

  // The cases tab: "Satın al (300)" buys one of the chosen kind.
  HubOpenTab(3);
  p.coins = 300;
  auto total = [&p] { return p.cases[0] + p.cases[1] + p.cases[2] + p.cases[3]; };
  const int before = total();
  Frame(p, calls.Make());
  const float openX = cx + cw - 18 * S - 200 * S, by = cy + ch - 62 * S;
  const float buyX = openX - 12 * S - 95 * S;
  Click(buyX, by + 24 * S);
  Frame(p, calls.Make());
  Release(buyX, by + 24 * S);
  Frame(p, calls.Make());
  EXPECT_EQ(total(), before + 1);
  EXPECT_EQ(p.coins, 0u);
  EXPECT_EQ(calls.changes, 2);
}

// ---- The game with --hubopen ----------------------------------------------------------------

// A copy of the game in a folder of its own (its data folder) with a profile that holds one
// case of kind 1.
std::string GameCopy(const char* tag, const Profile& start) {
  const std::string dir = TempDir(tag);
  if (dir.empty()) return "";
  if (!Exists(CopyProgram(KES_GAME_EXE, dir, "kestrune")) || !SaveProfile(dir + "/profile.dat", start)) return "";
  return dir;
}

Image LoadPng(const std::string& path) {
  Image img;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 4);
  if (data) {
    img.px.assign(data, data + static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 4);
    stbi_image_free(data);
  }
  return img;
}

TEST(HubGame, HubOpenSpendsTheCaseSavesTheSkinAndRecordsTheSameReelEveryRun) {
  Profile start = HubReviewProfile();
  start.cases[1] = 1;
  const std::string a = GameCopy("hubopen_a", start), b = GameCopy("hubopen_b", start);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // Both recordings at once; the first frame is not recorded, three are.
  Child runs[2];
  for (int i = 0; i < 2; i++) {
    const std::string& dir = i == 0 ? a : b;
    runs[i] = StartChild({dir + "/kestrune" + kExeSuffix, "--size", "640", "360", "--hubopen", "1", "--frames", "1",
                          "--rec", "3"},
                         {"SDL_AUDIODRIVER=dummy"}, dir, dir + "/out.txt");
    ASSERT_TRUE(runs[i].Running()) << dir;
  }
  for (int i = 0; i < 2; i++) EXPECT_EQ(WaitChild(runs[i], 300), 0) << ReadFile((i == 0 ? a : b) + "/out.txt");

  Profile after[2];
  for (int i = 0; i < 2; i++) {
    const std::string& dir = i == 0 ? a : b;
    std::string err;
    ASSERT_TRUE(LoadProfile(dir + "/profile.dat", after[i], err)) << dir << ": " << err;
    EXPECT_EQ(after[i].cases[1], 0);
    EXPECT_EQ(after[i].casesOpened, start.casesOpened + 1);
    int gained = 0;
    for (int s = 0; s < kSkinCount; s++) {
      if (after[i].skins[s] == start.skins[s]) continue;
      EXPECT_EQ(kSkins[s].caseKind, 1) << s;
      gained++;
    }
    // A new skin, or a duplicate paid in coins.
    EXPECT_TRUE(gained == 1 || after[i].coins > start.coins);
  }
  // The same skin was rolled, and the reel's band looks the same in the third frame.
  for (int s = 0; s < kSkinCount; s++) EXPECT_EQ(after[0].skins[s], after[1].skins[s]) << s;
  EXPECT_EQ(after[0].coins, after[1].coins);
  const Image fa = LoadPng(a + "/f0003.png"), fb = LoadPng(b + "/f0003.png");
  ASSERT_EQ(fa.w, 640);
  ASSERT_EQ(fb.w, 640);
  const float S = 0.6f, midY = 140 * S + (360 - 230 * S) * 0.38f;
  int differ = 0;
  for (int y = static_cast<int>(midY - 66 * S); y < static_cast<int>(midY + 66 * S); y++)
    for (int x = 30; x < 610; x++) differ += !Near(fa.At(x, y), fb.At(x, y), 0);
  EXPECT_EQ(differ, 0);
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
}

}  // namespace
