// Benchmarks of the transport and the wire format: building and reading messages, the
// quantisations, a loopback round trip through UdpSocket, and the impairment line.
#include <benchmark/benchmark.h>

#include <cmath>

#include "net/impair.h"
#include "net/netsock.h"
#include "net/wire.h"

namespace {

void BM_WriteReadInput(benchmark::State& state) {
  MsgInput in;
  in.cmd.seq = 9;
  in.cmd.forward = 0.7f;
  in.cmd.yaw = 1.2f;
  for (auto _ : state) {
    // A fresh writer is made each iteration, and seq changes every pass, so each message written
    // differs.
    BufW w;
    WriteInput(w, in);
    BufR r(w.data, w.len);
    uint8_t type;
    MsgInput out;
    // ReadInput runs only if the header check passes; the type it reads is not used.
    bool ok = CheckHeader(r, type) && ReadInput(r, out);
    benchmark::DoNotOptimize(ok);
    in.cmd.seq++;
  }
}
BENCHMARK(BM_WriteReadInput);

void BM_ReadChat(benchmark::State& state) {
  MsgChat c;
  c.text = std::string(100, 'a');
  // Written once outside the loop, so only the header check and the read of the 100-byte text are
  // timed.
  BufW w;
  WriteChat(w, c);
  for (auto _ : state) {
    BufR r(w.data, w.len);
    uint8_t type;
    MsgChat out;
    bool ok = CheckHeader(r, type) && ReadChat(r, out);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_ReadChat);

// One snapshot's worth of quantisations: 32 players' positions, yaw and pitch.
void BM_QuantisePlayers(benchmark::State& state) {
  float v = 0.1f;
  for (auto _ : state) {
    int sum = 0;
    // Five quantisations per player, 160 per iteration; v grows each iteration, so the inputs
    // never stay constant.
    for (int p = 0; p < 32; p++) {
      sum += QuantPos(v * p) + QuantPos(-v * p) + QuantPos(v);
      sum += QuantYaw(v * p * 7) + QuantPitch(v);
    }
    benchmark::DoNotOptimize(sum);
    v += 0.001f;
  }
}
BENCHMARK(BM_QuantisePlayers);

void BM_LoopbackRoundTrip(benchmark::State& state) {
  UdpSocket a, b;
  if (!a.Open(0, false) || !b.Open(0, false)) {
    state.SkipWithError("no sockets");
    return;
  }
  // b was opened on port 0, so its actual port is read back for the destination.
  const Addr toB = MakeAddr(kLoopbackIp, b.LocalPort());
  uint8_t msg[1088] = {};  // the largest snapshot
  uint8_t buf[2048];
  for (auto _ : state) {
    a.Send(toB, msg, sizeof msg);
    Addr from;
    int n;
    // Spins without sleeping until a datagram arrives; b echoes back exactly the n bytes it
    // received.
    while ((n = b.Recv(from, buf, sizeof buf)) < 0) {
    }
    b.Send(from, buf, n);
    while (a.Recv(from, buf, sizeof buf) < 0) {
    }
  }
  // Two 1088-byte messages per round trip: 2176 bytes an iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * sizeof msg);
}
BENCHMARK(BM_LoopbackRoundTrip);

void BM_ImpairLine(benchmark::State& state) {
  NetImpair cfg;
  cfg.loss = 0.05f;
  cfg.delayMs = 30;
  cfg.jitterMs = 10;
  cfg.dup = 0.01f;
  ImpairLine line(cfg);
  uint8_t msg[200] = {};
  double now = 0;
  ImpairLine::Datagram d;
  for (auto _ : state) {
    line.Push(now, 1, 2, msg, sizeof msg);
    // Drained to empty each step, while the clock moves 1 ms per push.
    while (line.Pop(now, d)) {
    }
    now += 0.001;
  }
}
BENCHMARK(BM_ImpairLine);

}  // namespace
