// Kestrune's only contact with the operating system's sockets: BSD sockets on Linux,
// Winsock 2.2 on Windows. Everything above (UdpSocket, STUN, router port mapping) goes
// through these few calls, so a port to another system touches this file pair alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A socket handle of the system, or kNoSock.
using SockHandle = intptr_t;
constexpr SockHandle kNoSock = -1;

// Results of the non-blocking calls below.
constexpr int kSockWouldBlock = -1;  // nothing to read, or the send buffer is full
constexpr int kSockError = -2;       // any other failure
constexpr int kSockTruncated = -3;   // a datagram longer than the buffer: consumed, not returned

// Starts the socket library the first time any socket is opened or a name resolved
// (Winsock 2.2; nothing to do on Linux). Attempted once per process, never torn down.
bool EnsureNet();

// A non-blocking IPv4 UDP socket bound to any local address on `port` (0: the system
// picks), with SO_BROADCAST when asked and the given receive buffer size. kNoSock on failure.
SockHandle SockUdpOpen(uint16_t port, bool broadcast, int recvBuffer);
void SockClose(SockHandle s);
// The bound local port, 0 on failure.
uint16_t SockLocalPort(SockHandle s);
// One datagram to ip:port (host byte order). Bytes sent, or kSockWouldBlock / kSockError.
int SockSendTo(SockHandle s, uint32_t ip, uint16_t port, const void* data, int len);
// One datagram into buf. Its length, kSockWouldBlock, kSockError or kSockTruncated.
int SockRecvFrom(SockHandle s, uint32_t& ip, uint16_t& port, void* buf, int size);
// Waits until s has something to read or timeoutMs has passed (a signal may end it sooner).
// True when there is something to read.
bool SockWaitReadable(SockHandle s, int timeoutMs);

// The system resolver, IPv4 datagram addresses only; blocks as long as the resolver does.
bool SockResolve(const char* host, uint32_t& ip);
// The local address the system would use to reach ip:port (a connected UDP socket; no
// datagram is sent). False when there is no route.
bool SockRouteSource(uint32_t ip, uint16_t port, uint32_t& local);
// IPv4 addresses of the interfaces that are up, loopback left out, in the system's order.
std::vector<uint32_t> SockInterfaceIPv4s();
// Fills n bytes from the system's random source. False if it failed.
bool SockRandom(void* out, size_t n);

// TCP for the router's HTTP: a connect bounded by timeoutMs (the socket stays non-blocking
// afterwards); localIp, when given, receives the address the peer sees.
SockHandle SockTcpConnect(uint32_t ip, uint16_t port, int timeoutMs, uint32_t* localIp);
// Bytes sent, or kSockWouldBlock / kSockError.
int SockTcpSend(SockHandle s, const void* data, int len);
// Bytes received, 0 when the peer closed, or kSockWouldBlock / kSockError.
int SockTcpRecv(SockHandle s, void* buf, int size);
