// Benchmarks of the client side: one full snapshot (32 players, 12 events) read and applied
// into a replica World, with the own player reconciled against 12 inputs in flight (about
// 200 ms of round trip) and against the full 180; and the bytes a client receives per second
// in a 32-player match (an in-process host with 31 bots on Dust and one joined client over
// loopback, on a pinned clock).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "gfx/models.h"
#include "net/predict.h"
#include "net/session.h"
#include "net/state.h"

namespace {

const Addr kHost = MakeAddr(kLoopbackIp, 27015);

// A full match on Dust (team size 16: the host's player, the client's player and 30 bots)
// with 12 fresh events, and a client replica joined to it as player `me`.
struct Full {
  World host, replica;
  NetSession client;
  int me = -1;
  uint8_t buf[kSnapshotMax];
  int len = 0;
  uint32_t hostMs = 1000;

  Full() {
    LoadAllModels("no-models-folder");
    GameConfig cfg;
    cfg.teamSize = 16;
    host.Init(cfg, 0);
    host.localId = host.AddHuman("Host", 0);
    me = host.AddHuman("Ayse", 1);
    host.BalanceBots();
    for (int e = 0; e < 12; e++) host.PushEvent(kEvShot, 1, 1, 1, Vec3{1, 2, 3}, Vec3{4, 5, 6});
    MsgSnapshot s = SnapshotFor(host, hostMs);
    s.own = SnapOwnFor(host, me);
    BufW w;
    WriteSnapshot(w, s);
    std::memcpy(buf, w.data, static_cast<size_t>(w.len));
    len = w.len;

    // Joined as the accept would leave it, without a socket.
    replica.remote = true;
    GameConfig rc;
    MsgAccept a = AcceptFor(host, me);
    AcceptToConfig(a, rc);
    replica.Init(rc, a.brSeed);
    replica.localId = me;
    client.state = kClientConnected;
    client.serverKnown = true;
    client.server = kHost;
  }

  // The same snapshot with a newer host time, so it is applied rather than refused as stale.
  void Next() {
    hostMs += 33;
    std::memcpy(buf + 6, &hostMs, 4);  // little-endian machines only, as the benchmark runs
  }
};

void BM_ReadSnapshotFull(benchmark::State& state) {
  Full f;
  for (auto _ : state) {
    BufR r(f.buf, f.len);
    uint8_t type = 0;
    MsgSnapshot m;
    const bool ok = CheckHeader(r, type) && ReadSnapshot(r, m);
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.len);
}
BENCHMARK(BM_ReadSnapshotFull);

// Read and apply, with `range(0)` inputs waiting to be replayed.
void BM_ApplySnapshotFull(benchmark::State& state) {
  Full f;
  const int inFlight = static_cast<int>(state.range(0));
  double now = 1000;
  f.Next();
  f.client.ApplySnapshot(f.replica, f.buf, f.len, now);
  InputCmd walk;
  walk.forward = 1;
  for (auto _ : state) {
    state.PauseTiming();
    f.Next();
    now += 1.0 / 30;
    // Inputs the host has not run yet (its lastInputSeq stays 0).
    f.client.pending.clear();
    for (int i = 1; i <= inFlight; i++) {
      walk.seq = static_cast<uint16_t>(i);
      f.client.pending.push_back(walk);
    }
    state.ResumeTiming();
    const bool ok = f.client.ApplySnapshot(f.replica, f.buf, f.len, now);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["reconciles"] = static_cast<double>(f.client.clientStats.reconciles);
}
BENCHMARK(BM_ApplySnapshotFull)->Arg(0)->Arg(12)->Arg(180);

// Ten simulated seconds of a 32-player match seen by one client: bytes and datagrams
// received per second (game payload, without IP and UDP headers). Real sockets on loopback.
void BM_ReceivedPerSecond32Players(benchmark::State& state) {
  LoadAllModels("no-models-folder");
  double bytesPerS = 0, msgsPerS = 0;
  for (auto _ : state) {
    g_fakeClock = 5000;
    auto host = std::make_unique<World>();
    auto replica = std::make_unique<World>();
    NetSession hs, cs;
    GameConfig cfg;
    cfg.teamSize = 16;
    host->Init(cfg, 0);
    host->localId = host->AddHuman("Host", 0);
    host->BalanceBots();
    hs.port = 0;
    if (!hs.StartHost(*host)) {
      state.SkipWithError("no host socket");
      break;
    }
    const uint8_t skins[3] = {0, 1, 2};
    cs.Connect(MakeAddr(kLoopbackIp, hs.hostSock.LocalPort()), "Ayse", skins, 5, 4.0, nullptr, "");
    uint16_t seq = 0;
    uint64_t bytes0 = 0, msgs0 = 0;
    double t0 = -1;
    for (int frame = 0; frame < 60 * 12; frame++) {
      g_fakeClock += 1.0 / 60;
      hs.HostPump(*host, g_fakeClock);
      host->Update(1.0f / 60);
      cs.ClientPump(*replica, g_fakeClock);
      if (cs.state == kClientConnected) {
        InputCmd c;
        c.seq = ++seq;
        PredictLocal(*replica, c, g_fakeClock);
        cs.ClientSendInput(*replica, c);
        // Measured from two seconds after joining, once the roster burst is over.
        if (t0 < 0 && cs.haveSnap && frame > 120) {
          t0 = g_fakeClock;
          bytes0 = cs.clientStats.bytesIn;
          msgs0 = cs.clientStats.datagramsIn;
        }
      }
      // Loopback needs a moment between sending and reading.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    const double span = g_fakeClock - t0;
    if (t0 < 0 || span <= 0) {
      state.SkipWithError("client did not join");
      break;
    }
    bytesPerS = static_cast<double>(cs.clientStats.bytesIn - bytes0) / span;
    msgsPerS = static_cast<double>(cs.clientStats.datagramsIn - msgs0) / span;
    cs.ClientDisconnect();
    hs.StopHost(*host);
    g_fakeClock = -1;
  }
  state.counters["bytes_per_s"] = bytesPerS;
  state.counters["datagrams_per_s"] = msgsPerS;
}
BENCHMARK(BM_ReceivedPerSecond32Players)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
