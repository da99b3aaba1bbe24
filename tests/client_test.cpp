// Tests of the client side of the network session: the connect timeline against a pinned
// clock (resends, scanned ports, the relay, giving up), joining a real room on loopback,
// the checks on an accept, the state messages applied into a replica World (order,
// reconciliation of the own player, interpolation of the others, events), the chat
// filter, and leaving; then the headless client program (tools/netclient.cpp) against the
// dedicated host as two processes, clean and for a minute through loss and latency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "net/netlog.h"
#include "net/predict.h"
#include "net/session.h"
#include "net/state.h"
#include "nettest.h"
#include "testutil.h"
#include "sim/physics.h"
#include "wireclient.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Take(const BufW& w) { return Bytes(w.data, w.data + w.len); }

void Settle() { WireClient::Sleep(2); }

// The connect requests (plain or inside a relay frame) waiting on a socket.
int ConnectRequestsOn(UdpSocket& s, std::vector<Bytes>* raw = nullptr) {
  int n = 0;
  uint8_t buf[2048];
  for (;;) {
    Addr from;
    const int got = s.Recv(from, buf, sizeof buf);
    if (got == -1) break;
    if (got < 0) continue;
    if (raw) raw->emplace_back(buf, buf + got);
    // A relay frame: "RL", kind, id, then the datagram.
    const int skip = got >= 7 && buf[0] == 'R' && buf[1] == 'L' ? 7 : 0;
    BufR r(buf + skip, got - skip);
    uint8_t type = 0;
    MsgConnect m;
    if (CheckHeader(r, type) && type == kMsgConnect && ReadConnect(r, m)) n++;
  }
  return n;
}

class ClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_GT(LoadAllModels("no-models-folder"), 0); }

  void SetUp() override {
    NetLogSetSink([](int, const char*) {});
    g_fakeClock = 1000;
  }

  void TearDown() override {
    client.ClientDisconnect();
    host.StopHost(hostWorld);
    NetLogSetSink(nullptr);
    g_fakeClock = -1;
  }

  // A room on a free loopback port with the host's own player and `bots` bots per team.
  Addr OpenRoom(int mode = kModeTdm, int teamSize = 2) {
    GameConfig cfg;
    cfg.mode = mode;
    cfg.map = mode == kModeBr ? 8 : 0;
    cfg.teamSize = teamSize;
    hostWorld.Init(cfg, 99);
    hostWorld.localId = hostWorld.AddHuman("Host", 0);
    hostWorld.BalanceBots();
    host.port = 0;
    host.SetPassword("");
    EXPECT_TRUE(host.StartHost(hostWorld)) << host.lastError;
    return MakeAddr(kLoopbackIp, host.hostSock.LocalPort());
  }

  // One frame of both sides at the pinned clock: host pump and step, client pump, and one
  // input from the client while it is connected.
  void Frame(double dt = 1.0 / 60, const InputCmd* cmd = nullptr) {
    g_fakeClock += dt;
    if (host.hosting) {
      host.HostPump(hostWorld, g_fakeClock);
      hostWorld.Update(static_cast<float>(dt));
    }
    Settle();
    client.ClientPump(world, g_fakeClock);
    client.ClientTick(world, cmd ? *cmd : InputCmd{}, g_fakeClock);
    Settle();
  }

  bool Connect(const Addr& a, const std::string& password = "") {
    const uint8_t skins[3] = {0, 1, 2};
    return client.Connect(a, "Ayse", skins, 5, kDirectTimeout, nullptr, password);
  }

  // Joins `a` as if a host there had accepted: an accept datagram handed to the client.
  void FakeAccept(const Addr& a, MsgAccept m) {
    ASSERT_TRUE(Connect(a));
    BufW w;
    WriteAccept(w, m);
    client.HandleClientPacket(world, a, w.data, w.len, g_fakeClock);
  }

  World hostWorld, world;
  NetSession host, client;
};

// ---- Joining -----------------------------------------------------------------------------------

// Sockets on the ports a scan of `base` reaches, and one for a relay.
struct ScanPorts {
  int base = 0;
  UdpSocket direct, relay;
  UdpSocket scanned[10];  // in the order of the scan: +1, +2, -1, +3, +4, -2, +5, +6, +7, +8

  bool Open() {
    for (int tries = 0; tries < 50; tries++) {
      base = 20000 + (tries * 733 + static_cast<int>(NowSecondsWall() * 1000) % 997) % 30000;
      bool ok = direct.Open(static_cast<uint16_t>(base), false) && relay.Open(0, false);
      for (int k = 0; k < 10 && ok; k++) ok = scanned[k].Open(static_cast<uint16_t>(base + kScanOffsets[k]), false);
      if (ok) return true;
      direct.Close();
      relay.Close();
      for (UdpSocket& s : scanned) s.Close();
    }
    return false;
  }
  static double NowSecondsWall() { return WireClient::Wall(); }
};

TEST_F(ClientTest, ConnectTimelineWithScanAndRelay) {
  ScanPorts ports;
  ASSERT_TRUE(ports.Open());
  ConnectOpts o;
  o.addrs.push_back(MakeAddr(kLoopbackIp, static_cast<uint16_t>(ports.base)));
  o.scanPorts = true;
  o.relay = MakeAddr(kLoopbackIp, ports.relay.LocalPort());
  o.relayRoom = 77;
  const uint8_t skins[3] = {0, 1, 2};
  ASSERT_TRUE(client.Connect(o, "Ayse", skins, 5, kDirectTimeout));
  EXPECT_EQ(client.state, kClientConnecting);
  EXPECT_EQ(client.status, "Bağlanılıyor...");

  // The candidates: the address, ten scanned ports 0.04 s apart from 1.0 s, the relay at 2.2 s.
  ASSERT_EQ(client.candidates.size(), 12u);
  EXPECT_EQ(client.candDelay[0], 0.0);
  for (int k = 0; k < 10; k++) {
    EXPECT_EQ(client.candidates[1 + k].port, ports.base + kScanOffsets[k]);
    EXPECT_NEAR(client.candDelay[1 + k], 1.0 + 0.04 * k, 1e-9);
  }
  EXPECT_EQ(client.candidates[11].relayId, 77u);
  EXPECT_EQ(client.candidates[11].via, 2);
  EXPECT_NEAR(client.candDelay[11], 2.2, 1e-9);

  // Pump every 10 ms of the pinned clock and note when each socket hears a request.
  const double start = g_fakeClock;
  std::vector<double> directAt, relayAt, scanAt[10];
  std::vector<Bytes> relayRaw;
  double failedAt = -1;
  for (int i = 0; i <= 460 && failedAt < 0; i++) {
    g_fakeClock = start + i * 0.01;
    client.ClientPump(world, g_fakeClock);
    if (client.state == kClientFailed) failedAt = g_fakeClock - start;
    Settle();
    const double t = g_fakeClock - start;
    if (ConnectRequestsOn(ports.direct)) directAt.push_back(t);
    if (ConnectRequestsOn(ports.relay, &relayRaw)) relayAt.push_back(t);
    for (int k = 0; k < 10; k++)
      if (ConnectRequestsOn(ports.scanned[k])) scanAt[k].push_back(t);
  }

  // Every 0.3 s from the first pump until the time-out of 4 s, then "Sunucu cevap vermedi".
  ASSERT_GE(directAt.size(), 13u);
  EXPECT_NEAR(directAt.front(), 0.0, 1e-6);
  for (size_t i = 1; i < directAt.size(); i++) {
    EXPECT_GE(directAt[i] - directAt[i - 1], 0.3 - 1e-6);
    EXPECT_LE(directAt[i] - directAt[i - 1], 0.31 + 1e-6);
  }
  EXPECT_GT(failedAt, 4.0);
  EXPECT_LE(failedAt, 4.01 + 1e-6);
  EXPECT_EQ(client.status, "Sunucu cevap vermedi");
  EXPECT_LE(directAt.back(), 4.0 + 1e-6);

  // A later candidate hears every request sent once its delay has passed, and no earlier one.
  auto from = [&](double delay) {
    std::vector<double> v;
    for (double t : directAt)
      if (t >= delay - 1e-9) v.push_back(t);
    return v;
  };
  for (int k = 0; k < 10; k++) EXPECT_EQ(scanAt[k], from(1.0 + 0.04 * k)) << "offset " << kScanOffsets[k];
  EXPECT_EQ(relayAt, from(2.2));
  EXPECT_GE(relayAt.front(), 2.2);

  // Towards the relay the request travels in a kind-2 frame with the room's id.
  ASSERT_FALSE(relayRaw.empty());
  const Bytes& f = relayRaw.front();
  ASSERT_EQ(f.size(), 7u + kSizeConnect);
  EXPECT_EQ(f[0], 'R');
  EXPECT_EQ(f[1], 'L');
  EXPECT_EQ(f[2], 2);
  EXPECT_EQ(f[3] | f[4] << 8 | f[5] << 16 | f[6] << 24, 77);

  // Nothing more after giving up.
  g_fakeClock += 1;
  client.ClientPump(world, g_fakeClock);
  Settle();
  EXPECT_EQ(ConnectRequestsOn(ports.direct), 0);
}

// The attempt's clock starts with its first request: a first frame that comes long after
// Connect (shaders compiling on a loaded machine) still gets the whole time-out, and an answer
// read in the frame that passes the time-out still counts.
TEST_F(ClientTest, SlowFirstFrameStillGetsTheWholeTimeOut) {
  UdpSocket room;
  ASSERT_TRUE(room.Open(0, false));
  const uint8_t skins[3] = {0, 1, 2};
  ASSERT_TRUE(client.Connect(MakeAddr(kLoopbackIp, room.LocalPort()), "Ayse", skins, 1, kDirectTimeout, nullptr, ""));
  const double start = g_fakeClock;
  g_fakeClock = start + 7.5;
  client.ClientPump(world, g_fakeClock);
  Settle();
  EXPECT_EQ(client.state, kClientConnecting) << client.status;
  EXPECT_EQ(ConnectRequestsOn(room), 1);
  g_fakeClock = start + 7.5 + 3.9;
  client.ClientPump(world, g_fakeClock);
  EXPECT_EQ(client.state, kClientConnecting);
  g_fakeClock = start + 7.5 + 4.05;
  client.ClientPump(world, g_fakeClock);
  EXPECT_EQ(client.state, kClientFailed);
  EXPECT_EQ(client.status, "Sunucu cevap vermedi");
}

TEST_F(ClientTest, CandidateTable) {
  const uint8_t skins[3] = {0, 1, 2};
  struct Case {
    std::vector<uint16_t> ports;
    bool scan;
    bool relay;
    std::vector<uint16_t> wantPorts;
    std::vector<double> wantDelay;
  };
  const Case cases[] = {
      // Relay alone: tried at once.
      {{}, false, true, {27099}, {0}},
      // Two direct addresses, the scan starts from the last; ports below 1024 are skipped.
      // The k-th port kept is the one with delay 1.0 + 0.04 k.
      {{5000, 1024}, true, false, {5000, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032}, {0, 0, 1.0, 1.04, 1.08, 1.12, 1.16, 1.2, 1.24, 1.28}},
      // Near the top: ports above 65535 are skipped.
      {{65533}, true, true, {65533, 65534, 65535, 65532, 65531, 27099}, {0, 1.0, 1.04, 1.08, 1.12, 2.2}},
  };
  for (const Case& c : cases) {
    ConnectOpts o;
    for (uint16_t p : c.ports) o.addrs.push_back(MakeAddr(kLoopbackIp, p));
    o.scanPorts = c.scan;
    if (c.relay) o.relay = MakeAddr(kLoopbackIp, 27099);
    ASSERT_TRUE(client.Connect(o, "Ayse", skins, 5, kDirectTimeout));
    ASSERT_EQ(client.candidates.size(), c.wantPorts.size());
    for (size_t j = 0; j < c.wantPorts.size(); j++) {
      EXPECT_EQ(client.candidates[j].port, c.wantPorts[j]) << j;
      EXPECT_NEAR(client.candDelay[j], c.wantDelay[j], 1e-9) << j;
    }
    client.ClientDisconnect();
  }

  // Nothing to try.
  EXPECT_FALSE(client.Connect(ConnectOpts{}, "Ayse", skins, 5, kDirectTimeout));
  EXPECT_EQ(client.state, kClientFailed);
  EXPECT_EQ(client.status, "Adres yok");
}

TEST_F(ClientTest, HostOnANearbyPortIsFoundByTheScanThenPlayChatAndLeave) {
  const Addr room = OpenRoom();
  // The host answers only on p + 2, which the scan reaches from 1.04 s on.
  ConnectOpts o;
  o.addrs.push_back(MakeAddr(kLoopbackIp, static_cast<uint16_t>(room.port - 2)));
  o.scanPorts = true;
  const uint8_t skins[3] = {0, 1, 2};
  ASSERT_TRUE(client.Connect(o, "Ayse", skins, 5, kDirectTimeout));
  const double start = g_fakeClock;
  while (client.state == kClientConnecting && g_fakeClock - start < 5) Frame(0.01);
  ASSERT_EQ(client.state, kClientConnected) << client.status;
  EXPECT_EQ(client.status, "Bağlandı");
  EXPECT_TRUE(SameEndpoint(client.server, room));
  EXPECT_GE(g_fakeClock - start, 1.2 - 1e-6);  // the first request after 1.04 s goes at 1.2 s
  EXPECT_LT(g_fakeClock - start, 1.3);
  EXPECT_TRUE(world.remote);
  ASSERT_EQ(host.peers.size(), 1u);
  const int me = host.peers[0].pid;
  EXPECT_EQ(world.localId, me);
  EXPECT_EQ(client.hostId, hostWorld.localId);

  // Two seconds of play: the replica holds the host's players and names, the own player
  // walks forward as predicted and the host agrees.
  InputCmd walk;
  walk.forward = 1;
  walk.yaw = hostWorld.players[me].yaw;
  for (int i = 0; i < 120; i++) Frame(1.0 / 60, &walk);
  EXPECT_TRUE(client.haveSnap);
  int active = 0;
  for (int i = 0; i < kMaxPlayers; i++) {
    EXPECT_EQ(world.players[i].active, hostWorld.players[i].active) << i;
    active += world.players[i].active;
  }
  EXPECT_GE(active, 4);
  EXPECT_STREQ(world.players[hostWorld.localId].name, "Host");
  EXPECT_TRUE(world.predictLocal);
  const Player& mine = world.players[me];
  EXPECT_LT(Length(mine.pos - hostWorld.players[me].pos), 0.5f);
  EXPECT_GT(client.clientStats.snapshots, 40u);
  EXPECT_LE(client.pending.size(), 20u);  // applied inputs leave the list

  // Chat both ways: the host's line three times on the wire, once in the client's log.
  host.BroadcastChat(hostWorld, hostWorld.localId, "merhaba", false);
  for (int i = 0; i < 40; i++) Frame();
  EXPECT_EQ(std::count_if(client.chat.begin(), client.chat.end(), [](const ChatLine& l) { return l.text == "merhaba"; }), 1);
  EXPECT_EQ(client.chat.back().name, "Host");
  client.SendChat(world, "selam  ", false);
  for (int i = 0; i < 40; i++) Frame();
  auto said = [](const std::deque<ChatLine>& log) {
    return std::count_if(log.begin(), log.end(), [](const ChatLine& l) { return l.text == "selam" && l.name == "Ayse"; });
  };
  EXPECT_EQ(said(host.chat), 1);
  EXPECT_EQ(said(client.chat), 1);  // back from the host's broadcast

  // Leaving is seen by the host at once.
  client.ClientDisconnect();
  EXPECT_EQ(client.state, kClientIdle);
  EXPECT_EQ(client.status, "Bağlandı");  // keeps its text
  Frame();
  EXPECT_TRUE(host.peers.empty());
  EXPECT_FALSE(hostWorld.players[me].active && !hostWorld.players[me].bot);
}

// A relay as the room's relay id contract asks of one: it remembers the sender of kind-1
// frames as the host of room R, gives each client address an id K, forwards a client's
// kind-2 frames to the host as kind 3 with K, and the host's kind-4 frames to client K bare.
struct TestRelay {
  UdpSocket sock;
  Addr host;
  std::vector<Addr> clients;  // index + 1 is K
  uint32_t room = 0;
  int forwarded = 0;

  void Pump() {
    uint8_t buf[2048], out[2048];
    Addr from;
    for (int n; (n = sock.Recv(from, buf, sizeof buf)) != -1;) {
      if (n < 7 || buf[0] != 'R' || buf[1] != 'L') continue;
      const uint32_t id = static_cast<uint32_t>(buf[3] | buf[4] << 8 | buf[5] << 16 | buf[6] << 24);
      if (buf[2] == 1) {
        host = from;
        room = id;
      } else if (buf[2] == 2 && id == room && host.ip) {
        size_t k = 0;
        while (k < clients.size() && !SameEndpoint(clients[k], from)) k++;
        if (k == clients.size()) clients.push_back(from);
        PutRelayHeader(out, 3, static_cast<uint32_t>(k + 1));
        std::memcpy(out + 7, buf + 7, static_cast<size_t>(n - 7));
        sock.Send(host, out, n);
        forwarded++;
      } else if (buf[2] == 4 && id >= 1 && id <= clients.size()) {
        sock.Send(clients[id - 1], buf + 7, n - 7);
        forwarded++;
      }
    }
  }
};

TEST_F(ClientTest, JoinsThroughTheRelay) {
  TestRelay relay;
  ASSERT_TRUE(relay.sock.Open(0, false));
  const Addr relayAddr = MakeAddr(kLoopbackIp, relay.sock.LocalPort());
  OpenRoom();
  host.HostSetRelay(relayAddr, 41);
  // No direct address: the relay is tried at once.
  ConnectOpts o;
  o.relay = relayAddr;
  o.relayRoom = 41;
  const uint8_t skins[3] = {0, 1, 2};
  ASSERT_TRUE(client.Connect(o, "Ayse", skins, 5, kDirectTimeout));
  ASSERT_EQ(client.candDelay, std::vector<double>{0.0});
  for (int i = 0; i < 200 && !(client.state == kClientConnected && client.haveSnap); i++) {
    Frame();
    relay.Pump();
    Settle();
  }
  ASSERT_EQ(client.state, kClientConnected) << client.status;
  EXPECT_EQ(client.status, "Bağlandı (röle üzerinden)");
  EXPECT_TRUE(client.viaRelay);
  EXPECT_EQ(client.server.relayId, 41u);
  ASSERT_EQ(host.peers.size(), 1u);
  EXPECT_EQ(host.peers[0].addr.relayId, 1u);  // the relay's id for this client

  // Play goes on through the relay: inputs reach the host, snapshots come back.
  InputCmd walk;
  walk.forward = 1;
  walk.yaw = 0.5f;
  const uint64_t snaps = client.clientStats.snapshots;
  for (int i = 0; i < 60; i++) {
    Frame(1.0 / 60, &walk);
    relay.Pump();
    Settle();
    client.ClientPump(world, g_fakeClock);
  }
  EXPECT_GT(client.clientStats.snapshots, snaps + 15);
  EXPECT_NE(hostWorld.players[world.localId].lastInputSeq, 0);
  client.ClientDisconnect();
  Settle();
  relay.Pump();
  Settle();
  Frame();
  EXPECT_TRUE(host.peers.empty());
}

TEST_F(ClientTest, RejectClosedKickAndSilence) {
  // A wrong password: the reject's text, state 3.
  Addr room = OpenRoom();
  host.SetPassword("gizli");
  ASSERT_TRUE(Connect(room, "yanlis"));
  for (int i = 0; i < 30 && client.state == kClientConnecting; i++) Frame();
  EXPECT_EQ(client.state, kClientFailed);
  EXPECT_EQ(client.status, "Şifre yanlış");

  // The right one (with the spaces the cleaning drops), then the host closes the room.
  ASSERT_TRUE(Connect(room, "gizli  "));
  for (int i = 0; i < 30 && client.state == kClientConnecting; i++) Frame();
  ASSERT_EQ(client.state, kClientConnected) << client.status << " " << host.peers.size();
  host.StopHost(hostWorld);
  Frame();
  EXPECT_EQ(client.state, kClientEnded);
  EXPECT_EQ(client.status, "Oda kapatıldı");

  // A kick.
  room = OpenRoom();
  ASSERT_TRUE(Connect(room));
  for (int i = 0; i < 30 && client.state == kClientConnecting; i++) Frame();
  ASSERT_EQ(client.state, kClientConnected) << client.status;
  ASSERT_TRUE(host.HostKick(hostWorld, world.localId, false));
  Frame();
  EXPECT_EQ(client.state, kClientEnded);
  EXPECT_EQ(client.status, "Odadan atıldın");

  // A host that goes silent: more than 6 s without a snapshot ends the connection.
  ASSERT_TRUE(Connect(room));
  for (int i = 0; i < 30 && client.state == kClientConnecting; i++) Frame();
  ASSERT_EQ(client.state, kClientConnected);
  host.hostSock.Close();
  host.hosting = false;
  const double quiet = g_fakeClock;
  while (client.state == kClientConnected && g_fakeClock - quiet < 8) Frame(0.1);
  EXPECT_EQ(client.state, kClientEnded);
  EXPECT_EQ(client.status, "Bağlantı koptu");
  EXPECT_GT(g_fakeClock - quiet, 6.0);
  EXPECT_LT(g_fakeClock - quiet, 6.25);
}

TEST_F(ClientTest, LeavingWhileConnectingTellsEveryCandidate) {
  ScanPorts ports;
  ASSERT_TRUE(ports.Open());
  ConnectOpts o;
  o.addrs.push_back(MakeAddr(kLoopbackIp, static_cast<uint16_t>(ports.base)));
  o.scanPorts = true;
  const uint8_t skins[3] = {0, 1, 2};
  ASSERT_TRUE(client.Connect(o, "Ayse", skins, 5, kDirectTimeout));
  client.ClientDisconnect();
  Settle();
  auto leaves = [](UdpSocket& s) {
    int n = 0;
    uint8_t buf[64];
    Addr from;
    for (int got; (got = s.Recv(from, buf, sizeof buf)) != -1;) {
      BufR r(buf, got);
      uint8_t type = 0;
      n += got == 6 && CheckHeader(r, type) && type == kMsgLeave;
    }
    return n;
  };
  EXPECT_EQ(leaves(ports.direct), 1);
  for (UdpSocket& s : ports.scanned) EXPECT_EQ(leaves(s), 1);
  EXPECT_EQ(client.state, kClientIdle);
  EXPECT_FALSE(client.clientSock.IsOpen());
}

// A hostile host must not make the client index outside its tables.
TEST_F(ClientTest, AcceptOutsideTheTablesIsDropped) {
  struct Case {
    uint8_t map, team, hostId;
    bool joins;
  };
  const Case cases[] = {
      {0, 0, 0, true},    {8, 1, 31, true},    {0, 0, kNoHostPlayer, true},  // a dedicated host
      {9, 0, 0, false},   {255, 0, 0, false},  {0, 2, 0, false},
      {0, 255, 0, false}, {0, 0, 32, false},   {0, 0, 254, false},
  };
  const Addr a = MakeAddr(kLoopbackIp, 40000);
  for (const Case& c : cases) {
    world = World();
    MsgAccept m;
    m.id = 3;
    m.map = c.map;
    m.team = c.team;
    m.hostId = c.hostId;
    m.mode = kModeFfa;
    FakeAccept(a, m);
    EXPECT_EQ(client.state == kClientConnected, c.joins) << int(c.map) << " " << int(c.team) << " " << int(c.hostId);
    if (c.joins) {
      EXPECT_EQ(world.localId, 3);
      EXPECT_EQ(world.cfg.map, c.map);
      EXPECT_EQ(world.players[3].team, c.team);
    } else {
      EXPECT_FALSE(world.remote);
    }
    client.ClientDisconnect();
  }

  // An accept from an address that is not a candidate is not even looked at.
  ASSERT_TRUE(Connect(a));
  MsgAccept m;
  BufW w;
  WriteAccept(w, m);
  client.HandleClientPacket(world, MakeAddr(kLoopbackIp, 40001), w.data, w.len, g_fakeClock);
  EXPECT_EQ(client.state, kClientConnecting);
  EXPECT_EQ(client.clientStats.ignored, 1u);
}

// ---- State messages ----------------------------------------------------------------------------

// A host World of its own and a client joined to it by a handed-over accept; snapshots are
// built from the host World and handed to the client at chosen times.
class Replica : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    GameConfig cfg;
    cfg.mode = kModeFfa;
    cfg.map = 0;
    cfg.teamSize = 1;
    hostWorld.Init(cfg, 5);
    me = hostWorld.AddHuman("Ayse", -1);
    other = hostWorld.AddHuman("Bora", -1);
    ASSERT_GE(me, 0);
    ASSERT_GE(other, 0);
    // Both stand still on the ground, well apart.
    for (int id : {me, other}) {
      Player& p = hostWorld.players[id];
      p.alive = 1;
      p.vel = {};
      p.onGround = 1;
      p.crouch = 0;
    }
    hostWorld.players[me].pos = Ground(0, 0);
    hostWorld.players[other].pos = Ground(10, 0);
    FakeAccept(hostAddr, AcceptFor(hostWorld, me));
    ASSERT_EQ(client.state, kClientConnected);
  }

  // A point on the open ground near the middle of the map.
  Vec3 Ground(float dx, float dz) const {
    Vec3 p = hostWorld.map.spawns[0].empty() ? Vec3{} : hostWorld.map.spawns[0][0].pos;
    p.x += dx;
    p.z += dz;
    p.y = 0;
    return p;
  }

  Bytes Snapshot(uint32_t hostMs) const {
    MsgSnapshot s = SnapshotFor(hostWorld, hostMs);
    s.own = SnapOwnFor(hostWorld, me);
    BufW w;
    WriteSnapshot(w, s);
    EXPECT_TRUE(w.ok);
    return Take(w);
  }

  // The next snapshot, 33 ms after the one at host time t (at local time 1000 + t / 1000).
  bool Next(uint32_t& t) {
    t += 33;
    return Apply(Snapshot(t), 1000 + t / 1000.0);
  }

  bool Apply(const Bytes& b, double at) {
    g_fakeClock = at;
    return client.ApplySnapshot(world, b.data(), static_cast<int>(b.size()), at);
  }

  Addr hostAddr = MakeAddr(kLoopbackIp, 40000);
  int me = -1, other = -1;
};

TEST_F(Replica, OlderSnapshotsAreIgnoredAndABadOneChangesNothing) {
  ASSERT_TRUE(Apply(Snapshot(5000), 1000.0));
  EXPECT_EQ(client.snapTime, 5000u);
  EXPECT_EQ(world.players[other].active, 1);
  // Reordered: the older arrives after the newer.
  ASSERT_TRUE(Apply(Snapshot(5066), 1000.1));
  hostWorld.players[other].pos = Ground(20, 0);
  EXPECT_FALSE(Apply(Snapshot(5033), 1000.2));
  EXPECT_FALSE(Apply(Snapshot(5066), 1000.2));
  EXPECT_EQ(client.snapTime, 5066u);
  EXPECT_NEAR(world.players[other].pos.x, Ground(10, 0).x, 0.02);
  // A host time that wrapped past 2^32 is newer.
  client.snapTime = 0xFFFFFFF0u;
  EXPECT_TRUE(Apply(Snapshot(0x10), 1000.3));

  // Cut anywhere, or with a player id out of range: refused whole, the World untouched.
  hostWorld.players[other].pos = Ground(30, 0);
  const Bytes good = Snapshot(0x40);
  struct Seen {
    uint8_t active, alive;
    Vec3 pos, curPos;
    int hp, kills;
  };
  auto seen = [&] {
    std::vector<Seen> v;
    for (const Player& p : world.players) v.push_back({p.active, p.alive, p.pos, p.curPos, p.hp, p.kills});
    return v;
  };
  const std::vector<Seen> before = seen();
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    const Bytes part(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_FALSE(Apply(part, 1000.4)) << cut;
  }
  Bytes bad = good;
  bad[6 + 19] = 40;  // the first record's id
  EXPECT_FALSE(Apply(bad, 1000.4));
  EXPECT_EQ(client.snapTime, 0x10u);
  const std::vector<Seen> after = seen();
  for (size_t i = 0; i < after.size(); i++) {
    EXPECT_EQ(before[i].active, after[i].active);
    EXPECT_EQ(before[i].alive, after[i].alive);
    EXPECT_EQ(Length(before[i].pos - after[i].pos), 0.0f);
    EXPECT_EQ(Length(before[i].curPos - after[i].curPos), 0.0f);
    EXPECT_EQ(before[i].hp, after[i].hp);
    EXPECT_EQ(before[i].kills, after[i].kills);
  }
  EXPECT_TRUE(Apply(good, 1000.4));
}

TEST_F(Replica, ReconcileBlendsASmallErrorAndPlacesALargeOne) {
  // First snapshot: the own player is placed where the host has it, and predicted.
  ASSERT_TRUE(Apply(Snapshot(100), 1000.0));
  ASSERT_TRUE(Apply(Snapshot(133), 1000.033));
  ASSERT_TRUE(world.predictLocal);
  Player& p = world.players[me];
  const Vec3 hostPos = hostWorld.players[me].pos;
  EXPECT_NEAR(Length(p.pos - hostPos), 0, 1e-4);

  struct Case {
    float off;     // metres between the prediction and the host's word
    float expect;  // left afterwards
    bool snapped;
  };
  const Case cases[] = {{1.0f, 0.65f, false}, {-2.4f, -2.4f * 0.65f, false}, {3.0f, 0.0f, true}, {2.6f, 0.0f, true}};
  uint32_t t = 200;
  for (const Case& c : cases) {
    p.pos = hostPos + Vec3{c.off, 0, 0};
    p.curPos = p.pos;
    p.prevPos = p.pos + Vec3{0, 0, 1};
    const Vec3 prevBefore = p.prevPos;
    const uint64_t snapsBefore = client.clientStats.snaps;
    ASSERT_TRUE(Next(t));
    EXPECT_NEAR(p.pos.x - hostPos.x, c.expect, 1e-4) << c.off;
    EXPECT_NEAR(p.pos.z, hostPos.z, 1e-4);
    EXPECT_NEAR(Length(p.curPos - p.pos), 0, 1e-6);
    if (c.snapped) {
      EXPECT_NEAR(Length(p.prevPos - hostPos), 0, 1e-4);
      EXPECT_EQ(client.clientStats.snaps, snapsBefore + 1);
    } else {
      EXPECT_NEAR(Length(p.prevPos - prevBefore), 0, 1e-6);  // unchanged when blending
    }
  }

  // The view is the player's own: a reconciliation leaves yaw and pitch alone.
  p.yaw = 1.25f;
  p.pitch = -0.5f;
  ASSERT_TRUE(Next(t));
  EXPECT_EQ(p.yaw, 1.25f);
  EXPECT_EQ(p.pitch, -0.5f);
}

TEST_F(Replica, ReplayRunsTheInputsTheHostHasNotSeenAndPrunesTheRest) {
  ASSERT_TRUE(Apply(Snapshot(100), 1000.0));
  ASSERT_TRUE(Apply(Snapshot(133), 1000.033));
  Player& p = world.players[me];
  // Ten ticks of walking forward, predicted and kept; the host has applied the first four.
  InputCmd walk;
  walk.forward = 1;
  walk.yaw = 0.3f;
  for (uint16_t s = 1; s <= 10; s++) {
    walk.seq = s;
    ASSERT_TRUE(PredictLocal(world, walk, g_fakeClock));
    client.pending.push_back(walk);
  }
  // The host's body after four of them.
  Vec3 pos = hostWorld.players[me].pos, vel{};
  bool onGround = true;
  float crouch = 0;
  for (int i = 0; i < 4; i++) StepMove(hostWorld.map, pos, vel, onGround, crouch, walk, kTickDt);
  Player& hp = hostWorld.players[me];
  hp.pos = pos;
  hp.vel = vel;
  hp.lastInputSeq = 4;
  const Vec3 predicted = p.pos;
  ASSERT_TRUE(Apply(Snapshot(166), 1000.066));
  // Replaying 5..10 from the host's body lands where the prediction was: no correction.
  EXPECT_NEAR(Length(p.pos - predicted), 0, 1e-3);
  EXPECT_LT(client.clientStats.lastError, 1e-3);
  ASSERT_EQ(client.pending.size(), 6u);
  EXPECT_EQ(client.pending.front().seq, 5);

  // Across the wrap of the sequence: 65534 and 65535 are older than 2.
  client.pending.clear();
  for (uint16_t s : {65534, 65535, 0, 1, 2, 3}) {
    walk.seq = s;
    client.pending.push_back(walk);
  }
  hp.lastInputSeq = 1;
  ASSERT_TRUE(Apply(Snapshot(200), 1000.1));
  ASSERT_EQ(client.pending.size(), 2u);
  EXPECT_EQ(client.pending.front().seq, 2);

  // A dead player is not predicted, and its applied inputs still leave the list.
  hp.alive = 0;
  hp.lastInputSeq = 2;
  ASSERT_TRUE(Apply(Snapshot(233), 1000.133));
  EXPECT_FALSE(world.predictLocal);
  ASSERT_EQ(client.pending.size(), 1u);
  EXPECT_FALSE(PredictLocal(world, walk, g_fakeClock));
}

TEST_F(Replica, OthersAreDrawnBetweenSnapshots) {
  const Vec3 a = Ground(10, 0);
  ASSERT_TRUE(Apply(Snapshot(1000), 1000.0));
  const Player& o = world.players[other];
  EXPECT_NEAR(Length(o.prevPos - a), 0, 0.02);
  EXPECT_NEAR(Length(o.curPos - a), 0, 0.02);

  // 0.05 s later at the host, 1 m further: drawn from a to b over one interval from now.
  const Vec3 b = Ground(11, 0);
  hostWorld.players[other].pos = b;
  hostWorld.players[other].yaw = 2.0f;
  ASSERT_TRUE(Apply(Snapshot(1050), 1000.05));
  EXPECT_NEAR(o.tickDt, 0.05f, 1e-6);
  EXPECT_NEAR(o.yaw, 2.0f, 1e-3);
  auto drawn = [&](double at) { return DrawnPos(o.prevPos, o.curPos, o.tickTime, o.tickDt, at); };
  EXPECT_NEAR(drawn(1000.05).x, a.x, 0.02);
  EXPECT_NEAR(drawn(1000.075).x, (a.x + b.x) / 2, 0.02);
  EXPECT_NEAR(drawn(1000.1).x, b.x, 0.02);
  EXPECT_NEAR(drawn(1000.5).x, b.x, 0.02);  // no extrapolation

  // The next snapshot halfway through: it starts from where the player is drawn then.
  const Vec3 c = Ground(12, 0);
  hostWorld.players[other].pos = c;
  ASSERT_TRUE(Apply(Snapshot(1100), 1000.075));
  EXPECT_NEAR(o.prevPos.x, (a.x + b.x) / 2, 0.02);
  EXPECT_NEAR(o.curPos.x, c.x, 0.02);

  // More than 12 m in one step is a teleport (a respawn), placed at once.
  const Vec3 far = Ground(40, 0);
  hostWorld.players[other].pos = far;
  ASSERT_TRUE(Apply(Snapshot(1150), 1000.125));
  EXPECT_NEAR(Length(o.prevPos - far), 0, 0.03);

  // A dead player's death camera blend grows by three intervals per snapshot up to 1.
  hostWorld.players[other].alive = 0;
  ASSERT_TRUE(Apply(Snapshot(1200), 1000.175));
  EXPECT_NEAR(o.deathT, 0.15f, 1e-5);
  ASSERT_TRUE(Apply(Snapshot(1450), 1000.425));
  EXPECT_NEAR(o.deathT, 0.9f, 1e-5);
  ASSERT_TRUE(Apply(Snapshot(1700), 1000.675));
  EXPECT_NEAR(o.deathT, 1.0f, 1e-5);
}

TEST_F(Replica, OwnPlayerInAVehicleIsInterpolatedWithTheHostsView) {
  ASSERT_TRUE(Apply(Snapshot(100), 1000.0));
  ASSERT_TRUE(Apply(Snapshot(133), 1000.033));
  Player& hp = hostWorld.players[me];
  hp.vehicle = 2;
  hp.pos = hp.pos + Vec3{2, 0, 0};
  hp.yaw = 0.7f;
  ASSERT_TRUE(Apply(Snapshot(166), 1000.066));
  const Player& p = world.players[me];
  EXPECT_FALSE(world.predictLocal);
  EXPECT_NEAR(p.yaw, 0.7f, 1e-3);
  EXPECT_NEAR(Length(p.curPos - hp.pos), 0, 1e-4);
  EXPECT_GT(Length(p.prevPos - p.curPos), 1.9f);  // from where it was drawn, not placed
}

TEST_F(Replica, EventsAreTakenOnceAndTheHistoryIsBounded) {
  hostWorld.events.clear();
  for (int i = 0; i < 3; i++) hostWorld.PushEvent(kEvShot, static_cast<uint8_t>(me), 0, 0, Vec3{}, Vec3{1, 0, 0});
  ASSERT_TRUE(Apply(Snapshot(100), 1000.0));
  ASSERT_EQ(world.history.size(), 3u);
  EXPECT_EQ(world.history[0].time, 1000.0);
  // The same three again and one more: only the new one is added.
  hostWorld.PushEvent(kEvShot, static_cast<uint8_t>(other), 0, 0, Vec3{}, Vec3{0, 0, 1});
  ASSERT_TRUE(Apply(Snapshot(133), 1000.033));
  ASSERT_EQ(world.history.size(), 4u);
  EXPECT_EQ(world.history.back().a, other);

  // Nobody drains it: above 256 the oldest 128 go.
  uint32_t t = 133;
  while (world.history.size() < 256) {
    hostWorld.events.clear();
    for (int i = 0; i < 12; i++) hostWorld.PushEvent(kEvShot, static_cast<uint8_t>(me), 0, 0, Vec3{}, Vec3{});
    ASSERT_TRUE(Next(t));
  }
  hostWorld.events.clear();
  for (int i = 0; i < 12; i++) hostWorld.PushEvent(kEvShot, static_cast<uint8_t>(me), 0, 0, Vec3{}, Vec3{});
  const size_t before = world.history.size();
  ASSERT_TRUE(Next(t));
  EXPECT_EQ(world.history.size(), before + 12 > 256 ? before + 12 - 128 : before + 12);
  EXPECT_LE(world.history.size(), 256u);
}

TEST_F(Replica, ChatRepeatsAreLoggedOnce) {
  auto chat = [&](uint16_t num, uint8_t from, const char* text) {
    MsgChat m;
    m.seq = num;
    m.from = from;
    m.text = text;
    BufW w;
    WriteChat(w, m);
    client.HandleClientPacket(world, hostAddr, w.data, w.len, g_fakeClock);
  };
  ASSERT_TRUE(Apply(Snapshot(100), 1000.0));
  std::strcpy(world.players[other].name, "Bora");
  const int before = client.chatCount;
  for (int i = 0; i < 3; i++) chat(7, static_cast<uint8_t>(other), "selam");
  EXPECT_EQ(client.chatCount, before + 1);
  EXPECT_EQ(client.chat.back().name, "Bora");
  EXPECT_EQ(client.chat.back().team, world.players[other].team);
  chat(8, kChatSystem, "Bora odaya katıldı");
  EXPECT_EQ(client.chat.back().team, -1);
  EXPECT_EQ(client.chat.back().name, "");
  chat(9, 32, "kimse");  // no such sender
  EXPECT_EQ(client.chatCount, before + 2);

  // 48 further lines push 7 out of the remembered numbers: its repeat is logged again.
  for (uint16_t s = 100; s < 148; s++) chat(s, kChatSystem, "satir");
  const int now = client.chatCount;
  chat(147, kChatSystem, "satir");
  EXPECT_EQ(client.chatCount, now);
  chat(7, static_cast<uint8_t>(other), "selam");
  EXPECT_EQ(client.chatCount, now + 1);

  // A chat datagram without its NUL is ignored.
  MsgChat m;
  m.seq = 500;
  m.text = "eksik";
  BufW w;
  WriteChat(w, m);
  client.HandleClientPacket(world, hostAddr, w.data, w.len - 1, g_fakeClock);
  EXPECT_EQ(client.chatCount, now + 1);
}

TEST_F(Replica, RosterItemsAndWorldGoThroughTheReaders) {
  // The roster sets the host id, the lock and the own ping.
  hostWorld.players[me].ping = 20;
  MsgRoster ro = RosterFor(hostWorld, kNoHostPlayer, true);
  BufW w;
  WriteRoster(w, ro);
  ASSERT_TRUE(client.ApplyRoster(world, w.data, w.len));
  EXPECT_EQ(client.hostId, kNoHostPlayer);
  EXPECT_TRUE(client.roomLocked);
  EXPECT_EQ(client.myPing, 80.0f);
  EXPECT_STREQ(world.players[other].name, "Bora");
  // A record with an id out of range drops the whole roster.
  w.data[6 + 3 + 19] = 33;
  std::strcpy(world.players[other].name, "x");
  EXPECT_FALSE(client.ApplyRoster(world, w.data, w.len));
  EXPECT_STREQ(world.players[other].name, "x");

  // Items for a loot list the client does not have: the taken bits are not applied.
  MsgItems it;
  it.lootCount = 3;
  it.dropCount = 1;
  it.drops[0].slot = 47;
  it.drops[0].kind = 1;
  it.drops[0].value = 1;
  BufW wi;
  WriteItems(wi, it);
  ASSERT_TRUE(client.ApplyItems(world, wi.data, wi.len));
  EXPECT_EQ(world.drops[47].active, 1);
  wi.data[6 + 2 + 1] = 48;  // the record's slot
  EXPECT_FALSE(client.ApplyItems(world, wi.data, wi.len));

  // World messages in order only; a vehicle that jumped more than 10 m is placed.
  MsgWorldState ws;
  ws.hostTimeMs = 500;
  ws.vehicleCount = 1;
  ws.vehicles[0].index = 4;
  ws.vehicles[0].pos = {1, 0, 1};
  for (int8_t& s : ws.vehicles[0].seats) s = -1;
  BufW ww;
  WriteWorldState(ww, ws);
  ASSERT_TRUE(client.ApplyWorld(world, ww.data, ww.len, 1000.0));
  EXPECT_EQ(world.vehicles[4].active, 1);
  ws.hostTimeMs = 550;
  ws.vehicles[0].pos = {12.5f, 0, 1};
  BufW ww2;
  WriteWorldState(ww2, ws);
  ASSERT_TRUE(client.ApplyWorld(world, ww2.data, ww2.len, 1000.05));
  EXPECT_NEAR(world.vehicles[4].prevPos.x, 12.5f, 0.02f);
  EXPECT_FALSE(client.ApplyWorld(world, ww.data, ww.len, 1000.1));  // older
  EXPECT_EQ(client.worldTime, 550u);
}

}  // namespace

// ---- The client program against the dedicated host ---------------------------------------------

namespace {

std::string TempPath(const std::string& name) {
  std::string base = testing::TempDir();
  if (!base.empty() && base.back() != '/') base += '/';
  return base + "kes_client_" + std::to_string(getpid()) + "_" + name;
}

std::string ReadAll(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The number printed after `key` in netclient's summary, or -1.
double Figure(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  return std::atof(text.c_str() + at + key.size());
}

#ifdef _WIN32

// kestrune-host as a child on a free port of this machine's loopback, netclients beside it.
struct HostChild {
  Child child;
  uint16_t port = 0;
  std::string log = TempPath("host.log"), out = TempPath("host.txt");
  std::vector<std::shared_ptr<Child>> clients;

  bool Start(std::vector<std::string> options) {
    port = FreeUdpPort();
    std::remove(log.c_str());
    std::vector<std::string> argv = {KES_HOST_EXE, "--log", log, "--port", std::to_string(port)};
    argv.insert(argv.end(), options.begin(), options.end());
    child = StartChild(argv, {}, testing::TempDir(), out);
    // Up once the room is open.
    for (int i = 0; i < 600 && child.Running(); i++) {
      if (Has(ReadAll(log), "oda acildi")) return true;
      SleepMs(100);
    }
    return false;
  }

  // A netclient on the host's port.
  std::shared_ptr<Child> Client(std::vector<std::string> options, const std::string& outPath) {
    std::vector<std::string> argv = {KES_NETCLIENT_EXE, "--connect", "127.0.0.1:" + std::to_string(port)};
    argv.insert(argv.end(), options.begin(), options.end());
    clients.push_back(std::make_shared<Child>(StartChild(argv, {}, testing::TempDir(), outPath)));
    return clients.back();
  }

  ~HostChild() {
    for (auto& c : clients) {
      KillChild(*c);
      WaitChild(*c, 10);
    }
    KillChild(child);
    WaitChild(child, 10);
  }
};

using ClientId = std::shared_ptr<Child>;

// The exit status of a client, waiting up to ms; -1 when it had to be ended.
int WaitExit(const ClientId& c, int ms) { return WaitChild(*c, ms / 1000.0); }

#else

// kestrune-host as a child: with root in a network namespace of its own with loopback up,
// otherwise on a free port of this machine's loopback.
struct HostChild {
  pid_t pid = -1;
  uint16_t port = 0;
  std::string log = TempPath("host.log"), out = TempPath("host.txt");

  bool Start(std::vector<std::string> options) {
    const bool own = IsRoot();
    port = own ? 27015 : FreeUdpPort();
    std::remove(log.c_str());
    std::vector<std::string> argv = {KES_HOST_EXE, "--log", log, "--port", std::to_string(port)};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(&a[0]);
    args.push_back(nullptr);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(126);
      if (own && (unshare(CLONE_NEWNET) != 0 || !LoopbackUp())) _exit(126);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execv(args[0], args.data());
      _exit(127);
    }
    if (fd >= 0) close(fd);
    // Up once the room is open.
    for (int i = 0; i < 600; i++) {
      if (Has(ReadAll(log), "oda acildi")) return true;
      if (!ChildAlive(pid)) return false;
      SleepMs(100);
    }
    return false;
  }

  // A netclient where the host's network is.
  pid_t Client(std::vector<std::string> options, const std::string& outPath) const {
    std::vector<std::string> argv = {KES_NETCLIENT_EXE, "--connect", "127.0.0.1:" + std::to_string(port)};
    argv.insert(argv.end(), options.begin(), options.end());
    return SpawnChild(argv, outPath, IsRoot() ? pid : 0);
  }

  ~HostChild() { StopChild(pid); }
};

using ClientId = pid_t;

// The exit status of a child, waiting up to ms.
int WaitExit(pid_t pid, int ms) {
  int status = 0;
  for (int i = 0; i < ms / 20; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    SleepMs(20);
  }
  StopChild(pid);
  return -2;
}

#endif  // _WIN32

}  // namespace

TEST(ClientProgram, JoinsTheDedicatedHostChatsAndLeaves) {
  HostChild h;
  ASSERT_TRUE(h.Start({"--mode", "ffa", "--team-size", "3"})) << ReadAll(h.out);
  const std::string out = TempPath("client.txt");
  const ClientId c = h.Client({"--seconds", "5", "--name", "Gezgin", "--say", "selam herkes"}, out);
  ASSERT_EQ(WaitExit(c, 30000), 0) << ReadAll(out);
  const std::string text = ReadAll(out);
  std::printf("%s", text.c_str());
  EXPECT_TRUE(Has(text, "netclient: Bağlandı as player"));
  EXPECT_GT(Figure(text, "snapshots "), 120);  // 30 a second
  EXPECT_EQ(Figure(text, "refused "), 0);
  EXPECT_EQ(Figure(text, "placed outright "), 0);
  const std::string log = ReadAll(h.log);
  EXPECT_TRUE(Has(log, "Gezgin katildi")) << log;
  EXPECT_TRUE(Has(log, "sohbet: Gezgin: selam herkes")) << log;
  // The leave is heard at once, not after the 6 s of silence.
  for (int i = 0; i < 50 && !Has(ReadAll(h.log), "[net] Gezgin ayrildi"); i++) SleepMs(100);
  EXPECT_TRUE(Has(ReadAll(h.log), "[net] Gezgin ayrildi")) << ReadAll(h.log);
}

// A minute of play at 0, 5 and 10 % loss with 100 ± 30 ms each way, three clients in one
// free-for-all room at once (so each has moving players to watch and shoot at).
TEST(ClientProgram, AMinuteThroughLossAndLatency) {
  HostChild h;
  ASSERT_TRUE(h.Start({"--mode", "ffa", "--team-size", "6", "--kill-limit", "1000"})) << ReadAll(h.out);
  const int losses[3] = {0, 5, 10};
  ClientId pids[3];
  std::string outs[3];
  for (int i = 0; i < 3; i++) {
    outs[i] = TempPath("impaired" + std::to_string(losses[i]) + ".txt");
    pids[i] = h.Client({"--seconds", "60", "--name", "Kayip" + std::to_string(losses[i]), "--impair",
                        "loss=" + std::to_string(losses[i]) + "%,delay=100,jitter=30,seed=" + std::to_string(7 + i)},
                       outs[i]);
  }
  for (int i = 0; i < 3; i++) {
    const int rc = WaitExit(pids[i], 120000);
    const std::string text = ReadAll(outs[i]);
    std::printf("%s", text.c_str());
    EXPECT_EQ(rc, 0) << text;  // still connected after the minute
    EXPECT_GT(Figure(text, "played "), 59.0);
    // At least half of the snapshots, after the loss both ways and the reordering.
    EXPECT_GT(Figure(text, "snapshots "), 60 * 15);
    EXPECT_EQ(Figure(text, "refused "), 0);
    // Never placed back by more than the reconcile threshold; the error stays well below it.
    EXPECT_EQ(Figure(text, "placed outright "), 0) << text;
    EXPECT_LT(Figure(text, "m max "), 2.5);
    // Nobody alive jumps across the screen, and shots still land.
    EXPECT_EQ(Figure(text, "jumps over 2 m "), 0) << text;
    EXPECT_GT(Figure(text, "hits "), 0) << text;
  }
}
