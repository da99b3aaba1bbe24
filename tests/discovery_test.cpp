// Tests of LAN discovery's searching side: where requests go, which replies count, the list's
// cap and ageing, and two real rooms on one machine found within a second and lost 4 s after
// one of them closes.
#include "net/discovery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "net/netlog.h"
#include "net/session.h"
#include "nettest.h"

namespace {

uint32_t Ip(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
         static_cast<uint32_t>(d);
}

std::string Show(const std::vector<Addr>& v) {
  std::string s;
  for (const Addr& a : v) s += IpToString(a.ip) + ":" + std::to_string(a.port) + " ";
  return s;
}

std::vector<Addr> At(std::initializer_list<uint32_t> ips, std::initializer_list<int> ports) {
  std::vector<Addr> out;
  for (uint32_t ip : ips)
    for (int p : ports) out.push_back(MakeAddr(ip, static_cast<uint16_t>(p)));
  return out;
}

TEST(DiscoveryTargets, Table) {
  const uint32_t bcast = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    std::vector<uint32_t> locals;
    int port;
    bool broadcast;
    std::vector<Addr> want;
  };
  const std::vector<Case> cases = {
      {"two interfaces", {Ip(192, 168, 1, 20), Ip(10, 0, 0, 7)}, 27015, true,
       At({bcast, Ip(192, 168, 1, 255), Ip(10, 0, 0, 255), kLoopbackIp}, {27015, 27016, 27017, 27018})},
      {"no interface but loopback", {}, 27015, true, At({bcast, kLoopbackIp}, {27015, 27016, 27017, 27018})},
      {"two addresses in one /24, a loopback and a zero", {Ip(192, 168, 1, 20), Ip(192, 168, 1, 21), Ip(127, 0, 1, 1), 0},
       27015, true, At({bcast, Ip(192, 168, 1, 255), kLoopbackIp}, {27015, 27016, 27017, 27018})},
      {"ports stop at 65535", {}, 65534, true, At({bcast, kLoopbackIp}, {65534, 65535})},
      {"no broadcast", {Ip(192, 168, 1, 20)}, 27015, false, At({kLoopbackIp}, {27015, 27016, 27017, 27018})},
      {"no port", {Ip(192, 168, 1, 20)}, 0, true, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Addr> got = DiscoveryTargets(c.locals, static_cast<uint16_t>(c.port), c.broadcast);
    EXPECT_EQ(Show(got), Show(c.want)) << c.what;
  }
}

// A search that has sent real requests (to loopback only) and builds replies to them.
class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    s.broadcast = false;
    // Nobody listens there: the requests go nowhere, the replies are made by hand.
    s.port = 9;
    ASSERT_TRUE(sock.Open(0, false));
  }

  // Sends the request of time t and returns its clock bytes.
  std::vector<uint8_t> Ask(double t) {
    EXPECT_TRUE(DiscoverySend(s, sock, t));
    const int last = (s.clockNext + kDiscoveryEcho - 1) % kDiscoveryEcho;
    return std::vector<uint8_t>(s.clocks[last], s.clocks[last] + 8);
  }

  static MsgDiscoverReply Reply(const std::vector<uint8_t>& clock) {
    MsgDiscoverReply m;
    std::memcpy(m.clock, clock.data(), 8);
    std::strcpy(m.roomName, "Gece Odasi");
    m.humans = 2;
    m.players = 10;
    m.capacity = 32;
    m.killLimit = 30;
    m.map = 4;
    m.mode = 1;
    m.locked = true;
    return m;
  }

  bool Take(const MsgDiscoverReply& m, const Addr& from, double now) {
    BufW w;
    WriteDiscoverReply(w, m);
    return DiscoveryTakeReply(s, from, w.data, w.len, now);
  }

  LanSearch s;
  UdpSocket sock;
  const Addr hostA = MakeAddr(Ip(192, 168, 1, 30), 27015);
  const Addr hostB = MakeAddr(Ip(192, 168, 1, 30), 27016);
};

TEST_F(Search, RepliesFillTheListWithTheirPing) {
  // One request a second at most; the first goes out at once even at clock 0.
  const std::vector<uint8_t> c0 = Ask(0.0);
  EXPECT_FALSE(DiscoverySend(s, sock, 0.99));
  ASSERT_TRUE(Take(Reply(c0), hostA, 0.150));
  ASSERT_EQ(s.rooms.size(), 1u);
  const LanRoom& r = s.rooms[0];
  EXPECT_NEAR(r.pingMs, 150.0f, 0.01f);
  EXPECT_STREQ(r.name, "Gece Odasi");
  EXPECT_EQ(r.humans, 2);
  EXPECT_EQ(r.players, 10);
  EXPECT_EQ(r.capacity, 32);
  EXPECT_EQ(r.killLimit, 30);
  EXPECT_EQ(r.map, 4);
  EXPECT_EQ(r.mode, 1);
  EXPECT_TRUE(r.locked);
  EXPECT_DOUBLE_EQ(r.lastSeen, 0.150);

  // The same host on another port is another room; the same source again updates its room,
  // in place, with the ping of the request it answered.
  const std::vector<uint8_t> c1 = Ask(1.0);
  ASSERT_TRUE(Take(Reply(c1), hostB, 1.020));
  MsgDiscoverReply again = Reply(c1);
  again.humans = 3;
  ASSERT_TRUE(Take(again, hostA, 1.040));
  ASSERT_EQ(s.rooms.size(), 2u);
  EXPECT_TRUE(SameEndpoint(s.rooms[0].addr, hostA));
  EXPECT_TRUE(SameEndpoint(s.rooms[1].addr, hostB));
  EXPECT_EQ(s.rooms[0].humans, 3);
  EXPECT_NEAR(s.rooms[0].pingMs, 40.0f, 0.01f);
}

TEST_F(Search, RepliesThatWereNotAskedForOrBreakARangeAreDropped) {
  const std::vector<uint8_t> c = Ask(5.0);
  struct Case {
    const char* what;
    void (*edit)(MsgDiscoverReply&);
  };
  const Case cases[] = {
      {"a clock never sent", [](MsgDiscoverReply& m) { m.clock[0] ^= 1; }},
      {"map 9", [](MsgDiscoverReply& m) { m.map = 9; }},
      {"map 255", [](MsgDiscoverReply& m) { m.map = 255; }},
      {"mode 4", [](MsgDiscoverReply& m) { m.mode = 4; }},
      {"capacity 33", [](MsgDiscoverReply& m) { m.capacity = 33; }},
      {"capacity 0", [](MsgDiscoverReply& m) { m.capacity = 0; }},
      {"more players than places", [](MsgDiscoverReply& m) { m.players = 33; }},
      {"more humans than players", [](MsgDiscoverReply& m) { m.humans = 11; }},
  };
  for (const Case& k : cases) {
    MsgDiscoverReply m = Reply(c);
    k.edit(m);
    EXPECT_FALSE(Take(m, hostA, 5.1)) << k.what;
  }
  EXPECT_TRUE(s.rooms.empty());
  EXPECT_EQ(s.dropped, static_cast<uint32_t>(sizeof cases / sizeof cases[0]));

  // Not a reply at all, a reply cut short, a request, a relayed sender, no sender.
  BufW w;
  WriteDiscoverReply(w, Reply(c));
  EXPECT_FALSE(DiscoveryTakeReply(s, hostA, w.data, w.len - 1, 5.1));
  EXPECT_FALSE(DiscoveryTakeReply(s, hostA, reinterpret_cast<const uint8_t*>("PNCH"), 4, 5.1));
  BufW q;
  WriteDiscover(q, 5.0);
  EXPECT_FALSE(DiscoveryTakeReply(s, hostA, q.data, q.len, 5.1));
  Addr relayed = hostA;
  relayed.via = 4;
  relayed.relayId = 9;
  EXPECT_FALSE(DiscoveryTakeReply(s, relayed, w.data, w.len, 5.1));
  EXPECT_FALSE(DiscoveryTakeReply(s, Addr{}, w.data, w.len, 5.1));
  EXPECT_TRUE(s.rooms.empty());

  // The boundaries themselves are fine.
  MsgDiscoverReply edge = Reply(c);
  edge.map = 8;
  edge.mode = 3;
  edge.capacity = edge.players = edge.humans = 32;
  EXPECT_TRUE(Take(edge, hostA, 5.1));
}

TEST_F(Search, OnlyTheLastSixRequestsMayBeEchoedAndStoppingForgetsThem) {
  std::vector<std::vector<uint8_t>> clocks;
  for (int i = 0; i < 7; i++) clocks.push_back(Ask(10.0 + i));
  EXPECT_FALSE(Take(Reply(clocks[0]), hostA, 16.5));
  EXPECT_TRUE(Take(Reply(clocks[1]), hostA, 16.5));
  EXPECT_NEAR(s.rooms[0].pingMs, 5500.0f, 0.5f);

  DiscoveryStop(s);
  EXPECT_TRUE(s.rooms.empty());
  EXPECT_FALSE(Take(Reply(clocks[6]), hostA, 16.6));
  // After a stop the next pump's request goes out at once.
  EXPECT_TRUE(DiscoverySend(s, sock, 16.7));
}

TEST_F(Search, TheListHoldsSixtyFourRoomsAndForgetsSilentOnes) {
  const std::vector<uint8_t> c = Ask(20.0);
  for (int i = 0; i < 70; i++) {
    const bool took = Take(Reply(c), MakeAddr(Ip(10, 0, 1, i + 1), 27015), 20.01 + 0.01 * i);
    EXPECT_EQ(took, i < kLanRoomsMax) << i;
  }
  ASSERT_EQ(s.rooms.size(), static_cast<size_t>(kLanRoomsMax));
  // A full list still takes news from rooms it holds.
  const std::vector<uint8_t> c2 = Ask(22.0);
  MsgDiscoverReply m = Reply(c2);
  m.humans = 7;
  EXPECT_TRUE(Take(m, MakeAddr(Ip(10, 0, 1, 5), 27015), 22.5));
  EXPECT_EQ(s.rooms[4].humans, 7);

  // Seen at 20.01 + 0.01 i (room 4 again at 22.5). Silent 4 s: kept; more than 4 s: gone.
  DiscoveryAge(s, 24.015);
  EXPECT_EQ(s.rooms.size(), static_cast<size_t>(kLanRoomsMax) - 1);  // the first, 4.005 s silent
  // Rooms 0..49 are more than 4 s silent at 24.505, all but room 4.
  DiscoveryAge(s, 24.505);
  ASSERT_EQ(s.rooms.size(), static_cast<size_t>(kLanRoomsMax) - 49);
  DiscoveryAge(s, 26.0);
  ASSERT_EQ(s.rooms.size(), 1u);
  EXPECT_EQ(s.rooms[0].addr.ip, Ip(10, 0, 1, 5));
  DiscoveryAge(s, 26.6);
  EXPECT_TRUE(s.rooms.empty());
  // Room 4 out, another comes in: the places are free again.
  const std::vector<uint8_t> c3 = Ask(27.0);
  EXPECT_TRUE(Take(Reply(c3), MakeAddr(Ip(10, 0, 1, 99), 27015), 27.01));
}

// Two real rooms on one machine, on neighbouring ports, and the searcher pumped as the LAN
// screen pumps it. In a network namespace of its own when we are root (so broadcasting is
// allowed, and the rooms sit on the game's own ports 27015 and 27016); otherwise on two free
// loopback ports with broadcasting off.
class TwoRooms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_GT(LoadAllModels("no-models-folder"), 0); }
  void SetUp() override { NetLogSetSink([](int, const char*) {}); }
  void TearDown() override { NetLogSetSink(nullptr); }
};

void OpenRoom(World& w, NetSession& s, const char* name, uint16_t port) {
  GameConfig cfg;
  cfg.mode = kModeFfa;
  cfg.map = 2;
  cfg.teamSize = 4;
  std::strncpy(cfg.roomName, name, sizeof cfg.roomName - 1);
  w.Init(cfg, 5);
  w.localId = w.AddHuman("Host", 0);
  w.BalanceBots();
  s.port = port;
  ASSERT_TRUE(s.StartHost(w)) << s.lastError;
}

// Two free neighbouring ports on loopback.
uint16_t FreePortPair() {
  for (int base = 41000 + (getpid() % 400) * 20; base < 65000; base += 2) {
    UdpSocket a, b;
    if (a.Open(static_cast<uint16_t>(base), false) && b.Open(static_cast<uint16_t>(base + 1), false))
      return static_cast<uint16_t>(base);
  }
  return 0;
}

void RunTwoRooms(bool broadcast, uint16_t base) {
  World wa, wb;
  NetSession ha, hb;
  OpenRoom(wa, ha, "Oda A", base);
  OpenRoom(wb, hb, "Oda B", static_cast<uint16_t>(base + 1));
  LanSearch s;
  s.port = base;
  s.broadcast = broadcast;
  UdpSocket sock;

  const double t0 = NowSeconds();
  double bothAt = -1, goneAt = -1, closedAt = -1;
  while (NowSeconds() - t0 < 8.0) {
    const double now = NowSeconds();
    ha.HostPump(wa, now);
    if (hb.hosting) hb.HostPump(wb, now);
    ASSERT_TRUE(DiscoveryPump(s, sock, now));
    if (bothAt < 0 && s.rooms.size() == 2) {
      bothAt = now - t0;
      // The second room closes as soon as both are listed.
      hb.StopHost(wb);
      closedAt = now;
    }
    if (closedAt > 0 && s.rooms.size() == 1) {
      goneAt = now - closedAt;
      break;
    }
    SleepMs(10);
  }
  ASSERT_GE(bothAt, 0) << "the two rooms never appeared";
  std::printf("[discovery] both rooms listed after %.0f ms; the closed one gone %.2f s after it closed\n",
              bothAt * 1000, goneAt);
  EXPECT_LT(bothAt, 1.0);
  ASSERT_GT(goneAt, 0) << "the closed room stayed listed";
  EXPECT_GT(goneAt, kLanRoomTimeout - kDiscoveryInterval);
  EXPECT_LT(goneAt, kLanRoomTimeout + kDiscoveryInterval + 0.5);
  ASSERT_EQ(s.rooms.size(), 1u);
  EXPECT_STREQ(s.rooms[0].name, "Oda A");
  EXPECT_EQ(s.rooms[0].addr.ip, kLoopbackIp);
  EXPECT_EQ(s.rooms[0].addr.port, base);
  EXPECT_EQ(s.rooms[0].map, 2);
  EXPECT_EQ(s.rooms[0].mode, kModeFfa);
  EXPECT_FALSE(s.rooms[0].locked);
  EXPECT_GE(s.rooms[0].humans, 1);
  EXPECT_LT(s.rooms[0].pingMs, 500.0f);
  ha.StopHost(wa);
}

TEST_F(TwoRooms, AppearWithinASecondAndLeaveFourSecondsAfterClosing) {
  if (InFreshNetns([] { RunTwoRooms(true, kGamePort); })) return;
  const uint16_t base = FreePortPair();
  ASSERT_NE(base, 0);
  RunTwoRooms(false, base);
}

}  // namespace
