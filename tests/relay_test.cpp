// Tests of the relay server: the forwarding rules, client ids, room ownership, ageing, rate
// and table limits against a fake clock (datagrams handed in, forwarded ones collected); the
// relay on a real socket with the game's own framing; and the kestrune-relay program carrying
// a host and two clients over loopback, clean and through the impairment layer, stopping
// cleanly on signals and failing loudly on bad options.
#include "net/relay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/wire.h"

#ifndef _WIN32
#include "nettest.h"
#include "testutil.h"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// Documentation addresses: nothing is ever sent to them, the relay's output is collected.
const Addr kHost1 = MakeAddr(0xCB00710Au, 27015);   // 203.0.113.10
const Addr kHost2 = MakeAddr(0xCB00710Bu, 27015);   // 203.0.113.11
const Addr kClientA = MakeAddr(0xC6336407u, 50000); // 198.51.100.7
const Addr kClientB = MakeAddr(0xC6336408u, 50001); // 198.51.100.8
const Addr kStranger = MakeAddr(0xC0000209u, 4444); // 192.0.2.9
constexpr uint32_t kRoom = 77, kRoom2 = 88;

Bytes Frame(uint8_t kind, uint32_t id, const Bytes& payload = {}) {
  Bytes b(kRelayHeader);
  PutRelayHeader(b.data(), kind, id);
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

struct Sent {
  Addr to;
  Bytes bytes;
};

RelayConfig TestConfig() {
  RelayConfig c;
  c.secret = 0x5EED;
  return c;
}

// One relay driven by hand: datagrams go in with In, forwarded ones pile up in `out`.
struct Rig {
  std::unique_ptr<RelayServer> relay;
  std::vector<Sent> out;
  std::vector<std::string> log;
  double now = 1000;

  explicit Rig(const RelayConfig& cfg = TestConfig()) : relay(new RelayServer(cfg)) {
    relay->sendHook = [this](const Addr& to, const uint8_t* d, int n) { out.push_back({to, Bytes(d, d + n)}); };
    relay->logSink = [this](const std::string& line) { log.push_back(line); };
  }
  void In(const Addr& from, Bytes b) { relay->Handle(now, from, b.data(), static_cast<int>(b.size())); }
  void Register(const Addr& host, uint32_t room) { In(host, Frame(kRelayRegister, room)); }
  void Pass(double seconds) {
    now += seconds;
    relay->Tick(now);
  }
  std::vector<Sent> Take() {
    std::vector<Sent> t;
    t.swap(out);
    return t;
  }
  // Sends one datagram from a client to a room and returns the client id the host saw (0
  // when nothing reached the host).
  uint32_t Say(const Addr& client, uint32_t room, const char* text, const Addr& expectHost) {
    In(client, Frame(kRelayToRoom, room, Text(text)));
    std::vector<Sent> got = Take();
    if (got.size() != 1) return 0;
    const Sent& s = got[0];
    EXPECT_TRUE(SameEndpoint(s.to, expectHost));
    RelayFrame f;
    EXPECT_TRUE(ReadRelayFrame(s.bytes.data(), static_cast<int>(s.bytes.size()), f));
    EXPECT_EQ(f.kind, kRelayFromClient);
    EXPECT_EQ(Bytes(f.payload, f.payload + f.payloadLen), Text(text));
    return f.id;
  }
  // Sends from a host to client `id`; true when exactly the payload reached `client`.
  bool Answer(const Addr& host, uint32_t id, const char* text, const Addr& client) {
    In(host, Frame(kRelayToClient, id, Text(text)));
    std::vector<Sent> got = Take();
    return got.size() == 1 && SameEndpoint(got[0].to, client) && got[0].bytes == Text(text);
  }
  bool Logged(const char* part) const {
    for (const std::string& l : log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST(RelayLogic, ForwardsBothWaysUnderStableNonZeroClientIds) {
  Rig r;
  r.Register(kHost1, kRoom);
  EXPECT_TRUE(r.Take().empty()) << "a registration is never answered";
  const uint32_t a = r.Say(kClientA, kRoom, "connect A", kHost1);
  const uint32_t b = r.Say(kClientB, kRoom, "connect B", kHost1);
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(r.relay->ClientId(kClientA), a);
  EXPECT_TRUE(r.Answer(kHost1, a, "accept A", kClientA)) << "kind 4 leaves without its frame";
  EXPECT_TRUE(r.Answer(kHost1, b, "accept B", kClientB));

  // A match of 30 s: the host keeps its room with keep-alives, the clients their ids.
  for (int s = 0; s < 30; s++) {
    r.Pass(1);
    if (s % 2 == 0) r.Register(kHost1, kRoom);
    EXPECT_EQ(r.Say(kClientA, kRoom, "input", kHost1), a);
    EXPECT_EQ(r.Say(kClientB, kRoom, "input", kHost1), b);
    EXPECT_TRUE(r.Answer(kHost1, a, "snapshot", kClientA));
  }
  EXPECT_EQ(r.relay->Stats().toHost, 62u);
  EXPECT_EQ(r.relay->Stats().toClient, 32u);

  // A client forgotten after its silence gets the same id back when it returns.
  r.Register(kHost1, kRoom);
  r.Pass(5);
  r.Register(kHost1, kRoom);
  r.Pass(5.5);
  r.Register(kHost1, kRoom);
  EXPECT_EQ(r.relay->ClientId(kClientA), 0u);
  EXPECT_EQ(r.Say(kClientA, kRoom, "back", kHost1), a);
}

TEST(RelayLogic, DropsWithoutAnAnswer) {
  Rig r;
  r.Register(kHost1, kRoom);
  r.Register(kHost2, kRoom2);
  const uint32_t a = r.Say(kClientA, kRoom, "hello", kHost1);
  ASSERT_NE(a, 0u);
  Bytes big(kRelayMaxDatagram - kRelayHeader + 1, 'x');
  Bytes fits(kRelayMaxDatagram - kRelayHeader, 'x');
  struct Case {
    const char* name;
    Addr from;
    Bytes bytes;
    uint64_t RelayStats::*counter;
  } cases[] = {
      {"six bytes", kClientA, Bytes({'R', 'L', 2, kRoom, 0, 0}), &RelayStats::malformed},
      {"a game datagram without a frame", kClientA, Bytes({'K', 'T', 'R', 'N', 7, 6, 0, 0}), &RelayStats::malformed},
      {"the punch probe", kClientA, Bytes({'P', 'N', 'C', 'H'}), &RelayStats::malformed},
      {"kind 3 is the relay's own", kClientA, Frame(kRelayFromClient, a, Text("x")), &RelayStats::malformed},
      {"kind 0", kClientA, Frame(0, kRoom, Text("x")), &RelayStats::malformed},
      {"kind 5", kClientA, Frame(5, kRoom, Text("x")), &RelayStats::malformed},
      {"a registration with a payload", kHost1, Frame(kRelayRegister, kRoom, Text("x")), &RelayStats::malformed},
      {"a registration of room 0", kStranger, Frame(kRelayRegister, 0), &RelayStats::malformed},
      {"kind 2 without a payload", kClientA, Frame(kRelayToRoom, kRoom), &RelayStats::malformed},
      {"kind 4 without a payload", kHost1, Frame(kRelayToClient, a), &RelayStats::malformed},
      {"from port 0", MakeAddr(kClientA.ip, 0), Frame(kRelayToRoom, kRoom, Text("x")), &RelayStats::malformed},
      {"kind 2 for a room nobody registered", kStranger, Frame(kRelayToRoom, 1234, Text("x")), &RelayStats::noRoom},
      {"kind 4 for a client nobody knows", kHost1, Frame(kRelayToClient, a ^ 1, Text("x")), &RelayStats::notHost},
      {"kind 4 from a stranger", kStranger, Frame(kRelayToClient, a, Text("x")), &RelayStats::notHost},
      {"kind 4 from the client itself", kClientA, Frame(kRelayToClient, a, Text("x")), &RelayStats::notHost},
      {"kind 4 from another room's host", kHost2, Frame(kRelayToClient, a, Text("x")), &RelayStats::notHost},
      {"kind 4 from the host's address at another port", MakeAddr(kHost1.ip, 27016), Frame(kRelayToClient, a, Text("x")),
       &RelayStats::notHost},
      {"1,480 bytes", kClientA, Frame(kRelayToRoom, kRoom, big), &RelayStats::oversize},
  };
  for (const Case& c : cases) {
    const RelayStats before = r.relay->Stats();
    const int clients = r.relay->Clients();
    r.In(c.from, c.bytes);
    EXPECT_TRUE(r.Take().empty()) << c.name;
    EXPECT_EQ(r.relay->Stats().*c.counter, before.*c.counter + 1) << c.name;
    EXPECT_EQ(r.relay->Clients(), clients) << c.name << ": nothing remembered about the sender";
  }
  // The largest datagram of the game, 1,472 bytes in its 7-byte frame, goes through.
  r.In(kClientA, Frame(kRelayToRoom, kRoom, fits));
  std::vector<Sent> got = r.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes.size(), static_cast<size_t>(kRelayMaxDatagram));
  EXPECT_EQ(r.relay->Stats().toHost, 2u);
}

TEST(RelayLogic, TheFirstLiveRegistrantKeepsTheRoom) {
  Rig r;
  r.Register(kHost1, kRoom);
  const uint32_t a = r.Say(kClientA, kRoom, "hi", kHost1);
  // A second host tries every second for 20 s while the first keeps its room alive.
  for (int s = 1; s <= 20; s++) {
    r.Pass(1);
    if (s % 2 == 0) r.Register(kHost1, kRoom);
    r.Register(kHost2, kRoom);
    Addr host;
    ASSERT_TRUE(r.relay->RoomHost(kRoom, host));
    EXPECT_TRUE(SameEndpoint(host, kHost1)) << s;
  }
  EXPECT_EQ(r.Say(kClientA, kRoom, "still yours", kHost1), a);
  EXPECT_FALSE(r.Answer(kHost2, a, "not mine", kClientA));
  EXPECT_EQ(r.relay->Stats().refused, 20u);
  EXPECT_TRUE(r.Logged("registration from 203.0.113.11:27015 refused"));

  // The first host falls silent (its last keep-alive was at the start of this span).
  r.Pass(5.9);
  r.Register(kHost2, kRoom);
  EXPECT_EQ(r.Say(kClientA, kRoom, "5.9 s", kHost1), a) << "still the first host's";
  r.now += 0.1;
  EXPECT_EQ(r.Say(kClientA, kRoom, "6 s", kHost1), 0u) << "a silent host's room takes no traffic";
  EXPECT_FALSE(r.Answer(kHost1, a, "late", kClientA));
  r.now += 0.1;
  r.Register(kHost2, kRoom);
  Addr host;
  ASSERT_TRUE(r.relay->RoomHost(kRoom, host));
  EXPECT_TRUE(SameEndpoint(host, kHost2));
  EXPECT_TRUE(r.Logged("room 77: taken over by 203.0.113.11:27015"));
  EXPECT_EQ(r.Say(kClientA, kRoom, "to the new host", kHost2), a);
  EXPECT_TRUE(r.Answer(kHost2, a, "welcome", kClientA));
  EXPECT_FALSE(r.Answer(kHost1, a, "the old host", kClientA));
  // The first host coming back does not get it back while the second one talks.
  r.Register(kHost1, kRoom);
  ASSERT_TRUE(r.relay->RoomHost(kRoom, host));
  EXPECT_TRUE(SameEndpoint(host, kHost2));
}

TEST(RelayLogic, SilentRoomsAndClientsAreForgotten) {
  RelayConfig cfg = TestConfig();
  cfg.roomsPerIp = 1;
  Rig r(cfg);
  r.Register(kHost1, kRoom);
  const uint32_t a = r.Say(kClientA, kRoom, "hi", kHost1);
  r.Register(kHost1, kRoom2);
  EXPECT_EQ(r.relay->Rooms(), 1) << "one room per address in this test";
  // The client stops talking; the host goes on.
  for (int s = 0; s < 5; s++) {
    r.Pass(2);
    r.Register(kHost1, kRoom);
  }
  EXPECT_FALSE(r.Answer(kHost1, a, "anyone?", kClientA)) << "10 s of silence: the client is gone";
  EXPECT_EQ(r.relay->Clients(), 0);
  EXPECT_EQ(r.relay->Stats().notHost, 1u);
  EXPECT_TRUE(r.Logged("gone from room 77"));
  // Now the host stops too: after the sweep the room is gone and its address may register
  // another one.
  r.Pass(6.5);
  EXPECT_EQ(r.relay->Rooms(), 0);
  EXPECT_TRUE(r.Logged("room 77: closed"));
  r.Register(kHost1, kRoom2);
  EXPECT_EQ(r.relay->Rooms(), 1);
}

TEST(RelayLogic, RateLimitsEachClientBothWays) {
  RelayConfig cfg = TestConfig();
  cfg.clientRate = 100;
  cfg.clientBytes = 1e9;
  Rig r(cfg);
  r.Register(kHost1, kRoom);
  const uint32_t a = r.Say(kClientA, kRoom, "hi", kHost1);
  // A flood at one instant: one second's worth passes (less the first datagram).
  for (int i = 0; i < 1000; i++) r.In(kClientA, Frame(kRelayToRoom, kRoom, Text("flood")));
  EXPECT_EQ(r.Take().size(), 99u);
  // Another client of the same room is not held back by the first.
  const uint32_t b = r.Say(kClientB, kRoom, "me too", kHost1);
  EXPECT_NE(b, 0u);
  // Half a second refills half.
  r.now += 0.5;
  for (int i = 0; i < 1000; i++) r.In(kClientA, Frame(kRelayToRoom, kRoom, Text("flood")));
  EXPECT_EQ(r.Take().size(), 50u);
  // The host towards one client is limited the same way; towards another it is not.
  for (int i = 0; i < 300; i++) r.In(kHost1, Frame(kRelayToClient, a, Text("snap")));
  EXPECT_EQ(r.Take().size(), 100u);
  EXPECT_TRUE(r.Answer(kHost1, b, "snap", kClientB));
  EXPECT_EQ(r.relay->Stats().rateLimited, 901u + 950u + 200u);

  // Bytes count too: 10 kB a second lets ten 1,000-byte datagrams through.
  cfg.clientRate = 1000;
  cfg.clientBytes = 10000;
  Rig w(cfg);
  w.Register(kHost1, kRoom);
  for (int i = 0; i < 50; i++) w.In(kClientA, Frame(kRelayToRoom, kRoom, Bytes(1000 - kRelayHeader, 'b')));
  EXPECT_EQ(w.Take().size(), 10u);
}

TEST(RelayLogic, TablesStayBoundedUnderFloodsOfStrangers) {
  RelayConfig cfg = TestConfig();
  cfg.maxRooms = 8;
  cfg.roomsPerIp = 2;
  cfg.maxClients = 16;
  cfg.clientsPerIp = 4;
  Rig r(cfg);
  // One address registering a hundred rooms, then a hundred addresses one each.
  for (uint32_t i = 1; i <= 100; i++) r.Register(kStranger, i);
  EXPECT_EQ(r.relay->Rooms(), 2);
  for (uint32_t i = 1; i <= 100; i++) r.Register(MakeAddr(0x0A000000u + i, 27015), 1000 + i);
  EXPECT_EQ(r.relay->Rooms(), 8);
  EXPECT_EQ(r.relay->Stats().refused, 98u + 94u);
  // Clients of a live room: a thousand ports of one address, then a thousand addresses.
  for (int i = 0; i < 1000; i++) r.In(MakeAddr(kClientA.ip, static_cast<uint16_t>(20000 + i)), Frame(kRelayToRoom, 1, Text("x")));
  EXPECT_EQ(r.relay->Clients(), 4);
  for (uint32_t i = 0; i < 1000; i++) r.In(MakeAddr(0x64400000u + i, 5000), Frame(kRelayToRoom, 1, Text("x")));
  EXPECT_EQ(r.relay->Clients(), 16);
  EXPECT_EQ(r.relay->Stats().toHost, 16u) << "only known clients were forwarded";
  EXPECT_EQ(r.relay->Stats().full, 996u + 988u);
  // The log said what happened without printing a line per refusal, and the summary tells
  // how many lines it held back.
  EXPECT_LE(r.log.size(), static_cast<size_t>(cfg.logBurst) + 1);
  r.Pass(cfg.statsEvery);
  ASSERT_FALSE(r.log.empty());
  EXPECT_NE(r.log.back().find("registrations refused"), std::string::npos) << r.log.back();
  EXPECT_NE(r.log.back().find("event lines held back"), std::string::npos) << r.log.back();
  // Everything was silent for a minute: the space is free again.
  EXPECT_EQ(r.relay->Rooms(), 0);
  EXPECT_EQ(r.relay->Clients(), 0);
  r.Register(kStranger, 5);
  r.Register(kStranger, 6);
  EXPECT_EQ(r.relay->Rooms(), 2);
}

TEST(RelayLogic, ClientIdsAreDistinctNonZeroAndKeyedByTheRelaysSecret) {
  RelayConfig cfg = TestConfig();
  cfg.maxClients = 20000;
  cfg.clientsPerIp = 20000;
  cfg.clientRate = 1e6;
  Rig r(cfg);
  r.Register(kHost1, kRoom);
  std::set<uint32_t> ids;
  for (uint32_t i = 0; i < 20000; i++) {
    const Addr c = MakeAddr(0x0A000000u + i / 100, static_cast<uint16_t>(40000 + i % 100));
    r.In(c, Frame(kRelayToRoom, kRoom, Text("x")));
    const uint32_t id = r.relay->ClientId(c);
    ASSERT_NE(id, 0u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 20000u);
  // Another relay with the same secret gives the same id; another secret (or the system's
  // random source) gives another one.
  std::vector<uint32_t> seen;
  for (uint64_t secret : {uint64_t{0x5EED}, uint64_t{0x5EED}, uint64_t{0x5EEE}, uint64_t{0}}) {
    RelayConfig c2 = TestConfig();
    c2.secret = secret;
    Rig q(c2);
    q.Register(kHost1, kRoom);
    q.In(kClientA, Frame(kRelayToRoom, kRoom, Text("x")));
    seen.push_back(q.relay->ClientId(kClientA));
  }
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_NE(seen[0], seen[2]);
  EXPECT_NE(seen[0], seen[3]);
}

TEST(RelayLogic, AClientThatMovesToAnotherRoomBelongsToThatHost) {
  Rig r;
  r.Register(kHost1, kRoom);
  r.Register(kHost2, kRoom2);
  const uint32_t a = r.Say(kClientA, kRoom, "join 77", kHost1);
  EXPECT_TRUE(r.Answer(kHost1, a, "accept", kClientA));
  EXPECT_EQ(r.Say(kClientA, kRoom2, "join 88", kHost2), a);
  EXPECT_TRUE(r.Answer(kHost2, a, "accept", kClientA));
  EXPECT_FALSE(r.Answer(kHost1, a, "stale", kClientA));
  EXPECT_TRUE(r.Logged("moved from room 77 to room 88"));
}

TEST(RelayOptions, Table) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {{}, true},
      {{"--port", "27100"}, true},
      {{"--port=0"}, true},
      {{"--max-rooms", "10", "--max-clients=20", "--rooms-per-ip", "1", "--clients-per-ip", "2"}, true},
      {{"--client-rate", "60.5", "--client-kib", "64", "--room-timeout", "8", "--client-timeout", "20", "--stats", "0"}, true},
      {{"--port", "65536"}, false},
      {{"--port", "-1"}, false},
      {{"--port", "27O99"}, false},
      {{"--port", "1.5"}, false},
      {{"--port"}, false},
      {{"--max-rooms", "0"}, false},
      {{"--room-timeout", "nan"}, false},
      {{"--client-rate", "inf"}, false},
      {{"--verbose"}, false},
      {{"27099"}, false},
  };
  for (const Case& c : cases) {
    RelayConfig cfg;
    std::string err;
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    EXPECT_EQ(RelayParseArgs(c.args, cfg, err), c.ok) << what << err;
    EXPECT_EQ(err.empty(), c.ok) << what;
  }
  RelayConfig cfg;
  std::string err;
  ASSERT_TRUE(RelayParseArgs({"--port=0", "--client-kib", "64", "--room-timeout", "8", "--stats", "0"}, cfg, err));
  EXPECT_EQ(cfg.port, 0);
  EXPECT_EQ(cfg.clientBytes, 64 * 1024);
  EXPECT_EQ(cfg.roomSilence, 8);
  EXPECT_EQ(cfg.statsEvery, 0);
  EXPECT_EQ(cfg.maxRooms, RelayConfig().maxRooms) << "untouched options keep their defaults";
}

// The options as --help, the options file and the README give them: the same names, the
// same defaults, and each default, given as an option, leaves the configuration unchanged.
TEST(RelayOptions, EveryDocumentAgreesWithTheProgramsDefaults) {
  auto slurp = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  // name → default, from lines holding "--name" and the default after `open` up to `close`.
  auto collect = [](const std::string& text, const std::string& open, const std::string& close) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      const size_t dash = line.find("--");
      if (dash == std::string::npos || line.find("--help") != std::string::npos) continue;
      const size_t end = line.find_first_of(" `=", dash);
      const size_t a = line.find(open, end);
      if (a == std::string::npos) continue;
      const size_t b = line.find(close, a + open.size());
      if (b == std::string::npos) continue;
      out[line.substr(dash, end - dash)] = line.substr(a + open.size(), b - a - open.size());
    }
    return out;
  };
  const auto usage = collect(RelayUsage(), "(default ", ")");
  const auto conf = collect(slurp(KES_SOURCE_DIR "/packaging/linux/kestrune-relay.conf"), "[", "]");
  // The README's rows of the relay: its first row and the rows without a program name below.
  std::string rows;
  {
    std::istringstream in(slurp(KES_SOURCE_DIR "/README.md"));
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (line.rfind("| `kestrune-relay` |", 0) == 0) inside = true;
      else if (line.rfind("| |", 0) != 0) inside = false;
      if (inside) rows += line + "\n";
    }
  }
  const auto readme = collect(rows, "` | ", " |");
  EXPECT_EQ(usage.size(), 10u);
  EXPECT_EQ(conf, usage);
  EXPECT_EQ(readme, usage);
  const RelayConfig def;
  for (const auto& [name, value] : usage) {
    RelayConfig cfg;
    std::string err;
    ASSERT_TRUE(RelayParseArgs({name, value}, cfg, err)) << name << " " << value << err;
    EXPECT_TRUE(cfg.port == def.port && cfg.maxRooms == def.maxRooms && cfg.maxClients == def.maxClients &&
                cfg.roomsPerIp == def.roomsPerIp && cfg.clientsPerIp == def.clientsPerIp &&
                cfg.clientRate == def.clientRate && cfg.clientBytes == def.clientBytes &&
                cfg.roomSilence == def.roomSilence && cfg.clientSilence == def.clientSilence &&
                cfg.statsEvery == def.statsEvery)
        << name << " " << value << " is not the default";
  }
}

#ifndef _WIN32

// A host's and a client's UdpSocket through the relay on a real socket: the framing the game
// speaks on both sides, with the relay's clock pinned.
TEST(RelaySocket, CarriesTheGamesOwnFramingOverLoopback) {
  RelayConfig cfg = TestConfig();
  cfg.port = 0;
  RelayServer server(cfg);
  ASSERT_TRUE(server.Start());
  const Addr at = MakeAddr(kLoopbackIp, server.Port());
  UdpSocket host, client;
  ASSERT_TRUE(host.Open(0, false));
  ASSERT_TRUE(client.Open(0, false));
  host.relay = at;
  host.relayOn = true;
  uint8_t reg[kRelayHeader];
  PutRelayHeader(reg, kRelayRegister, kRoom);
  ASSERT_EQ(host.Send(at, reg, sizeof reg), kRelayHeader);
  double now = 50;
  auto pumpUntil = [&](UdpSocket& s, Addr& from, uint8_t* buf, int size) {
    for (int i = 0; i < 2000; i++) {
      server.Pump(now);
      const int n = s.Recv(from, buf, size);
      if (n >= 0) return n;
      SleepMs(1);
    }
    return -1;
  };
  BufW w;
  WriteBare(w, 8);
  Addr toRoom = at;
  toRoom.relayId = kRoom;
  toRoom.via = kRelayToRoom;
  // The registration may still be in flight: the client repeats, as its connect requests do.
  uint8_t buf[2048];
  Addr from;
  int n = -1;
  for (int i = 0; i < 50 && n < 0; i++) {
    ASSERT_GT(client.Send(toRoom, w.data, w.len), 0);
    server.Pump(now);
    n = RecvWait(host, from, buf, sizeof buf, 20);
  }
  ASSERT_EQ(n, w.len);
  EXPECT_EQ(from.via, kRelayToClient);
  EXPECT_EQ(from.relayId, server.ClientId(MakeAddr(kLoopbackIp, client.LocalPort())));
  EXPECT_TRUE(SameEndpoint(from, at));
  // The host answers the sender it saw; the client gets the bare datagram from the relay.
  BufW reply;
  WriteBare(reply, 9);
  ASSERT_GT(host.Send(from, reply.data, reply.len), 0);
  Addr got;
  ASSERT_EQ(pumpUntil(client, got, buf, sizeof buf), reply.len);
  EXPECT_EQ(std::memcmp(buf, reply.data, reply.len), 0);
  EXPECT_TRUE(SameEndpoint(got, at));
  server.Stop();
  EXPECT_FALSE(server.Running());
}

// ---- the program ----------------------------------------------------------------------------

struct RelayProcess {
  pid_t pid = -1;
  std::string log;
  uint16_t port = 0;

  // Starts kestrune-relay with the options; waits for its "listening" line to learn the port.
  bool Start(std::vector<std::string> args) {
    log = TempDir("relay") + "/relay.log";
    args.insert(args.begin(), KES_RELAY_EXE);
    pid = SpawnChild(args, log);
    for (int i = 0; i < 1000 && pid > 0; i++) {
      const std::string text = ReadFile(log);
      const size_t at = text.find("listening on UDP port ");
      if (at != std::string::npos) {
        port = static_cast<uint16_t>(std::atoi(text.c_str() + at + 22));
        return port != 0;
      }
      if (!ChildAlive(pid)) return false;
      SleepMs(10);
    }
    return false;
  }
  // Sends sig and waits for the exit; the exit status, or -1 when it did not end in 5 s.
  int StopWith(int sig) {
    kill(pid, sig);
    for (int i = 0; i < 500; i++) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      SleepMs(10);
    }
    return -1;
  }
  ~RelayProcess() { StopChild(pid); }
};

// Runs the program to its end (it must end by itself within 10 s); its exit status.
int RunToEnd(const std::vector<std::string>& args, std::string& output) {
  const std::string log = TempDir("relayrun") + "/out.log";
  std::vector<std::string> argv = args;
  argv.insert(argv.begin(), KES_RELAY_EXE);
  pid_t pid = SpawnChild(argv, log);
  for (int i = 0; i < 1000; i++) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      output = ReadFile(log);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    SleepMs(10);
  }
  StopChild(pid);
  output = ReadFile(log);
  return -1;
}

// One player: its socket, the id the host saw for it, what it got back.
struct Player {
  UdpSocket sock;
  uint32_t id = 0;
  std::set<int> got;
  int wrong = 0;
};

// A host and two clients through the real relay: connect requests and accepts, then a
// stream each way (inputs up, numbered chat lines down), with every datagram checked for
// its sender, its receiver and its bytes.
void PlayThroughRelay(const NetImpair& bad, int* upPct, int* downPct) {
  RelayProcess relay;
  ASSERT_TRUE(relay.Start({"--port", "0", "--stats", "1"})) << ReadFile(relay.log);
  const Addr at = MakeAddr(kLoopbackIp, relay.port);
  UdpSocket host;
  ASSERT_TRUE(host.Open(0, false));
  host.relay = at;
  host.relayOn = true;
  Player players[2];
  for (Player& p : players) ASSERT_TRUE(p.sock.Open(0, false));
  NetImpair line = bad;
  host.SetImpair(line, line);
  for (Player& p : players) {
    line.seed++;
    p.sock.SetImpair(line, line);
  }
  Addr toRoom = at;
  toRoom.relayId = kRoom;
  toRoom.via = kRelayToRoom;
  uint8_t reg[kRelayHeader];
  PutRelayHeader(reg, kRelayRegister, kRoom);
  // A stranger on the same relay once the host holds its room: it tries to take the room,
  // writes to a room nobody has, guesses client ids and sends junk. It must never hear
  // anything, and the game must not notice it.
  UdpSocket stranger;
  ASSERT_TRUE(stranger.Open(0, false));
  uint32_t guess = 1;
  auto pester = [&] {
    const Bytes junk[] = {Frame(kRelayRegister, kRoom), Frame(kRelayToRoom, kRoom2, Text("x")),
                          Frame(kRelayToClient, guess, Text("x")), Frame(kRelayFromClient, guess, Text("x")),
                          Text("KTRN")};
    for (const Bytes& b : junk) stranger.Send(at, b.data(), static_cast<int>(b.size()));
    guess = guess * 2654435761u + 1;
  };

  // Joining: the host registers every 0.2 s and the clients ask every 0.3 s (the game's
  // pace) until each has been accepted.
  std::map<uint32_t, Addr> peers;  // client id → the sender the host saw
  int accepted = 0;
  uint8_t buf[2048];
  double lastReg = -1, lastAsk = -1;
  const double deadline = WallSeconds() + 20;
  while (accepted < 2 && WallSeconds() < deadline) {
    const double t = WallSeconds();
    if (t - lastReg > 0.2) {
      host.Send(at, reg, sizeof reg);
      lastReg = t;
      if (!peers.empty()) pester();
    }
    if (t - lastAsk > 0.3) {
      for (int i = 0; i < 2; i++) {
        if (players[i].id != 0) continue;
        MsgConnect m;
        std::snprintf(m.name, sizeof m.name, "oyuncu%d", i);
        BufW w;
        WriteConnect(w, m);
        players[i].sock.Send(toRoom, w.data, w.len);
      }
      lastAsk = t;
    }
    Addr from;
    int n;
    while ((n = host.Recv(from, buf, sizeof buf)) != -1) {
      if (n < 0) continue;
      BufR r(buf, n);
      uint8_t type = 0;
      MsgConnect m;
      if (!CheckHeader(r, type) || type != 3 || !ReadConnect(r, m)) continue;
      ASSERT_EQ(from.via, kRelayToClient);
      ASSERT_NE(from.relayId, 0u);
      peers[from.relayId] = from;
      BufW w;
      MsgAccept acc;
      acc.id = static_cast<uint8_t>(m.name[6] - '0');
      WriteAccept(w, acc);
      host.Send(from, w.data, w.len);
    }
    for (int i = 0; i < 2; i++) {
      while ((n = players[i].sock.Recv(from, buf, sizeof buf)) != -1) {
        BufR r(buf, n);
        uint8_t type = 0;
        MsgAccept acc;
        if (n < 0 || !CheckHeader(r, type) || type != 4 || !ReadAccept(r, acc)) continue;
        EXPECT_TRUE(SameEndpoint(from, at)) << "answers come from the relay's address";
        EXPECT_EQ(acc.id, i) << "each client gets its own accept";
        if (players[i].id == 0) {
          players[i].id = 1;
          accepted++;
        }
      }
    }
    SleepMs(2);
  }
  ASSERT_EQ(accepted, 2) << ReadFile(relay.log);
  ASSERT_EQ(peers.size(), 2u) << "two clients, two relay ids";
  // The stream: the host files each input under the relay id it came with and the slot the
  // client wrote into it; each chat line names the relay id the host sent it to.
  const int kCount = 150;
  std::map<uint64_t, std::set<int>> hostGot;
  int hostWrong = 0;
  // The stream ends once everything has arrived, or a second and a half after the last
  // arrival (what a lossy line lost stays lost), or after 20 s on a very busy machine.
  const double streamEnd = WallSeconds() + 20;
  double lastArrival = WallSeconds();
  size_t have = 0;
  int sent = 0;
  while (WallSeconds() < streamEnd) {
    if (sent < kCount) {
      // One input from each client, one numbered line from the host to each client.
      for (int i = 0; i < 2; i++) {
        MsgInput in;
        in.cmd.seq = static_cast<uint16_t>(sent);
        in.cmd.slot = static_cast<uint8_t>(i);
        BufW w;
        WriteInput(w, in);
        players[i].sock.Send(toRoom, w.data, w.len);
      }
      for (const auto& [id, addr] : peers) {
        MsgChat c;
        c.seq = static_cast<uint16_t>(sent);
        c.from = kChatSystem;
        c.text = "satir " + std::to_string(id);
        BufW w;
        WriteChat(w, c);
        host.Send(addr, w.data, w.len);
      }
      sent++;
      if (sent % 30 == 0) host.Send(at, reg, sizeof reg);
      pester();
    }
    Addr from;
    int n;
    while ((n = host.Recv(from, buf, sizeof buf)) != -1) {
      BufR r(buf, n);
      uint8_t type = 0;
      MsgInput in;
      if (n < 0 || !CheckHeader(r, type) || type != 6 || !ReadInput(r, in)) continue;
      if (from.via != kRelayToClient || !peers.count(from.relayId)) hostWrong++;
      hostGot[uint64_t{from.relayId} * 2 + in.cmd.slot].insert(in.cmd.seq);
    }
    for (Player& p : players) {
      while ((n = p.sock.Recv(from, buf, sizeof buf)) != -1) {
        BufR r(buf, n);
        uint8_t type = 0;
        MsgChat c;
        if (n < 0 || !CheckHeader(r, type) || type != 13 || !ReadChat(r, c)) continue;
        if (!SameEndpoint(from, at)) p.wrong++;
        p.got.insert(c.seq);
        p.id = static_cast<uint32_t>(std::stoul(c.text.substr(6)));
      }
    }
    size_t count = players[0].got.size() + players[1].got.size();
    for (const auto& [k, v] : hostGot) count += v.size();
    if (count != have) lastArrival = WallSeconds();
    have = count;
    if (sent >= kCount && (have >= 4u * kCount || WallSeconds() - lastArrival > 1.5)) break;
    SleepMs(2);
  }
  EXPECT_EQ(hostWrong, 0);
  Addr heard;
  EXPECT_EQ(stranger.Recv(heard, buf, sizeof buf), -1) << "the relay answered a stranger";
  // Each client's inputs arrived under one id, that client's own, and no other slot mixed in.
  EXPECT_NE(players[0].id, players[1].id);
  size_t up = 0, down = 0;
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(players[i].wrong, 0);
    ASSERT_TRUE(peers.count(players[i].id)) << "the lines a client got were addressed to it";
    up += hostGot[uint64_t{players[i].id} * 2 + i].size();
    EXPECT_EQ(hostGot.count(uint64_t{players[i].id} * 2 + (1 - i)), 0u) << "another client's inputs under this id";
    down += players[i].got.size();
  }
  *upPct = static_cast<int>(100 * up / (2 * kCount));
  *downPct = static_cast<int>(100 * down / (2 * kCount));
  std::printf("through the relay: %d %% of the inputs, %d %% of the lines\n", *upPct, *downPct);
  // The relay's log: the room, both clients, summaries; then a clean stop.
  EXPECT_EQ(relay.StopWith(SIGTERM), 0) << ReadFile(relay.log);
  const std::string log = ReadFile(relay.log);
  EXPECT_NE(log.find("room 77: registered by 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("joined room 77"), std::string::npos) << log;
  EXPECT_NE(log.find("stopping on SIGTERM"), std::string::npos) << log;
  EXPECT_NE(log.find("stopped (rooms 1, clients 2)"), std::string::npos) << log;
  EXPECT_NE(log.find("refused, the room is 127.0.0.1:" + std::to_string(host.LocalPort())), std::string::npos) << log;
}

TEST(RelayProgram, CarriesAHostAndTwoClientsOverLoopback) {
  int up = 0, down = 0;
  PlayThroughRelay(NetImpair(), &up, &down);
  EXPECT_EQ(up, 100);
  EXPECT_EQ(down, 100);
}

TEST(RelayProgram, CarriesThemThroughABadNetworkToo) {
  NetImpair bad;
  bad.loss = 0.05f;
  bad.delayMs = 30;
  bad.jitterMs = 10;
  bad.dup = 0.02f;
  bad.reorder = 0.05f;
  bad.seed = 11;
  int up = 0, down = 0;
  PlayThroughRelay(bad, &up, &down);
  // Each way crosses two lossy lines of 5 %: about 90 % arrive.
  EXPECT_GE(up, 75);
  EXPECT_GE(down, 75);
  EXPECT_LE(up, 100);
  EXPECT_LE(down, 100);
}

TEST(RelayProgram, StopsCleanlyOnSignals) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    RelayProcess relay;
    ASSERT_TRUE(relay.Start({"--port", "0"})) << ReadFile(relay.log);
    EXPECT_EQ(relay.StopWith(sig), 0) << strsignal(sig);
    const std::string log = ReadFile(relay.log);
    EXPECT_NE(log.find(std::string("stopping on SIG")), std::string::npos) << log;
    EXPECT_NE(log.find("stopped (rooms 0, clients 0)"), std::string::npos) << log;
  }
}

TEST(RelayProgram, FailsLoudlyOnBadOptionsOrATakenPort) {
  std::string out;
  EXPECT_EQ(RunToEnd({"--help"}, out), 0);
  EXPECT_NE(out.find("--client-rate"), std::string::npos) << out;
  EXPECT_EQ(RunToEnd({"--port", "99999"}, out), 2);
  EXPECT_NE(out.find("--port wants a whole number from 0 to 65535"), std::string::npos) << out;
  EXPECT_EQ(RunToEnd({"--loud"}, out), 2);
  EXPECT_NE(out.find("unknown option --loud"), std::string::npos) << out;
  UdpSocket taken;
  ASSERT_TRUE(taken.Open(0, false));
  EXPECT_EQ(RunToEnd({"--port", std::to_string(taken.LocalPort())}, out), 1);
  EXPECT_NE(out.find("cannot open UDP port " + std::to_string(taken.LocalPort())), std::string::npos) << out;
}

#endif  // _WIN32

}  // namespace
