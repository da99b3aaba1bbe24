// Finding and reaching rooms in a small network of the test's own: network namespaces that
// hold a home router and the machines behind it, wired with veth pairs, with no interface
// in the machine's own namespace, so nothing a test sends can leave the machine. Needs root
// (and iproute2's ip and util-linux's nsenter); without them every test here skips.
//
// Scenario (a): the dedicated host and a player on one home LAN (a bridge in the router):
// the player finds the room by broadcast discovery, joins it at the address the reply came
// from, and plays (inputs up, snapshots down). Prints the path used and the time to join.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/discovery.h"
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
  for (const char* p : {"ip", "nsenter"})
    if (Which(p).empty()) return std::string(p) + " is not installed (tools/dev.sh installs it)";
  return "";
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

}  // namespace
