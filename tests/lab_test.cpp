// Finding and reaching rooms in a small network of the test's own: network namespaces that
// hold a home router and the machines behind it, wired with veth pairs, with no interface
// in the machine's own namespace, so nothing a test sends can leave the machine. Needs root
// (and iproute2's ip and util-linux's nsenter); without them every test here skips.
//
// Scenario (a): the dedicated host and a player on one home LAN (a bridge in the router):
// the player finds the room by broadcast discovery, joins it at the address the reply came
// from, and plays (inputs up, snapshots down).
// Scenario (b): router A forwards the room's port at the host's request (miniupnpd, UPnP IGD
// and NAT-PMP); the player joins at router A's public address and the mapped port.
// Scenario (c): host and player each behind a home router that maps nothing but keeps one
// public port per socket; the host publishes its room with its STUN address on the backend,
// the player asks the backend for a punch, the host's poll brings the request and its probes
// open router A, and the player's connect requests get through.
// Scenario (d): a host behind one home router and a player behind another whose NAT gives a
// new random port for every destination; the relay, on the internet, carries the game.
// Each prints the path used and the time to join.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lab_backend.h"
#include "online/cloud.h"
#include "online/rooms.h"
#include "gfx/models.h"
#include "net/discovery.h"
#include "net/nat.h"
#include "net/netlog.h"
#include "net/session.h"
#include "nettest.h"
#include "testutil.h"
#include "wireclient.h"

namespace {

uint32_t Ip(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
         static_cast<uint32_t>(d);
}

std::string LabMissing() {
  if (!IsRoot()) return "needs root for network namespaces";
  for (const char* p : {"ip", "nsenter", "nft"})
    if (Which(p).empty()) return std::string(p) + " is not installed (tools/dev.sh installs it)";
  return "";
}

// The lab's folder (wiring script, programs' logs) stays for a test that failed, with its
// path in the output; otherwise it goes.
void KeepLogsOnFailure(const std::string& dir) {
  if (dir.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::printf("[lab] logs kept in %s\n", dir.c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A home LAN: the router's namespace holds a bridge 192.168.1.1/24; each machine has eth0
// on it with 192.168.1.(10 + i) and its default route through the router. Every namespace
// is held by a sleeping child of the test, so they all go when the test ends, however it
// ends.
class HomeLan {
 public:
  ~HomeLan() {
    for (pid_t p : machines) StopChild(p);
    StopChild(router);
    KeepLogsOnFailure(dir);
  }

  // Empty when the LAN is up; otherwise why not.
  std::string Up(int count) {
    dir = TempDir("lab");
    router = Holder();
    if (router <= 0) return "could not make the router's namespace";
    std::string script = Base(router) + In(router, "ip link add br0 type bridge") + In(router, "ip link set br0 up") +
                         In(router, "ip addr add 192.168.1.1/24 dev br0") +
                         // Bridged broadcasts must not meet the firewall of the host kernel.
                         In(router, "sysctl -qw net.bridge.bridge-nf-call-iptables=0 2>/dev/null || true");
    for (int i = 0; i < count; i++) {
      const pid_t m = Holder();
      if (m <= 0) return "could not make a machine's namespace";
      machines.push_back(m);
      const std::string port = "lp" + std::to_string(i);
      script += Base(m);
      script += "ip link add eth0 netns " + std::to_string(m) + " type veth peer name " + port + " netns " +
                std::to_string(router) + "\n";
      script += In(router, "ip link set " + port + " master br0") + In(router, "ip link set " + port + " up");
      script += In(m, "ip addr add 192.168.1." + std::to_string(10 + i) + "/24 dev eth0") + In(m, "ip link set eth0 up") +
                In(m, "ip route add default via 192.168.1.1");
    }
    const std::string path = dir + "/wire.sh";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(("set -e\n" + script).c_str(), f);
      std::fclose(f);
    }
    if (std::system(("bash " + path + " >" + dir + "/wire.log 2>&1").c_str()) != 0)
      return "wiring failed: " + ReadFile(dir + "/wire.log");
    return "";
  }

  pid_t router = -1;
  std::vector<pid_t> machines;
  std::string dir;

 private:
  static pid_t Holder() { return SpawnChild({"/bin/sleep", "600"}, "", 0, true); }
  static std::string In(pid_t ns, const std::string& cmd) {
    return "nsenter -t " + std::to_string(ns) + " -n " + cmd + "\n";
  }
  static std::string Base(pid_t ns) {
    return In(ns, "ip link set lo up") +
           In(ns, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1");
  }
};

TEST(Lab, LanDiscoveryFindsTheRoomAndThePlayerPlays) {
  const std::string missing = LabMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  HomeLan lan;
  ASSERT_EQ(lan.Up(2), "");
  const pid_t hostNs = lan.machines[0], peerNs = lan.machines[1];
  const std::string log = lan.dir + "/host.log";
  const pid_t host = SpawnChild({KES_HOST_EXE, "--name", "Lab Odasi", "--mode", "ffa", "--map", "kale", "--seconds",
                                 "60", "--log", log},
                                lan.dir + "/host.out", hostNs);
  ASSERT_GT(host, 0);
  for (int i = 0; i < 500 && ReadFile(log).find("oda acildi") == std::string::npos; i++) SleepMs(20);
  ASSERT_NE(ReadFile(log).find("oda acildi"), std::string::npos) << ReadFile(lan.dir + "/host.out");

  // The player: everything from its own machine.
  bool entered = InNetnsOf(peerNs, [&] {
    // Its machine has one address on the LAN: requests go to 255.255.255.255, 192.168.1.255
    // and loopback.
    EXPECT_EQ(LocalIPv4s(), std::vector<uint32_t>{Ip(192, 168, 1, 11)});
    UdpSocket sock;
    ASSERT_TRUE(sock.Open(0, true));
    LanSearch search;
    const double t0 = WireClient::Wall();
    while (search.rooms.empty() && WireClient::Wall() - t0 < 5) {
      ASSERT_TRUE(DiscoveryPump(search, sock, NowSeconds()));
      SleepMs(5);
    }
    const double found = WireClient::Wall() - t0;
    ASSERT_EQ(search.rooms.size(), 1u) << "the room was not found on the LAN";
    const LanRoom room = search.rooms[0];
    EXPECT_EQ(room.addr.ip, Ip(192, 168, 1, 10));
    EXPECT_EQ(room.addr.port, kGamePort);
    EXPECT_STREQ(room.name, "Lab Odasi");
    EXPECT_EQ(room.mode, kModeFfa);
    EXPECT_FALSE(room.locked);
    EXPECT_LT(found, 1.0);

    // Joining from the list: the one direct address.
    WireClient c;
    ASSERT_TRUE(c.Open(room.addr));
    const double j0 = WireClient::Wall();
    ASSERT_TRUE(c.Join("Lab Oyuncu", "", 4000)) << "no accept from the room";
    const double joined = WireClient::Wall() - j0;
    std::printf("[lab] (a) one LAN: path LAN discovery, room found in %.0f ms, joined in %.0f ms\n", found * 1000,
                joined * 1000);
    InputCmd cmd;
    cmd.forward = 1;
    const int before = c.snapshots;
    double lastInput = 0;
    EXPECT_TRUE(c.WaitFor(
        [&] {
          // One input per simulation step, as the game sends them.
          if (WireClient::Wall() - lastInput >= 1.0 / 60) {
            lastInput = WireClient::Wall();
            c.SendInput(cmd);
          }
          return c.snapshots - before >= 20;
        },
        3000))
        << "the match does not stream to the player";
    c.SendLeave();
  });
  ASSERT_TRUE(entered);
  StopChild(host);
  EXPECT_NE(ReadFile(log).find("Lab Oyuncu"), std::string::npos) << ReadFile(log);
}

// ---- Two homes and the internet ------------------------------------------------------------

// inet    the internet: wanA 11.0.0.1/24 to router A, wanB 198.51.100.1/24 to router B, srv0
//         192.0.2.1/24 to the servers' machine
// srv     a public server: eth0 192.0.2.20/24 (the relay) and 192.0.2.10 (STUN). A machine of
//         its own, so that what it sends leaves from the address it was sent to.
// rA, rB  home routers: wan0 11.0.0.10/24 and 198.51.100.20/24, lan0 192.168.1.1/24 and
//         192.168.2.1/24; masquerade out of wan0, nothing from wan0 in unless it answers
//         something sent out. Router B's masquerade takes a policy: "" keeps ports where it
//         can, "fully-random" gives each new destination a new random port.
// host    192.168.1.10 behind A;  client  192.168.2.10 behind B
class TwoHomes {
 public:
  static constexpr uint32_t kRelayIp = 0xC0000214u;  // 192.0.2.20
  static constexpr uint32_t kStunIp = 0xC000020Au;   // 192.0.2.10
  static constexpr uint32_t kWanA = 0x0B00000Au;     // 11.0.0.10

  ~TwoHomes() {
    for (pid_t p : {client, host, rB, rA, srv, inet}) StopChild(p);
    KeepLogsOnFailure(dir);
  }

  std::string Up(const std::string& policyB) {
    dir = TempDir("lab2");
    for (pid_t* p : {&inet, &srv, &rA, &rB, &host, &client}) {
      *p = SpawnChild({"/bin/sleep", "600"}, "", 0, true);
      if (*p <= 0) return "could not make a namespace";
    }
    std::string sh = "set -e\n";
    auto in = [&](pid_t ns, const std::string& cmd) { sh += "nsenter -t " + std::to_string(ns) + " -n " + cmd + "\n"; };
    for (pid_t ns : {inet, srv, rA, rB, host, client}) {
      in(ns, "ip link set lo up");
      in(ns, "sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.default.rp_filter=0");
    }
    auto link = [&](const char* a, pid_t na, const char* b, pid_t nb) {
      sh += std::string("ip link add ") + a + " netns " + std::to_string(na) + " type veth peer name " + b + " netns " +
            std::to_string(nb) + "\n";
    };
    link("wanA", inet, "wan0", rA);
    link("wanB", inet, "wan0", rB);
    link("eth0", host, "lan0", rA);
    link("eth0", client, "lan0", rB);
    link("srv0", inet, "eth0", srv);
    in(inet, "ip addr add 11.0.0.1/24 dev wanA");
    in(inet, "ip addr add 198.51.100.1/24 dev wanB");
    in(inet, "ip addr add 192.0.2.1/24 dev srv0");
    in(inet, "ip link set srv0 up");
    in(inet, "ip link set wanA up");
    in(inet, "ip link set wanB up");
    in(inet, "sysctl -qw net.ipv4.ip_forward=1");
    const struct {
      pid_t ns;
      const char* wan;
      const char* lan;
      const char* gw;
      std::string policy;
    } routers[] = {{rA, "11.0.0.10/24", "192.168.1.1/24", "11.0.0.1", ""},
                   {rB, "198.51.100.20/24", "192.168.2.1/24", "198.51.100.1", policyB}};
    for (const auto& r : routers) {
      in(r.ns, std::string("ip addr add ") + r.wan + " dev wan0");
      in(r.ns, std::string("ip addr add ") + r.lan + " dev lan0");
      in(r.ns, "ip link set wan0 up");
      in(r.ns, "ip link set lan0 up");
      in(r.ns, std::string("ip route add default via ") + r.gw);
      in(r.ns, "sysctl -qw net.ipv4.ip_forward=1");
      const std::string rules =
          "table inet filter {\n"
          " chain input { type filter hook input priority filter; policy accept;\n"
          "  iifname \"wan0\" ct state established,related accept\n  iifname \"wan0\" drop\n }\n"
          " chain forward { type filter hook forward priority filter; policy drop;\n"
          "  ct state established,related accept\n  iifname \"lan0\" oifname \"wan0\" accept\n"
          "  jump miniupnpd\n }\n"
          " chain miniupnpd {\n }\n"
          " chain prerouting { type nat hook prerouting priority dstnat; policy accept;\n"
          "  jump prerouting_miniupnpd\n }\n"
          " chain postrouting { type nat hook postrouting priority srcnat; policy accept;\n"
          "  jump postrouting_miniupnpd\n"
          "  oifname \"wan0\" masquerade " + r.policy + "\n }\n"
          // The chains a port-mapping daemon on the router fills (tools/netlab.sh miniupnpd-conf).
          " chain prerouting_miniupnpd {\n }\n chain postrouting_miniupnpd {\n }\n}\n";
      const std::string file = dir + "/rules" + std::to_string(r.ns) + ".nft";
      if (FILE* f = std::fopen(file.c_str(), "w")) {
        std::fputs(rules.c_str(), f);
        std::fclose(f);
      }
      in(r.ns, "nft -f " + file);
    }
    in(srv, "ip addr add 192.0.2.20/24 dev eth0");
    in(srv, "ip addr add 192.0.2.10/24 dev eth0");
    in(srv, "ip link set eth0 up");
    in(srv, "ip route add default via 192.0.2.1");
    for (pid_t ns : {host, client}) {
      const std::string me = ns == host ? "192.168.1.10/24" : "192.168.2.10/24";
      const std::string gw = ns == host ? "192.168.1.1" : "192.168.2.1";
      in(ns, "ip addr add " + me + " dev eth0");
      in(ns, "ip link set eth0 up");
      in(ns, "ip route add default via " + gw);
    }
    const std::string path = dir + "/wire.sh";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(sh.c_str(), f);
      std::fclose(f);
    }
    if (std::system(("bash " + path + " >" + dir + "/wire.log 2>&1").c_str()) != 0)
      return "wiring failed: " + ReadFile(dir + "/wire.log");
    return "";
  }

  pid_t inet = -1, srv = -1, rA = -1, rB = -1, host = -1, client = -1;
  std::string dir;
};

// The in-process host of the two-homes scenarios: a room on port 27015 behind router A.
class LabRoom : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_GT(LoadAllModels("no-models-folder"), 0); }
  void SetUp() override {
    const std::string missing = LabMissing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    NetLogSetSink([](int, const char*) {});
  }
  void TearDown() override {
    if (session.hosting) session.StopHost(world);
    NetLogSetSink(nullptr);
  }
  void OpenRoom(pid_t ns) {
    GameConfig cfg;
    cfg.mode = kModeTdm;
    cfg.teamSize = 3;
    std::strcpy(cfg.roomName, "Lab Odasi");
    world.Init(cfg, 11);
    world.localId = world.AddHuman("Host", 0);
    world.BalanceBots();
    session.port = kGamePort;
    // The socket is made inside the host's namespace and stays there.
    ASSERT_TRUE(InNetnsOf(ns, [&] { ASSERT_TRUE(session.StartHost(world)) << session.lastError; }));
  }
  World world;
  NetSession session;
};

// The player plays for a moment: inputs at 60 Hz until 20 snapshots have come.
bool Plays(WireClient& c) {
  InputCmd cmd;
  cmd.forward = 1;
  const int before = c.snapshots;
  double lastInput = 0;
  return c.WaitFor(
      [&] {
        if (WireClient::Wall() - lastInput >= 1.0 / 60) {
          lastInput = WireClient::Wall();
          c.SendInput(cmd);
        }
        return c.snapshots - before >= 20;
      },
      3000);
}

TEST_F(LabRoom, RelayCarriesTheGameWhenThePlayersRouterRandomisesPorts) {
  TwoHomes lab;
  ASSERT_EQ(lab.Up("fully-random"), "");
  const std::string relayLog = lab.dir + "/relay.log";
  const pid_t relay = SpawnChild({KES_RELAY_EXE, "--port", "27099", "--stats", "0"}, relayLog, lab.srv);
  ASSERT_GT(relay, 0);
  for (int i = 0; i < 250 && ReadFile(relayLog).find("listening on UDP port") == std::string::npos; i++) SleepMs(20);
  ASSERT_NE(ReadFile(relayLog).find("listening on UDP port"), std::string::npos) << ReadFile(relayLog);

  // The player's router really does give each destination a port of its own: one socket
  // seen by two servers comes from two ports.
  UdpSocket seenA, seenB;
  ASSERT_TRUE(InNetnsOf(lab.srv, [&] {
    ASSERT_TRUE(seenA.Open(5000, false));
    ASSERT_TRUE(seenB.Open(5001, false));
  }));
  ASSERT_TRUE(InNetnsOf(lab.client, [&] {
    UdpSocket s;
    ASSERT_TRUE(s.Open(0, false));
    s.Send(MakeAddr(TwoHomes::kRelayIp, 5000), "a", 1);
    s.Send(MakeAddr(TwoHomes::kRelayIp, 5001), "b", 1);
  }));
  Addr fromA, fromB;
  char buf[8];
  ASSERT_EQ(RecvWait(seenA, fromA, buf, sizeof buf, 2000), 1);
  ASSERT_EQ(RecvWait(seenB, fromB, buf, sizeof buf, 2000), 1);
  EXPECT_EQ(fromA.ip, 0xC6336414u);  // 198.51.100.20, router B
  EXPECT_NE(fromA.port, fromB.port) << "router B kept one port for two destinations";

  OpenRoom(lab.host);
  const uint32_t rid = 0x2468ACE1u;
  session.HostSetRelay(MakeAddr(TwoHomes::kRelayIp, kRelayPort), rid);

  std::atomic<bool> done{false};
  bool directAnswered = true, joined = false, played = false;
  double joinMs = 0;
  std::thread player([&] {
    InNetnsOf(lab.client, [&] {
      // The room's public address: router A forwards nothing, so no answer.
      WireClient direct;
      if (direct.Open(MakeAddr(TwoHomes::kWanA, kGamePort))) directAnswered = direct.Join("Lab Oyuncu", "", 1500);
      // Through the relay: frames of kind 2 for room rid, answers unframed from the relay.
      Addr viaRelay = MakeAddr(TwoHomes::kRelayIp, kRelayPort);
      viaRelay.via = 2;
      viaRelay.relayId = rid;
      WireClient c;
      if (!c.Open(viaRelay)) return;
      const double t0 = WireClient::Wall();
      joined = c.Join("Lab Oyuncu", "", 4000);
      joinMs = (WireClient::Wall() - t0) * 1000;
      if (joined) played = Plays(c);
      c.SendLeave();
    });
    done = true;
  });
  // The room, pumped here; how the host saw its player, while it was there.
  Addr seenAs;
  for (const double end = WireClient::Wall() + 20; !done && WireClient::Wall() < end; SleepMs(2)) {
    session.HostPump(world, NowSeconds());
    if (session.peers.size() == 1) seenAs = session.peers[0].addr;
  }
  player.join();
  for (const double end = WireClient::Wall() + 0.3; WireClient::Wall() < end; SleepMs(2))
    session.HostPump(world, NowSeconds());
  std::printf("[lab] (d) random ports behind the player's router: path relay, joined in %.0f ms\n", joinMs);
  EXPECT_FALSE(directAnswered) << "the host's router let a stranger in";
  EXPECT_TRUE(joined) << ReadFile(relayLog);
  EXPECT_TRUE(played);
  EXPECT_EQ(seenAs.ip, TwoHomes::kRelayIp);
  EXPECT_EQ(seenAs.via, 4) << "the host sees the player as a relay client";
  EXPECT_NE(seenAs.relayId, 0u);
  EXPECT_EQ(session.peers.size(), 0u) << "the player's leave came through the relay too";
  StopChild(relay);
}

// The backend's HTTP is reached from the machine's own namespace (the calls' worker threads
// are born there); what crosses the routers is the game's UDP, STUN and the probes.
TEST_F(LabRoom, HolePunchingThroughTwoRoutersWithTheBackendAsGoBetween) {
  const std::string turnserver = Which("turnserver");
  if (turnserver.empty()) GTEST_SKIP() << "turnserver is not installed (tools/dev.sh installs coturn)";
  LabBackend backend;
  const std::string why = backend.Start();
  if (why.rfind("skip: ", 0) == 0) GTEST_SKIP() << why;
  ASSERT_EQ(why, "");
  TwoHomes lab;
  ASSERT_EQ(lab.Up(""), "");
  const pid_t stun = SpawnChild({turnserver, "-n", "--stun-only", "--listening-ip", "192.0.2.10", "--listening-port",
                                 "3478", "--no-tls", "--no-dtls", "--no-cli", "--log-file", "stdout", "--simple-log",
                                 "--pidfile", lab.dir + "/turnserver.pid", "--userdb", lab.dir + "/turndb"},
                                lab.dir + "/turnserver.log", lab.srv);
  ASSERT_GT(stun, 0);
  Cloud hostCloud, playerCloud;
  ASSERT_TRUE(backend.SignUp(hostCloud, "Lab_Ev")) << hostCloud.msg;
  ASSERT_TRUE(backend.SignUp(playerCloud, "Lab_Oyuncu")) << playerCloud.msg;

  // The host publishes: its public address from STUN through router A.
  OpenRoom(lab.host);
  StunSetServers({{"192.0.2.10", 3478}});
  std::string msg;
  for (int i = 0; i < 20 && msg != kRoomMsgPublished; i++) {  // until the STUN server listens
    msg = PublishOnline(hostCloud, session, world, "", false);
    if (msg != kRoomMsgPublished) SleepMs(100);
  }
  StunSetServers({});
  ASSERT_EQ(msg, "Oda internette yayında") << ReadFile(lab.dir + "/turnserver.log");
  ASSERT_TRUE(LabPumpUntil(hostCloud, [] { return CloudCallsRunning() == 0; }));

  // The player finds it on the list, at router A's address and the room's own port.
  playerCloud.RefreshRooms();
  ASSERT_TRUE(LabPumpUntil(playerCloud, [&] { return !playerCloud.roomsBusy; }));
  ASSERT_EQ(playerCloud.rooms.size(), 1u) << playerCloud.roomsMsg;
  const OnlineRoom room = playerCloud.rooms[0];
  EXPECT_EQ(room.pub.ip, TwoHomes::kWanA);
  EXPECT_EQ(room.pub.port, kGamePort);

  // Its own public address, with STUN on the socket it will join from.
  WireClient c;
  ASSERT_TRUE(InNetnsOf(lab.client, [&] { ASSERT_TRUE(c.Open(room.pub)); }));
  const Addr stunAddr = MakeAddr(TwoHomes::kStunIp, 3478);
  Addr me;
  ASSERT_TRUE(StunQuery(c.sock, me, kRoomStunTimeoutMs, &stunAddr));
  EXPECT_EQ(me.ip, 0xC6336414u);  // 198.51.100.20, router B

  // One frame of everything: the host's room and its poll, the clouds, the player.
  double lastAsk = -1;
  auto frame = [&] {
    const double now = NowSeconds();
    session.HostPump(world, now);
    RoomHostFrame(hostCloud, session, world, now);
    hostCloud.Pump();
    playerCloud.Pump();
    if (!c.accepted && WireClient::Wall() - lastAsk >= 0.3) {
      lastAsk = WireClient::Wall();
      c.SendConnect("Lab Oyuncu");
    }
    c.Pump();
    SleepMs(2);
  };
  // Without a punch request router A lets nothing in.
  for (double end = WireClient::Wall() + 1.5; WireClient::Wall() < end;) frame();
  EXPECT_FALSE(c.accepted) << "router A let a stranger in";

  const double t0 = WireClient::Wall();
  playerCloud.SendPunch(room.id, me);
  while (!c.accepted && WireClient::Wall() - t0 < 10) frame();
  const double joinMs = (WireClient::Wall() - t0) * 1000;
  std::printf("[lab] (c) no port mapping, one port per socket on both routers: path hole punching, joined %.0f ms "
              "after the punch request\n",
              joinMs);
  ASSERT_TRUE(c.accepted);
  ASSERT_EQ(session.peers.size(), 1u);
  EXPECT_EQ(session.peers[0].addr.ip, 0xC6336414u) << "the host sees the player at router B";
  EXPECT_EQ(session.peers[0].addr.via, 0);

  InputCmd cmd;
  cmd.forward = 1;
  const int before = c.snapshots;
  double lastInput = 0;
  for (double end = WireClient::Wall() + 3; WireClient::Wall() < end && c.snapshots - before < 20;) {
    if (WireClient::Wall() - lastInput >= 1.0 / 60) {
      lastInput = WireClient::Wall();
      c.SendInput(cmd);
    }
    frame();
  }
  EXPECT_GE(c.snapshots - before, 20) << "the match does not stream to the player";
  c.SendLeave();
  hostCloud.RoomClose();
  StopChild(stun);
}

TEST_F(LabRoom, ThePlayerJoinsAtThePortTheHostsRouterMapped) {
  const std::string daemon = Which("miniupnpd");
  if (daemon.empty()) GTEST_SKIP() << "miniupnpd is not installed (tools/dev.sh installs it)";
  TwoHomes lab;
  ASSERT_EQ(lab.Up(""), "");
  const std::string conf = lab.dir + "/miniupnpd.conf";
  ASSERT_EQ(std::system(("bash " + std::string(KES_SOURCE_DIR) + "/tools/netlab.sh miniupnpd-conf " + lab.dir +
                         " both >" + conf)
                            .c_str()),
            0);
  const std::string daemonLog = lab.dir + "/miniupnpd.log";
  const pid_t upnp = SpawnChild({daemon, "-d", "-f", conf, "-P", lab.dir + "/miniupnpd.pid"}, daemonLog, lab.rA);
  ASSERT_GT(upnp, 0);
  for (int i = 0; i < 250 && ReadFile(daemonLog).find("Listening for NAT-PMP") == std::string::npos; i++) SleepMs(20);

  OpenRoom(lab.host);
  // The mapping's worker, and later its clean-up, are born in the host's namespace: they talk
  // to the lab's router and to nothing else.
  struct Mapping {
    pid_t ns;
    ~Mapping() {
      InNetnsOf(ns, [] { NatMapStop(); });
      NatMapShutdown(8000);
      NatMapConfigure(NatConfig());
    }
  } mapping{lab.host};
  InNetnsOf(lab.host, [] {
    NatMapConfigure(NatConfig());
    NatMapStart(kGamePort);
  });
  NatStatus st;
  const double m0 = WireClient::Wall();
  for (; WireClient::Wall() - m0 < 15; SleepMs(20)) {
    session.HostPump(world, NowSeconds());
    st = NatMapGet();
    if (st.state == kNatMapped || st.state == kNatFailed) break;
  }
  ASSERT_EQ(st.state, kNatMapped) << st.message << "\n" << ReadFile(daemonLog);
  EXPECT_EQ(st.extIp, TwoHomes::kWanA);
  EXPECT_EQ(st.extPort, kGamePort);

  WireClient c;
  ASSERT_TRUE(InNetnsOf(lab.client, [&] { ASSERT_TRUE(c.Open(MakeAddr(st.extIp, st.extPort))); }));
  double lastAsk = -1;
  const double t0 = WireClient::Wall();
  while (!c.accepted && WireClient::Wall() - t0 < 4) {
    session.HostPump(world, NowSeconds());
    if (WireClient::Wall() - lastAsk >= 0.3) {
      lastAsk = WireClient::Wall();
      c.SendConnect("Lab Oyuncu");
    }
    c.Pump();
    SleepMs(2);
  }
  std::printf("[lab] (b) port mapped by router A (%s): path public address, joined in %.0f ms\n", st.message.c_str(),
              (WireClient::Wall() - t0) * 1000);
  ASSERT_TRUE(c.accepted);
  ASSERT_EQ(session.peers.size(), 1u);
  EXPECT_EQ(session.peers[0].addr.ip, 0xC6336414u) << "the host sees the player at router B";
  c.SendLeave();
  session.HostPump(world, NowSeconds());
}

}  // namespace
