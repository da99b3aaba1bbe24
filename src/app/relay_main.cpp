// kestrune-relay: the relay server as a program (net/relay.h). It runs in the foreground,
// writes its log to standard output, exits with 1 when its port cannot be had and 2 for bad
// options, and stops cleanly on SIGTERM, SIGINT or SIGHUP (Ctrl-C or closing the console
// on Windows).
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "net/relay.h"
#include "sim/types.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {

std::atomic<int> g_stop{0};

#ifdef _WIN32
BOOL WINAPI OnConsoleEvent(DWORD) {
  g_stop = 1;
  return TRUE;
}
void CatchStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
const char* StopName(int) { return "a console event"; }
#else
void OnSignal(int sig) { g_stop = sig; }
void CatchStopSignals() {
  struct sigaction sa;
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: the signal should end the relay's wait for datagrams at once.
  sa.sa_flags = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}
const char* StopName(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP"; }
#endif

// Each line carries the seconds since the start; the journal adds the wall time.
void PrintLine(const std::string& line) { std::printf("[%9.1f] %s\n", NowSeconds(), line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  // Line by line even into a pipe, so the journal sees each line as it is written.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(RelayUsage(), stdout);
      return 0;
    }
  }
  RelayConfig cfg;
  std::string err;
  if (!RelayParseArgs(args, cfg, err)) {
    std::fprintf(stderr, "kestrune-relay: %s\n%s", err.c_str(), RelayUsage());
    return 2;
  }
  RelayServer relay(cfg);
  relay.logSink = PrintLine;
  CatchStopSignals();
  if (!relay.Start()) return 1;
  while (g_stop == 0) {
    // A quarter of a second at most, so silent rooms and clients are aged on time.
    relay.Wait(250);
    relay.Pump(NowSeconds());
  }
  PrintLine(std::string("stopping on ") + StopName(g_stop));
  relay.Stop();
  return 0;
}
