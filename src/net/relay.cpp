// Kestrune relay server: rooms, clients, forwarding, limits and the relay's log.
#include "net/relay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Assembles four bytes, least significant first. For example, bytes 01 02 00 00 give 0x0201 (513).
// The caller must have four readable bytes at p; ReadRelayFrame checks the header length before it
// reads the id at offset 3.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// b must stay within 1..63, because b = 0 would shift by 64, which C++ leaves undefined. SipHash64
// only passes 13, 16, 17, 21 and 32.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// SipHash-2-4 of one 64-bit word under the key (k0, k1).
uint64_t SipHash64(uint64_t k0, uint64_t k1, uint64_t m) {
  // The four lanes start as fixed SipHash constants mixed with the two key words, so the same
  // message hashes differently under another key.
  uint64_t v0 = 0x736f6d6570736575ULL ^ k0, v1 = 0x646f72616e646f6dULL ^ k1;
  uint64_t v2 = 0x6c7967656e657261ULL ^ k0, v3 = 0x7465646279746573ULL ^ k1;
  auto round = [&] {
    v0 += v1; v1 = Rotl(v1, 13); v1 ^= v0; v0 = Rotl(v0, 32);
    v2 += v3; v3 = Rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = Rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = Rotl(v1, 17); v1 ^= v2; v2 = Rotl(v2, 32);
  };
  // The single message word is taken in with two rounds, the "2" of SipHash-2-4.
  v3 ^= m; round(); round(); v0 ^= m;
  // The closing block of an 8-byte message holds only its length.
  const uint64_t last = 8ULL << 56;
  v3 ^= last; round(); round(); v0 ^= last;
  // Finalisation marks v2 and then runs four rounds, the "4", before the lanes are folded into one
  // word.
  v2 ^= 0xff;
  round(); round(); round(); round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// Each call adds a fixed increment to the caller's state and returns a mixed copy of it. Because s
// is updated by reference, successive calls on one seed give a fresh word each time.
uint64_t SplitMix(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The IP goes in bits 16..47 and the port in bits 0..15, so each (ip, port) pair gets its own key.
// Bits 48 and up stay zero, and NewClientId puts its attempt number there.
uint64_t AddrKey(const Addr& a) { return static_cast<uint64_t>(a.ip) << 16 | a.port; }

std::string AddrText(const Addr& a) { return IpToString(a.ip) + ":" + std::to_string(a.port); }

// "12 s", "7 min", "3 h": how long a room was open.
std::string Span(double s) {
  char t[32];
  // For example, 90 s prints "90 s", 600 s prints "10 min" and 9000 s prints "2.5 h".
  if (s < 120) std::snprintf(t, sizeof t, "%.0f s", s);
  else if (s < 7200) std::snprintf(t, sizeof t, "%.0f min", s / 60);
  else std::snprintf(t, sizeof t, "%.1f h", s / 3600);
  return t;
}

}  // namespace

// The payload points into the caller's buffer and is not copied, so it is valid only as long as
// data is. A frame of exactly kRelayHeader bytes parses with payloadLen 0; Handle decides per kind
// whether that is allowed.
bool ReadRelayFrame(const uint8_t* data, int n, RelayFrame& out) {
  if (!data || n < kRelayHeader || data[0] != 'R' || data[1] != 'L') return false;
  out.kind = data[2];
  out.id = Le32(data + 3);
  out.payload = data + kRelayHeader;
  out.payloadLen = n - kRelayHeader;
  return true;
}

size_t RelayServer::KeyHash::operator()(uint64_t v) const { return static_cast<size_t>(SipHash64(k0, k1, v)); }

// Returns four words: id0/id1 key the client ids and tab0/tab1 key the hash tables, so an id
// reveals nothing about the table layout.
RelayServer::Keys RelayServer::MakeKeys(uint64_t secret, const void* salt) {
  uint64_t k[4] = {0, 0, 0, 0};
  // With a fixed secret the `||` stops before SockRandom is called. With secret 0, the random
  // source fills all 32 bytes, and only its failure leads into the fallback.
  if (secret != 0 || !SockRandom(k, sizeof k)) {
    // A fixed secret (tests), or, should the system's source ever fail, the clock and an
    // address of this process: weaker, but ids stay non-zero and stable.
    uint64_t s = secret != 0 ? secret : static_cast<uint64_t>(NowSeconds() * 1e9) ^ reinterpret_cast<uintptr_t>(salt);
    // A single seed is stretched into four key words by successive SplitMix steps.
    for (uint64_t& v : k) v = SplitMix(s);
  }
  return Keys{k[0], k[1], k[2], k[3]};
}

// The maps are built with keys_.tab0/tab1, which works because keys_ is declared before them in
// the class. logTokens_ starts at logBurst, so the first burst of event lines prints in full.
RelayServer::RelayServer(const RelayConfig& cfg)
    : cfg_(cfg),
      keys_(MakeKeys(cfg.secret, this)),
      rooms_(64, KeyHash{keys_.tab0, keys_.tab1}),
      clients_(64, KeyHash{keys_.tab0, keys_.tab1}),
      byId_(64, KeyHash{keys_.tab0, keys_.tab1}),
      perIp_(64, KeyHash{keys_.tab0, keys_.tab1}),
      logTokens_(cfg.logBurst) {}

bool RelayServer::Start() {
  if (!sock_.Open(cfg_.port, false)) {
    Log("cannot open UDP port " + std::to_string(cfg_.port) + " (in use, or not allowed)");
    return false;
  }
  // Counters and the summary baseline restart with each Start. clockSet_ is cleared so that the
  // first Handle or Tick anchors the sweep, summary and log clocks to the caller's time.
  stats_ = RelayStats();
  lastSummary_ = RelayStats();
  clockSet_ = false;
  char line[256];
  std::snprintf(line, sizeof line,
                "listening on UDP port %u: up to %d rooms (%d per address), %d clients (%d per address), "
                "%g datagrams and %g KiB per second each way per client",
                Port(), cfg_.maxRooms, cfg_.roomsPerIp, cfg_.maxClients, cfg_.clientsPerIp, cfg_.clientRate,
                cfg_.clientBytes / 1024);
  Log(line);
  return true;
}

void RelayServer::Stop() {
  if (!sock_.IsOpen()) return;
  // The final summary goes out while the socket is still open; it reports totals since Start, so
  // the time passed is not used in its text. stats_ is kept, so Stats() still reads the totals
  // after Stop.
  Summary(lastSummaryAt_, true);
  sock_.Close();
  rooms_.clear();
  clients_.clear();
  byId_.clear();
  perIp_.clear();
}

void RelayServer::Wait(int timeoutMs) {
  if (sock_.IsOpen()) SockWaitReadable(sock_.sock, timeoutMs);
}

int RelayServer::Pump(double now) {
  if (!sock_.IsOpen()) return 0;
  // Room for a datagram somewhat larger than any the relay forwards, so that those are
  // counted as too long; anything beyond the buffer the system reports as cut.
  uint8_t buf[kRelayHeader + kRelayMaxPayload];
  // count also includes reads that returned other negative values. Those are skipped but still use
  // up the per-pump budget.
  int count = 0;
  const uint32_t cutBefore = sock_.truncated;
  // The bound lets Tick run under a flood, so silent rooms and clients are still aged out.
  for (; count < cfg_.maxPerPump; count++) {
    Addr from;
    const int n = sock_.Recv(from, buf, sizeof buf);
    if (n == -1) break;
    if (n >= 0) Handle(now, from, buf, n);
  }
  // The unsigned difference stays correct even if the socket's counter wraps. Cut datagrams never
  // reach Handle, so they are added here to both received and oversize.
  const uint32_t cut = sock_.truncated - cutBefore;
  stats_.received += cut;
  stats_.oversize += cut;
  Tick(now);
  return count;
}

void RelayServer::Handle(double now, const Addr& from, uint8_t* data, int n) {
  // Pump calls Tick only after reading, so the first datagram must set the clocks itself.
  // Otherwise the first sweep and summary would measure from 0.
  if (!clockSet_) {
    clockSet_ = true;
    lastSweep_ = lastSummaryAt_ = logLast_ = now;
  }
  stats_.received++;
  // The length is checked before parsing, so an oversize datagram counts as oversize and not as
  // malformed.
  if (n > cfg_.maxDatagram) {
    stats_.oversize++;
    return;
  }
  RelayFrame f;
  // Nothing can be sent back to port 0 or address 0, so such a sender is taken for noise.
  if (!ReadRelayFrame(data, n, f) || from.ip == 0 || from.port == 0) {
    stats_.malformed++;
    return;
  }
  // Each accepted kind returns; any size that does not fit, and any other kind, breaks out to the
  // malformed count below.
  switch (f.kind) {
    case kRelayRegister:
      // Room 0 is the game's "no relay".
      if (f.payloadLen != 0 || f.id == 0) break;
      Register(now, from, f.id);
      return;
    case kRelayToRoom:
      if (f.payloadLen == 0) break;
      FromClient(now, from, f.id, data, n);
      return;
    case kRelayToClient:
      if (f.payloadLen == 0) break;
      ToClient(now, from, f.id, data, n);
      return;
    default:
      break;
  }
  stats_.malformed++;
}

// The checks run in this order: a keep-alive from the room's own host, a live room held by someone
// else, the per-address limit, a takeover, then the total limit. Keep-alives therefore never hit
// the per-address limit, and a takeover needs no free slot. With roomSilence 6, a host last heard
// at t=10 keeps its room against another sender at t=15, and loses it at t=16.5.
void RelayServer::Register(double now, const Addr& from, uint32_t id) {
  auto it = rooms_.find(id);
  if (it != rooms_.end() && SameEndpoint(it->second.host, from)) {
    it->second.lastHeard = now;
    stats_.registrations++;
    return;
  }
  if (it != rooms_.end() && now - it->second.lastHeard < cfg_.roomSilence) {
    stats_.refused++;
    Event(now, "room %u: registration from %s refused, the room is %s's (heard %.1f s ago)", id,
          AddrText(from).c_str(), AddrText(it->second.host).c_str(), now - it->second.lastHeard);
    return;
  }
  auto ip = perIp_.find(from.ip);
  if (ip != perIp_.end() && ip->second.rooms >= cfg_.roomsPerIp) {
    stats_.refused++;
    Event(now, "room %u: registration from %s refused, %d rooms from that address already", id,
          AddrText(from).c_str(), ip->second.rooms);
    return;
  }
  if (it != rooms_.end()) {
    // The former host fell silent: the room goes to whoever registers it now.
    Room& r = it->second;
    Event(now, "room %u: taken over by %s (%s silent for %.1f s)", id, AddrText(from).c_str(),
          AddrText(r.host).c_str(), now - r.lastHeard);
    // The room count moves from the old host's address to the new one, so each address's tally
    // stays equal to the rooms it holds.
    CountIp(r.host.ip, -1, 0);
    // Resetting the whole Room also clears the up/down counters, so they describe only the new
    // host.
    r = Room();
    r.host = MakeAddr(from.ip, from.port);
    r.lastHeard = r.since = now;
    CountIp(from.ip, 1, 0);
    stats_.registrations++;
    return;
  }
  if (static_cast<int>(rooms_.size()) >= cfg_.maxRooms) {
    stats_.refused++;
    Event(now, "room %u: registration from %s refused, %d rooms open (the limit)", id, AddrText(from).c_str(),
          cfg_.maxRooms);
    return;
  }
  // operator[] inserts a default Room for this id. The room limit has already been checked.
  Room& r = rooms_[id];
  r.host = MakeAddr(from.ip, from.port);
  r.lastHeard = r.since = now;
  CountIp(from.ip, 1, 0);
  stats_.registrations++;
  Event(now, "room %u: registered by %s", id, AddrText(from).c_str());
}

void RelayServer::FromClient(double now, const Addr& from, uint32_t roomId, uint8_t* data, int n) {
  // A room must be live before anything is remembered about its clients.
  auto room = rooms_.find(roomId);
  // A room whose host is silent is treated as missing before Sweep erases it, so clients cannot
  // keep a dead room alive.
  if (room == rooms_.end() || now - room->second.lastHeard >= cfg_.roomSilence) {
    stats_.noRoom++;
    return;
  }
  const uint64_t key = AddrKey(from);
  auto it = clients_.find(key);
  if (it == clients_.end()) {
    auto ip = perIp_.find(from.ip);
    // The per-address and total limits apply only to an address the relay does not know yet; a
    // known client is never refused here.
    const bool addrFull = ip != perIp_.end() && ip->second.clients >= cfg_.clientsPerIp;
    const bool tableFull = static_cast<int>(clients_.size()) >= cfg_.maxClients;
    // NewClientId returns 0 when every attempt clashes, and that case takes the same refusal path
    // as full tables.
    const uint32_t id = addrFull || tableFull ? 0 : NewClientId(key);
    if (id == 0) {
      stats_.full++;
      if (addrFull)
        Event(now, "client %s refused, %d clients from that address already", AddrText(from).c_str(), cfg_.clientsPerIp);
      else
        Event(now, "client %s refused, %d clients known (the limit)", AddrText(from).c_str(), cfg_.maxClients);
      return;
    }
    Client c;
    c.addr = MakeAddr(from.ip, from.port);
    c.id = id;
    c.room = roomId;
    // A new client starts with full buckets.
    c.up.packets = c.down.packets = cfg_.clientRate * cfg_.burstSeconds;
    c.up.bytes = c.down.bytes = cfg_.clientBytes * cfg_.burstSeconds;
    c.up.last = c.down.last = now;
    it = clients_.emplace(key, c).first;
    // byId_ is the reverse map that ToClient uses. Sweep removes entries from both maps together.
    byId_[id] = key;
    CountIp(from.ip, 0, 1);
    Event(now, "client %u (%s): joined room %u", id, AddrText(from).c_str(), roomId);
  } else if (it->second.room != roomId) {
    Event(now, "client %u (%s): moved from room %u to room %u", it->second.id, AddrText(from).c_str(), it->second.room,
          roomId);
    it->second.room = roomId;
  }
  Client& c = it->second;
  // lastHeard is updated before the rate check, so a client that is over its rate still counts as
  // present and is not swept.
  c.lastHeard = now;
  // The upstream bucket is charged the whole frame, header included, because the whole frame is
  // what gets forwarded.
  if (!Take(c.up, now, n)) {
    stats_.rateLimited++;
    return;
  }
  // The frame is turned around in place: kind 3 and the client's id, the same payload.
  PutRelayHeader(data, kRelayFromClient, c.id);
  room->second.up++;
  stats_.toHost++;
  Emit(room->second.host, data, n);
}

void RelayServer::ToClient(double now, const Addr& from, uint32_t id, const uint8_t* data, int n) {
  auto ref = byId_.find(id);
  if (ref == byId_.end()) {
    stats_.notHost++;
    return;
  }
  // at() relies on byId_ and clients_ staying in step. FromClient adds to both maps, and Sweep
  // removes from both.
  Client& c = clients_.at(ref->second);
  auto room = rooms_.find(c.room);
  // Only the live host of the room the client last wrote to may reach it, and only while
  // the client still talks.
  if (room == rooms_.end() || !SameEndpoint(room->second.host, from) ||
      now - room->second.lastHeard >= cfg_.roomSilence || now - c.lastHeard >= cfg_.clientSilence) {
    stats_.notHost++;
    return;
  }
  // Handle has already ensured the payload is not empty. Only the payload is forwarded and charged
  // to the downstream bucket, so the client gets less than the host sent.
  const int len = n - kRelayHeader;
  if (!Take(c.down, now, len)) {
    stats_.rateLimited++;
    return;
  }
  room->second.down++;
  stats_.toClient++;
  Emit(c.addr, data + kRelayHeader, len);
}

uint32_t RelayServer::NewClientId(uint64_t key) const {
  // The address's own hash first, so an address keeps its id for as long as the relay runs;
  // on a clash with another live client, the next hashes in turn.
  for (uint64_t attempt = 0; attempt < 16; attempt++) {
    // AddrKey leaves bits 48 and up at zero, so each attempt hashes a different input under the id
    // key. An id of 0 is skipped because ClientId uses 0 for "unknown".
    const uint32_t id = static_cast<uint32_t>(SipHash64(keys_.id0, keys_.id1, key | attempt << 48));
    if (id != 0 && byId_.find(id) == byId_.end()) return id;
  }
  return 0;
}

bool RelayServer::Take(Bucket& b, double now, int bytes) const {
  // If the clock steps back, dt becomes 0 and last does not move backwards, so no tokens are
  // created by going back in time.
  const double dt = std::max(0.0, now - b.last);
  b.last = std::max(b.last, now);
  // The refill is capped at rate × burstSeconds. With rate 200 and burst 1, an empty bucket holds
  // 2 datagram tokens after 0.01 s.
  b.packets = std::min(cfg_.clientRate * cfg_.burstSeconds, b.packets + dt * cfg_.clientRate);
  b.bytes = std::min(cfg_.clientBytes * cfg_.burstSeconds, b.bytes + dt * cfg_.clientBytes);
  // A datagram needs one whole datagram token and enough byte tokens. A refusal consumes neither,
  // only the refill above is kept.
  if (b.packets < 1 || b.bytes < bytes) return false;
  b.packets -= 1;
  b.bytes -= bytes;
  return true;
}

void RelayServer::Emit(const Addr& to, const uint8_t* data, int n) {
  // When a hook is set it takes every send in place of the socket, so sendFailed counts only
  // socket failures.
  if (sendHook) {
    sendHook(to, data, n);
    return;
  }
  if (sock_.Send(MakeAddr(to.ip, to.port), data, n) < 0) stats_.sendFailed++;
}

void RelayServer::Tick(double now) {
  if (!clockSet_) {
    clockSet_ = true;
    lastSweep_ = lastSummaryAt_ = logLast_ = now;
  }
  // Once a second is often enough: a silent room is refused traffic the moment it falls
  // silent; this only gives its memory back.
  if (now - lastSweep_ >= 1.0 || now < lastSweep_) {
    lastSweep_ = now;
    Sweep(now);
  }
  // A statsEvery of 0 switches the summary off.
  if (cfg_.statsEvery > 0 && now - lastSummaryAt_ >= cfg_.statsEvery) Summary(now, false);
}

// Rooms are swept first, then clients. A client of a closed room is not removed with it; it goes
// only after its own silence.
void RelayServer::Sweep(double now) {
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    const Room& r = it->second;
    if (now - r.lastHeard < cfg_.roomSilence) {
      ++it;
      continue;
    }
    Event(now, "room %u: closed, %s silent for %.0f s (open %s, %llu datagrams to the host, %llu from it)", it->first,
          AddrText(r.host).c_str(), now - r.lastHeard, Span(r.lastHeard - r.since).c_str(),
          static_cast<unsigned long long>(r.up), static_cast<unsigned long long>(r.down));
    CountIp(r.host.ip, -1, 0);
    // erase returns the next iterator, which keeps the loop valid while it removes entries.
    it = rooms_.erase(it);
  }
  for (auto it = clients_.begin(); it != clients_.end();) {
    const Client& c = it->second;
    if (now - c.lastHeard < cfg_.clientSilence) {
      ++it;
      continue;
    }
    Event(now, "client %u (%s): gone from room %u, silent for %.0f s", c.id, AddrText(c.addr).c_str(), c.room,
          now - c.lastHeard);
    CountIp(c.addr.ip, 0, -1);
    // byId_ is cleaned before the client itself is erased, because c refers into the node that
    // erase destroys.
    byId_.erase(c.id);
    it = clients_.erase(it);
  }
}

void RelayServer::Summary(double now, bool final) {
  const RelayStats& s = stats_;
  // For the final line the baseline is an all-zero RelayStats, so the differences are totals since
  // Start. The temporary lives as long as the reference.
  const RelayStats& p = final ? RelayStats() : lastSummary_;
  const uint64_t held = s.logHeld - p.logHeld;
  // A quiet interval prints nothing but still restarts the interval.
  if (!final && s.received == p.received && held == 0) {
    lastSummaryAt_ = now;
    return;
  }
  char line[512];
  int at = 0;
  auto add = [&](const char* fmt, auto... v) {
    // snprintf returns the length it wanted, so at can pass the buffer size. The check then stops
    // any further writes, and the line is cut rather than overrun.
    if (at < static_cast<int>(sizeof line)) at += std::snprintf(line + at, sizeof line - at, fmt, v...);
  };
  auto u = [](uint64_t v) { return static_cast<unsigned long long>(v); };
  if (final) add("stopped (rooms %d, clients %d); since the start:", Rooms(), Clients());
  else add("rooms %d, clients %d; last %.0f s:", Rooms(), Clients(), now - lastSummaryAt_);
  add(" %llu datagrams in, %llu to hosts, %llu to clients", u(s.received - p.received), u(s.toHost - p.toHost),
      u(s.toClient - p.toClient));
  // Drops by cause, only the causes that happened.
  const struct {
    uint64_t RelayStats::*field;
    const char* what;
  } causes[] = {
      {&RelayStats::rateLimited, "over a client's rate"}, {&RelayStats::noRoom, "for no live room"},
      {&RelayStats::notHost, "not from the client's host"}, {&RelayStats::malformed, "malformed"},
      {&RelayStats::oversize, "too long"}, {&RelayStats::refused, "registrations refused"},
      {&RelayStats::full, "clients refused"}, {&RelayStats::sendFailed, "send failed"},
  };
  // The first cause printed is preceded by "; dropped:" and each later one by a comma, for example
  // "; dropped: 3 malformed, 1 too long".
  const char* sep = "; dropped:";
  for (const auto& c : causes) {
    const uint64_t v = s.*c.field - p.*c.field;
    if (v == 0) continue;
    add("%s %llu %s", sep, u(v), c.what);
    sep = ",";
  }
  if (held > 0) add("; %llu event lines held back", u(held));
  // The current counters become the baseline, so the next summary reports only what happens after
  // this one.
  lastSummary_ = stats_;
  lastSummaryAt_ = now;
  Log(line);
}

void RelayServer::Log(const std::string& line) {
  if (logSink) logSink(line);
}

void RelayServer::Event(double now, const char* fmt, ...) {
  // A token bucket of lines: a burst, then one line per logEvery seconds, so a flood of
  // refused strangers cannot flood the journal. The summary counts what was held back.
  if (cfg_.logEvery > 0) logTokens_ = std::min(cfg_.logBurst, logTokens_ + std::max(0.0, now - logLast_) / cfg_.logEvery);
  logLast_ = std::max(logLast_, now);
  if (logTokens_ < 1) {
    stats_.logHeld++;
    return;
  }
  // A token is spent even when there is no sink, so the limit behaves the same with or without
  // logging.
  logTokens_ -= 1;
  if (!logSink) return;
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  // Lines longer than 511 characters are cut.
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  logSink(line);
}

void RelayServer::CountIp(uint32_t ip, int rooms, int clients) {
  // operator[] creates the entry on first use. The erase below keeps only addresses that still
  // hold rooms or clients, so the table cannot grow from past traffic.
  PerIp& p = perIp_[ip];
  p.rooms += rooms;
  p.clients += clients;
  if (p.rooms <= 0 && p.clients <= 0) perIp_.erase(ip);
}

bool RelayServer::RoomHost(uint32_t room, Addr& host) const {
  auto it = rooms_.find(room);
  if (it == rooms_.end()) return false;
  host = it->second.host;
  return true;
}

uint32_t RelayServer::ClientId(const Addr& a) const {
  auto it = clients_.find(AddrKey(a));
  return it == clients_.end() ? 0 : it->second.id;
}

// ---- options ------------------------------------------------------------------------------

const char* RelayUsage() {
  return "usage: kestrune-relay [options]\n"
         "  --port N            UDP port, 0 picks a free one (default 27099)\n"
         "  --max-rooms N       rooms registered at once (default 1024)\n"
         "  --max-clients N     players known at once (default 4096)\n"
         "  --rooms-per-ip N    rooms registered from one address (default 16)\n"
         "  --clients-per-ip N  players behind one address (default 64)\n"
         "  --client-rate N     datagrams per second each way per player (default 200)\n"
         "  --client-kib N      KiB per second each way per player (default 256)\n"
         "  --room-timeout S    seconds a silent host keeps its room (default 6)\n"
         "  --client-timeout S  seconds a silent player is remembered (default 10)\n"
         "  --stats S           seconds between summary lines, 0 for none (default 60)\n"
         "  --help              this text\n";
}

bool RelayParseArgs(const std::vector<std::string>& args, RelayConfig& cfg, std::string& err) {
  struct Opt {
    const char* name;
    double lo, hi;
    bool integer;
  };
  static const Opt kOpts[] = {
      {"--port", 0, 65535, true},          {"--max-rooms", 1, 1e6, true},       {"--max-clients", 1, 1e6, true},
      {"--rooms-per-ip", 1, 1e6, true},    {"--clients-per-ip", 1, 1e6, true},  {"--client-rate", 1, 1e6, false},
      {"--client-kib", 1, 1e6, false},     {"--room-timeout", 1, 3600, false},  {"--client-timeout", 1, 3600, false},
      {"--stats", 0, 86400, false},
  };
  // Options apply in order, so a later repeat overrides an earlier one.
  for (size_t i = 0; i < args.size(); i++) {
    std::string name = args[i], value;
    const size_t eq = name.find('=');
    // Only arguments that start with "--" are split at "=", so "--port=80" and "--port 80" are
    // equivalent.
    const bool inlineValue = name.compare(0, 2, "--") == 0 && eq != std::string::npos;
    if (inlineValue) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const Opt* opt = nullptr;
    for (const Opt& o : kOpts)
      if (name == o.name) opt = &o;
    if (!opt) {
      err = "unknown option " + args[i];
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        err = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    const char* s = value.c_str();
    char* end = nullptr;
    // end != s rejects an empty value, and *end == 0 rejects trailing text, so "80x" fails.
    const double v = std::strtod(s, &end);
    // The range first: NaN and infinities fail it and never reach the cast.
    const bool inRange = end != s && *end == 0 && v >= opt->lo && v <= opt->hi;
    // The integer test rejects fractions. For example, "--port 80.5" fails because 80.5 differs
    // from 80.
    if (!inRange || (opt->integer && v != static_cast<double>(static_cast<long long>(v)))) {
      err = name + " wants " + (opt->integer ? "a whole number" : "a number") + " from " +
            std::to_string(static_cast<long long>(opt->lo)) + " to " + std::to_string(static_cast<long long>(opt->hi)) +
            ", not \"" + value + "\"";
      return false;
    }
    if (name == "--port") cfg.port = static_cast<uint16_t>(v);
    else if (name == "--max-rooms") cfg.maxRooms = static_cast<int>(v);
    else if (name == "--max-clients") cfg.maxClients = static_cast<int>(v);
    else if (name == "--rooms-per-ip") cfg.roomsPerIp = static_cast<int>(v);
    else if (name == "--clients-per-ip") cfg.clientsPerIp = static_cast<int>(v);
    else if (name == "--client-rate") cfg.clientRate = v;
    else if (name == "--client-kib") cfg.clientBytes = v * 1024;
    else if (name == "--room-timeout") cfg.roomSilence = v;
    else if (name == "--client-timeout") cfg.clientSilence = v;
    else if (name == "--stats") cfg.statsEvery = v;
  }
  return true;
}
