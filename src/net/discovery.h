// Kestrune LAN discovery, the searching side: the requests sent once a second to the
// broadcast addresses and to this machine, the list of rooms that answered, and its ageing.
// The host's answer lives with the host (NetSession::HandleHostPacket).
//
// The LAN screen, while no connection attempt runs, calls once per frame
//
//   DiscoveryPump(search, clientSock, NowSeconds());   // opens the socket when closed
//
// and shows search.rooms; leaving the screen calls DiscoveryStop and closes the socket
// unless a connection uses it. Main thread only.
//
// A reply counts only when it echoes the clock of one of our last few requests, so nobody
// can plant a room in the list without first hearing a request; the list holds at most 64
// rooms, and a reply whose map or mode is outside the game's ranges is dropped whole.
#pragma once
#include <cstdint>
#include <vector>

#include "net/netsock.h"
#include "net/wire.h"

constexpr double kDiscoveryInterval = 1.0;  // between requests
constexpr double kLanRoomTimeout = 4.0;     // a room silent this long leaves the list
constexpr int kLanRoomsMax = 64;
constexpr int kDiscoveryEcho = 6;     // request clocks a reply may echo (the last six seconds)
constexpr int kDiscoveryReads = 64;   // datagrams read per pump at most
// Each request goes to the game port and the next three, so that a second room on one
// machine (a dedicated host beside the game, two hosts on 27015 and 27016) is found too.
constexpr int kDiscoveryPorts = 4;
constexpr int kLanMapIds = 9;  // map ids 0..8
constexpr int kLanModes = 4;   // modes 0..3

// One room found on the LAN.
struct LanRoom {
  Addr addr;                   // where the reply came from: the host and its game port
  char name[kTextField] = {};  // NUL-terminated, cleaned of control bytes
  uint8_t humans = 0, players = 0, capacity = 0;
  uint16_t killLimit = 0;
  uint8_t map = 0, mode = 0;
  bool locked = false;  // the room has a password
  float pingMs = 0;     // round trip of the last request answered
  double lastSeen = 0;  // NowSeconds of its last reply
};

// The search: the list in order of discovery and what the next reply is checked against.
struct LanSearch {
  std::vector<LanRoom> rooms;
  double lastDiscoverySend = 0;
  bool sentAny = false;  // the first request goes out at once, whatever the clock says
  uint16_t port = kGamePort;
  // Off in tests that must not broadcast: requests then go to 127.0.0.1 only.
  bool broadcast = true;
  // The clock bytes of the last requests, as they went out.
  uint8_t clocks[kDiscoveryEcho][8] = {};
  int clockCount = 0, clockNext = 0;
  uint32_t dropped = 0;  // replies refused: no echo, out of range, or the list full
};

// Where one request goes, in order: 255.255.255.255, the /24 broadcast address of each
// local address, then 127.0.0.1; each at ports port..port+3 (none past 65535), without
// repeats. Without `broadcast` only 127.0.0.1.
std::vector<Addr> DiscoveryTargets(const std::vector<uint32_t>& localIps, uint16_t port, bool broadcast);
// Sends the request to every target when the last went out at least 1 s ago (or never);
// true when it did.
bool DiscoverySend(LanSearch& s, UdpSocket& sock, double now);
// Takes one datagram read from the searching socket. True when it was a reply to one of
// our requests that updated or added a room; anything else is dropped.
bool DiscoveryTakeReply(LanSearch& s, const Addr& from, const uint8_t* data, int len, double now);
// Forgets every room whose last reply is more than 4 s old.
void DiscoveryAge(LanSearch& s, double now);
// The frame's work: opens sock (system-chosen port, broadcast allowed) when closed, sends
// when due, reads up to 64 datagrams, ages the list. False when the socket cannot be had.
bool DiscoveryPump(LanSearch& s, UdpSocket& sock, double now);
// Empties the list and forgets the requests sent (their late replies no longer count).
void DiscoveryStop(LanSearch& s);
