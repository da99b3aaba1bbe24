// Kestrune UDP transport: the IPv4 address type, the non-blocking UDP socket with the relay
// framing, address printing and parsing, name resolution, this machine's addresses and the
// STUN client that learns a socket's public address.
//
// Nothing here keeps threads or timers of its own: every call returns at once except
// ResolveHost and StunQuery, which block for at most their deadline.
//
// For tests: a UdpSocket can run its traffic through a seeded lossy-network simulator (see
// net/impair.h, SetImpair and NetImpairSetDefault); StunQuery takes an explicit server, and
// StunSetServers replaces the built-in public servers, which must never be asked from a test
// outside a network namespace of its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/impair.h"
#include "net/sockos.h"

// An IPv4 peer. ip and port are in host byte order (the first dotted number in the top byte).
struct Addr {
  uint32_t ip = 0;       // 0: no address
  uint16_t port = 0;
  uint32_t relayId = 0;  // relay framing id; 0 for a direct address
  uint8_t via = 0;       // 0 direct; 2 and 4: ip:port is a relay server (see UdpSocket::Send)
};

inline Addr MakeAddr(uint32_t ip, uint16_t port) {
  Addr a;
  a.ip = ip;
  a.port = port;
  return a;
}
// Same ip and port (relay fields ignored).
inline bool SameEndpoint(const Addr& a, const Addr& b) { return a.ip == b.ip && a.port == b.port; }

constexpr uint32_t kLoopbackIp = 0x7F000001u;  // 127.0.0.1
constexpr int kRelayHeader = 7;                // "RL", kind, relay id (little-endian)
constexpr int kRelayMaxPayload = 1593;         // framed datagrams are built in 1600 bytes
constexpr int kSocketRecvBuffer = 1 << 20;

// Relay frame kinds.
enum RelayKind : uint8_t {
  kRelayRegister = 1,    // host → relay: registration or keep-alive of room `relayId`
  kRelayToRoom = 2,      // client → relay: a datagram for the room `relayId`
  kRelayFromClient = 3,  // relay → host: a datagram from relay client `relayId`
  kRelayToClient = 4,    // host → relay: a datagram for relay client `relayId`
};

// Writes the 7-byte relay frame header into out.
void PutRelayHeader(uint8_t* out, uint8_t kind, uint32_t relayId);
// Reads a datagram of n bytes that came from the relay server: a kind-3 frame is unwrapped
// in place (the payload moved to the front; from.via = 4, from.relayId = the client id) and
// its payload length returned; any other frame gives -2; a datagram that is no frame (fewer
// than 7 bytes, or not starting "RL") is left whole with from.via = 2 and n returned.
int UnwrapRelay(void* buf, int n, Addr& from);

// One non-blocking UDP socket. Owned by value; not copyable (it owns the system handle).
class UdpSocket {
 public:
  UdpSocket();
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  UdpSocket(UdpSocket&& o) noexcept;
  UdpSocket& operator=(UdpSocket&& o) noexcept;

  // Opens (closing first if open), non-blocking, SO_BROADCAST when asked, a 1 MiB receive
  // buffer, bound to any local address on `port` (0: the system picks). False when the port
  // is taken or the socket cannot be made. The relay fields are left alone. The default
  // impairment of NetImpairSetDefault, if any, is taken up here.
  bool Open(uint16_t port, bool broadcast);
  // Closes the handle (repeatable). Outgoing datagrams still held by the impairment are lost.
  void Close();
  bool IsOpen() const { return sock != kNoSock; }
  // The bound local port, 0 when closed.
  uint16_t LocalPort() const;

  // Sends one datagram. A `via` of 0 sends it as it is; any other `via` wraps it in a relay
  // frame of that kind with `relayId` and sends it to the relay server to.ip:to.port (more
  // than 1593 bytes: -1, nothing sent). Returns the bytes handed to the network (frame
  // included), or -1 when closed or on failure. A datagram dropped by the impairment counts
  // as sent, as a real network's loss does.
  int Send(const Addr& to, const void* data, int len);
  // Receives one datagram into buf. Returns its length with `from` set, -1 when nothing is
  // pending (closed socket too), -2 for a datagram to skip: a transient error, one larger
  // than `size` (counted in `truncated`) or a relay frame of the wrong kind. With `relayOn`,
  // datagrams from `relay` are unwrapped: kind 3 gives the payload with from.via = 4 and
  // from.relayId = the client id; anything else from the relay that is not a frame comes
  // back whole with from.via = 2.
  int Recv(Addr& from, void* buf, int size);

  // Runs this socket's traffic through lossy lines, one per direction (an inactive
  // NetImpair leaves that direction clean). Replaces any earlier impairment and its queues.
  void SetImpair(const NetImpair& out, const NetImpair& in);
  void ClearImpair();
  // Sends the held outgoing datagrams whose time has come; returns how many left. Send and
  // Recv do this too; call it only on a socket that is neither sending nor reading.
  int Flush();
  // The impairment lines, or null when that direction is clean.
  const ImpairLine* ImpairOut() const;
  const ImpairLine* ImpairIn() const;

  SockHandle sock = kNoSock;
  Addr relay;            // the relay server (ip and port matter)
  bool relayOn = false;  // unwrap relay frames that come from `relay` (the host's socket only)
  uint32_t truncated = 0;

 private:
  struct Impair;
  int RawSend(uint32_t ip, uint16_t port, const void* data, int len);
  int RawRecv(uint32_t& ip, uint16_t& port, void* buf, int size);
  std::unique_ptr<Impair> imp_;
};

// Dotted decimal, top byte first.
std::string IpToString(uint32_t ip);
// "a.b.c.d": four parts of one to three decimal digits, each at most 255, and nothing else
// (no signs, no spaces, nothing after the fourth part).
bool ParseIPv4(const char* s, uint32_t& ip);
// A dotted address, or a name asked of the system resolver (IPv4). Answers are cached
// (names for 10 minutes, failures for 30 s). A lookup that runs past timeoutMs is left to
// finish in the background, fills the cache when done, and this call returns false.
bool ResolveHost(const char* host, uint32_t& ip, int timeoutMs = 5000);
// For tests: replaces the system resolver behind ResolveHost (null restores it) and
// forgets every cached answer.
void ResolveHostSetResolver(bool (*resolver)(const char* host, uint32_t& ip));
// "host", "host:port" or " host : port": split at the last ':', spaces trimmed around the
// host, the port read with strtol and range-checked (1..65535; trailing spaces allowed),
// defaultPort without a colon. The host is a dotted address or a resolved name.
bool ParseHostPort(const std::string& text, Addr& out, uint16_t defaultPort);
// This machine's IPv4 addresses without duplicates, never 127.x.x.x or 0: first the one
// of the interface that carries the default route, then every other interface that is up.
std::vector<uint32_t> LocalIPv4s();

// Asks a STUN server (RFC 5389 Binding) for the public address of sock. With `server`, only
// that server is asked (up to nine requests: three passes of three tries); otherwise the
// built-in public servers in turn. Blocks for at most about timeoutMs. On success writes
// out.ip and out.port only. Every datagram that reaches sock meanwhile is consumed.
bool StunQuery(UdpSocket& sock, Addr& out, int timeoutMs, const Addr* server);
// Replaces the table of servers asked when StunQuery has no explicit server (name, port);
// an empty list restores the built-in one.
void StunSetServers(const std::vector<std::pair<std::string, uint16_t>>& servers);

// STUN message pieces, shared by the client and the tests' servers.
constexpr uint32_t kStunCookie = 0x2112A442u;
constexpr int kStunHeader = 20;
// The 20-byte Binding Request with this transaction id.
void StunRequest(const uint8_t txid[12], uint8_t out[kStunHeader]);
// Reads a Binding Success Response to the request with txid: the first MAPPED-ADDRESS or
// XOR-MAPPED-ADDRESS (IPv4) attribute. Never reads outside data[0..len).
bool StunParseAnswer(const uint8_t* data, int len, const uint8_t txid[12], uint32_t& ip, uint16_t& port);
