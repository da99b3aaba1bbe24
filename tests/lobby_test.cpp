// Tests of the lobby and account screens: the rules they follow (the typed address, the
// selection and the scrolling of long lists, other players' texts made fit to draw), the
// password prompt keeping what it was opened for across a refresh of the list, and the
// screens drawn in a real window, driven by real pointer and key events and read back at
// known pixels. The pictures of every screen at 1280 x 720 and at the smallest window
// (960 x 540) stay in the build folder under lobby_shots/.
#include "ui/lobby.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/join.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "online/cloud.h"
#include "pixeltest.h"
#include "testutil.h"
#include "uiscript.h"

namespace {

// ---- Rules --------------------------------------------------------------------------------------

bool FakeResolver(const char* host, uint32_t& ip) {
  if (std::strcmp(host, "oyun-pc") != 0) return false;
  ip = 0x0A010203u;  // 10.1.2.3
  return true;
}

TEST(LobbyRules, TypedAddresses) {
  ResolveHostSetResolver(FakeResolver);
  const struct {
    const char* text;
    bool ok;
    uint32_t ip;
    uint16_t port;
  } rows[] = {
      {"1.2.3.4:70000", false, 0, 0},  // the port is out of range: "Geçersiz IP adresi"
      {"1.2.3.4", true, 0x01020304u, 27015},
      {"  192.168.1.20:27020 ", true, 0xC0A80114u, 27020},
      {"oyun-pc", true, 0x0A010203u, 27015},
      {"oyun-pc:27016", true, 0x0A010203u, 27016},
      {"bilinmeyen-pc", false, 0, 0},
      {"1.2.3.4:0", false, 0, 0},
      {"1.2.3.4:-5", false, 0, 0},
      {"1.2.3.4:", false, 0, 0},
      {"0.0.0.0", false, 0, 0},
      {"", false, 0, 0},
      {"   ", false, 0, 0},
  };
  for (const auto& r : rows) {
    Addr a;
    EXPECT_EQ(LobbyParseAddr(r.text, a), r.ok) << "'" << r.text << "'";
    if (!r.ok) continue;
    EXPECT_EQ(a.ip, r.ip) << r.text;
    EXPECT_EQ(a.port, r.port) << r.text;
  }
  ResolveHostSetResolver(nullptr);
}

TEST(LobbyRules, SelectionAndScrolling) {
  // A selection past the end of a list that shrank is none.
  EXPECT_EQ(LobbyClampSel(4, 5), 4);
  EXPECT_EQ(LobbyClampSel(4, 4), -1);
  EXPECT_EQ(LobbyClampSel(0, 0), -1);
  EXPECT_EQ(LobbyClampSel(-1, 3), -1);
  const struct {
    int scroll, count, shown, sel, want;
  } rows[] = {
      {0, 12, 9, 9, 1},    // the tenth LAN room comes into view
      {0, 14, 11, 11, 1},  // the twelfth online room
      {5, 12, 9, -1, 3},   // a list that shrank pulls the view back
      {3, 12, 9, 0, 0},    // a selection above the view
      {2, 12, 9, 5, 2},    // already visible: the view stays
      {-4, 3, 9, -1, 0},
      {0, 0, 9, -1, 0},
  };
  for (const auto& r : rows)
    EXPECT_EQ(LobbyScroll(r.scroll, r.count, r.shown, r.sel), r.want)
        << r.scroll << " " << r.count << " " << r.shown << " " << r.sel;
}

TEST(LobbyRules, OtherPlayersTextsAreMadeFitToDraw) {
  const struct {
    std::string in;
    int max;
    std::string out;
  } rows[] = {
      {"Şehir Savaşı", 32, "Şehir Savaşı"},
      {std::string("a\x01\x1B[2Jb\x7F", 8), 32, "a[2Jb"},  // control bytes go
      {"\xC0\xAF", 32, "??"},                              // an overlong '/'
      {"\xED\xA0\x80x", 32, "???x"},                       // a surrogate half
      {"\xC2\x85z", 32, "??z"},                            // a C1 control
      {"ab\xE2\x82", 32, "ab??"},                          // cut short
      {"ğğğğğ", 3, "ğğğ"},                                 // counted in characters
      {"\xF0\x9F\x8E\xAE oda", 32, "\xF0\x9F\x8E\xAE oda"},
  };
  for (const auto& r : rows) EXPECT_EQ(LobbyClean(r.in, r.max), r.out) << r.in;
  EXPECT_EQ(LobbyModeMap(1, 3), "FFA  Şehir");
  EXPECT_EQ(LobbyModeMap(9, 3), "?  Şehir");
  EXPECT_EQ(LobbyModeMap(0, 9), "TDM  ?");  // "Rastgele" is a choice of the setup, not a map
  EXPECT_EQ(LobbyModeMap(-1, 200), "?  ?");
}

// ---- The password prompt ----------------------------------------------------------------------

App& TheApp() {
  static App* a = new App;
  return *a;
}

LanRoom MakeLan(const char* name, uint32_t ip, uint16_t port, bool locked) {
  LanRoom r;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.addr = MakeAddr(ip, port);
  r.locked = locked;
  r.humans = 1;
  r.players = 4;
  r.capacity = 8;
  r.pingMs = 3;
  r.lastSeen = 1e9;  // never ages out while a test draws
  return r;
}

OnlineRoom MakeOnline(const char* id, const char* name, uint32_t ip, uint16_t port, bool locked) {
  OnlineRoom r;
  r.id = id;
  r.name = name;
  r.host = "ev_sahibi";
  r.pub = MakeAddr(ip, port);
  r.locked = locked;
  r.humans = 2;
  r.max = 10;
  return r;
}

// STUN answers at once; punch requests are only counted. Nothing leaves loopback.
int g_punches = 0;
JoinNet FakeNet() {
  JoinNet n;
  n.publicAddr = [](NetSession&, Addr& me) {
    me = MakeAddr(0x01020304u, 40000);
    return true;
  };
  n.sendPunch = [](const std::string&, const Addr&) { g_punches++; };
  return n;
}

void Type(char* buffer, const char* text) { std::snprintf(buffer, kJoinPasswordMax, "%s", text); }

TEST(LobbyPrompt, KeepsItsLanTargetAcrossARefresh) {
  App& a = TheApp();
  a.session.ClientDisconnect();
  a.session.lanRooms = {MakeLan("Açık", 0x7F000002u, 27015, false), MakeLan("Kilitli", 0x7F000003u, 27015, true)};
  RequestJoinLan(a, 1);
  ASSERT_TRUE(Prompt().open);
  EXPECT_EQ(a.session.state, kClientIdle);  // nothing sent before the password
  // The list changes under the open prompt: the locked room left, another took its row.
  a.session.lanRooms = {MakeLan("Başka", 0x7F000004u, 27015, true), MakeLan("Yeni", 0x7F000005u, 27016, true)};
  Type(Prompt().password, "parola1");
  PromptJoin(a);
  EXPECT_FALSE(Prompt().open);
  EXPECT_EQ(Prompt().password[0], 0);  // wiped
  ASSERT_EQ(a.session.state, kClientConnecting);
  ASSERT_EQ(a.session.candidates.size(), 1u);
  EXPECT_EQ(a.session.candidates[0].ip, 0x7F000003u);
  EXPECT_NE(a.session.myHash, 0u);
  a.session.ClientDisconnect();

  // "İptal" sends nothing and forgets what was typed.
  RequestJoinLan(a, 0);
  Type(Prompt().password, "yanlis");
  ClosePrompt();
  EXPECT_EQ(Prompt().password[0], 0);
  EXPECT_EQ(a.session.state, kClientIdle);
  // An open room is joined at once.
  a.session.lanRooms[0].locked = false;
  RequestJoinLan(a, 0);
  EXPECT_FALSE(Prompt().open);
  EXPECT_EQ(a.session.state, kClientConnecting);
  EXPECT_EQ(a.session.myHash, 0u);
  a.session.ClientDisconnect();
  RequestJoinLan(a, 7);  // past the end: nothing
  EXPECT_EQ(a.session.state, kClientIdle);
  a.session.lanRooms.clear();
}

TEST(LobbyPrompt, KeepsItsOnlineRoomAcrossARefresh) {
  App& a = TheApp();
  a.session.ClientDisconnect();
  JoinSetNet(FakeNet());
  g_punches = 0;
  g_cloud.rooms = {MakeOnline("oda-a", "Birinci", 0x7F000002u, 27015, true)};
  RequestJoinOnline(a, 0);
  ASSERT_TRUE(Prompt().open);
  EXPECT_EQ(g_punches, 0);
  // A refresh puts another room first and lists ours again with a new public port.
  g_cloud.rooms = {MakeOnline("oda-b", "İkinci", 0x7F000009u, 27015, true),
                   MakeOnline("oda-a", "Birinci", 0x7F000002u, 27030, true)};
  Type(Prompt().password, "parola1");
  PromptJoin(a);
  ASSERT_EQ(a.session.state, kClientConnecting);
  EXPECT_EQ(g_punches, 1);
  EXPECT_EQ(a.session.candidates[0].ip, 0x7F000002u);
  EXPECT_EQ(a.session.candidates[0].port, 27030);  // as listed now
  a.session.ClientDisconnect();

  // Gone from the list: joined as it was listed when the prompt opened, never another room.
  RequestJoinOnline(a, 1);
  g_cloud.rooms = {MakeOnline("oda-b", "İkinci", 0x7F000009u, 27015, true)};
  Type(Prompt().password, "parola1");
  PromptJoin(a);
  ASSERT_EQ(a.session.state, kClientConnecting);
  EXPECT_EQ(a.session.candidates[0].ip, 0x7F000002u);
  a.session.ClientDisconnect();
  g_cloud.rooms.clear();
  JoinSetNet(JoinNet{});
}

TEST(LobbyPrompt, LeavingTheLanScreenKeepsTheSocketOfAJoin) {
  App& a = TheApp();
  a.session.ClientDisconnect();
  a.session.lan.broadcast = false;
  a.session.port = 27019;  // nothing answers there
  a.session.DiscoveryPump(NowSeconds());
  ASSERT_TRUE(a.session.clientSock.IsOpen());
  a.session.lanRooms.push_back(MakeLan("Oda", 0x7F000002u, 27015, false));
  // Leaving while idle: the list and the socket go.
  a.session.StopDiscovery();
  EXPECT_TRUE(a.session.lanRooms.empty());
  EXPECT_FALSE(a.session.clientSock.IsOpen());
  // Leaving because a join from the list succeeded: the connection keeps its socket.
  a.session.DiscoveryPump(NowSeconds());
  ASSERT_TRUE(JoinAddr(a.session, JoinWho{}, MakeAddr(0x7F000002u, 27015), ""));
  a.session.StopDiscovery();
  EXPECT_TRUE(a.session.clientSock.IsOpen());
  EXPECT_EQ(a.session.state, kClientConnecting);
  a.session.ClientDisconnect();
}

// ---- The screens in a window ------------------------------------------------------------------

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kW = 1280, kH = 720;

std::string ShotDir() {
  const std::string dir = std::string(KES_BUILD_DIR) + "/lobby_shots";
  std::filesystem::create_directories(dir);
  return dir;
}

class LobbyWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "lobby test"));
    UiInitFrom(&kDejaVu, 1);
    LoadAllModels("/nonexistent-models-folder");
    RenderInit(1, false);
  }
  static void TearDownTestSuite() {
    UiShutdown();
    RenderShutdown();
    CloseWindow();
  }
  void SetUp() override {
    App& a = TheApp();
    a.session.ClientDisconnect();
    a.session.StopDiscovery();
    a.session.lan.broadcast = false;  // the search asks this machine only
    a.session.port = 27015;
    a.screen = kScreenLan;
    a.toast.clear();
    a.toastT = 0;
    Lobby() = LobbyState{};
    ClosePrompt();
    g_cloud = Cloud{};
    // No backend here: every call fails at once.
    g_cloud.post = [](const std::string&, const std::string&, const std::string&, int) { return HttpResult{}; };
    JoinSetNet(FakeNet());
  }
  void TearDown() override {
    App& a = TheApp();
    a.session.ClientDisconnect();
    a.session.StopDiscovery();
    g_cloud.rooms.clear();
    g_cloud.board.clear();
    JoinSetNet(JoinNet{});
  }
  // One frame of `draw` with the events queued so far.
  template <class F>
  void Frame(F&& draw) {
    RunUiFrame(draw, 1.0f / 30);
  }
  // A click at (x, y): the press in one frame, the release in the next.
  template <class F>
  void Click(F&& draw, float x, float y) {
    ScriptMouseMove(x, y);
    Frame(draw);
    ScriptMouseButton(true, x, y);
    Frame(draw);
    ScriptMouseButton(false, x, y);
    Frame(draw);
  }
  template <class F>
  void Key(F&& draw, int key) {
    ScriptKey(key, true);
    Frame(draw);
    ScriptKey(key, false);
    Frame(draw);
  }
  // The screen settled (slide-ins done), drawn once more and kept as a picture named
  // `name`, cut to width x height (the screen was drawn for that window size).
  template <class F>
  Image Shot(F&& draw, const std::string& name, int width = kW, int height = kH) {
    ScriptMouseMove(width - 5, 5);
    for (int i = 0; i < 20; i++) Frame(draw);
    BeginUiFrame(1.0f / 30, Color{24, 28, 36, 255});
    draw();
    const std::string full =
        ShotDir() + "/full_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
    Image img = ShootFrame(full);
    Image cut;
    cut.w = width;
    cut.h = height;
    for (int y = 0; y < height && y < img.h; y++)
      cut.px.insert(cut.px.end(), img.px.begin() + static_cast<long>(y) * img.w * 4,
                    img.px.begin() + (static_cast<long>(y) * img.w + width) * 4);
    const std::string path = ShotDir() + "/" + name + "_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    stbi_write_png(path.c_str(), cut.w, cut.h, 4, cut.px.data(), cut.w * 4);
    return cut;
  }
};

// The selected row's amber over the dark panel, or a primary button's orange.
bool Amber(Color c) { return c.r > 80 && c.r > c.g + 15 && c.g > c.b + 25; }
std::string Rgb(Color c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

std::vector<LanRoom> ManyLanRooms(int n) {
  std::vector<LanRoom> rooms;
  for (int i = 0; i < n; i++) {
    char name[32];
    std::snprintf(name, sizeof name, i == 2 ? "Çok uzun bir oda adı %d!!!" : "Oda %d", i + 1);
    LanRoom r = MakeLan(name, 0x7F000001u, static_cast<uint16_t>(30000 + i), i % 3 == 1);
    r.map = static_cast<uint8_t>(i % 9);
    r.mode = static_cast<uint8_t>(i % 4);
    r.pingMs = 0.2f + 7 * i;
    rooms.push_back(r);
  }
  return rooms;
}

TEST_F(LobbyWindow, LanAddressEntryAndConnecting) {
  App& a = TheApp();
  auto draw = [&] { DrawLan(a, kW, kH, 1, NowSeconds()); };
  const Image empty = Shot(draw, "lan_empty");
  // "Bağlan" at (right - 160, y + 356) with the panel 880 wide.
  const float right = (kW - 880) / 2.0f + 880, by = 112 + 356 + 19;
  std::snprintf(Lobby().addr, kAddrTextMax, "1.2.3.4:70000");
  Click(draw, right - 80, by);
  EXPECT_EQ(a.toast, "Geçersiz IP adresi");
  EXPECT_EQ(a.session.state, kClientIdle);

  // Without a port: 27015. The attempt darkens the screen and only "İptal" works. The clock
  // stands still meanwhile: a slow frame (a loaded machine, Wine) must not end the attempt
  // by its time-out before "İptal" is pressed.
  const double clockBefore = g_fakeClock;
  g_fakeClock = NowSeconds();
  std::snprintf(Lobby().addr, kAddrTextMax, "127.0.0.1");
  a.session.port = 27019;  // nothing of the test's search answers there
  Click(draw, right - 80, by);
  ASSERT_EQ(a.session.state, kClientConnecting);
  EXPECT_EQ(a.session.candidates[0].port, 27015);
  const Image busy = Shot(draw, "lan_connecting");
  EXPECT_LT(busy.At(20, 200).r, empty.At(20, 200).r);
  Click(draw, kW / 2.0f, kH / 2.0f + 82);  // "İptal"
  EXPECT_EQ(a.session.state, kClientIdle);
  g_fakeClock = clockBefore;

  // "Şifreli bağlan" asks for the password first and keeps the address it was given.
  std::snprintf(Lobby().addr, kAddrTextMax, "127.0.0.1:27016");
  Click(draw, right - 250, by);
  ASSERT_TRUE(Prompt().open);
  EXPECT_EQ(Prompt().source, 2);
  std::snprintf(Lobby().addr, kAddrTextMax, "127.0.0.9");  // edited under the prompt: no matter
  ScriptText("parola");
  Frame(draw);
  EXPECT_STREQ(Prompt().password, "parola");
  const Image prompt = Shot(draw, "lan_password");
  // The prompt's panel in the middle over the darkened screen; "Katıl" is primary.
  EXPECT_TRUE(Amber(prompt.At(kW / 2 + 10 + 20, kH / 2 - 110 + 130 + 22))) << Rgb(prompt.At(kW / 2 + 30, 402));
  Key(draw, KEY_ENTER);
  EXPECT_FALSE(Prompt().open);
  ASSERT_EQ(a.session.state, kClientConnecting);
  EXPECT_EQ(a.session.candidates[0].ip, kLoopbackIp);
  EXPECT_EQ(a.session.candidates[0].port, 27016);
  EXPECT_NE(a.session.myHash, 0u);
}

TEST_F(LobbyWindow, LanListSelectsScrollsAndShrinks) {
  App& a = TheApp();
  auto draw = [&] {
    // The rooms keep answering (the test puts them back every frame, as the search would).
    if (a.session.lanRooms.size() < 3) return DrawLan(a, kW, kH, 1, NowSeconds());
    for (LanRoom& r : a.session.lanRooms) r.lastSeen = NowSeconds();
    DrawLan(a, kW, kH, 1, NowSeconds());
  };
  a.session.lanRooms = ManyLanRooms(12);
  const float x = (kW - 880) / 2.0f, y = 112;
  // A click selects the second row; the row is drawn amber.
  Click(draw, x + 200, y + 34 + 31 + 14);
  EXPECT_EQ(Lobby().selLan, 1);
  const Image sel = Shot(draw, "lan_rooms");
  EXPECT_TRUE(Amber(sel.At(static_cast<int>(x + 400), static_cast<int>(y + 34 + 31 + 14))))
      << Rgb(sel.At(static_cast<int>(x + 400), static_cast<int>(y + 34 + 31 + 14)));
  // The arrow keys reach the tenth and the twelfth room; the list scrolls along.
  for (int i = 0; i < 8; i++) Key(draw, KEY_DOWN);
  EXPECT_EQ(Lobby().selLan, 9);
  EXPECT_EQ(Lobby().scrollLan, 1);
  for (int i = 0; i < 5; i++) Key(draw, KEY_DOWN);
  EXPECT_EQ(Lobby().selLan, 11);
  EXPECT_EQ(Lobby().scrollLan, 3);
  Shot(draw, "lan_scrolled");
  Shot([&] { DrawLan(a, 960, 540, 0.75f, NowSeconds()); }, "lan_scrolled", 960, 540);
  // The wheel over the list scrolls it back.
  ScriptMouseMove(x + 300, y + 100);
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = 1;
  e.wheel.preciseY = 1;
  SDL_PushEvent(&e);
  Frame(draw);
  EXPECT_EQ(Lobby().scrollLan, 2);
  // A click selects the tenth room (an open one), a second click on it joins it.
  const float rowY = y + 34 + (9 - Lobby().scrollLan) * 31 + 14;
  Click(draw, x + 200, rowY);
  EXPECT_EQ(Lobby().selLan, 9);
  EXPECT_EQ(a.session.state, kClientIdle);
  Click(draw, x + 200, rowY);
  EXPECT_EQ(a.session.state, kClientConnecting);
  EXPECT_EQ(a.session.candidates[0].port, 30009);
  a.session.ClientDisconnect();
  // The list shrinks under the selection: none is selected any more, and the view follows.
  a.session.lanRooms.resize(2);
  Frame(draw);
  EXPECT_EQ(Lobby().selLan, -1);
  EXPECT_EQ(Lobby().scrollLan, 0);
}

TEST_F(LobbyWindow, OnlineListAndLeaderboard) {
  App& a = TheApp();
  a.screen = kScreenOnline;
  g_cloud.loggedIn = true;
  g_cloud.user = "deniz";
  g_cloud.roomsBusy = true;  // the list below stays as it is
  for (int i = 0; i < 14; i++) {
    char id[16], name[48];
    std::snprintf(id, sizeof id, "r%d", i);
    std::snprintf(name, sizeof name, i == 1 ? "Uzun isimli bir oda, herkes gelsin %d" : "Oda %d", i + 1);
    OnlineRoom r = MakeOnline(id, name, 0x7F000001u, static_cast<uint16_t>(31000 + i), i % 4 == 1);
    if (i % 3 == 0) {
      r.relay = MakeAddr(kLoopbackIp, 27099);
      r.rid = 5;
    }
    r.mode = i % 4;
    r.map = i % 9;
    g_cloud.rooms.push_back(r);
  }
  const char* names[] = {"kaptan", "deniz", "ayse_k", "mehmet", "zeynep_1999", "ali"};
  for (int i = 0; i < 6; i++) g_cloud.board.push_back(BoardRow{names[i], 40 - 5 * i, 0, 0});
  auto draw = [&] { DrawOnline(a, kW, kH, 1, NowSeconds()); };
  const Image img = Shot(draw, "online_rooms");
  // The signed-in player's own row (second) in gold, the first in white.
  const float u = 1040, x = (kW - u) / 2, bx = x + 0.68f * u + 14;
  auto goldIn = [&](const Image& im, float y0) {
    int gold = 0, white = 0;
    for (int yy = static_cast<int>(y0); yy < y0 + 18; yy++)
      for (int xx = static_cast<int>(bx + 16); xx < bx + 120; xx++) {
        const Color c = im.At(xx, yy);
        if (c.r > 200 && c.g > 170 && c.b < 140) gold++;
        if (c.r > 200 && c.g > 200 && c.b > 200) white++;
      }
    return std::make_pair(gold, white);
  };
  const auto first = goldIn(img, 112 + 40), second = goldIn(img, 112 + 40 + 28);
  EXPECT_EQ(first.first, 0);
  EXPECT_GT(first.second, 10);
  EXPECT_GT(second.first, 10);
  EXPECT_EQ(second.second, 0);
  // The twelfth room is reached with the keys.
  for (int i = 0; i < 12; i++) Key(draw, KEY_DOWN);
  EXPECT_EQ(Lobby().selOnline, 11);
  EXPECT_EQ(Lobby().scrollOnline, 1);
  Shot(draw, "online_scrolled");
  Shot([&] { DrawOnline(a, 960, 540, 0.75f, NowSeconds()); }, "online_scrolled", 960, 540);
  // A locked room asks for its password.
  Lobby().selOnline = 1;
  Lobby().scrollOnline = 0;
  Click(draw, x + 200, 112 + 34 + 33 + 15);
  EXPECT_TRUE(Prompt().open);
  Shot(draw, "online_password");
  ClosePrompt();
  // Joining an open room: the overlay says how.
  Lobby().selOnline = 3;
  Click(draw, x + 200, 112 + 34 + 3 * 33 + 15);
  ASSERT_EQ(a.session.state, kClientConnecting);
  Shot(draw, "online_connecting");
  Shot([&] { DrawOnline(a, 960, 540, 0.75f, NowSeconds()); }, "online_connecting", 960, 540);
  a.session.ClientDisconnect();
  // No rooms: the backend's error line instead of the list.
  g_cloud.rooms.clear();
  g_cloud.roomsMsg = "Sunucuya ulaşılamadı (internet bağlantını kontrol et)";
  Shot(draw, "online_empty");
}

TEST_F(LobbyWindow, AccountMasksThePassword) {
  App& a = TheApp();
  a.screen = kScreenAccount;
  auto draw = [&] { DrawAccount(a, kW, 1); };
  const float x = (kW - 460) / 2.0f;
  Shot(draw, "account");
  // The password box: typed text is drawn as stars, so its pixels do not depend on the letters.
  Click(draw, x + 200, 126 + 28 + 84 + 24 + 20);
  EXPECT_TRUE(Lobby().passFocus);
  ScriptText("iiii");
  Frame(draw);
  const Image thin = Shot(draw, "account_typed");
  std::memset(Lobby().pass, 0, sizeof Lobby().pass);
  ScriptText("WWWW");
  Frame(draw);
  EXPECT_STREQ(Lobby().pass, "WWWW");
  const Image wide = Shot(draw, "account_typed_wide");
  int differ = 0;
  for (int yy = 126 + 28 + 84 + 24; yy < 126 + 28 + 84 + 64; yy++)
    for (int xx = static_cast<int>(x); xx < x + 460; xx++)
      if (!Near(thin.At(xx, yy), wide.At(xx, yy), 8)) differ++;
  EXPECT_LT(differ, 40);  // only the caret's blink may differ
  // A failed sign-in shows the backend's line; the small window fits it all.
  g_cloud.msg = "Kullanıcı adı veya şifre hatalı";
  Shot(draw, "account_error");
  Shot([&] { DrawAccount(a, 960, 0.75f); }, "account_error", 960, 540);
  AccountSignedIn();
  EXPECT_EQ(Lobby().pass[0], 0);
}

TEST_F(LobbyWindow, SmallWindowPictures) {
  App& a = TheApp();
  Shot([&] { DrawLan(a, 960, 540, 0.75f, NowSeconds()); }, "lan_empty", 960, 540);
  a.session.lanRooms = ManyLanRooms(4);
  OpenPromptLan(1, a.session.lanRooms[1].addr);
  Shot(
      [&] {
        for (LanRoom& r : a.session.lanRooms) r.lastSeen = NowSeconds();
        DrawLan(a, 960, 540, 0.75f, NowSeconds());
      },
      "lan_password", 960, 540);
  ClosePrompt();
}

}  // namespace
