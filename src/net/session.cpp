// Kestrune network session: the host side and the chat log (see session.h).
#include "net/session.h"

#include <algorithm>
#include <cstring>

#include "net/netlog.h"
#include "profile/profile.h"
#include "profile/skins.h"

bool IsLanAddress(uint32_t ip) {
  return (ip >> 24) == 127 ||                // loopback
         (ip >> 24) == 10 ||                 // 10.0.0.0/8
         (ip >> 20) == (172u << 4 | 1) ||    // 172.16.0.0/12
         (ip >> 16) == (192u << 8 | 168) ||  // 192.168.0.0/16
         (ip >> 16) == (169u << 8 | 254);    // link-local 169.254.0.0/16
}

namespace {

bool SameSender(const Addr& a, const Addr& b) {
  // relayId is part of the identity, so clients that reach the host through the same relay address
  // are still told apart.
  return a.ip == b.ip && a.port == b.port && a.relayId == b.relayId;
}

// A player's name up to its NUL (the field may be full).
std::string NameOf(const World& w, int pid) {
  // An out-of-range id gives an empty name, so callers may pass a pid that was never checked.
  if (pid < 0 || pid >= kMaxPlayers) return "";
  return PlayerName(w.players[pid]);
}

// Player names as they go into the log.
std::string LogName(const World& w, int pid) { return CleanText(NameOf(w, pid), 16); }

// "last += interval" pacing: true when due. A timer more than one interval behind starts
// over from now, so a stall does not cause a burst.
bool Due(double& last, double interval, double now) {
  // A hair of slack: frame times that add up to the interval in floating point still count.
  constexpr double kSlack = 1e-6;
  // With interval 0.05 and last 0: at now 0.06 the timer is due and last becomes 0.05. If the next
  // call is at 0.2, last becomes 0.10, which is still a full interval behind, so last jumps to 0.2
  // and no burst of catch-up sends follows.
  if (now - last < interval - kSlack) return false;
  last += interval;
  if (now - last >= interval - kSlack) last = now;
  return true;
}

}  // namespace

// ---- Room lifecycle -----------------------------------------------------------------------------

bool NetSession::StartHost(World& world) {
  // An earlier error is cleared even when the host is already running. A second StartHost leaves
  // the running room's state alone.
  lastError.clear();
  if (hosting) return true;
  if (!hostSock.Open(port, true)) {
    lastError = "Port " + std::to_string(port) + " kullanılamıyor (başka bir oda açık olabilir)";
    return false;
  }
  hosting = true;
  peers.clear();
  chatOut.clear();
  chat.clear();
  banned.clear();
  strikes_.clear();
  // The keep-alive step fires as soon as now is more than kRelayKeepAlive past this value, so
  // registration happens on the first pump.
  lastRelayPing = -1e9;
  rosterHash = 0;
  rosterBurst = kRosterBurst;
  rosterNext = 0;
  hostId = world.localId;
  // Zero timers make the roster, snapshots and items due at the first pump that has peers.
  lastSnapshotSent = lastItemsSent = lastRosterSent = 0;
  hostStats = HostStats{};
  now_ = NowSeconds();
  return true;
}

void NetSession::StopHost(World& world) {
  if (!hosting) return;
  BufW w;
  WriteBare(w, kMsgHostClosed);
  for (Peer& p : peers) {
    // The closing message is sent three times because any one datagram may be lost, and no reply
    // is awaited.
    for (int i = 0; i < 3; i++) SendTo(p.addr, w, &p);
    world.RemovePlayer(p.pid);
  }
  peers.clear();
  hostSock.relayOn = false;
  hostSock.relay = Addr{};
  relayAddr = Addr{};
  relayRoomId = 0;
  hostSock.Close();
  hosting = false;
  // Balance runs after all peers' players are removed, so bots can take the freed places or go.
  Balance(world);
}

void NetSession::SetPassword(const std::string& text) {
  const std::string clean = CleanText(text, kPasswordMax);
  // An empty cleaned password stores 0, which HandleConnect reads as "no password".
  roomHash = clean.empty() ? 0 : PasswordHash(clean);
}

bool NetSession::IsPeerPid(int pid) const {
  for (const Peer& p : peers)
    if (p.pid == pid) return true;
  return false;
}

void NetSession::HostSetRelay(const Addr& relay, uint32_t roomId) {
  relayAddr = relay;
  relayRoomId = roomId;
  hostSock.relay = relay;
  // An address of 0 turns the relay off for the socket as well as for registration.
  hostSock.relayOn = relay.ip != 0;
  // Register with the relay on the next pump, however young the process's clock is.
  lastRelayPing = -1e9;
}

void NetSession::HostPunch(const Addr& client) {
  if (!hosting) return;
  Addr to = MakeAddr(client.ip, client.port);
  auto probe = [&] {
    if (hostSock.Send(to, kPunchProbe, 4) < 0) return;
    hostStats.bytesOut += 4;
    hostStats.datagramsOut++;
  };
  // Four probes go to the client's own port, then one to each neighbour up to six away. With port
  // 3, only 4..9 and 2 and 1 are probed below and above, so port 0 is never used.
  for (int i = 0; i < 4; i++) probe();
  const int p = client.port;
  for (int i = 1; i <= 6; i++) {
    // Ports run 1..65535: nothing wraps around past either end.
    if (p + i <= 65535) {
      to.port = static_cast<uint16_t>(p + i);
      probe();
    }
    if (i < p) {
      to.port = static_cast<uint16_t>(p - i);
      probe();
    }
  }
}

// ---- Peers --------------------------------------------------------------------------------------

int NetSession::FindPeer(const Addr& from) const {
  for (size_t i = 0; i < peers.size(); i++)
    if (SameSender(peers[i].addr, from)) return static_cast<int>(i);
  return -1;
}

bool NetSession::SendTo(const Addr& to, const BufW& w, Peer* peer) {
  // A writer not marked ok is never sent. Only bytes the socket accepted are counted, in the host
  // totals and the peer's.
  if (!w.ok) return false;
  const int n = hostSock.Send(to, w.data, w.len);
  if (n < 0) return false;
  hostStats.bytesOut += static_cast<uint64_t>(n);
  hostStats.datagramsOut++;
  if (peer) peer->bytesOut += static_cast<uint64_t>(n);
  return true;
}

void NetSession::Balance(World& world) {
  // Without fillBots every bot is removed, so a room without fill holds only humans.
  if (fillBots) {
    world.BalanceBots();
    return;
  }
  for (Player& p : world.players)
    if (p.active && p.bot) world.RemovePlayer(p.id);
}

void NetSession::StartRosterBurst() {
  rosterBurst = kRosterBurst;
  rosterNext = 0;
}

void NetSession::RemovePeer(World& world, size_t index, const char* reason) {
  if (index >= peers.size()) return;
  const int pid = peers[index].pid;
  if (pid >= 0 && pid < kMaxPlayers) NetLog(kNetLogInfo, "[net] %s %s", LogName(world, pid).c_str(), reason);
  world.RemovePlayer(pid);
  // The erase shifts later peers down, so a caller looping over peers must not advance its index
  // after this call, as HostPump's time-out loop does.
  peers.erase(peers.begin() + static_cast<long>(index));
  Balance(world);
  // A changed player set restarts the roster burst, so peers learn of the change quickly.
  StartRosterBurst();
}

bool NetSession::HostKick(World& world, int pid, bool ban) {
  const int index = [&] {
    for (size_t i = 0; i < peers.size(); i++)
      if (peers[i].pid == pid) return static_cast<int>(i);
    return -1;
  }();
  if (index < 0 || pid < 0 || pid >= kMaxPlayers) return false;
  Peer& p = peers[static_cast<size_t>(index)];
  BufW w;
  WriteKick(w, ban ? kKickBanned : kKickKicked);
  // The kick goes out four times, before the peer is removed, while its address is still known.
  for (int i = 0; i < 4; i++) SendTo(p.addr, w, &p);
  // The ban list holds bare IPs and covers only peers reached directly. HandleConnect checks it
  // under the same relayId == 0 rule.
  if (ban && p.addr.relayId == 0 && std::find(banned.begin(), banned.end(), p.addr.ip) == banned.end())
    banned.push_back(p.addr.ip);
  // The name is read before RemovePeer removes the player, for the chat line that follows.
  const std::string name = NameOf(world, pid);
  RemovePeer(world, static_cast<size_t>(index), ban ? "yasaklandi" : "atildi");
  HostSysChat(world, name + (ban ? " odadan yasaklandı" : " odadan atıldı"));
  return true;
}

// ---- Wrong passwords ----------------------------------------------------------------------------

bool NetSession::PasswordLocked(const Addr& from, double now) const {
  // Strikes are keyed by IP and relayId with no port, so a new source port does not start a fresh
  // count.
  for (const PassStrike& s : strikes_)
    if (s.ip == from.ip && s.relayId == from.relayId) return now < s.lockedUntil;
  return false;
}

void NetSession::PasswordWrong(const Addr& from, uint32_t hash, double now) {
  PassStrike* s = nullptr;
  for (PassStrike& x : strikes_)
    if (x.ip == from.ip && x.relayId == from.relayId) s = &x;
  if (!s) {
    // A bounded table: the address heard from longest ago makes room.
    constexpr size_t kMaxStrikes = 256;
    // Evicting the entry with the oldest lastAt keeps the table at 256 entries however many
    // addresses guess.
    if (strikes_.size() >= kMaxStrikes) {
      auto oldest = std::min_element(strikes_.begin(), strikes_.end(),
                                     [](const PassStrike& a, const PassStrike& b) { return a.lastAt < b.lastAt; });
      strikes_.erase(oldest);
    }
    strikes_.push_back(PassStrike{});
    s = &strikes_.back();
    s->ip = from.ip;
    s->relayId = from.relayId;
  }
  // A client repeats its request every 0.3 s until the reject arrives: the same guess
  // repeated within two seconds is one guess.
  const bool repeat = s->count > 0 && hash == s->lastHash && now - s->lastAt < 2.0;
  s->lastAt = now;
  if (repeat) return;
  s->lastHash = hash;
  // After kPasswordStrikes distinct wrong guesses the address is locked out, and count restarts,
  // so a full set of new guesses is needed after the lockout.
  if (++s->count >= kPasswordStrikes) {
    s->count = 0;
    s->lockedUntil = now + kPasswordLockout;
    NetLog(kNetLogWarning, "[net] %s: art arda %d yanlis sifre, %.0f s yok sayilacak", IpToString(from.ip).c_str(),
           kPasswordStrikes, kPasswordLockout);
  }
}

void NetSession::PasswordRight(const Addr& from) {
  strikes_.erase(std::remove_if(strikes_.begin(), strikes_.end(),
                                [&](const PassStrike& s) { return s.ip == from.ip && s.relayId == from.relayId; }),
                 strikes_.end());
}

// ---- One datagram -------------------------------------------------------------------------------

void NetSession::HandleHostPacket(World& world, const Addr& from, const uint8_t* data, int len, double now) {
  // now_ is stored for builders that use it, such as BroadcastChat's resend times.
  if (!hosting || !data || len <= 0) return;
  now_ = now;
  hostStats.bytesIn += static_cast<uint64_t>(len);
  hostStats.datagramsIn++;
  BufR r(data, len);
  uint8_t type = 0;
  if (!CheckHeader(r, type)) return;
  const int pi = FindPeer(from);

  switch (type) {
    case kMsgDiscover: {
      uint8_t clock[8];
      // Discovery is answered only for datagrams that did not come through a relay (via 0) and
      // from a LAN address. A remote sender gets no reply.
      if (from.via != 0 || !IsLanAddress(from.ip) || !ReadDiscover(r, clock)) return;
      BufW w;
      WriteDiscoverReply(w, DiscoverReplyFor(world, clock, roomHash != 0));
      SendTo(from, w, nullptr);
      return;
    }
    case kMsgConnect: HandleConnect(world, from, pi, r, now); return;
    case kMsgInput: HandleInput(world, from, pi, r, now); return;
    case kMsgLeave: {
      if (pi < 0) return;
      const std::string name = NameOf(world, peers[static_cast<size_t>(pi)].pid);
      RemovePeer(world, static_cast<size_t>(pi), "ayrildi");
      HostSysChat(world, name + " odadan ayrıldı");
      return;
    }
    case kMsgChat: {
      if (pi < 0) return;
      MsgChat m;
      if (!ReadChat(r, m)) return;
      Peer& p = peers[static_cast<size_t>(pi)];
      // Lines inside kChatMinGap are dropped silently, and the gap is measured from the last line
      // taken.
      if (now - p.lastChat < kChatMinGap) return;
      p.lastChat = now;
      BroadcastChat(world, p.pid, m.text, m.teamOnly != 0);
      return;
    }
    default: return;
  }
}

void NetSession::HandleConnect(World& world, const Addr& from, int pi, BufR& r, double now) {
  MsgConnect m;
  if (!ReadConnect(r, m)) return;
  // A known peer asking again is not checked against the password or the ban list again, because
  // it was accepted already.
  if (pi >= 0) {
    // The accept was lost: the client asks again and gets the same answer.
    Peer& p = peers[static_cast<size_t>(pi)];
    p.lastHeard = now;
    BufW w;
    WriteAccept(w, AcceptFor(world, p.pid));
    SendTo(p.addr, w, &p);
    return;
  }
  // A locked-out address gets no reply at all, not even a reject.
  if (PasswordLocked(from, now)) return;
  BufW w;
  if (from.relayId == 0 && std::find(banned.begin(), banned.end(), from.ip) != banned.end()) {
    WriteReject(w, kRejectBanned);
    SendTo(from, w, nullptr);
    return;
  }
  if (roomHash != 0 && m.passHash != roomHash) {
    PasswordWrong(from, m.passHash, now);
    WriteReject(w, kRejectPassword);
    SendTo(from, w, nullptr);
    return;
  }
  const int id = world.AddHuman(m.name, -1);
  if (id < 0 || id >= kMaxPlayers) {
    WriteReject(w, kRejectFull);
    SendTo(from, w, nullptr);
    return;
  }
  PasswordRight(from);
  Player& pl = world.players[id];
  for (int k = 0; k < 3; k++) {
    const uint8_t s = m.skin[k];
    // A skin is kept only if it exists and belongs to slot k; otherwise slot k gets skin k.
    pl.skin[k] = s < kSkinCount && kSkins[s].slot == k ? s : static_cast<uint8_t>(k);
  }
  // Level 0 becomes 1, and anything above kMaxLevel is capped.
  pl.level = m.level == 0 ? 1 : std::min<uint8_t>(m.level, kMaxLevel);
  world.SetLoadout(id, m.loadout);
  Balance(world);

  Peer p;
  p.addr = from;
  p.pid = id;
  p.lastHeard = now;
  p.lastChat = now;
  peers.push_back(p);
  const std::string name = NameOf(world, id);
  NetLog(kNetLogInfo, "[net] %s katildi (%s) -> id %d", LogName(world, id).c_str(), IpToString(from.ip).c_str(), id);
  HostSysChat(world, name + " odaya katıldı");
  StartRosterBurst();

  // The reference is taken after push_back, because the vector may have moved its elements.
  Peer& added = peers.back();
  WriteAccept(w, AcceptFor(world, id));
  SendTo(added.addr, w, &added);
  added.lastHeard = now;
}

void NetSession::HandleInput(World& world, const Addr& from, int pi, BufR& r, double now) {
  MsgInput m;
  if (!ReadInput(r, m)) return;
  if (pi < 0) {
    // The host dropped this sender (a time-out, most often): tell it to stop.
    if (now - lastLostReply > kLostReplyGap) {
      lastLostReply = now;
      BufW w;
      WriteKick(w, kKickLost);
      SendTo(from, w, nullptr);
    }
    return;
  }
  Peer& peer = peers[static_cast<size_t>(pi)];
  peer.lastHeard = now;
  if (peer.pid < 0 || peer.pid >= kMaxPlayers) return;
  Player& pl = world.players[peer.pid];

  const uint32_t t = m.hostTimeMs;
  if (t != 0) {
    // The round trip from a time the client chose: 64-bit arithmetic, with the host's
    // 32-bit millisecond count compared modulo 2^32.
    const int64_t rtt = static_cast<int64_t>(static_cast<int32_t>(HostTimeMs(now) - t)) - m.heldMs;
    // Up to rtt 1017, (rtt+2)/4 fits in 254; from 1018 on the value is pinned at 255, and values
    // outside 0..1999 leave the ping unchanged.
    if (rtt >= 0 && rtt <= 1999) pl.ping = rtt < 1018 ? static_cast<uint8_t>((rtt + 2) / 4) : 255;
    if (!peer.verified) {
      const int n = std::min(peer.sentCount, static_cast<int>(sizeof peer.sentTimes / sizeof peer.sentTimes[0]));
      // A peer is verified once it echoes one of the last snapshot times sent to its address. That
      // shows it really receives there, and until then it gets only slow snapshots.
      for (int i = 0; i < n && !peer.verified; i++) peer.verified = peer.sentTimes[i] == t;
      if (peer.verified) {
        // Proven: the full stream starts, beginning with who is who.
        SendRoster(world, &peer);
        if (world.cfg.mode == kModeBr) SendItems(world, &peer);
      }
    }
  }
  // An older command than the last one taken is late; the same seq again is taken again.
  if (static_cast<int16_t>(static_cast<uint16_t>(m.cmd.seq - pl.lastInputSeq)) >= 0 && pl.active) {
    pl.cmd = m.cmd;
    pl.lastInputSeq = m.cmd.seq;
  }
}

// ---- The pump -----------------------------------------------------------------------------------

void NetSession::HostPump(World& world, double now) {
  if (!hosting) return;
  now_ = now;

  // 1. Everything that arrived, up to a bound so that a flood cannot stall the frame.
  uint8_t buf[2048];
  for (int i = 0; i < kPumpDatagrams; i++) {
    Addr from;
    const int n = hostSock.Recv(from, buf, sizeof buf);
    if (n == -1) break;
    // Negative results other than -1 are skipped, and reading goes on.
    if (n < 0) continue;
    HandleHostPacket(world, from, buf, n, now);
  }

  // 2. Time-outs.
  for (size_t i = 0; i < peers.size();) {
    if (now - peers[i].lastHeard <= kPeerTimeout) {
      i++;
      continue;
    }
    const std::string name = NameOf(world, peers[i].pid);
    RemovePeer(world, i, "zaman asimi");
    HostSysChat(world, name + " bağlantısı koptu");
  }

  // 3. Keep the room registered at the relay.
  if (relayAddr.ip != 0 && now - lastRelayPing > kRelayKeepAlive) {
    lastRelayPing = now;
    uint8_t frame[kRelayHeader];
    PutRelayHeader(frame, kRelayRegister, relayRoomId);
    if (hostSock.Send(MakeAddr(relayAddr.ip, relayAddr.port), frame, kRelayHeader) >= 0) {
      hostStats.bytesOut += kRelayHeader;
      hostStats.datagramsOut++;
    }
  }

  // 4. Chat repeats: each line reaches a recipient at once, after 0.12 s and after 0.35 s.
  for (size_t i = 0; i < chatOut.size();) {
    ChatOut& c = chatOut[i];
    // sends is the index of the next resend time. After both resends, sends reaches 2 and the line
    // is dropped; the first send happens in BroadcastChat.
    if (now >= c.resendAt[c.sends]) {
      MsgChat m;
      m.seq = c.seq;
      m.from = c.from;
      m.teamOnly = c.teamOnly;
      m.text = c.text;
      BufW w;
      WriteChat(w, m);
      for (Peer& p : peers)
        if (p.pid >= 0 && p.pid < kMaxPlayers && (c.mask >> p.pid & 1u)) SendTo(p.addr, w, &p);
      c.sends++;
    }
    if (c.sends >= 2)
      chatOut.erase(chatOut.begin() + static_cast<long>(i));
    else
      i++;
  }

  // 5. Nobody to stream to.
  if (peers.empty()) return;

  // 6. The roster: three times after a change, and once a second for the pings.
  if (now - lastRosterCheck > kRosterCheckInterval) {
    lastRosterCheck = now;
    const uint32_t h = RosterHash(world);
    if (h != rosterHash) {
      rosterHash = h;
      StartRosterBurst();
    }
  }
  // The burst sends are spaced kRosterBurstGap apart, and lastRosterSent is set so the regular
  // refresh restarts after the burst.
  if (rosterBurst > 0 && now >= rosterNext) {
    rosterBurst--;
    rosterNext = now + kRosterBurstGap;
    lastRosterSent = now;
    SendRoster(world, nullptr);
  } else if (Due(lastRosterSent, kRosterRefresh, now)) {
    SendRoster(world, nullptr);
  }

  // 7. Snapshots (and the battle-royale world with each): full rate to proven peers, two a
  // second to the others.
  const double interval = peers.size() > static_cast<size_t>(kBusyPeers) ? kSnapshotIntervalBusy : kSnapshotInterval;
  // Due is evaluated once per pump, so every verified peer shares one snapshot timer.
  const bool due = Due(lastSnapshotSent, interval, now);
  bool built = false;
  MsgSnapshot base;
  for (Peer& p : peers) {
    bool send = false;
    if (p.verified) {
      send = due;
    } else if (now - p.lastSlowSend >= kUnverifiedInterval) {
      p.lastSlowSend = now;
      send = true;
    }
    if (!send) continue;
    // The shared snapshot is built only when at least one peer is sending this pump, and built
    // once for all of them.
    if (!built) {
      base = SnapshotFor(world, HostTimeMs(now));
      built = true;
    }
    SendState(world, p, base);
  }

  // 8. Battle-royale items, the same message for everybody.
  if (world.cfg.mode == kModeBr && Due(lastItemsSent, kItemsInterval, now)) SendItems(world, nullptr);
}

// ---- State messages -----------------------------------------------------------------------------

void NetSession::SendState(World& world, Peer& peer, MsgSnapshot& m) {
  if (peer.pid < 0 || peer.pid >= kMaxPlayers) return;
  // Only the own-state section differs between peers; the rest is built once per pump.
  m.own = SnapOwnFor(world, peer.pid);
  BufW w;
  WriteSnapshot(w, m);
  if (SendTo(peer.addr, w, &peer)) {
    // Only snapshots the socket accepted go into the ring of the last eight times that
    // verification checks.
    peer.sentTimes[peer.sentCount % 8] = m.hostTimeMs;
    peer.sentCount++;
  }
  if (world.cfg.mode == kModeBr) SendWorld(world, peer);
}

void NetSession::SendSnapshot(World& world, Peer& peer) {
  MsgSnapshot m = SnapshotFor(world, HostTimeMs(now_));
  SendState(world, peer, m);
}

void NetSession::SendWorld(World& world, Peer& peer) {
  BufW w;
  WriteWorldState(w, WorldStateFor(world, HostTimeMs(now_)));
  SendTo(peer.addr, w, &peer);
}

void NetSession::SendItems(World& world, Peer* peer) {
  BufW w;
  WriteItems(w, ItemsFor(world));
  if (peer) {
    SendTo(peer->addr, w, peer);
    return;
  }
  for (Peer& p : peers)
    if (p.verified) SendTo(p.addr, w, &p);
}

void NetSession::SendRoster(World& world, Peer* peer) {
  BufW w;
  WriteRoster(w, RosterFor(world, hostId, roomHash != 0));
  if (peer) {
    SendTo(peer->addr, w, peer);
    return;
  }
  for (Peer& p : peers)
    if (p.verified) SendTo(p.addr, w, &p);
}

// ---- Chat ---------------------------------------------------------------------------------------

void NetSession::BroadcastChat(World& world, int from, const std::string& text, bool teamOnly) {
  const std::string clean = CleanText(text, kChatMax);
  if (clean.empty()) return;
  const bool player = from >= 0 && from < kMaxPlayers;
  if (!player) from = -1;
  // Team-only chat needs team deathmatch and a player sender. System lines always go to everyone.
  teamOnly = teamOnly && world.cfg.mode == kModeTdm && player;
  std::string name;
  int team = -1;
  if (player) {
    name = NameOf(world, from);
    team = world.players[from].team;
  }
  // The host's own log gets the line too, through PushChat.
  PushChat(name, clean, team, teamOnly);

  ChatOut c;
  c.seq = chatSeq++;
  c.from = player ? static_cast<uint8_t>(from) : kChatSystem;
  c.teamOnly = teamOnly ? 1 : 0;
  c.text = clean;
  c.resendAt[0] = now_ + kChatResend[0];
  c.resendAt[1] = now_ + kChatResend[1];
  for (const Peer& p : peers) {
    if (p.pid < 0 || p.pid >= kMaxPlayers) continue;
    if (teamOnly && world.players[p.pid].team != team) continue;
    // Each recipient is one bit of the mask, indexed by pid. The same mask decides who gets the
    // resends in HostPump.
    c.mask |= 1u << p.pid;
  }
  MsgChat m;
  m.seq = c.seq;
  m.from = c.from;
  m.teamOnly = c.teamOnly;
  m.text = clean;
  BufW w;
  WriteChat(w, m);
  for (Peer& p : peers)
    if (p.pid >= 0 && p.pid < kMaxPlayers && (c.mask >> p.pid & 1u)) SendTo(p.addr, w, &p);
  chatOut.push_back(std::move(c));
}

void NetSession::HostSysChat(World& world, const std::string& text) {
  if (hosting) BroadcastChat(world, -1, text, false);
}

void NetSession::PushChat(const std::string& name, const std::string& text, int team, bool teamOnly) {
  ChatLine line;
  line.name = name;
  line.text = text;
  line.team = team;
  line.teamOnly = teamOnly;
  line.time = NowSeconds();
  chat.push_back(std::move(line));
  while (chat.size() > static_cast<size_t>(kChatLogLines)) chat.pop_front();
  // chatCount keeps rising after old lines are dropped, which chat.size() does not.
  chatCount++;
}

void NetSession::SysChat(const std::string& text) { PushChat("", text, -1, false); }

// ---- LAN discovery ------------------------------------------------------------------------------

void NetSession::DiscoveryPump(double now) {
  lan.port = port;
  ::DiscoveryPump(lan, clientSock, now);
}

void NetSession::StopDiscovery() {
  ::DiscoveryStop(lan);
  // clientSock is left open while a connection is in progress or established, because the client
  // session uses the same socket.
  if (state != kClientConnecting && state != kClientConnected) clientSock.Close();
}
