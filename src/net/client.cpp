// Kestrune network session: the client side (see session.h). Joining a room through its
// candidate addresses, the port scan and the relay; reading what the host streams into a
// replica World; the own player's prediction and the interpolation of everybody else
// (predict.h); chat; leaving.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "net/predict.h"
#include "net/session.h"
#include "sim/guns.h"

namespace {

bool SeqNewer(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)) > 0; }

// Seconds between two messages of one stream, from their host times: the pace the host
// keeps, within bounds so that a gap or a hiccup does not stretch the drawing.
float StreamInterval(bool have, uint32_t t, uint32_t last) {
  if (!have) return 1.0f / 30;
  const double d = static_cast<int32_t>(t - last) / 1000.0;
  return static_cast<float>(std::clamp(d, 0.015, 0.25));
}

float HDist(const Vec3& a, const Vec3& b) { return HLength(a - b); }

}  // namespace

// ---- Joining ------------------------------------------------------------------------------------

bool NetSession::Connect(const ConnectOpts& o, const char* name, const uint8_t* skins, int level, double timeout,
                         const uint8_t* loadout) {
  // Opens the socket on any local port only if none is open yet, so a socket that stays open from
  // an earlier lookup, such as ClientPublicAddr, is reused.
  if (!clientSock.IsOpen() && !clientSock.Open(0, true)) {
    state = kClientFailed;
    status = "Soket açılamadı";
    return false;
  }

  // candidates and candDelay are parallel lists: entry j is an address and the number of seconds
  // after connectStart before connect requests start going to it.
  candidates.clear();
  candDelay.clear();
  for (const Addr& a : o.addrs) {
    candidates.push_back(a);
    // Every address the host reported is tried from the first request on.
    candDelay.push_back(0);
  }
  if (o.scanPorts && !o.addrs.empty()) {
    // A NAT may give the host's mapping a port next to the one it reported.
    const Addr& last = o.addrs.back();
    // k counts only the ports that were kept, so the delays step evenly even when an offset falls
    // outside the port range and is skipped.
    int k = 0;
    for (int off : kScanOffsets) {
      const int scanned = last.port + off;
      // The sum is checked as an int before narrowing, so a port near 65535 plus an offset is
      // skipped rather than wrapped to a low port.
      if (scanned < 1024 || scanned > 65535) continue;
      Addr a = last;
      a.port = static_cast<uint16_t>(scanned);
      candidates.push_back(a);
      candDelay.push_back(kScanStart + kScanStep * k);
      k++;
    }
  }
  // A relay is used only when its ip is non-zero. via = 2 and the room id mark the address as a
  // relay, which HandleAccept later reads as viaRelay.
  if (o.relay.ip != 0) {
    Addr a = MakeAddr(o.relay.ip, o.relay.port);
    a.relayId = o.relayRoom;
    a.via = 2;
    candidates.push_back(a);
    // With no direct address the relay is the only way in, so it gets no delay.
    candDelay.push_back(o.addrs.empty() ? 0.0 : kRelayDelay);
  }
  if (candidates.empty()) {
    state = kClientFailed;
    status = "Adres yok";
    return false;
  }

  // Clearing serverKnown lets a reply from any candidate be heard until one of them accepts.
  serverKnown = false;
  viaRelay = false;
  server = candidates.front();
  connectTimeout = timeout;
  const std::string pass = CleanText(o.password, kPasswordMax);
  // An empty password sends hash 0.
  myHash = pass.empty() ? 0 : PasswordHash(pass);
  // Zeroing the whole field first keeps the copied name NUL-terminated, because at most sizeof
  // myName - 1 bytes are copied.
  std::memset(myName, 0, sizeof myName);
  if (name) {
    // The first 15 bytes; the connect request's field holds 16 with a NUL.
    size_t n = 0;
    while (n < sizeof myName - 1 && name[n]) n++;
    std::memcpy(myName, name, n);
  }
  for (int k = 0; k < 3; k++) {
    // A null skins or loadout array gives the defaults 0, 1, 2.
    mySkins[k] = skins ? skins[k] : static_cast<uint8_t>(k);
    myLoadout[k] = loadout ? loadout[k] : static_cast<uint8_t>(k);
  }
  // The level is clamped into a byte, for example 300 becomes 255 and -5 becomes 0.
  myLevel = static_cast<uint8_t>(std::clamp(level, 0, 255));

  const double now = NowSeconds();
  state = kClientConnecting;
  status = "Bağlanılıyor...";
  connectStart = lastServerMsg = now;
  lastConnectSend = 0;
  // connectUnsent makes the first ClientPump send at once and restart the clock. Time spent before
  // that first pump does not count against the time-out.
  connectUnsent = true;
  // The stream markers are cleared, so the first snapshot, world message and event from the new
  // host are taken whatever host time or sequence they carry.
  haveSnap = haveWorld = haveEventSeq = lastAlive = false;
  snapTime = worldTime = 0;
  lastEventSeq = 0;
  chatSeenCount = 0;
  std::memset(chatSeen, 0, sizeof chatSeen);
  pending.clear();
  clientSeq = 0;
  chat.clear();
  roomLocked = false;
  myPing = 0;
  // Every counter in clientStats starts again at zero for each join.
  clientStats = ClientStats{};
  return true;
}

// Joins a single address with the password. The other options keep whatever ConnectOpts gives by
// default.
bool NetSession::Connect(const Addr& a, const char* name, const uint8_t* skins, int level, double timeout,
                         const uint8_t* loadout, const std::string& password) {
  ConnectOpts o;
  o.addrs.push_back(a);
  o.password = password;
  return Connect(o, name, skins, level, timeout, loadout);
}

bool NetSession::ClientSend(const BufW& w, const Addr& to) {
  // A writer that ran out of room is never sent. Only bytes the socket reports as sent are
  // counted.
  if (!w.ok) return false;
  const int n = clientSock.Send(to, w.data, w.len);
  if (n < 0) return false;
  clientStats.bytesOut += static_cast<uint64_t>(n);
  clientStats.datagramsOut++;
  return true;
}

void NetSession::SendConnectRequest(double now) {
  MsgConnect m;
  std::memcpy(m.name, myName, sizeof m.name);
  // The terminator is forced even though myName is already zero-filled, because the field is
  // copied whole.
  m.name[sizeof m.name - 1] = 0;
  std::memcpy(m.skin, mySkins, 3);
  std::memcpy(m.loadout, myLoadout, 3);
  m.level = myLevel;
  m.passHash = myHash;
  BufW w;
  WriteConnect(w, m);
  // Once a host has accepted, requests go to it alone and no longer to the other candidates.
  if (serverKnown) {
    ClientSend(w, server);
    return;
  }
  // A candidate is eligible once its delay has passed. For example, a scanned port with delay
  // kScanStart is first asked kScanStart seconds after the clock starts, and then again on every
  // resend.
  for (size_t j = 0; j < candidates.size(); j++)
    if (candDelay[j] <= now - connectStart) ClientSend(w, candidates[j]);
}

// Returns the index of the candidate whose endpoint matches, or -1. HandleAccept uses this index
// to pick the server.
int NetSession::CandidateOf(const Addr& from) const {
  for (size_t j = 0; j < candidates.size(); j++)
    if (SameEndpoint(candidates[j], from)) return static_cast<int>(j);
  return -1;
}

// ---- The pump -----------------------------------------------------------------------------------

void NetSession::ClientPump(World& world, double now) {
  if (state != kClientConnecting && state != kClientConnected) return;

  // 1. Connecting: ask every 0.3 s until the time-out.
  bool first = false;
  if (state == kClientConnecting && connectUnsent) {
    connectUnsent = false;
    connectStart = lastServerMsg = now;
    first = true;
  }
  // late is worked out before reading, but the client only fails in step 3. An Accept read in this
  // same pump still moves the state to connected.
  const bool late = state == kClientConnecting && now - connectStart > connectTimeout;
  if (state == kClientConnecting && !late && (first || now - lastConnectSend >= kConnectResend)) {
    lastConnectSend = now;
    SendConnectRequest(now);
  }

  // 2. Everything that arrived, up to a bound.
  uint8_t buf[2048];
  // At most kClientDatagrams are read per pump, so one frame is bounded. A result of -1 ends the
  // loop, and any other negative result skips only that read.
  for (int i = 0; i < kClientDatagrams; i++) {
    Addr from;
    const int n = clientSock.Recv(from, buf, sizeof buf);
    if (n == -1) break;
    if (n < 0) continue;
    HandleClientPacket(world, from, buf, n, now);
  }

  // 3. Giving up: only after reading, so that an answer which came in while a slow frame
  // (a shader compile, a loaded machine) held the loop still counts.
  if (state == kClientConnecting && late) {
    state = kClientFailed;
    status = "Sunucu cevap vermedi";
    return;
  }

  // 4. A host that went silent.
  if (state == kClientConnected && now - lastServerMsg > kServerSilence) {
    state = kClientEnded;
    status = "Bağlantı koptu";
  }
}

void NetSession::HandleClientPacket(World& world, const Addr& from, const uint8_t* data, int len, double now) {
  if (state != kClientConnecting && state != kClientConnected) return;
  if (!data || len <= 0) return;
  // Only the server speaks to a joined client; while joining, only the candidates. A stray
  // or forged sender on any other address or port cannot inject state.
  int cand = -1;
  if (serverKnown) {
    if (!SameEndpoint(from, server)) {
      clientStats.ignored++;
      return;
    }
  } else {
    // cand stays -1 once the server is known, which is what keeps a late or repeated Accept from
    // being applied twice.
    cand = CandidateOf(from);
    if (cand < 0) {
      clientStats.ignored++;
      return;
    }
  }
  // Traffic is counted only for senders that passed the check above. Dropped traffic shows up only
  // in ignored.
  clientStats.bytesIn += static_cast<uint64_t>(len);
  clientStats.datagramsIn++;
  BufR r(data, len);
  uint8_t type = 0;
  // A datagram with a bad header is dropped without a count.
  if (!CheckHeader(r, type)) return;
  const bool connected = state == kClientConnected;

  switch (type) {
    case kMsgAccept:
      if (state == kClientConnecting && cand >= 0) HandleAccept(world, cand, r, now);
      return;
    case kMsgReject: {
      if (state != kClientConnecting) return;
      MsgReject m;
      if (!ReadReject(r, m)) return;
      status = m.text;
      state = kClientFailed;
      return;
    }
    case kMsgSnapshot:
      if (!connected) return;
      ApplySnapshot(world, data, len, now);
      lastServerMsg = now;
      return;
    // A host-closed message or a kick ends the session while joining as well as while joined.
    case kMsgHostClosed:
      state = kClientEnded;
      status = "Oda kapatıldı";
      return;
    case kMsgWorld:
      if (!connected) return;
      ApplyWorld(world, data, len, now);
      lastServerMsg = now;
      return;
    case kMsgItems:
      if (connected) ApplyItems(world, data, len);
      return;
    case kMsgRoster:
      if (connected) ApplyRoster(world, data, len);
      return;
    case kMsgChat:
      if (connected) HandleChatIn(world, r);
      return;
    case kMsgKick: {
      MsgKick m;
      if (!ReadKick(r, m)) return;
      status = m.text;
      state = kClientEnded;
      return;
    }
    default: return;
  }
}

void NetSession::HandleAccept(World& world, int cand, BufR& r, double now) {
  MsgAccept m;
  if (!ReadAccept(r, m)) {
    clientStats.refused++;
    return;
  }
  // The replica's tables are indexed with these: a host that sends values outside them is
  // not joined.
  if (m.map > 8 || m.team > 1 || (m.hostId > 31 && m.hostId != kNoHostPlayer)) {
    clientStats.refused++;
    return;
  }
  // From here on only this candidate's endpoint is heard. The Leave message and chat also go to it
  // alone.
  server = candidates[static_cast<size_t>(cand)];
  serverKnown = true;
  viaRelay = server.relayId != 0 || server.via != 0;
  // remote is set before Init, so the replica is built knowing the host runs the match.
  world.remote = true;
  GameConfig cfg;
  AcceptToConfig(m, cfg);
  world.Init(cfg, m.brSeed);
  world.localId = m.id;
  world.players[m.id].team = m.team;
  hostId = m.hostId;
  state = kClientConnected;
  status = viaRelay ? "Bağlandı (röle üzerinden)" : "Bağlandı";
  // snapRecv starts at the accept time, so heldMs in inputs sent before the first snapshot is
  // measured from joining.
  lastServerMsg = snapRecv = now;
  pending.clear();
  lastAlive = false;
}

void NetSession::HandleChatIn(World& world, BufR& r) {
  MsgChat m;
  if (!ReadChat(r, m)) return;
  // The host sends every line three times; the sequence number tells the repeats.
  const int seen = std::min(chatSeenCount, kChatSeenMax);
  for (int i = 0; i < seen; i++)
    if (chatSeen[i] == m.seq) return;
  // Once full, each new line overwrites the oldest sequence, for example the ninth line replaces
  // the first if kChatSeenMax is 8.
  chatSeen[chatSeenCount % kChatSeenMax] = m.seq;
  chatSeenCount++;
  if (m.from == kChatSystem) {
    PushChat("", m.text, -1, false);
    return;
  }
  // A sender outside the player table is ignored rather than indexed.
  if (m.from >= kMaxPlayers) return;
  const Player& p = world.players[m.from];
  PushChat(PlayerName(p), m.text, p.team, m.teamOnly != 0);
}

// ---- Sending ------------------------------------------------------------------------------------

void NetSession::ClientSendInput(World& world, const InputCmd& cmd) {
  (void)world;
  if (state != kClientConnected) return;
  pending.push_back(cmd);
  while (pending.size() > kPendingMax) pending.pop_front();
  MsgInput m;
  m.cmd = cmd;
  if (haveSnap) {
    m.hostTimeMs = snapTime;
    // heldMs tells the host how long ago the latest snapshot arrived. For example, 0.0424 s gives
    // 42. The value is clamped to 0..65000 to fit in 16 bits.
    const double held = std::round((NowSeconds() - snapRecv) * 1000.0);
    m.heldMs = static_cast<uint16_t>(std::clamp(held, 0.0, 65000.0));
  }
  BufW w;
  WriteInput(w, m);
  ClientSend(w, server);
}

void NetSession::ClientTick(World& world, InputCmd cmd, double now) {
  if (state != kClientConnected) return;
  // Sequences start at 1 after each Connect. They must be set before prediction, because the
  // pending list is pruned against the host's lastInputSeq.
  cmd.seq = ++clientSeq;
  // The view angles are written only when PredictLocal returns true.
  if (PredictLocal(world, cmd, now)) {
    // The view is the player's own; the host's copy follows the command.
    Player& p = world.players[world.localId];
    p.yaw = cmd.yaw;
    p.pitch = cmd.pitch;
  }
  ClientSendInput(world, cmd);
}

void NetSession::SendChat(World& world, const std::string& text, bool teamOnly) {
  const std::string clean = CleanText(text, kChatMax);
  if (clean.empty()) return;
  // A session that is hosting hands the line straight to BroadcastChat under the local player's
  // id; no client connection is needed.
  if (hosting) {
    BroadcastChat(world, world.localId, clean, teamOnly);
    return;
  }
  if (state != kClientConnected) return;
  MsgChat m;
  m.teamOnly = teamOnly ? 1 : 0;
  m.text = clean;
  BufW w;
  WriteChat(w, m);
  // The same datagram is sent twice.
  ClientSend(w, server);
  ClientSend(w, server);
}

void NetSession::ClientDisconnect() {
  // Leave is sent three times to a known server, or once to each candidate while still joining.
  // The socket is closed and the state reset in every case.
  if (clientSock.IsOpen() && (state == kClientConnecting || state == kClientConnected)) {
    BufW w;
    WriteBare(w, kMsgLeave);
    if (serverKnown) {
      for (int i = 0; i < 3; i++) ClientSend(w, server);
    } else {
      for (const Addr& a : candidates) ClientSend(w, a);
    }
  }
  clientSock.Close();
  state = kClientIdle;
  pending.clear();
}

bool NetSession::ClientPublicAddr(Addr& out) {
  if (!clientSock.IsOpen() && !clientSock.Open(0, true)) return false;
  // Uses the client socket itself, so the address found is the mapping of this very socket, with
  // 2500 given as the query's time limit.
  return StunQuery(clientSock, out, 2500, nullptr);
}

// ---- State messages -----------------------------------------------------------------------------

bool NetSession::ApplySnapshot(World& world, const uint8_t* data, int len, double now) {
  // The raw datagram is parsed again from its start, because HandleClientPacket passes the bytes
  // and not its reader.
  BufR r(data, len);
  uint8_t type = 0;
  if (!CheckHeader(r, type) || type != kMsgSnapshot) return false;
  MsgSnapshot s;
  if (!ReadSnapshot(r, s)) {
    clientStats.refused++;
    return false;
  }
  // Reordered on the way: an older snapshot than the last applied one is of no use.
  if (haveSnap && !HostTimeNewer(s.hostTimeMs, snapTime)) {
    clientStats.stale++;
    return false;
  }
  // The interval is worked out before snapTime is overwritten, so it measures the gap from the
  // previous snapshot.
  const float interval = StreamInterval(haveSnap, s.hostTimeMs, snapTime);
  haveSnap = true;
  snapTime = s.hostTimeMs;
  snapRecv = now;
  clientStats.snapshots++;

  // The active and alive flags from before this snapshot show spawns, deaths and rejoins below.
  bool wasActive[kMaxPlayers], wasAlive[kMaxPlayers], listed[kMaxPlayers] = {};
  for (int i = 0; i < kMaxPlayers; i++) {
    wasActive[i] = world.players[i].active != 0;
    wasAlive[i] = world.players[i].alive != 0;
  }

  world.matchOver = s.matchOver != 0;
  world.winner = s.winner;
  world.timeLeft = s.timeLeft;
  world.restartT = s.restartT;
  world.teamScore[0] = s.teamScore[0];
  world.teamScore[1] = s.teamScore[1];
  world.localId = s.own.id;

  for (int i = 0; i < s.playerCount; i++) {
    const SnapPlayer& rec = s.players[i];
    const int id = rec.id;
    listed[id] = true;
    Player& p = world.players[id];
    p.active = 1;
    p.id = id;
    p.alive = rec.alive;
    p.bot = rec.bot;
    p.onGround = rec.onGround;
    p.spawnProt = rec.spawnProt ? 1.0f : 0.0f;
    p.sprinting = rec.sprinting;
    p.healT = rec.healing ? 1.0f : 0.0f;
    p.air = rec.air;
    p.seat = rec.seat;
    p.team = rec.team;
    // The slot is capped at 3 because the ammo tables have four entries.
    p.slot = std::min<int>(rec.slot, 3);
    p.vehicle = rec.vehicle;
    p.hp = rec.hp;
    p.kills = rec.score;
    if (world.cfg.mode == kModeGg) p.ggLevel = rec.score;
    p.deaths = rec.deaths;
    p.killer = rec.killer;
    p.owned = rec.owned;
    p.place = rec.place;
    for (int k = 0; k < 3; k++) p.loadout[k] = rec.loadout[k];
    // While dead, deathT grows by three intervals per snapshot, starting fresh on the first dead
    // snapshot, and is capped at 1. At 1/30 s it adds 0.1 each time and reaches 1 after ten
    // snapshots.
    if (!rec.alive) p.deathT = std::min(3 * interval + (wasAlive[id] ? 0.0f : p.deathT), 1.0f);

    if (id != world.localId) {
      // Everybody else: drawn between snapshots.
      p.yaw = rec.yaw;
      p.pitch = rec.pitch;
      p.crouch = rec.crouch;
      // A player who just became active or alive, or who moved more than kRemoteSnapDist, jumps to
      // the new position instead of sliding there.
      const bool snap = !(wasActive[id] && wasAlive[id]) || HDist(rec.pos, p.curPos) > kRemoteSnapDist;
      InterpolateTo(p.prevPos, p.curPos, p.pos, p.tickTime, p.tickDt, rec.pos, snap, now, interval);
      continue;
    }

    // The own player: the full state of section D.
    const SnapOwn& o = s.own;
    for (int k = 0; k < 4; k++) {
      p.ammo[k] = o.ammo[k];
      p.reserve[k] = o.reserve[k];
    }
    p.armor = o.armor;
    p.helmet = o.helmet;
    p.medkits = o.medkits;
    p.bandages = o.bandages;
    p.healKind = o.healKind;
    p.healT = o.healFrac * 4;
    {
      const int gun = p.loadout[p.slot] < kGunCount ? p.loadout[p.slot] : 0;
      // The reload time comes from the fraction times the current gun's reload length. A loadout
      // value outside the gun table falls back to gun 0.
      p.reloadT = o.reloadFrac > 0 ? o.reloadFrac * kGuns[gun].reload : 0;
    }
    p.lastInputSeq = o.lastInputSeq;
    HostBody host;
    host.pos = o.pos;
    host.vel = o.vel;
    host.onGround = rec.onGround != 0;
    host.crouch = std::clamp(o.crouch, 0.0f, 1.0f);
    host.lastInputSeq = o.lastInputSeq;
    // Correction needs the player to have been active and alive in the previous snapshot too;
    // otherwise the host state is taken as it stands.
    const bool continuous = wasActive[id] && wasAlive[id] && lastAlive;
    // Inputs the host has applied are done with, whether or not this player is predicted
    // now (dead or driving, the list would otherwise run up to its cap).
    PrunePending(pending, o.lastInputSeq);

    if (rec.alive && rec.air == 0 && rec.vehicle < 0) {
      // On foot: predicted by this client and corrected against the host.
      world.predictLocal = true;
      if (continuous) {
        // The host body is replayed with the pending inputs. The error and snap figures go into
        // clientStats only, and a non-finite error is kept out of the sum and maximum.
        const ReconcileResult res = ReconcileLocal(world.map, p, host, pending);
        clientStats.reconciles++;
        clientStats.lastError = res.error;
        if (std::isfinite(res.error)) {
          clientStats.errorSum += res.error;
          clientStats.errorMax = std::max(clientStats.errorMax, res.error);
        }
        if (res.error > kCorrectionMin) clientStats.corrections++;
        if (res.error > kBigCorrection) clientStats.bigCorrections++;
        if (res.snapped) clientStats.snaps++;
      } else {
        // Position, velocity, crouch and ground state are set straight from the host, with no
        // interpolation.
        p.prevPos = p.curPos = p.pos = host.pos;
        p.vel = host.vel;
        p.crouch = host.crouch;
        p.onGround = host.onGround ? 1 : 0;
        p.tickTime = now;
        p.tickDt = interval;
        // A new life faces where the host put it; otherwise the view stays the player's.
        if (!wasAlive[id]) {
          p.yaw = rec.yaw;
          p.pitch = rec.pitch;
        }
      }
    } else {
      // Dead, in the air or in a vehicle: shown as the host has it, like everybody else.
      world.predictLocal = false;
      // The host position is drawn like any remote player's, and it jumps after a break in
      // continuity or a move longer than kRemoteSnapDist.
      const bool snap = !continuous || HDist(host.pos, p.curPos) > kRemoteSnapDist;
      InterpolateTo(p.prevPos, p.curPos, p.pos, p.tickTime, p.tickDt, host.pos, snap, now, interval);
      p.vel = host.vel;
      p.crouch = host.crouch;
      p.onGround = host.onGround ? 1 : 0;
      p.yaw = rec.yaw;
      p.pitch = rec.pitch;
    }
    lastAlive = rec.alive != 0;
  }
  // Players missing from the snapshot are deactivated, so the snapshot's list is the whole active
  // set.
  for (int i = 0; i < kMaxPlayers; i++)
    if (!listed[i]) world.players[i].active = 0;
  // If the own player was not listed, the next time it appears it is not treated as continuous.
  if (world.localId >= 0 && world.localId < kMaxPlayers && !listed[world.localId]) lastAlive = false;

  // Events: each one once, however many snapshots repeat it.
  for (int i = 0; i < s.eventCount; i++) {
    const SnapEvent& e = s.events[i];
    // Events at or before the last applied sequence are skipped. SeqNewer keeps this right across
    // wrap, and the first event after joining is always taken.
    if (haveEventSeq && !SeqNewer(e.seq, lastEventSeq)) continue;
    GameEvent g;
    g.seq = e.seq;
    g.kind = e.kind;
    g.a = e.a;
    g.b = e.b;
    g.c = e.c;
    g.p0 = e.p0;
    g.p1 = e.p1;
    // The event time is the local receive time, not the host's.
    g.time = now;
    world.history.push_back(g);
    lastEventSeq = e.seq;
    haveEventSeq = true;
  }
  // Once over kHistoryMax, the oldest kHistoryTrim events are removed together.
  if (world.history.size() > kHistoryMax)
    world.history.erase(world.history.begin(), world.history.begin() + static_cast<long>(kHistoryTrim));
  return true;
}

bool NetSession::ApplyWorld(World& world, const uint8_t* data, int len, double now) {
  BufR r(data, len);
  uint8_t type = 0;
  if (!CheckHeader(r, type) || type != kMsgWorld) return false;
  MsgWorldState m;
  if (!ReadWorldState(r, m)) {
    clientStats.refused++;
    return false;
  }
  if (haveWorld && !HostTimeNewer(m.hostTimeMs, worldTime)) {
    clientStats.stale++;
    return false;
  }
  const float interval = StreamInterval(haveWorld, m.hostTimeMs, worldTime);
  haveWorld = true;
  worldTime = m.hostTimeMs;

  // A new seed rebuilds the ground loot locally. This must happen before ApplyItems' taken bits
  // can line up.
  if (m.brSeed != world.brSeed) {
    // A new battle royale: its ground loot comes from the seed, and nothing lies dropped.
    world.brSeed = m.brSeed;
    world.GenLoot();
    for (DroppedItem& d : world.drops) d = DroppedItem{};
  }
  world.brPhase = m.brPhase;
  world.brTimer = m.brTimer;
  world.planeOn = m.planeOn != 0;
  world.zoneMoving = m.zoneMoving != 0;
  world.planePos = m.planePos;
  world.planeYaw = m.planeYaw;
  // The flight direction comes from the yaw, for example yaw 0 gives (0, 0, -1).
  world.planeDir = Vec3{-std::sin(m.planeYaw), 0, -std::cos(m.planeYaw)};
  world.planeDist = world.planeRoute = 0;
  world.zoneStage = m.zoneStage;
  world.zoneTimer = m.zoneTimer;
  world.zoneCenter[0] = m.zoneCenter[0];
  world.zoneCenter[1] = m.zoneCenter[1];
  world.zoneRadius = m.zoneRadius;
  world.zoneTarget[0] = m.zoneTarget[0];
  world.zoneTarget[1] = m.zoneTarget[1];
  world.zoneTargetRadius = m.zoneTargetRadius;
  world.brAlive = m.brAlive;

  bool listed[kMaxVehicles] = {};
  for (int i = 0; i < m.vehicleCount; i++) {
    const WorldVehicle& rec = m.vehicles[i];
    listed[rec.index] = true;
    Vehicle& v = world.vehicles[rec.index];
    // The snap test reads v.active before it is set, so a vehicle that newly appears jumps to its
    // position.
    const bool snap = !v.active || HDist(rec.pos, v.curPos) > kVehicleSnapDist;
    v.active = 1;
    v.wreck = rec.wreck;
    v.kind = rec.kind;
    v.yaw = rec.yaw;
    v.speed = rec.speed;
    v.steer = rec.steer;
    v.hp = rec.hp;
    for (int k = 0; k < 4; k++) v.seats[k] = rec.seats[k];
    v.wreckT = rec.wreckT;
    InterpolateTo(v.prevPos, v.curPos, v.pos, v.tickTime, v.tickDt, rec.pos, snap, now, interval);
  }
  // Vehicles missing from the message are deactivated.
  for (int i = 0; i < kMaxVehicles; i++)
    if (!listed[i]) world.vehicles[i].active = 0;
  return true;
}

bool NetSession::ApplyItems(World& world, const uint8_t* data, int len) {
  BufR r(data, len);
  uint8_t type = 0;
  if (!CheckHeader(r, type) || type != kMsgItems) return false;
  MsgItems m;
  if (!ReadItems(r, m)) {
    clientStats.refused++;
    return false;
  }
  // Loot generated from another seed does not line up with the host's bits.
  if (world.loot.size() == m.lootCount)
    for (int j = 0; j < m.lootCount; j++) world.loot[static_cast<size_t>(j)].taken = m.Taken(j) ? 1 : 0;
  // Dropped items are replaced as a whole on every message, and each listed drop gets its life
  // reset to 60.
  for (DroppedItem& d : world.drops) d = DroppedItem{};
  for (int i = 0; i < m.dropCount; i++) {
    const ItemRecord& rec = m.drops[i];
    DroppedItem& d = world.drops[rec.slot];
    d.active = 1;
    d.id = rec.id;
    d.kind = rec.kind;
    d.value = rec.value;
    d.pos = rec.pos;
    d.life = 60;
  }
  return true;
}

bool NetSession::ApplyRoster(World& world, const uint8_t* data, int len) {
  BufR r(data, len);
  uint8_t type = 0;
  if (!CheckHeader(r, type) || type != kMsgRoster) return false;
  MsgRoster m;
  if (!ReadRoster(r, m)) {
    clientStats.refused++;
    return false;
  }
  // The roster carries the current host id and lock state, replacing the values from Accept.
  hostId = m.hostId;
  roomLocked = m.locked != 0;
  for (int i = 0; i < m.count; i++) {
    const RosterEntry& e = m.entries[i];
    Player& p = world.players[e.id];
    p.id = e.id;
    p.bot = e.bot;
    p.team = e.team;
    std::memset(p.name, 0, sizeof p.name);
    std::memcpy(p.name, e.name, sizeof e.name);
    // The name is cut to kRosterNameBytes - 1 bytes, so it always ends in a NUL whatever the host
    // sent.
    p.name[kRosterNameBytes - 1] = 0;
    for (int k = 0; k < 3; k++) p.skin[k] = e.skin[k];
    p.level = e.level;
    p.ping = e.ping;
    if (e.id == world.localId) myPing = e.ping * 4.0f;
  }
  return true;
}
