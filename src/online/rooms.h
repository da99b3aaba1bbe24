// Kestrune online rooms: the public room list as the backend gives it, the bodies of the room
// calls, the room's relay id, and the host's side of publishing (PublishOnline and the
// per-frame poll that hands punch requests to the host). The calls themselves are members
// of Cloud (online/cloud.h) and are defined in rooms.cpp.
//
// On the host, while hosting and published, once per frame:
//
//   RoomHostFrame(g_cloud, session, world, NowSeconds());   // keep-alive poll, punches
//
// On a player, the room screen calls g_cloud.RefreshRooms() every 4 s (kRoomsRefreshGap) and
// shows g_cloud.rooms; joining uses RoomJoinAddrs and, for a relay listed by name,
// ResolveRoomRelay within the join's deadline.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/netsock.h"

class Cloud;
class Json;
class NetSession;
class World;

constexpr double kRoomsRefreshGap = 4.0;    // the room screen's refresh
constexpr double kRoomPollInterval = 0.8;   // the host's keep-alive and punch poll
constexpr int kRoomCloseTimeoutMs = 3000;   // withdrawing a room blocks this long at most
constexpr int kRoomStunTimeoutMs = 2500;    // the STUN query when publishing or joining
constexpr int kPunchesPerPoll = 16;         // punch requests taken from one poll answer
constexpr int kRoomRelayTextMax = 47;       // as the backend keeps it
constexpr int kRoomNameMax = 32;
constexpr uint16_t kRoomGamePort = 27015;   // the LAN address is also tried at this port

// The texts of the room screens and the host's message line.
extern const char* const kRoomMsgSessionOver;     // "Oturum süresi doldu, tekrar giriş yap"
extern const char* const kRoomMsgNoStunHost;      // "İnternet adresi öğrenilemedi (STUN). Ayarlar'dan bir rol sunucusu gir"
extern const char* const kRoomMsgNoStunJoin;      // "İnternet adresi öğrenilemedi (STUN). Ağın UDP'yi engelliyor olabilir"
extern const char* const kRoomMsgPublished;       // "Oda internette yayında"
extern const char* const kRoomMsgPublishedRelay;  // "Oda rol sunucusu üzerinden yayında"

// One room of the public list.
struct OnlineRoom {
  std::string id;    // the backend's id, for punch requests
  std::string name;  // cleaned of control bytes
  std::string host;  // the host's user name, cleaned likewise
  int map = 0, humans = 0, max = 0, killLimit = 0, mode = 0;
  bool locked = false;
  // The public address; zero when the host published none (a relay-only room, listed with
  // 0.0.0.0): then only the LAN address and the relay can reach it.
  Addr pub;
  Addr lan;  // the host's LAN address with the room's port, or zero
  // The relay and the room's relay id. A relay listed by name is only checked for syntax
  // here (relayHost, relayPort) and resolved when joining (ResolveRoomRelay); one listed by
  // dotted address is in `relay` at once.
  Addr relay;
  int rid = 0;
  std::string relayHost;
  uint16_t relayPort = 0;
};

// One element of the list's "rooms" array. False (the room is not shown) without a dotted
// "ip", or with a map or mode the game does not have.
bool RoomFromJson(const Json& e, OnlineRoom& out);
// A relay text as a host may publish it: a host name or dotted address of letters, digits,
// '.' and '-' with an optional ":port" (1..65535), at most 47 bytes. port is 0 without one.
bool RelayTextSyntax(const std::string& text, std::string& host, uint16_t& port);
// Resolves a relay listed by name (blocking at most timeoutMs); true when r.relay is set.
bool ResolveRoomRelay(OnlineRoom& r, int timeoutMs);
// The direct addresses a join tries from the start: the LAN address, the LAN address at
// 27015 when the room's port differs, then the public address (each only when set).
std::vector<Addr> RoomJoinAddrs(const OnlineRoom& r);

// The request bodies, members in the order the backend's table lists them.
std::string RoomPublishBody(const std::string& token, const std::string& name, int map, int humans, int max,
                            int killLimit, const Addr& pub, int mode, bool locked, uint32_t lanIp,
                            const std::string& relayText, uint32_t relayId);
std::string RoomPunchBody(const std::string& token, const std::string& roomId, const Addr& me);

// The room's relay id for this process: made on first use, a positive odd number from a
// xorshift32 generator (shifts 13, 17, 5) seeded from the system's random source, then kept.
uint32_t RoomRelayId();
// One step of that generator and the id it gives (for tests).
uint32_t RelayIdStep(uint32_t& state);

// Publishes the running room (signed in and hosting only; otherwise nothing happens and the
// result is empty). The public address comes from the router's mapping or else from STUN on
// the host's socket (up to 2.5 s); the relay from relaySetting ("host[:port]", default port
// 27099), with HostSetRelay; `locked` when the room has a password. Returns the line the
// shell shows for 4 s.
std::string PublishOnline(Cloud& c, NetSession& net, const World& w, const std::string& relaySetting,
                          bool locked);
// The host's frame while published: the poll (at most every 0.8 s), then probes to every
// client whose punch request arrived, and the requests are done with.
void RoomHostFrame(Cloud& c, NetSession& net, const World& w, double now);
