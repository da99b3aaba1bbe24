// Tests of the UDP transport: address parsing, the relay framing, cut datagrams, local
// addresses, name resolution with its deadline, and the STUN client against a real server
// and a scripted one.
#include "net/netsock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nettest.h"
#include "testutil.h"

namespace {

constexpr uint32_t kLo = kLoopbackIp;

// Parses dotted text for the expectations below; text that fails to parse records a test failure
// naming it and yields 0.
uint32_t Ip(const char* s) {
  uint32_t ip = 0;
  EXPECT_TRUE(ParseIPv4(s, ip)) << s;
  return ip;
}

TEST(Addresses, ParseIPv4Table) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t ip;
  } cases[] = {
      {"1.2.3.4", true, 0x01020304u},
      {"255.255.255.255", true, 0xFFFFFFFFu},
      {"0.0.0.0", true, 0},
      {"192.168.001.010", true, 0xC0A8010Au},
      {"256.1.1.1", false, 0},
      {"1.2.3.256", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1.2.3.4 ", false, 0},
      {" 1.2.3.4", false, 0},
      {"1. 2.3.4", false, 0},
      {"+1.2.3.4", false, 0},
      {"1.2.3.-4", false, 0},
      {"1..3.4", false, 0},
      {"1.2.3.0004", false, 0},
      {"1.2.3.4x", false, 0},
      {"1.2.3.4:80", false, 0},
      {"", false, 0},
      {"a.b.c.d", false, 0},
  };
  for (const Case& c : cases) {
    // Prefilled with a value no row expects, so the check below can tell an output a failed parse
    // left untouched from one it overwrote.
    uint32_t ip = 0xDEADBEEFu;
    EXPECT_EQ(ParseIPv4(c.text, ip), c.ok) << c.text;
    EXPECT_EQ(ip, c.ok ? c.ip : 0xDEADBEEFu) << c.text << " (a failed parse leaves the address alone)";
  }
  uint32_t ip = 0;
  EXPECT_FALSE(ParseIPv4(nullptr, ip)) << "null text";
  // Formatting goes from the top byte down: 0xC0A80114 splits into C0, A8, 01 and 14, which print
  // as 192.168.1.20.
  EXPECT_EQ(IpToString(0xC0A80114u), "192.168.1.20");
  EXPECT_EQ(IpToString(0), "0.0.0.0");
}

// Unlike ParseIPv4, spaces around host and port are trimmed, and a missing port takes the default
// passed in (27015 here). A port must lie in 1..65535: "0", "65536", a twenty-digit number that
// would overflow, a sign or trailing letters all fail, as does an empty host.
TEST(Addresses, ParseHostPortTable) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t ip;
    uint16_t port;
  } cases[] = {
      {" 10.0.0.5 :27016", true, 0x0A000005u, 27016},
      {"10.0.0.5", true, 0x0A000005u, 27015},
      {"  10.0.0.5  ", true, 0x0A000005u, 27015},
      {"10.0.0.5:1", true, 0x0A000005u, 1},
      {"10.0.0.5:65535", true, 0x0A000005u, 65535},
      {"10.0.0.5:80 ", true, 0x0A000005u, 80},
      {"localhost:9", true, kLo, 9},  // from the hosts file; no resolver traffic
      {"10.0.0.5:0", false, 0, 0},
      {"10.0.0.5:65536", false, 0, 0},
      {"10.0.0.5:99999999999999999999", false, 0, 0},
      {"10.0.0.5:-1", false, 0, 0},
      {"10.0.0.5:abc", false, 0, 0},
      {"10.0.0.5:12ab", false, 0, 0},
      {"10.0.0.5:", false, 0, 0},
      {":27015", false, 0, 0},
      {"   :27015", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    Addr a;
    // Nonzero relay fields before the parse, so a success must be seen to reset them to a plain
    // direct address.
    a.relayId = 9;
    a.via = 2;
    bool ok = ParseHostPort(c.text, a, 27015);
    EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
    // Fields are checked only when parser and table agree on success; a disagreement is already
    // reported above.
    if (ok && c.ok) {
      EXPECT_EQ(a.ip, c.ip) << c.text;
      EXPECT_EQ(a.port, c.port) << c.text;
      EXPECT_EQ(a.relayId, 0u) << c.text;
      EXPECT_EQ(a.via, 0) << c.text;
    }
  }
}

// Texts that are not dotted addresses go to the resolver; that is only tried in a namespace
// of the test's own, where no query can leave the machine.
TEST(Addresses, NonDottedTextGoesToTheResolver) {
  // The lambda runs on its own thread inside a new namespace holding only loopback; without root
  // it does not run at all and the test is skipped.
  bool ran = InFreshNetns([] {
    Addr a;
    // Five numbers are no dotted address: the resolver is asked and finds nothing.
    EXPECT_FALSE(ParseHostPort("1.2.3.4.5:27015", a, 27015));
    // ".invalid" is a reserved top-level name that no resolver answers.
    EXPECT_FALSE(ParseHostPort("no-such-room.invalid", a, 27015));
  });
  if (!ran) GTEST_SKIP() << kNoNetns;
}

// ---- UdpSocket ----------------------------------------------------------------------------

struct Pair {
  // Two sockets on ports the system picks, with the loopback address of each, so a test can send
  // from either one to the other.
  UdpSocket a, b;
  Addr toA, toB;
  Pair() {
    EXPECT_TRUE(a.Open(0, false));
    EXPECT_TRUE(b.Open(0, false));
    toA = MakeAddr(kLo, a.LocalPort());
    toB = MakeAddr(kLo, b.LocalPort());
  }
};

// Builds a byte vector from int literals, so characters and small numbers can share one list; each
// value keeps only its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int x : v) out.push_back(static_cast<uint8_t>(x));
  return out;
}

// A socket never opened reports -1 from Send and Recv and port 0, and closing it, even twice, is
// harmless.
TEST(UdpSocket, ClosedAndTakenPort) {
  UdpSocket s;
  Addr from;
  uint8_t buf[8] = {};
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(s.Send(MakeAddr(kLo, 9), buf, 1), -1);
  EXPECT_EQ(s.Recv(from, buf, sizeof buf), -1);
  EXPECT_EQ(s.LocalPort(), 0);
  s.Close();
  s.Close();

  // Port 0 asks the system for any free port; LocalPort then tells which one it got.
  ASSERT_TRUE(s.Open(0, true));
  UdpSocket t;
  EXPECT_FALSE(t.Open(s.LocalPort(), false)) << "a port in use is refused";
  EXPECT_EQ(t.Recv(from, buf, sizeof buf), -1);
  // Recv returns -1 at once when no datagram waits, rather than blocking; the polling loops in
  // this file rely on that.
  EXPECT_EQ(s.Recv(from, buf, sizeof buf), -1) << "nothing pending";
  // Reopening closes the old handle first, and the port is free again after Close.
  uint16_t port = s.LocalPort();
  s.Close();
  EXPECT_TRUE(t.Open(port, false));
}

// The 600-byte datagram is sent first, so it is queued ahead of the small one and must be dealt
// with before it.
TEST(UdpSocket, DatagramLargerThanTheBufferIsReportedNotCut) {
  Pair p;
  std::vector<uint8_t> big(600, 0xAB), small = {1, 2, 3};
  ASSERT_EQ(p.a.Send(p.toB, big.data(), 600), 600);
  ASSERT_EQ(p.a.Send(p.toB, small.data(), 3), 3);
  uint8_t buf[512];
  Addr from;
  int n = RecvWait(p.b, from, buf, sizeof buf, 1000);
  // RecvWait skips the -2; the cut datagram is never handed on.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(buf[0], 1);
  // The socket counts each datagram too large for the buffer; one was sent, so the count is one.
  EXPECT_EQ(p.b.truncated, 1u);
  EXPECT_EQ(from.ip, kLo);
  EXPECT_EQ(from.port, p.a.LocalPort());
}

// A send to an address with a via kind set gets a 7-byte header: 'R', 'L', the via byte, then
// relayId least significant byte first. For relayId 0x01020304 the header ends 04 03 02 01, and 6
// payload bytes make the 13 that Send reports and b receives.
TEST(UdpSocket, RelayFramingOnSend) {
  Pair p;  // a sends, b plays the relay server
  const std::vector<uint8_t> payload = {'K', 'T', 'R', 'N', 7, 8};
  struct Case {
    uint8_t via;
    uint32_t relayId;
  } cases[] = {{kRelayToRoom, 0x01020304u}, {kRelayToClient, 7}};
  for (const Case& c : cases) {
    Addr to = p.toB;
    to.via = c.via;
    to.relayId = c.relayId;
    EXPECT_EQ(p.a.Send(to, payload.data(), 6), 13);
    uint8_t buf[64];
    Addr from;
    ASSERT_EQ(RecvWait(p.b, from, buf, sizeof buf, 1000), 13);
    std::vector<uint8_t> want = {'R', 'L', c.via, static_cast<uint8_t>(c.relayId), static_cast<uint8_t>(c.relayId >> 8),
                                 static_cast<uint8_t>(c.relayId >> 16), static_cast<uint8_t>(c.relayId >> 24)};
    want.insert(want.end(), payload.begin(), payload.end());
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 13), want);
  }
  // The largest payload that fits the 1600-byte frame, and one byte more.
  Addr to = p.toB;
  to.via = kRelayToRoom;
  // Send counts header bytes in its result, so the largest payload returns kRelayMaxPayload + 7;
  // one byte more, or a negative length, is refused with -1.
  std::vector<uint8_t> big(kRelayMaxPayload + 1, 1);
  EXPECT_EQ(p.a.Send(to, big.data(), kRelayMaxPayload + 1), -1);
  EXPECT_EQ(p.a.Send(to, big.data(), kRelayMaxPayload), kRelayMaxPayload + 7);
  EXPECT_EQ(p.a.Send(to, big.data(), -1), -1);
}

// With relayOn set, a datagram from the relay address carrying a full 7-byte kind 3 frame loses
// its header and comes back with via 4 and the frame's id; kinds 1 and 4 from the relay give -2.
// Anything shorter than a frame or not starting "RL" passes whole with via 2, and a frame from any
// other address passes whole with via 0.
TEST(UdpSocket, RelayUnwrapOnRecv) {
  Pair p;  // a is the host with the relay on, b the relay server
  UdpSocket stranger;
  ASSERT_TRUE(stranger.Open(0, false));
  // Recv tells relay traffic apart by comparing the sender with this address, as the stranger case
  // shows.
  p.a.relay = p.toB;
  p.a.relayOn = true;
  struct Case {
    const char* name;
    bool fromRelay;
    std::vector<uint8_t> sent;
    int result;
    std::vector<uint8_t> got;
    uint8_t via;
    uint32_t relayId;
  } cases[] = {
      {"kind 3 with id 7", true, Bytes({'R', 'L', 3, 7, 0, 0, 0, 'a', 'b'}), 2, Bytes({'a', 'b'}), 4, 7},
      {"kind 3 with a large id", true, Bytes({'R', 'L', 3, 1, 2, 3, 4, 'x'}), 1, Bytes({'x'}), 4, 0x04030201u},
      {"kind 3 without payload", true, Bytes({'R', 'L', 3, 1, 0, 0, 0}), 0, {}, 4, 1},
      {"six bytes starting RL", true, Bytes({'R', 'L', 3, 7, 0, 0}), 6, Bytes({'R', 'L', 3, 7, 0, 0}), 2, 0},
      {"unframed from the relay", true, Bytes({'K', 'T', 'R', 'N', 7, 1, 9}), 7, Bytes({'K', 'T', 'R', 'N', 7, 1, 9}), 2, 0},
      {"kind 1 from the relay", true, Bytes({'R', 'L', 1, 7, 0, 0, 0}), -2, {}, 0, 0},
      {"kind 4 from the relay", true, Bytes({'R', 'L', 4, 7, 0, 0, 0, 'z'}), -2, {}, 0, 0},
      {"a frame from another address", false, Bytes({'R', 'L', 3, 7, 0, 0, 0, 'a'}), 8,
       Bytes({'R', 'L', 3, 7, 0, 0, 0, 'a'}), 0, 0},
  };
  for (const Case& c : cases) {
    UdpSocket& from = c.fromRelay ? p.b : stranger;
    ASSERT_GT(from.Send(p.toA, c.sent.data(), static_cast<int>(c.sent.size())), 0) << c.name;
    uint8_t buf[64];
    Addr src;
    int n = -1;
    // Polls for up to about a second; the loop ends on any result other than -1, so a dropped
    // frame's -2 ends it at once and becomes the case's result.
    for (int i = 0; i < 1000 && n == -1; i++) {
      n = p.a.Recv(src, buf, sizeof buf);
      if (n == -1) SleepMs(1);
    }
    EXPECT_EQ(n, c.result) << c.name;
    // Only a delivered datagram, even an empty one, has its payload and source checked; in every
    // delivered case the source port is the sender's real port, relayed or not.
    if (n >= 0) {
      EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.got) << c.name;
      EXPECT_EQ(src.via, c.via) << c.name;
      EXPECT_EQ(src.relayId, c.relayId) << c.name;
      EXPECT_EQ(src.port, from.LocalPort()) << c.name;
    }
  }
}

// The host answers a relayed client through the same frames: round trip over the socket.
TEST(UdpSocket, RelayedPeerRoundTrip) {
  Pair p;  // a host, b relay
  p.a.relay = p.toB;
  p.a.relayOn = true;
  // A kind 3 frame for client 5 carrying "hi"; the host must get the two payload bytes and a peer
  // address with via 4.
  const uint8_t in[] = {'R', 'L', 3, 5, 0, 0, 0, 'h', 'i'};
  p.b.Send(p.toA, in, sizeof in);
  uint8_t buf[64];
  Addr peer;
  ASSERT_EQ(RecvWait(p.a, peer, buf, sizeof buf, 1000), 2);
  ASSERT_EQ(peer.via, 4);
  // Replying to that peer wraps the two bytes in a kind 4 frame with the same id: 7 header bytes
  // plus 2 gives 9.
  EXPECT_EQ(p.a.Send(peer, "ok", 2), 9);
  Addr from;
  ASSERT_EQ(RecvWait(p.b, from, buf, sizeof buf, 1000), 9);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 9), Bytes({'R', 'L', 4, 5, 0, 0, 0, 'o', 'k'}));
}

// ---- local addresses ------------------------------------------------------------------------

TEST(LocalAddresses, LoopbackOnlyMachineHasNone) {
  // A fresh namespace has only loopback, so an empty list shows that loopback is left out.
  bool ran = InFreshNetns([] { EXPECT_TRUE(LocalIPv4s().empty()); });
  if (!ran) GTEST_SKIP() << kNoNetns;
}

TEST(LocalAddresses, InterfacesThatAreUpWithoutDuplicates) {
  bool ran = InFreshNetns([] {
    // Two interfaces of this namespace, one of them down; a route through the first.
    int rc = std::system(
        "ip link add kt0 type veth peer name kt1 && ip addr add 10.77.0.5/24 dev kt0 && "
        "ip addr add 10.77.0.6/24 dev kt0 && ip link set kt0 up && ip link set kt1 up && "
        "ip link add kt2 type veth peer name kt3 && ip addr add 192.168.77.9/24 dev kt2 && "
        "ip route add default via 10.77.0.1");
    // An ASSERT inside the lambda returns only from the lambda; the namespace and its veth links
    // go away with the thread.
    ASSERT_EQ(rc, 0);
    std::vector<uint32_t> got = LocalIPv4s();
    std::vector<uint32_t> want = {Ip("10.77.0.5"), Ip("10.77.0.6")};
    EXPECT_EQ(got, want) << "default route's address first, each address once, interfaces that are down left out";
  });
  if (!ran) GTEST_SKIP() << kNoNetns;
}

// ---- name resolution ------------------------------------------------------------------------

std::atomic<int> g_slowCalls{0};
// A resolver for ResolveHost that counts its calls, takes 1.5 s, always writes 0x0A0B0C0D and
// succeeds only for names starting "ok".
bool SlowResolver(const char* host, uint32_t& ip) {
  g_slowCalls++;
  SleepMs(1500);
  ip = 0x0A0B0C0Du;
  return std::strncmp(host, "ok", 2) == 0;
}

// Installs a resolver for the guard's scope and passes nullptr when it ends, also when an ASSERT
// leaves the test early.
struct ResolverGuard {
  explicit ResolverGuard(bool (*fn)(const char*, uint32_t&)) { ResolveHostSetResolver(fn); }
  ~ResolverGuard() { ResolveHostSetResolver(nullptr); }
};

// The first call gives up after its 100 ms while the 1.5 s lookup goes on; a second call with 5 s
// waits for that same lookup, so the resolver has run once. Later calls are answered from the
// cache even with a deadline of 0, and a failed name is cached too, which leaves the count at 2
// after two "bad" calls.
TEST(ResolveHost, KeepsItsDeadlineAndCaches) {
  ResolverGuard guard(SlowResolver);
  g_slowCalls = 0;
  uint32_t ip = 0;
  double t0 = WallSeconds();
  EXPECT_FALSE(ResolveHost("ok.slow.test", ip, 100)) << "the lookup outlasts the deadline";
  // Well under the resolver's 1.5 s, so the caller must have returned at its own deadline.
  EXPECT_LT(WallSeconds() - t0, 1.0);
  // A second caller joins the lookup in flight instead of starting another.
  EXPECT_TRUE(ResolveHost("ok.slow.test", ip, 5000));
  EXPECT_EQ(ip, 0x0A0B0C0Du);
  EXPECT_EQ(g_slowCalls.load(), 1);
  // Answers, good and bad, come from the cache afterwards.
  t0 = WallSeconds();
  ip = 0;
  EXPECT_TRUE(ResolveHost("ok.slow.test", ip, 0));
  EXPECT_EQ(ip, 0x0A0B0C0Du);
  EXPECT_FALSE(ResolveHost("bad.slow.test", ip, 5000));
  EXPECT_FALSE(ResolveHost("bad.slow.test", ip, 5000));
  EXPECT_EQ(g_slowCalls.load(), 2);
  EXPECT_TRUE(ResolveHost("10.1.2.3", ip, 0)) << "dotted text needs no resolver";
  EXPECT_EQ(ip, 0x0A010203u);
  EXPECT_FALSE(ResolveHost("", ip, 100));
}

// ---- STUN -----------------------------------------------------------------------------------

std::vector<uint8_t> StunAttr(uint16_t type, const std::vector<uint8_t>& value, int claimedLen = -1) {
  // claimedLen lets a case write a length field that disagrees with the value actually appended,
  // for an attribute that runs past the message end.
  int len = claimedLen >= 0 ? claimedLen : static_cast<int>(value.size());
  // Type and length are big-endian in a 4-byte header; the value is then padded with zeros to a
  // multiple of four, so the 3-byte value "kes" makes an 8-byte attribute whose length field still
  // says 3.
  std::vector<uint8_t> a = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(len >> 8),
                            static_cast<uint8_t>(len)};
  a.insert(a.end(), value.begin(), value.end());
  while (a.size() % 4) a.push_back(0);
  return a;
}

// Address value as STUN lays it out: a zero byte, the family, then port and IPv4 address
// big-endian. With x set both are first XOR-ed with kStunCookie, the port with its top 16 bits, as
// XOR-MAPPED-ADDRESS carries them.
std::vector<uint8_t> AddrValue(uint8_t family, uint32_t ip, uint16_t port, bool x) {
  if (x) {
    port ^= static_cast<uint16_t>(kStunCookie >> 16);
    ip ^= kStunCookie;
  }
  return {0, family, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port), static_cast<uint8_t>(ip >> 24),
          static_cast<uint8_t>(ip >> 16), static_cast<uint8_t>(ip >> 8), static_cast<uint8_t>(ip)};
}

// Builds a response to request: the type (0x0101 by default, 0x0111 below for an error), the
// attribute length, bytes 4..19 of the request copied so cookie and transaction id match, then the
// attributes.
std::vector<uint8_t> StunAnswer(const uint8_t* request, const std::vector<uint8_t>& attrs, uint16_t type = 0x0101) {
  std::vector<uint8_t> m = {static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
                            static_cast<uint8_t>(attrs.size() >> 8), static_cast<uint8_t>(attrs.size())};
  m.insert(m.end(), request + 4, request + 20);  // cookie and transaction id
  m.insert(m.end(), attrs.begin(), attrs.end());
  return m;
}

// A STUN server on loopback that answers every request with what its script makes of it,
// from its own port or from a second one.
struct ScriptedStun {
  using Script = std::function<std::vector<std::vector<uint8_t>>(const uint8_t* req)>;
  // sock receives the requests; other serves only to answer from a port the client did not ask.
  UdpSocket sock, other;
  Script script;
  bool answerFromOther = false;
  // Atomic because the server thread counts while the test thread reads and resets it.
  std::atomic<int> requests{0};
  std::atomic<bool> stop{false};
  std::thread thread;

  // Both sockets are open and the script stored before the thread starts, since the thread uses
  // them at once.
  explicit ScriptedStun(Script s, bool fromOther = false) : script(std::move(s)), answerFromOther(fromOther) {
    EXPECT_TRUE(sock.Open(0, false));
    EXPECT_TRUE(other.Open(0, false));
    thread = std::thread([this] {
      while (!stop) {
        uint8_t buf[1500];
        Addr from;
        int n = sock.Recv(from, buf, sizeof buf);
        if (n < 0) {
          SleepMs(1);
          continue;
        }
        // Only datagrams holding at least a 20-byte header whose type is 0x0001, a binding
        // request, are counted and answered; anything else is dropped.
        if (n < 20 || buf[0] != 0 || buf[1] != 1) continue;
        requests++;
        // Each datagram the script returns goes back to the requester in order, so a case can send
        // a wrong answer before the right one.
        for (const std::vector<uint8_t>& a : script(buf))
          (answerFromOther ? other : sock).Send(from, a.data(), static_cast<int>(a.size()));
      }
    });
  }
  // stop is checked on each pass of the polling loop, about 1 ms apart while idle, so join returns
  // quickly; it must finish before the sockets and script the thread uses are destroyed.
  ~ScriptedStun() {
    stop = true;
    thread.join();
  }
  Addr Where() { return MakeAddr(kLo, sock.LocalPort()); }
};

TEST(Stun, ScriptedAnswers) {
  const uint32_t pubIp = Ip("203.0.113.7");
  const uint16_t pubPort = 40123;
  const auto xorAttr = StunAttr(0x0020, AddrValue(1, pubIp, pubPort, true));
  const auto mappedAttr = StunAttr(0x0001, AddrValue(1, pubIp, pubPort, false));
  struct Case {
    const char* name;
    ScriptedStun::Script script;
    bool fromOther;
    bool ok;
  } cases[] = {
      {"XOR-MAPPED-ADDRESS is un-XOR-ed", [&](const uint8_t* r) { return std::vector<std::vector<uint8_t>>{StunAnswer(r, xorAttr)}; },
       false, true},
      {"MAPPED-ADDRESS alone is taken as it is",
       [&](const uint8_t* r) { return std::vector<std::vector<uint8_t>>{StunAnswer(r, mappedAttr)}; }, false, true},
      {"an unknown attribute with padding comes first",
       [&](const uint8_t* r) {
         // A 3-byte value padded to 8 bytes ahead of the real attribute; the client must step over
         // the padding to find it.
         auto attrs = StunAttr(0x8022, {'k', 'e', 's'});
         attrs.insert(attrs.end(), xorAttr.begin(), xorAttr.end());
         return std::vector<std::vector<uint8_t>>{StunAnswer(r, attrs)};
       },
       false, true},
      {"an IPv6 address is passed over",
       [&](const uint8_t* r) {
         // A 24-byte attribute whose value is 20 bytes of 2s; byte 5 is the second byte of its
         // value. The client must skip it and use the plain address after it.
         auto attrs = StunAttr(0x0020, std::vector<uint8_t>(20, 2));
         attrs[5] = 2;  // family byte: IPv6
         attrs.insert(attrs.end(), mappedAttr.begin(), mappedAttr.end());
         return std::vector<std::vector<uint8_t>>{StunAnswer(r, attrs)};
       },
       false, true},
      {"a wrong transaction id is ignored, the right answer after it taken",
       [&](const uint8_t* r) {
         std::vector<uint8_t> req(r, r + 20);
         // Byte 19 is the last of the transaction id, so this first answer matches the cookie but
         // not the id; the client must keep reading and take the second answer.
         req[19] ^= 1;
         auto wrongAttr = StunAttr(0x0001, AddrValue(1, Ip("198.51.100.1"), 1, false));
         return std::vector<std::vector<uint8_t>>{StunAnswer(req.data(), wrongAttr), StunAnswer(r, xorAttr)};
       },
       false, true},
      {"a wrong transaction id alone fails",
       [&](const uint8_t* r) {
         std::vector<uint8_t> req(r, r + 20);
         // Byte 8 is the first byte of the transaction id, flipped in its top bit; with no right
         // answer behind it the query must time out.
         req[8] ^= 0x80;
         return std::vector<std::vector<uint8_t>>{StunAnswer(req.data(), xorAttr)};
       },
       false, false},
      {"an attribute running past the end fails",
       [&](const uint8_t* r) {
         // The length field claims 200 bytes where only 8 follow.
         auto attrs = StunAttr(0x0020, AddrValue(1, pubIp, pubPort, true), 200);
         return std::vector<std::vector<uint8_t>>{StunAnswer(r, attrs)};
       },
       false, false},
      {"an error response fails",
       [&](const uint8_t* r) { return std::vector<std::vector<uint8_t>>{StunAnswer(r, xorAttr, 0x0111)}; }, false, false},
      {"an answer from another port than the one asked fails",
       [&](const uint8_t* r) { return std::vector<std::vector<uint8_t>>{StunAnswer(r, xorAttr)}; }, true, false},
  };
  for (const Case& c : cases) {
    ScriptedStun server(c.script, c.fromOther);
    UdpSocket sock;
    ASSERT_TRUE(sock.Open(0, false));
    Addr where = server.Where();
    Addr out;
    out.relayId = 5;
    // Failing cases get only 600 ms, so each does not wait the full three seconds.
    bool ok = StunQuery(sock, out, c.ok ? 3000 : 600, &where);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (ok) {
      EXPECT_EQ(out.ip, pubIp) << c.name;
      EXPECT_EQ(out.port, pubPort) << c.name;
      EXPECT_EQ(out.relayId, 5u) << c.name << ": only ip and port are written";
    }
  }
}

// With a silent server and a 10 s limit the client sends exactly nine requests before giving up.
TEST(Stun, NineRequestsToASilentServerThenGivesUp) {
  ScriptedStun server([](const uint8_t*) { return std::vector<std::vector<uint8_t>>{}; });
  UdpSocket sock;
  ASSERT_TRUE(sock.Open(0, false));
  Addr where = server.Where(), out;
  EXPECT_FALSE(StunQuery(sock, out, 10000, &where));
  SleepMs(200);  // the server thread counts the last request
  EXPECT_EQ(server.requests.load(), 9);
  // A short time-out ends the query first.
  server.requests = 0;
  double t0 = WallSeconds();
  // With 500 ms the deadline cuts the retries short: at most two requests go out and the call
  // returns well inside 1.5 s.
  EXPECT_FALSE(StunQuery(sock, out, 500, &where));
  EXPECT_LT(WallSeconds() - t0, 1.5);
  SleepMs(200);
  EXPECT_LE(server.requests.load(), 2);
}

// Bytes 8..19 of each request are its transaction id; the script records them on the server thread
// before answering, so each successful query has added one.
TEST(Stun, TransactionIdsDiffer) {
  std::vector<std::vector<uint8_t>> ids;
  ScriptedStun server([&](const uint8_t* r) {
    ids.emplace_back(r + 8, r + 20);
    return std::vector<std::vector<uint8_t>>{StunAnswer(r, StunAttr(0x0001, AddrValue(1, 1, 1, false)))};
  });
  UdpSocket sock;
  ASSERT_TRUE(sock.Open(0, false));
  Addr where = server.Where(), out;
  // One socket serves all three queries, so the ids must differ from query to query, not only
  // between sockets.
  for (int i = 0; i < 3; i++) ASSERT_TRUE(StunQuery(sock, out, 2000, &where));
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
}

// The server table: the names are resolved in turn, one that does not resolve is skipped.
TEST(Stun, ServerTableIsTriedInOrder) {
  ScriptedStun server([](const uint8_t* r) {
    return std::vector<std::vector<uint8_t>>{StunAnswer(r, StunAttr(0x0020, AddrValue(1, 0x0B000001u, 777, true)))};
  });
  // The first entry cannot resolve, as the guard below fails every lookup by name. The second is
  // dotted text, which needs no resolver, so the query must pass over the first and be answered by
  // the scripted server.
  StunSetServers({{"no-such-stun.invalid", 3478}, {"127.0.0.1", server.sock.LocalPort()}});
  // Unary plus turns the captureless lambda into the plain function pointer ResolverGuard takes.
  ResolverGuard guard(+[](const char*, uint32_t&) { return false; });
  UdpSocket sock;
  ASSERT_TRUE(sock.Open(0, false));
  Addr out;
  // A null server makes StunQuery use the table set above.
  EXPECT_TRUE(StunQuery(sock, out, 3000, nullptr));
  // 0x0B000001:777 was XOR-ed in the answer, so equality shows the client un-XOR-ed it.
  EXPECT_EQ(out.ip, 0x0B000001u);
  EXPECT_EQ(out.port, 777);
  // Empties the table again so later tests start without these entries.
  StunSetServers({});
}

// The built-in public servers, asked from a namespace with no way out: nothing resolves,
// nothing is sent, and the query ends in time.
TEST(Stun, BuiltInServersUnreachableInAClosedNamespace) {
  // The fresh namespace has only loopback and no route out, so the built-in names cannot resolve;
  // the check is that the query still ends within twice its 1.5 s limit.
  bool ran = InFreshNetns([] {
    UdpSocket sock;
    ASSERT_TRUE(sock.Open(0, false));
    Addr out;
    double t0 = WallSeconds();
    EXPECT_FALSE(StunQuery(sock, out, 1500, nullptr));
    EXPECT_LT(WallSeconds() - t0, 3.0);
  });
  if (!ran) GTEST_SKIP() << kNoNetns;
}

// A real STUN server (coturn in STUN-only mode) on loopback reports our own socket.
TEST(Stun, RealServerOnLoopback) {
#ifdef _WIN32
  GTEST_SKIP() << "coturn is a Linux program";
#else
  // Which looks for the program in /usr/sbin, /usr/bin, /sbin and /bin only, giving an empty
  // string when it is absent.
  const std::string turnserver = Which("turnserver");
  if (turnserver.empty()) GTEST_SKIP() << "coturn is not installed (tools/dev.sh installs it)";
  const std::string dir = TempDir("stun");
  // A port that was free a moment ago, handed to the server as its listening port.
  const uint16_t port = FreeUdpPort();
  // The child is killed if the test process dies, and its output goes to the log that is printed
  // on failure.
  pid_t pid = SpawnChild({turnserver, "-n", "--stun-only", "--listening-ip", "127.0.0.1", "--listening-port",
                          std::to_string(port), "--no-tls", "--no-dtls", "--no-cli", "--no-software-attribute",
                          "--log-file", "stdout", "--simple-log", "--pidfile", dir + "/turnserver.pid", "--userdb",
                          dir + "/turndb"},
                         dir + "/turnserver.log");
  ASSERT_GT(pid, 0);
  UdpSocket sock;
  ASSERT_TRUE(sock.Open(0, false));
  Addr server = MakeAddr(kLo, port), out;
  bool ok = false;
  // The server may not be listening yet when the first query goes out, so the query is retried up
  // to 20 times at 500 ms each, stopping early once it answers or the child has exited.
  for (int i = 0; i < 20 && !ok && ChildAlive(pid); i++) ok = StunQuery(sock, out, 500, &server);
  // The child is stopped before the assertion, so a failed query still leaves no server running.
  StopChild(pid);
  ASSERT_TRUE(ok) << ReadFile(dir + "/turnserver.log");
  // Over loopback no address translation takes place, so the reflected address is the socket's
  // own: loopback and its local port.
  EXPECT_EQ(out.ip, kLo);
  EXPECT_EQ(out.port, sock.LocalPort());
#endif
}

}  // namespace
