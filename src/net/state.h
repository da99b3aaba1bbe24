// Kestrune session state messages: the snapshot (players, recent events and the receiver's
// own full state), the battle-royale world (aircraft, zone, vehicles), the battle-royale
// items (taken ground loot and dropped items) and the roster (names, teams, skins, levels,
// pings), plus the roster change value the host watches.
//
// Every message carries full state, so any one of them can be applied on its own. Each has
// a decoded form (MsgX), a builder from the host's World (XFor), a writer and a reader, in
// the manner of wire.h:
//
//   BufW w;                                        // host
//   MsgSnapshot s = SnapshotFor(world, HostTimeMs(now));
//   s.own = SnapOwnFor(world, peer.pid);
//   WriteSnapshot(w, s);
//   SendMsg(sock, peer.addr, w);                   // not sent when it overflowed
//
//   MsgSnapshot s;                                 // client, after CheckHeader
//   if (!ReadSnapshot(r, s)) return;               // dropped whole
//
// The readers drop a message whole on the first broken limit: a count above its bound, a
// record cut short, an index out of range (player ids, seats, vehicles, killer, winner, item
// kinds and values, event fields, levels) or a float that is not finite. What they hand on
// is safe to index with. A few fields are mended instead, as every receiver must: a gun that
// does not belong to its loadout slot becomes that slot's default gun, an unknown skin the
// slot's default skin, and names lose their control bytes.
//
// Freshness (a host time not newer than the last applied one) is the receiver's test:
// HostTimeNewer below.
#pragma once
#include <cstdint>

#include "net/wire.h"
#include "sim/game.h"

// Largest sizes, header included: 32 players and 12 events; 24 vehicles; 1024 loot entries
// and 48 dropped items; 32 roster records.
constexpr int kSnapshotMax = 6 + 19 + kMaxPlayers * 25 + 1 + 12 * 18 + 46;  // 1088
constexpr int kWorldStateMax = 6 + 53 + kMaxVehicles * 19;                   // 515
constexpr int kItemsMax = 6 + 2 + kMaxLoot / 8 + 1 + kMaxDrops * 11;          // 665
constexpr int kRosterMax = 6 + 3 + kMaxPlayers * 19;                          // 617
constexpr int kSnapEventsMax = 12;
constexpr int kRosterNameBytes = 12;  // on the wire; at most 11 reach clients
// The roster's host id when the room's host has no player of its own (a dedicated host).
constexpr uint8_t kNoHostPlayer = 255;

// The host time a message carries: trunc(now × 1000), modulo 2^32.
uint32_t HostTimeMs(double now);
// True when t is newer than last: the signed 32-bit difference t − last is at least 1, so
// the count may wrap past 2^32.
bool HostTimeNewer(uint32_t t, uint32_t last);

// ---- 7 snapshot ----------------------------------------------------------------------------

struct SnapPlayer {
  uint8_t id = 0;
  // First flag byte.
  uint8_t alive = 0, bot = 0, onGround = 0, reloading = 0, spawnProt = 0, crouched = 0, sprinting = 0,
          healing = 0;
  // Second byte.
  uint8_t air = 0;   // 0..3
  uint8_t seat = 0;  // 0..3
  uint8_t team = 0;  // 0..1
  uint8_t slot = 0;  // 0..3
  int8_t vehicle = -1;  // -1 or 0..23
  uint8_t hp = 0;
  Vec3 pos;
  float yaw = 0, pitch = 0;
  float crouch = 0;   // 0..1
  uint16_t score = 0;  // gun game: the rung; otherwise kills
  uint16_t deaths = 0;
  int8_t killer = -1;  // -1 or 0..31
  uint8_t loadout[3] = {0, 1, 2};  // each gun belongs to its slot
  uint8_t owned = 7;
  uint8_t place = 0;
};

struct SnapEvent {
  uint16_t seq = 0;
  uint8_t kind = 0, a = 0, b = 0, c = 0;
  Vec3 p0, p1;
};

// The receiver's own player, in full.
struct SnapOwn {
  uint8_t id = 0;
  uint16_t lastInputSeq = 0;
  Vec3 pos, vel;
  float crouch = 0;
  uint8_t ammo[4] = {}, reserve[4] = {};
  float reloadFrac = 0;  // reloadT over the reload time of the gun in hand, 0..1
  uint8_t armor = 0, helmet = 0, medkits = 0, bandages = 0;
  float healFrac = 0;  // healT / 4, 0..1
  uint8_t healKind = 0;  // 0..2
};

struct MsgSnapshot {
  uint32_t hostTimeMs = 0;
  uint8_t matchOver = 0;
  int8_t winner = -1;  // -1 or 0..31
  float timeLeft = 0, restartT = 0;
  uint16_t teamScore[2] = {0, 0};
  int playerCount = 0;
  SnapPlayer players[kMaxPlayers];
  int eventCount = 0;
  SnapEvent events[kSnapEventsMax];  // oldest first
  SnapOwn own;
};

// Sections A to C from the World (the newest 12 of its events); `own` is left for the
// receiver, filled by SnapOwnFor.
MsgSnapshot SnapshotFor(const World& w, uint32_t hostTimeMs);
SnapOwn SnapOwnFor(const World& w, int id);
void WriteSnapshot(BufW& w, const MsgSnapshot& m);
bool ReadSnapshot(BufR& r, MsgSnapshot& m);

// True when the event's fields are in range for its kind (the snapshot reader's test).
bool ValidEvent(const SnapEvent& e);

// ---- 10 world (battle royale) --------------------------------------------------------------

struct WorldVehicle {
  uint8_t index = 0;  // 0..23
  uint8_t wreck = 0, kind = 0;
  Vec3 pos;
  float yaw = 0;
  float speed = 0;  // m/s, ±300
  float steer = 0;  // -1..1
  int32_t hp = 0;   // 0..1020 in steps of 4
  int8_t seats[4] = {-1, -1, -1, -1};  // -1 or a player id
  float wreckT = 0;
};

struct MsgWorldState {
  uint32_t hostTimeMs = 0;
  uint8_t brPhase = 0;  // 0..2
  float brTimer = 0;
  uint8_t planeOn = 0, zoneMoving = 0;
  Vec3 planePos;  // 10 cm steps
  float planeYaw = 0;
  uint8_t zoneStage = 0;  // 0..5
  float zoneTimer = 0;
  float zoneCenter[2] = {0, 0};
  float zoneRadius = 0;
  float zoneTarget[2] = {0, 0};
  float zoneTargetRadius = 0;
  uint8_t brAlive = 0;  // 0..32
  uint32_t brSeed = 0;
  int vehicleCount = 0;
  WorldVehicle vehicles[kMaxVehicles];  // in index order
};

MsgWorldState WorldStateFor(const World& w, uint32_t hostTimeMs);
void WriteWorldState(BufW& w, const MsgWorldState& m);
bool ReadWorldState(BufR& r, MsgWorldState& m);

// ---- 11 items (battle royale) --------------------------------------------------------------

struct ItemRecord {
  uint8_t slot = 0;  // drop slot 0..47
  uint16_t id = 0;
  uint8_t kind = 0, value = 0;  // an item that can lie on the ground
  Vec3 pos;
};

struct MsgItems {
  uint16_t lootCount = 0;  // 0..1024
  uint8_t taken[kMaxLoot / 8] = {};  // bit j % 8 of byte j / 8: loot[j] is taken
  int dropCount = 0;
  ItemRecord drops[kMaxDrops];

  bool Taken(int j) const { return j >= 0 && j < lootCount && ((taken[j >> 3] >> (j & 7)) & 1); }
};

MsgItems ItemsFor(const World& w);
void WriteItems(BufW& w, const MsgItems& m);
bool ReadItems(BufR& r, MsgItems& m);

// ---- 12 roster -----------------------------------------------------------------------------

struct RosterEntry {
  uint8_t id = 0;
  uint8_t bot = 0, team = 0;
  char name[kRosterNameBytes] = {};  // byte 11 is always 0
  uint8_t skin[3] = {0, 1, 2};
  uint8_t level = 1;  // 1..60
  uint8_t ping = 0;   // units of 4 ms; 255 for 1018 ms or more
};

struct MsgRoster {
  uint8_t hostId = kNoHostPlayer;  // 0..31, or kNoHostPlayer
  uint8_t locked = 0;
  int count = 0;  // 1..32
  RosterEntry entries[kMaxPlayers];  // in id order
};

// hostId is the host's own player, or any value outside 0..31 for none.
MsgRoster RosterFor(const World& w, int hostId, bool locked);
void WriteRoster(BufW& w, const MsgRoster& m);
bool ReadRoster(BufR& r, MsgRoster& m);

// What the roster shows, as one 32-bit value (FNV-1a over every active player's id + 1,
// team, bot, level, skins and name; not the ping): the host sends the roster again when
// it changes.
uint32_t RosterHash(const World& w);
