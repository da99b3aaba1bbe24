// Fuzz target: the readers of the four state messages (snapshot, battle-royale world, items,
// roster), as a client meets them. What a reader accepts must be safe to index with (every
// id, seat, vehicle, killer, winner, item and event field in range, every float finite) and
// must read back the same after being written again.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/state.h"
#include "profile/skins.h"
#include "sim/br.h"
#include "sim/guns.h"

namespace {

// Turns every broken promise into an abort, which the fuzzer records as a crash.
void Check(bool ok) {
  if (!ok) std::abort();
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Writes m, then reads it back through the header check. The check demands that writing did not
// overflow, that the header is intact and that its type is the one this reader expects. Returns
// the re-read copy so the caller can compare fields.
template <typename M, typename W, typename R>
M Again(const M& m, W write, R read, uint8_t wantType) {
  BufW w;
  write(w, m);
  Check(w.ok);
  BufR r(w.data, w.len);
  uint8_t type = 0;
  M back;
  // && short-circuits, so read is only called after a valid header of the right type.
  Check(CheckHeader(r, type) && type == wantType && read(r, back));
  return back;
}

// Only messages the reader accepts are checked. A refused one needs no further promise.
void Snapshot(BufR& r) {
  MsgSnapshot m;
  if (!ReadSnapshot(r, m)) return;
  // Counts must fit the fixed arrays the loops below index: players 0..kMaxPlayers, events 0..12.
  // A winner of -1 is allowed.
  Check(m.playerCount >= 0 && m.playerCount <= kMaxPlayers && m.eventCount >= 0 && m.eventCount <= 12);
  Check(m.winner >= -1 && m.winner < kMaxPlayers && std::isfinite(m.timeLeft) && std::isfinite(m.restartT));
  for (int i = 0; i < m.playerCount; i++) {
    const SnapPlayer& p = m.players[i];
    // A vehicle or killer of -1 is allowed besides real indexes; slot, seat and air stage stay at
    // 3 or below, team at 1 or below.
    Check(p.id < kMaxPlayers && p.vehicle >= -1 && p.vehicle < kMaxVehicles && p.killer >= -1 &&
          p.killer < kMaxPlayers && p.slot <= 3 && p.seat <= 3 && p.air <= 3 && p.team <= 1 && Finite(p.pos) &&
          std::isfinite(p.yaw) && std::isfinite(p.pitch) && std::isfinite(p.crouch));
    // Each loadout entry k must name a gun whose own slot is k. For example, loadout[1] must point
    // at a gun with kGuns[...].slot == 1. The bound is tested first, so kGuns is never read out of
    // range.
    for (int k = 0; k < 3; k++) Check(p.loadout[k] < kGunCount && kGuns[p.loadout[k]].slot == k);
  }
  for (int e = 0; e < m.eventCount; e++) Check(ValidEvent(m.events[e]) && Finite(m.events[e].p0) && Finite(m.events[e].p1));
  Check(m.own.id < kMaxPlayers && Finite(m.own.pos) && Finite(m.own.vel) && std::isfinite(m.own.crouch) &&
        m.own.healKind <= 2);
  // The round trip must keep counts, ids and sequence numbers. own.pos is compared with memcmp, so
  // it must come back bit for bit, -0 and 0 included.
  const MsgSnapshot b = Again(m, WriteSnapshot, ReadSnapshot, kMsgSnapshot);
  Check(b.hostTimeMs == m.hostTimeMs && b.playerCount == m.playerCount && b.eventCount == m.eventCount &&
        b.winner == m.winner && b.own.id == m.own.id && b.own.lastInputSeq == m.own.lastInputSeq &&
        std::memcmp(&b.own.pos, &m.own.pos, sizeof(Vec3)) == 0);
  for (int i = 0; i < m.playerCount; i++)
    Check(b.players[i].id == m.players[i].id && b.players[i].vehicle == m.players[i].vehicle &&
          b.players[i].score == m.players[i].score && std::memcmp(b.players[i].loadout, m.players[i].loadout, 3) == 0);
  for (int e = 0; e < m.eventCount; e++) Check(b.events[e].seq == m.events[e].seq && b.events[e].kind == m.events[e].kind);
}

// Same scheme for the battle-royale world: range and finiteness checks first, then a round trip.
void WorldState(BufR& r) {
  MsgWorldState m;
  if (!ReadWorldState(r, m)) return;
  Check(m.brPhase <= 2 && m.zoneStage < kZoneStages && m.brAlive <= kMaxPlayers && m.vehicleCount >= 0 &&
        m.vehicleCount <= kMaxVehicles);
  // Every timer and zone float must be finite.
  for (float f : {m.brTimer, m.zoneTimer, m.zoneCenter[0], m.zoneCenter[1], m.zoneRadius, m.zoneTarget[0],
                  m.zoneTarget[1], m.zoneTargetRadius})
    Check(std::isfinite(f));
  for (int i = 0; i < m.vehicleCount; i++) {
    const WorldVehicle& v = m.vehicles[i];
    // hp stays between 0 and 1020, and kind is at most 1.
    Check(v.index < kMaxVehicles && v.kind <= 1 && v.hp >= 0 && v.hp <= 1020 && Finite(v.pos));
    // A seat holds -1 or a player index below kMaxPlayers.
    for (int8_t s : v.seats) Check(s >= -1 && s < kMaxPlayers);
  }
  const MsgWorldState b = Again(m, WriteWorldState, ReadWorldState, kMsgWorld);
  // zoneRadius can be compared with ==, because the check above already proved it finite.
  Check(b.brSeed == m.brSeed && b.vehicleCount == m.vehicleCount && b.zoneRadius == m.zoneRadius);
  for (int i = 0; i < m.vehicleCount; i++)
    Check(b.vehicles[i].index == m.vehicles[i].index && b.vehicles[i].hp == m.vehicles[i].hp &&
          std::memcmp(b.vehicles[i].seats, m.vehicles[i].seats, 4) == 0);
}

// Items: counts within the arrays, and every drop in range.
void Items(BufR& r) {
  MsgItems m;
  if (!ReadItems(r, m)) return;
  Check(m.lootCount <= kMaxLoot && m.dropCount >= 0 && m.dropCount <= kMaxDrops);
  for (int i = 0; i < m.dropCount; i++) {
    const ItemRecord& d = m.drops[i];
    Check(d.slot < kMaxDrops && d.kind < kItemKindCount && Finite(d.pos));
    // A gun drop's value indexes kGuns. The bound is tested before the lookup, and the gun's slot
    // must be one of the three loadout slots.
    if (d.kind == kItemGun) Check(d.value < kGunCount && kGuns[d.value].slot < 3);
  }
  // Bits past the last entry are cleared, so equal item states compare equal.
  for (int j = m.lootCount; j < kMaxLoot; j++) Check(((m.taken[j >> 3] >> (j & 7)) & 1) == 0);
  // The whole taken bitfield must survive the round trip, including the cleared bits past
  // lootCount.
  const MsgItems b = Again(m, WriteItems, ReadItems, kMsgItems);
  Check(b.lootCount == m.lootCount && b.dropCount == m.dropCount && std::memcmp(b.taken, m.taken, sizeof m.taken) == 0);
}

// Roster: at least one entry, and the host is either a player index or the kNoHostPlayer marker.
void Roster(BufR& r) {
  MsgRoster m;
  if (!ReadRoster(r, m)) return;
  Check(m.count >= 1 && m.count <= kMaxPlayers && (m.hostId < kMaxPlayers || m.hostId == kNoHostPlayer));
  for (int i = 0; i < m.count; i++) {
    const RosterEntry& e = m.entries[i];
    // The last name byte must be zero, so the strlen below cannot run past the buffer.
    Check(e.id < kMaxPlayers && e.level >= 1 && e.level <= 60 && e.name[kRosterNameBytes - 1] == 0);
    for (int k = 0; k < 3; k++) Check(e.skin[k] < kSkinCount);
    const size_t n = std::strlen(e.name);
    for (size_t k = 0; k < n; k++) Check(static_cast<unsigned char>(e.name[k]) >= 32 && e.name[k] != 127);
    // No trailing space, just as the wire texts require.
    Check(n == 0 || e.name[n - 1] != ' ');
  }
  const MsgRoster b = Again(m, WriteRoster, ReadRoster, kMsgRoster);
  Check(b.count == m.count && b.hostId == m.hostId && b.locked == m.locked);
  for (int i = 0; i < m.count; i++)
    Check(std::strcmp(b.entries[i].name, m.entries[i].name) == 0 && b.entries[i].level == m.entries[i].level &&
          std::memcmp(b.entries[i].skin, m.entries[i].skin, 3) == 0);
}

}  // namespace

// Input is capped at 65536 bytes before the cast to int.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BufR r(data, static_cast<int>(size > 65536 ? 65536 : size));
  uint8_t type = 0;
  // CheckHeader gives the message type; any other type is ignored.
  if (!CheckHeader(r, type)) return 0;
  switch (type) {
    case kMsgSnapshot: Snapshot(r); break;
    case kMsgWorld: WorldState(r); break;
    case kMsgItems: Items(r); break;
    case kMsgRoster: Roster(r); break;
    default: break;
  }
  return 0;
}
