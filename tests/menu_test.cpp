// Tests of the front-end screens: the setup's rules as a table; each screen drawn in a real
// window and read back at known pixels; and the game itself clicked through with real
// pointer and key events (a setting changed and saved, a match set up and started, paused,
// resumed and left).
#include "ui/menu.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gfx/models.h"
#include "gfx/render.h"
#include "pixeltest.h"
#include "testutil.h"
#include "uiscript.h"

namespace {

// ---- Rules ------------------------------------------------------------------------------------

TEST(MenuRules, ModeChoiceMovesMapAndTeamSize) {
  const struct {
    int mode, teamBefore, mapBefore;
    int teamAfter, mapAfter;
  } rows[] = {
      {kModeBr, 3, 2, 6, kMapIsland},           // raised to six, the island
      {kModeBr, 12, kMapRandom, 12, kMapIsland},  // a bigger side stays
      {kModeTdm, 12, kMapIsland, 8, kMapRandom},  // back from battle royale
      {kModeFfa, 4, 5, 4, 5},                   // a map of the mode stays
      {kModeGg, 8, kMapIsland, 8, kMapRandom},
      {7, 4, 1, 6, kMapIsland},                 // out of range is clamped (to battle royale)
  };
  for (const auto& r : rows) {
    GameConfig cfg;
    cfg.teamSize = r.teamBefore;
    int map = r.mapBefore;
    SetupChooseMode(cfg, map, r.mode);
    EXPECT_EQ(cfg.teamSize, r.teamAfter) << r.mode << " " << r.teamBefore;
    EXPECT_EQ(map, r.mapAfter) << r.mode << " " << r.mapBefore;
  }
}

TEST(MenuRules, OnlyTheIslandInBattleRoyale) {
  for (int mode = 0; mode < kModeCount; mode++)
    for (int c = 0; c < kMapChoices; c++) {
      const bool br = mode == kModeBr;
      const bool want = c == kMapRandom ? !br : (c == kMapIsland) == br;
      EXPECT_EQ(SetupMapEnabled(mode, c), want) << mode << " " << c;
    }
  EXPECT_FALSE(SetupMapEnabled(0, -1));
  EXPECT_FALSE(SetupMapEnabled(0, 10));
}

TEST(MenuRules, LimitsRoundAndClamp) {
  const struct {
    float in;
    int kills;
    int seconds;
  } rows[] = {
      {37, 35, 20 * 60}, {38, 40, 20 * 60}, {7.4f, 10, 420}, {2, 10, 120},  {0, 10, 120},
      {150, 100, 1200},  {-5, 10, 120},     {NAN, 30, 600},  {12.6f, 15, 780},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(SetupKillLimit(r.in), r.kills) << r.in;
    EXPECT_EQ(SetupTimeLimit(r.in), r.seconds) << r.in;
  }
}

TEST(MenuRules, EmptyNameSavesAsTheDefault) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {{"", "Oyuncu"}, {"   ", "Oyuncu"}, {"Ayşe", "Ayşe"}, {" a ", " a "}};
  for (const auto& r : rows) {
    Settings s;
    s.name = r.in;
    SettingsFinish(s);
    EXPECT_EQ(s.name, r.out) << "'" << r.in << "'";
  }
  // Saved and read back, the default name is what the file holds.
  const std::string dir = TempDir("menu_name");
  const std::string path = dir + "/settings.ini";
  Settings s;
  s.name = "";
  SettingsFinish(s);
  ASSERT_TRUE(SaveSettings(s, path.c_str()));
  Settings back;
  back.name = "x";
  LoadSettings(back, path.c_str());
  EXPECT_EQ(back.name, "Oyuncu");
}

// ---- Pixels -----------------------------------------------------------------------------------

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kW = 1280, kH = 720;
constexpr Color kBg{10, 20, 30, 255};

App& TheApp() {
  static App* a = new App;
  return *a;
}

class MenuWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "menu test"));
    UiInitFrom(&kDejaVu, 1);
    LoadAllModels("/nonexistent-models-folder");
    RenderInit(1, false);
  }
  static void TearDownTestSuite() {
    UiShutdown();
    RenderShutdown();
    CloseWindow();
  }
  // The screen drawn for enough frames that every slide-in has finished, then read back.
  template <class F>
  Image Shot(F&& draw) {
    for (int i = 0; i < 30; i++) RunUiFrame(draw, 1.0f / 30);
    BeginUiFrame(1.0f / 30, kBg);
    draw();
    return ShootFrame(std::string(KES_BUILD_DIR) + "/menu_test_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                      std::to_string(getpid()) + ".png");
  }
};

std::string ColorText(Color c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

bool Orange(Color c) { return c.r > 170 && c.g > 80 && c.g < 170 && c.b < 70; }

TEST_F(MenuWindow, MainMenuPixels) {
  App& a = TheApp();
  a.store.prof = Profile{};
  const float S = 1;
  UiScreenChanged();
  const Image img = Shot([&] { DrawMenu(a, kW, kH, S); });
  ASSERT_EQ(img.w, kW);
  // "Hızlı Maç (Botlar)" is the primary button, "Oda Kur" beside it is not.
  EXPECT_TRUE(Orange(img.At(80, 256))) << ColorText(img.At(80, 256));
  EXPECT_FALSE(Orange(img.At(80, 314))) << ColorText(img.At(80, 314));
  // The player card's panel and the level badge in the first rank's colour.
  const Rgb rank = RankColor(1);
  EXPECT_TRUE(Near(img.At(76, 34), Color{rank.r, rank.g, rank.b, 255}, 12)) << ColorText(img.At(76, 34));
}

TEST_F(MenuWindow, SetupPixelsFollowTheMode) {
  App& a = TheApp();
  a.settings = Settings{};
  Menu().hosting = true;
  SetupChooseMode(a.settings.setup, a.settings.map, kModeBr);
  UiScreenChanged();
  const Image br = Shot([&] { DrawSetup(a, kW, kH, 1); });
  // The map grid: x from 430, cells (w - 112 - 40 - 330 - 24 - 32) / 5 = 148.4 wide.
  const float e = (kW - 112 - 40 - 330 - 24 - 32) / 5.0f;
  const int adaX = static_cast<int>(430 + 3 * (e + 8) + e / 2), row2 = 150 + 82 + 20;
  const int dustX = static_cast<int>(430 + e / 2), row1 = 150 + 20;
  const Color ada = br.At(adaX, row2), dust = br.At(dustX, row1);
  // The island is lit in its teal; Dust is disabled and grey.
  EXPECT_GT(ada.g, ada.r + 30) << ColorText(ada);
  EXPECT_LT(std::abs(dust.r - dust.b), 30) << ColorText(dust);
  // "Odayı Aç ve Başla" is primary.
  EXPECT_TRUE(Orange(br.At(kW - 56 - 20, 110 + (kH - 200) + 18 + 25))) << ColorText(br.At(kW - 76, 653));

  SetupChooseMode(a.settings.setup, a.settings.map, kModeTdm);
  EXPECT_EQ(a.settings.map, kMapRandom);
  const Image tdm = Shot([&] { DrawSetup(a, kW, kH, 1); });
  const Color dust2 = tdm.At(dustX, row1);
  EXPECT_GT(dust2.r - dust2.b, dust.r - dust.b + 15) << ColorText(dust2);  // Dust in its sand colour
  Menu().hosting = false;
}

TEST_F(MenuWindow, SettingsAndPausePixels) {
  App& a = TheApp();
  a.settings = Settings{};
  Menu().settingsTab = 0;
  UiScreenChanged();
  const Image set = Shot([&] { DrawSettings(a, kW, 1); });
  // "Kaydet ve Geri" (primary) under the panel; the first tab "Oyun" selected.
  EXPECT_TRUE(Orange(set.At(kW / 2, 180 + 400 + 16 + 24))) << ColorText(set.At(kW / 2, 620));
  EXPECT_TRUE(Orange(set.At(330, 143))) << ColorText(set.At(330, 143));

  // The pause darkens the whole screen and puts the glass panel in the middle; "Devam" is
  // primary.
  a.world.Init(GameConfig{}, 1);
  Menu().pauseTab = 0;
  const Image pause = Shot([&] {
    DrawRectangle(0, 0, kW, kH, Color{200, 200, 200, 255});
    DrawPause(a, kW, kH, 1);
  });
  const Color corner = pause.At(20, 20);
  EXPECT_LT(corner.r, 100) << ColorText(corner);
  EXPECT_TRUE(Orange(pause.At(kW / 2 - 170, 90 + 134 + 24))) << ColorText(pause.At(kW / 2 - 170, 248));
}

// ---- The game clicked through -----------------------------------------------------------------

#ifdef _WIN32

// The click-through drives the window with xdotool through the X server's pointer and keys.
TEST(MenuPlay, ClickThroughSetupSettingsMatchPauseAndBack) { GTEST_SKIP() << "drives the game window with xdotool (X11)"; }

#else

std::string FreshCopy(const std::string& dir) {
  std::string exe = dir + "/kestrune";
  std::ifstream src(KES_GAME_EXE, std::ios::binary);
  std::ofstream dst(exe, std::ios::binary);
  dst << src.rdbuf();
  dst.close();
  chmod(exe.c_str(), 0755);
  return exe;
}

pid_t Start(const std::vector<std::string>& argv, const std::string& cwd) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid, double timeoutSec) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeoutSec) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

bool WaitLog(const std::string& log, const std::string& what, int times, double timeoutSec) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < timeoutSec) {
    if (Count(ReadFile(log), what) >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

// Every input is held until the game has drawn frames with it (a picture taken with F12
// proves a frame was drawn); a screen change waits out its slide-in.
struct Driver {
  std::string log;
  std::string window;
  int shots = 0;
  bool Frames(int n = 1) {
    for (int i = 0; i < n; i++) {
      Xdo("key --window " + window + " F12");
      if (!WaitLog(log, "ekran goruntusu kaydedildi", ++shots, 240)) return false;
    }
    return true;
  }
  // A click at window coordinates, then frames for the screen it leads to to settle.
  bool Click(int x, int y) {
    Xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
    if (!Frames(1)) return false;
    Xdo("click 1");
    return Frames(5);
  }
};

TEST(MenuPlay, ClickThroughSetupSettingsMatchPauseAndBack) {
  if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "needs an X server and xdotool";
  const std::string dir = TempDir("menu_play");
  const std::string exe = FreshCopy(dir);
  // 960 x 540, the smallest window a player can have: the scale is 0.75.
  const pid_t pid = Start({exe, "--screen", "0", "--size", "960", "540"}, dir);
  Driver d{dir + "/kestrune_log.txt", ""};
  ASSERT_TRUE(WaitLog(d.log, "kare 5 cizildi", 1, 300)) << ReadFile(d.log);
  const std::string find = "search --sync --all --pid " + std::to_string(pid) + " --name Kestrune";
  FILE* f = popen(("xdotool " + find + " 2>/dev/null").c_str(), "r");
  ASSERT_TRUE(f);
  char id[64] = {};
  ASSERT_TRUE(std::fgets(id, sizeof id, f));
  pclose(f);
  d.window = std::string(id, std::strcspn(id, "\n"));
  Xdo("windowfocus --sync " + d.window);
  ASSERT_TRUE(d.Frames(5));

  // Ayarlar (the sixth button), "FPS göster" on, "Kaydet ve Geri".
  ASSERT_TRUE(d.Click(180, 410));
  ASSERT_TRUE(d.Click(508, 344));
  ASSERT_TRUE(d.Click(480, 465));
  EXPECT_NE(ReadFile(dir + "/settings.ini").find("fps=1"), std::string::npos) << ReadFile(dir + "/settings.ini");

  // "Hızlı Maç (Botlar)", "Herkes Tek", "Başlat".
  ASSERT_TRUE(d.Click(180, 192));
  ASSERT_TRUE(d.Click(180, 212));
  ASSERT_TRUE(d.Click(810, 505));
  ASSERT_TRUE(WaitLog(d.log, "mac basladi (mod 1", 1, 240)) << ReadFile(d.log);

  // Escape pauses, "Devam" resumes; Escape again, "Ana Menüye Dön" leaves.
  Xdo("key --window " + d.window + " Escape");
  ASSERT_TRUE(WaitLog(d.log, "duraklatildi", 1, 240));
  ASSERT_TRUE(d.Frames(2));
  ASSERT_TRUE(d.Click(480, 186));
  ASSERT_TRUE(WaitLog(d.log, "devam", 1, 240));
  Xdo("key --window " + d.window + " Escape");
  ASSERT_TRUE(WaitLog(d.log, "duraklatildi", 2, 240));
  ASSERT_TRUE(d.Frames(2));
  ASSERT_TRUE(d.Click(480, 316));

  kill(pid, SIGTERM);
  ASSERT_EQ(Wait(pid, 120), 0);
  const std::string log = ReadFile(d.log);
  EXPECT_NE(log.find("durum: menu (ekran 0)"), std::string::npos) << log;
  EXPECT_NE(ReadFile(dir + "/settings.ini").find("mode=1"), std::string::npos);
}

#endif  // _WIN32

}  // namespace
