// Networked play end to end: two real game processes in windows of the test's X server,
// one hosting its --play match (--host) or a room opened from its menus, the other joining
// it (--connect), talking UDP on loopback inside a network namespace of the test's own (a
// hosting game asks the router to forward its port, which must not leave the machine, so
// these need root). Each window is driven with xdotool as a player would drive it; what
// happened is read from the games' logs and from the pictures they took with F12. Also a
// game joining the dedicated host.
#include <gtest/gtest.h>

#include "map/map.h"
#include "nettest.h"
#include "testutil.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32

// These cases start the games through /bin/sh and drive their windows with xdotool through
// the X server's keyboard and mouse, which a Windows machine does not have.
TEST(Netplay, TwoGameWindowsPlayOneMatch) { GTEST_SKIP() << "drives the game windows with xdotool (X11)"; }
TEST(Netplay, ARoomOpenedFromTheSetupAdmitsOnlyItsPassword) {
  GTEST_SKIP() << "drives the game windows with xdotool (X11)";
}
TEST(Netplay, TheGameJoinsTheDedicatedHost) { GTEST_SKIP() << "drives the game window with xdotool (X11)"; }

#else

namespace {

// `script` under /bin/sh; with newNetns in a network namespace of its own whose loopback is
// up (the process keeps its pid through the execs).
pid_t StartScript(const std::string& script, const std::string& out, pid_t netnsOf, bool newNetns) {
  if (newNetns)
    return SpawnChild({"/usr/bin/unshare", "-n", "/bin/sh", "-c", "ip link set lo up && exec " + script}, out);
  return SpawnChild({"/bin/sh", "-c", "exec " + script}, out, netnsOf);
}

// The game in `dir` with its working folder there (its F12 pictures land there); `env`
// ("NAME=value ...") is added to its environment.
pid_t StartGame(const std::string& dir, const std::string& args, pid_t netnsOf, bool newNetns,
                const std::string& env = "") {
  return StartScript("/bin/sh -c \"cd '" + dir + "' && exec env " + env + " ./kestrune " + args + "\"",
                     dir + "/out.txt", netnsOf, newNetns);
}

// The last "konumlar" line of a log: the own id and view, and each human's place.
struct Places {
  int local = -1;
  float yaw = 0;
  int shots = 0;
  struct P {
    int id;
    float x, y, z;
    int alive;
  };
  std::vector<P> humans;
  const P* Find(int id) const {
    for (const P& p : humans)
      if (p.id == id) return &p;
    return nullptr;
  }
};

// The last "konumlar" line before `end`.
Places LastPlaces(const std::string& log, size_t end = std::string::npos) {
  Places out;
  const size_t at = log.rfind("konumlar: yerel ", end);
  if (at == std::string::npos) return out;
  const size_t eol = log.find('\n', at);
  std::istringstream in(log.substr(at + 16, eol == std::string::npos ? std::string::npos : eol - at - 16));
  std::string word;
  in >> out.local >> word >> out.yaw >> word >> out.shots;
  while (in >> word && word == "|") {
    Places::P p{};
    if (!(in >> p.id >> p.x >> p.y >> p.z >> p.alive)) break;
    out.humans.push_back(p);
  }
  return out;
}

// One game window: its log, the pictures it took and the xdotool address of its window.
struct Window {
  std::string dir, log;
  pid_t pid = -1;
  int shots = 0;
  std::string Find() const { return "search --sync --all --pid " + std::to_string(pid) + " --name Kestrune"; }
  bool Focus() const { return Xdo(Find() + " windowfocus --sync"); }
  // One more "konumlar" line: the game has run at least one more frame, a second later.
  bool Tick(int n = 1) {
    const int have = Count(ReadFile(log), "konumlar: yerel ");
    return WaitLog(log, "konumlar: yerel ", have + n, 240);
  }
  // A left click at window coordinates.
  bool Click(int x, int y) const {
    return Xdo(Find() + " mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y)) && Xdo("click 1");
  }
  // F12: a picture of the next frame; its path.
  std::string Picture() {
    Focus();
    Xdo("key F12");
    if (!WaitLog(log, "ekran goruntusu kaydedildi", ++shots, 240)) return "";
    char name[32];
    std::snprintf(name, sizeof name, "/ekran_%04d.png", shots);
    return dir + name;
  }
  // Where everyone stood in the last picture: the game logs the places just before it.
  Places PicturePlaces() const {
    const std::string text = ReadFile(log);
    const size_t at = text.rfind("ekran goruntusu kaydedildi");
    return at == std::string::npos ? Places() : LastPlaces(text, at);
  }
  // Turns the view until it looks at human `other` (by the places the log gives).
  bool LookAt(int other) {
    for (int round = 0; round < 30; round++) {
      if (!Tick()) return false;
      const Places pl = LastPlaces(ReadFile(log));
      const Places::P* me = pl.Find(pl.local);
      const Places::P* them = pl.Find(other);
      if (!me || !them) continue;
      const float want = std::atan2(-(them->x - me->x), -(them->z - me->z));
      const float turn = std::remainder(want - pl.yaw, 6.2831853f);
      if (std::fabs(turn) < 0.06f) return true;
      // 0.0022 radians a pixel at sensitivity 1; a turn to the right is a movement to the right.
      const int px = static_cast<int>(std::lround(std::clamp(-turn / 0.0022f, -120.0f, 120.0f)));
      Focus();
      Xdo("mousemove_relative -- " + std::to_string(px) + " 0");
    }
    return false;
  }
};

double MeanBrightness(const std::string& path) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!px) return -1;
  double sum = 0;
  for (int i = 0; i < w * h * 3; i++) sum += px[i];
  stbi_image_free(px);
  return sum / (w * h * 3.0);
}

// "0 Ali 2/1, 10 Veli 0/2": the last roster line of a log, as the deaths of each id.
std::vector<std::pair<int, int>> LastDeaths(const std::string& log) {
  std::vector<std::pair<int, int>> out;
  const size_t at = log.rfind("oyuncular: ");
  if (at == std::string::npos) return out;
  const size_t eol = log.find('\n', at);
  std::string line = log.substr(at + 11, eol == std::string::npos ? std::string::npos : eol - at - 11);
  std::istringstream in(line);
  std::string item;
  while (std::getline(in, item, ',')) {
    int id = -1, kills = 0, deaths = 0;
    const size_t slash = item.rfind('/');
    const size_t space = item.rfind(' ', slash);
    if (slash == std::string::npos || space == std::string::npos) continue;
    if (std::sscanf(item.c_str(), "%d", &id) != 1) continue;
    kills = std::atoi(item.c_str() + space + 1);
    deaths = std::atoi(item.c_str() + slash + 1);
    (void)kills;
    out.emplace_back(id, deaths);
  }
  return out;
}

// SIGTERM and time to leave properly (a frame may take seconds on a loaded machine).
void StopGame(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 1200; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    SleepMs(100);
  }
  StopChild(pid);
}

bool HaveDisplay() { return std::getenv("DISPLAY") && std::system("command -v xdotool >/dev/null") == 0; }

// Starts w's game joining 127.0.0.1:27015 in the namespace of `ns` with `password`, and
// waits for the host's answer: true once joined, false once refused (w.log says why). A join
// that timed out got no answer at all (a machine too busy to draw the first frames within the
// join's 4 s); that game is stopped and a new one started, three times at most.
bool JoinRoom(Window& w, pid_t ns, const std::string& password, const std::string& args) {
  for (int attempt = 0; attempt < 3; attempt++) {
    std::remove(w.log.c_str());
    w.shots = 0;
    w.pid = StartGame(w.dir, "--connect 127.0.0.1:27015 --size 480 270 --quality 0 " + args, ns, false,
                      "KESTRUNE_ROOM_PASSWORD=" + password);
    EXPECT_GT(w.pid, 0);
    const double end = WallSeconds() + 300;
    while (WallSeconds() < end) {
      const std::string log = ReadFile(w.log);
      if (log.find("odaya katildi (") != std::string::npos) return true;
      if (log.find("baglanti kurulamadi: Sunucu cevap vermedi") != std::string::npos) break;
      if (log.find("baglanti kurulamadi: ") != std::string::npos) return false;
      SleepMs(100);
    }
    std::printf("join %d timed out; again\n", attempt + 1);
    StopGame(w.pid);
    w.pid = -1;
  }
  ADD_FAILURE() << "the host never answered\n" << ReadFile(w.log);
  return false;
}

constexpr const char* kHostNeedsNetns =
    "a hosting game asks the router to forward its port: it runs only in a network namespace of "
    "the test's own, which needs root";

}  // namespace

TEST(Netplay, TwoGameWindowsPlayOneMatch) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X server and xdotool";
  if (!IsRoot()) GTEST_SKIP() << kHostNeedsNetns;
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  // The games get a network of their own with loopback only.
  const bool own = true;
  const int port = 27015;
  Window host, client;
  host.dir = TempDir("nethost");
  client.dir = TempDir("netclient");
  CopyProgram(KES_GAME_EXE, host.dir, "kestrune");
  CopyProgram(KES_GAME_EXE, client.dir, "kestrune");
  host.log = host.dir + "/kestrune_log.txt";
  client.log = client.dir + "/kestrune_log.txt";
  const std::string common = " --size 640 360 --quality 0 --mode 0 --map 2";
  // A small match of easy bots, so that the two players live long enough to be seen.
  {
    std::ofstream ini(host.dir + "/settings.ini");
    ini << "teamSize=3\nbotSkill=0\n";
  }
  // Both players walk (a held key) the way they look.
  host.pid = StartGame(host.dir, "--play --host --keys 4 --port " + std::to_string(port) + common, 0, own);
  ASSERT_GT(host.pid, 0);
  ASSERT_TRUE(WaitLog(host.log, "oda acildi (port " + std::to_string(port) + ")", 1, 300)) << ReadFile(host.log);
  client.pid = StartGame(client.dir, "--connect 127.0.0.1:" + std::to_string(port) + " --keys 4" + common,
                         own ? host.pid : 0, false);
  ASSERT_GT(client.pid, 0);
  ASSERT_TRUE(WaitLog(client.log, "odaya katildi (Bağlandı", 1, 300)) << ReadFile(client.log);
  ASSERT_TRUE(WaitLog(host.log, "katildi (127.0.0.1) -> id ", 1, 120)) << ReadFile(host.log);
  // Each sees the other in its roster: two humans on both sides.
  ASSERT_TRUE(client.Tick(2));
  ASSERT_TRUE(host.Tick(2));
  const Places hp = LastPlaces(ReadFile(host.log)), cp = LastPlaces(ReadFile(client.log));
  ASSERT_EQ(hp.humans.size(), 2u) << ReadFile(host.log);
  ASSERT_EQ(cp.humans.size(), 2u) << ReadFile(client.log);
  EXPECT_EQ(hp.local, 0);
  const int clientId = cp.local;
  ASSERT_TRUE(hp.Find(clientId)) << "the host knows the client by the id the client was given";
  EXPECT_TRUE(cp.Find(0)) << "the client sees the host's player";
  EXPECT_NE(Count(ReadFile(client.log), "sohbet satiri: Oyuncu odaya katıldı"), 0);

  // Chat both ways, typed into each window.
  ASSERT_TRUE(client.Focus());
  Xdo("key t");
  ASSERT_TRUE(client.Tick());
  Xdo("type selamhost");
  ASSERT_TRUE(client.Tick());
  Xdo("key Return");
  ASSERT_TRUE(WaitLog(host.log, "sohbet satiri: Oyuncu: selamhost", 1, 240)) << ReadFile(host.log);
  EXPECT_TRUE(WaitLog(client.log, "sohbet satiri: Oyuncu: selamhost", 1, 240)) << "the own line comes back";
  ASSERT_TRUE(host.Focus());
  Xdo("key t");
  ASSERT_TRUE(host.Tick());
  Xdo("type selamistemci");
  ASSERT_TRUE(host.Tick());
  Xdo("key Return");
  ASSERT_TRUE(WaitLog(client.log, "sohbet satiri: Oyuncu: selamistemci", 1, 240)) << ReadFile(client.log);

  // Pictures of each window looking at the other player while both live, in plain sight of
  // each other and close enough to be made out. Each walks the way it looks, so the two close
  // in between attempts; the open ice field has sight lines between the two sides. Each
  // picture is judged by the places its own game logged as it took it: the players walk, and
  // the once-a-second lines are too old for that.
  Map map;
  map.Build(2);
  bool looked = false, seen = false;
  std::string hostPic, clientPic;
  float best = 1e9f;
  int tries = 0;
  const double lookStart = WallSeconds();
  // The view from `me` to `other` as one window pictured it: apart, clear and on the crosshair.
  struct View {
    bool ok = false, clear = false;
    float apart = 1e9f;
  };
  auto judge = [&map](const Places& pl, int me, int other) {
    View v;
    const Places::P* a = pl.Find(me);
    const Places::P* b = pl.Find(other);
    if (!a || !b || !a->alive || !b->alive) return v;
    v.ok = true;
    v.apart = std::hypot(a->x - b->x, a->z - b->z);
    const float want = std::atan2(-(b->x - a->x), -(b->z - a->z));
    const bool aimed = std::fabs(std::remainder(want - pl.yaw, 6.2831853f)) < 0.1f;
    v.clear = aimed && map.LineOfSight(Vec3{a->x, a->y + 1.5f, a->z}, Vec3{b->x, b->y + 1.5f, b->z});
    return v;
  };
  // Bots may have one of them down at any moment, so a few more tries than one would think.
  // Two minutes at most: walking straight at each other can leave both pressed against cover.
  for (int attempt = 0; attempt < 30 && !(seen && best < 30) && WallSeconds() - lookStart < 120; attempt++) {
    tries = attempt + 1;
    if (!host.LookAt(clientId) || !client.LookAt(0)) continue;
    const std::string hostShot = host.Picture();
    const std::string clientShot = client.Picture();
    const View hv = judge(host.PicturePlaces(), 0, clientId);
    const View cv = judge(client.PicturePlaces(), clientId, 0);
    if (hostShot.empty() || clientShot.empty() || !hv.ok || !cv.ok) continue;
    const bool sight = hv.clear && cv.clear;
    const float apart = std::max(hv.apart, cv.apart);
    // A picture in plain sight beats one behind a wall; a nearer one beats a farther one.
    if (looked && (seen && !sight)) continue;
    if (looked && sight == seen && apart >= best) continue;
    hostPic = hostShot;
    clientPic = clientShot;
    looked = true;
    seen = sight;
    best = apart;
  }
  std::printf("pictures %.1f m apart, %s (%d tries, %.0f s)\n", best,
              seen ? "in plain sight" : "not both in plain sight at the crosshair", tries, WallSeconds() - lookStart);
  EXPECT_TRUE(looked);
  EXPECT_GT(MeanBrightness(hostPic), 10) << hostPic;
  EXPECT_GT(MeanBrightness(clientPic), 10) << clientPic;
  std::printf("pictures: %s %s\n", hostPic.c_str(), clientPic.c_str());

  // The client fires (the left button held in its window) towards the host. The pointer is
  // put over the client's window first, which the button goes to; then the view is turned back.
  ASSERT_TRUE(client.Focus());
  Xdo(client.Find() + " windowraise");
  Xdo(client.Find() + " mousemove --window %1 320 180");
  ASSERT_TRUE(client.LookAt(0));
  ASSERT_TRUE(client.Focus());
  Xdo("mousedown 1");

  // Deaths happen (the client's fire, bots) and both sides count them alike: wait until
  // someone died and the client's fire has come back as shots. A bot may have killed someone
  // before the button went down, and a client that is down fires only once it is back.
  // With cover between the two and the bots elsewhere nobody may die for minutes: a minute
  // after the first shot the rosters are compared as they stand.
  const double until = WallSeconds() + 240;
  double firedAt = -1;
  std::vector<std::pair<int, int>> hd;
  while (WallSeconds() < until) {
    hd = LastDeaths(ReadFile(host.log));
    int total = 0;
    for (auto& d : hd) total += d.second;
    const bool fired = LastPlaces(ReadFile(client.log)).shots > 0;
    if (fired && firedAt < 0) firedAt = WallSeconds();
    if (fired && (total > 0 || WallSeconds() - firedAt > 60)) break;
    SleepMs(500);
  }
  Xdo("mouseup 1");
  ASSERT_TRUE(client.Tick(3));
  ASSERT_TRUE(host.Tick(1));
  // The client's held fire went to the host and came back as its own shots.
  EXPECT_GT(LastPlaces(ReadFile(client.log)).shots, 0);
  hd = LastDeaths(ReadFile(host.log));
  const std::vector<std::pair<int, int>> cd = LastDeaths(ReadFile(client.log));
  ASSERT_EQ(hd.size(), 2u);
  EXPECT_EQ(hd, cd) << "the client's roster agrees with the host's";

  // The host leaves: the client returns to its menu and says why.
  StopGame(host.pid);
  EXPECT_TRUE(WaitLog(client.log, "oda bitti: Oda kapatıldı", 1, 120)) << ReadFile(client.log);
  StopGame(client.pid);
  const std::string clog = ReadFile(client.log);
  const std::string hlog = ReadFile(host.log);
  std::printf("host:   %s\nclient: %s\n", hlog.substr(hlog.rfind("oyuncular:")).substr(0, 80).c_str(),
              clog.substr(clog.rfind("oyuncular:")).substr(0, 80).c_str());
  EXPECT_NE(Count(clog, "durum: menu"), 0) << "the client was back in the menu at its end";
}

// A room opened the way a player opens one: "Oda Kur", a password typed into the setup's
// masked box, "Odayı Aç ve Başla". A second game that brings the wrong password is turned
// away with the host's own words; one with the right password joins and plays.
TEST(Netplay, ARoomOpenedFromTheSetupAdmitsOnlyItsPassword) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X server and xdotool";
  if (!IsRoot()) GTEST_SKIP() << kHostNeedsNetns;
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  Window host, wrong, right;
  host.dir = TempDir("sharehost");
  wrong.dir = TempDir("sharewrong");
  right.dir = TempDir("shareright");
  for (Window* w : {&host, &wrong, &right}) {
    CopyProgram(KES_GAME_EXE, w->dir, "kestrune");
    w->log = w->dir + "/kestrune_log.txt";
  }
  {
    std::ofstream ini(host.dir + "/settings.ini");
    ini << "teamSize=3\nbotSkill=0\nmode=0\nmap=0\n";
  }
  // 960 x 540, the smallest window a player can drag to (S = 0.75): the main menu first.
  host.pid = StartGame(host.dir, "--screen 0 --size 960 540 --quality 0", 0, true);
  ASSERT_GT(host.pid, 0);
  ASSERT_TRUE(WaitLog(host.log, "kare 5 cizildi", 1, 300)) << ReadFile(host.log);
  // Every step waits for pictures (frames drawn), so the slide-ins have settled.
  const auto settle = [&](int frames) {
    for (int i = 0; i < frames; i++) ASSERT_FALSE(host.Picture().empty()) << ReadFile(host.log);
  };
  settle(3);
  ASSERT_TRUE(host.Click(180, 236));  // "Oda Kur (LAN / İnternet)"
  settle(5);
  const std::string setupPic = host.Picture();
  ASSERT_TRUE(host.Click(460, 404));  // "Oda şifresi (boş = şifresiz)"
  settle(1);
  ASSERT_TRUE(host.Focus());
  Xdo("type gizli");
  settle(2);
  const std::string typedPic = host.Picture();
  ASSERT_TRUE(host.Click(810, 505));  // "Odayı Aç ve Başla"
  ASSERT_TRUE(WaitLog(host.log, "oda acildi (port 27015, sifreli)", 1, 300)) << ReadFile(host.log);
  ASSERT_TRUE(WaitLog(host.log, "sohbet satiri: Oda şifreli.", 1, 120)) << ReadFile(host.log);
  EXPECT_EQ(ReadFile(host.dir + "/settings.ini").find("gizli"), std::string::npos) << "the password stays in memory";

  // The wrong password: refused, and the joining player reads why.
  ASSERT_FALSE(JoinRoom(wrong, host.pid, "yanlis", ""));
  ASSERT_TRUE(WaitLog(wrong.log, "baglanti kurulamadi: Şifre yanlış", 1, 1)) << ReadFile(wrong.log);
  const std::string refusedPic = wrong.Picture();
  StopGame(wrong.pid);
  EXPECT_EQ(Count(ReadFile(host.log), "katildi (127.0.0.1)"), 0) << ReadFile(host.log);

  // The right one: in the match, and both sides see two humans.
  ASSERT_TRUE(JoinRoom(right, host.pid, "gizli", "--keys 4")) << ReadFile(right.log);
  ASSERT_TRUE(WaitLog(right.log, "odaya katildi (Bağlandı", 1, 1)) << ReadFile(right.log);
  ASSERT_TRUE(WaitLog(host.log, "katildi (127.0.0.1) -> id ", 1, 120)) << ReadFile(host.log);
  ASSERT_TRUE(right.Tick(2));
  ASSERT_TRUE(host.Tick(2));
  EXPECT_EQ(LastPlaces(ReadFile(host.log)).humans.size(), 2u) << ReadFile(host.log);
  EXPECT_EQ(LastPlaces(ReadFile(right.log)).humans.size(), 2u) << ReadFile(right.log);
  const std::string joinedPic = right.Picture();
  // The host's pause: one player connected, the port, the router's answer.
  ASSERT_TRUE(host.Focus());
  Xdo("key Escape");
  ASSERT_TRUE(WaitLog(host.log, "duraklatildi", 1, 240)) << ReadFile(host.log);
  settle(4);
  const std::string pausePic = host.Picture();
  std::printf("pictures: %s %s %s %s %s %s\n", setupPic.c_str(), typedPic.c_str(), refusedPic.c_str(),
              joinedPic.c_str(), pausePic.c_str(), host.dir.c_str());
  for (const std::string& pic : {setupPic, typedPic, refusedPic, joinedPic, pausePic})
    EXPECT_GT(MeanBrightness(pic), 5) << pic;

  StopGame(right.pid);
  EXPECT_TRUE(WaitLog(host.log, "ayrildi", 1, 60)) << ReadFile(host.log);
  StopGame(host.pid);
}

TEST(Netplay, TheGameJoinsTheDedicatedHost) {
  if (!HaveDisplay()) GTEST_SKIP() << "needs an X server";
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const bool own = IsRoot();
  const int port = own ? 27015 : FreeUdpPort();
  ASSERT_GT(port, 0);
  const std::string dir = TempDir("netded");
  CopyProgram(KES_GAME_EXE, dir, "kestrune");
  const std::string hostLog = dir + "/host.txt";
  const pid_t host = StartScript(std::string(KES_HOST_EXE) + " --port " + std::to_string(port) +
                                     " --mode ffa --seconds 600",
                                 hostLog, 0, own);
  ASSERT_GT(host, 0);
  ASSERT_TRUE(WaitLog(hostLog, std::to_string(port), 1, 60)) << ReadFile(hostLog);
  Window c;
  c.dir = dir;
  c.log = dir + "/kestrune_log.txt";
  c.pid = StartGame(dir, "--connect 127.0.0.1:" + std::to_string(port) + " --size 320 180 --quality 0 --keys 4",
                    own ? host : 0, false);
  ASSERT_TRUE(WaitLog(c.log, "odaya katildi (Bağlandı", 1, 300)) << ReadFile(c.log);
  ASSERT_TRUE(WaitLog(hostLog, "katildi (127.0.0.1)", 1, 60)) << ReadFile(hostLog);
  ASSERT_TRUE(c.Tick(2));
  const Places pl = LastPlaces(ReadFile(c.log));
  ASSERT_EQ(pl.humans.size(), 1u) << "the dedicated host has no player of its own";
  EXPECT_EQ(pl.humans[0].id, pl.local);
  // Leaving is seen by the host.
  StopGame(c.pid);
  EXPECT_TRUE(WaitLog(hostLog, "ayrildi", 1, 30)) << ReadFile(hostLog);
  StopChild(host);
}

#endif  // _WIN32
