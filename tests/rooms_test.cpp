// Tests of the online rooms: how the list is read, the request bodies and their member
// order, the room calls' gating, retries and caps over a stand-in POST, the relay id,
// publishing a real hosted room (STUN on loopback, the relay), the punch cycle reaching a
// real socket, and the whole round against a throw-away backend on loopback.
#include "online/rooms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gfx/models.h"
#include "net/netlog.h"
#include "net/session.h"
#include "net/wire.h"
#include "nettest.h"
#include "online/cloud.h"
#include "fakebackend.h"
#include "testutil.h"

#ifndef _WIN32
#include "lab_backend.h"
#endif


namespace {

uint32_t Ip(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
         static_cast<uint32_t>(d);
}

Json Parse(const std::string& text) {
  Json j;
  EXPECT_TRUE(JsonParse(text, j)) << text;
  return j;
}

std::string Show(const std::vector<Addr>& v) {
  std::string s;
  for (const Addr& a : v) s += IpToString(a.ip) + ":" + std::to_string(a.port) + " ";
  return s;
}

// ---- The list ------------------------------------------------------------------------------

TEST(RoomList, ElementsAsTheScreenSeesThem) {
  // Each case appends its own "ip"/"port" members and the closing brace to these shared members,
  // which is why the text ends in a comma.
  const std::string base =
      R"("id":"r1","name":"Gece","host":"Ece","map":3,"humans":2,"max":10,"kill_limit":30,"mode":0,"locked":true,)";
  // pub, lan and relay hold the expected "ip:port" or stay empty when that address must come out
  // zero; relayHost is the host text kept for a later lookup.
  struct Case {
    const char* what;
    std::string json;
    bool listed;
    std::string pub, lan, relay, relayHost;
    int rid;
  };
  const std::vector<Case> cases = {
      {"plain room", "{" + base + R"("ip":"203.0.113.5","port":27015})", true, "203.0.113.5:27015", "", "", "", 0},
      {"no ip", "{" + base + R"("port":27015})", false, "", "", "", "", 0},
      {"ip not dotted", "{" + base + R"("ip":"example.org","port":27015})", false, "", "", "", "", 0},
      {"ip with a fifth part", "{" + base + R"("ip":"1.2.3.4.5","port":27015})", false, "", "", "", "", 0},
      {"ip a number", "{" + base + R"("ip":12345,"port":27015})", false, "", "", "", "", 0},
      {"map out of range", R"({"map":9,"mode":0,"ip":"203.0.113.5","port":1})", false, "", "", "", "", 0},
      {"mode out of range", R"({"map":0,"mode":-1,"ip":"203.0.113.5","port":1})", false, "", "", "", "", 0},
      {"LAN address", "{" + base + R"("ip":"203.0.113.5","port":27020,"lan":"192.168.1.20"})", true,
       "203.0.113.5:27020", "192.168.1.20:27020", "", "", 0},
      {"LAN not dotted", "{" + base + R"("ip":"203.0.113.5","port":27020,"lan":"ev"})", true, "203.0.113.5:27020", "",
       "", "", 0},
      {"relay by address", "{" + base + R"("ip":"203.0.113.5","port":27015,"relay":"198.51.100.7:27099","rid":77})",
       true, "203.0.113.5:27015", "", "198.51.100.7:27099", "198.51.100.7", 77},
      {"relay with a port but rid 0", "{" + base + R"("ip":"203.0.113.5","port":27015,"relay":"198.51.100.7:27099","rid":0})",
       true, "203.0.113.5:27015", "", "", "", 0},
      {"relay without a port", "{" + base + R"("ip":"203.0.113.5","port":27015,"relay":"198.51.100.7","rid":77})", true,
       "203.0.113.5:27015", "", "", "", 77},
      {"relay by name: checked, not resolved",
       "{" + base + R"("ip":"203.0.113.5","port":27015,"relay":"role.example.org:27100","rid":77})", true,
       "203.0.113.5:27015", "", "", "role.example.org", 77},
      {"relay name with a bad byte", "{" + base + R"("ip":"203.0.113.5","port":27015,"relay":"ro le.org:27100","rid":77})",
       true, "203.0.113.5:27015", "", "", "", 77},
      {"0.0.0.0 means no public address", "{" + base + R"("ip":"0.0.0.0","port":27015,"relay":"198.51.100.7:27099","rid":5})",
       true, "", "", "198.51.100.7:27099", "198.51.100.7", 5},
      {"port 0 means no public address either", "{" + base + R"("ip":"203.0.113.5","port":0,"lan":"10.0.0.2"})", true, "",
       "", "", "", 0},
  };
  // The listed flag is compared first, and the address checks run only when both the code and the
  // table list the room.
  for (const Case& c : cases) {
    OnlineRoom r;
    const bool listed = RoomFromJson(Parse(c.json), r);
    EXPECT_EQ(listed, c.listed) << c.what;
    if (!listed || !c.listed) continue;
    // A zero ip is shown as an empty list, so an unset address compares equal to "". The expected
    // text gets the trailing space that Show adds after each address.
    EXPECT_EQ(Show(r.pub.ip ? std::vector<Addr>{r.pub} : std::vector<Addr>{}), c.pub.empty() ? "" : c.pub + " ") << c.what;
    EXPECT_EQ(Show(r.lan.ip ? std::vector<Addr>{r.lan} : std::vector<Addr>{}), c.lan.empty() ? "" : c.lan + " ") << c.what;
    EXPECT_EQ(Show(r.relay.ip ? std::vector<Addr>{r.relay} : std::vector<Addr>{}), c.relay.empty() ? "" : c.relay + " ")
        << c.what;
    EXPECT_EQ(r.relayHost, c.relayHost) << c.what;
    EXPECT_EQ(r.rid, c.rid) << c.what;
  }

  OnlineRoom r;
  ASSERT_TRUE(RoomFromJson(Parse(R"({"id":"x","name":"A\u0001B\nC","host":"Ece\u007f","map":8,"mode":3,"humans":1.9,
                                      "max":"12","ip":"1.2.3.4","port":70000})"),
                           r));
  EXPECT_EQ(r.name, "ABC") << "control bytes never reach the screen";
  EXPECT_EQ(r.host, "Ece");
  EXPECT_EQ(r.humans, 1) << "numbers are truncated";
  EXPECT_EQ(r.max, 0) << "a number given as text is no number";
  EXPECT_FALSE(r.locked);
  // 70000 & 0xFFFF = 70000 - 65536 = 4464.
  EXPECT_EQ(r.pub.port, 70000 & 0xFFFF) << "the port keeps its low 16 bits";
}

// The rules shown here: a host of letters, digits, dots and hyphens, with an optional ":port". The
// port must be plain digits from 1 to 65535. A second colon, a space, an underscore or an overlong
// host is refused. No port reads as 0.
TEST(RoomList, RelayTextSyntax) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"role.example.org", true, "role.example.org", 0},
      {"role.example.org:27099", true, "role.example.org", 27099},
      {"10.0.0.1:1", true, "10.0.0.1", 1},
      {"a-b.c:65535", true, "a-b.c", 65535},
      {"", false, "", 0},
      {":27099", false, "", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:123456", false, "", 0},
      {"host:+80", false, "", 0},
      {"ho st:80", false, "", 0},
      {"host:80:81", false, "", 0},
      {"host_name:80", false, "", 0},
      {"a12345678901234567890123456789012345678901234:80", false, "", 0},  // 48 bytes
  };
  for (const Case& c : cases) {
    std::string host;
    // The port starts at 1 so that the cases without a port show that a success writes 0 rather
    // than leaving the value as it was.
    uint16_t port = 1;
    EXPECT_EQ(RelayTextSyntax(c.text, host, port), c.ok) << c.text;
    // On refusal the outputs are not checked, so their contents then are not part of the rule.
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
}

// The join order is LAN first, then public. When the port is not 27015 the LAN address is also
// tried at 27015, while the public address is tried at its own port only. With neither address set
// the list is empty.
TEST(RoomList, JoinAddressesAndRelaysResolvedOnlyWhenJoining) {
  OnlineRoom r;
  r.pub = MakeAddr(Ip(203, 0, 113, 5), 27015);
  r.lan = MakeAddr(Ip(192, 168, 1, 20), 27015);
  EXPECT_EQ(Show(RoomJoinAddrs(r)), "192.168.1.20:27015 203.0.113.5:27015 ");
  r.pub.port = r.lan.port = 27020;
  EXPECT_EQ(Show(RoomJoinAddrs(r)), "192.168.1.20:27020 192.168.1.20:27015 203.0.113.5:27020 ");
  r.lan = Addr();
  EXPECT_EQ(Show(RoomJoinAddrs(r)), "203.0.113.5:27020 ");
  r.pub = Addr();
  EXPECT_TRUE(RoomJoinAddrs(r).empty());

  // A relay listed by name is looked up when joining, with the join's deadline.
  static int lookups = 0;
  // The unary plus turns the captureless lambda into a plain function pointer. That is also why
  // the call counter is a static rather than a capture. Only the one name resolves.
  ResolveHostSetResolver(+[](const char* host, uint32_t& ip) {
    lookups++;
    if (std::strcmp(host, "role.example.org") != 0) return false;
    ip = 0xC6336407u;  // 198.51.100.7
    return true;
  });
  OnlineRoom byName;
  ASSERT_TRUE(RoomFromJson(Parse(R"({"ip":"1.2.3.4","port":5,"relay":"role.example.org:27100","rid":9})"), byName));
  // RoomFromJson keeps only relayHost and relayPort for a named relay, so relay.ip stays zero
  // until ResolveRoomRelay fills it.
  EXPECT_EQ(lookups, 0) << "reading the list resolves nothing";
  EXPECT_EQ(byName.relay.ip, 0u);
  ASSERT_TRUE(ResolveRoomRelay(byName, 1000));
  EXPECT_EQ(byName.relay.ip, 0xC6336407u);
  EXPECT_EQ(byName.relay.port, 27100);
  OnlineRoom unknown;
  ASSERT_TRUE(RoomFromJson(Parse(R"({"ip":"1.2.3.4","port":5,"relay":"nowhere.invalid:27100","rid":9})"), unknown));
  // An unknown name fails, and so does a room with no relay at all.
  EXPECT_FALSE(ResolveRoomRelay(unknown, 1000));
  OnlineRoom none;
  EXPECT_FALSE(ResolveRoomRelay(none, 1000));
  ResolveHostSetResolver(nullptr);
}

// ---- Bodies --------------------------------------------------------------------------------

// The members of a body in the order they were written.
std::vector<std::string> Members(const std::string& body) {
  // The scan collects every quoted text starting with "p_". The bodies checked here put that
  // prefix only on member names, so the result is the member names in written order.
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = body.find("\"p_", at)) != std::string::npos) {
    // The search for the closing quote starts past the opening one. The substring drops both
    // quotes.
    const size_t end = body.find('"', at + 1);
    out.push_back(body.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return out;
}

// The members go token, name, map, humans, max, kill_limit, ip, port, mode, locked. p_lan is added
// only for a nonzero LAN address. p_relay and p_rid are added only for nonempty relay text. Quotes
// in the name come out escaped.
TEST(RoomBodies, PublishMembersInTheBackendsOrder) {
  const Addr pub = MakeAddr(Ip(203, 0, 113, 5), 27015);
  struct Case {
    const char* what;
    uint32_t lan;
    std::string relay;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"direct only", 0, "",
       R"({"p_token":"tok","p_name":"Gece \"Odasi\"","p_map":3,"p_humans":2,"p_max":10,"p_kill_limit":30,)"
       R"("p_ip":"203.0.113.5","p_port":27015,"p_mode":1,"p_locked":true})"},
      {"with the LAN address", Ip(192, 168, 1, 20), "",
       R"({"p_token":"tok","p_name":"Gece \"Odasi\"","p_map":3,"p_humans":2,"p_max":10,"p_kill_limit":30,)"
       R"("p_ip":"203.0.113.5","p_port":27015,"p_mode":1,"p_locked":true,"p_lan":"192.168.1.20"})"},
      {"with LAN and relay", Ip(192, 168, 1, 20), "role.example.org:27099",
       R"({"p_token":"tok","p_name":"Gece \"Odasi\"","p_map":3,"p_humans":2,"p_max":10,"p_kill_limit":30,)"
       R"("p_ip":"203.0.113.5","p_port":27015,"p_mode":1,"p_locked":true,"p_lan":"192.168.1.20",)"
       R"("p_relay":"role.example.org:27099","p_rid":2147483647})"},
  };
  for (const Case& c : cases) {
    const std::string body =
        RoomPublishBody("tok", "Gece \"Odasi\"", 3, 2, 10, 30, pub, 1, true, c.lan, c.relay, 0x7FFFFFFFu);
    EXPECT_EQ(body, c.want) << c.what;
    Json j;
    // Each body must also parse as one whole JSON value, with nothing left over.
    EXPECT_TRUE(JsonParseWhole(body, j)) << c.what;
  }
  const std::string relayOnly = RoomPublishBody("t", "x", 0, 0, 2, 0, Addr(), 0, false, 0, "10.0.0.1:27099", 5);
  EXPECT_EQ(Members(relayOnly), (std::vector<std::string>{"p_token", "p_name", "p_map", "p_humans", "p_max",
                                                          "p_kill_limit", "p_ip", "p_port", "p_mode", "p_locked",
                                                          "p_relay", "p_rid"}));
  EXPECT_NE(relayOnly.find(R"("p_ip":"0.0.0.0","p_port":0)"), std::string::npos);
  EXPECT_NE(relayOnly.find(R"("p_locked":false)"), std::string::npos);

  // The punch body carries the token, the room id (escaped) and the address the player wants
  // probed.
  EXPECT_EQ(RoomPunchBody("tok", "a\"b", MakeAddr(Ip(198, 51, 100, 9), 40001)),
            R"({"p_token":"tok","p_room":"a\"b","p_ip":"198.51.100.9","p_port":40001})");
}

// RelayIdStep advances the state and returns it with the top bit cleared: 2647435461 - 2147483648
// = 499951813. The loop checks that every id stays odd and within 31 bits.
TEST(RoomRelayIds, PositiveOddAndKeptForTheProcess) {
  uint32_t state = 1;
  // The xorshift32 (13, 17, 5) sequence from 1 is 270369, 67634689, 2647435461.
  EXPECT_EQ(RelayIdStep(state), 270369u);
  EXPECT_EQ(state, 270369u);
  EXPECT_EQ(RelayIdStep(state), 67634689u);
  EXPECT_EQ(RelayIdStep(state), 499951813u);  // 2647435461 without its top bit
  EXPECT_EQ(state, 2647435461u);
  for (int i = 0; i < 1000; i++) {
    const uint32_t id = RelayIdStep(state);
    EXPECT_EQ(id & 1u, 1u);
    EXPECT_LE(id, 0x7FFFFFFFu);
  }
  const uint32_t id = RoomRelayId();
  EXPECT_EQ(id & 1u, 1u);
  EXPECT_LE(id, 0x7FFFFFFFu);
  // RoomRelayId gives the same id on each call, so republishing keeps the relay room.
  EXPECT_EQ(RoomRelayId(), id);
}

// ---- The calls over a stand-in POST -------------------------------------------------------------

class RoomCalls : public ::testing::Test {
 protected:
  // The base URL is never dialled: post is routed to the fake backend, which still records the URL
  // built from it (checked against .../rpc/tlm_rooms_list below). The client starts signed in with
  // token "tok".
  void SetUp() override {
    c.baseUrl = "http://127.0.0.1:9";
    c.apiKey = "anahtar";
    c.post = server.Post();
    c.loggedIn = true;
    c.token = "tok";
    c.user = "Ece";
  }
  // A test may leave the fake server held, so it is opened before c's outstanding calls are
  // settled. The fake clock that tests set is then reset.
  void TearDown() override {
    server.Open();
    Settle(c);
    g_fakeClock = -1;
  }
  FakeBackend server;
  Cloud c;
};

// RefreshRooms marks the load busy and stamps roomsTime from the clock at once. Failures (an HTTP
// error, no answer, ok false or not a boolean) keep the old list and set a message. Entries
// RoomFromJson refuses are dropped: B has no ip, C's ip is not dotted. A "rooms" member that is
// not an array gives an empty list with no message.
TEST_F(RoomCalls, RefreshRoomsAnswers) {
  g_fakeClock = 50;
  c.rooms.push_back(OnlineRoom());
  c.rooms.back().name = "eski";
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string msg;
    std::vector<std::string> names;  // "eski": the list stayed as it was
  };
  const std::vector<Case> cases = {
      {"server error", 500, "", "Sunucu hatası (500)", {"eski"}},
      {"no server", 0, "", "Sunucuya ulaşılamadı (internet bağlantını kontrol et)", {"eski"}},
      {"session over", 200, R"({"ok":false,"err":"oturum"})", "Oturum süresi doldu, tekrar giriş yap", {"eski"}},
      {"ok not a boolean", 200, R"({"ok":"true","rooms":[]})", "Oturum süresi doldu, tekrar giriş yap", {"eski"}},
      {"two rooms and two that are not shown", 200,
       R"({"ok":true,"rooms":[{"name":"A","ip":"1.2.3.4","port":1},{"name":"B"},{"name":"C","ip":"x","port":1},)"
       R"({"name":"D","ip":"5.6.7.8","port":2,"map":1}]})",
       "", {"A", "D"}},
      {"rooms not an array", 200, R"({"ok":true,"rooms":{}})", "", {}},
  };
  for (const Case& k : cases) {
    // The answer captures the current case by reference and is replaced before each call, so every
    // request gets its own case's reply.
    server.answer = [&](const FakeBackend::Request&) { return FakeBackend::Answer(k.status, k.body); };
    c.RefreshRooms();
    EXPECT_TRUE(c.roomsBusy);
    EXPECT_DOUBLE_EQ(c.roomsTime, 50);
    Settle(c);
    EXPECT_FALSE(c.roomsBusy) << k.what;
    EXPECT_EQ(c.roomsMsg, k.msg) << k.what;
    std::vector<std::string> names;
    for (const OnlineRoom& r : c.rooms) names.push_back(r.name);
    EXPECT_EQ(names, k.names) << k.what;
    // The next case starts from the old list again.
    if (k.names.empty() || k.names[0] != "eski") {
      c.rooms.assign(1, OnlineRoom());
      c.rooms.back().name = "eski";
    }
  }
  // One request per case, whose body carries only the token.
  const auto asked = server.To("tlm_rooms_list");
  ASSERT_EQ(asked.size(), cases.size());
  EXPECT_EQ(asked[0].body, R"({"p_token":"tok"})");
  EXPECT_EQ(asked[0].url, "http://127.0.0.1:9/rest/v1/rpc/tlm_rooms_list");

  // One load at a time; none signed out.
  server.Hold();
  c.RefreshRooms();
  c.RefreshRooms();
  server.Open();
  Settle(c);
  EXPECT_EQ(server.To("tlm_rooms_list").size(), cases.size() + 1);
  c.Logout();
  c.RefreshRooms();
  Settle(c);
  EXPECT_EQ(server.To("tlm_rooms_list").size(), cases.size() + 1);
  EXPECT_TRUE(c.rooms.empty());
}

// RoomPublish sets published and stamps lastPoll before any answer. The first refusal (400)
// resends the identical body once and sets publishRetried. Later refusals are not resent.
TEST_F(RoomCalls, PublishIsRetriedOnceOnTheFirstRefusal) {
  g_fakeClock = 10;
  server.answer = [](const FakeBackend::Request&) { return FakeBackend::Answer(400, "{}"); };
  const Addr pub = MakeAddr(Ip(203, 0, 113, 5), 27015);
  c.RoomPublish("Oda", 0, 1, 10, 30, pub, 0, false, 0, "", 0);
  EXPECT_TRUE(c.published);
  EXPECT_DOUBLE_EQ(c.lastPoll, 10);
  // The first Settle takes the refusal and sends the retry. The second takes the retry's answer.
  Settle(c);  // the refusal: the same body goes again
  Settle(c);
  auto sent = server.To("tlm_room_publish");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, sent[1].body);
  EXPECT_TRUE(c.publishRetried);
  // From now on, one post per publish, refused or not.
  c.RoomPublish("Oda", 0, 2, 10, 30, pub, 0, false, 0, "", 0);
  Settle(c);
  Settle(c);
  EXPECT_EQ(server.To("tlm_room_publish").size(), 3u);

  // A fresh client whose first publish is taken, then a 5xx: no retry.
  Cloud d;
  d.post = server.Post();
  d.loggedIn = true;
  server.answer = [](const FakeBackend::Request&) { return FakeBackend::Answer(503, ""); };
  d.RoomPublish("Oda", 0, 1, 10, 30, pub, 0, false, 0, "", 0);
  Settle(d);
  Settle(d);
  EXPECT_EQ(server.To("tlm_room_publish").size(), 4u);
  EXPECT_FALSE(d.publishRetried);
}

TEST_F(RoomCalls, PollKeepsItsPaceAndTakesSixteenPunchesAtMost) {
  // Not published: no poll.
  c.RoomPoll(1, 100);
  Settle(c);
  EXPECT_TRUE(server.To("tlm_room_poll").empty());

  std::string punch = R"({"ok":true,"punch":[{"ip":"1.2.3.4","port":0},{"ip":"host","port":5},{"port":5},)"
                      R"({"ip":"0.0.0.0","port":5},{"ip":"1.2.3.4","port":65536})";
  for (int i = 0; i < 20; i++) punch += R"(,{"ip":"198.51.100.)" + std::to_string(i + 1) + R"(","port":)" + std::to_string(40000 + i) + "}";
  punch += "]}";
  server.answer = [&](const FakeBackend::Request&) { return FakeBackend::Answer(200, punch); };
  g_fakeClock = 100;
  c.RoomPublish("Oda", 0, 1, 10, 30, MakeAddr(Ip(203, 0, 113, 5), 27015), 0, false, 0, "", 0);
  Settle(c);
  c.RoomPoll(1, 100.5);  // 0.5 s after publishing: too soon
  Settle(c);
  EXPECT_TRUE(server.To("tlm_room_poll").empty());
  server.Hold();
  c.RoomPoll(3, 100.85);
  EXPECT_TRUE(c.pollBusy);
  c.RoomPoll(3, 102.0);  // one in flight at a time
  server.Open();
  Settle(c);
  const auto polls = server.To("tlm_room_poll");
  ASSERT_EQ(polls.size(), 1u);
  // The poll body carries the token and the current human count.
  EXPECT_EQ(polls[0].body, R"({"p_token":"tok","p_humans":3})");
  EXPECT_FALSE(c.pollBusy);
  ASSERT_EQ(c.punches.size(), static_cast<size_t>(kPunchesPerPoll));
  EXPECT_EQ(c.punches[0].ip, Ip(198, 51, 100, 1));
  EXPECT_EQ(c.punches[0].port, 40000);
  EXPECT_EQ(c.punches[15].ip, Ip(198, 51, 100, 16));
  // Measured from the poll at 100.85, the call at 101.6 is 0.75 s later and is not sent, while the
  // one at 101.7 is 0.85 s later and goes. The busy call at 102.0 did not move that mark.
  c.RoomPoll(3, 101.6);  // 0.75 s after the last poll
  Settle(c);
  EXPECT_EQ(server.To("tlm_room_poll").size(), 1u);
  c.RoomPoll(3, 101.7);
  Settle(c);
  EXPECT_EQ(server.To("tlm_room_poll").size(), 2u);
}

// RoomClose does nothing while unpublished. Once published, it posts on the calling thread with
// kRoomCloseTimeoutMs, then clears published and any pending punches. Logout posts the same close.
// SendPunch posts nothing when signed out and uses the current token otherwise.
TEST_F(RoomCalls, CloseBlocksBrieflyAndLogoutWithdrawsTheRoom) {
  c.RoomClose();  // not published: nothing
  EXPECT_TRUE(server.To("tlm_room_close").empty());
  c.RoomPublish("Oda", 0, 1, 10, 30, MakeAddr(Ip(203, 0, 113, 5), 27015), 0, false, 0, "", 0);
  Settle(c);
  c.punches.push_back(MakeAddr(1, 2));
  c.RoomClose();
  // Sent on this thread, before RoomClose returned.
  auto closes = server.To("tlm_room_close");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].body, R"({"p_token":"tok"})");
  EXPECT_EQ(closes[0].timeoutMs, kRoomCloseTimeoutMs);
  EXPECT_FALSE(c.published);
  EXPECT_TRUE(c.punches.empty());

  c.RoomPublish("Oda", 0, 1, 10, 30, MakeAddr(Ip(203, 0, 113, 5), 27015), 0, false, 0, "", 0);
  Settle(c);
  c.Logout();
  EXPECT_EQ(server.To("tlm_room_close").size(), 2u);
  EXPECT_FALSE(c.published);

  c.SendPunch("r1", MakeAddr(1, 2));  // signed out: nothing
  c.loggedIn = true;
  c.token = "tok2";
  c.SendPunch("r1", MakeAddr(Ip(198, 51, 100, 9), 40001));
  Settle(c);
  const auto punches = server.To("tlm_punch");
  ASSERT_EQ(punches.size(), 1u);
  EXPECT_EQ(punches[0].body, R"({"p_token":"tok2","p_room":"r1","p_ip":"198.51.100.9","p_port":40001})");
}

// ---- Publishing a hosted room -------------------------------------------------------------------

class Publishing : public RoomCalls {
 protected:
  // Worlds built below need models, so at least one must load before any test in this suite runs.
  static void SetUpTestSuite() { ASSERT_GT(LoadAllModels("no-models-folder"), 0); }
  // The host world is a TDM room on map 5, with teams of four and a kill limit of 40. Only the
  // local human is added before bots fill in. Port 0 lets the host socket take any free port. The
  // later publish expects p_humans 1 and p_max 8 from this setup.
  void SetUp() override {
    RoomCalls::SetUp();
    NetLogSetSink([](int, const char*) {});
    GameConfig cfg;
    cfg.mode = kModeTdm;
    cfg.map = 5;
    cfg.teamSize = 4;
    cfg.killLimit = 40;
    std::strcpy(cfg.roomName, "Gece Odasi");
    world.Init(cfg, 3);
    world.localId = world.AddHuman("Host", 0);
    world.BalanceBots();
    net.port = 0;
    ASSERT_TRUE(net.StartHost(world)) << net.lastError;
  }
  // The host is stopped and the STUN list and log sink are cleared before the base teardown
  // settles the client.
  void TearDown() override {
    net.StopHost(world);
    StunSetServers({});
    NetLogSetSink(nullptr);
    RoomCalls::TearDown();
  }
  World world;
  NetSession net;
};

TEST_F(Publishing, PublicAddressFromStunRelayOnlyOrRefused) {
  // Not signed in: nothing happens at all.
  c.loggedIn = false;
  EXPECT_EQ(PublishOnline(c, net, world, "", false), "");
  c.loggedIn = true;

  {
    TinyStun stun(Ip(203, 0, 113, 50), 41234);
    StunSetServers({{"127.0.0.1", stun.sock.LocalPort()}});
    EXPECT_EQ(PublishOnline(c, net, world, "", true), "Oda internette yayında");
  }
  Settle(c);
  auto sent = server.To("tlm_room_publish");
  ASSERT_EQ(sent.size(), 1u);
  const std::string& body = sent[0].body;
  // rfind at position 0 returning 0 means the body starts with this text.
  EXPECT_EQ(body.rfind(R"({"p_token":"tok","p_name":"Gece Odasi","p_map":5,"p_humans":1,"p_max":8,"p_kill_limit":40,)"
                       R"("p_ip":"203.0.113.50","p_port":41234,"p_mode":0,"p_locked":true)",
                       0),
            0u)
      << body;
  EXPECT_EQ(body.find("p_relay"), std::string::npos);
  EXPECT_TRUE(c.published);

  // No STUN answer (nobody listens at the port asked): the relay carries the room alone.
  UdpSocket silent;
  ASSERT_TRUE(silent.Open(0, false));
  StunSetServers({{"127.0.0.1", silent.LocalPort()}});
  EXPECT_EQ(PublishOnline(c, net, world, " 127.0.0.1 ", false), "Oda rol sunucusu üzerinden yayında");
  const uint32_t rid = RoomRelayId();
  EXPECT_EQ(net.relayRoomId, rid);
  EXPECT_EQ(net.relayAddr.ip, kLoopbackIp);
  EXPECT_EQ(net.relayAddr.port, kRelayPort);
  // Published again, from another setting: the same relay id.
  EXPECT_EQ(PublishOnline(c, net, world, "127.0.0.1:27100", false), "Oda rol sunucusu üzerinden yayında");
  EXPECT_EQ(net.relayRoomId, rid);
  Settle(c);
  sent = server.To("tlm_room_publish");
  ASSERT_EQ(sent.size(), 3u);
  // Both relay publishes carry no public address and end with the same rid.
  for (int i : {1, 2}) {
    EXPECT_NE(sent[i].body.find(R"("p_ip":"0.0.0.0","p_port":0)"), std::string::npos) << sent[i].body;
    EXPECT_NE(sent[i].body.find(",\"p_rid\":" + std::to_string(rid) + "}"), std::string::npos) << sent[i].body;
  }
  // The port is always written out: players read a relay without one as none.
  EXPECT_NE(sent[1].body.find(R"("p_relay":"127.0.0.1:27099")"), std::string::npos) << sent[1].body;
  EXPECT_NE(sent[2].body.find(R"("p_relay":"127.0.0.1:27100")"), std::string::npos) << sent[2].body;

  // Neither: refused, nothing posted.
  EXPECT_EQ(PublishOnline(c, net, world, "", false),
            "İnternet adresi öğrenilemedi (STUN). Ayarlar'dan bir rol sunucusu gir");
  Settle(c);
  EXPECT_EQ(server.To("tlm_room_publish").size(), 3u);
}

// The poll answer points a punch at the client's loopback port. A frame 1.0 s after the last poll
// polls and fills punches. The next frame 0.1 s later is too soon to poll, but it empties punches
// by probing the client from the host socket.
TEST_F(Publishing, PunchRequestsReachTheClientsPort) {
  UdpSocket client;
  ASSERT_TRUE(client.Open(0, false));
  const uint16_t port = client.LocalPort();
  server.answer = [&](const FakeBackend::Request& q) {
    if (q.url.find("tlm_room_poll") != std::string::npos)
      return FakeBackend::Answer(200, R"({"ok":true,"punch":[{"ip":"127.0.0.1","port":)" + std::to_string(port) + "}]}");
    return FakeBackend::Answer(200, "null");
  };
  c.RoomPublish("Oda", 0, 1, 10, 30, MakeAddr(Ip(203, 0, 113, 5), 27015), 0, false, 0, "", 0);
  Settle(c);
  RoomHostFrame(c, net, world, c.lastPoll + 1.0);
  Settle(c);
  ASSERT_EQ(c.punches.size(), 1u);
  RoomHostFrame(c, net, world, c.lastPoll + 0.1);
  EXPECT_TRUE(c.punches.empty());
  int probes = 0;
  // Reads stop at four probes or 100 tries. Only an empty read (-1) sleeps 5 ms, and other
  // datagrams are skipped.
  for (int i = 0; i < 100 && probes < 4; i++) {
    Addr from;
    uint8_t buf[64];
    const int n = client.Recv(from, buf, sizeof buf);
    if (n == 4 && std::memcmp(buf, kPunchProbe, 4) == 0) {
      EXPECT_EQ(from.port, net.hostSock.LocalPort());
      probes++;
    } else if (n == -1) {
      SleepMs(5);
    }
  }
  EXPECT_EQ(probes, 4) << "four probes to the client's own port";
}

// ---- Against the real backend -------------------------------------------------------------------

#ifndef _WIN32

// A throw-away backend for one test.
class RoomBackend : public ::testing::Test {
 protected:
  // Start returns "" when the backend is up, text beginning "skip: " to skip the test, and
  // anything else as a failure.
  void SetUp() override {
    const std::string why = backend_.Start();
    if (why.rfind("skip: ", 0) == 0) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
  }
  void SignUp(Cloud& c, const char* name) { ASSERT_TRUE(backend_.SignUp(c, name)) << c.msg; }

 private:
  LabBackend backend_;
};

// Pumps the client until pred holds and returns whether it did.
bool PumpUntil(Cloud& c, const std::function<bool()>& pred) { return LabPumpUntil(c, pred); }

TEST_F(RoomBackend, PublishListPunchPollClose) {
  Cloud host, player;
  SignUp(host, "Ev_Sahibi");
  SignUp(player, "Oyuncu_1");

  // The host publishes with its public, LAN and relay addresses; a player sees the room.
  g_fakeClock = 100;
  // The name has quotes, the public port is 27020, and a named relay goes with rid 77. The listed
  // room keeps the relay name unresolved, with its port. Its join list adds the LAN address again
  // at 27015.
  host.RoomPublish("Gece \"Odasi\"", 4, 1, 10, 30, MakeAddr(Ip(203, 0, 113, 5), 27020), 1, true, Ip(192, 168, 1, 20),
                   "relay.example.org:27099", 77);
  // The publish is done once no cloud call is running.
  ASSERT_TRUE(PumpUntil(host, [] { return CloudCallsRunning() == 0; }));
  player.RefreshRooms();
  ASSERT_TRUE(PumpUntil(player, [&] { return !player.roomsBusy; }));
  EXPECT_EQ(player.roomsMsg, "");
  ASSERT_EQ(player.rooms.size(), 1u);
  const OnlineRoom room = player.rooms[0];
  EXPECT_EQ(room.name, "Gece \"Odasi\"");
  EXPECT_EQ(room.host, "Ev_Sahibi");
  EXPECT_EQ(room.map, 4);
  EXPECT_EQ(room.mode, 1);
  EXPECT_EQ(room.max, 10);
  EXPECT_EQ(room.killLimit, 30);
  EXPECT_TRUE(room.locked);
  EXPECT_EQ(Show(RoomJoinAddrs(room)), "192.168.1.20:27020 192.168.1.20:27015 203.0.113.5:27020 ");
  EXPECT_EQ(room.relayHost, "relay.example.org");
  EXPECT_EQ(room.relayPort, 27099);
  EXPECT_EQ(room.rid, 77);
  EXPECT_FALSE(room.id.empty());

  // The player asks for a punch; the host's next poll brings it.
  player.SendPunch(room.id, MakeAddr(Ip(198, 51, 100, 9), 40001));
  ASSERT_TRUE(PumpUntil(player, [] { return CloudCallsRunning() == 0; }));
  host.RoomPoll(2, 101);
  ASSERT_TRUE(PumpUntil(host, [&] { return !host.pollBusy; }));
  ASSERT_EQ(host.punches.size(), 1u);
  EXPECT_EQ(host.punches[0].ip, Ip(198, 51, 100, 9));
  EXPECT_EQ(host.punches[0].port, 40001);

  // A relay-only room (0.0.0.0) is listed without a public address.
  Cloud second;
  SignUp(second, "Ikinci");
  second.RoomPublish("Rol", 0, 0, 8, 20, Addr(), 0, false, 0, "10.0.0.1:27099", 5);
  ASSERT_TRUE(PumpUntil(second, [] { return CloudCallsRunning() == 0; }));
  EXPECT_FALSE(second.publishRetried) << "the backend took the relay-only room at once";
  player.RefreshRooms();
  ASSERT_TRUE(PumpUntil(player, [&] { return !player.roomsBusy; }));
  ASSERT_EQ(player.rooms.size(), 2u);
  const OnlineRoom& relayOnly = player.rooms[0].name == "Rol" ? player.rooms[0] : player.rooms[1];
  EXPECT_EQ(relayOnly.pub.ip, 0u);
  EXPECT_TRUE(RoomJoinAddrs(relayOnly).empty());
  EXPECT_EQ(relayOnly.relay.ip, Ip(10, 0, 0, 1));
  EXPECT_EQ(relayOnly.rid, 5);

  // Withdrawn: gone from the list.
  host.RoomClose();
  second.Logout();
  player.RefreshRooms();
  ASSERT_TRUE(PumpUntil(player, [&] { return !player.roomsBusy; }));
  EXPECT_TRUE(player.rooms.empty());
  // This fixture has no TearDown resetting the fake clock, so the test resets it itself.
  g_fakeClock = -1;
}

#endif  // _WIN32

}  // namespace
