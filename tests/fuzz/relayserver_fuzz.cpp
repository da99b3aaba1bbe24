// Fuzz target: the relay server reading whatever arrives on its port. The input is a script of
// datagrams, each from one of eight senders after a pause:
//   byte 0   bits 0-2: the sender; bits 3-7: the pause before it, in quarter seconds
//   byte 1-2 the datagram's length, little-endian (cut to what is left of the input)
//   then     the datagram
// Every step checks the relay's promises: at most one datagram out per datagram in and never
// a longer one; out only as a kind-3 frame with the sender's own non-zero id towards the host
// its room has now, or as the bare payload of a kind-4 frame from a room's host towards the
// client with that id; an address keeps its id; the tables stay within their small limits here.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "net/relay.h"

namespace {

// Three ports of one address, two of another, two hosts, and one sender at port 0.
const Addr kSenders[8] = {
    MakeAddr(0x0A000001u, 1000), MakeAddr(0x0A000001u, 1001), MakeAddr(0x0A000001u, 1002),
    MakeAddr(0x0A000002u, 1000), MakeAddr(0x0A000002u, 1001), MakeAddr(0x0A000003u, 27015),
    MakeAddr(0x0A000004u, 27015), MakeAddr(0x0A000005u, 0),
};

uint64_t Key(const Addr& a) { return static_cast<uint64_t>(a.ip) << 16 | a.port; }

struct Out {
  Addr to;
  std::vector<uint8_t> bytes;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RelayConfig cfg;
  cfg.secret = 7;
  cfg.maxRooms = 3;
  cfg.roomsPerIp = 2;
  cfg.maxClients = 4;
  cfg.clientsPerIp = 2;
  cfg.clientRate = 20;
  cfg.clientBytes = 6000;
  cfg.statsEvery = 30;
  cfg.logBurst = 4;
  RelayServer relay(cfg);
  std::vector<Out> out;
  relay.sendHook = [&](const Addr& to, const uint8_t* d, int n) { out.push_back({to, std::vector<uint8_t>(d, d + n)}); };
  relay.logSink = [](const std::string& line) { Check(!line.empty() && line.size() < 512); };

  std::map<uint64_t, uint32_t> ids;  // every id an address was ever given
  std::set<uint32_t> rooms;          // every room id a registration named
  uint64_t forwarded = 0;
  double now = 0;
  size_t at = 0;
  uint8_t buf[2048];
  while (at + 3 <= size) {
    const Addr from = kSenders[data[at] & 7];
    now += (data[at] >> 3) * 0.25;
    size_t len = static_cast<size_t>(data[at + 1] | data[at + 2] << 8);
    at += 3;
    len = std::min(len, std::min(size - at, sizeof buf));
    const uint8_t* in = data + at;
    std::memcpy(buf, in, len);
    at += len;
    RelayFrame f;
    const bool frame = ReadRelayFrame(in, static_cast<int>(len), f);
    if (frame && f.kind == kRelayRegister) rooms.insert(f.id);

    out.clear();
    relay.Handle(now, from, buf, static_cast<int>(len));
    relay.Tick(now);

    Check(out.size() <= 1);
    Check(relay.Rooms() <= cfg.maxRooms && relay.Clients() <= cfg.maxClients);
    Check(relay.ClientId(kSenders[7]) == 0);
    const uint32_t mine = relay.ClientId(from);
    if (mine != 0) {
      auto it = ids.emplace(Key(from), mine).first;
      Check(it->second == mine);
    }
    if (out.empty()) continue;
    forwarded++;
    const Out& o = out[0];
    Check(frame && o.bytes.size() <= len && (f.kind == kRelayToRoom || f.kind == kRelayToClient));
    if (f.kind == kRelayToRoom) {
      // Towards the room's host, turned into kind 3 with the sender's id.
      Addr host;
      Check(relay.RoomHost(f.id, host) && SameEndpoint(host, o.to));
      RelayFrame g;
      Check(ReadRelayFrame(o.bytes.data(), static_cast<int>(o.bytes.size()), g));
      Check(g.kind == kRelayFromClient && g.id != 0 && g.id == mine);
      Check(g.payloadLen == f.payloadLen && std::memcmp(g.payload, f.payload, f.payloadLen) == 0);
    } else {
      // From a room's host, bare, towards the client that has this id.
      bool isHost = false;
      for (uint32_t r : rooms) {
        Addr host;
        if (relay.RoomHost(r, host) && SameEndpoint(host, from)) isHost = true;
      }
      Check(isHost);
      Check(f.id != 0 && relay.ClientId(o.to) == f.id);
      Check(o.bytes.size() == static_cast<size_t>(f.payloadLen) &&
            std::memcmp(o.bytes.data(), f.payload, f.payloadLen) == 0);
    }
  }
  Check(relay.Stats().toHost + relay.Stats().toClient == forwarded);
  return 0;
}
