// Tests of router port mapping: the NAT-PMP, SSDP, HTTP and SOAP texts and parsers, a
// scripted router on loopback (normal answers, odd ones, hostile ones), the worker's life
// (start, renewal, stop, clean-up, exit), and the real router daemon in network namespaces.
#include "net/nat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakerouter.h"
#include "net/netsock.h"
#include "nettest.h"
#include "testutil.h"

namespace {

// Parses a dotted IPv4 text into the integer form the NAT functions take; a failed parse records a
// test failure naming the text and returns 0, so a mistyped case shows up at once instead of
// quietly comparing zeros.
uint32_t Ip(const char* s) {
  uint32_t ip = 0;
  EXPECT_TRUE(ParseIPv4(s, ip)) << s;
  return ip;
}

// Runs a test body in a network namespace of its own when root, so that even a fault in the
// code under test cannot send past loopback; otherwise on loopback as it is.
void Isolated(const std::function<void()>& body) {
  // When InFreshNetns returns false, the body runs here on the current network instead, so the
  // test still runs without root, just without the isolation.
  if (!InFreshNetns(body)) body();
}

// Polls NatMapGet every 10 ms until the predicate holds or ms milliseconds of wall time pass, and
// returns the last status read either way. A timeout therefore shows up as a failed expectation on
// the returned fields, not as a hang.
NatStatus WaitFor(const std::function<bool(const NatStatus&)>& done, int ms) {
  const double end = WallSeconds() + ms / 1000.0;
  NatStatus s = NatMapGet();
  // The predicate is tested before the clock, so a status that is already done returns without any
  // sleep.
  while (!done(s) && WallSeconds() < end) {
    SleepMs(10);
    s = NatMapGet();
  }
  return s;
}
// Only the two end states stop the wait. kNatWorking and kNatIdle keep it polling, so waiting on a
// module that never started uses the full time.
NatStatus WaitSettled(int ms = 8000) {
  return WaitFor([](const NatStatus& s) { return s.state == kNatMapped || s.state == kNatFailed; }, ms);
}

// Leaves the module idle for the next test.
void Finish() {
  // Shutdown gets 8 s for any clean-up worker to finish its delete. The configuration is then
  // reset to defaults, so the next test does not start against this test's fake router.
  EXPECT_TRUE(NatMapShutdown(8000));
  NatMapConfigure(NatConfig());
}

// ---- texts and parsers ----------------------------------------------------------------------

TEST(NatPieces, PmpRequestBytes) {
  uint8_t b[12];
  // A mapping request with equal ports and a lifetime. The second call, with its last two
  // arguments zero, is the delete form; the bytes those arguments fill are zero in its expected
  // array.
  NatPmpRequest(b, 27015, 27015, 7200);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 12), (std::vector<uint8_t>{0, 1, 0, 0, 0x69, 0x87, 0x69, 0x87, 0, 0, 0x1C, 0x20}));
  NatPmpRequest(b, 40000, 0, 0);  // the delete
  EXPECT_EQ(std::vector<uint8_t>(b, b + 12), (std::vector<uint8_t>{0, 1, 0, 0, 0x9C, 0x40, 0, 0, 0, 0, 0, 0}));
}

TEST(NatPieces, PmpAnswers) {
  // Each case is a raw answer datagram and what NatPmpRead should extract. Fields that answer kind
  // does not carry are expected to stay zero, e.g. the address answer reports port and lifetime 0.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    int op, result;
    uint32_t ip;
    uint16_t port;
    uint32_t lifetime;
  } cases[] = {
      {"address", {0, 128, 0, 0, 0, 0, 4, 210, 11, 0, 0, 10}, true, 128, 0, 0x0B00000Au, 0, 0},
      {"mapping", {0, 129, 0, 0, 0, 0, 4, 210, 0x69, 0x87, 0x69, 0x88, 0, 0, 0x1C, 0x20}, true, 129, 0, 0, 27016, 7200},
      {"refused mapping", {0, 129, 0, 3, 0, 0, 4, 210, 0x69, 0x87, 0, 0, 0, 0, 0, 0}, true, 129, 3, 0, 0, 0},
      {"mapping cut to 15 bytes", {0, 129, 0, 0, 0, 0, 4, 210, 0x69, 0x87, 0x69, 0x88, 0, 0, 0x1C}, false, 0, 0, 0, 0, 0},
      {"11 bytes", {0, 128, 0, 0, 0, 0, 4, 210, 11, 0, 0}, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    NatPmpAnswer a;
    EXPECT_EQ(NatPmpRead(c.bytes.data(), static_cast<int>(c.bytes.size()), a), c.ok) << c.name;
    // Reading fails for a mapping answer cut to 15 bytes and an address answer cut to 11, so each
    // answer kind has its own minimum length. The fields of a refused read are not checked.
    if (!c.ok) continue;
    EXPECT_EQ(a.op, c.op) << c.name;
    EXPECT_EQ(a.result, c.result) << c.name;
    EXPECT_EQ(a.extIp, c.ip) << c.name;
    EXPECT_EQ(a.extPort, c.port) << c.name;
    EXPECT_EQ(a.lifetime, c.lifetime) << c.name;
  }
}

TEST(NatPieces, AddressClassesAndGateways) {
  // The table fixes the split. The private ranges are private only. The shared-address, loopback,
  // link-local, zero and multicast ones are neither private nor public. Only the remaining unicast
  // ones are public, including one just past the end of a private range.
  struct Case {
    const char* ip;
    bool priv, pub;
  } cases[] = {{"192.168.1.20", true, false}, {"10.0.0.7", true, false},    {"172.16.0.1", true, false},
               {"172.31.255.1", true, false}, {"172.32.0.1", false, true},  {"100.64.1.2", false, false},
               {"100.127.0.1", false, false}, {"100.128.0.1", false, true}, {"127.0.0.1", false, false},
               {"169.254.3.4", false, false}, {"0.0.0.0", false, false},    {"239.255.255.250", false, false},
               {"11.0.0.10", false, true},    {"203.0.113.7", false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsPrivateIPv4(Ip(c.ip)), c.priv) << c.ip;
    EXPECT_EQ(IsPublicIPv4(Ip(c.ip)), c.pub) << c.ip;
  }
  // Only private host addresses yield gateway guesses, two per subnet, in input order. The shared
  // and the public address add none, and a second address in an already seen subnet adds nothing.
  std::vector<uint32_t> got =
      NatGatewayCandidates({Ip("192.168.1.20"), Ip("10.0.0.7"), Ip("100.64.1.2"), Ip("8.8.8.8"), Ip("192.168.1.30")});
  EXPECT_EQ(got, (std::vector<uint32_t>{Ip("192.168.1.1"), Ip("192.168.1.254"), Ip("10.0.0.1"), Ip("10.0.0.254")}));
  EXPECT_TRUE(NatGatewayCandidates({Ip("100.64.1.2")}).empty()) << "a shared address tries no NAT-PMP gateway";
}

TEST(NatPieces, SsdpTexts) {
  // The search text is fixed apart from its ST line, which carries the target given.
  EXPECT_EQ(SsdpSearch("upnp:rootdevice"),
            "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n"
            "ST: upnp:rootdevice\r\n\r\n");
  // The cases show how LOCATION is found. The name is matched without regard to case and only as a
  // whole header name, so X-LOCATION is skipped. Lines may end in CR LF, LF or a lone CR. Spaces
  // around the value are trimmed. A missing or blank value fails.
  struct Case {
    const char* reply;
    bool ok;
    const char* location;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nLOCATION:  http://192.168.1.1:5000/rootDesc.xml\r\nST: x\r\n\r\n", true,
       "http://192.168.1.1:5000/rootDesc.xml"},
      {"HTTP/1.1 200 OK\r\nLocation: http://10.0.0.1/Desc.XML\r\n\r\n", true, "http://10.0.0.1/Desc.XML"},
      {"HTTP/1.1 200 OK\nlocation:http://10.0.0.1/a\nST: x\n\n", true, "http://10.0.0.1/a"},
      {"HTTP/1.1 200 OK\rLOCATION: http://10.0.0.1/b\rSERVER: x\r", true, "http://10.0.0.1/b"},
      {"HTTP/1.1 200 OK\r\nLOCATION: http://10.0.0.1/c \r\n\r\n", true, "http://10.0.0.1/c"},
      {"HTTP/1.1 200 OK\r\nX-LOCATION: http://10.0.0.9/x\r\nLOCATION: http://10.0.0.1/d\r\n", true, "http://10.0.0.1/d"},
      {"HTTP/1.1 200 OK\r\nST: x\r\n\r\n", false, ""},
      {"HTTP/1.1 200 OK\r\nLOCATION:   \r\n", false, ""},
  };
  for (const Case& c : cases) {
    std::string loc;
    EXPECT_EQ(SsdpLocation(c.reply, loc), c.ok) << c.reply;
    if (c.ok) {
      EXPECT_EQ(loc, c.location) << c.reply;
    }
  }
}

TEST(NatPieces, UrlsTokensAndTags) {
  // ParseUrl accepts only http and requires a host. It defaults the port to 80 and the path to
  // "/". It refuses port 0, ports above 65535, a port with non-digits and an empty port after the
  // colon.
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"http://192.168.1.1:5000/rootDesc.xml", true, "192.168.1.1", 5000, "/rootDesc.xml"},
      {"http://192.168.1.1/", true, "192.168.1.1", 80, "/"},
      {"http://192.168.1.1", true, "192.168.1.1", 80, "/"},
      {"http://router.lan:49152/d", true, "router.lan", 49152, "/d"},
      {"https://192.168.1.1/", false, "", 0, ""},
      {"http://:80/", false, "", 0, ""},
      {"http://1.2.3.4:0/", false, "", 0, ""},
      {"http://1.2.3.4:65536/", false, "", 0, ""},
      {"http://1.2.3.4:8x/", false, "", 0, ""},
      {"http://1.2.3.4:/", false, "", 0, ""},
  };
  for (const Case& c : cases) {
    UrlParts u;
    EXPECT_EQ(ParseUrl(c.url, u), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(u.host, c.host) << c.url;
    EXPECT_EQ(u.port, c.port) << c.url;
    EXPECT_EQ(u.path, c.path) << c.url;
  }
  // SafeToken refuses empty text and any space, tab, CR, LF, double quote, apostrophe or DEL. Any
  // of these would end or split a request line, header or quoted value if pasted into a request.
  for (const char* bad : {"", "/a b", "/a\r\nX: y", "/a\"b", "/a'b", "/a\tb", "/a\x7f"}) EXPECT_FALSE(SafeToken(bad)) << bad;
  for (const char* good : {"/ctl/IPConn", "urn:schemas-upnp-org:service:WANIPConnection:1", "/upnp/control?x=1"})
    EXPECT_TRUE(SafeToken(good)) << good;
  // Between takes the text after the first opening tag up to the next closing tag, so "1" and not
  // "2"; it gives empty text when either tag is missing.
  EXPECT_EQ(Between("a<x>1</x><x>2</x>", "<x>", "</x>"), "1");
  EXPECT_EQ(Between("a<x>1", "<x>", "</x>"), "");
  EXPECT_EQ(Between("1</x>", "<x>", "</x>"), "");
}

TEST(NatPieces, HttpStatusAndBody) {
  // HttpStatus reads the three-digit code after an HTTP version. A line cut inside the code,
  // another protocol or empty text all yield 0.
  EXPECT_EQ(HttpStatus("HTTP/1.1 200 OK\r\n\r\n"), 200);
  EXPECT_EQ(HttpStatus("HTTP/1.0 500 Internal Server Error\r\n"), 500);
  EXPECT_EQ(HttpStatus("HTTP/1.1 20"), 0);
  EXPECT_EQ(HttpStatus("SIP/2.0 200 OK"), 0);
  EXPECT_EQ(HttpStatus(""), 0);
  // In the chunked case the sizes are hex and a ";ext" after a size is ignored: 3 takes "<ro", A
  // takes the ten bytes "ot>0123456", and the pieces join into "<root>0123456". The other chunked
  // cases fail on a size past the data, a non-hex size, a size too large to count, or a chunk not
  // followed by CR LF.
  struct Case {
    const char* name;
    std::string reply;
    bool ok;
    std::string body;
  } cases[] = {
      {"plain", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, "hello"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n<ro\r\nA;ext=1\r\not>0123456\r\n0\r\n\r\n", true,
       "<root>0123456"},
      {"chunked, upper case", "HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", true, "ok"},
      {"chunk longer than the data", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nff\r\nshort\r\n0\r\n\r\n", false, ""},
      {"chunk size without digits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, ""},
      {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\nx\r\n", false, ""},
      {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokXX0\r\n\r\n", false, ""},
      {"no end of headers", "HTTP/1.1 200 OK\r\nContent-Length: 5", false, ""},
  };
  for (const Case& c : cases) {
    std::string body;
    EXPECT_EQ(HttpBody(c.reply, body), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(body, c.body) << c.name;
    }
  }
}

TEST(NatPieces, ControlPointsFromADescription) {
  const uint32_t rtr = Ip("192.168.1.1");
  // IgdsFromDescription gets the router address and the port the description came from. A relative
  // control URL, with or without a leading slash, goes to that address and port. An absolute one
  // is kept only when its host is that same address written as digits. Every other shape in the
  // table yields no control point.
  struct Case {
    const char* name;
    std::string body;
    size_t count;
    const char* path;
    int port;
  } cases[] = {
      {"relative control URL", IgdDescription(), 1, "/ctl/IPConn", 5000},
      {"relative without a slash", IgdDescription("urn:schemas-upnp-org:service:WANIPConnection:1", "ctl/IP"), 1,
       "/ctl/IP", 5000},
      {"PPP service, absolute URL on the same host",
       IgdDescription("urn:schemas-upnp-org:service:WANPPPConnection:1", "http://192.168.1.1:49000/upnp/ppp"), 1,
       "/upnp/ppp", 49000},
      {"spaces around the texts", IgdDescription(" urn:schemas-upnp-org:service:WANIPConnection:2\n", " /c "), 1, "/c",
       5000},
      {"control URL on another host", IgdDescription("urn:schemas-upnp-org:service:WANIPConnection:1", "http://192.168.1.2/c"),
       0, "", 0},
      {"control URL with a host name",
       IgdDescription("urn:schemas-upnp-org:service:WANIPConnection:1", "http://router.lan:5000/c"), 0, "", 0},
      {"public control host", IgdDescription("urn:schemas-upnp-org:service:WANIPConnection:1", "http://8.8.8.8/c"), 0, "", 0},
      {"quote in the service type", IgdDescription("urn:x:WANIPConnection:1\" xmlns:evil=\"y"), 0, "", 0},
      {"space in the path", IgdDescription("urn:schemas-upnp-org:service:WANIPConnection:1", "/c d"), 0, "", 0},
      {"empty control URL", IgdDescription("urn:schemas-upnp-org:service:WANIPConnection:1", ""), 0, "", 0},
      {"no WAN service", IgdDescription("urn:schemas-upnp-org:service:Layer3Forwarding:1"), 0, "", 0},
      {"unclosed service", "<service><serviceType>WANIPConnection</serviceType><controlURL>/c</controlURL>", 0, "", 0},
  };
  for (const Case& c : cases) {
    std::vector<Igd> got = IgdsFromDescription(c.body, rtr, 5000);
    // ASSERT ends the test on a wrong count before got[0] is read.
    ASSERT_EQ(got.size(), c.count) << c.name;
    if (c.count == 0) continue;
    EXPECT_EQ(got[0].ip, rtr) << c.name;
    EXPECT_EQ(got[0].port, c.port) << c.name;
    EXPECT_EQ(got[0].path, c.path) << c.name;
  }
}

TEST(NatPieces, SoapTexts) {
  Igd igd;
  igd.ip = Ip("192.168.1.1");
  igd.port = 5000;
  igd.path = "/ctl/IPConn";
  igd.service = "urn:schemas-upnp-org:service:WANIPConnection:1";
  // Lease 0 asks for a mapping without expiry. The port given appears both as the external and the
  // internal port, and the protocol is UDP.
  const std::string args = AddPortMappingArgs(27015, Ip("192.168.1.10"), 0);
  EXPECT_EQ(args,
            "<NewRemoteHost></NewRemoteHost><NewExternalPort>27015</NewExternalPort><NewProtocol>UDP</NewProtocol>"
            "<NewInternalPort>27015</NewInternalPort><NewInternalClient>192.168.1.10</NewInternalClient>"
            "<NewEnabled>1</NewEnabled><NewPortMappingDescription>Kestrune</NewPortMappingDescription>"
            "<NewLeaseDuration>0</NewLeaseDuration>");
  EXPECT_EQ(DeletePortMappingArgs(40000),
            "<NewRemoteHost></NewRemoteHost><NewExternalPort>40000</NewExternalPort><NewProtocol>UDP</NewProtocol>");
  // The body is built on its own so that the Content-Length header can be checked against its
  // exact byte count, CR LF pairs included.
  const std::string body =
      "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:AddPortMapping "
      "xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" +
      args + "</u:AddPortMapping></s:Body></s:Envelope>\r\n";
  EXPECT_EQ(SoapRequest(igd, "AddPortMapping", args),
            "POST /ctl/IPConn HTTP/1.1\r\nHost: 192.168.1.1:5000\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"
            "Content-Length: " +
                std::to_string(body.size()) +
                "\r\nSOAPAction: \"urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping\"\r\n"
                "Connection: close\r\n\r\n" +
                body);
}

// ---- the scripted router --------------------------------------------------------------------

struct RouterCase {
  const char* name;
  // Changes the fake router's behaviour and the NAT options before the router starts;
  // RunRouterCase takes only two of those options over.
  std::function<void(FakeRouter&, NatConfig&)> setup;
  // The end state expected from WaitSettled: kNatMapped or kNatFailed.
  int state;
  const char* message;
  uint32_t extIp;
  int extPort;  // -1: the port asked for
};

// Starts a fake router and uses the NatConfig it supplies, copying only tryPmp and upnpLease from
// the case's options. Any other option a setup changes has no effect.
void RunRouterCase(const RouterCase& c) {
  FakeRouter r;
  NatConfig opts;  // the case's choices of what to try
  c.setup(r, opts);
  ASSERT_TRUE(r.Start()) << c.name;
  NatConfig cfg = r.Config();
  cfg.tryPmp = opts.tryPmp;
  cfg.upnpLease = opts.upnpLease;
  NatMapConfigure(cfg);
  const uint16_t port = 27015;
  NatMapStart(port);
  NatStatus s = WaitSettled();
  EXPECT_EQ(s.state, c.state) << c.name;
  EXPECT_EQ(s.message, c.message) << c.name;
  EXPECT_EQ(s.extIp, c.extIp) << c.name;
  // A failed run must report port 0. A mapped one must report the port asked for, unless the case
  // names another.
  EXPECT_EQ(s.extPort, c.state == kNatMapped ? (c.extPort < 0 ? port : c.extPort) : 0) << c.name;
  Finish();
}

TEST(NatFakeRouter, AnswersTable) {
  // The cases show that a private or shared external address from the router is reported as 0
  // while the mapping still counts. A router answering port 0 still leaves the asked port
  // reported, which is the -1 in the table.
  const RouterCase cases[] = {
      {"NAT-PMP", [](FakeRouter&, NatConfig&) {}, kNatMapped, kNatTextPmpOk, 0x0B00000Au, -1},
      {"NAT-PMP maps but gives no address", [](FakeRouter& r, NatConfig&) { r.pmpAnswerAddress = false; }, kNatMapped,
       kNatTextPmpOk, 0, -1},
      {"NAT-PMP reports a private address", [](FakeRouter& r, NatConfig&) { r.pmpExtIp = 0xC0A80002u; }, kNatMapped,
       kNatTextPmpOk, 0, -1},
      {"NAT-PMP reports a shared address", [](FakeRouter& r, NatConfig&) { r.pmpExtIp = 0x64400102u; }, kNatMapped,
       kNatTextPmpOk, 0, -1},
      {"NAT-PMP answers port 0", [](FakeRouter& r, NatConfig&) { r.pmpPortZero = true; }, kNatMapped, kNatTextPmpOk,
       0x0B00000Au, -1},
      {"no NAT-PMP, UPnP with an upper-case LOCATION", [](FakeRouter& r, NatConfig&) { r.pmpOn = false; }, kNatMapped,
       kNatTextUpnpOk, 0x0B00000Au, -1},
      {"UPnP refuses lease 0 with 725, takes 7200",
       [](FakeRouter& r, NatConfig& c) {
         c.tryPmp = false;
         r.refuseLease0 = true;
       },
       kNatMapped, kNatTextUpnpOk, 0x0B00000Au, -1},
      {"UPnP description in chunks",
       [](FakeRouter& r, NatConfig& c) {
         c.tryPmp = false;
         r.chunked = true;
       },
       kNatMapped, kNatTextUpnpOk, 0x0B00000Au, -1},
      {"UPnP answer without an address",
       [](FakeRouter& r, NatConfig& c) {
         c.tryPmp = false;
         r.externalIpXml = "";
       },
       kNatMapped, kNatTextUpnpOk, 0, -1},
      {"UPnP reports a private address",
       [](FakeRouter& r, NatConfig& c) {
         c.tryPmp = false;
         r.externalIpXml = "<NewExternalIPAddress>10.1.2.3</NewExternalIPAddress>";
       },
       kNatMapped, kNatTextUpnpOk, 0, -1},
      {"UPnP refuses every lease",
       [](FakeRouter& r, NatConfig& c) {
         c.tryPmp = false;
         r.refuseAll = true;
       },
       kNatFailed, kNatTextFailed, 0, 0},
      {"nothing answers",
       [](FakeRouter& r, NatConfig&) {
         r.pmpOn = false;
         r.ssdpReplies.clear();
       },
       kNatFailed, kNatTextFailed, 0, 0},
  };
  // All cases share one isolated namespace and run one after another. Each RunRouterCase ends with
  // Finish, so the next one starts idle.
  Isolated([&] {
    for (const RouterCase& c : cases) RunRouterCase(c);
  });
}

// What the router receives: the NAT-PMP requests, the M-SEARCH texts and the SOAP calls.
TEST(NatFakeRouter, RequestsOnTheWire) {
  Isolated([] {
    FakeRouter r;
    r.refuseLease0 = true;
    ASSERT_TRUE(r.Start());
    NatConfig cfg = r.Config();
    cfg.tryPmp = false;
    NatMapConfigure(cfg);
    NatMapStart(40000);
    ASSERT_EQ(WaitSettled().state, kNatMapped);
    std::vector<std::string> searches = r.Copy(r.ssdpSearches);
    // Only the first four searches are checked, each with its own search target in this order.
    ASSERT_GE(searches.size(), 4u);
    EXPECT_EQ(searches[0], SsdpSearch("urn:schemas-upnp-org:device:InternetGatewayDevice:1"));
    EXPECT_EQ(searches[1], SsdpSearch("urn:schemas-upnp-org:service:WANIPConnection:1"));
    EXPECT_EQ(searches[2], SsdpSearch("urn:schemas-upnp-org:service:WANPPPConnection:1"));
    EXPECT_EQ(searches[3], SsdpSearch("upnp:rootdevice"));
    std::vector<std::string> http = r.Copy(r.httpRequests);
    // Exactly four HTTP requests before the stop: the description GET, the lease 0 AddPortMapping
    // the router refuses, the retry with lease 7200, and the address query.
    ASSERT_EQ(http.size(), 4u);
    EXPECT_EQ(http[0], "GET /rootDesc.xml HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(r.httpPort) +
                           "\r\nConnection: close\r\n\r\n");
    Igd igd;
    igd.ip = kLoopbackIp;
    igd.port = r.httpPort;
    igd.path = "/ctl/IPConn";
    igd.service = "urn:schemas-upnp-org:service:WANIPConnection:1";
    EXPECT_EQ(http[1], SoapRequest(igd, "AddPortMapping", AddPortMappingArgs(40000, kLoopbackIp, 0)));
    EXPECT_EQ(http[2], SoapRequest(igd, "AddPortMapping", AddPortMappingArgs(40000, kLoopbackIp, 7200)));
    EXPECT_EQ(http[3], SoapRequest(igd, "GetExternalIPAddress", ""));
    // Stopping removes the mapping at the same control point.
    Finish();
    http = r.Copy(r.httpRequests);
    ASSERT_EQ(http.size(), 5u);
    EXPECT_EQ(http[4], SoapRequest(igd, "DeletePortMapping", DeletePortMappingArgs(40000)));

    // NAT-PMP: the address request, the mapping request, and the delete at the stop.
    FakeRouter p;
    ASSERT_TRUE(p.Start());
    NatMapConfigure(p.Config());
    NatMapStart(27016);
    ASSERT_EQ(WaitSettled().state, kNatMapped);
    Finish();
    // Gives the fake router time to record the delete datagram before its list is copied.
    SleepMs(100);
    std::vector<std::vector<uint8_t>> reqs = p.Copy(p.pmpRequests);
    ASSERT_GE(reqs.size(), 3u);
    EXPECT_EQ(reqs[0], (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(reqs[1], (std::vector<uint8_t>{0, 1, 0, 0, 0x69, 0x88, 0x69, 0x88, 0, 0, 0x1C, 0x20}));
    // The delete is checked as the last request, not at a fixed index, so any requests between the
    // mapping and the stop do not shift it.
    EXPECT_EQ(reqs.back(), (std::vector<uint8_t>{0, 1, 0, 0, 0x69, 0x88, 0, 0, 0, 0, 0, 0}));
  });
}

// Router answers that must not lead to any request beyond the description.
TEST(NatFakeRouter, HostileRepliesRefused) {
  struct Case {
    const char* name;
    std::function<void(FakeRouter&)> setup;
    // Marks a case where a fault would send a request to a public host. It runs only as root,
    // where Isolated gives it a namespace of its own.
    bool needsIsolation;
  } cases[] = {
      {"location on a public host",
       [](FakeRouter& r) { r.ssdpReplies = {"HTTP/1.1 200 OK\r\nLOCATION: http://8.8.8.8:%HTTP%/rootDesc.xml\r\n\r\n"}; },
       true},
      {"location with a host name",
       [](FakeRouter& r) { r.ssdpReplies = {"HTTP/1.1 200 OK\r\nLOCATION: http://localhost:%HTTP%/rootDesc.xml\r\n\r\n"}; },
       false},
      {"location path with a space",
       [](FakeRouter& r) {
         r.ssdpReplies = {"HTTP/1.1 200 OK\r\nLOCATION: http://127.0.0.1:%HTTP%/root Desc.xml\r\n\r\n"};
       },
       false},
      {"location path with a quote",
       [](FakeRouter& r) {
         r.ssdpReplies = {"HTTP/1.1 200 OK\r\nLOCATION: http://127.0.0.1:%HTTP%/a\"b\r\n\r\n"};
       },
       false},
      {"CR inside the location ends it: the rest is no header",
       [](FakeRouter& r) {
         // The lone CR ends the location value, so the text after it is never read as a header.
         // With the description empty there is nothing to post to.
         r.ssdpReplies = {"HTTP/1.1 200 OK\r\nLOCATION: http://127.0.0.1:%HTTP%/d\rX: /ctl.xml y\r\n\r\n"};
         r.description = "";
       },
       false},
      {"control URL on another host",
       [](FakeRouter& r) {
         r.description = IgdDescription("urn:schemas-upnp-org:service:WANIPConnection:1", "http://127.0.0.2:80/c");
       },
       false},
      {"control path with CR LF",
       [](FakeRouter& r) {
         r.description = IgdDescription("urn:schemas-upnp-org:service:WANIPConnection:1", "/c\r\nX-Injected: 1");
       },
       false},
      {"service type with a quote", [](FakeRouter& r) { r.description = IgdDescription("WANIPConnection\"><x"); }, false},
      {"description over 200000 bytes", [](FakeRouter& r) { r.padDescription = 210000; }, false},
  };
  for (const Case& c : cases) {
    if (c.needsIsolation && !IsRoot()) continue;  // a fault here would reach a public address
    Isolated([&] {
      FakeRouter r;
      c.setup(r);
      ASSERT_TRUE(r.Start());
      NatConfig cfg = r.Config();
      cfg.tryPmp = false;
      NatMapConfigure(cfg);
      NatMapStart(27015);
      NatStatus s = WaitSettled();
      EXPECT_EQ(s.state, kNatFailed) << c.name;
      Finish();
      // Stopping the router before counting means no late request can arrive after the count.
      r.Stop();
      // Zero POSTs shows that no SOAP call was sent, whichever check refused the reply.
      EXPECT_EQ(r.CountHttp("POST "), 0) << c.name;
    });
  }
}

TEST(NatFakeRouter, AtMostEightLocations) {
  Isolated([] {
    // Nine SSDP replies, each naming its own location, with the real description at position 8 or
    // at position 9. Exactly eight GETs in both runs means at most eight locations are fetched.
    // With the description ninth, it is never fetched and the run fails.
    for (int good : {8, 9}) {
      FakeRouter r;
      r.ssdpReplies.clear();
      for (int i = 1; i <= 9; i++)
        r.ssdpReplies.push_back("HTTP/1.1 200 OK\r\nLOCATION: http://127.0.0.1:%HTTP%/" +
                                std::string(i == good ? "rootDesc" : "missing" + std::to_string(i)) + ".xml\r\n\r\n");
      // Only /rootDesc.xml is a description; the router answers 404 for the others.
      ASSERT_TRUE(r.Start());
      NatConfig cfg = r.Config();
      cfg.tryPmp = false;
      NatMapConfigure(cfg);
      NatMapStart(27015);
      EXPECT_EQ(WaitSettled().state, good == 8 ? kNatMapped : kNatFailed) << good;
      Finish();
      r.Stop();
      EXPECT_EQ(r.CountHttp("GET "), 8) << good;
      EXPECT_EQ(r.CountHttp("GET /rootDesc.xml"), good == 8 ? 1 : 0) << good;
    }
  });
}

// ---- the worker's life ----------------------------------------------------------------------

TEST(NatLifecycle, StartTwiceStopAndRestart) {
  Isolated([] {
    FakeRouter r;
    r.deleteDelayMs = 600;  // keeps the clean-up busy for a while
    ASSERT_TRUE(r.Start());
    NatConfig cfg = r.Config();
    cfg.tryPmp = false;
    NatMapConfigure(cfg);
    NatMapStart(27015);
    // Read with no wait, so NatMapStart must already have set the working state when it returns.
    EXPECT_EQ(NatMapGet().state, kNatWorking);
    // On a busy machine the worker may already be searching by the time this thread looks.
    const std::string first = NatMapGet().message;
    EXPECT_TRUE(first == kNatTextStart || first == kNatTextUpnp) << first;
    NatMapStart(27099);  // ignored: a worker runs
    ASSERT_EQ(WaitSettled().state, kNatMapped);
    // A single description GET shows the second start made no second worker.
    EXPECT_EQ(r.CountHttp("GET "), 1) << "one worker";
    EXPECT_EQ(r.CountHttp("<NewExternalPort>27099<"), 0) << "only the first start's port is mapped";

    // NatMapStop returns with the status cleared to idle at once, while the delete the router
    // holds for 600 ms is still under way.
    NatMapStop();
    NatStatus s = NatMapGet();
    EXPECT_EQ(s.state, kNatIdle);
    EXPECT_EQ(s.message, "");
    EXPECT_EQ(s.extIp, 0u);
    EXPECT_EQ(s.extPort, 0);
    // The clean-up is still removing the mapping: a new start is refused until it ends.
    NatMapStart(27020);
    EXPECT_EQ(NatMapGet().state, kNatIdle);
    EXPECT_TRUE(NatMapBusy());
    // Shutdown waits for that clean-up. Once it returns true the module is no longer busy and
    // exactly one delete has reached the router.
    EXPECT_TRUE(NatMapShutdown(8000));
    EXPECT_FALSE(NatMapBusy());
    EXPECT_EQ(r.CountHttp("#DeletePortMapping\""), 1);
    // With the clean-up gone, the same start is accepted and maps the new port once.
    NatMapStart(27020);
    EXPECT_EQ(NatMapGet().state, kNatWorking);
    EXPECT_EQ(WaitSettled().state, kNatMapped);
    EXPECT_EQ(r.CountHttp("<NewExternalPort>27020<"), 1);
    Finish();
  });
}

// A worker stopped in the middle of its work leaves the status idle.
TEST(NatLifecycle, LateUpdatesAfterStopAreIgnored) {
  Isolated([] {
    FakeRouter r;
    r.pmpDelayMs = 400;  // the answer arrives after the stop
    ASSERT_TRUE(r.Start());
    NatMapConfigure(r.Config());
    NatMapStart(27015);
    // The stop comes 100 ms in, while the worker is still waiting on the router's 400 ms delayed
    // answer.
    SleepMs(100);
    NatMapStop();
    // For 1.5 s, well past the delay, every read must stay idle with an empty message. The answer
    // arriving after the stop must not move the status.
    const double end = WallSeconds() + 1.5;
    while (WallSeconds() < end) {
      NatStatus s = NatMapGet();
      ASSERT_EQ(s.state, kNatIdle);
      ASSERT_EQ(s.message, "");
      SleepMs(10);
    }
    Finish();
  });
}

TEST(NatLifecycle, RenewsAtHalfTheLifetime) {
  Isolated([] {
    // NAT-PMP grants 2 s: the same request again about every second.
    FakeRouter r;
    // With a 2 s lifetime and renewal at half of it, 3.2 s of waiting gives room for at least two
    // renewals after the first mapping.
    r.pmpLifetime = 2;
    ASSERT_TRUE(r.Start());
    NatMapConfigure(r.Config());
    NatMapStart(27015);
    ASSERT_EQ(WaitSettled().state, kNatMapped);
    SleepMs(3200);
    Finish();
    std::vector<std::vector<uint8_t>> maps;
    for (const std::vector<uint8_t>& req : r.Copy(r.pmpRequests))
      if (req.size() == 12 && (req[8] | req[9] | req[10] | req[11])) maps.push_back(req);
    ASSERT_GE(maps.size(), 3u) << "the first mapping and at least two renewals";
    for (const std::vector<uint8_t>& m : maps) EXPECT_EQ(m, maps[0]) << "a renewal is the same request";

    // UPnP with a 2 s lease (after the permanent one was refused).
    FakeRouter u;
    u.refuseLease0 = true;
    ASSERT_TRUE(u.Start());
    NatConfig cfg = u.Config();
    cfg.tryPmp = false;
    // The lease asked for once the router refuses the permanent one.
    cfg.upnpLease = 2;
    NatMapConfigure(cfg);
    NatMapStart(27015);
    ASSERT_EQ(WaitSettled().state, kNatMapped);
    SleepMs(3200);
    Finish();
    EXPECT_GE(u.CountHttp("<NewLeaseDuration>2</NewLeaseDuration>"), 3);
    // The refused lease 0 is asked only once; each renewal uses the 2 s lease.
    EXPECT_EQ(u.CountHttp("<NewLeaseDuration>0</NewLeaseDuration>"), 1) << "a permanent lease is not asked again";
  });
}

TEST(NatLifecycle, ExitWaitsABoundedTime) {
  Isolated([] {
    FakeRouter r;
    r.pmpOn = false;
    r.deleteDelayMs = 3000;  // the router is slow to remove the mapping
    ASSERT_TRUE(r.Start());
    NatConfig cfg = r.Config();
    cfg.tryPmp = false;
    NatMapConfigure(cfg);
    NatMapStart(27015);
    ASSERT_EQ(WaitSettled().state, kNatMapped);
    double t0 = WallSeconds();
    // With the router holding the delete for 3 s, a 500 ms shutdown must give up, return false,
    // and do so well inside 2 s, so a slow router cannot hold up exit for long.
    EXPECT_FALSE(NatMapShutdown(500)) << "the clean-up is still waiting for the router";
    EXPECT_LT(WallSeconds() - t0, 2.0);
    EXPECT_TRUE(NatMapBusy());
    // The clean-up goes on by itself and finishes.
    EXPECT_TRUE(NatMapShutdown(8000));
    // One delete counted: the second shutdown waited for the same clean-up and did not start
    // another.
    EXPECT_EQ(r.CountHttp("#DeletePortMapping\""), 1);
    // Resets the configuration as Finish would; the shutdown Finish adds has already happened.
    NatMapConfigure(NatConfig());
  });
}


// ---- the real router daemon ------------------------------------------------------------------

#ifndef _WIN32

// Three namespaces of the test's own (internet, router, host), wired by tools/netlab.sh,
// with miniupnpd on the router and coturn on the internet side. Every process here is a
// child of the test that dies with it, and the namespaces die with their processes.
struct RouterLab {
  // Child process ids, -1 until spawned. The destructor stops them in the reverse order of their
  // start in Up.
  pid_t inet = -1, rtr = -1, host = -1, daemon = -1, stun = -1;
  std::string dir;
  static constexpr uint32_t kWan = 0x0B00000Au;   // 11.0.0.10, the router's public address
  static constexpr uint32_t kInet = 0x0B000001u;  // 11.0.0.1

  ~RouterLab() {
    for (pid_t p : {stun, daemon, host, rtr, inet}) StopChild(p);
  }

  // True once the child's network namespace link differs from this process's. It is tried up to
  // 100 times at 10 ms, about one second, because a freshly spawned child may not have changed
  // namespace yet.
  static bool OtherNetns(pid_t pid) {
    char mine[64] = {}, theirs[64] = {};
    for (int i = 0; i < 100; i++) {
      ssize_t a = readlink("/proc/self/ns/net", mine, sizeof mine - 1);
      ssize_t b = readlink(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), theirs, sizeof theirs - 1);
      if (a > 0 && b > 0 && std::string(mine, a) != std::string(theirs, b)) return true;
      SleepMs(10);
    }
    return false;
  }

  // Empty when the lab is up; otherwise why it is not.
  std::string Up(const char* mode) {
    dir = TempDir("netlab");
    // Three idle sleep processes hold the three namespaces. Each must show a namespace other than
    // ours, or the lab is not built.
    for (pid_t* p : {&inet, &rtr, &host}) {
      *p = SpawnChild({"/bin/sleep", "600"}, "", 0, true);
      if (*p <= 0 || !OtherNetns(*p)) return "could not make a namespace";
    }
    const std::string lab = std::string(KES_SOURCE_DIR) + "/tools/netlab.sh";
    // The wiring script gets the three holder pids, and its output goes to wire.log so a failure
    // can report it.
    std::string cmd = "bash " + lab + " wire " + std::to_string(inet) + " " + std::to_string(rtr) + " " +
                      std::to_string(host) + " >" + dir + "/wire.log 2>&1";
    if (std::system(cmd.c_str()) != 0) return "wiring failed: " + ReadFile(dir + "/wire.log");
    // The daemon configuration is generated by the same script for the mode given, pmp or upnp.
    cmd = "bash " + lab + " miniupnpd-conf " + dir + " " + mode + " >" + dir + "/miniupnpd.conf";
    if (std::system(cmd.c_str()) != 0) return "no daemon configuration";
    // miniupnpd runs in the router's namespace with its log in the lab directory. Readiness is
    // judged by a line in that log that depends on the mode.
    daemon = SpawnChild({Which("miniupnpd"), "-d", "-f", dir + "/miniupnpd.conf", "-P", dir + "/miniupnpd.pid"},
                        dir + "/miniupnpd.log", rtr);
    const char* ready = std::string(mode) == "upnp" ? "HTTP listening on port" : "Listening for NAT-PMP";
    // Up to 200 polls at 20 ms, about 4 s, for the ready line.
    for (int i = 0; i < 200 && ReadFile(dir + "/miniupnpd.log").find(ready) == std::string::npos; i++) SleepMs(20);
    if (ReadFile(dir + "/miniupnpd.log").find(ready) == std::string::npos)
      return "miniupnpd did not start: " + ReadFile(dir + "/miniupnpd.log");
    // The STUN server starts on the internet side. Its readiness is not awaited here, and RunLab
    // retries its query.
    stun = SpawnChild({Which("turnserver"), "-n", "--stun-only", "--listening-ip", "11.0.0.1", "--listening-port",
                       "3478", "--no-tls", "--no-dtls", "--no-cli", "--log-file", "stdout", "--simple-log",
                       "--pidfile", dir + "/turnserver.pid", "--userdb", dir + "/turndb"},
                      dir + "/turnserver.log", inet);
    return "";
  }

  // Whether the router forwards `port` to the host (its nftables rule made by miniupnpd).
  bool Forwards(uint16_t port) {
    // nsenter runs nft inside the router's network namespace. The rule is recognised by its dnat
    // text toward the host and port.
    std::string cmd = "nsenter -t " + std::to_string(rtr) + " -n nft list chain inet filter prerouting_miniupnpd";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, f)) out += buf;
      pclose(f);
    }
    return out.find("dnat ip to 192.168.1.10:" + std::to_string(port)) != std::string::npos;
  }

  // A socket opened inside the internet namespace (it stays there whatever thread uses it).
  void OpenOutside(UdpSocket& s) {
    // The socket is opened while running in the internet namespace, so whatever thread sends on it
    // later sends from there.
    InNetnsOf(inet, [&] { ASSERT_TRUE(s.Open(0, false)); });
  }
};

// Returns the first reason the lab cannot run, or empty text when it can. RunLab turns a reason
// into a skip, not a failure.
std::string LabMissing() {
  if (!IsRoot()) return "needs root for network namespaces";
  for (const char* p : {"miniupnpd", "nft", "nsenter", "turnserver"})
    if (Which(p).empty()) return std::string(p) + " is not installed (tools/dev.sh installs it)";
  return "";
}

// Hosting behind the lab router: the mapping is made, a datagram from the internet to the
// router's public address and port reaches the host, and after the stop it no longer does.
void RunLab(const char* mode, const char* message) {
  const std::string missing = LabMissing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  RouterLab lab;
  const std::string why = lab.Up(mode);
  ASSERT_EQ(why, "");
  UdpSocket game;
  const uint16_t port = 27015;
  // The game socket is bound inside the host namespace, so it receives what the router forwards to
  // the host.
  InNetnsOf(lab.host, [&] {
    ASSERT_TRUE(game.Open(port, true));
    NatMapConfigure(NatConfig());  // the real thing: gateway guesses and SSDP multicast
    NatMapStart(port);             // the worker is born in the host's namespace
  });
  NatStatus s = WaitSettled(15000);
  // On failure the daemon's log is printed after the status message.
  EXPECT_EQ(s.state, kNatMapped) << s.message << "\n" << ReadFile(lab.dir + "/miniupnpd.log");
  EXPECT_EQ(s.message, message);
  EXPECT_EQ(s.extIp, RouterLab::kWan);
  EXPECT_EQ(s.extPort, port);

  UdpSocket outside;
  lab.OpenOutside(outside);
  const Addr pub = MakeAddr(RouterLab::kWan, port);
  char buf[64];
  Addr from;
  // A datagram sent from outside to the public address and mapped port must reach the game socket
  // within 2 s, with the internet side as its sender.
  outside.Send(pub, "merhaba", 7);
  ASSERT_EQ(RecvWait(game, from, buf, sizeof buf, 2000), 7) << "the mapped port lets the internet in";
  EXPECT_EQ(std::string(buf, 7), "merhaba");
  EXPECT_EQ(from.ip, RouterLab::kInet);

  // The host's public address as a STUN server on the internet sees it.
  Addr stunServer = MakeAddr(RouterLab::kInet, 3478), mapped;
  bool stunOk = false;
  // Up to ten queries of 600 ms each, since the STUN server's start was not awaited.
  for (int i = 0; i < 10 && !stunOk; i++) stunOk = StunQuery(game, mapped, 600, &stunServer);
  EXPECT_TRUE(stunOk) << ReadFile(lab.dir + "/turnserver.log");
  EXPECT_EQ(mapped.ip, RouterLab::kWan);
  EXPECT_EQ(mapped.port, port);

  EXPECT_TRUE(lab.Forwards(port));
  // Shutdown then waits up to 8 s for that clean-up to send its delete.
  InNetnsOf(lab.host, [] { NatMapStop(); });  // the clean-up is born there too
  EXPECT_TRUE(NatMapShutdown(8000));
  // The NAT-PMP delete is not answered, so the router may still be removing the rule.
  for (int i = 0; i < 100 && lab.Forwards(port); i++) SleepMs(20);
  EXPECT_FALSE(lab.Forwards(port));
  UdpSocket later;  // a new source port: no connection the router remembers
  lab.OpenOutside(later);
  later.Send(pub, "tekrar", 6);
  // RecvWait gives -1 when nothing arrives within 1 s.
  EXPECT_EQ(RecvWait(game, from, buf, sizeof buf, 1000), -1) << "after the stop the port is closed again";
  NatMapConfigure(NatConfig());
}

#else
void RunLab(const char*, const char*) {
  GTEST_SKIP() << "the router lab runs miniupnpd and coturn in Linux network namespaces";
}
#endif

// Both modes run the same lab check; only the daemon configuration and the expected status text
// differ.
TEST(NatLab, NatPmpWithMiniupnpd) { RunLab("pmp", kNatTextPmpOk); }
TEST(NatLab, UpnpWithMiniupnpd) { RunLab("upnp", kNatTextUpnpOk); }

}  // namespace
