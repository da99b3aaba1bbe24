// Tests of the dedicated host: its options, its terminal-safe log, the room's operator
// commands in-process, and the program itself as a separate process talking UDP to a
// headless client (wireclient.h), on a clean network and under loss and latency. When the
// tests run as root the program gets a network namespace of its own with only loopback.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "host/hostlog.h"
#include "host/hostopts.h"
#include "host/room.h"
#include "net/netlog.h"
#include "nettest.h"
#include "testutil.h"
#include "wireclient.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// A folder of this test process for logs and files, removed when the tests end.
const std::string& HostTempDir() {
  static const std::string dir = TempDir("host");
  return dir;
}

std::string TempPath(const char* name) { return HostTempDir() + "/" + name; }

class TempDirCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    if (!HostTempDir().empty()) std::filesystem::remove_all(std::filesystem::u8path(HostTempDir()), ec);
  }
};
const ::testing::Environment* const g_cleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- Options -------------------------------------------------------------------------------

TEST(HostOptions, GoodLines) {
  {
    HostOptions o;
    std::string err;
    ASSERT_TRUE(ParseHostOptions({}, o, err)) << err;
    EXPECT_EQ(o.port, 27015);
    EXPECT_EQ(o.cfg.mode, kModeTdm);
    EXPECT_EQ(o.cfg.map, 0);
    EXPECT_EQ(o.cfg.teamSize, 5);
    EXPECT_STREQ(o.cfg.roomName, "Kestrune Odasi");
    EXPECT_TRUE(o.bots);
    EXPECT_TRUE(o.password.empty());
  }
  {
    const std::string pwFile = TempPath("pw.txt");
    std::ofstream(pwFile) << "gizli sifre\r\nikinci satir\n";
    HostOptions o;
    std::string err;
    ASSERT_TRUE(ParseHostOptions({"--port", "28000", "--name", "Gece\x01 Odasi  ", "--mode", "FFA", "--map", "sehir",
                                  "--team-size", "16", "--kill-limit", "50", "--time", "3", "--bot-skill", "2",
                                  "--no-bots", "--password-file", pwFile, "--seconds", "2.5", "--impair",
                                  "loss=5%,delay=20"},
                                 o, err))
        << err;
    EXPECT_EQ(o.port, 28000);
    EXPECT_STREQ(o.cfg.roomName, "Gece Odasi");
    EXPECT_EQ(o.cfg.mode, kModeFfa);
    EXPECT_EQ(o.cfg.map, 3);
    EXPECT_EQ(o.cfg.teamSize, 16);
    EXPECT_EQ(o.cfg.killLimit, 50);
    EXPECT_EQ(o.cfg.timeLimit, 180);
    EXPECT_EQ(o.cfg.botSkill, 2);
    EXPECT_FALSE(o.bots);
    EXPECT_EQ(o.password, "gizli sifre");
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_TRUE(o.impair);
    EXPECT_FLOAT_EQ(o.impairCfg.loss, 0.05f);
  }
  {
    // Battle royale plays the island whatever map is named.
    HostOptions o;
    std::string err;
    ASSERT_TRUE(ParseHostOptions({"--map", "vaha", "--mode", "br"}, o, err)) << err;
    EXPECT_EQ(o.cfg.map, 8);
  }
}

TEST(HostOptions, BadLinesSayWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  const Case cases[] = {
      {{"--port", "0"}, "--port"},          {{"--port", "70000"}, "--port"},
      {{"--port", "12x"}, "--port"},        {{"--port"}, "needs a value"},
      {{"--mode", "ctf"}, "--mode"},        {{"--map", "atlantis"}, "unknown map"},
      {{"--map", "ada"}, "battle royale"},  {{"--team-size", "17"}, "--team-size"},
      {{"--team-size", "0"}, "--team-size"}, {{"--time", "0"}, "--time"},
      {{"--bot-skill", "3"}, "--bot-skill"}, {{"--name", "\x01\x02"}, "--name"},
      {{"--password-file", "/nonexistent/pw"}, "password file"},
      {{"--seconds", "-1"}, "--seconds"},   {{"--impair", "loss=abc"}, "--impair"},
      {{"--frobnicate", "1"}, "unknown option"}, {{"stray"}, "unknown argument"},
  };
  for (const Case& c : cases) {
    HostOptions o;
    std::string err;
    EXPECT_FALSE(ParseHostOptions(c.args, o, err)) << c.args[0];
    EXPECT_TRUE(Contains(err, c.why)) << err;
  }
}

TEST(HostLog, WhatReachesTheTerminalCannotSteerIt) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Ali", "Ali"},
      {"Şehir ağı", "Şehir ağı"},             // letters stay
      {"A\x1b[2JB", "A?[2JB"},                // escape
      {"A\xc2\x9b" "31mB", "A?31mB"},         // the one-character control sequence introducer of UTF-8
      {"A\xc2\x85" "B", "A?B"},               // next line
      {"A\xc2\xa0" "B", "A\xc2\xa0" "B"},     // no-break space is text
      {"tab\there\x7f", "tab?here?"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.out) << c.in;
}

// ---- The room in-process -------------------------------------------------------------------

class DedicatedRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    logPath = TempPath("room.log");
    std::remove(logPath.c_str());
    ASSERT_TRUE(HostLogOpen(logPath));
    NetLogSetSink(HostLogLine);
    g_fakeClock = 500;
  }
  void TearDown() override {
    if (host) host->Stop();
    NetLogSetSink(nullptr);
    HostLogClose();
    g_fakeClock = -1;
  }

  void Open(HostOptions o) {
    o.port = 0;
    host.reset(new DedicatedHost(o));
    ASSERT_TRUE(host->Start());
    addr = MakeAddr(kLoopbackIp, host->session().hostSock.LocalPort());
  }

  void Frame(double dt = 1.0 / 60) {
    g_fakeClock += dt;
    host->Frame(g_fakeClock);
  }

  WireClient& Join(const char* name) {
    clients.emplace_back(new WireClient);
    WireClient& c = *clients.back();
    EXPECT_TRUE(c.Open(addr));
    c.SendConnect(name);
    for (int i = 0; i < 200 && !c.accepted; i++) {
      WireClient::Sleep(2);
      Frame();
      WireClient::Sleep(2);
      c.Pump();
    }
    EXPECT_TRUE(c.accepted);
    return c;
  }

  std::string Log() { return ReadFile(logPath); }

  std::string logPath;
  std::unique_ptr<DedicatedHost> host;
  Addr addr;
  std::vector<std::unique_ptr<WireClient>> clients;
};

TEST_F(DedicatedRoom, OperatorCommands) {
  HostOptions o;
  o.cfg.teamSize = 2;
  o.password = "kilit";
  Open(o);
  World& w = host->world();
  EXPECT_EQ(w.localId, -1);
  EXPECT_EQ(w.CountHumans(), 0);
  EXPECT_EQ(w.CountTeam(0, false) + w.CountTeam(1, false), 4);
  EXPECT_TRUE(Contains(Log(), "Kestrune: oda acildi: \"Kestrune Odasi\""));
  EXPECT_TRUE(Contains(Log(), "Dust, TDM, takim boyu 2, sifreli"));
  EXPECT_FALSE(Contains(Log(), "kilit"));  // the password never reaches the log

  clients.emplace_back(new WireClient);
  WireClient& c = *clients.back();
  ASSERT_TRUE(c.Open(addr));
  c.SendConnect("Ali", "kilit");
  for (int i = 0; i < 200 && !c.accepted; i++) {
    WireClient::Sleep(2);
    Frame();
    WireClient::Sleep(2);
    c.Pump();
  }
  ASSERT_TRUE(c.accepted);
  EXPECT_EQ(c.accept.hostId, 255);  // nobody is the host's own player
  c.SendChat("selam");
  WireClient::Sleep(2);
  Frame(0.5);

  EXPECT_TRUE(host->Command("status", g_fakeClock));
  EXPECT_TRUE(host->Command("  say   bakim 5 dakika sonra ", g_fakeClock));
  EXPECT_TRUE(host->Command("kick 31", g_fakeClock));
  EXPECT_TRUE(host->Command("kick x", g_fakeClock));
  EXPECT_TRUE(host->Command("dance", g_fakeClock));
  EXPECT_TRUE(host->Command("", g_fakeClock));
  EXPECT_TRUE(c.WaitFor([&] { return c.ChatCount("bakim 5 dakika sonra") >= 1; }, 1000));
  const std::string log = Log();
  for (const char* line :
       {"[net] Ali katildi (127.0.0.1) -> id", "Kestrune: sohbet: Ali: selam", "Kestrune: komut: status",
        "Kestrune: 1 insan, 3 bot; islemci", "Ali", "Kestrune: duyuru: bakim 5 dakika sonra",
        "Kestrune: 31 numarali bagli oyuncu yok", "Kestrune: kullanim: kick ID", "Kestrune: bilinmeyen komut 'dance'"})
    EXPECT_TRUE(Contains(log, line)) << line;

  // The next map: the player is told, let go, and the room opens again on Vaha, bans kept.
  host->session().banned.push_back(0x0A000001u);
  EXPECT_TRUE(host->Command("next", g_fakeClock));
  EXPECT_TRUE(c.WaitFor([&] { return c.closedCount == 3; }, 1000));
  EXPECT_EQ(c.ChatCount("Harita değişiyor: Vaha. Odaya yeniden katılın."), 1);
  EXPECT_EQ(w.cfg.map, 1);
  EXPECT_TRUE(host->session().hosting);
  EXPECT_TRUE(host->session().peers.empty());
  EXPECT_EQ(host->session().banned, std::vector<uint32_t>{0x0A000001u});
  EXPECT_NE(host->session().roomHash, 0u);
  EXPECT_TRUE(host->Command("next kale", g_fakeClock));
  EXPECT_EQ(w.cfg.map, 4);
  EXPECT_TRUE(host->Command("next ada", g_fakeClock));  // refused: not a room map
  EXPECT_EQ(w.cfg.map, 4);
  EXPECT_TRUE(Contains(Log(), "Kestrune: harita Kale (0 oyuncu"));

  EXPECT_FALSE(host->Command("QUIT", g_fakeClock));
}

TEST_F(DedicatedRoom, MatchResultsAndAHumansOnlyRoom) {
  HostOptions o;
  o.bots = false;
  o.cfg.mode = kModeFfa;
  Open(o);
  World& w = host->world();
  EXPECT_EQ(w.CountTeam(0, false) + w.CountTeam(1, false), 0);
  WireClient& a = Join("Ayse");
  WireClient& b = Join("Bora");
  EXPECT_EQ(w.CountTeam(0, false) + w.CountTeam(1, false), 2);  // still no bots
  w.players[b.accept.id].kills = 4;
  w.players[a.accept.id].kills = 1;
  w.timeLeft = 0.001f;
  Frame();
  const std::string log = Log();
  EXPECT_TRUE(Contains(log, "Kestrune: mac bitti (Dust, FFA): kazanan Bora (4 oldurme)"));
  EXPECT_TRUE(Contains(log, "Kestrune:   Ayse: 1 oldurme, 0 olum"));
  // The pause, then the next match.
  for (int i = 0; i < 60 * 12 && w.matchOver; i++) {
    if (i % 30 == 0) {
      a.SendInput(InputCmd{});
      b.SendInput(InputCmd{});
    }
    Frame();
  }
  EXPECT_FALSE(w.matchOver);
  EXPECT_TRUE(Contains(Log(), "Kestrune: yeni mac basladi (Dust, FFA)"));

  b.SendLeave();
  WireClient::Sleep(2);
  Frame();
  EXPECT_EQ(w.CountTeam(0, false) + w.CountTeam(1, false), 1);
}

// ---- The program ---------------------------------------------------------------------------

#ifndef _WIN32

// kestrune-host as a child of the test: its standard input is a pipe for commands, its
// output goes to a file, and with root it runs in a network namespace of its own.
class HostProcess {
 public:
  ~HostProcess() { Stop(SIGKILL); }

  bool Start(const std::vector<std::string>& options, bool ownNetns) {
    console = TempPath("console.txt");
    log = TempPath("host.log");
    std::remove(log.c_str());
    std::vector<std::string> argv = {KES_HOST_EXE, "--log", log};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(&a[0]);
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return false;
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(126);
      if (ownNetns && (unshare(CLONE_NEWNET) != 0 || !LoopbackUp())) _exit(126);
      dup2(fds[0], 0);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      close(fds[1]);
      execv(args[0], args.data());
      _exit(127);
    }
    close(fds[0]);
    if (out >= 0) close(out);
    in = fds[1];
    return pid > 0;
  }

  void Say(const std::string& line) {
    const std::string l = line + "\n";
    EXPECT_EQ(write(in, l.data(), l.size()), static_cast<ssize_t>(l.size()));
  }

  // Waits for a line of the log that contains text.
  bool WaitLog(const std::string& text, int ms) {
    const double end = WireClient::Wall() + ms / 1000.0;
    do {
      if (Contains(ReadFile(log), text)) return true;
      WireClient::Sleep(20);
    } while (WireClient::Wall() < end && ChildAlive(pid));
    return Contains(ReadFile(log), text);
  }

  // Sends the signal and reaps the child; its exit status (-1 if it was killed).
  int Stop(int sig) {
    if (pid <= 0) return -1;
    kill(pid, sig);
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; i++) WireClient::Sleep(10);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    pid = -1;
    if (in >= 0) close(in);
    in = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid = -1;
  int in = -1;
  std::string log, console;
};

// Runs fn where the child's network is: its namespace, or loopback of this machine.
void WithHostNetwork(const HostProcess& h, bool ownNetns, const std::function<void()>& fn) {
  if (ownNetns)
    ASSERT_TRUE(InNetnsOf(h.pid, fn));
  else
    fn();
}

// Plays for `seconds` of wall time: one input every 1/60 s, everything read as it comes.
void Play(WireClient& c, double seconds, std::vector<WireClient*> others = {}) {
  const double end = WireClient::Wall() + seconds;
  InputCmd cmd;
  cmd.forward = 1;
  while (WireClient::Wall() < end) {
    cmd.yaw += 0.01f;
    c.SendInput(cmd);
    c.Pump();
    for (WireClient* o : others) o->Pump();
    WireClient::Sleep(16);
  }
}

TEST(HostProgram, JoinPlayChatKickTimeOutAndStop) {
  const bool ownNetns = IsRoot();
  const uint16_t port = ownNetns ? 27015 : FreeUdpPort();
  const std::string pw = TempPath("room-pw");
  std::ofstream(pw) << "iki surec\n";
  HostProcess h;
  ASSERT_TRUE(h.Start({"--port", std::to_string(port), "--team-size", "2", "--name", "Iki Surec", "--password-file",
                       pw},
                      ownNetns));
  ASSERT_TRUE(h.WaitLog("oda acildi", 60000)) << ReadFile(h.console);

  WithHostNetwork(h, ownNetns, [&] {
    const Addr host = MakeAddr(kLoopbackIp, port);
    WireClient ali;
    ASSERT_TRUE(ali.Open(host));
    EXPECT_FALSE(ali.Join("Ali", "yanlis"));
    EXPECT_EQ(ali.reject.reason, kRejectPassword);
    ali.rejected = false;
    ASSERT_TRUE(ali.Join("Ali", "iki surec"));
    EXPECT_EQ(ali.accept.hostId, 255);
    EXPECT_EQ(ali.accept.map, 0);
    EXPECT_STREQ(ali.accept.roomName, "Iki Surec");
    const int me = ali.accept.id;

    // Play: the stream comes at full rate once the address is proven, and the player walks.
    ASSERT_TRUE(ali.WaitFor([&] { return ali.haveSnap; }, 2000));
    const Vec3 start = ali.snap.own.pos;
    const int before = ali.snapshots;
    Play(ali, 2.0);
    EXPECT_GE(ali.snapshots - before, 45);
    EXPECT_LE(ali.snapshots - before, 64);
    EXPECT_EQ(ali.unreadable, 0);
    EXPECT_GT(HLength(ali.snap.own.pos - start), 3.0f);
    EXPECT_EQ(ali.snap.own.id, me);
    EXPECT_EQ(ali.roster.hostId, 255);
    EXPECT_EQ(ali.roster.locked, 1);
    bool listed = false;
    for (int i = 0; i < ali.roster.count; i++) listed = listed || std::string(ali.roster.entries[i].name) == "Ali";
    EXPECT_TRUE(listed);

    // Chat: the line comes back from the host three times.
    ali.SendChat("selam");
    Play(ali, 0.6);
    EXPECT_EQ(ali.ChatCount("selam"), 3);

    // A second player joins and the operator kicks it.
    WireClient bora;
    ASSERT_TRUE(bora.Open(host));
    ASSERT_TRUE(bora.Join("Bora", "iki surec"));
    h.Say("kick " + std::to_string(bora.accept.id));
    Play(ali, 0.5, {&bora});
    EXPECT_EQ(bora.kickCount, 4);
    EXPECT_STREQ(bora.kick.text, "Odadan atıldın");
    EXPECT_GE(ali.ChatCount("Bora odadan atıldı"), 1);

    // A third goes silent: dropped after six seconds, and told so when it speaks again.
    WireClient sessiz;
    ASSERT_TRUE(sessiz.Open(host));
    ASSERT_TRUE(sessiz.Join("Sessiz", "iki surec"));
    Play(ali, 6.6);
    EXPECT_GE(ali.ChatCount("Sessiz bağlantısı koptu"), 1);
    sessiz.SendInput(InputCmd{});
    EXPECT_TRUE(sessiz.WaitFor([&] { return sessiz.kickCount >= 1; }, 1000));
    EXPECT_STREQ(sessiz.kick.text, "Bağlantı kayboldu");

    h.Say("status");
    Play(ali, 0.3);
    // SIGTERM: the room closes and tells the player.
    kill(h.pid, SIGTERM);
    EXPECT_TRUE(ali.WaitFor([&] { return ali.closedCount == 3; }, 3000));
  });
  EXPECT_EQ(h.Stop(SIGTERM), 0);

  const std::string log = ReadFile(h.log);
  for (const char* line :
       {"Kestrune: oda acildi: \"Iki Surec\", port", "[net] Ali katildi (127.0.0.1) -> id", "Kestrune: sohbet: Ali: selam",
        "Kestrune: komut: kick", "[net] Bora atildi", "[net] Sessiz zaman asimi", "Kestrune: 1 insan, 3 bot",
        "Kestrune: SIGTERM alindi", "Kestrune: oda kapandi, 1 oyuncuya haber verildi", "Kestrune: cikis"})
    EXPECT_TRUE(Contains(log, line)) << line << "\n" << log;
  EXPECT_FALSE(Contains(log, "iki surec"));
  // The console shows the same lines.
  EXPECT_TRUE(Contains(ReadFile(h.console), "[net] Bora atildi"));
}

TEST(HostProgram, PlaysThroughLossAndLatency) {
  const bool ownNetns = IsRoot();
  const uint16_t port = ownNetns ? 27015 : FreeUdpPort();
  HostProcess h;
  ASSERT_TRUE(h.Start({"--port", std::to_string(port), "--mode", "br", "--team-size", "3", "--impair",
                       "loss=10%,delay=30,jitter=10,seed=3"},
                      ownNetns));
  ASSERT_TRUE(h.WaitLog("oda acildi", 60000)) << ReadFile(h.console);

  WithHostNetwork(h, ownNetns, [&] {
    NetImpair bad;
    bad.loss = 0.1f;
    bad.delayMs = 30;
    bad.jitterMs = 10;
    bad.seed = 11;
    WireClient c;
    ASSERT_TRUE(c.Open(MakeAddr(kLoopbackIp, port), &bad));
    ASSERT_TRUE(c.Join("Uzakta", "", 5000));
    ASSERT_TRUE(c.WaitFor([&] { return c.haveSnap; }, 3000));
    const int snaps = c.snapshots, worlds = c.worlds, items = c.items;
    Play(c, 3.0);
    // About 30 a second less a fifth lost on the way there and back.
    EXPECT_GE(c.snapshots - snaps, 55);
    EXPECT_GE(c.worlds - worlds, 55);
    EXPECT_GE(c.items - items, 7);
    EXPECT_EQ(c.unreadable, 0);
    c.SendChat("duyan var mi");
    Play(c, 1.0);
    EXPECT_GE(c.ChatCount("duyan var mi"), 1);
    c.SendLeave();
    c.sock.Flush();
    Play(c, 0.3);
  });
  EXPECT_TRUE(h.WaitLog("[net] Uzakta ayrildi", 3000));
  EXPECT_EQ(h.Stop(SIGINT), 0);
  EXPECT_TRUE(Contains(ReadFile(h.log), "Kestrune: SIGINT alindi"));
}

#else

// The program's own cases stop it with SIGTERM and SIGINT and check that it says so; Windows
// has no such signals (a console's Ctrl-C reaches only processes that share it).
constexpr const char* kNoSignals = "stops the program with POSIX signals, which Windows does not have";
TEST(HostProgram, JoinPlayChatKickTimeOutAndStop) { GTEST_SKIP() << kNoSignals; }
TEST(HostProgram, PlaysThroughLossAndLatency) { GTEST_SKIP() << kNoSignals; }

#endif  // _WIN32

}  // namespace
