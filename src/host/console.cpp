// Kestrune dedicated host: signals, console input and CPU time (see console.h). POSIX below,
// Windows in its own branch.
#include "host/console.h"

#include <atomic>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
// After windows.h: the multimedia timer for a 1 ms sleep granularity.
#include <mmsystem.h>

#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#else
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

constexpr size_t kMaxLine = 512;
std::atomic<int> g_stopWhy{0};  // index into kWhy; 0 while running
const char* const kWhy[] = {"", "SIGINT", "SIGTERM", "SIGHUP", "Ctrl-C", "konsol kapandi"};

#ifdef _WIN32

std::mutex g_lineMu;
std::deque<std::string> g_lines;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  g_stopWhy = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 4 : 5;
  // Returning TRUE for a close event still ends the process after a grace period; the main
  // loop uses it to tell the players.
  return TRUE;
}

#else

std::string g_pending;
bool g_stdinOpen = true;

void OnSignal(int sig) {
  g_stopWhy = sig == SIGINT ? 1 : sig == SIGTERM ? 2 : 3;
}

#endif

}  // namespace

#ifdef _WIN32

void HostConsoleInit() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  timeBeginPeriod(1);
  // Console input on a thread of its own: Windows has no way to ask a console or pipe
  // whether a line is waiting. The thread lives until the process ends.
  std::thread([] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.size() > kMaxLine) line.resize(kMaxLine);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::lock_guard<std::mutex> lock(g_lineMu);
      g_lines.push_back(line);
    }
  }).detach();
}

bool HostReadLine(std::string& line) {
  std::lock_guard<std::mutex> lock(g_lineMu);
  if (g_lines.empty()) return false;
  line = std::move(g_lines.front());
  g_lines.pop_front();
  return true;
}

double HostCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto secs = [](const FILETIME& f) {
    return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) * 1e-7;
  };
  return secs(kernel) + secs(user);
}

#else

void HostConsoleInit() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A closed standard output (the operator's pipe went away) must not end the room silently.
  signal(SIGPIPE, SIG_IGN);
}

bool HostReadLine(std::string& line) {
  for (;;) {
    const size_t nl = g_pending.find('\n');
    if (nl != std::string::npos) {
      line = g_pending.substr(0, nl < kMaxLine ? nl : kMaxLine);
      g_pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (!g_stdinOpen) {
      // The last line may come without its line end.
      if (g_pending.empty()) return false;
      line = g_pending.substr(0, kMaxLine);
      g_pending.clear();
      return true;
    }
    pollfd p{};
    p.fd = 0;
    p.events = POLLIN;
    if (poll(&p, 1, 0) <= 0) return false;
    if (!(p.revents & (POLLIN | POLLHUP))) {
      g_stdinOpen = false;
      continue;
    }
    char buf[1024];
    const ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) {
      g_stdinOpen = false;
      continue;
    }
    g_pending.append(buf, static_cast<size_t>(n));
    // A line that never ends is cut and its rest thrown away as it comes.
    if (g_pending.size() > 4 * kMaxLine && g_pending.find('\n') == std::string::npos) g_pending.resize(kMaxLine);
  }
}

double HostCpuSeconds() {
  rusage u{};
  if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

#endif

bool HostStopRequested(const char** why) {
  const int w = g_stopWhy.load();
  if (why) *why = kWhy[w >= 0 && w < 6 ? w : 0];
  return w != 0;
}
