// Kestrune LAN discovery: requests, the reply check and the room list.
#include "net/discovery.h"

#include <algorithm>
#include <cstring>

namespace {

// Adds ip at port, port+1, … up to kDiscoveryPorts ports, stopping before any port past 65535 and
// skipping endpoints already in out. For example, port 65534 adds only 65534 and 65535.
void AddTarget(std::vector<Addr>& out, uint32_t ip, uint16_t port) {
  for (int k = 0; k < kDiscoveryPorts; k++) {
    // Computed as int so that 65535 + 1 gives 65536 and the loop stops, instead of wrapping to
    // port 0 as a uint16_t would.
    const int p = port + k;
    if (p > 65535) break;
    const Addr a = MakeAddr(ip, static_cast<uint16_t>(p));
    bool seen = false;
    for (const Addr& b : out) seen = seen || SameEndpoint(a, b);
    if (!seen) out.push_back(a);
  }
}

// The reply's 8 clock bytes must equal one of the first clockCount recorded clocks. Before the
// first request, or after DiscoveryStop, clockCount is 0 and nothing matches.
bool Echoes(const LanSearch& s, const uint8_t clock[8]) {
  for (int i = 0; i < s.clockCount; i++)
    if (std::memcmp(s.clocks[i], clock, 8) == 0) return true;
  return false;
}

}  // namespace

std::vector<Addr> DiscoveryTargets(const std::vector<uint32_t>& localIps, uint16_t port, bool broadcast) {
  std::vector<Addr> out;
  // Port 0 yields no targets at all, not even loopback.
  if (port == 0) return out;
  if (broadcast) {
    AddTarget(out, 0xFFFFFFFFu, port);
    for (uint32_t ip : localIps)
      if (ip != 0 && (ip >> 24) != 127) AddTarget(out, (ip & 0xFFFFFF00u) | 0xFFu, port);
  }
  AddTarget(out, kLoopbackIp, port);
  return out;
}

bool DiscoverySend(LanSearch& s, UdpSocket& sock, double now) {
  // The send time is recorded before WriteDiscover, so a failed write still waits a full interval
  // before the next try.
  if (s.sentAny && now - s.lastDiscoverySend < kDiscoveryInterval) return false;
  s.sentAny = true;
  s.lastDiscoverySend = now;
  BufW w;
  WriteDiscover(w, now);
  if (!w.ok) return false;
  // The clock exactly as it travels: the reply must bring these bytes back.
  std::memcpy(s.clocks[s.clockNext], w.data + kHeaderSize, 8);
  s.clockNext = (s.clockNext + 1) % kDiscoveryEcho;
  s.clockCount = std::min(s.clockCount + 1, kDiscoveryEcho);
  // LocalIPv4s is only queried when broadcasting; otherwise the targets are loopback only.
  const std::vector<uint32_t> locals = s.broadcast ? LocalIPv4s() : std::vector<uint32_t>();
  for (const Addr& to : DiscoveryTargets(locals, s.port, s.broadcast)) sock.Send(to, w.data, w.len);
  return true;
}

bool DiscoveryTakeReply(LanSearch& s, const Addr& from, const uint8_t* data, int len, double now) {
  // Only datagrams with via 0 and a nonzero source address and port are considered.
  if (!data || len <= 0 || from.via != 0 || from.ip == 0 || from.port == 0) return false;
  BufR r(data, len);
  uint8_t type = 0;
  if (!CheckHeader(r, type) || type != kMsgDiscoverReply) return false;
  MsgDiscoverReply m;
  if (!ReadDiscoverReply(r, m)) return false;
  // Only answers to what we asked, and only rooms the screen can describe.
  if (!Echoes(s, m.clock) || m.map >= kLanMapIds || m.mode >= kLanModes || m.capacity == 0 ||
      m.capacity > kMaxPlayers || m.players > m.capacity || m.humans > m.players) {
    s.dropped++;
    return false;
  }
  LanRoom* room = nullptr;
  for (LanRoom& e : s.rooms)
    if (e.addr.ip == from.ip && e.addr.port == from.port && e.addr.relayId == from.relayId) room = &e;
  if (!room) {
    // A full list refuses only new rooms; rooms already listed keep being refreshed.
    if (static_cast<int>(s.rooms.size()) >= kLanRoomsMax) {
      s.dropped++;
      return false;
    }
    s.rooms.emplace_back();
    // The pointer is taken after emplace_back, so the reallocation cannot leave it dangling.
    room = &s.rooms.back();
    room->addr = from;
  }
  std::memcpy(room->name, m.roomName, kTextField);
  // Forces termination whatever the copied field holds.
  room->name[kTextField - 1] = 0;
  room->humans = m.humans;
  room->players = m.players;
  room->capacity = m.capacity;
  room->killLimit = m.killLimit;
  room->map = m.map;
  room->mode = m.mode;
  room->locked = m.locked;
  // The echoed clock is one of ours, so it is a finite time not after now.
  room->pingMs = static_cast<float>(std::max(0.0, now - DiscoverClock(m)) * 1000.0);
  room->lastSeen = now;
  return true;
}

void DiscoveryAge(LanSearch& s, double now) {
  s.rooms.erase(std::remove_if(s.rooms.begin(), s.rooms.end(),
                               [now](const LanRoom& e) { return now - e.lastSeen > kLanRoomTimeout; }),
                s.rooms.end());
}

bool DiscoveryPump(LanSearch& s, UdpSocket& sock, double now) {
  // Open(0, true) is only tried when the socket is closed; failure leaves the list untouched.
  if (!sock.IsOpen() && !sock.Open(0, true)) return false;
  DiscoverySend(s, sock, now);
  uint8_t buf[1024];
  for (int i = 0; i < kDiscoveryReads; i++) {
    Addr from;
    const int n = sock.Recv(from, buf, sizeof buf);
    // -1 ends the reads for this frame; other negative results skip just that read. Every read,
    // useful or not, counts toward kDiscoveryReads.
    if (n == -1) break;
    if (n < 0) continue;
    DiscoveryTakeReply(s, from, buf, n, now);
  }
  DiscoveryAge(s, now);
  return true;
}

void DiscoveryStop(LanSearch& s) {
  s.rooms.clear();
  // With clockCount 0 no late reply echoes anything, and sentAny false makes the next pump send at
  // once. The dropped count is kept.
  s.clockCount = 0;
  s.clockNext = 0;
  s.sentAny = false;
  s.lastDiscoverySend = 0;
}
