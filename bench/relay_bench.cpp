// Benchmarks of the relay server: datagrams forwarded per CPU second by the rules alone (a
// room with 32 players, inputs up and snapshots down), and through real sockets on loopback
// (one client's bursts to one host, the system calls included).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "net/relay.h"

namespace {

RelayConfig BenchConfig() {
  RelayConfig c;
  c.secret = 1;
  // Rates out of the way: the benchmark measures forwarding, not dropping.
  c.clientRate = 1e9;
  c.clientBytes = 1e12;
  return c;
}

void BM_RelayRules(benchmark::State& state) {
  RelayServer relay(BenchConfig());
  uint64_t sent = 0;
  relay.sendHook = [&](const Addr&, const uint8_t*, int) { sent++; };
  const Addr host = MakeAddr(0x0A000001u, 27015);
  double now = 0;
  uint8_t reg[kRelayHeader];
  PutRelayHeader(reg, kRelayRegister, 77);
  relay.Handle(now, host, reg, kRelayHeader);
  std::vector<Addr> players;
  std::vector<uint32_t> ids;
  uint8_t buf[kRelayMaxDatagram];
  std::memset(buf, 0, sizeof buf);
  for (int i = 0; i < 32; i++) {
    players.push_back(MakeAddr(0x0B000000u + static_cast<uint32_t>(i), 40000));
    PutRelayHeader(buf, kRelayToRoom, 77);
    relay.Handle(now, players.back(), buf, 37);
    ids.push_back(relay.ClientId(players.back()));
  }
  // Each round: every player's 30-byte input up, a 900-byte snapshot down to each; the
  // host's keep-alive every 2 s.
  int round = 0;
  for (auto _ : state) {
    now += 1.0 / 60;
    if (++round % 120 == 0) relay.Handle(now, host, reg, kRelayHeader);
    for (int i = 0; i < 32; i++) {
      PutRelayHeader(buf, kRelayToRoom, 77);
      relay.Handle(now, players[i], buf, kRelayHeader + 30);
      PutRelayHeader(buf, kRelayToClient, ids[i]);
      relay.Handle(now, host, buf, kRelayHeader + 900);
    }
    relay.Tick(now);
  }
  state.SetItemsProcessed(static_cast<int64_t>(sent));
}
BENCHMARK(BM_RelayRules);

void BM_RelayLoopback(benchmark::State& state) {
  RelayConfig cfg = BenchConfig();
  cfg.port = 0;
  RelayServer relay(cfg);
  if (!relay.Start()) {
    state.SkipWithError("no loopback socket");
    return;
  }
  const Addr at = MakeAddr(kLoopbackIp, relay.Port());
  UdpSocket host, client;
  host.Open(0, false);
  client.Open(0, false);
  host.relay = at;
  host.relayOn = true;
  uint8_t reg[kRelayHeader];
  PutRelayHeader(reg, kRelayRegister, 77);
  host.Send(at, reg, kRelayHeader);
  double now = 0;
  relay.Pump(now);
  Addr toRoom = at;
  toRoom.relayId = 77;
  toRoom.via = kRelayToRoom;
  uint8_t payload[100] = {};
  uint8_t buf[2048];
  int64_t got = 0;
  for (auto _ : state) {
    for (int i = 0; i < 64; i++) client.Send(toRoom, payload, sizeof payload);
    relay.Pump(now);
    Addr from;
    while (host.Recv(from, buf, sizeof buf) >= 0) got++;
  }
  state.SetItemsProcessed(got);
}
BENCHMARK(BM_RelayLoopback);

}  // namespace
