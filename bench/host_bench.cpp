// Benchmarks of hosting a room: the state messages built and read, one frame of a dedicated
// host with 31 bots and a connected client (in-process, split into the session's pump and
// the match's step), and the dedicated host program itself: its whole-process CPU time and
// the bytes it sends to one client while 31 bots and that client play on Dust at 60 Hz.
//
// The program run needs loopback only; as root it gets a network namespace of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../tests/wireclient.h"
#include "gfx/models.h"
#include "host/room.h"
#include "net/session.h"
#include "net/state.h"

namespace {

// A World of 32 players on Dust (team size 16): the host's own player or, for the
// dedicated host, 32 bots of which one makes room for the client.
void FullDust(World& w, bool hostPlayer) {
  LoadAllModels("no-models-folder");
  GameConfig cfg;
  cfg.teamSize = 16;
  w.Init(cfg, 0);
  w.localId = hostPlayer ? w.AddHuman("Host", 0) : -1;
  w.BalanceBots();
}

void BM_WriteSnapshot32Players12Events(benchmark::State& state) {
  World w;
  FullDust(w, true);
  for (int e = 0; e < 12; e++) w.PushEvent(kEvShot, 1, 1, 1, Vec3{1, 2, 3}, Vec3{4, 5, 6});
  for (auto _ : state) {
    MsgSnapshot s = SnapshotFor(w, 1234);
    s.own = SnapOwnFor(w, 3);
    BufW b;
    WriteSnapshot(b, s);
    benchmark::DoNotOptimize(b.len);
  }
}
BENCHMARK(BM_WriteSnapshot32Players12Events);

void BM_ReadSnapshot32Players12Events(benchmark::State& state) {
  World w;
  FullDust(w, true);
  for (int e = 0; e < 12; e++) w.PushEvent(kEvShot, 1, 1, 1, Vec3{1, 2, 3}, Vec3{4, 5, 6});
  MsgSnapshot s = SnapshotFor(w, 1234);
  s.own = SnapOwnFor(w, 3);
  BufW b;
  WriteSnapshot(b, s);
  for (auto _ : state) {
    BufR r(b.data, b.len);
    uint8_t type;
    MsgSnapshot m;
    const bool ok = CheckHeader(r, type) && ReadSnapshot(r, m);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_ReadSnapshot32Players12Events);

// One 60 Hz frame of the dedicated host with 31 bots and one client that plays: arg 0 the
// whole frame (pump and step), 1 the session's pump alone, 2 the match's step alone. Times
// 60 is the CPU per second of play. Bots only stand until their decisions land; the figure
// is for standing bots.
void BM_DedicatedHostFrame(benchmark::State& state) {
  const int part = static_cast<int>(state.range(0));
  g_fakeClock = 1000;
  HostOptions o;
  o.port = 0;
  o.cfg.teamSize = 16;
  DedicatedHost host(o);
  if (!host.Start()) {
    state.SkipWithError("no room");
    return;
  }
  WireClient c;
  c.Open(MakeAddr(kLoopbackIp, host.session().hostSock.LocalPort()));
  c.SendConnect("Bench");
  for (int i = 0; i < 200 && !(c.accepted && !host.session().peers.empty() && host.session().peers[0].verified); i++) {
    WireClient::Sleep(2);
    g_fakeClock += 1.0 / 60;
    host.Frame(g_fakeClock);
    WireClient::Sleep(2);
    c.Pump();
    if (c.haveSnap) c.SendInput(InputCmd{});
  }
  if (host.session().peers.empty() || !host.session().peers[0].verified) {
    state.SkipWithError("the client did not get in");
    return;
  }
  World& w = host.world();
  InputCmd cmd;
  cmd.forward = 1;
  for (auto _ : state) {
    g_fakeClock += 1.0 / 60;
    if (part == 0) host.Frame(g_fakeClock);
    if (part == 1) host.session().HostPump(w, g_fakeClock);
    if (part == 2) w.Update(kTickDt);
    state.PauseTiming();
    cmd.yaw += 0.01f;
    c.SendInput(cmd);
    c.Pump();
    state.ResumeTiming();
  }
  host.Stop();
  g_fakeClock = -1;
}
BENCHMARK(BM_DedicatedHostFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// ---- The program ------------------------------------------------------------------------

bool LoopbackUp() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  ifreq req;
  std::memset(&req, 0, sizeof req);
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(s, SIOCGIFFLAGS, &req) == 0;
  req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
  ok = ok && ioctl(s, SIOCSIFFLAGS, &req) == 0;
  close(s);
  return ok;
}

// CPU seconds a process has used: the run time the scheduler counted for each of its
// threads (nanoseconds), or its user and system ticks where that is not told.
double ProcessCpu(pid_t pid) {
  namespace fs = std::filesystem;
  double total = 0;
  bool any = false;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream f(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (f >> ns) {
      total += ns * 1e-9;
      any = true;
    }
  }
  if (any) return total;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; i++) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

// kestrune-host with 31 bots and this client on Dust. Counters: the host process's CPU
// milliseconds per second, the bytes per second it sent to the client (UDP payload, and with
// 28 bytes of IPv4 and UDP headers per datagram), the snapshots per second received.
void BM_DedicatedHostProgram(benchmark::State& state) {
  const double warm = 3, window = 10;
  double cpuRate = 0, payloadRate = 0, wireRate = 0, snapRate = 0;
  std::string error;
  // The client lives on this thread; with root the thread and the program share a fresh
  // network namespace with loopback alone.
  std::thread t([&] {
    const bool own = geteuid() == 0;
    if (own && (unshare(CLONE_NEWNET) != 0 || !LoopbackUp())) {
      error = "no network namespace";
      return;
    }
    uint16_t port = 27015;
    if (!own) {
      UdpSocket probe;
      probe.Open(0, false);
      port = probe.LocalPort();
    }
    const std::string portText = std::to_string(port);
    const char* argv[] = {KES_HOST_EXE, "--port", portText.c_str(), "--team-size", "16", "--map", "dust", nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execv(argv[0], const_cast<char* const*>(argv));
      _exit(127);
    }
    WireClient c;
    c.Open(MakeAddr(kLoopbackIp, port));
    // The program builds its match first; ask until it answers.
    for (int i = 0; i < 100 && !c.accepted; i++) c.Join("Bench", "", 300);
    if (!c.accepted) {
      error = "kestrune-host did not answer";
    } else {
      InputCmd cmd;
      cmd.forward = 1;
      auto play = [&](double seconds) {
        const double end = WireClient::Wall() + seconds;
        double next = WireClient::Wall();
        while (WireClient::Wall() < end) {
          cmd.yaw += 0.01f;
          c.SendInput(cmd);
          c.Pump();
          next += 1.0 / 60;
          const double wait = next - WireClient::Wall();
          if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
      };
      play(warm);
      const double cpu0 = ProcessCpu(pid), t0 = WireClient::Wall();
      const uint64_t bytes0 = c.bytesIn, dgrams0 = c.datagramsIn;
      const int snaps0 = c.snapshots;
      play(window);
      const double span = WireClient::Wall() - t0;
      cpuRate = (ProcessCpu(pid) - cpu0) / span * 1000;
      payloadRate = static_cast<double>(c.bytesIn - bytes0) / span;
      wireRate = static_cast<double>(c.bytesIn - bytes0 + 28 * (c.datagramsIn - dgrams0)) / span;
      snapRate = (c.snapshots - snaps0) / span;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  });
  t.join();
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
  }
  state.counters["host_cpu_ms_per_s"] = cpuRate;
  state.counters["to_client_bytes_per_s"] = payloadRate;
  state.counters["with_headers_bytes_per_s"] = wireRate;
  state.counters["snapshots_per_s"] = snapRate;
  double load[3] = {};
  if (getloadavg(load, 3) > 0) state.counters["machine_load_1min"] = load[0];
}
BENCHMARK(BM_DedicatedHostProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
