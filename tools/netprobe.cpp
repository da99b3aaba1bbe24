// netprobe: tries Kestrune's UDP transport by hand. Run it only on loopback or inside a
// network namespace of your own (unshare -n, or the namespaces of tools/netlab.sh): it
// sends wherever it is told to.
//
//   netprobe echo PORT [SECONDS] [--impair TEXT]         answer every datagram with itself
//   netprobe ping HOST:PORT [COUNT] [--impair TEXT]      numbered datagrams, 10 ms apart;
//                                                        prints loss and round-trip figures
//   netprobe send HOST:PORT TEXT [FROMPORT]              one datagram
//   netprobe recv PORT [SECONDS]                         prints "GOT text FROM ip:port"
//   netprobe stun HOST[:PORT] [FROMPORT]                 the public address a STUN server sees
//   netprobe natmap PORT [SECONDS]                       maps PORT on the router (NAT-PMP or
//                                                        UPnP), prints each status, then stops
//
// TEXT is the impairment text of net/impair.h, for example loss=10%,delay=40,jitter=10,seed=7;
// it applies to both directions of netprobe's socket.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/impair.h"
#include "net/nat.h"
#include "net/netsock.h"

namespace {

double Now() {
  using C = std::chrono::steady_clock;
  static const C::time_point t0 = C::now();
  return std::chrono::duration<double>(C::now() - t0).count();
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int Usage() {
  std::fprintf(stderr,
               "usage: netprobe echo PORT [SECONDS] [--impair TEXT]\n"
               "       netprobe ping HOST:PORT [COUNT] [--impair TEXT]\n"
               "       netprobe send HOST:PORT TEXT [FROMPORT]\n"
               "       netprobe recv PORT [SECONDS]\n"
               "       netprobe stun HOST[:PORT] [FROMPORT]\n"
               "       netprobe natmap PORT [SECONDS]\n");
  return 2;
}

// Takes "--impair TEXT" out of the arguments.
bool TakeImpair(std::vector<std::string>& args, NetImpair& cfg) {
  for (size_t i = 0; i + 1 < args.size(); i++) {
    if (args[i] != "--impair") continue;
    if (!ParseNetImpair(args[i + 1], cfg)) {
      std::fprintf(stderr, "netprobe: bad impairment '%s'\n", args[i + 1].c_str());
      return false;
    }
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return true;
  }
  return true;
}

int Echo(uint16_t port, double seconds, const NetImpair& imp) {
  UdpSocket s;
  if (!s.Open(port, false)) {
    std::fprintf(stderr, "netprobe: port %u is taken\n", port);
    return 1;
  }
  s.SetImpair(imp, imp);
  std::printf("echo on port %u for %.0f s\n", s.LocalPort(), seconds);
  std::fflush(stdout);
  const double end = Now() + seconds;
  while (Now() < end) {
    uint8_t buf[2048];
    Addr from;
    int n = s.Recv(from, buf, sizeof buf);
    if (n >= 0) s.Send(from, buf, n);
    else if (n == -1) Sleep(1);
  }
  return 0;
}

int Ping(const Addr& to, int count, const NetImpair& imp) {
  UdpSocket s;
  if (!s.Open(0, false)) return 1;
  s.SetImpair(imp, imp);
  std::vector<double> sent(static_cast<size_t>(count), -1), rtt;
  std::vector<int> seen(static_cast<size_t>(count), 0);
  int dups = 0, next = 0;
  double nextAt = Now();
  const double give = 2.0;  // seconds to wait for stragglers after the last send
  double last = 0;
  while (next < count || Now() < last + give) {
    if (next >= count && static_cast<int>(rtt.size()) == count) break;
    if (next < count && Now() >= nextAt) {
      uint32_t seq = static_cast<uint32_t>(next);
      sent[static_cast<size_t>(next)] = Now();
      s.Send(to, &seq, sizeof seq);
      next++;
      nextAt += 0.01;
      last = Now();
    }
    uint32_t seq = 0;
    Addr from;
    int n = s.Recv(from, &seq, sizeof seq);
    if (n == static_cast<int>(sizeof seq) && seq < static_cast<uint32_t>(count)) {
      if (seen[seq]++) dups++;
      else rtt.push_back((Now() - sent[seq]) * 1000);
    } else if (n == -1) {
      Sleep(1);
    }
  }
  std::sort(rtt.begin(), rtt.end());
  const double loss = 100.0 * (count - static_cast<int>(rtt.size())) / count;
  if (rtt.empty()) {
    std::printf("sent=%d received=0 loss=100.0%%\n", count);
    return 1;
  }
  double sum = 0;
  for (double r : rtt) sum += r;
  std::printf("sent=%d received=%zu loss=%.1f%% duplicates=%d rtt_ms min=%.1f median=%.1f mean=%.1f max=%.1f\n", count,
              rtt.size(), loss, dups, rtt.front(), rtt[rtt.size() / 2], sum / rtt.size(), rtt.back());
  return 0;
}

int Send(const Addr& to, const std::string& text, uint16_t fromPort) {
  UdpSocket s;
  if (!s.Open(fromPort, false)) return 1;
  return s.Send(to, text.data(), static_cast<int>(text.size())) >= 0 ? 0 : 1;
}

int Recv(uint16_t port, double seconds) {
  UdpSocket s;
  if (!s.Open(port, false)) return 1;
  const double end = Now() + seconds;
  int got = 0;
  while (Now() < end) {
    char buf[2048];
    Addr from;
    int n = s.Recv(from, buf, sizeof buf - 1);
    if (n < 0) {
      Sleep(1);
      continue;
    }
    buf[n] = 0;
    std::printf("GOT %s FROM %s:%u\n", buf, IpToString(from.ip).c_str(), from.port);
    std::fflush(stdout);
    got++;
  }
  std::printf("RECEIVED %d\n", got);
  return 0;
}

int Stun(const Addr& server, uint16_t fromPort) {
  UdpSocket s;
  if (!s.Open(fromPort, false)) return 1;
  Addr out;
  if (!StunQuery(s, out, 2500, &server)) {
    std::printf("no answer from %s:%u\n", IpToString(server.ip).c_str(), server.port);
    return 1;
  }
  std::printf("MAPPED %s:%u (local port %u)\n", IpToString(out.ip).c_str(), out.port, s.LocalPort());
  return 0;
}

int NatMap(uint16_t port, double seconds) {
  UdpSocket game;  // holds the port, as the game's socket would
  if (!game.Open(port, true)) return 1;
  NatMapStart(game.LocalPort());
  std::string last;
  const double end = Now() + seconds;
  while (Now() < end) {
    NatStatus s = NatMapGet();
    std::string line = std::to_string(s.state) + " " + s.message;
    if (s.state == kNatMapped) line += " " + IpToString(s.extIp) + ":" + std::to_string(s.extPort);
    if (line != last) std::printf("%6.2f s  %s\n", Now(), line.c_str());
    std::fflush(stdout);
    last = line;
    Sleep(20);
  }
  NatMapStop();
  const bool clean = NatMapShutdown(5000);
  std::printf("%6.2f s  stopped%s\n", Now(), clean ? "" : " (clean-up still running)");
  return 0;
}

long Number(const std::string& s, long lo, long hi, long fallback) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  return end != s.c_str() && *end == 0 && v >= lo && v <= hi ? v : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  NetImpair imp;
  if (!TakeImpair(args, imp)) return 2;
  if (args.size() < 2) return Usage();
  const std::string& verb = args[0];
  Addr to;
  if (verb == "echo") {
    return Echo(static_cast<uint16_t>(Number(args[1], 0, 65535, 0)),
                args.size() > 2 ? static_cast<double>(Number(args[2], 1, 86400, 60)) : 60.0, imp);
  }
  if (verb == "natmap") {
    return NatMap(static_cast<uint16_t>(Number(args[1], 1, 65535, 27015)),
                  args.size() > 2 ? static_cast<double>(Number(args[2], 1, 86400, 10)) : 10.0);
  }
  if (verb == "recv") {
    return Recv(static_cast<uint16_t>(Number(args[1], 0, 65535, 0)),
                args.size() > 2 ? static_cast<double>(Number(args[2], 1, 86400, 5)) : 5.0);
  }
  if (verb == "ping" || verb == "send" || verb == "stun") {
    if (!ParseHostPort(args[1], to, 3478)) {
      std::fprintf(stderr, "netprobe: bad address '%s'\n", args[1].c_str());
      return 2;
    }
  }
  if (verb == "ping") return Ping(to, args.size() > 2 ? static_cast<int>(Number(args[2], 1, 100000, 100)) : 100, imp);
  if (verb == "send" && args.size() > 2)
    return Send(to, args[2], args.size() > 3 ? static_cast<uint16_t>(Number(args[3], 0, 65535, 0)) : 0);
  if (verb == "stun") return Stun(to, args.size() > 2 ? static_cast<uint16_t>(Number(args[2], 0, 65535, 0)) : 0);
  return Usage();
}
