// Helpers shared by the network tests: network namespaces that die with the test, child
// processes that die with the test, and small socket chores.
//
// Nothing made here can outlive the test process: a namespace exists only as long as a
// thread or a child of the test is inside it, and every child gets SIGKILL when the test
// process ends, however it ends (PR_SET_PDEATHSIG). So a failing or killed test leaves no
// namespace, interface or daemon behind.
//
// Namespaces and the router daemons are Linux's. On Windows IsRoot() and InFreshNetns()
// say no, so the cases that need them skip (kNoNetns says why) and the rest run on
// loopback, as they do for a user who is not root on Linux.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/netsock.h"

#ifndef _WIN32
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline double WallSeconds() {
  using C = std::chrono::steady_clock;
  static const C::time_point t0 = C::now();
  return std::chrono::duration<double>(C::now() - t0).count();
}

// A UDP port that was free a moment ago (for a server program that needs a port number).
inline uint16_t FreeUdpPort() {
  UdpSocket s;
  if (!s.Open(0, false)) return 0;
  return s.LocalPort();
}

// Receives one datagram, waiting up to ms of wall time. Its length, or -1.
inline int RecvWait(UdpSocket& s, Addr& from, void* buf, int size, int ms) {
  double end = WallSeconds() + ms / 1000.0;
  do {
    int n = s.Recv(from, buf, size);
    if (n >= 0) return n;
    SleepMs(1);
  } while (WallSeconds() < end);
  return -1;
}

#ifdef _WIN32

constexpr const char* kNoNetns = "needs a network namespace of its own, which only Linux has";
inline bool IsRoot() { return false; }
inline bool InFreshNetns(const std::function<void()>&) { return false; }

#else

constexpr const char* kNoNetns = "needs root for a network namespace";
inline bool IsRoot() { return geteuid() == 0; }

// Brings the loopback interface of the calling thread's namespace up.
inline bool LoopbackUp() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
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

// Runs fn on a thread of its own inside a new network namespace with only loopback, up.
// Needs root; false (fn not run) without it. The namespace goes away with the thread.
inline bool InFreshNetns(const std::function<void()>& fn) {
  if (!IsRoot()) return false;
  bool entered = false;
  std::thread t([&] {
    if (unshare(CLONE_NEWNET) != 0 || !LoopbackUp()) return;
    entered = true;
    fn();
  });
  t.join();
  return entered;
}

// Runs fn on a thread of its own inside the network namespace of process pid.
inline bool InNetnsOf(pid_t pid, const std::function<void()>& fn) {
  std::string path = "/proc/" + std::to_string(pid) + "/ns/net";
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool entered = false;
  std::thread t([&] {
    if (setns(fd, CLONE_NEWNET) != 0) return;
    entered = true;
    fn();
  });
  t.join();
  close(fd);
  return entered;
}

// Starts argv[0] (a full path) as a child that is killed when the test process ends. With
// netnsOf > 0 it runs in that process's network namespace; with newNetns in a new one of
// its own (the child then holds that namespace). Output goes to logPath (or nowhere).
// Call it from the test's main thread: the kill follows the death of the forking thread.
inline pid_t SpawnChild(const std::vector<std::string>& argv, const std::string& logPath = "",
                        pid_t netnsOf = 0, bool newNetns = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int nsfd = -1;
  if (netnsOf > 0) {
    nsfd = open(("/proc/" + std::to_string(netnsOf) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
    if (nsfd < 0) return -1;
  }
  int logfd = open(logPath.empty() ? "/dev/null" : logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);
    if (nsfd >= 0 && setns(nsfd, CLONE_NEWNET) != 0) _exit(126);
    if (newNetns && unshare(CLONE_NEWNET) != 0) _exit(126);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    if (logfd >= 0) {
      dup2(logfd, 1);
      dup2(logfd, 2);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  if (nsfd >= 0) close(nsfd);
  if (logfd >= 0) close(logfd);
  return pid;
}

// Ends a child started by SpawnChild: SIGTERM, then SIGKILL after a second; reaps it.
inline void StopChild(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    SleepMs(10);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

inline bool ChildAlive(pid_t pid) { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

inline std::string Which(const char* prog) {
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
    std::string p = std::string(dir) + prog;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

#endif  // _WIN32
