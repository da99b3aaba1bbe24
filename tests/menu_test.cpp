// Tests of the front-end screens: the setup's rules as a table; each screen drawn in a real
// window and read back at known pixels; a hosted room's way on and off the public list,
// clicked in the setup and the pause against stand-ins for the backend, STUN and the router;
// and the game itself clicked through with real pointer and key events (a setting changed
// and saved, a match set up and started, paused, resumed and left).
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/netplay.h"
#include "fakebackend.h"
#include "fakerouter.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "net/nat.h"
#include "net/netlog.h"
#include "net/wire.h"
#include "online/cloud.h"
#include "online/rooms.h"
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

// A joined client's pause names the room's owner over the tabs and marks the owner's row
// with "[sahip]"; a dedicated host has no player, and the line names nobody.
TEST_F(MenuWindow, AJoinedClientsPauseNamesTheOwner) {
  App& a = TheApp();
  a.world.Init(GameConfig{}, 1);
  const int owner = a.world.AddHuman("Ece", -1);
  const int me = a.world.AddHuman("Can", -1);
  ASSERT_GE(owner, 0);
  ASSERT_GE(me, 0);
  a.world.localId = me;
  a.net = 2;
  Menu().pauseTab = 1;  // "Oyuncular"
  const auto draw = [&] {
    DrawRectangle(0, 0, kW, kH, Color{200, 200, 200, 255});
    DrawPause(a, kW, kH, 1);
  };
  a.session.hostId = owner;
  const Image named = Shot(draw);
  // Kept for looking at.
  BeginUiFrame(1.0f / 30, kBg);
  draw();
  EXPECT_TRUE(TakeScreenshot((std::string(KES_BUILD_DIR) + "/menu_pause_joined.png").c_str()));
  EndDrawing();
  a.session.hostId = 255;
  const Image dedicated = Shot(draw);
  // The two differ only where the owner is named: the line under the title and the tag.
  int rows[2] = {kH, -1};
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      const Color c = named.At(x, y), d = dedicated.At(x, y);
      if (c.r == d.r && c.g == d.g && c.b == d.b) continue;
      rows[0] = std::min(rows[0], y);
      rows[1] = std::max(rows[1], y);
    }
  EXPECT_LE(rows[0], rows[1]) << "the owner is named somewhere";
  EXPECT_LT(rows[1] - rows[0], kH / 2) << "and nothing else changed: rows " << rows[0] << ".." << rows[1];
  a.net = 0;
  a.world.localId = -1;
  Menu().pauseTab = 0;
}

// ---- A hosted room on the public list --------------------------------------------------------

// The world outside a hosting game, on loopback: the backend behind g_cloud (signed in as
// "Ece"), a STUN server that calls this machine 203.0.113.50:41234, and a home router whose
// NAT-PMP answers 300 ms late (so a publish right after the room opens finds no mapping yet).
// The test runs in a scratch folder, where StartLocal writes settings.ini.
class RoomOnline : public MenuWindow {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    dir_ = TempDir("menu_room");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    router_.pmpDelayMs = 300;
    ASSERT_TRUE(router_.Start());
    NatMapConfigure(router_.Config());
    stun_.reset(new TinyStun(0xCB007132u, 41234));  // 203.0.113.50
    StunSetServers({{"127.0.0.1", stun_->sock.LocalPort()}});
    g_cloud.baseUrl = "http://127.0.0.1:9";
    g_cloud.apiKey = "anahtar";
    g_cloud.post = server_.Post();
    g_cloud.loggedIn = true;
    g_cloud.token = "tok";
    g_cloud.user = "Ece";
    NetLogSetSink([](int, const char*) {});
  }
  void TearDown() override {
    if (app_ && app_->screen == kScreenGame) ExitToMenu(*app_, "");
    server_.Open();
    Settle(g_cloud);
    g_cloud.published = false;
    g_cloud.punches.clear();
    g_cloud.loggedIn = false;
    g_cloud.post = nullptr;
    EXPECT_TRUE(NatMapShutdown(5000));
    NatMapConfigure(NatConfig());
    StunSetServers({});
    NetLogSetSink(nullptr);
    Menu() = MenuState();
    EXPECT_EQ(chdir(oldCwd_), 0);
  }
  // A fresh game set up for a team match on Rafineri, four a side to 40, "Gece Odasi".
  App& NewApp() {
    app_.reset(new App);
    App& a = *app_;
    a.settings.setup.mode = kModeTdm;
    a.settings.setup.teamSize = 4;
    a.settings.setup.killLimit = 40;
    std::snprintf(a.settings.setup.roomName, sizeof a.settings.setup.roomName, "Gece Odasi");
    a.settings.map = 5;
    a.cmd.port = 0;  // any free port
    ResetBgWorld(a);
    return a;
  }
  // The screen settled after its slide-in, then a click at (x, y) as the pointer makes it.
  template <class F>
  void Click(float x, float y, F&& draw) {
    UiScreenChanged();
    for (int i = 0; i < 30; i++) RunUiFrame(draw, 1.0f / 30);
    ScriptMouseMove(x, y);
    RunUiFrame(draw);
    ScriptMouseButton(true, x, y);
    RunUiFrame(draw);
    ScriptMouseButton(false, x, y);
    RunUiFrame(draw);
  }
  // A picture of the screen as it stands, kept in the build folder for looking at.
  template <class F>
  void Keep(const char* name, F&& draw) {
    BeginUiFrame(1.0f / 60, kBg);
    draw();
    const std::string path = std::string(KES_BUILD_DIR) + "/menu_room_" + name + ".png";
    EXPECT_TRUE(TakeScreenshot(path.c_str())) << path;
    EndDrawing();
  }
  std::vector<FakeBackend::Request> Sent(const char* call) {
    Settle(g_cloud);
    return server_.To(call);
  }
  size_t RouterAsked() { return router_.Copy(router_.pmpRequests).size(); }
  // The port the router was asked to forward (NAT-PMP's internal port) after its request
  // number `from`; 0 for none.
  uint16_t MappedPort(size_t from) {
    for (int i = 0; i < 200; i++) {
      const std::vector<std::vector<uint8_t>> asked = router_.Copy(router_.pmpRequests);
      // A mapping, not the removal (lifetime 0) of the room before, which may arrive late.
      for (size_t k = from; k < asked.size(); k++)
        if (asked[k].size() == 12 && asked[k][1] == 1 && (asked[k][8] | asked[k][9] | asked[k][10] | asked[k][11]))
          return static_cast<uint16_t>(asked[k][4] << 8 | asked[k][5]);
      SleepMs(10);
    }
    return 0;
  }

  FakeBackend server_;
  FakeRouter router_;
  std::unique_ptr<TinyStun> stun_;
  std::unique_ptr<App> app_;

 private:
  char oldCwd_[4096] = {};
  std::string dir_;
};

bool ChatHas(const App& a, const std::string& text) {
  for (const ChatLine& l : a.session.chat)
    if (l.text == text) return true;
  return false;
}

// At 1280 x 720 (S = 1): the setup's start button, and in the pause panel at (240, 90) the
// tabs and the buttons of the "Oyun" column (Devam 224, Ayarlar 282, the status 340..388).
constexpr float kStartX = 1084, kStartY = 673;
constexpr float kPauseTab0X = 358, kPauseTab2X = 734, kPauseTabY = 185;

TEST_F(RoomOnline, TheSetupOpensTheRoomAndPublishesItOnlyWhenAsked) {
  const struct {
    const char* what;
    bool hosting, signedIn, toggle, portTaken;
    int publishes;
  } rows[] = {
      {"room, signed in, toggle on", true, true, true, false, 1},
      {"room, toggle off", true, true, false, false, 0},
      {"room, signed out (no toggle shown)", true, false, true, false, 0},
      {"quick match", false, true, true, false, 0},
      {"room on a port that is taken: the match stays local", true, true, true, true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // A room left a moment ago is still unmapping (seconds on a loaded machine or under Wine);
    // a new one waits for that, since a start during the clean-up is refused.
    for (int i = 0; i < 3000 && NatMapBusy(); i++) SleepMs(10);
    App& a = NewApp();
    MenuState& ms = Menu();
    ms.hosting = r.hosting;
    ms.publish = r.toggle;
    std::snprintf(ms.password, sizeof ms.password, "gizli");
    g_cloud.loggedIn = r.signedIn;
    UdpSocket taker;
    if (r.portTaken) {
      ASSERT_TRUE(taker.Open(0, false));
      a.cmd.port = taker.LocalPort();
    }
    const size_t before = Sent("tlm_room_publish").size();
    const size_t routerBefore = RouterAsked();
    Click(kStartX, kStartY, [&] { DrawSetup(a, kW, kH, 1); });
    ASSERT_EQ(a.screen, kScreenGame);
    ASSERT_EQ(a.net, r.hosting && !r.portTaken ? 1 : 0) << a.toast;
    const auto sent = Sent("tlm_room_publish");
    ASSERT_EQ(sent.size() - before, static_cast<size_t>(r.publishes));
    if (r.portTaken) {
      EXPECT_EQ(a.toast, "Port " + std::to_string(a.cmd.port) + " kullanılamıyor (başka bir oda açık olabilir)");
    }
    if (r.hosting && !r.portTaken) {
      EXPECT_TRUE(ChatHas(a, "Oda şifreli."));
      EXPECT_NE(a.session.roomHash, 0u);
      EXPECT_EQ(MappedPort(routerBefore), a.session.hostSock.LocalPort()) << "the room's own socket is forwarded";
    }
    if (r.publishes) {
      // The room as the setup made it; STUN's address, since the router had not answered yet.
      const std::string& body = sent.back().body;
      EXPECT_EQ(body.rfind(R"({"p_token":"tok","p_name":"Gece Odasi","p_map":5,"p_humans":1,"p_max":8,)"
                           R"("p_kill_limit":40,"p_ip":"203.0.113.50","p_port":41234,"p_mode":0,"p_locked":true)",
                           0),
                0u)
          << body;
      EXPECT_EQ(body.find("p_relay"), std::string::npos) << "no relay set";
      EXPECT_TRUE(g_cloud.published);
      EXPECT_EQ(a.toast, "Oda internette yayında");
    }
    EXPECT_EQ(ReadFile("settings.ini").find("gizli"), std::string::npos) << "the password stays in memory";
    const size_t closes = Sent("tlm_room_close").size();
    ExitToMenu(a, "");
    EXPECT_EQ(Sent("tlm_room_close").size() - closes, static_cast<size_t>(r.publishes)) << "a listed room is withdrawn";
    EXPECT_FALSE(g_cloud.published);
  }
}

TEST_F(RoomOnline, ALocalMatchSharedFromThePauseIsPublishedWhenSignedInAndWithdrawnAtExit) {
  for (const bool signedIn : {true, false}) {
    SCOPED_TRACE(signedIn ? "signed in" : "signed out");
    for (int i = 0; i < 3000 && NatMapBusy(); i++) SleepMs(10);
    App& a = NewApp();
    g_cloud.loggedIn = signedIn;
    const size_t before = Sent("tlm_room_publish").size();
    ASSERT_TRUE(MenuStartMatch(a));
    ASSERT_EQ(a.net, 0) << "a quick match";
    a.m.paused = true;
    const auto pause = [&] { DrawPause(a, kW, kH, 1); };
    Click(kPauseTab0X, kPauseTabY, pause);
    Click(640, 364, pause);  // "Odayı LAN / internete aç", under "Ayarlar"
    ASSERT_EQ(a.net, 1);
    EXPECT_EQ(Sent("tlm_room_publish").size() - before, signedIn ? 1u : 0u);
    EXPECT_EQ(a.toast, signedIn ? "Oda internette yayında" : "Oda LAN'a paylaşıldı");
    EXPECT_FALSE(ChatHas(a, "Oda şifreli.")) << "no password was given";
    // The program ends with the room open: off the list, then closed.
    const size_t closes = Sent("tlm_room_close").size();
    NetplayShutdown(a);
    EXPECT_EQ(Sent("tlm_room_close").size() - closes, signedIn ? 1u : 0u);
    EXPECT_FALSE(a.session.hosting);
    ExitToMenu(a, "");
  }
}

TEST_F(RoomOnline, ThePausePublishesRepublishesWithTheLockPunchesAndWithdraws) {
  App& a = NewApp();
  Menu().hosting = true;
  ASSERT_TRUE(MenuStartMatch(a));
  ASSERT_EQ(a.net, 1);
  ASSERT_TRUE(Sent("tlm_room_publish").empty()) << "the toggle was off";
  const uint16_t port = a.session.hostSock.LocalPort();
  // The router's mapping is made by now: the list gets the router's address.
  for (int i = 0; i < 500 && NatMapGet().state != kNatMapped; i++) SleepMs(10);
  ASSERT_EQ(NatMapGet().state, kNatMapped);
  a.m.paused = true;
  const auto pause = [&] { DrawPause(a, kW, kH, 1); };
  Click(kPauseTab0X, kPauseTabY, pause);
  Keep("pause_unpublished", pause);
  Click(640, 412, pause);  // "İnternette yayınla", under the status
  auto sent = Sent("tlm_room_publish");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].body.find(R"("p_ip":"11.0.0.10","p_port":)" + std::to_string(port) + R"(,"p_mode":0,"p_locked":false)"),
            std::string::npos)
      << sent[0].body;
  EXPECT_EQ(a.toast, "Oda internette yayında");

  // A password typed in "Oda ve Sohbet" and applied: the room is offered again, locked.
  Click(kPauseTab2X, kPauseTabY, pause);
  Click(526, 531, pause);  // the password box
  ScriptText("yeni");
  RunUiFrame(pause);
  Click(728, 531, pause);  // "Uygula"
  sent = Sent("tlm_room_publish");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].body.find(R"("p_locked":true)"), std::string::npos) << sent[1].body;
  EXPECT_TRUE(ChatHas(a, "Oda şifresi değiştirildi."));
  EXPECT_EQ(a.toast, "Şifre uygulandı");
  EXPECT_EQ(a.session.roomHash, PasswordHash("yeni"));

  // A client's punch request comes with the next poll; the host probes its address.
  UdpSocket client;
  ASSERT_TRUE(client.Open(0, false));
  server_.answer = [&](const FakeBackend::Request& q) {
    if (q.url.find("tlm_room_poll") == std::string::npos) return FakeBackend::Answer(200, "null");
    return FakeBackend::Answer(200, R"({"ok":true,"punch":[{"ip":"127.0.0.1","port":)" +
                                        std::to_string(client.LocalPort()) + "}]}");
  };
  NetplayHostFrame(a, g_cloud.lastPoll + 1.0);
  ASSERT_EQ(Sent("tlm_room_poll").size(), 1u);
  NetplayHostFrame(a, g_cloud.lastPoll + 0.1);
  EXPECT_TRUE(g_cloud.punches.empty());
  int probes = 0;
  for (int i = 0; i < 4; i++) {
    Addr from;
    uint8_t buf[64];
    if (RecvWait(client, from, buf, sizeof buf, 2000) == 4 && std::memcmp(buf, kPunchProbe, 4) == 0 &&
        from.port == port)
      probes++;
  }
  EXPECT_EQ(probes, 4) << "four probes from the room's port to the client's";

  // "Odadan Ayrıl" (below "Oda internette yayında"): off the list, the room closed.
  Click(kPauseTab2X - 1, kPauseTabY, pause);
  Keep("pause_room_locked", pause);
  Click(kPauseTab0X, kPauseTabY, pause);
  Keep("pause_published", pause);
  Click(640, 452, pause);
  ASSERT_TRUE(a.m.leave);
  UpdateGameWith(a, FrameInput{}, 1.0f / 60, NowSeconds());
  EXPECT_EQ(Sent("tlm_room_close").size(), 1u);
  EXPECT_FALSE(g_cloud.published);
  EXPECT_EQ(a.net, 0);
  EXPECT_EQ(a.screen, kScreenMenu);
}

// ---- The game clicked through -----------------------------------------------------------------

#ifdef _WIN32

// The click-through drives the window with xdotool through the X server's pointer and keys.
TEST(MenuPlay, ClickThroughSetupSettingsMatchPauseAndBack) { GTEST_SKIP() << "drives the game window with xdotool (X11)"; }

#else

std::string FreshCopy(const std::string& dir) { return CopyProgram(KES_GAME_EXE, dir, "kestrune"); }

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
