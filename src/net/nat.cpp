// Kestrune router port mapping (see nat.h).
//
// Sections: address classes and small texts; HTTP; NAT-PMP; UPnP; the worker, its renewal
// and the clean-up; the module's public calls.
#include "net/nat.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "net/netsock.h"
#include "net/sockos.h"

// The status texts that NatMapStart and the worker's SetInfo calls place in NatStatus.message.
// kNatTextFailed also covers a worker thread that could not be created.
const char* const kNatTextStart = "Router'da port açılıyor...";
const char* const kNatTextUpnp = "UPnP aranıyor...";
const char* const kNatTextPmpOk = "Port otomatik açıldı (NAT-PMP)";
const char* const kNatTextUpnpOk = "Port otomatik açıldı (UPnP)";
const char* const kNatTextFailed = "Router otomatik port açmayı desteklemiyor (NAT delme/röle denenecek)";

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed steady-clock milliseconds, truncated to int; every timeout loop below compares against
// it.
int MsSince(Clock::time_point t0) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Big-endian reads of the raw NAT-PMP answer, used by NatPmpRead.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Strips spaces, tabs, CR and LF at both ends, e.g. "  a b\r\n" → "a b". Text made only of
// whitespace gives an empty string.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A null pointer means the operation is never cancelled. UpnpUnmap passes nullptr so its delete
// runs even though g_cancel is already set.
bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(); }

// Every SsdpDiscover burst multicasts one M-SEARCH for each of these targets.
const char* const kSearchTargets[4] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",
    "upnp:rootdevice",
};
// Caps on the SSDP locations kept and on the services taken from one description.
constexpr size_t kMaxLocations = 8;
constexpr size_t kMaxServices = 16;

// ---- the module's state -----------------------------------------------------------------------

// Lives as long as the process: a clean-up thread still running at exit finds it intact
// (a std::thread destroyed while joinable would end the program).
struct Module {
  std::mutex mu;
  std::condition_variable idle;  // notified when `running` clears
  NatStatus info;
  std::atomic<bool> running{false};
  std::atomic<bool> cancel{false};
  std::thread thread;
  uint64_t gen = 0;  // which start the worker belongs to
  NatConfig cfg;     // for the next start
  NatConfig work;    // of the running start
  uint16_t port = 0;
  uint32_t pmpGw = 0;
  bool pmpMapped = false;
  bool upnpMapped = false;
  Igd ctl;
  uint32_t upnpLocal = 0;
};
Module& TheModule() {
  // Allocated once and never deleted, so no destructor runs at exit.
  static Module* m = new Module;
  return *m;
}

// The module's state under its usual names. g_info is read and written only under g_mu;
// g_pmpGw, g_pmpMapped, g_upnpMapped and the control point are written by the worker and
// read by the clean-up only after it has joined the worker.
std::mutex& g_mu = TheModule().mu;
std::condition_variable& g_idle = TheModule().idle;
NatStatus& g_info = TheModule().info;
std::atomic<bool>& g_running = TheModule().running;
std::atomic<bool>& g_cancel = TheModule().cancel;
std::thread& g_thread = TheModule().thread;
uint64_t& g_gen = TheModule().gen;
NatConfig& g_cfg = TheModule().cfg;
NatConfig& g_work = TheModule().work;
uint16_t& g_port = TheModule().port;
uint32_t& g_pmpGw = TheModule().pmpGw;
bool& g_pmpMapped = TheModule().pmpMapped;
bool& g_upnpMapped = TheModule().upnpMapped;
uint32_t& g_ctlHost = TheModule().ctl.ip;
uint16_t& g_ctlPort = TheModule().ctl.port;
std::string& g_ctlPath = TheModule().ctl.path;
std::string& g_ctlService = TheModule().ctl.service;
uint32_t& g_upnpLocal = TheModule().upnpLocal;

// The worker's status writes; ignored once its start has been stopped.
void SetInfo(uint64_t gen, int state, const char* message, const std::string& detail = "", uint32_t ip = 0,
             uint16_t port = 0) {
  std::lock_guard<std::mutex> lock(g_mu);
  // Writes are refused when gen is not the current start or a stop is under way. This keeps a
  // worker being stopped from overwriting the cleared status NatMapStop set. An empty detail and a
  // zero ip or port keep the previous values.
  if (gen != g_gen || g_cancel) return;
  g_info.state = state;
  g_info.message = message;
  if (!detail.empty()) g_info.detail = detail;
  if (ip) g_info.extIp = ip;
  if (port) g_info.extPort = port;
}

// Waits `seconds`, or less when a stop comes. True when the time passed without a stop.
bool WaitUnlessCancelled(double seconds) {
  const Clock::time_point t0 = Clock::now();
  // Polls the stop flag every 50 ms, so a stop ends the wait within about 50 ms.
  while (MsSince(t0) < seconds * 1000) {
    if (g_cancel) return false;
    SleepMs(50);
  }
  return !g_cancel;
}

bool RouterAddressOk(uint32_t ip, const NatConfig& cfg) {
  // A router must sit at a private address; 127.x is accepted only when cfg.allowLoopbackRouter is
  // set.
  return IsPrivateIPv4(ip) || (cfg.allowLoopbackRouter && (ip >> 24) == 127);
}

// ---- NAT-PMP ------------------------------------------------------------------------------------

struct PmpResult {
  uint32_t extIp = 0;
  uint16_t extPort = 0;
  uint32_t lifetime = 0;
};

// Asks gateway g for the external address and a mapping of port, for up to 1.2 s.
bool PmpMap(uint32_t g, uint16_t port, const NatConfig& cfg, const std::atomic<bool>* cancel, PmpResult& out) {
  // Each call opens its own socket on a system-chosen port.
  UdpSocket s;
  if (!s.Open(0, false)) return false;
  const uint8_t addrReq[2] = {0, 0};
  uint8_t mapReq[12];
  NatPmpRequest(mapReq, port, port, cfg.pmpLifetime);
  const Addr to = MakeAddr(g, cfg.pmpPort);
  bool gotAddr = false, gotMap = false;
  const Clock::time_point t0 = Clock::now();
  // Starting at -1000 makes the first pass send immediately.
  int lastSend = -1000;
  // Runs until 1.2 s have passed, a cancel arrives, or both answers are in. Both requests are
  // resent every 350 ms, at about 0, 350, 700 and 1050 ms.
  while (MsSince(t0) < 1200 && !Cancelled(cancel) && !(gotAddr && gotMap)) {
    if (MsSince(t0) - lastSend >= 350) {
      lastSend = MsSince(t0);
      s.Send(to, addrReq, 2);
      s.Send(to, mapReq, 12);
    }
    uint8_t buf[64];
    Addr from;
    int n = s.Recv(from, buf, sizeof buf);
    if (n < 0) {
      SleepMs(10);
      continue;
    }
    NatPmpAnswer a;
    // Only answers from g that NatPmpRead accepts with result 0 count.
    if (from.ip != g || !NatPmpRead(buf, n, a) || a.result != 0) continue;
    if (a.op == 128) {
      // A private or shared address is the router's own place behind another NAT: unknown.
      out.extIp = IsPublicIPv4(a.extIp) ? a.extIp : 0;
      gotAddr = true;
    } else if (a.op == 129) {
      out.extPort = a.extPort;
      out.lifetime = a.lifetime;
      gotMap = true;
    }
  }
  // Success depends on the mapping answer alone; extIp stays 0 if no usable address answer came.
  return gotMap;
}

void PmpDelete(uint32_t g, uint16_t port, uint16_t pmpPort) {
  UdpSocket s;
  if (!s.Open(0, false)) return;
  uint8_t req[12];
  // External port 0 and lifetime 0 form the delete request; it is sent once and no answer is read.
  NatPmpRequest(req, port, 0, 0);
  s.Send(MakeAddr(g, pmpPort), req, 12);
}

// ---- UPnP ---------------------------------------------------------------------------------------

bool Soap(const Igd& igd, const std::string& action, const std::string& args, const std::atomic<bool>* cancel,
          int& status, std::string& body) {
  std::string reply;
  status = 0;
  body.clear();
  // Uses a 4 s timeout. Returns true for any reply at all, including non-2xx ones; callers check
  // status themselves.
  if (!HttpExchange(igd.ip, igd.port, SoapRequest(igd, action, args), 4000, reply, nullptr, cancel)) return false;
  status = HttpStatus(reply);
  // An unreadable body leaves body empty, so Between on it yields "".
  if (!HttpBody(reply, body)) body.clear();
  return true;
}

// The router's answer to GetExternalIPAddress, when it is a public address.
uint32_t UpnpExternalIp(const Igd& igd, const std::atomic<bool>* cancel) {
  int status = 0;
  std::string body;
  if (!Soap(igd, "GetExternalIPAddress", "", cancel, status, body)) return 0;
  uint32_t ip = 0;
  std::string text = Trim(Between(body, "<NewExternalIPAddress>", "</NewExternalIPAddress>"));
  if (!ParseIPv4(text.c_str(), ip) || !IsPublicIPv4(ip)) return 0;
  return ip;
}

// Adds the mapping with a permanent lease, else with cfg.upnpLease. The lease that worked,
// or -1.
long UpnpAdd(const Igd& igd, uint16_t port, uint32_t local, const NatConfig& cfg, const std::atomic<bool>* cancel) {
  // Tries lease 0 first, then cfg.upnpLease, and returns the first lease whose reply is 2xx. If
  // cfg.upnpLease is 0, the same request is simply sent twice.
  for (uint32_t lease : {0u, cfg.upnpLease}) {
    if (Cancelled(cancel)) return -1;
    int status = 0;
    std::string body;
    if (Soap(igd, "AddPortMapping", AddPortMappingArgs(port, local, lease), cancel, status, body) && status >= 200 &&
        status <= 299)
      return static_cast<long>(lease);
  }
  return -1;
}

std::vector<std::string> SsdpDiscover(const NatConfig& cfg, const std::atomic<bool>* cancel) {
  std::vector<std::string> locations;
  UdpSocket s;
  if (!s.Open(0, false)) return locations;
  const Addr group = MakeAddr(cfg.ssdpIp, cfg.ssdpPort);
  const Clock::time_point t0 = Clock::now();
  int lastSend = -1000;
  while (!Cancelled(cancel)) {
    const int ms = MsSince(t0);
    // Listens for up to 3.5 s, or stops at 1.2 s once any location is known. The search burst
    // repeats every 800 ms.
    if (ms >= 3500 || (!locations.empty() && ms >= 1200)) break;
    if (ms - lastSend >= 800) {
      lastSend = ms;
      for (const char* st : kSearchTargets) {
        std::string m = SsdpSearch(st);
        s.Send(group, m.data(), static_cast<int>(m.size()));
      }
    }
    char buf[2048];
    Addr from;
    int n = s.Recv(from, buf, 2047);
    if (n < 0) {
      SleepMs(15);
      continue;
    }
    std::string loc;
    if (!SsdpLocation(std::string(buf, static_cast<size_t>(n)), loc)) continue;
    // Keeps distinct locations only, at most kMaxLocations, in the order they arrived.
    if (locations.size() < kMaxLocations && std::find(locations.begin(), locations.end(), loc) == locations.end())
      locations.push_back(loc);
  }
  return locations;
}

struct UpnpResult {
  Igd igd;
  uint32_t local = 0;
  uint32_t lease = 0;
  uint32_t extIp = 0;
};

bool UpnpMap(uint16_t port, const NatConfig& cfg, const std::atomic<bool>* cancel, UpnpResult& out) {
  for (const std::string& loc : SsdpDiscover(cfg, cancel)) {
    if (Cancelled(cancel)) return false;
    UrlParts url;
    uint32_t hostIp = 0;
    // The description host must be a numeric IPv4 address of an acceptable router class. The path
    // must pass SafeToken because it goes straight into the GET line.
    if (!ParseUrl(loc, url) || !ParseIPv4(url.host.c_str(), hostIp) || !RouterAddressOk(hostIp, cfg) ||
        !SafeToken(url.path))
      continue;
    char req[1024];
    std::snprintf(req, sizeof req, "GET %s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n\r\n", url.path.c_str(),
                  url.host.c_str(), url.port);
    std::string reply, body;
    uint32_t local = 0;
    // local, filled in by the connection to the router, later becomes NewInternalClient in the
    // mapping request.
    if (!HttpExchange(hostIp, url.port, req, 3000, reply, &local, cancel) || !HttpBody(reply, body)) continue;
    // The first service that accepts the mapping wins. Its external address is asked afterwards,
    // and a 0 there does not undo the success.
    for (const Igd& igd : IgdsFromDescription(body, hostIp, url.port)) {
      if (Cancelled(cancel)) return false;
      long lease = UpnpAdd(igd, port, local, cfg, cancel);
      if (lease < 0) continue;
      out.igd = igd;
      out.local = local;
      out.lease = static_cast<uint32_t>(lease);
      out.extIp = UpnpExternalIp(igd, cancel);
      return true;
    }
  }
  return false;
}

// ---- worker and clean-up ------------------------------------------------------------------------

Igd ControlPoint() {
  // Rebuilds the control point from the values the worker stored after a successful UPnP mapping.
  Igd igd;
  igd.ip = g_ctlHost;
  igd.port = g_ctlPort;
  igd.path = g_ctlPath;
  igd.service = g_ctlService;
  return igd;
}

// Removes the UPnP mapping made by the worker; the reply is not examined.
void UpnpUnmap(uint16_t port) {
  // Does nothing unless a mapping was made. The flag clears whether or not the delete succeeded.
  if (!g_upnpMapped) return;
  int status = 0;
  std::string body;
  Soap(ControlPoint(), "DeletePortMapping", DeletePortMappingArgs(port), nullptr, status, body);
  g_upnpMapped = false;
}

void Worker(uint64_t gen, uint16_t port, NatConfig cfg) {
  const std::atomic<bool>* cancel = &g_cancel;
  SetInfo(gen, kNatWorking, kNatTextStart);
  // Configured gateways replace the guessed candidates entirely.
  std::vector<uint32_t> gateways = cfg.gateways.empty() ? NatGatewayCandidates(LocalIPv4s()) : cfg.gateways;

  // 0 nothing, 1 NAT-PMP, 2 UPnP.
  int how = 0;
  PmpResult pmp;
  UpnpResult upnp;
  if (cfg.tryPmp) {
    for (uint32_t g : gateways) {
      // A stop makes the worker return without any further status write.
      if (g_cancel) return;
      if (!PmpMap(g, port, cfg, cancel, pmp)) continue;
      g_pmpGw = g;
      g_pmpMapped = true;
      how = 1;
      // A router answering external port 0 is reported as the requested port.
      SetInfo(gen, kNatMapped, kNatTextPmpOk, "", pmp.extIp, pmp.extPort ? pmp.extPort : port);
      break;
    }
  }
  if (how == 0 && cfg.tryUpnp) {
    if (g_cancel) return;
    SetInfo(gen, kNatWorking, kNatTextUpnp);
    if (UpnpMap(port, cfg, cancel, upnp)) {
      g_ctlHost = upnp.igd.ip;
      g_ctlPort = upnp.igd.port;
      g_ctlPath = upnp.igd.path;
      g_ctlService = upnp.igd.service;
      g_upnpLocal = upnp.local;
      g_upnpMapped = true;
      how = 2;
      SetInfo(gen, kNatMapped, kNatTextUpnpOk, "", upnp.extIp, port);
    }
  }
  if (how == 0) {
    if (!g_cancel) SetInfo(gen, kNatFailed, kNatTextFailed);
    return;
  }

  // While hosting, the same request again at half the lifetime the router granted; a
  // permanent UPnP lease needs nothing more.
  auto half = [](uint32_t lifetime) { return std::min(std::max(lifetime / 2.0, 1.0), 1e6); };
  // A UPnP lease of 0 is permanent, so wait is 0, the loop never runs, and the worker ends here.
  double wait = how == 1 ? half(pmp.lifetime) : upnp.lease ? half(upnp.lease) : 0;
  while (wait > 0 && WaitUnlessCancelled(wait)) {
    bool ok = false;
    if (how == 1) {
      PmpResult again;
      ok = PmpMap(g_pmpGw, port, cfg, cancel, again);
      if (ok) {
        pmp = again;
        SetInfo(gen, kNatMapped, kNatTextPmpOk, "", again.extIp, again.extPort ? again.extPort : port);
      }
    } else {
      int status = 0;
      std::string body;
      ok = Soap(ControlPoint(), "AddPortMapping", AddPortMappingArgs(port, g_upnpLocal, upnp.lease), cancel, status,
                body) &&
           status >= 200 && status <= 299;
    }
    // After a failed renewal, the next attempt comes after cfg.renewRetryS instead of half a
    // lifetime.
    wait = ok ? (how == 1 ? half(pmp.lifetime) : half(upnp.lease)) : cfg.renewRetryS;
  }
}

// Joins the worker first, so the mapping flags and control point it wrote are final before they
// are read. The mappings are removed next, and only then is running cleared and the waiters woken.
void Cleanup(std::thread worker) {
  if (worker.joinable()) worker.join();
  UpnpUnmap(g_port);
  if (g_pmpMapped) {
    // One delete, not waited for.
    PmpDelete(g_pmpGw, g_port, g_work.pmpPort);
    g_pmpMapped = false;
  }
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_running = false;
  }
  g_idle.notify_all();
}

}  // namespace

// ---- addresses and texts ------------------------------------------------------------------------

bool IsPrivateIPv4(uint32_t ip) {
  return (ip >> 24) == 10 || (ip >> 20) == 0xAC1 || (ip >> 16) == 0xC0A8;
}

bool IsPublicIPv4(uint32_t ip) {
  const uint32_t a = ip >> 24;
  // Rejects 0/8, loopback, 224 and above, and the private ranges.
  if (a == 0 || a == 127 || a >= 224 || IsPrivateIPv4(ip)) return false;
  if ((ip >> 22) == (100u << 2 | 1)) return false;  // 100.64.0.0/10, shared by carriers
  if ((ip >> 16) == 0xA9FE) return false;           // 169.254.0.0/16, link-local
  return true;
}

std::vector<uint32_t> NatGatewayCandidates(const std::vector<uint32_t>& localIps) {
  std::vector<uint32_t> out;
  for (uint32_t ip : localIps) {
    if (!IsPrivateIPv4(ip)) continue;
    for (uint32_t last : {1u, 254u}) {
      uint32_t g = (ip & 0xFFFFFF00u) | last;
      if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    }
  }
  return out;
}

void NatPmpRequest(uint8_t out[12], uint16_t internalPort, uint16_t externalPort, uint32_t lifetime) {
  out[0] = 0;  // version
  out[1] = 1;  // map UDP
  out[2] = 0;
  out[3] = 0;
  out[4] = static_cast<uint8_t>(internalPort >> 8);
  out[5] = static_cast<uint8_t>(internalPort);
  out[6] = static_cast<uint8_t>(externalPort >> 8);
  out[7] = static_cast<uint8_t>(externalPort);
  // The lifetime is written big-endian into bytes 8 to 11.
  for (int i = 0; i < 4; i++) out[8 + i] = static_cast<uint8_t>(lifetime >> (24 - 8 * i));
}

// Any answer needs 12 bytes and a mapping answer needs 16. Other opcodes are accepted with only op
// and result filled in.
bool NatPmpRead(const uint8_t* d, int n, NatPmpAnswer& out) {
  if (n < 12) return false;
  NatPmpAnswer a;
  a.op = d[1];
  a.result = Be16(d + 2);
  if (a.op == 128) {
    a.extIp = Be32(d + 8);
  } else if (a.op == 129) {
    if (n < 16) return false;
    a.extPort = Be16(d + 10);
    a.lifetime = Be32(d + 12);
  }
  out = a;
  return true;
}

std::string SsdpSearch(const char* searchTarget) {
  return std::string("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: ") +
         searchTarget + "\r\n\r\n";
}

bool SsdpLocation(const std::string& reply, std::string& location) {
  const std::string low = Lower(reply);
  size_t at = 0;
  // Searches the lowercased copy so the header name matches in any case. Only a "location:" at the
  // start of a line counts.
  while ((at = low.find("location:", at)) != std::string::npos) {
    // A header name starts a line.
    if (at == 0 || low[at - 1] == '\n' || low[at - 1] == '\r') break;
    at++;
  }
  if (at == std::string::npos) return false;
  // Lower keeps the length, so offsets found in low index the original reply, whose value keeps
  // its case.
  size_t v = at + 9;
  while (v < reply.size() && (reply[v] == ' ' || reply[v] == '\t')) v++;
  size_t end = reply.find_first_of("\r\n", v);
  // The value runs to the end of its line, with leading and trailing blanks removed. An empty
  // value is a failure.
  location = reply.substr(v, end == std::string::npos ? std::string::npos : end - v);
  while (!location.empty() && (location.back() == ' ' || location.back() == '\t')) location.pop_back();
  return !location.empty();
}

bool ParseUrl(const std::string& url, UrlParts& out) {
  if (url.compare(0, 7, "http://") != 0) return false;
  const size_t slash = url.find('/', 7);
  std::string hostPart = url.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
  UrlParts p;
  p.path = slash == std::string::npos ? "/" : url.substr(slash);
  const size_t colon = hostPart.find(':');
  p.host = hostPart.substr(0, colon);
  if (colon != std::string::npos) {
    const std::string port = hostPart.substr(colon + 1);
    // A port must be 1 to 5 digits with a value of 1 to 65535; "0" or "99999" fails.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = std::strtol(port.c_str(), nullptr, 10);
    if (v < 1 || v > 65535) return false;
    p.port = static_cast<uint16_t>(v);
  }
  if (p.host.empty()) return false;
  out = p;
  return true;
}

bool SafeToken(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Rejects spaces, control bytes, DEL and quotes, because these values are copied into request
    // lines, headers and XML attributes.
    if (u <= 32 || u == 127 || c == '"' || c == '\'') return false;
  }
  return true;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t a = text.find(open);
  if (a == std::string::npos) return "";
  const size_t b = text.find(close, a + open.size());
  if (b == std::string::npos) return "";
  // Returns the text between the first open tag and the next close tag. A missing tag and an empty
  // element both give "".
  return text.substr(a + open.size(), b - a - open.size());
}

std::vector<Igd> IgdsFromDescription(const std::string& body, uint32_t descIp, uint16_t descPort) {
  std::vector<Igd> out;
  size_t at = 0;
  // Examines at most 64 service blocks, resuming after each closing tag.
  for (size_t blocks = 0; blocks < 64; blocks++) {
    const size_t s = body.find("<service>", at);
    if (s == std::string::npos) break;
    const size_t e = body.find("</service>", s);
    if (e == std::string::npos) break;
    const std::string block = body.substr(s, e - s);
    at = e + 10;
    const std::string type = Trim(Between(block, "<serviceType>", "</serviceType>"));
    const std::string ctl = Trim(Between(block, "<controlURL>", "</controlURL>"));
    // Keeps only WANIPConnection or WANPPPConnection services that have a control URL.
    if (ctl.empty() || (type.find("WANIPConnection") == std::string::npos &&
                        type.find("WANPPPConnection") == std::string::npos))
      continue;
    Igd igd;
    igd.service = type;
    if (ctl.compare(0, 7, "http://") == 0) {
      // The control point must be the same device that described itself.
      UrlParts url;
      uint32_t ip = 0;
      if (!ParseUrl(ctl, url) || !ParseIPv4(url.host.c_str(), ip) || ip != descIp) continue;
      igd.ip = ip;
      igd.port = url.port;
      igd.path = url.path;
    } else {
      igd.ip = descIp;
      igd.port = descPort;
      // A relative control URL is taken on the describing device, e.g. "ctl/IPConn" →
      // "/ctl/IPConn".
      igd.path = ctl[0] == '/' ? ctl : "/" + ctl;
    }
    if (!SafeToken(igd.service) || !SafeToken(igd.path)) continue;
    out.push_back(igd);
    if (out.size() >= kMaxServices) break;
  }
  return out;
}

std::string SoapRequest(const Igd& igd, const std::string& action, const std::string& args) {
  const std::string body =
      "<?xml version=\"1.0\"?>\r\n"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:" +
      action + " xmlns:u=\"" + igd.service + "\">" + args + "</u:" + action + "></s:Body></s:Envelope>\r\n";
  char head[1024];
  // Content-Length is the byte size of the envelope built above, and SOAPAction joins the service
  // type and the action with '#'.
  std::snprintf(head, sizeof head,
                "POST %s HTTP/1.1\r\nHost: %s:%d\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: "
                "%d\r\nSOAPAction: \"%s#%s\"\r\nConnection: close\r\n\r\n",
                igd.path.c_str(), IpToString(igd.ip).c_str(), igd.port, static_cast<int>(body.size()),
                igd.service.c_str(), action.c_str());
  return head + body;
}

std::string AddPortMappingArgs(uint16_t port, uint32_t internalIp, uint32_t lease) {
  const std::string p = std::to_string(port);
  // Maps the same port number outside and inside, for UDP only.
  return "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + p +
         "</NewExternalPort><NewProtocol>UDP</NewProtocol><NewInternalPort>" + p +
         "</NewInternalPort><NewInternalClient>" + IpToString(internalIp) +
         "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>Kestrune"
         "</NewPortMappingDescription><NewLeaseDuration>" +
         std::to_string(lease) + "</NewLeaseDuration>";
}

std::string DeletePortMappingArgs(uint16_t port) {
  return "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + std::to_string(port) +
         "</NewExternalPort><NewProtocol>UDP</NewProtocol>";
}

// ---- HTTP ---------------------------------------------------------------------------------------

int HttpStatus(const std::string& reply) {
  // Reads the three digits after the first space, e.g. "HTTP/1.1 200 OK" → 200. Anything malformed
  // gives 0.
  if (reply.compare(0, 5, "HTTP/") != 0) return 0;
  const size_t sp = reply.find(' ');
  if (sp == std::string::npos || sp + 4 > reply.size()) return 0;
  int code = 0;
  for (size_t i = sp + 1; i < sp + 4; i++) {
    if (reply[i] < '0' || reply[i] > '9') return 0;
    code = code * 10 + (reply[i] - '0');
  }
  return code;
}

bool HttpBody(const std::string& reply, std::string& body) {
  // Falls back to a bare-LF blank line when no CRLF one exists.
  size_t split = reply.find("\r\n\r\n"), skip = 4;
  if (split == std::string::npos) {
    split = reply.find("\n\n");
    skip = 2;
  }
  if (split == std::string::npos) return false;
  const std::string head = Lower(reply.substr(0, split));
  const std::string rest = reply.substr(split + skip);
  // The body is chunked only when the Transfer-Encoding line contains "chunked".
  size_t te = head.find("transfer-encoding:");
  bool chunked = false;
  if (te != std::string::npos) {
    const size_t eol = head.find('\n', te);
    chunked = head.substr(te, eol == std::string::npos ? std::string::npos : eol - te).find("chunked") !=
              std::string::npos;
  }
  if (!chunked) {
    body = rest;
    return true;
  }
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t eol = rest.find("\r\n", at);
    if (eol == std::string::npos) return false;
    size_t size = 0, digits = 0;
    // Reads the hex size, e.g. "1a" → 26, ignoring anything after the digits on that line.
    // Stopping once it passes kHttpMaxReply keeps the size from overflowing.
    for (size_t i = at; i < eol && std::isxdigit(static_cast<unsigned char>(rest[i])); i++, digits++) {
      size = size * 16 + static_cast<size_t>(std::isdigit(static_cast<unsigned char>(rest[i]))
                                                 ? rest[i] - '0'
                                                 : std::tolower(static_cast<unsigned char>(rest[i])) - 'a' + 10);
      if (size > kHttpMaxReply) return false;
    }
    if (digits == 0) return false;
    at = eol + 2;
    // A zero-size chunk ends the body, and any trailers are ignored.
    if (size == 0) break;
    // Each chunk must fit in what remains and be followed by CRLF.
    if (size > rest.size() - at || rest.compare(at + size, 2, "\r\n") != 0) return false;
    out.append(rest, at, size);
    at += size + 2;
  }
  body = out;
  return true;
}

bool HttpExchange(uint32_t ip, uint16_t port, const std::string& request, int timeoutMs, std::string& reply,
                  uint32_t* localIp, const std::atomic<bool>* cancel) {
  reply.clear();
  if (Cancelled(cancel)) return false;
  SockHandle s = SockTcpConnect(ip, port, timeoutMs, localIp);
  if (s == kNoSock) return false;
  const Clock::time_point t0 = Clock::now();
  bool ok = true;
  size_t sent = 0;
  // Send and receive share one deadline from t0. A would-block is retried every 5 ms until the
  // timeout or a cancel.
  while (ok && sent < request.size()) {
    int n = SockTcpSend(s, request.data() + sent, static_cast<int>(request.size() - sent));
    if (n > 0) sent += static_cast<size_t>(n);
    else if (n == kSockWouldBlock && MsSince(t0) < timeoutMs && !Cancelled(cancel)) SleepMs(5);
    else ok = false;
  }
  while (ok) {
    char buf[2048];
    int n = SockTcpRecv(s, buf, sizeof buf);
    if (n > 0) {
      reply.append(buf, static_cast<size_t>(n));
      // An answer this large is no router's: refused whole.
      if (reply.size() > kHttpMaxReply) ok = false;
    } else if (n == kSockWouldBlock) {
      if (MsSince(t0) >= timeoutMs || Cancelled(cancel)) break;
      SleepMs(5);
    } else {
      break;  // closed by the peer, or an error: what came so far is the reply
    }
  }
  SockClose(s);
  if (!ok || Cancelled(cancel)) {
    reply.clear();
    return false;
  }
  // A connection that delivered nothing counts as a failure.
  return !reply.empty();
}

// ---- public calls -------------------------------------------------------------------------------

void NatMapConfigure(const NatConfig& cfg) {
  std::lock_guard<std::mutex> lock(g_mu);
  // Takes effect at the next start; a running worker keeps its own copy.
  g_cfg = cfg;
}

void NatMapStart(uint16_t port) {
  std::lock_guard<std::mutex> lock(g_mu);
  // A start while running, including during clean-up, is ignored. A caller must wait for
  // NatMapBusy to be false before starting again.
  if (g_running) return;
  g_running = true;
  g_cancel = false;
  g_gen++;
  g_port = port;
  g_work = g_cfg;
  g_pmpMapped = false;
  g_upnpMapped = false;
  g_info = NatStatus();
  g_info.state = kNatWorking;
  g_info.message = kNatTextStart;
  try {
    // The worker receives copies of gen, port and the config, not references to the module's
    // fields.
    g_thread = std::thread(Worker, g_gen, port, g_work);
  } catch (...) {
    g_running = false;
    g_info.state = kNatFailed;
    g_info.message = kNatTextFailed;
  }
}

void NatMapStop() {
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // Not running, or a stop already under way.
    if (!g_running || g_cancel) return;
    g_cancel = true;
    // The thread is moved out under the lock, so only the clean-up owns and joins it.
    worker = std::move(g_thread);
    // The status clears at once, and SetInfo refuses any later writes because g_cancel is now set.
    g_info = NatStatus();
  }
  try {
    // The clean-up runs detached so the caller does not wait out the worker's network timeouts. It
    // runs inline only if no thread can be created.
    std::thread(Cleanup, std::move(worker)).detach();
  } catch (...) {
    Cleanup(std::move(worker));
  }
}

NatStatus NatMapGet() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_info;
}

// Stays true until Cleanup has removed the mappings.
bool NatMapBusy() { return g_running; }

bool NatMapShutdown(int maxWaitMs) {
  NatMapStop();
  std::unique_lock<std::mutex> lock(g_mu);
  // A non-positive wait becomes 0. Returns whether the clean-up finished within the time allowed.
  return g_idle.wait_for(lock, std::chrono::milliseconds(maxWaitMs > 0 ? maxWaitMs : 0), [] { return !g_running; });
}
