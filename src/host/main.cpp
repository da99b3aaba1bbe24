// kestrune-host: a Kestrune room without a window, for a machine without a display. It
// opens a match as a room on one UDP port, steps it at 60 Hz, logs what happens and takes
// the operator's commands on standard input until SIGINT, SIGTERM or "quit".
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "host/console.h"
#include "host/hostlog.h"
#include "host/hostopts.h"
#include "host/room.h"
#include "net/impair.h"
#include "net/netlog.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  HostOptions opt;
  std::string error;
  if (!ParseHostOptions(args, opt, error)) {
    std::fprintf(stderr, "kestrune-host: %s (--help lists the options)\n", error.c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(kHostUsage, stdout);
    return 0;
  }
  HostConsoleInit();
  if (!opt.logPath.empty() && !HostLogOpen(opt.logPath))
    HostLog(kNetLogWarning, "Kestrune: gunluk dosyasi yazilamiyor: %s", opt.logPath.c_str());
  NetLogSetSink(HostLogLine);
  if (opt.impair) {
    NetImpairSetDefault(opt.impairCfg, opt.impairCfg);
    HostLog(kNetLogWarning, "Kestrune: --impair: odanin soketi deneme icin kayipli bir hattan geciyor");
  }

  DedicatedHost host(opt);
  if (!host.Start()) {
    HostLogClose();
    return 1;
  }
  const double tick = 1.0 / 60;
  const double end = opt.seconds > 0 ? NowSeconds() + opt.seconds : std::numeric_limits<double>::infinity();
  double next = NowSeconds();
  bool running = true;
  while (running) {
    const char* why = nullptr;
    if (HostStopRequested(&why)) {
      HostLog(kNetLogInfo, "Kestrune: %s alindi", why);
      break;
    }
    double now = NowSeconds();
    if (now >= end) {
      HostLog(kNetLogInfo, "Kestrune: %.0f s doldu", opt.seconds);
      break;
    }
    host.Frame(now);
    std::string line;
    while (running && HostReadLine(line)) running = host.Command(line, NowSeconds());
    // The next frame 1/60 s after this one; a host that fell far behind starts over.
    next += tick;
    now = NowSeconds();
    if (next < now - 0.25) next = now;
    if (next > now) std::this_thread::sleep_for(std::chrono::duration<double>(next - now));
  }
  host.Stop();
  HostLog(kNetLogInfo, "Kestrune: cikis");
  HostLogClose();
  return 0;
}
