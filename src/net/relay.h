// Kestrune relay server: forwards game datagrams between a room's host and the players who
// cannot reach it directly. The program kestrune-relay (app/relay_main.cpp) is this class
// around one UDP socket.
//
// The exchange (frames "RL", kind, little-endian id; see PutRelayHeader in net/netsock.h):
//   host   → relay  kind 1, room R, no payload    registers room R, repeated every 2 s
//   client → relay  kind 2, room R, datagram      goes on to R's host as kind 3 with the
//                                                 client's id K
//   host   → relay  kind 4, client K, datagram    goes on to client K without a frame
//
// What keeps it safe to run on a public address:
//   - it never answers: each datagram in gives at most one datagram out, never larger than
//     what came in, and only towards a live registered host or a client of that host's room;
//   - a room belongs to its first registrant until that host has been silent for
//     `roomSilence` seconds; only then may another address take it;
//   - a client exists only once it has written to a live room, so datagrams for unknown
//     rooms cost no memory; rooms and clients are bounded in total and per IPv4 address;
//   - each client is rate-limited both ways (datagrams and bytes per second);
//   - client ids are a keyed hash of the client's address, the key drawn from the system's
//     random source, so they are stable for an address, never 0 and not guessable;
//   - its own event lines are rate-limited; a summary line says what was held back.
//
// Time is passed in (`now`, seconds), so tests drive it with a fake clock.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/netsock.h"

constexpr uint16_t kRelayDefaultPort = 27099;
// The largest datagram forwarded: a 1,472-byte game message and its 7-byte frame.
constexpr int kRelayMaxDatagram = 1479;

// Every limit of the relay; the program's options set most of them.
struct RelayConfig {
  uint16_t port = kRelayDefaultPort;  // 0: the system picks (tests)
  int maxRooms = 1024;                // rooms registered at once
  int maxClients = 4096;              // clients known at once
  int roomsPerIp = 16;                // rooms registered from one IPv4 address
  int clientsPerIp = 64;              // clients behind one IPv4 address (a shared NAT)
  double roomSilence = 6.0;           // a host silent this long loses its room
  double clientSilence = 10.0;        // a client silent this long is forgotten
  int maxDatagram = kRelayMaxDatagram;
  double clientRate = 200;            // datagrams per second, each way, per client
  double clientBytes = 256 * 1024;    // bytes per second, each way, per client
  double burstSeconds = 1.0;          // a client may save up this many seconds of its rates
  double statsEvery = 60;             // seconds between summary lines (only when something
                                      // happened); 0: none
  double logBurst = 30;               // event lines printed at once before the limit bites
  double logEvery = 5;                // then one event line per this many seconds
  int maxPerPump = 4096;              // datagrams read per Pump, so ageing still runs
  uint64_t secret = 0;                // key of the client ids; 0: from the system's random
                                      // source (tests fix it)
};

// Counters since Start.
struct RelayStats {
  uint64_t received = 0;       // datagrams read
  uint64_t toHost = 0;         // forwarded client → host
  uint64_t toClient = 0;       // forwarded host → client
  uint64_t registrations = 0;  // kind-1 frames accepted (new rooms and keep-alives)
  uint64_t malformed = 0;      // no relay frame, a kind the relay does not take, a bad size
  uint64_t oversize = 0;       // longer than maxDatagram
  uint64_t noRoom = 0;         // kind 2 for a room that is not registered or whose host is silent
  uint64_t notHost = 0;        // kind 4 from anyone but the host of that client's room
  uint64_t rateLimited = 0;    // over a client's rates
  uint64_t refused = 0;        // registrations refused: room held by another host, tables full
  uint64_t full = 0;           // new clients refused: tables full
  uint64_t sendFailed = 0;     // the system would not take a forwarded datagram
  uint64_t logHeld = 0;        // event lines held back by the log's rate limit
};

// Reads the program's options (see RelayUsage) into cfg, which holds the defaults. False
// with a message in err for an unknown option or a value out of range.
bool RelayParseArgs(const std::vector<std::string>& args, RelayConfig& cfg, std::string& err);
// The program's option list, as --help prints it.
const char* RelayUsage();

// A relay frame as it arrived.
struct RelayFrame {
  uint8_t kind = 0;
  uint32_t id = 0;
  const uint8_t* payload = nullptr;
  int payloadLen = 0;
};
// True when data[0..n) starts with "RL" and holds the 7-byte frame header.
bool ReadRelayFrame(const uint8_t* data, int n, RelayFrame& out);

class RelayServer {
 public:
  explicit RelayServer(const RelayConfig& cfg = RelayConfig());
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Opens the UDP port. False, with a log line, when it cannot be had.
  bool Start();
  // Logs the totals, closes the socket and forgets every room and client. Repeatable.
  void Stop();
  bool Running() const { return sock_.IsOpen(); }
  // The bound port (the chosen one when the config said 0), 0 when stopped.
  uint16_t Port() const { return sock_.LocalPort(); }

  // Waits up to timeoutMs for a datagram; a signal may end the wait early.
  void Wait(int timeoutMs);
  // Reads and forwards what is pending (at most maxPerPump datagrams), then Tick. Returns
  // the number of datagrams read.
  int Pump(double now);
  // One datagram from `from`, read at `now`. data may be rewritten in place.
  void Handle(double now, const Addr& from, uint8_t* data, int n);
  // Forgets silent rooms and clients and writes the summary line when it is due.
  void Tick(double now);

  // Where forwarded datagrams go instead of the socket (tests, fuzzing, benchmarks).
  std::function<void(const Addr& to, const uint8_t* data, int n)> sendHook;
  // Receives every log line (no newline). Without one the relay is silent.
  std::function<void(const std::string& line)> logSink;

  const RelayConfig& Config() const { return cfg_; }
  const RelayStats& Stats() const { return stats_; }
  int Rooms() const { return static_cast<int>(rooms_.size()); }
  int Clients() const { return static_cast<int>(clients_.size()); }
  // The host registered for room `room`, if any (live or not yet forgotten).
  bool RoomHost(uint32_t room, Addr& host) const;
  // The id of the client at `a`, 0 when the relay does not know it.
  uint32_t ClientId(const Addr& a) const;

 private:
  struct Bucket {
    double packets = 0, bytes = 0, last = 0;
  };
  struct Room {
    Addr host;
    double lastHeard = 0, since = 0;
    uint64_t up = 0, down = 0;  // datagrams forwarded to and from the host
  };
  struct Client {
    Addr addr;
    uint32_t id = 0, room = 0;
    double lastHeard = 0;
    Bucket up, down;
  };
  struct PerIp {
    int rooms = 0, clients = 0;
  };
  // SipHash with the relay's own key, so nobody can pile entries into one bucket.
  struct KeyHash {
    uint64_t k0, k1;
    size_t operator()(uint64_t v) const;
  };
  struct Keys {
    uint64_t id0, id1;    // client ids
    uint64_t tab0, tab1;  // the tables' buckets
  };
  static Keys MakeKeys(uint64_t secret, const void* salt);
  using RoomMap = std::unordered_map<uint32_t, Room, KeyHash>;
  using ClientMap = std::unordered_map<uint64_t, Client, KeyHash>;

  void Register(double now, const Addr& from, uint32_t room);
  void FromClient(double now, const Addr& from, uint32_t room, uint8_t* data, int n);
  void ToClient(double now, const Addr& from, uint32_t id, const uint8_t* data, int n);
  uint32_t NewClientId(uint64_t key) const;
  bool Take(Bucket& b, double now, int bytes) const;
  void Emit(const Addr& to, const uint8_t* data, int n);
  void Sweep(double now);
  void Summary(double now, bool final);
  void Log(const std::string& line);
#if defined(__MINGW32__)  // C99's formats (__USE_MINGW_ANSI_STDIO), not msvcrt's
  __attribute__((format(gnu_printf, 3, 4)))
#elif defined(__GNUC__)
  __attribute__((format(printf, 3, 4)))
#endif
  void Event(double now, const char* fmt, ...);
  void CountIp(uint32_t ip, int rooms, int clients);

  RelayConfig cfg_;
  UdpSocket sock_;
  RelayStats stats_;
  RelayStats lastSummary_;
  Keys keys_;
  RoomMap rooms_;
  ClientMap clients_;
  std::unordered_map<uint64_t, uint64_t, KeyHash> byId_;  // client id → address key
  std::unordered_map<uint64_t, PerIp, KeyHash> perIp_;
  double lastSweep_ = 0, lastSummaryAt_ = 0;
  bool clockSet_ = false;
  double logTokens_ = 0, logLast_ = 0;
};
