// Kestrune UDP transport: UdpSocket with the relay framing, addresses, name resolution,
// local addresses and the STUN client. The system calls themselves are in sockos.cpp.
#include "net/netsock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "sim/types.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since t0 on the steady clock, truncated to int. Every deadline check in StunQuery
// uses it, and it also feeds the fallback transaction id.
int MsSince(Clock::time_point t0) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Reads four bytes least significant first, the order PutRelayHeader writes relay ids in. For
// example, bytes 01 02 00 00 give 0x0201.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Network-order reads for STUN fields. For example, bytes 00 0C give 12.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         static_cast<uint32_t>(p[3]);
}

// ---- name resolution cache ------------------------------------------------------------

// One lookup in flight; shared by the callers waiting for it and the thread doing it.
struct Lookup {
  std::mutex mu;
  std::condition_variable cv;
  // Set true once, by FinishLookup. ok and ip mean nothing until then, and mu guards all three
  // fields.
  bool done = false;
  bool ok = false;
  uint32_t ip = 0;
};

// While pending is set the entry is a lookup in flight, and ResolveHost ignores its ok, ip and
// expires.
struct CacheEntry {
  bool ok = false;
  uint32_t ip = 0;
  Clock::time_point expires;
  std::shared_ptr<Lookup> pending;
};

// Lives as long as the process: a lookup thread left running at exit still finds it.
struct Resolver {
  std::mutex mu;
  std::map<std::string, CacheEntry> cache;
  // Read under mu by ResolveHost and swapped by ResolveHostSetResolver.
  bool (*fn)(const char*, uint32_t&) = SockResolve;
};
Resolver& TheResolver() {
  // Allocated once and never deleted, so static destruction at exit never runs for it.
  static Resolver* r = new Resolver;
  return *r;
}

// A failed name is retried after 30 s, a successful one after 600 s.
constexpr int kResolveKeepOkS = 600;
constexpr int kResolveKeepFailS = 30;
// Checked only when FinishLookup adds a new name. Pending entries are never evicted, so many
// lookups in flight can push the map past this size.
constexpr size_t kResolveCacheMax = 64;

// Writes the result into the cache under the resolver's lock, then wakes the waiters under the
// job's own lock; the two locks are never held together. Clearing pending makes the next
// ResolveHost read the cached answer instead of joining this job.
void FinishLookup(const std::string& name, const std::shared_ptr<Lookup>& job, bool ok, uint32_t ip) {
  Resolver& r = TheResolver();
  {
    std::lock_guard<std::mutex> lock(r.mu);
    if (r.cache.size() >= kResolveCacheMax && !r.cache.count(name)) {
      // Drop finished entries; a handful of names is all the game ever resolves.
      for (auto it = r.cache.begin(); it != r.cache.end();) it = it->second.pending ? std::next(it) : r.cache.erase(it);
    }
    CacheEntry& e = r.cache[name];
    e.ok = ok;
    e.ip = ip;
    // For example, a success at time T stays fresh until T+600 s, a failure until T+30 s.
    e.expires = Clock::now() + std::chrono::seconds(ok ? kResolveKeepOkS : kResolveKeepFailS);
    e.pending.reset();
  }
  std::lock_guard<std::mutex> lock(job->mu);
  job->ok = ok;
  job->ip = ip;
  job->done = true;
  job->cv.notify_all();
}

// ---- STUN -------------------------------------------------------------------------------

struct StunTable {
  std::mutex mu;
  // Empty means StunQuery falls back to BuiltInStunServers.
  std::vector<std::pair<std::string, uint16_t>> servers;
  uint32_t ctr = 0x01234567u;  // fallback id source when the system's random source fails
};
const std::vector<std::pair<std::string, uint16_t>>& BuiltInStunServers() {
  static const std::vector<std::pair<std::string, uint16_t>> k = {
      {"stun.l.google.com", 19302}, {"stun1.l.google.com", 19302}, {"stun.cloudflare.com", 3478}};
  return k;
}
StunTable& TheStunTable() {
  static StunTable* t = new StunTable;
  return *t;
}

// Fills the 12-byte id from the system random source. Only when that fails does it step ctr under
// the table lock, mixing in the milliseconds since start, and spread ctr's four bytes over the
// twelve. Each byte is XORed with 37 times its index, so bytes 0, 4 and 8 differ.
void MakeTxid(uint8_t id[12], Clock::time_point start) {
  if (SockRandom(id, 12)) return;
  StunTable& t = TheStunTable();
  std::lock_guard<std::mutex> lock(t.mu);
  t.ctr = t.ctr * 1664525u + 1013904223u + static_cast<uint32_t>(MsSince(start));
  for (int i = 0; i < 12; i++) id[i] = static_cast<uint8_t>((t.ctr >> (8 * (i % 4))) ^ (37u * i));
}

}  // namespace

// out needs at least kRelayHeader bytes. For example, kind 2 with id 0x0102 gives 'R' 'L' 02 02 01
// 00 00.
void PutRelayHeader(uint8_t* out, uint8_t kind, uint32_t relayId) {
  out[0] = 'R';
  out[1] = 'L';
  out[2] = kind;
  for (int i = 0; i < 4; i++) out[3 + i] = static_cast<uint8_t>(relayId >> (8 * i));
}

// ---- UdpSocket ----------------------------------------------------------------------------

struct UdpSocket::Impair {
  // A line is null when its direction is clean. scratch is sized only for an incoming line, to
  // 65536 bytes, enough for any UDP datagram.
  std::unique_ptr<ImpairLine> out, in;
  std::vector<uint8_t> scratch;
};

UdpSocket::UdpSocket() = default;
UdpSocket::~UdpSocket() { Close(); }

// The source is left with kNoSock, so its destructor does not close the handle now owned here.
UdpSocket::UdpSocket(UdpSocket&& o) noexcept
    : sock(o.sock), relay(o.relay), relayOn(o.relayOn), truncated(o.truncated), imp_(std::move(o.imp_)) {
  o.sock = kNoSock;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& o) noexcept {
  if (this != &o) {
    // This socket's own handle is closed first so it does not leak. Self-move does nothing.
    Close();
    sock = o.sock;
    relay = o.relay;
    relayOn = o.relayOn;
    truncated = o.truncated;
    imp_ = std::move(o.imp_);
    o.sock = kNoSock;
  }
  return *this;
}

bool UdpSocket::Open(uint16_t port, bool broadcast) {
  // Close keeps imp_, so a socket that already has its own impairment keeps it across a reopen
  // instead of taking the default.
  Close();
  sock = SockUdpOpen(port, broadcast, kSocketRecvBuffer);
  if (sock == kNoSock) return false;
  NetImpair out, in;
  if (!imp_ && NetImpairNextDefault(out, in)) SetImpair(out, in);
  return true;
}

void UdpSocket::Close() {
  if (sock != kNoSock) SockClose(sock);
  sock = kNoSock;
  // Queued datagrams are dropped but the lines stay, so a reopened socket is still impaired.
  if (imp_) {
    if (imp_->out) imp_->out->Clear();
    if (imp_->in) imp_->in->Clear();
  }
}

uint16_t UdpSocket::LocalPort() const { return sock == kNoSock ? 0 : SockLocalPort(sock); }

void UdpSocket::SetImpair(const NetImpair& out, const NetImpair& in) {
  // With both directions inactive, imp_ stays null. That is the plain path every send and receive
  // tests for.
  imp_.reset();
  if (!out.Active() && !in.Active()) return;
  imp_.reset(new Impair);
  if (out.Active()) imp_->out.reset(new ImpairLine(out));
  if (in.Active()) {
    imp_->in.reset(new ImpairLine(in));
    imp_->scratch.resize(65536);
  }
}

void UdpSocket::ClearImpair() { imp_.reset(); }

const ImpairLine* UdpSocket::ImpairOut() const { return imp_ ? imp_->out.get() : nullptr; }
const ImpairLine* UdpSocket::ImpairIn() const { return imp_ ? imp_->in.get() : nullptr; }

// Send results are not checked, so the count is of datagrams popped, not of those the system
// accepted.
int UdpSocket::Flush() {
  if (sock == kNoSock || !imp_ || !imp_->out) return 0;
  double now = NowSeconds();
  int sent = 0;
  ImpairLine::Datagram d;
  while (imp_->out->Pop(now, d)) {
    SockSendTo(sock, d.ip, d.port, d.bytes.data(), static_cast<int>(d.bytes.size()));
    sent++;
  }
  return sent;
}

int UdpSocket::RawSend(uint32_t ip, uint16_t port, const void* data, int len) {
  // Clean direction: any negative system result becomes -1.
  if (!imp_ || !imp_->out) {
    int n = SockSendTo(sock, ip, port, data, len);
    return n < 0 ? -1 : n;
  }
  // The datagram is queued with the current time and whatever is due goes out now. len is returned
  // even if the line later drops it.
  imp_->out->Push(NowSeconds(), ip, port, data, len);
  Flush();
  return len;
}

int UdpSocket::RawRecv(uint32_t& ip, uint16_t& port, void* buf, int size) {
  // Even the clean receive path flushes the outgoing line, so delayed sends keep moving on a
  // socket that only reads.
  if (!imp_ || !imp_->in) {
    Flush();
    int n = SockRecvFrom(sock, ip, port, buf, size);
    if (n == kSockTruncated) {
      truncated++;
      return -2;
    }
    return n;
  }
  Flush();
  // Everything the system holds enters the line now; the line decides when it comes out.
  double now = NowSeconds();
  std::vector<uint8_t>& s = imp_->scratch;
  // Drains up to 1024 datagrams per call into the line. Truncated ones are counted, not queued;
  // any other negative result ends the drain.
  for (int k = 0; k < 1024; k++) {
    uint32_t fip = 0;
    uint16_t fport = 0;
    int n = SockRecvFrom(sock, fip, fport, s.data(), static_cast<int>(s.size()));
    if (n >= 0) imp_->in->Push(now, fip, fport, s.data(), n);
    else if (n == kSockTruncated) truncated++;
    else break;
  }
  ImpairLine::Datagram d;
  // Returns -1 when nothing in the line is due yet, even if datagrams are queued.
  if (!imp_->in->Pop(now, d)) return -1;
  // A due datagram larger than the caller's buffer is consumed and reported as -2, like a system
  // truncation.
  if (static_cast<int>(d.bytes.size()) > size) {
    truncated++;
    return -2;
  }
  if (!d.bytes.empty()) std::memcpy(buf, d.bytes.data(), d.bytes.size());
  ip = d.ip;
  port = d.port;
  return static_cast<int>(d.bytes.size());
}

int UdpSocket::Send(const Addr& to, const void* data, int len) {
  if (sock == kNoSock || len < 0) return -1;
  if (to.via == 0) return RawSend(to.ip, to.port, data, len);
  // 1593 payload bytes plus the 7-byte header fill the 1600-byte frame exactly. len 1593 sends
  // 1600 bytes; len 1594 returns -1.
  if (len > kRelayMaxPayload) return -1;
  uint8_t frame[kRelayHeader + kRelayMaxPayload];
  PutRelayHeader(frame, to.via, to.relayId);
  // The copy is skipped for an empty payload, so data may be null when len is 0.
  if (len > 0) std::memcpy(frame + kRelayHeader, data, static_cast<size_t>(len));
  return RawSend(to.ip, to.port, frame, len + kRelayHeader);
}

int UdpSocket::Recv(Addr& from, void* buf, int size) {
  if (sock == kNoSock) return -1;
  uint32_t ip = 0;
  uint16_t port = 0;
  // -1 and -2 pass straight through and leave from untouched.
  int n = RawRecv(ip, port, buf, size);
  if (n < 0) return n;
  // from starts as a direct address, so via and relayId stay 0 unless UnwrapRelay sets them.
  from = MakeAddr(ip, port);
  // Only datagrams from the configured relay endpoint are checked for frames. The same bytes from
  // any other sender come back as they are.
  if (relayOn && ip == relay.ip && port == relay.port) return UnwrapRelay(buf, n, from);
  return n;
}

int UnwrapRelay(void* buf, int n, Addr& from) {
  uint8_t* b = static_cast<uint8_t*>(buf);
  if (n >= kRelayHeader && b[0] == 'R' && b[1] == 'L') {
    // Any "RL" frame of another kind gives -2 and leaves buf unchanged.
    if (b[2] != kRelayFromClient) return -2;
    from.via = kRelayToClient;
    from.relayId = Le32(b + 3);
    // The source and destination overlap, so memmove is used. For example, n 20 leaves 13 payload
    // bytes at the front.
    std::memmove(b, b + kRelayHeader, static_cast<size_t>(n - kRelayHeader));
    return n - kRelayHeader;
  }
  // Not a frame: returned whole. Setting via to 2 makes Send wrap a reply to from as a kind-2
  // frame.
  from.via = kRelayToRoom;
  return n;
}

// ---- addresses ----------------------------------------------------------------------------

std::string IpToString(uint32_t ip) {
  char s[16];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
  return s;
}

bool ParseIPv4(const char* s, uint32_t& ip) {
  if (!s) return false;
  uint32_t v = 0;
  for (int part = 0; part < 4; part++) {
    if (part > 0 && *s++ != '.') return false;
    int digits = 0, n = 0;
    while (*s >= '0' && *s <= '9' && digits < 3) {
      n = n * 10 + (*s++ - '0');
      digits++;
    }
    if (digits == 0 || n > 255 || (*s >= '0' && *s <= '9')) return false;
    v = v << 8 | static_cast<uint32_t>(n);
  }
  if (*s != 0) return false;
  ip = v;
  return true;
}

// Dotted addresses return at once and never touch the cache. A name gets a fresh cached answer,
// joins a lookup already in flight, or registers a new pending job and starts it. Every caller
// that reaches a job then waits on its cv up to timeoutMs.
bool ResolveHost(const char* host, uint32_t& ip, int timeoutMs) {
  if (!host || !*host) return false;
  if (ParseIPv4(host, ip)) return true;
  EnsureNet();
  const std::string name(host);
  Resolver& r = TheResolver();
  std::shared_ptr<Lookup> job;
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.cache.find(name);
    // An expired entry falls through and starts a new lookup. ip is written only for a cached
    // success.
    if (it != r.cache.end() && !it->second.pending && Clock::now() < it->second.expires) {
      if (it->second.ok) ip = it->second.ip;
      return it->second.ok;
    }
    if (it != r.cache.end() && it->second.pending) {
      job = it->second.pending;
    } else {
      job = std::make_shared<Lookup>();
      r.cache[name].pending = job;
      start = true;
    }
  }
  // Copied under the lock, so the job calls the function that was set when it started.
  bool (*fn)(const char*, uint32_t&) = SockResolve;
  {
    std::lock_guard<std::mutex> lock(r.mu);
    fn = r.fn;
  }
  if (start) {
    // The resolver cannot be interrupted, so it runs on its own thread and the caller waits
    // only as long as its deadline allows.
    try {
      std::thread([name, job, fn] {
        uint32_t got = 0;
        bool ok = fn(name.c_str(), got);
        FinishLookup(name, job, ok, got);
      }).detach();
    } catch (...) {
      uint32_t got = 0;
      bool ok = fn(name.c_str(), got);
      FinishLookup(name, job, ok, got);
    }
  }
  std::unique_lock<std::mutex> lock(job->mu);
  // A zero or negative timeout checks only once: a finished job is reported, otherwise the wait
  // ends at once.
  job->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0), [&] { return job->done; });
  // A timed-out job keeps running, and its result still reaches the cache for later calls.
  if (!job->done || !job->ok) return false;
  ip = job->ip;
  return true;
}

void ResolveHostSetResolver(bool (*resolver)(const char* host, uint32_t& ip)) {
  Resolver& r = TheResolver();
  std::lock_guard<std::mutex> lock(r.mu);
  // Null restores the system resolver. A lookup already running keeps the function it copied.
  r.fn = resolver ? resolver : SockResolve;
  // Lookups still running keep their entries until they finish; the rest are forgotten.
  for (auto it = r.cache.begin(); it != r.cache.end();) it = it->second.pending ? std::next(it) : r.cache.erase(it);
}

bool ParseHostPort(const std::string& text, Addr& out, uint16_t defaultPort) {
  std::string host = text;
  long port = defaultPort;
  size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    std::string p = text.substr(colon + 1);
    const char* s = p.c_str();
    char* end = nullptr;
    port = std::strtol(s, &end, 10);
    // A colon with no digits after it, as in "host:", fails.
    if (end == s) return false;
    while (*end == ' ') end++;
    if (*end != 0) return false;
  }
  while (!host.empty() && host.back() == ' ') host.pop_back();
  size_t lead = host.find_first_not_of(' ');
  host.erase(0, lead == std::string::npos ? host.size() : lead);
  // The range is checked on the long before the cast, so 70000 fails instead of wrapping.
  if (host.empty() || port < 1 || port > 65535) return false;
  uint32_t ip = 0;
  // A name goes through ResolveHost with its default deadline.
  if (!ParseIPv4(host.c_str(), ip) && !ResolveHost(host.c_str(), ip)) return false;
  out = MakeAddr(ip, static_cast<uint16_t>(port));
  return true;
}

std::vector<uint32_t> LocalIPv4s() {
  std::vector<uint32_t> out;
  auto add = [&](uint32_t ip) {
    // Duplicates keep their first position, so the default-route address stays first.
    if (ip == 0 || (ip >> 24) == 127) return;
    for (uint32_t have : out)
      if (have == ip) return;
    out.push_back(ip);
  };
  // The interface of the default route: a UDP socket "connected" to a public resolver's
  // address (1.1.1.1:53) learns its source address without sending anything.
  uint32_t ip = 0;
  if (SockRouteSource(0x01010101u, 53, ip)) add(ip);
  for (uint32_t a : SockInterfaceIPv4s()) add(a);
  return out;
}

// ---- STUN ---------------------------------------------------------------------------------

void StunSetServers(const std::vector<std::pair<std::string, uint16_t>>& servers) {
  StunTable& t = TheStunTable();
  std::lock_guard<std::mutex> lock(t.mu);
  // StunQuery works on its own copy of the table, so a change made during a query does not affect
  // that query.
  t.servers = servers;
}

// Header only. All fields are big-endian, and bytes 8 to 19 carry the id.
void StunRequest(const uint8_t txid[12], uint8_t out[kStunHeader]) {
  out[0] = 0x00;
  out[1] = 0x01;  // Binding Request
  out[2] = 0;
  out[3] = 0;  // no attributes
  out[4] = static_cast<uint8_t>(kStunCookie >> 24);
  out[5] = static_cast<uint8_t>(kStunCookie >> 16);
  out[6] = static_cast<uint8_t>(kStunCookie >> 8);
  out[7] = static_cast<uint8_t>(kStunCookie);
  std::memcpy(out + 8, txid, 12);
}

bool StunParseAnswer(const uint8_t* d, int len, const uint8_t txid[12], uint32_t& ip, uint16_t& port) {
  // 0x0101 is a Binding Success Response. Error responses and other messages fail.
  if (len < kStunHeader || d[0] != 0x01 || d[1] != 0x01) return false;
  // An answer repeats our cookie and id (an older server echoes the same 16 bytes as its id).
  if (Be32(d + 4) != kStunCookie || std::memcmp(d + 8, txid, 12) != 0) return false;
  // The walk stops at the declared body length or the received length, whichever is smaller. An
  // overstated length field therefore cannot lead past len.
  const int end = std::min(len, kStunHeader + Be16(d + 2));
  int at = kStunHeader;
  while (at + 4 <= end) {
    const int type = Be16(d + at), alen = Be16(d + at + 2);
    const uint8_t* v = d + at + 4;
    // An attribute running past that end fails the whole parse instead of being skipped.
    if (at + 4 + alen > end) return false;
    // v[1] == 1 is the IPv4 family. IPv6 and short attributes are passed over, and the first match
    // in order wins.
    if ((type == 0x0020 || type == 0x0001) && alen >= 8 && v[1] == 1) {
      uint16_t p = Be16(v + 2);
      uint32_t a = Be32(v + 4);
      if (type == 0x0020) {
        // For example, a port field of 0x3F7B XOR 0x2112 gives 0x1E69, which is 7785.
        p ^= static_cast<uint16_t>(kStunCookie >> 16);
        a ^= kStunCookie;
      }
      ip = a;
      port = p;
      return true;
    }
    // Values are padded to a multiple of 4: alen 5 advances 4 + 8 = 12 bytes.
    at += 4 + ((alen + 3) & ~3);
  }
  return false;
}

// Copies the server table under its lock. For each row it uses server or resolves the row's name,
// makes one id for that row, and sends up to three requests with it, listening 350 ms after each.
// All waiting counts against a single deadline taken from start.
bool StunQuery(UdpSocket& sock, Addr& out, int timeoutMs, const Addr* server) {
  const Clock::time_point start = Clock::now();
  std::vector<std::pair<std::string, uint16_t>> rows;
  {
    StunTable& t = TheStunTable();
    std::lock_guard<std::mutex> lock(t.mu);
    rows = t.servers.empty() ? BuiltInStunServers() : t.servers;
  }
  // A closed socket gives false before any lookup.
  if (!sock.IsOpen()) return false;
  for (size_t row = 0; row < rows.size(); row++) {
    Addr to;
    if (server) {
      // With an explicit server every row asks that same server, so the table's row count sets the
      // number of passes.
      to = MakeAddr(server->ip, server->port);
    } else {
      // One deadline for the whole query, however many names need resolving.
      uint32_t ip = 0;
      if (!ResolveHost(rows[row].first.c_str(), ip, timeoutMs - MsSince(start))) {
        if (MsSince(start) > timeoutMs) return false;
        continue;
      }
      to = MakeAddr(ip, rows[row].second);
    }
    uint8_t txid[12], req[kStunHeader];
    MakeTxid(txid, start);
    StunRequest(txid, req);
    for (int attempt = 0; attempt < 3; attempt++) {
      sock.Send(to, req, kStunHeader);
      const Clock::time_point sent = Clock::now();
      while (MsSince(sent) < 350) {
        uint8_t buf[512];
        Addr from;
        int n = sock.Recv(from, buf, sizeof buf);
        if (n < 0) {
          SleepMs(10);
          if (MsSince(start) > timeoutMs) return false;
          continue;
        }
        // Only the server we asked may answer; anything else is consumed and ignored.
        if (!SameEndpoint(from, to)) continue;
        uint32_t ip = 0;
        uint16_t port = 0;
        // A reply from the right endpoint with the wrong id, or with no usable address, is ignored
        // and listening goes on.
        if (StunParseAnswer(buf, n, txid, ip, port)) {
          // Only ip and port are written; out's relay fields keep what they held.
          out.ip = ip;
          out.port = port;
          return true;
        }
      }
      // Also checked between tries: a try that ends past the deadline ends the query.
      if (MsSince(start) > timeoutMs) return false;
    }
  }
  return false;
}
