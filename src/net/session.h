// Kestrune network session: the one networking object of the process. A process is a
// host, a client or neither. The host side opens the running match as a room on one UDP
// port: it accepts or rejects clients, applies their inputs to their players, and streams
// the match back to them (snapshots, battle-royale world and items, the roster, chat). The
// chat log is shared by both sides. The client side (joining a room and replaying it) lives
// in the same object and comes in its own section.
//
// Everything runs on the main thread. While hosting, the frame loop calls
//
//   session.HostPump(world, NowSeconds());     // once per frame, before the fixed steps
//
// and the front-end calls StartHost/StopHost, SetPassword, HostKick and BroadcastChat.
// Lines about the room (joins, leaves, kicks, time-outs) go to the network log (netlog.h).
//
// A client joins with Connect and then, every frame:
//
//   session.Connect(addr, name, skins, level, kDirectTimeout, loadout, password);
//   each frame:
//     session.ClientPump(world, now);          // world becomes the host's replica
//     if (session.state >= kClientFailed) ...  // the room is gone: show session.status
//     for each 1/60 s tick:
//       session.ClientTick(world, cmd, now);   // numbered, predicted (predict.h), sent
//     drain world.history as in local play     // the host's events, each once
//   on leaving: session.ClientDisconnect();
//
// The replica World is never stepped: players and vehicles are interpolated between the
// host's messages, and the own player is corrected against the host (see predict.h).
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net/discovery.h"
#include "net/netsock.h"
#include "net/state.h"
#include "net/wire.h"
#include "sim/game.h"

// Timing and limits of the host side, in seconds unless named otherwise.
constexpr double kPeerTimeout = 6.0;         // a client silent this long is dropped
constexpr double kSnapshotInterval = 1.0 / 30;
constexpr double kSnapshotIntervalBusy = 1.0 / 20;  // with more than kBusyPeers peers
constexpr int kBusyPeers = 12;
constexpr double kUnverifiedInterval = 0.5;  // snapshots to a peer that has not echoed a host time
constexpr double kItemsInterval = 0.25;
constexpr double kRosterCheckInterval = 0.25;
constexpr double kRosterBurstGap = 0.12;
constexpr int kRosterBurst = 3;
constexpr double kRosterRefresh = 1.0;
constexpr double kRelayKeepAlive = 2.0;
constexpr double kChatMinGap = 0.4;         // one chat line per peer per this long
constexpr double kChatResend[2] = {0.12, 0.35};
constexpr double kLostReplyGap = 0.5;       // "Bağlantı kayboldu" at most this often
constexpr int kPumpDatagrams = 1024;        // read per frame at most
constexpr int kChatLogLines = 60;
constexpr int kPasswordStrikes = 5;         // wrong passwords in a row before an address is ignored
constexpr double kPasswordLockout = 30.0;

// Loopback, private (10/8, 172.16/12, 192.168/16) and link-local addresses: the only ones
// whose discovery requests are answered, so a forged source elsewhere cannot turn a room
// into a reflector.
bool IsLanAddress(uint32_t ip);

// One connected client.
struct Peer {
  Addr addr;  // with relayId and via when the client comes through the relay
  int pid = -1;
  double lastHeard = 0;  // its last input or connect request
  double lastChat = 0;   // its last accepted chat line
  // Until the client echoes a host time that this host sent it, its address may be forged:
  // it gets at most two snapshots a second and no roster or items.
  bool verified = false;
  double lastSlowSend = -1e9;
  uint32_t sentTimes[8] = {};  // host times of the last snapshots sent to it
  int sentCount = 0;
  uint64_t bytesOut = 0;  // bytes sent to it since it joined
};

// A chat line still to be repeated to its recipients.
struct ChatOut {
  uint16_t seq = 0;
  uint8_t from = kChatSystem;  // player id, 255 for system lines
  uint8_t teamOnly = 0;
  std::string text;
  uint32_t mask = 0;  // bit p: player p receives it
  double resendAt[2] = {0, 0};
  int sends = 0;  // resends done, 0..2
};

// One line of the chat log.
struct ChatLine {
  std::string name;  // empty for system lines
  std::string text;
  int team = -1;     // -1 for system lines
  bool teamOnly = false;
  double time = 0;   // NowSeconds when added
};

// Counters of the host's traffic, for the operator.
struct HostStats {
  uint64_t bytesOut = 0, datagramsOut = 0;
  uint64_t bytesIn = 0, datagramsIn = 0;
};

// ---- Client side: what to join and how the attempt goes ----------------------------------

// Where to look for a room.
struct ConnectOpts {
  std::vector<Addr> addrs;  // direct addresses, tried together from the start
  Addr relay;               // relay server; ip 0 when there is none
  uint32_t relayRoom = 0;   // the room's id at the relay
  std::string password;     // as typed (may be empty)
  bool scanPorts = false;   // also the ports next to the last direct address (after a punch)
};

enum ClientState : int {
  kClientIdle = 0,
  kClientConnecting = 1,
  kClientConnected = 2,
  kClientFailed = 3,  // could not join: status says why
  kClientEnded = 4,   // the room ended for this client: status says why
};

// Timing and limits of the client side, in seconds unless named otherwise.
constexpr double kConnectResend = 0.3;   // a connect request this often while connecting
constexpr double kScanStart = 1.0;       // the first scanned port, after the start
constexpr double kScanStep = 0.04;       // each further scanned port this much later
constexpr int kScanOffsets[10] = {1, 2, -1, 3, 4, -2, 5, 6, 7, 8};
constexpr double kRelayDelay = 2.2;      // the relay, when there are direct addresses too
constexpr double kDirectTimeout = 4.0;   // LAN and typed addresses
constexpr double kServerSilence = 6.0;   // no snapshot or world message: the link is gone
constexpr int kClientDatagrams = 256;    // read per frame at most
constexpr size_t kPendingMax = 180;      // inputs kept for replay: 3 s at 60 a second
constexpr int kChatSeenMax = 48;         // chat sequence numbers remembered
constexpr size_t kHistoryMax = 256;      // events waiting for the frame loop...
constexpr size_t kHistoryTrim = 128;     // ...beyond which this many of the oldest go

// What the client saw of its connection: the figures of the test runs and the headless
// client, and nothing the game depends on.
struct ClientStats {
  uint64_t bytesIn = 0, datagramsIn = 0;  // from the server (or, connecting, a candidate)
  uint64_t bytesOut = 0, datagramsOut = 0;
  uint64_t ignored = 0;    // from any other sender
  uint64_t snapshots = 0;  // applied
  uint64_t stale = 0;      // state messages older than the last applied (reordered)
  uint64_t refused = 0;    // messages a reader or the client's own checks dropped whole
  // Reconciliations of the predicted own player: how many, how many moved it by more than
  // a centimetre and by more than ten, how many placed it outright, and the distances.
  uint64_t reconciles = 0, corrections = 0, bigCorrections = 0, snaps = 0;
  double errorSum = 0;
  float errorMax = 0;
  float lastError = 0;
};

class NetSession {
 public:
  NetSession() = default;
  NetSession(const NetSession&) = delete;
  NetSession& operator=(const NetSession&) = delete;

  // ---- Host side ---------------------------------------------------------------------------

  // Opens the room on `port` (0: the system picks; see hostSock.LocalPort()). False with
  // `lastError` set when the port cannot be had. Already hosting: true.
  bool StartHost(World& world);
  // Tells every peer the room closed (three times each), removes their players, closes the
  // socket and drops the relay.
  void StopHost(World& world);
  // The room password for later connect requests; empty (after cleaning) opens the room.
  void SetPassword(const std::string& text);
  // A remote human that can be kicked or banned.
  bool IsPeerPid(int pid) const;
  void HostSetRelay(const Addr& relay, uint32_t roomId);
  // Probes towards a client's public address so that its datagrams get through this side's
  // NAT: four to its port, then one to each port up to six either side (none past 65535
  // or below 1).
  void HostPunch(const Addr& client);
  void RemovePeer(World& world, size_t index, const char* reason);
  // Kicks or bans the peer playing `pid`; false (nothing sent) for bots, the host and
  // unknown ids. A ban refuses the address for the rest of the room's life, unless the
  // peer came through the relay (whose address is everybody's).
  bool HostKick(World& world, int pid, bool ban);
  void HandleHostPacket(World& world, const Addr& from, const uint8_t* data, int len, double now);
  void HostPump(World& world, double now);
  // The per-peer and shared state messages; a message that overflowed is not sent. A null
  // peer sends to every peer that has proved its address.
  void SendSnapshot(World& world, Peer& peer);
  void SendWorld(World& world, Peer& peer);
  void SendItems(World& world, Peer* peer);
  void SendRoster(World& world, Peer* peer);
  // Chat to the room from player `from` (-1: a system line). Team-only lines stay in the
  // team only in team deathmatch.
  void BroadcastChat(World& world, int from, const std::string& text, bool teamOnly);
  void HostSysChat(World& world, const std::string& text);

  // ---- Client side ---------------------------------------------------------------------------

  // Starts joining: opens the client socket (port 0, broadcast) when closed and builds the
  // candidates: every direct address at once; with scanPorts the ports +1, +2, -1, +3, +4,
  // -2, +5, +6, +7, +8 of the last one from 1.0 s on, 0.04 s apart (ports outside
  // 1024..65535 skipped); the relay at once without direct addresses, else from 2.2 s.
  // False with state 3 and status "Soket açılamadı" or "Adres yok". skins and loadout are
  // three bytes each (loadout may be null: 0, 1, 2); timeout is kDirectTimeout for LAN and
  // typed addresses.
  bool Connect(const ConnectOpts& o, const char* name, const uint8_t* skins, int level, double timeout,
               const uint8_t* loadout = nullptr);
  // One direct address, no relay, no port scan.
  bool Connect(const Addr& a, const char* name, const uint8_t* skins, int level, double timeout,
               const uint8_t* loadout, const std::string& password);
  // Once per frame while state is 1 or 2: connect requests every 0.3 s, everything that
  // arrived (at most 256 datagrams), the give-up and silence time-outs.
  void ClientPump(World& world, double now);
  // One datagram from `from`, as ClientPump hands it on (also the fuzz target's door).
  void HandleClientPacket(World& world, const Addr& from, const uint8_t* data, int len, double now);
  // Connected only: keeps cmd for replay (at most 180) and sends it with the host time of
  // the last applied snapshot and the milliseconds since.
  void ClientSendInput(World& world, const InputCmd& cmd);
  // One 1/60 s input tick of a joined client, as the frame loop runs it: numbers cmd with
  // clientSeq (which every Connect restarts, since a new player's host side starts from 0),
  // moves the own player at once with the command's view (PredictLocal) and sends it.
  // Nothing unless connected.
  void ClientTick(World& world, InputCmd cmd, double now);
  // The state messages, whole datagrams. Each is read with the strict readers and applied
  // only when it passes them and is newer than the last of its kind; false otherwise, and
  // then nothing of it has been applied.
  bool ApplySnapshot(World& world, const uint8_t* data, int len, double now);
  bool ApplyWorld(World& world, const uint8_t* data, int len, double now);
  bool ApplyItems(World& world, const uint8_t* data, int len);
  bool ApplyRoster(World& world, const uint8_t* data, int len);
  // Leaves: three leave messages to the server (connecting: one to each candidate), then
  // the socket closes and state is 0. status keeps its text.
  void ClientDisconnect();
  // The public address of the client socket by STUN (blocks up to 2.5 s).
  bool ClientPublicAddr(Addr& out);
  // A chat line: the host broadcasts it, a connected client sends it to the host twice
  // (its own line comes back with the host's broadcast).
  void SendChat(World& world, const std::string& text, bool teamOnly);

  // ---- LAN discovery (the LAN screen) -------------------------------------------------------

  // Once per frame while the LAN screen shows and no connection attempt runs: requests once
  // a second through the client socket (opened when closed), replies into lanRooms, ageing.
  void DiscoveryPump(double now);
  // Leaving the LAN screen: empties lanRooms and closes the client socket, unless a
  // connection is being attempted or running on it.
  void StopDiscovery();

  // ---- Chat log, both sides ----------------------------------------------------------------

  void PushChat(const std::string& name, const std::string& text, int team, bool teamOnly);
  // A system line in the local log only.
  void SysChat(const std::string& text);

  // ---- Host state --------------------------------------------------------------------------

  uint16_t port = kGamePort;
  bool hosting = false;
  std::string lastError;
  UdpSocket hostSock;
  std::vector<Peer> peers;  // in join order
  std::vector<uint32_t> banned;
  uint32_t roomHash = 0;
  Addr relayAddr;
  uint32_t relayRoomId = 0;
  uint16_t chatSeq = 1;
  std::vector<ChatOut> chatOut;
  double lastSnapshotSent = 0, lastItemsSent = 0, lastRosterSent = 0;
  double lastRelayPing = 0, lastRosterCheck = 0, lastLostReply = 0;
  uint32_t rosterHash = 0;
  int rosterBurst = 0;
  double rosterNext = 0;
  int hostId = 0;  // the host's own player; outside 0..31 when it has none
  // Bots fill the teams up to the match's team size; a humans-only room (dedicated host)
  // switches this off and sends every bot home instead.
  bool fillBots = true;
  HostStats hostStats;

  // ---- Client state --------------------------------------------------------------------------

  int state = kClientIdle;
  std::string status;
  UdpSocket clientSock;
  Addr server;  // with relayId and via when the path is the relay
  bool serverKnown = false;
  bool viaRelay = false;
  std::vector<Addr> candidates;
  std::vector<double> candDelay;  // seconds after the start at which each may first be used
  double connectTimeout = kDirectTimeout;
  double connectStart = 0, lastConnectSend = 0, lastServerMsg = 0;
  // No connect request has gone out yet: the attempt's clock starts with the first one, so a
  // slow first frame after Connect (shaders, a map being built) does not eat the time-out.
  bool connectUnsent = false;
  uint32_t myHash = 0;
  char myName[16] = {};
  uint8_t mySkins[3] = {0, 1, 2};
  uint8_t myLoadout[3] = {0, 1, 2};
  uint8_t myLevel = 1;
  bool haveSnap = false;
  uint32_t snapTime = 0;  // host time of the last applied snapshot
  double snapRecv = 0;    // local time it was applied
  bool haveWorld = false;
  uint32_t worldTime = 0;
  bool haveEventSeq = false;
  uint16_t lastEventSeq = 0;
  std::deque<InputCmd> pending;  // sent, not yet known to be applied by the host
  uint16_t clientSeq = 0;        // the last numbered input (ClientTick)
  bool lastAlive = false;        // the own player was alive in the previous snapshot
  uint16_t chatSeen[kChatSeenMax] = {};
  int chatSeenCount = 0;
  bool roomLocked = false;
  float myPing = 0;  // milliseconds, from the roster
  ClientStats clientStats;

  // ---- LAN discovery state -------------------------------------------------------------------

  LanSearch lan;
  std::vector<LanRoom>& lanRooms = lan.rooms;  // in order of discovery

  // ---- Chat log ----------------------------------------------------------------------------

  std::deque<ChatLine> chat;
  int chatCount = 0;

 private:
  // Wrong passwords from one address (ip and relay id).
  struct PassStrike {
    uint32_t ip = 0, relayId = 0;
    int count = 0;
    uint32_t lastHash = 0;
    double lastAt = 0;
    double lockedUntil = 0;
  };

  int FindPeer(const Addr& from) const;
  bool SendTo(const Addr& to, const BufW& w, Peer* peer);
  void Balance(World& world);
  void StartRosterBurst();
  void HandleConnect(World& world, const Addr& from, int peerIndex, BufR& r, double now);
  void HandleInput(World& world, const Addr& from, int peerIndex, BufR& r, double now);
  // An address that guessed wrong too often is ignored for a while.
  bool PasswordLocked(const Addr& from, double now) const;
  void PasswordWrong(const Addr& from, uint32_t hash, double now);
  void PasswordRight(const Addr& from);
  // Sends m with the peer's own state (written into m), and the world in battle royale.
  void SendState(World& world, Peer& peer, MsgSnapshot& m);

  // Client side.
  bool ClientSend(const BufW& w, const Addr& to);
  int CandidateOf(const Addr& from) const;
  void HandleAccept(World& world, int cand, BufR& r, double now);
  void HandleChatIn(World& world, BufR& r);
  void SendConnectRequest(double now);

  std::vector<PassStrike> strikes_;
  double now_ = 0;  // the time of the pump or datagram being handled
};
