// The lobbies end to end, as two players meet them: two real game windows on the test's X
// server, driven with xdotool, inside a network namespace of the test's own (loopback only)
// with the real backend (PostgreSQL and the gateway) and the relay in it. One game is a
// signed-in host that opens a locked room from "Oda Kur" and puts it on the public list;
// the other starts for the first time: the account screen opens, the player registers, the
// LAN lobby finds the room on this machine, the online list shows it with the leaderboard
// of both players, and the room is joined with its password, through the online list and
// then, after leaving it, from the LAN lobby. Root only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lab_backend.h"
#include "nettest.h"
#include "testutil.h"

namespace {

// The smallest window a player can have (S = 0.75), and the cheapest pictures: both games
// draw on a machine shared with other work.
constexpr int kW = 960, kH = 540;

// One game window: its folder, log and xdotool address. Every input is held until the game
// has drawn frames with it (a picture taken with F12 proves a frame was drawn).
struct Game {
  std::string dir, log, window;
  pid_t pid = -1;
  int shots = 0;

  bool Start(const std::string& args) {
    pid = SpawnChild({"/bin/sh", "-c", "cd '" + dir + "' && exec ./kestrune " + args}, dir + "/out.txt");
    if (pid <= 0 || !WaitLog("kare 5 cizildi", 1, 300)) return false;
    FILE* f = popen(("xdotool search --sync --all --pid " + std::to_string(pid) + " --name Kestrune 2>/dev/null").c_str(),
                    "r");
    if (!f) return false;
    char id[64] = {};
    const bool got = std::fgets(id, sizeof id, f) != nullptr;
    pclose(f);
    window = std::string(id, std::strcspn(id, "\n"));
    return got && !window.empty();
  }
  std::string Log() const { return ReadFile(log); }
  bool WaitLog(const std::string& what, int times, double seconds) const { return ::WaitLog(log, what, times, seconds); }
  // The window on top with the keyboard's focus: the other game's window covers the same
  // place on the screen.
  void Front() const {
    Xdo("windowraise " + window);
    Xdo("windowfocus --sync " + window);
  }
  bool Frames(int n = 1) {
    for (int i = 0; i < n; i++) {
      Xdo("key --window " + window + " F12");
      if (!WaitLog("ekran goruntusu kaydedildi", ++shots, 240)) return false;
    }
    return true;
  }
  // A click; `settle` when it opens another screen, whose slide-in (0.38 s of UI time, at
  // most 0.1 s a frame) must end before the next click lands where the test expects.
  bool Click(int x, int y, bool settle = false) {
    Front();
    Xdo("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
    if (!Frames(1)) return false;
    Xdo("click 1");
    return Frames(settle ? 5 : 2);
  }
  bool Type(const std::string& text) {
    Front();
    Xdo("type --delay 60 '" + text + "'");
    return Frames(1);
  }
  bool Key(const std::string& key) {
    Front();
    Xdo("key " + key);
    return Frames(2);
  }
  // The next frame as a picture kept in the build folder under `name` (for looking at).
  bool Keep(const std::string& name) {
    Front();
    if (!Frames(1)) return false;
    char shot[32];
    std::snprintf(shot, sizeof shot, "/ekran_%04d.png", shots);
    const std::string to = std::string(KES_BUILD_DIR) + "/lobby_shots/e2e_" + name + ".png";
    std::filesystem::create_directories(std::string(KES_BUILD_DIR) + "/lobby_shots");
    std::error_code ec;
    std::filesystem::copy_file(dir + shot, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 1200 && waitpid(pid, nullptr, WNOHANG) != pid; i++) SleepMs(100);
    StopChild(pid);
    pid = -1;
  }
};

void WriteSettings(const std::string& dir, const std::string& lines) {
  std::ofstream(dir + "/settings.ini") << lines;
}

TEST(LobbyEndToEnd, RegisterFindJoinWithPasswordAndSeeTheLeaderboard) {
  if (!IsRoot()) GTEST_SKIP() << kNoNetns;
  if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "needs an X server and xdotool";
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string skipped;
  // Everything below runs in a namespace with loopback only: the backend, the relay and
  // both games; nothing the games send can leave it.
  ASSERT_TRUE(InFreshNetns([&] {
    LabBackend backend;
    const std::string why = backend.Start();
    if (why.rfind("skip: ", 0) == 0) {
      skipped = why;
      return;
    }
    ASSERT_EQ(why, "");
    const pid_t relay = SpawnChild({KES_RELAY_EXE}, TempDir("lobby_relay") + "/relay.txt");
    ASSERT_GT(relay, 0);

    // The host: an account made beforehand, its session kept in settings.ini as the game
    // keeps it; no STUN server answers in here, so the room is listed through the relay.
    Cloud hostCloud;
    ASSERT_TRUE(backend.SignUp(hostCloud, "Ev_Sahibi")) << hostCloud.msg;
    const std::string common = "backendUrl=" + backend.url + "\nbackendKey=" + backend.key + "\n";
    Game host, player;
    host.dir = TempDir("lobby_host");
    player.dir = TempDir("lobby_player");
    host.log = host.dir + "/kestrune_log.txt";
    player.log = player.dir + "/kestrune_log.txt";
    CopyProgram(KES_GAME_EXE, host.dir, "kestrune");
    CopyProgram(KES_GAME_EXE, player.dir, "kestrune");
    WriteSettings(host.dir, common + "tok=" + hostCloud.token + "\nuser=Ev_Sahibi\nname=Ev_Sahibi\nrelay=127.0.0.1:27099\n" +
                                "room=Gece Macı\n");
    WriteSettings(player.dir, common);
    const std::string size = "--size " + std::to_string(kW) + " " + std::to_string(kH) + " --quality 0";

    ASSERT_TRUE(host.Start(size)) << host.Log();
    ASSERT_TRUE(host.WaitLog("oturum acildi", 1, 120)) << host.Log();
    ASSERT_TRUE(host.Frames(5));
    // "Oda Kur", the password, "İnternette yayınla", "Odayı Aç ve Başla".
    ASSERT_TRUE(host.Click(183, 236, true));
    ASSERT_TRUE(host.Click(464, 404));
    ASSERT_TRUE(host.Type("kilit1"));
    ASSERT_TRUE(host.Click(762, 404));
    ASSERT_TRUE(host.Keep("host_setup"));
    ASSERT_TRUE(host.Click(813, 505));
    ASSERT_TRUE(host.WaitLog("oda yayini: ", 1, 120)) << host.Log();
    EXPECT_NE(host.Log().find("oda yayini: Oda rol sunucusu üzerinden yayında"), std::string::npos) << host.Log();

    // The player's first start opens the account screen; it registers there.
    ASSERT_TRUE(player.Start(size)) << player.Log();
    ASSERT_TRUE(player.WaitLog("lobi: hesap ekrani", 1, 60)) << player.Log();
    ASSERT_TRUE(player.Frames(5));
    ASSERT_TRUE(player.Keep("first_start"));
    ASSERT_TRUE(player.Click(480, 148));
    ASSERT_TRUE(player.Type("Oyuncu_2"));
    ASSERT_TRUE(player.Click(480, 211));
    ASSERT_TRUE(player.Type("sifre123"));
    ASSERT_TRUE(player.Keep("account_typed"));
    ASSERT_TRUE(player.Click(568, 282, true));  // "Hesap Oluştur"
    ASSERT_TRUE(player.WaitLog("oturum acildi", 1, 120)) << player.Log();
    ASSERT_TRUE(player.Keep("welcome"));
    EXPECT_EQ(ReadFile(player.dir + "/settings.ini").find("sifre123"), std::string::npos);
    EXPECT_EQ(player.Log().find("sifre123"), std::string::npos);

    // "LAN'a Katıl": the host's room on this machine, locked.
    ASSERT_TRUE(player.Click(183, 279, true));
    ASSERT_TRUE(player.WaitLog("lobi: LAN odalari: 1 | ", 1, 60)) << player.Log();
    EXPECT_NE(player.Log().find("127.0.0.1:27015 sifreli"), std::string::npos) << player.Log();
    ASSERT_TRUE(player.Keep("lan"));
    ASSERT_TRUE(player.Click(225, 499, true));  // "Geri"

    // "Online Odalar": the room through the relay, and both players on the leaderboard.
    ASSERT_TRUE(player.Click(183, 322, true));
    ASSERT_TRUE(player.WaitLog("lobi: online odalar: 1 | ", 1, 60)) << player.Log();
    EXPECT_NE(player.Log().find("(Ev_Sahibi) sifreli rol"), std::string::npos) << player.Log();
    ASSERT_TRUE(player.WaitLog("Oyuncu_2/", 1, 60)) << player.Log();
    const std::string log = player.Log();
    const size_t board = log.rfind("lobi: siralama:");
    ASSERT_NE(board, std::string::npos) << log;
    const std::string line = log.substr(board, log.find('\n', board) - board);
    EXPECT_NE(line.find(" Ev_Sahibi/"), std::string::npos) << line;
    EXPECT_NE(line.find(" Oyuncu_2/"), std::string::npos) << line;
    ASSERT_TRUE(player.Keep("online"));

    // The row selected, clicked again: the password prompt; the password, Enter; in the match.
    ASSERT_TRUE(player.Click(240, 121));
    ASSERT_TRUE(player.Click(240, 121));
    ASSERT_TRUE(player.Type("kilit1"));
    ASSERT_TRUE(player.Keep("password"));
    ASSERT_TRUE(player.Key("Return"));
    ASSERT_TRUE(player.WaitLog("odaya katildi", 1, 120)) << player.Log();
    EXPECT_NE(player.Log().find("Bağlandı (röle üzerinden)"), std::string::npos) << player.Log();
    ASSERT_TRUE(player.Frames(5));
    ASSERT_TRUE(player.Keep("joined"));

    // Out through the pause ("Odadan Ayrıl") and in again from the LAN lobby: the row
    // selected, clicked again, the password; this time straight to the host, no relay.
    ASSERT_TRUE(player.Key("Escape"));
    ASSERT_TRUE(player.Click(480, 297, true));  // "Odadan Ayrıl"
    ASSERT_TRUE(host.WaitLog("ayrildi", 1, 60)) << host.Log();  // the host saw the player go
    ASSERT_TRUE(player.Click(183, 279, true));  // "LAN'a Katıl"
    ASSERT_TRUE(player.WaitLog("lobi: LAN odalari: 1 | ", 2, 60)) << player.Log();
    ASSERT_TRUE(player.Click(300, 120));
    ASSERT_TRUE(player.Click(300, 120));
    ASSERT_TRUE(player.Type("kilit1"));
    ASSERT_TRUE(player.Key("Return"));
    ASSERT_TRUE(player.WaitLog("odaya katildi (Bağlandı,", 1, 120)) << player.Log();
    ASSERT_TRUE(player.Frames(5));
    ASSERT_TRUE(player.Keep("joined_lan"));

    player.Stop();
    host.Stop();
    StopChild(relay);
  }));
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
