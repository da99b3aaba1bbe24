// Tests of the lossy-network simulator: loss, delay, jitter, duplication and reordering on a
// seeded run over loopback, repeatability, the receive side, the process-wide default and
// the settings text.
#include "net/impair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "net/netsock.h"
#include "nettest.h"

namespace {

struct FakeClock {
  explicit FakeClock(double t) { g_fakeClock = t; }
  ~FakeClock() { g_fakeClock = -1.0; }
};

struct Arrival {
  int seq;
  int delayMs;
};

// Sends `count` numbered datagrams 1 ms apart on the game clock through a socket whose
// outgoing side is impaired with cfg, moves the clock on in 1 ms steps, and returns what
// arrived on a clean socket, in order, with each datagram's delay in whole milliseconds.
std::vector<Arrival> Pass(const NetImpair& cfg, int count, NetImpairStats* stats = nullptr) {
  FakeClock clock(100.0);
  UdpSocket a, b;
  EXPECT_TRUE(a.Open(0, false));
  EXPECT_TRUE(b.Open(0, false));
  a.SetImpair(cfg, NetImpair());
  const Addr toB = MakeAddr(kLoopbackIp, b.LocalPort());
  std::vector<Arrival> got;
  const int steps = count + 2000;
  for (int t = 0; t < steps; t++) {
    g_fakeClock = 100.0 + t / 1000.0;
    if (t < count) a.Send(toB, &t, sizeof t);
    a.Flush();
    // Loopback delivers at once; wait (in wall time) only for what the line let out.
    while (got.size() < a.ImpairOut()->Stats().out) {
      int seq = -1;
      Addr from;
      if (RecvWait(b, from, &seq, sizeof seq, 2000) != sizeof seq) {
        ADD_FAILURE() << "a released datagram did not arrive";
        return got;
      }
      got.push_back({seq, t - seq});
    }
  }
  if (stats) *stats = a.ImpairOut()->Stats();
  return got;
}

int Inversions(const std::vector<Arrival>& v) {
  int n = 0;
  for (size_t i = 1; i < v.size(); i++) n += v[i].seq < v[i - 1].seq ? 1 : 0;
  return n;
}

TEST(Impair, CleanLineDeliversEverythingInOrderAtOnce) {
  NetImpair cfg;
  cfg.delayMs = 0;
  cfg.loss = 0;
  cfg.dup = 1e-9f;  // active, but in effect nothing
  std::vector<Arrival> got = Pass(cfg, 300);
  ASSERT_EQ(got.size(), 300u);
  EXPECT_EQ(Inversions(got), 0);
  for (const Arrival& a : got) EXPECT_EQ(a.delayMs, 0);
}

TEST(Impair, LossStatistics) {
  NetImpair cfg;
  cfg.loss = 0.2f;
  cfg.seed = 7;
  NetImpairStats st;
  std::vector<Arrival> got = Pass(cfg, 2000, &st);
  // 2000 draws at 20 %: 400 expected, sd 18; the seeded run is fixed, the bounds are 4 sd.
  EXPECT_NEAR(static_cast<double>(st.dropped), 400.0, 72.0);
  EXPECT_EQ(got.size(), 2000u - st.dropped);
  EXPECT_EQ(st.in, 2000u);
  EXPECT_EQ(Inversions(got), 0) << "loss alone keeps the order";
  // Losses are spread out, not lumped at one end.
  int firstHalf = 0;
  for (const Arrival& a : got) firstHalf += a.seq < 1000 ? 1 : 0;
  EXPECT_NEAR(firstHalf, static_cast<int>(got.size()) / 2, 80);
}

TEST(Impair, DelayAndJitterStatistics) {
  NetImpair cfg;
  cfg.delayMs = 40;
  cfg.jitterMs = 10;
  cfg.seed = 3;
  std::vector<Arrival> got = Pass(cfg, 1000);
  ASSERT_EQ(got.size(), 1000u);
  double sum = 0;
  int lo = 1000, hi = 0;
  for (const Arrival& a : got) {
    sum += a.delayMs;
    lo = std::min(lo, a.delayMs);
    hi = std::max(hi, a.delayMs);
  }
  const double mean = sum / got.size();
  // Uniform 30..50 ms, seen in whole milliseconds (rounded up by the 1 ms steps).
  EXPECT_GE(lo, 30);
  EXPECT_LE(hi, 51);
  EXPECT_NEAR(mean, 40.5, 1.5);
  EXPECT_GT(hi - lo, 15) << "the jitter spreads the delays";
  EXPECT_GT(Inversions(got), 50) << "with 1 ms spacing and ±10 ms jitter datagrams overtake each other";

  NetImpair fixed;
  fixed.delayMs = 25;
  got = Pass(fixed, 200);
  ASSERT_EQ(got.size(), 200u);
  EXPECT_EQ(Inversions(got), 0);
  for (const Arrival& a : got) EXPECT_EQ(a.delayMs, 25);
}

TEST(Impair, DuplicationAndReordering) {
  NetImpair dup;
  dup.dup = 0.1f;
  dup.seed = 11;
  NetImpairStats st;
  std::vector<Arrival> got = Pass(dup, 2000, &st);
  EXPECT_NEAR(static_cast<double>(st.duplicated), 200.0, 60.0);
  EXPECT_EQ(got.size(), 2000u + st.duplicated);
  std::map<int, int> seen;
  for (const Arrival& a : got) seen[a.seq]++;
  EXPECT_EQ(seen.size(), 2000u) << "every datagram arrives";
  for (const auto& s : seen) EXPECT_LE(s.second, 2);

  NetImpair re;
  re.reorder = 0.1f;
  re.reorderMs = 30;
  re.seed = 5;
  got = Pass(re, 2000, &st);
  ASSERT_EQ(got.size(), 2000u);
  EXPECT_NEAR(static_cast<double>(st.reordered), 200.0, 60.0);
  int late = 0;
  for (const Arrival& a : got) late += a.delayMs == 30 ? 1 : 0;
  EXPECT_EQ(late, static_cast<int>(st.reordered));
  EXPECT_GE(Inversions(got), late * 9 / 10) << "each held datagram is passed by the ones after it";
}

TEST(Impair, SameSeedSameRun) {
  NetImpair cfg;
  cfg.loss = 0.15f;
  cfg.dup = 0.05f;
  cfg.delayMs = 20;
  cfg.jitterMs = 15;
  cfg.reorder = 0.05f;
  cfg.seed = 42;
  auto key = [](const std::vector<Arrival>& v) {
    std::vector<int> k;
    for (const Arrival& a : v) k.push_back(a.seq * 1000 + a.delayMs);
    return k;
  };
  std::vector<int> one = key(Pass(cfg, 500)), two = key(Pass(cfg, 500));
  cfg.seed = 43;
  std::vector<int> other = key(Pass(cfg, 500));
  EXPECT_EQ(one, two);
  EXPECT_NE(one, other);
}

TEST(Impair, ReceiveSide) {
  FakeClock clock(10.0);
  UdpSocket a, b;
  ASSERT_TRUE(a.Open(0, false));
  ASSERT_TRUE(b.Open(0, false));
  NetImpair in;
  in.delayMs = 50;
  b.SetImpair(NetImpair(), in);
  const Addr toB = MakeAddr(kLoopbackIp, b.LocalPort());
  const char msg[] = "selam";
  a.Send(toB, msg, 5);
  SleepMs(20);  // wall time: the datagram is in b's system buffer by now
  char buf[16];
  Addr from;
  EXPECT_EQ(b.Recv(from, buf, sizeof buf), -1) << "held until the game clock moves on";
  g_fakeClock = 10.049;
  EXPECT_EQ(b.Recv(from, buf, sizeof buf), -1);
  g_fakeClock = 10.050;
  ASSERT_EQ(b.Recv(from, buf, sizeof buf), 5);
  EXPECT_EQ(std::memcmp(buf, msg, 5), 0);
  EXPECT_EQ(from.port, a.LocalPort());
  // A held datagram longer than the caller's buffer is reported, not cut.
  std::vector<char> big(700, 'x');
  a.Send(toB, big.data(), 700);
  SleepMs(20);
  g_fakeClock = 11.0;
  EXPECT_EQ(b.Recv(from, buf, sizeof buf), -1);  // enters the line now, due at 11.05
  g_fakeClock = 11.1;
  EXPECT_EQ(b.Recv(from, buf, sizeof buf), -2);
  EXPECT_EQ(b.truncated, 1u);

  NetImpair cut;
  cut.loss = 1;
  b.SetImpair(NetImpair(), cut);
  a.Send(toB, msg, 5);
  EXPECT_EQ(RecvWait(b, from, buf, sizeof buf, 100), -1) << "everything lost";
  EXPECT_EQ(b.ImpairIn()->Stats().dropped, 1u);
  b.ClearImpair();
  a.Send(toB, msg, 5);
  EXPECT_EQ(RecvWait(b, from, buf, sizeof buf, 1000), 5);
}

// Real time: a delayed datagram never shows up before its delay.
TEST(Impair, WallClockDelay) {
  UdpSocket a, b;
  ASSERT_TRUE(a.Open(0, false));
  ASSERT_TRUE(b.Open(0, false));
  NetImpair cfg;
  cfg.delayMs = 30;
  a.SetImpair(cfg, cfg);  // both ways: 30 ms out of a, 30 ms into a
  const double t0 = WallSeconds();
  a.Send(MakeAddr(kLoopbackIp, b.LocalPort()), "x", 1);
  char buf[4];
  Addr from;
  int n = -1;
  while (n < 0 && WallSeconds() - t0 < 2) {
    a.Flush();
    n = b.Recv(from, buf, sizeof buf);
    SleepMs(1);
  }
  ASSERT_EQ(n, 1);
  EXPECT_GE(WallSeconds() - t0, 0.029);
}

TEST(Impair, ProcessWideDefault) {
  NetImpair out;
  out.loss = 1;
  NetImpairSetDefault(out, NetImpair());
  UdpSocket a, b;
  ASSERT_TRUE(a.Open(0, false));
  NetImpairSetDefault(NetImpair(), NetImpair());
  ASSERT_TRUE(b.Open(0, false));
  ASSERT_NE(a.ImpairOut(), nullptr);
  EXPECT_EQ(a.ImpairIn(), nullptr);
  EXPECT_EQ(b.ImpairOut(), nullptr);
  EXPECT_EQ(a.Send(MakeAddr(kLoopbackIp, b.LocalPort()), "x", 1), 1) << "a lost datagram counts as sent";
  char buf[4];
  Addr from;
  EXPECT_EQ(RecvWait(b, from, buf, sizeof buf, 100), -1);

  // Sockets opened under one default differ from each other but repeat from run to run.
  NetImpair o, i, o2, i2;
  out.seed = 9;
  NetImpairSetDefault(out, out);
  ASSERT_TRUE(NetImpairNextDefault(o, i));
  ASSERT_TRUE(NetImpairNextDefault(o2, i2));
  EXPECT_NE(o.seed, o2.seed);
  EXPECT_NE(o.seed, i.seed);
  NetImpairSetDefault(out, out);
  NetImpair again, againIn;
  ASSERT_TRUE(NetImpairNextDefault(again, againIn));
  EXPECT_EQ(again.seed, o.seed);
  NetImpairSetDefault(NetImpair(), NetImpair());
  EXPECT_FALSE(NetImpairNextDefault(o, i));
}

TEST(Impair, ParseTable) {
  struct Case {
    const char* text;
    bool ok;
    float loss, delay, jitter, dup, reorder;
    uint32_t seed;
  } cases[] = {
      {"loss=0.1,delay=40,jitter=10,seed=7", true, 0.1f, 40, 10, 0, 0, 7},
      {"loss=5%,dup=1%,reorder=0.5", true, 0.05f, 0, 0, 0.01f, 0.5f, 1},
      {"", true, 0, 0, 0, 0, 0, 1},
      {"delay=50,", true, 0, 50, 0, 0, 0, 1},
      {"loss=1.5", false, 0, 0, 0, 0, 0, 0},
      {"loss=-0.1", false, 0, 0, 0, 0, 0, 0},
      {"loss=abc", false, 0, 0, 0, 0, 0, 0},
      {"delay=nan", false, 0, 0, 0, 0, 0, 0},
      {"speed=3", false, 0, 0, 0, 0, 0, 0},
      {"loss", false, 0, 0, 0, 0, 0, 0},
      {"seed=-1", false, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    NetImpair got;
    EXPECT_EQ(ParseNetImpair(c.text, got), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_FLOAT_EQ(got.loss, c.loss) << c.text;
    EXPECT_FLOAT_EQ(got.delayMs, c.delay) << c.text;
    EXPECT_FLOAT_EQ(got.jitterMs, c.jitter) << c.text;
    EXPECT_FLOAT_EQ(got.dup, c.dup) << c.text;
    EXPECT_FLOAT_EQ(got.reorder, c.reorder) << c.text;
    EXPECT_EQ(got.seed, c.seed) << c.text;
  }
}

}  // namespace
