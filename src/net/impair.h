// Kestrune's lossy-network simulator: a seeded line that drops, delays, jitters, duplicates
// and reorders datagrams. UdpSocket runs every datagram through one of these per direction
// when impairment is switched on, so any network test can run on loopback, without root,
// under loss and latency, and come out the same for the same seed and the same traffic.
//
// Use from a test:
//
//   NetImpair bad;                   // fractions are 0..1, times in milliseconds
//   bad.loss = 0.1; bad.delayMs = 40; bad.jitterMs = 10; bad.seed = 7;
//   sock.SetImpair(bad, bad);        // this socket, both directions
//   NetImpairSetDefault(bad, bad);   // or every socket opened from now on (host, client...)
//   ...
//   NetImpairSetDefault({}, {});     // back to a clean network
//
// Delays are counted on the game clock, NowSeconds(): a test that pins g_fakeClock releases
// delayed datagrams exactly when it moves the clock on, with no sleeping and no flakiness.
// Outgoing datagrams that are held back leave on a later Send, Recv or Flush of the same
// socket (the game pumps its sockets every frame); those still held at Close are lost, as
// they would be on a real network.
#pragma once
#include <cstddef>
#include <cstdint>
#include <queue>
#include <string>
#include <vector>

#include "sim/types.h"

struct NetImpair {
  float loss = 0;       // chance that a datagram is dropped
  float dup = 0;        // chance that a datagram arrives twice (the copy gets its own delay)
  float reorder = 0;    // chance that a datagram is held back by reorderMs, so later ones pass it
  float delayMs = 0;    // fixed one-way delay
  float jitterMs = 0;   // each delay is delayMs + jitterMs * uniform(-1, 1), never below 0
  float reorderMs = 30; // extra hold of a reordered datagram
  uint32_t seed = 1;    // 0 is taken as 1
  int maxQueue = 4096;  // datagrams held at once; beyond this they are dropped, like a full buffer

  bool Active() const { return loss > 0 || dup > 0 || reorder > 0 || delayMs > 0 || jitterMs > 0; }
};

// Reads "loss=0.1,delay=40,jitter=10,dup=0.01,reorder=0.05,reorderms=30,seed=7"; a fraction
// may also be written as a percentage ("loss=10%"). Unknown keys or bad numbers → false.
bool ParseNetImpair(const std::string& text, NetImpair& out);

// What one line did so far.
struct NetImpairStats {
  uint64_t in = 0;          // datagrams handed to the line
  uint64_t dropped = 0;     // lost to `loss` or to a full queue
  uint64_t duplicated = 0;  // extra copies made
  uint64_t reordered = 0;   // datagrams held back by reorderMs
  uint64_t out = 0;         // datagrams released
};

// One direction of an impaired path.
class ImpairLine {
 public:
  struct Datagram {
    double due = 0;
    uint64_t order = 0;  // arrival order; keeps equal due times first-in first-out
    uint32_t ip = 0;
    uint16_t port = 0;
    std::vector<uint8_t> bytes;
  };

  explicit ImpairLine(const NetImpair& cfg);
  // Decides the fate of one datagram that enters the line at `now`: dropped, or queued once
  // or twice with its release time.
  void Push(double now, uint32_t ip, uint16_t port, const void* data, int len);
  // Takes out the datagram released earliest, if its time has come by `now`.
  bool Pop(double now, Datagram& out);
  size_t Held() const { return q_.size(); }
  // Forgets every held datagram (the socket closed).
  void Clear() { q_ = {}; }
  const NetImpairStats& Stats() const { return stats_; }
  const NetImpair& Config() const { return cfg_; }

 private:
  struct Later {
    bool operator()(const Datagram& a, const Datagram& b) const {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
  };
  double SampleDelay();

  NetImpair cfg_;
  Rng rng_;
  uint64_t order_ = 0;
  NetImpairStats stats_;
  std::priority_queue<Datagram, std::vector<Datagram>, Later> q_;
};

// The impairment every UdpSocket picks up when it is opened (none by default). Each socket
// opened afterwards gets its own generator, seeded from these seeds and the number of sockets
// opened since this call, so a run is repeatable as long as sockets open in the same order.
void NetImpairSetDefault(const NetImpair& out, const NetImpair& in);
// The default for the next socket to open; false when there is none.
bool NetImpairNextDefault(NetImpair& out, NetImpair& in);
