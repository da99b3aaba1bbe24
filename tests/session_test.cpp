// Tests of the host side of the network session: a real room on a loopback UDP port, driven
// by a pinned game clock, and headless clients that speak the wire format (wireclient.h).
// Joins and rejects, the relay, password guessing, inputs and pings, chat, kicks and bans,
// closing, time-outs, the pace of the stream and the trust a new address must earn.
#include "net/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "net/netlog.h"
#include "nettest.h"
#include "wireclient.h"

namespace {

std::vector<std::string> g_log;
void CaptureLog(int, const char* line) { g_log.push_back(line); }

bool Logged(const std::string& line) { return std::find(g_log.begin(), g_log.end(), line) != g_log.end(); }

uint32_t Ip(int a, int b, int c, int d) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
         static_cast<uint32_t>(d);
}

class Room : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_GT(LoadAllModels("no-models-folder"), 0); }

  void SetUp() override {
    g_log.clear();
    NetLogSetSink(CaptureLog);
    g_fakeClock = 1000;
    StartWorld(kModeTdm);
  }

  void TearDown() override {
    session.StopHost(world);
    NetLogSetSink(nullptr);
    g_fakeClock = -1;
  }

  // A match with the host's own player ("Host") and bots, opened as a room on a free port.
  void StartWorld(int mode, int teamSize = 3) {
    session.StopHost(world);
    GameConfig cfg;
    cfg.mode = mode;
    cfg.map = mode == kModeBr ? 8 : 0;
    cfg.teamSize = teamSize;
    world.Init(cfg, 99);
    world.localId = world.AddHuman("Host", 0);
    world.BalanceBots();
    session.port = 0;
    ASSERT_TRUE(session.StartHost(world)) << session.lastError;
    host = MakeAddr(kLoopbackIp, session.hostSock.LocalPort());
  }

  double Now() const { return g_fakeClock; }

  // One frame of the host: the clock moves on, then the pump runs.
  void Frame(double dt = 1.0 / 60) {
    g_fakeClock += dt;
    session.HostPump(world, g_fakeClock);
  }

  // Loopback delivers at once, but not within the same instant: a moment of wall time.
  static void Settle() { WireClient::Sleep(2); }

  WireClient& NewClient() {
    clients.emplace_back(new WireClient);
    EXPECT_TRUE(clients.back()->Open(host));
    return *clients.back();
  }

  // Asks to join until the host answers (one frame per try).
  WireClient& Join(const char* name, const std::string& password = "") {
    WireClient& c = NewClient();
    c.SendConnect(name, password);
    for (int i = 0; i < 200 && !c.accepted && !c.rejected; i++) {
      Settle();
      Frame();
      Settle();
      c.Pump();
    }
    return c;
  }

  Peer* PeerOf(const WireClient& c) {
    for (Peer& p : session.peers)
      if (c.accepted && p.pid == c.accept.id) return &p;
    return nullptr;
  }

  // Runs frames until the client has a snapshot, then echoes its host time.
  void Prove(WireClient& c) {
    for (int i = 0; i < 200 && !(PeerOf(c) && PeerOf(c)->verified); i++) {
      Frame();
      Settle();
      c.Pump();
      if (c.haveSnap) c.SendInput(InputCmd{});
      Settle();
    }
    ASSERT_TRUE(PeerOf(c) && PeerOf(c)->verified);
  }

  // A raw input message with the round-trip fields chosen by the test.
  void SendRawInput(WireClient& c, uint16_t seq, uint32_t hostTime, uint16_t held, float yaw = 0.5f) {
    MsgInput m;
    m.cmd.seq = seq;
    m.cmd.yaw = yaw;
    m.cmd.forward = 1;
    m.hostTimeMs = hostTime;
    m.heldMs = held;
    BufW w;
    WriteInput(w, m);
    SendMsg(c.sock, host, w);
  }

  World world;
  NetSession session;
  Addr host;
  std::vector<std::unique_ptr<WireClient>> clients;
};

// ---- Addresses -----------------------------------------------------------------------------

TEST(Discovery, AnsweredOnlyOnTheLocalNetwork) {
  struct Case {
    uint32_t ip;
    bool lan;
  };
  const Case cases[] = {
      {Ip(127, 0, 0, 1), true},     {Ip(127, 9, 9, 9), true},       {Ip(10, 1, 2, 3), true},
      {Ip(172, 16, 0, 1), true},    {Ip(172, 31, 255, 255), true},  {Ip(172, 32, 0, 1), false},
      {Ip(172, 15, 0, 1), false},   {Ip(192, 168, 1, 20), true},    {Ip(192, 169, 1, 1), false},
      {Ip(169, 254, 3, 4), true},   {Ip(8, 8, 8, 8), false},        {Ip(100, 64, 0, 1), false},
      {Ip(0, 0, 0, 0), false},      {Ip(255, 255, 255, 255), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLanAddress(c.ip), c.lan) << IpToString(c.ip);
}

TEST_F(Room, DiscoveryFromLoopbackIsAnswered) {
  WireClient& c = NewClient();
  BufW w;
  WriteDiscover(w, 123.25);
  SendMsg(c.sock, host, w);
  Settle();
  Frame();
  uint8_t buf[2048];
  Addr from;
  const int n = [&] {
    for (int i = 0; i < 200; i++) {
      const int got = c.sock.Recv(from, buf, sizeof buf);
      if (got >= 0) return got;
      Settle();
    }
    return -1;
  }();
  ASSERT_EQ(n, kSizeDiscoverReply);
  BufR r(buf, n);
  uint8_t type = 0;
  MsgDiscoverReply m;
  ASSERT_TRUE(CheckHeader(r, type) && type == kMsgDiscoverReply && ReadDiscoverReply(r, m));
  EXPECT_EQ(DiscoverClock(m), 123.25);
  EXPECT_EQ(m.humans, 1);
  EXPECT_EQ(m.players, 6);
  EXPECT_FALSE(m.locked);
}

// ---- Joining -------------------------------------------------------------------------------

TEST_F(Room, JoinThenALostAcceptIsRepairedThenLeave) {
  WireClient& c = Join("Ali");
  ASSERT_TRUE(c.accepted);
  const int id = c.accept.id;
  EXPECT_EQ(c.accept.hostId, world.localId);
  EXPECT_EQ(c.accept.map, 0);
  EXPECT_EQ(c.accept.mode, kModeTdm);
  EXPECT_STREQ(c.accept.roomName, "Kestrune Odasi");
  EXPECT_EQ(c.accept.team, world.players[id].team);
  EXPECT_STREQ(world.players[id].name, "Ali");
  EXPECT_EQ(world.players[id].level, 7);
  EXPECT_EQ(world.CountHumans(), 2);
  EXPECT_TRUE(session.IsPeerPid(id));
  EXPECT_FALSE(session.IsPeerPid(world.localId));
  EXPECT_TRUE(Logged("[net] Ali katildi (127.0.0.1) -> id " + std::to_string(id)));
  ASSERT_FALSE(session.chat.empty());
  EXPECT_EQ(session.chat.back().text, "Ali odaya katıldı");

  // The client did not hear the accept and asks again: the same id, no second player.
  c.SendConnect("Ali");
  ASSERT_TRUE(c.WaitFor(
      [&] {
        Frame();
        return c.acceptCount >= 2;
      },
      2000));
  EXPECT_EQ(c.accept.id, id);
  EXPECT_EQ(world.CountHumans(), 2);
  EXPECT_EQ(session.peers.size(), 1u);

  c.SendLeave();
  Settle();
  Frame();
  EXPECT_TRUE(session.peers.empty());
  EXPECT_FALSE(world.players[id].active && !world.players[id].bot);
  EXPECT_TRUE(Logged("[net] Ali ayrildi"));
  EXPECT_EQ(session.chat.back().text, "Ali odadan ayrıldı");
  EXPECT_EQ(world.CountHumans(), 1);
}

TEST_F(Room, RejectsLeaveNoTrace) {
  session.SetPassword("gizli  ");
  // Banned: an earlier ban of this machine's address, right password or not.
  session.banned.push_back(kLoopbackIp);
  WireClient& banned = Join("Veli", "gizli");
  ASSERT_TRUE(banned.rejected);
  EXPECT_EQ(banned.reject.reason, kRejectBanned);
  EXPECT_STREQ(banned.reject.text, "Bu odadan yasaklandın");
  session.banned.clear();

  WireClient& wrong = Join("Veli", "yanlis");
  ASSERT_TRUE(wrong.rejected);
  EXPECT_EQ(wrong.reject.reason, kRejectPassword);
  EXPECT_STREQ(wrong.reject.text, "Şifre yanlış");

  // Full: 32 humans (two full teams) leave no slot that a bot could give up.
  for (int i = 1; i < kMaxPlayers; i++) ASSERT_GE(world.AddHuman("Dolu", i & 1), 0);
  WireClient& full = Join("Veli", "gizli");
  ASSERT_TRUE(full.rejected);
  EXPECT_EQ(full.reject.reason, kRejectFull);
  EXPECT_STREQ(full.reject.text, "Oda dolu");

  EXPECT_TRUE(session.peers.empty());
  EXPECT_EQ(world.CountHumans(), kMaxPlayers);
}

TEST_F(Room, WrongPasswordsInARowSilenceAnAddress) {
  session.SetPassword("dogru");
  WireClient& c = NewClient();
  // 'A' accepted, 'R' rejected, '-' no answer.
  auto ask = [&](const char* password) {
    c.rejected = false;
    c.accepted = false;
    c.SendConnect("Tahminci", password);
    Settle();
    Frame();
    c.WaitFor([&] { return c.rejected || c.accepted; }, 50);
    return c.accepted ? 'A' : c.rejected ? 'R' : '-';
  };
  // The same wrong guess repeated within two seconds is one guess, as a client's repeats are.
  EXPECT_EQ(ask("a"), 'R');
  EXPECT_EQ(ask("a"), 'R');
  for (const char* guess : {"b", "c", "d"}) EXPECT_EQ(ask(guess), 'R');
  // The fifth different guess: rejected, and from now on not even answered.
  EXPECT_EQ(ask("e"), 'R');
  EXPECT_EQ(ask("dogru"), '-');
  EXPECT_EQ(ask("f"), '-');
  EXPECT_TRUE(session.peers.empty());
  // Half a minute later the address is heard again.
  Frame(kPasswordLockout);
  EXPECT_EQ(ask("dogru"), 'A');
  // Another address was never silenced.
  WireClient& other = Join("Baska", "dogru");
  EXPECT_TRUE(other.accepted);
}

// A relay on loopback: what reaches the host through it carries the relay's address and the
// client's relay id.
TEST_F(Room, RelayedClientsAreTheirOwnPeersAndNotBannedByAddress) {
  UdpSocket relay;
  ASSERT_TRUE(relay.Open(0, false));
  const Addr relayAddr = MakeAddr(kLoopbackIp, relay.LocalPort());
  session.HostSetRelay(relayAddr, 7);
  session.banned.push_back(kLoopbackIp);
  uint8_t buf[2048];
  Addr from;

  // Registration at once, then every two seconds.
  Frame();
  Settle();
  int n = RecvWait(relay, from, buf, sizeof buf, 500);
  ASSERT_EQ(n, kRelayHeader);
  EXPECT_EQ(0, std::memcmp(buf, "RL\x01\x07\x00\x00\x00", 7));
  for (int i = 0; i < 60; i++) Frame();
  Settle();
  EXPECT_EQ(relay.Recv(from, buf, sizeof buf), -1);
  for (int i = 0; i < 70; i++) Frame();
  Settle();
  EXPECT_EQ(RecvWait(relay, from, buf, sizeof buf, 500), kRelayHeader);

  // Two clients behind the relay, ids 42 and 43: two peers, neither refused by the ban.
  for (uint32_t k : {42u, 43u}) {
    MsgConnect m;
    std::snprintf(m.name, sizeof m.name, "Uzak%u", k);
    BufW w;
    WriteConnect(w, m);
    uint8_t framed[64];
    PutRelayHeader(framed, kRelayFromClient, k);
    std::memcpy(framed + kRelayHeader, w.data, static_cast<size_t>(w.len));
    relay.Send(host, framed, kRelayHeader + w.len);
    Settle();
    Frame();
    Settle();
    // The join's chat line to everybody goes out first, then the accept, each framed for
    // its client.
    do {
      n = RecvWait(relay, from, buf, sizeof buf, 500);
      ASSERT_GT(n, kRelayHeader + kHeaderSize);
      EXPECT_EQ(buf[2], kRelayToClient);
    } while (buf[kRelayHeader + 5] != kMsgAccept);
    EXPECT_EQ(buf[3], k);
    EXPECT_EQ(n, kRelayHeader + kSizeAccept);
  }
  ASSERT_EQ(session.peers.size(), 2u);
  EXPECT_EQ(session.peers[0].addr.relayId, 42u);
  EXPECT_EQ(session.peers[0].addr.via, 4);
  EXPECT_EQ(session.peers[1].addr.relayId, 43u);

  // Banning a relayed client does not ban the relay's address.
  const size_t bans = session.banned.size();
  EXPECT_TRUE(session.HostKick(world, session.peers[0].pid, true));
  EXPECT_EQ(session.banned.size(), bans);
}

// ---- Playing -------------------------------------------------------------------------------

TEST_F(Room, InputsFollowTheirSequenceAndMeasureThePing) {
  WireClient& c = Join("Ali");
  ASSERT_TRUE(c.accepted);
  Player& p = world.players[c.accept.id];
  auto send = [&](uint16_t seq, uint32_t t, uint16_t held, float yaw = 0.5f) {
    SendRawInput(c, seq, t, held, yaw);
    Settle();
    Frame();
  };

  // Half the sequence space at a time, up to its end.
  for (uint16_t seq : {30000, 60000, 65535}) send(seq, 0, 0);
  EXPECT_EQ(p.lastInputSeq, 65535);
  send(0, 0, 0);  // wrapped: newer
  EXPECT_EQ(p.lastInputSeq, 0);
  p.cmd.forward = 0;
  send(65534, 0, 0);  // older: ignored
  EXPECT_EQ(p.lastInputSeq, 0);
  EXPECT_EQ(p.cmd.forward, 0);
  send(0, 0, 0);  // the same again is taken again
  EXPECT_EQ(p.cmd.forward, 1);
  p.cmd.forward = 0;
  send(1, 0, 0, std::numeric_limits<float>::quiet_NaN());  // not a number: dropped whole
  EXPECT_EQ(p.lastInputSeq, 0);
  EXPECT_EQ(p.cmd.forward, 0);

  // Round trips from the host time the client echoes, less the time it held it. The frame
  // after the send moves the clock by 1/60 s, which the expected values include.
  struct Case {
    int64_t ageMs;  // how old the echoed host time is when the input is read
    uint16_t held;
    int ping;  // -1: unchanged
  };
  const Case cases[] = {
      {100, 20, (80 + 2) / 4}, {1016, 0, (1016 + 2) / 4}, {1500, 0, 255},
      {2500, 0, -1},           {-50, 0, -1},             {10, 65000, -1},
  };
  uint16_t seq = 10;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ageMs);
    p.ping = 77;
    const uint32_t t = HostTimeMs(Now() + 1.0 / 60) - static_cast<uint32_t>(k.ageMs);
    send(seq++, t, k.held);
    EXPECT_EQ(p.ping, k.ping < 0 ? 77 : k.ping);
  }
  // Times the client chose at the edges of 32 bits: no overflow (the sanitizer would say).
  for (uint32_t t : {0x80000000u, 0x7FFFFFFFu, 0xFFFFFFFFu, HostTimeMs(Now()) + 0x80000000u}) send(seq++, t, 65000);
  EXPECT_EQ(session.peers.size(), 1u);
}

TEST_F(Room, ChatIsPacedRepeatedAndKeptToTheTeam) {
  WireClient& a = Join("Ayse");
  WireClient& b = Join("Bora");
  ASSERT_TRUE(a.accepted && b.accepted);
  // Put them on different teams, the host on Ayse's.
  world.players[a.accept.id].team = 0;
  world.players[b.accept.id].team = 1;
  world.players[world.localId].team = 0;
  for (int i = 0; i < 40; i++) Frame();  // older chat lines of the joins are done
  a.chats.clear();
  b.chats.clear();

  // Inputs keep both clients from timing out while the clock jumps.
  auto say = [&](WireClient& c, const std::string& text, bool team, double after) {
    Frame(after);
    a.SendInput(InputCmd{});
    b.SendInput(InputCmd{});
    c.SendChat(text, team);
    Settle();
    Frame(0.001);
  };
  say(a, "merhaba", false, 1.0);
  say(a, "cok hizli", false, 0.3);  // 0.3 s after the last: dropped
  say(a, "biraz sonra", false, 0.1);  // 0.402 s after the accepted one: taken
  say(a, "takim icin", true, 0.5);
  for (int i = 0; i < 40; i++) Frame();  // the repeats at 0.12 and 0.35 s
  Settle();
  a.Pump();
  b.Pump();

  // Each accepted line three times with one sequence number; the duplicate the client
  // sends is swallowed by the pace.
  EXPECT_EQ(b.ChatCount("merhaba"), 3);
  EXPECT_EQ(b.ChatCount("cok hizli"), 0);
  EXPECT_EQ(b.ChatCount("biraz sonra"), 3);
  EXPECT_EQ(b.ChatCount("takim icin"), 0);  // other team
  EXPECT_EQ(a.ChatCount("takim icin"), 3);
  uint16_t seq = 0;
  for (const MsgChat& m : b.chats)
    if (m.text == "merhaba") {
      if (!seq) seq = m.seq;
      EXPECT_EQ(m.seq, seq);
      EXPECT_EQ(m.from, a.accept.id);
    }
  // The host's own log has every line, the team line marked.
  ASSERT_GE(session.chat.size(), 3u);
  EXPECT_EQ(session.chat.back().text, "takim icin");
  EXPECT_TRUE(session.chat.back().teamOnly);
  EXPECT_EQ(session.chat.back().name, "Ayse");

  // Outside team deathmatch a team line goes to everybody.
  world.cfg.mode = kModeFfa;
  say(b, "herkese", true, 1.0);
  for (int i = 0; i < 40; i++) Frame();
  Settle();
  a.Pump();
  EXPECT_EQ(a.ChatCount("herkese"), 3);
  EXPECT_FALSE(session.chat.back().teamOnly);
}

TEST_F(Room, KickAndBan) {
  WireClient& a = Join("Ayse");
  WireClient& b = Join("Bora");
  ASSERT_TRUE(a.accepted && b.accepted);
  int bot = -1;
  for (const Player& p : world.players)
    if (p.active && p.bot) bot = p.id;
  ASSERT_GE(bot, 0);
  const uint64_t sent = session.hostStats.datagramsOut;
  EXPECT_FALSE(session.HostKick(world, bot, false));
  EXPECT_FALSE(session.HostKick(world, world.localId, true));
  EXPECT_FALSE(session.HostKick(world, 40, false));
  EXPECT_EQ(session.hostStats.datagramsOut, sent);

  EXPECT_TRUE(session.HostKick(world, a.accept.id, false));
  EXPECT_TRUE(a.WaitFor([&] { return a.kickCount == 4; }, 1000));
  EXPECT_EQ(a.kick.banned, 0);
  EXPECT_STREQ(a.kick.text, "Odadan atıldın");
  EXPECT_TRUE(Logged("[net] Ayse atildi"));
  EXPECT_TRUE(b.WaitFor([&] { return b.ChatCount("Ayse odadan atıldı") >= 1; }, 1000));
  EXPECT_TRUE(session.banned.empty());

  EXPECT_TRUE(session.HostKick(world, b.accept.id, true));
  EXPECT_TRUE(b.WaitFor([&] { return b.kickCount == 4; }, 1000));
  EXPECT_EQ(b.kick.banned, 1);
  EXPECT_STREQ(b.kick.text, "Odadan yasaklandın");
  EXPECT_TRUE(Logged("[net] Bora yasaklandi"));
  EXPECT_EQ(session.banned, std::vector<uint32_t>{kLoopbackIp});
  EXPECT_EQ(session.chat.back().text, "Bora odadan yasaklandı");
  EXPECT_TRUE(session.peers.empty());

  // A kicked player may come back; a banned address may not.
  WireClient& again = Join("Ayse");
  EXPECT_TRUE(again.rejected);
  EXPECT_EQ(again.reject.reason, kRejectBanned);
}

TEST_F(Room, StoppingTheRoomTellsEveryPeerThreeTimes) {
  WireClient& a = Join("A");
  WireClient& b = Join("B");
  WireClient& c = Join("C");
  ASSERT_TRUE(a.accepted && b.accepted && c.accepted);
  session.StopHost(world);
  for (WireClient* x : {&a, &b, &c}) EXPECT_TRUE(x->WaitFor([&] { return x->closedCount == 3; }, 1000));
  Settle();
  int closes = 0;
  for (WireClient* x : {&a, &b, &c}) {
    x->Pump();
    closes += x->closedCount;
  }
  EXPECT_EQ(closes, 9);
  EXPECT_EQ(world.CountHumans(), 1);  // the host alone, with its bots
  EXPECT_EQ(world.CountTeam(0, false) + world.CountTeam(1, false), 6);
  EXPECT_FALSE(session.hostSock.IsOpen());
}

TEST_F(Room, ASilentPeerTimesOutAndIsToldItIsGoneWhenItSpeaksAgain) {
  WireClient& quiet = Join("Sessiz");
  WireClient& other = Join("Konuskan");
  ASSERT_TRUE(quiet.accepted && other.accepted);
  // Six seconds of frames: the other client keeps talking, the quiet one does not.
  for (int i = 0; i < 6 * 60 + 5; i++) {
    if (i % 10 == 0) SendRawInput(other, static_cast<uint16_t>(i + 1), 0, 0);
    Settle();
    Frame();
  }
  ASSERT_EQ(session.peers.size(), 1u);
  EXPECT_TRUE(Logged("[net] Sessiz zaman asimi"));
  EXPECT_TRUE(other.WaitFor([&] { return other.ChatCount("Sessiz bağlantısı koptu") >= 1; }, 1000));
  EXPECT_EQ(world.CountHumans(), 2);

  // It speaks again: "Bağlantı kayboldu", at most twice a second however often it asks.
  for (int i = 0; i < 3; i++) SendRawInput(quiet, static_cast<uint16_t>(900 + i), 0, 0);
  Settle();
  Frame(0.01);
  Frame(0.01);
  SendRawInput(quiet, 903, 0, 0);
  Settle();
  Frame(0.6);
  EXPECT_TRUE(quiet.WaitFor([&] { return quiet.kickCount == 2; }, 500));
  quiet.WaitFor([] { return false; }, 20);
  EXPECT_EQ(quiet.kickCount, 2);
  EXPECT_STREQ(quiet.kick.text, "Bağlantı kayboldu");
  EXPECT_EQ(quiet.kick.banned, 0);
}

// ---- The stream ----------------------------------------------------------------------------

// Snapshots over ten simulated seconds of a 60 Hz loop whose frames jitter: the rate holds
// at 30 a second (20 with more than twelve peers) because the timer advances by the interval.
TEST_F(Room, SnapshotRateHoldsOverTenSeconds) {
  auto run = [&](double seconds) {
    for (auto& c : clients) c->snapTimes.clear();
    const uint32_t from = HostTimeMs(Now());
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames; i++) {
      Frame(i % 2 ? 1.0 / 60 + 0.003 : 1.0 / 60 - 0.003);
      if (i % 15 == 0)
        for (auto& c : clients) c->SendInput(InputCmd{});
      Settle();
      for (auto& c : clients) c->Pump();
    }
    const uint32_t to = HostTimeMs(Now());
    std::vector<int> counts;
    for (auto& c : clients) {
      c->WaitFor([] { return false; }, 5);
      int n = 0;
      for (uint32_t t : c->snapTimes) n += t > from && t <= to ? 1 : 0;
      counts.push_back(n);
    }
    return counts;
  };
  WireClient& first = Join("Bir");
  Prove(first);
  for (int n : run(10)) EXPECT_NEAR(n, 300, 1);

  for (int i = 2; i <= 13; i++) Prove(Join(("Oyuncu" + std::to_string(i)).c_str()));
  ASSERT_EQ(session.peers.size(), 13u);
  for (int n : run(10)) EXPECT_NEAR(n, 200, 1);

  clients.back()->SendLeave();
  Settle();
  Frame();
  ASSERT_EQ(session.peers.size(), 12u);
  clients.pop_back();
  for (int n : run(10)) EXPECT_NEAR(n, 300, 1);
}

// Until a new address echoes a host time it was sent, it may be forged: two snapshots a
// second, no roster, no items, whatever else it sends.
TEST_F(Room, AnUnprovenAddressGetsTwoSnapshotsASecond) {
  WireClient& c = Join("Yeni");
  ASSERT_TRUE(c.accepted);
  c.echo = false;
  for (int i = 0; i < 4 * 60; i++) {
    Frame();
    if (i % 10 == 0) c.SendInput(InputCmd{});  // inputs without a host time
    Settle();
    c.Pump();
  }
  EXPECT_GE(c.snapshots, 8);
  EXPECT_LE(c.snapshots, 9);
  EXPECT_EQ(c.rosters, 0);
  EXPECT_EQ(c.unreadable, 0);
  ASSERT_NE(PeerOf(c), nullptr);
  EXPECT_FALSE(PeerOf(c)->verified);

  // A host time it was never sent does not count either.
  SendRawInput(c, 500, c.snapTime + 1, 0);
  Settle();
  Frame();
  EXPECT_FALSE(PeerOf(c)->verified);

  // The real one does: the roster comes at once and the full stream follows.
  c.echo = true;
  c.SendInput(InputCmd{});
  Settle();
  Frame();
  EXPECT_TRUE(PeerOf(c)->verified);
  EXPECT_TRUE(c.WaitFor([&] { return c.rosters >= 1; }, 500));
  const int before = c.snapshots;
  for (int i = 0; i < 60; i++) {
    Frame();
    Settle();
    c.Pump();
  }
  EXPECT_NEAR(c.snapshots - before, 30, 1);
}

TEST_F(Room, RosterComesInBurstsAfterAChangeAndEverySecond) {
  WireClient& c = Join("Ali");
  Prove(c);
  for (int i = 0; i < 120; i++) Frame();  // the join's burst is over
  Settle();
  c.Pump();
  auto rostersOver = [&](double seconds) {
    const int before = c.rosters;
    for (int i = 0; i < static_cast<int>(seconds * 60); i++) {
      Frame();
      Settle();
      c.Pump();
    }
    return c.rosters - before;
  };
  EXPECT_NEAR(rostersOver(3), 3, 1);
  // A new name is noticed within a quarter second and sent three times, 0.12 s apart (a
  // refresh may fall in the same stretch).
  std::strcpy(world.players[world.localId].name, "Ev Sahibi");
  const int burst = rostersOver(0.6);
  EXPECT_GE(burst, 3);
  EXPECT_LE(burst, 4);
  EXPECT_EQ(c.roster.hostId, world.localId);
  EXPECT_EQ(c.roster.locked, 0);
  bool found = false;
  for (int i = 0; i < c.roster.count; i++)
    found = found || std::strcmp(c.roster.entries[i].name, "Ev Sahibi") == 0;
  EXPECT_TRUE(found);
  // A new ping alone changes nothing until the next refresh.
  world.players[c.accept.id].ping = 200;
  EXPECT_LE(rostersOver(0.5), 1);
}

TEST_F(Room, BattleRoyaleStreamsTheWorldWithEachSnapshotAndItemsFourTimesASecond) {
  StartWorld(kModeBr, 4);
  WireClient& c = Join("Pilot");
  Prove(c);
  const int snaps = c.snapshots, worlds = c.worlds, items = c.items;
  for (int i = 0; i < 120; i++) {
    Frame();
    world.Update(kTickDt);
    if (i % 15 == 0) c.SendInput(InputCmd{});
    Settle();
    c.Pump();
  }
  EXPECT_NEAR(c.snapshots - snaps, 60, 1);
  EXPECT_EQ(c.worlds - worlds, c.snapshots - snaps);
  EXPECT_NEAR(c.items - items, 8, 1);
  EXPECT_EQ(c.unreadable, 0);
  EXPECT_EQ(c.worldState.brSeed, world.brSeed);
  EXPECT_EQ(c.itemsMsg.lootCount, world.loot.size());
}

// ---- Hole punching -------------------------------------------------------------------------

TEST_F(Room, PunchProbesStayWithinThePortRange) {
  struct Case {
    uint16_t port;
    int probes;
  };
  // Four to the port, then six either side, none past 65535 or below 1.
  const Case cases[] = {{40000, 16}, {65533, 12}, {65535, 10}, {3, 12}, {1, 10}};
  for (const Case& k : cases) {
    const uint64_t before = session.hostStats.datagramsOut;
    session.HostPunch(MakeAddr(kLoopbackIp, k.port));
    EXPECT_EQ(session.hostStats.datagramsOut - before, static_cast<uint64_t>(k.probes)) << k.port;
  }
  // They arrive: four at the port itself, one at the port next to it.
  UdpSocket s;
  ASSERT_TRUE(s.Open(0, false));
  const uint16_t p = s.LocalPort();
  session.HostPunch(MakeAddr(kLoopbackIp, p));
  session.HostPunch(MakeAddr(kLoopbackIp, static_cast<uint16_t>(p - 1)));
  uint8_t buf[64];
  Addr from;
  int got = 0;
  while (RecvWait(s, from, buf, sizeof buf, 200) == 4) {
    EXPECT_EQ(0, std::memcmp(buf, "PNCH", 4));
    got++;
  }
  EXPECT_EQ(got, 5);
}

}  // namespace
