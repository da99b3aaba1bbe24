// Joining a room of the public list: which addresses the connect requests go to and when,
// the punch request, the relay, and the refusal when neither our own public address nor a
// relay is known. The clock is the process's fake one; STUN, the relay's name and the
// backend's punch call are fakes; the requests themselves travel on loopback to sockets of
// the test.
#include "app/join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nettest.h"
#include "sim/types.h"

namespace {

constexpr uint32_t kLan = 0x7F000002u;  // 127.0.0.2 and .3: loopback, as a LAN and a public address
constexpr uint32_t kPub = 0x7F000003u;

struct Punch {
  std::string room;
  Addr me;
};

// The fakes of one join: STUN answers `me` (or fails) after `stunSeconds` of the fake clock;
// a relay listed by name resolves to `relayIp` (0: it does not).
struct FakeNet {
  bool stun = true;
  double stunSeconds = 0;
  uint32_t relayIp = 0;
  std::vector<Punch> punches;
  JoinNet Make() {
    JoinNet n;
    n.publicAddr = [this](NetSession&, Addr& me) {
      g_fakeClock += stunSeconds;
      if (stun) me = MakeAddr(0x01020304u, 40000);
      return stun;
    };
    n.resolveRelay = [this](OnlineRoom& r, int) {
      if (r.relay.ip != 0) return true;
      if (relayIp == 0 || r.relayHost.empty()) return false;
      r.relay = MakeAddr(relayIp, r.relayPort);
      return true;
    };
    n.sendPunch = [this](const std::string& id, const Addr& me) { punches.push_back({id, me}); };
    return n;
  }
};

// Datagrams waiting on s; the first one's bytes in *first.
int Drain(UdpSocket& s, std::string* first = nullptr) {
  int n = 0;
  uint8_t buf[2048];
  Addr from;
  for (int len; (len = s.Recv(from, buf, sizeof buf)) != -1;) {
    if (len < 0) continue;
    if (n++ == 0 && first) first->assign(reinterpret_cast<char*>(buf), static_cast<size_t>(len));
  }
  return n;
}

class JoinTest : public ::testing::Test {
 protected:
  void SetUp() override { g_fakeClock = 500; }
  void TearDown() override { g_fakeClock = -1; }
};

TEST_F(JoinTest, TimelineOfAnOnlineJoin) {
  UdpSocket lan, pub, relay;
  ASSERT_TRUE(lan.Open(0, false));
  ASSERT_TRUE(pub.Open(0, false));
  ASSERT_TRUE(relay.Open(0, false));
  OnlineRoom r;
  r.id = "oda-7";
  r.lan = MakeAddr(kLan, lan.LocalPort());
  r.pub = MakeAddr(kPub, pub.LocalPort());
  r.relay = MakeAddr(kLoopbackIp, relay.LocalPort());
  r.rid = 7;
  FakeNet fake;
  fake.stunSeconds = 1.5;  // a slow STUN answer comes off the 20 s
  NetSession s;
  World w;
  JoinWho who;
  who.name = "Deniz";
  std::string msg;
  ASSERT_TRUE(JoinOnlineOpts(s, who, r, "gizli", fake.Make(), msg)) << msg;

  // The punch request carries the room's id and our public address, once.
  ASSERT_EQ(fake.punches.size(), 1u);
  EXPECT_EQ(fake.punches[0].room, "oda-7");
  EXPECT_EQ(fake.punches[0].me.ip, 0x01020304u);
  EXPECT_EQ(fake.punches[0].me.port, 40000);
  EXPECT_EQ(s.state, kClientConnecting);
  EXPECT_DOUBLE_EQ(s.connectTimeout, 18.5);

  // LAN address, the LAN address at 27015, the public one; its scanned neighbours; the relay.
  ASSERT_GE(s.candidates.size(), 4u);
  EXPECT_TRUE(SameEndpoint(s.candidates[0], r.lan));
  EXPECT_TRUE(SameEndpoint(s.candidates[1], MakeAddr(kLan, 27015)));
  EXPECT_TRUE(SameEndpoint(s.candidates[2], r.pub));
  EXPECT_EQ(s.candidates[3].port, pub.LocalPort() + 1);
  EXPECT_DOUBLE_EQ(s.candDelay[3], 1.0);
  EXPECT_EQ(s.candidates.back().via, 2);
  EXPECT_EQ(s.candidates.back().relayId, 7u);

  // What each socket hears as the attempt goes on: the direct addresses from the start, the
  // relay only from 2.2 s, framed for room 7.
  const double start = s.connectStart;
  const struct {
    double t;
    int lan, pub, relay;
  } steps[] = {{0.0, 1, 1, 0}, {0.35, 1, 1, 0}, {1.2, 1, 1, 0}, {2.1, 1, 1, 0}, {2.45, 1, 1, 1}, {2.8, 1, 1, 1}};
  for (const auto& st : steps) {
    s.ClientPump(w, start + st.t);
    SleepMs(30);
    std::string framed;
    EXPECT_EQ(Drain(lan), st.lan) << "at " << st.t;
    EXPECT_EQ(Drain(pub), st.pub) << "at " << st.t;
    EXPECT_EQ(Drain(relay, &framed), st.relay) << "at " << st.t;
    if (st.relay) {
      ASSERT_GE(framed.size(), 7u);
      EXPECT_EQ(framed.substr(0, 3), std::string("RL\x02", 3));
      EXPECT_EQ(static_cast<uint8_t>(framed[3]), 7);
    }
  }
  // Nobody answers: the attempt ends with the client's own text.
  s.ClientPump(w, start + 18.6);
  EXPECT_EQ(s.state, kClientFailed);
  EXPECT_EQ(s.status, "Sunucu cevap vermedi");
  s.ClientDisconnect();
}

TEST_F(JoinTest, PathsChosenByWhatIsKnown) {
  const Addr lanAddr = MakeAddr(kLan, 27015), pubAddr = MakeAddr(kPub, 27015);
  const uint16_t relayPort = FreeUdpPort();
  const struct {
    const char* what;
    bool lan, pub;
    int relay;  // 0 none, 1 by address, 2 by a name that resolves, 3 by a name that does not
    bool stun;
    bool joins, punch;
    int direct;         // direct candidates before the scan
    double relayDelay;  // -1: no relay candidate
  } rows[] = {
      {"everything", true, true, 1, true, true, true, 2, 2.2},
      {"no STUN, no relay", true, true, 0, false, false, false, 0, -1},
      {"no STUN, relay by name", true, true, 2, false, true, false, 2, 2.2},
      {"no STUN, unknown relay name", true, true, 3, false, false, false, 0, -1},
      {"relay only, no STUN", false, false, 1, false, true, false, 0, 0.0},
      {"relay only, with STUN", false, false, 1, true, true, false, 0, 0.0},
      {"public address only", false, true, 0, true, true, true, 1, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    OnlineRoom r;
    r.id = "x";
    if (row.lan) r.lan = lanAddr;
    if (row.pub) r.pub = pubAddr;
    if (row.relay != 0) r.rid = 9;
    if (row.relay == 1) r.relay = MakeAddr(kLoopbackIp, relayPort);
    if (row.relay >= 2) {
      r.relayHost = row.relay == 2 ? "rol.example" : "yok.example";
      r.relayPort = relayPort;
    }
    FakeNet fake;
    fake.stun = row.stun;
    if (row.relay == 2) fake.relayIp = kLoopbackIp;
    NetSession s;
    std::string msg;
    EXPECT_EQ(JoinOnlineOpts(s, JoinWho{}, r, "", fake.Make(), msg), row.joins);
    EXPECT_EQ(fake.punches.size(), row.punch ? 1u : 0u);
    if (!row.joins) {
      EXPECT_EQ(msg, kRoomMsgNoStunJoin);
      EXPECT_EQ(s.state, kClientIdle);  // nothing was sent
      continue;
    }
    int direct = 0;
    double relayDelay = -1;
    for (size_t i = 0; i < s.candidates.size(); i++) {
      if (s.candidates[i].via == 2) relayDelay = s.candDelay[i];
      else if (s.candDelay[i] == 0) direct++;
    }
    EXPECT_EQ(direct, row.direct);
    EXPECT_DOUBLE_EQ(relayDelay, row.relayDelay);
    s.ClientDisconnect();
  }
}

TEST_F(JoinTest, DirectJoinCarriesThePlayer) {
  UdpSocket room;
  ASSERT_TRUE(room.Open(0, false));
  NetSession s;
  World w;
  JoinWho who;
  who.name = "Ayşe_Kaya_1234567890";  // longer than the request's field
  who.level = 12;
  who.skins[0] = 5;
  ASSERT_TRUE(JoinAddr(s, who, MakeAddr(kLoopbackIp, room.LocalPort()), "parola"));
  EXPECT_DOUBLE_EQ(s.connectTimeout, kDirectTimeout);
  ASSERT_EQ(s.candidates.size(), 1u);  // one address, no scan, no relay
  EXPECT_EQ(std::string(s.myName), std::string(who.name, 0, 15));
  EXPECT_EQ(s.myLevel, 12);
  EXPECT_EQ(s.mySkins[0], 5);
  EXPECT_NE(s.myHash, 0u);  // the password goes with the request (as its hash)
  s.ClientPump(w, NowSeconds());
  SleepMs(30);
  EXPECT_EQ(Drain(room), 1);
  s.ClientDisconnect();
}

}  // namespace
