// Kestrune socket calls: BSD sockets on Linux, Winsock 2.2 on Windows (see sockos.h).
#ifdef _WIN32
#define _CRT_RAND_S
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#include <stdlib.h>
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif
#else
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "net/sockos.h"

#include <cstring>
#include <mutex>

namespace {

#ifdef _WIN32
using RawSock = SOCKET;
using AddrLen = int;
// Raw and Handle convert between the portable SockHandle and the system type; Handle maps a failed
// socket() result (INVALID_SOCKET here, any negative descriptor on Linux) to kNoSock, so callers
// test a single value.
RawSock Raw(SockHandle s) { return static_cast<RawSock>(s); }
SockHandle Handle(RawSock s) { return s == INVALID_SOCKET ? kNoSock : static_cast<SockHandle>(s); }
int LastError() { return WSAGetLastError(); }
// An interrupted call counts as would-block, so callers treat it as "try again later" rather than
// a failure.
bool WouldBlock(int e) { return e == WSAEWOULDBLOCK || e == WSAEINTR; }
void CloseRaw(RawSock s) { closesocket(s); }
bool SetNonBlocking(RawSock s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}
#else
using RawSock = int;
using AddrLen = socklen_t;
RawSock Raw(SockHandle s) { return static_cast<RawSock>(s); }
SockHandle Handle(RawSock s) { return s < 0 ? kNoSock : static_cast<SockHandle>(s); }
int LastError() { return errno; }
bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }
void CloseRaw(RawSock s) { close(s); }
bool SetNonBlocking(RawSock s) {
  int flags = fcntl(s, F_GETFL, 0);
  // Reads the flags first and ORs O_NONBLOCK in, so other status flags on the descriptor are kept.
  return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
#endif

// Takes ip and port in host byte order and converts both. The memset clears the padding bytes of
// sockaddr_in before use.
sockaddr_in MakeSockaddr(uint32_t ip, uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  a.sin_port = htons(port);
  return a;
}

// Waits until s is writable (a connect finished) or the time is up.
bool WaitWritable(RawSock s, int timeoutMs) {
#ifdef _WIN32
  // The exception set is where Winsock reports a failed non-blocking connect. The result is true
  // only when the socket landed in the write set, so a failure or a timeout both give false.
  fd_set wr, ex;
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(s, &wr);
  FD_SET(s, &ex);
  timeval tv;
  // Splits milliseconds into the timeval fields: 1500 ms becomes 1 s and 500000 µs.
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  return select(0, nullptr, &wr, &ex, &tv) > 0 && FD_ISSET(s, &wr);
#else
  pollfd p;
  p.fd = s;
  p.events = POLLOUT;
  p.revents = 0;
  int r;
  // Each retry after EINTR waits the full timeoutMs again, so signals can stretch the total wait.
  do r = poll(&p, 1, timeoutMs); while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & POLLOUT);
#endif
}

}  // namespace

bool EnsureNet() {
#ifdef _WIN32
  static std::once_flag done;
  static bool ok = false;
  // call_once makes the start happen once and thread-safely; a failed start is kept in ok and
  // never retried. The callers in this file ignore the result.
  std::call_once(done, [] {
    WSADATA wsa;
    ok = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  });
  return ok;
#else
  return true;
#endif
}

SockHandle SockUdpOpen(uint16_t port, bool broadcast, int recvBuffer) {
  EnsureNet();
  // Order matters: non-blocking mode and options are set before bind, and every failure path
  // closes the socket so no descriptor leaks.
  RawSock s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (Handle(s) == kNoSock) return kNoSock;
  if (!SetNonBlocking(s)) {
    CloseRaw(s);
    return kNoSock;
  }
#ifdef _WIN32
  // An ICMP port-unreachable from a peer that went away must not fail later receives.
  BOOL off = FALSE;
  DWORD got = 0;
  // The result is ignored, so a failed ioctl leaves the socket usable with the default behaviour.
  WSAIoctl(s, SIO_UDP_CONNRESET, &off, sizeof off, nullptr, 0, &got, nullptr, nullptr);
#endif
  if (broadcast) {
    int on = 1;
    // The setsockopt results are ignored, unlike bind, whose failure discards the socket.
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
  }
  // Zero or a negative value keeps the system's default buffer size.
  if (recvBuffer > 0)
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&recvBuffer), sizeof recvBuffer);
  sockaddr_in a = MakeSockaddr(INADDR_ANY, port);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    CloseRaw(s);
    return kNoSock;
  }
  return Handle(s);
}

void SockClose(SockHandle s) {
  if (s != kNoSock) CloseRaw(Raw(s));
}

uint16_t SockLocalPort(SockHandle s) {
  if (s == kNoSock) return 0;
  // Only zeroes a buffer for getsockname to fill; the ip and port given do not matter.
  sockaddr_in a = MakeSockaddr(0, 0);
  AddrLen len = sizeof a;
  if (getsockname(Raw(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

int SockSendTo(SockHandle s, uint32_t ip, uint16_t port, const void* data, int len) {
  // A negative length is refused before it reaches the system call.
  if (s == kNoSock || len < 0) return kSockError;
  sockaddr_in a = MakeSockaddr(ip, port);
  int n = static_cast<int>(sendto(Raw(s), static_cast<const char*>(data), len, 0,
                                  reinterpret_cast<sockaddr*>(&a), sizeof a));
  // Zero is a valid result for an empty datagram.
  if (n >= 0) return n;
  return WouldBlock(LastError()) ? kSockWouldBlock : kSockError;
}

// ip and port are written only when a datagram is returned; on any negative result they keep the
// caller's values.
int SockRecvFrom(SockHandle s, uint32_t& ip, uint16_t& port, void* buf, int size) {
  if (s == kNoSock || size < 0) return kSockError;
  sockaddr_in a = MakeSockaddr(0, 0);
  AddrLen alen = sizeof a;
#ifdef _WIN32
  int n = recvfrom(Raw(s), static_cast<char*>(buf), size, 0, reinterpret_cast<sockaddr*>(&a), &alen);
  if (n < 0) {
    int e = LastError();
    // Winsock reports an oversized datagram as this error, after copying what fits and discarding
    // the rest.
    if (e == WSAEMSGSIZE) return kSockTruncated;
    return WouldBlock(e) ? kSockWouldBlock : kSockError;
  }
#else
  // MSG_TRUNC makes the call return the datagram's real length, so a cut one is noticed.
  ssize_t r = recvfrom(Raw(s), buf, static_cast<size_t>(size), MSG_TRUNC,
                       reinterpret_cast<sockaddr*>(&a), &alen);
  if (r < 0) return WouldBlock(LastError()) ? kSockWouldBlock : kSockError;
  // Because of MSG_TRUNC, r is the datagram's full length: with size 512 and a 600-byte datagram,
  // r is 600 and the call reports truncation.
  if (r > size) return kSockTruncated;
  int n = static_cast<int>(r);
#endif
  ip = ntohl(a.sin_addr.s_addr);
  port = ntohs(a.sin_port);
  return n;
}

bool SockWaitReadable(SockHandle s, int timeoutMs) {
  if (s == kNoSock) return false;
  // A negative timeout is treated as zero, giving an immediate check instead of an endless wait.
  if (timeoutMs < 0) timeoutMs = 0;
#ifdef _WIN32
  fd_set rd;
  FD_ZERO(&rd);
  FD_SET(Raw(s), &rd);
  timeval tv;
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  // Only one socket is in the set, so any positive count means it is readable.
  return select(0, &rd, nullptr, nullptr, &tv) > 0;
#else
  // No retry after EINTR: a signal is exactly what should end the wait.
  pollfd p;
  p.fd = Raw(s);
  p.events = POLLIN;
  p.revents = 0;
  return poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN);
#endif
}

bool SockResolve(const char* host, uint32_t& ip) {
  EnsureNet();
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  // No service is asked for, so the port field of each result is ignored. The loop below stops at
  // the first IPv4 entry.
  if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
  bool found = false;
  for (addrinfo* r = res; r && !found; r = r->ai_next) {
    if (r->ai_family != AF_INET || !r->ai_addr) continue;
    ip = ntohl(reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr);
    found = true;
  }
  freeaddrinfo(res);
  return found;
}

bool SockRouteSource(uint32_t ip, uint16_t port, uint32_t& local) {
  EnsureNet();
  RawSock s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (Handle(s) == kNoSock) return false;
  sockaddr_in a = MakeSockaddr(ip, port);
  // Connecting a UDP socket sends nothing; it only makes the system pick a route and a source
  // address, which getsockname then reads. The socket is closed either way, and local is written
  // only on success.
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  sockaddr_in me = MakeSockaddr(0, 0);
  AddrLen len = sizeof me;
  ok = ok && getsockname(s, reinterpret_cast<sockaddr*>(&me), &len) == 0;
  CloseRaw(s);
  if (ok) local = ntohl(me.sin_addr.s_addr);
  return ok;
}

std::vector<uint32_t> SockInterfaceIPv4s() {
  std::vector<uint32_t> out;
#ifdef _WIN32
  // Windows resolves its own host name to the addresses of its interfaces (thread-safe).
  char name[256] = {};
  uint32_t ip = 0;
  // Passing one byte less than the zeroed buffer keeps a terminating NUL even if the name is cut
  // short.
  if (gethostname(name, sizeof name - 1) != 0) return out;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &res) != 0) return out;
  for (addrinfo* r = res; r; r = r->ai_next) {
    if (r->ai_family != AF_INET || !r->ai_addr) continue;
    ip = ntohl(reinterpret_cast<const sockaddr_in*>(r->ai_addr)->sin_addr.s_addr);
    if ((ip >> 24) != 127) out.push_back(ip);
  }
  freeaddrinfo(res);
#else
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    // Interfaces that are down and loopback interfaces are both skipped.
    if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    out.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
  }
  freeifaddrs(list);
#endif
  return out;
}

bool SockRandom(void* out, size_t n) {
  uint8_t* p = static_cast<uint8_t*>(out);
#ifdef _WIN32
  while (n > 0) {
    unsigned int v = 0;
    if (rand_s(&v) != 0) return false;
    // Each rand_s call yields four bytes, lowest byte first. For n = 6, two calls are made and
    // only two bytes of the second value are used.
    for (int k = 0; k < 4 && n > 0; k++, n--) *p++ = static_cast<uint8_t>(v >> (8 * k));
  }
  return true;
#else
  while (n > 0) {
    ssize_t r = getrandom(p, n, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // getrandom may return fewer bytes than asked, so the pointer and the remaining count advance
    // by r until all n are filled.
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
#endif
}

SockHandle SockTcpConnect(uint32_t ip, uint16_t port, int timeoutMs, uint32_t* localIp) {
  EnsureNet();
  RawSock s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (Handle(s) == kNoSock) return kNoSock;
  if (!SetNonBlocking(s)) {
    CloseRaw(s);
    return kNoSock;
  }
  sockaddr_in a = MakeSockaddr(ip, port);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int e = LastError();
#ifdef _WIN32
    bool pending = e == WSAEWOULDBLOCK;
#else
    // An interrupted connect keeps going in the background, so EINTR is waited on like
    // EINPROGRESS.
    bool pending = e == EINPROGRESS || e == EINTR;
#endif
    if (!pending || !WaitWritable(s, timeoutMs)) {
      CloseRaw(s);
      return kNoSock;
    }
    int err = 0;
    AddrLen elen = sizeof err;
    // Writability alone does not prove success. SO_ERROR holds the outcome of the connect, such as
    // a refusal, and any non-zero value discards the socket.
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &elen) != 0 || err != 0) {
      CloseRaw(s);
      return kNoSock;
    }
  }
  // localIp is set to 0 if the local address cannot be read, while the connection itself is still
  // returned.
  if (localIp) {
    sockaddr_in me = MakeSockaddr(0, 0);
    AddrLen len = sizeof me;
    *localIp = getsockname(s, reinterpret_cast<sockaddr*>(&me), &len) == 0 ? ntohl(me.sin_addr.s_addr) : 0;
  }
  return Handle(s);
}

int SockTcpSend(SockHandle s, const void* data, int len) {
  if (s == kNoSock || len < 0) return kSockError;
#ifdef _WIN32
  int n = send(Raw(s), static_cast<const char*>(data), len, 0);
#else
  // A router that hangs up mid-request must not raise SIGPIPE.
  int n = static_cast<int>(send(Raw(s), data, static_cast<size_t>(len), MSG_NOSIGNAL));
#endif
  if (n >= 0) return n;
  return WouldBlock(LastError()) ? kSockWouldBlock : kSockError;
}

int SockTcpRecv(SockHandle s, void* buf, int size) {
  if (s == kNoSock || size < 0) return kSockError;
  // Zero means the peer closed its side. No data yet on this non-blocking socket gives
  // kSockWouldBlock.
  int n = static_cast<int>(recv(Raw(s), static_cast<char*>(buf), size, 0));
  if (n >= 0) return n;
  return WouldBlock(LastError()) ? kSockWouldBlock : kSockError;
}
