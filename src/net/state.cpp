// Kestrune session state messages (see state.h).
#include "net/state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "profile/profile.h"
#include "profile/skins.h"
#include "sim/br.h"
#include "sim/guns.h"

namespace {

// These reject NaN and both infinities, so a decoded float that is not a real number fails the
// whole message.
bool Finite(float v) { return std::isfinite(v); }
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Clamps an int into the unsigned 16-bit wire field: -3 becomes 0, 70000 becomes 65535 and 1200
// stays 1200.
uint16_t Sat16(int v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

// A gun of the loadout slot, or that slot's default.
uint8_t GunForSlot(uint8_t gun, int slot) {
  // The bounds check comes before kGuns is indexed. An out-of-range gun such as 255, or a gun of
  // the wrong slot, is replaced by the default rather than rejecting the message.
  return gun < kGunCount && kGuns[gun].slot == slot ? gun : static_cast<uint8_t>(DefaultGun(slot));
}

// An item that can lie on the ground: guns of slots 0..2, any value for the other kinds.
bool GroundItem(uint8_t kind, uint8_t value) {
  if (kind >= kItemKindCount) return false;
  // A gun value must index kGuns and belong to slot 0, 1 or 2; other kinds accept any value.
  return kind != kItemGun || (value < kGunCount && kGuns[value].slot < 3);
}

void PutPos(BufW& w, const Vec3& p) {
  // Positions go out as three quantised 16-bit values in x, y, z order, and GetPos must read them
  // back in that same order.
  w.I16(QuantPos(p.x));
  w.I16(QuantPos(p.y));
  w.I16(QuantPos(p.z));
}

Vec3 GetPos(BufR& r) {
  Vec3 p;
  p.x = DequantPos(r.I16());
  p.y = DequantPos(r.I16());
  p.z = DequantPos(r.I16());
  return p;
}

void PutVec(BufW& w, const Vec3& v) {
  // Unlike PutPos, this sends full 32-bit floats, 12 bytes instead of 6, with no quantisation.
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}

Vec3 GetVec(BufR& r) {
  Vec3 v;
  v.x = r.F32();
  v.y = r.F32();
  v.z = r.F32();
  return v;
}

// A valid player slot is 0..kMaxPlayers-1. Elsewhere, anything outside that range becomes -1 or
// rejects the message.
bool PlayerIndex(int v) { return v >= 0 && v < kMaxPlayers; }

}  // namespace

uint32_t HostTimeMs(double now) {
  // A non-finite, zero or negative clock gives 0. A clock of 1.2345 s gives floor(1234.5) = 1234.
  if (!std::isfinite(now) || now <= 0) return 0;
  // Modulo 2^32 in floating point first: a clock of any size converts without overflow.
  return static_cast<uint32_t>(std::fmod(std::floor(now * 1000.0), 4294967296.0));
}

// The unsigned difference read as signed handles wrap-around. With last 4294967290 and t 5, the
// difference is 11, so t is newer. An equal stamp gives 0 and an older one goes negative, so both
// are false.
bool HostTimeNewer(uint32_t t, uint32_t last) { return static_cast<int32_t>(t - last) >= 1; }

// ---- snapshot -------------------------------------------------------------------------------

MsgSnapshot SnapshotFor(const World& w, uint32_t hostTimeMs) {
  // m.own is left at its default here; Section D of the writer sends whatever the caller stores
  // there.
  MsgSnapshot m;
  m.hostTimeMs = hostTimeMs;
  m.matchOver = w.matchOver ? 1 : 0;
  // Anything that is not a player slot becomes -1, so the writer's +1 shift always fits in a byte.
  m.winner = static_cast<int8_t>(PlayerIndex(w.winner) ? w.winner : -1);
  m.timeLeft = w.timeLeft;
  m.restartT = w.restartT;
  m.teamScore[0] = Sat16(w.teamScore[0]);
  m.teamScore[1] = Sat16(w.teamScore[1]);
  for (int i = 0; i < kMaxPlayers; i++) {
    const Player& p = w.players[i];
    if (!p.active) continue;
    // Only active players take an entry. Entries are packed, and s.id keeps the world slot.
    SnapPlayer& s = m.players[m.playerCount++];
    s.id = static_cast<uint8_t>(i);
    s.alive = p.alive ? 1 : 0;
    s.bot = p.bot ? 1 : 0;
    s.onGround = p.onGround ? 1 : 0;
    s.reloading = p.reloadT > 0 ? 1 : 0;
    s.spawnProt = p.spawnProt > 0 ? 1 : 0;
    s.crouched = p.crouch > 0.5f ? 1 : 0;
    s.sprinting = p.sprinting ? 1 : 0;
    s.healing = p.healT > 0 ? 1 : 0;
    // Masks to the bit widths of the packed byte in WriteSnapshot: two bits for air, seat and
    // slot, one bit for team.
    s.air = p.air & 3;
    s.seat = p.seat & 3;
    s.team = p.team & 1;
    s.slot = static_cast<uint8_t>(p.slot & 3);
    // A vehicle index out of range becomes -1, which the writer sends as byte 255.
    s.vehicle = p.vehicle >= 0 && p.vehicle < kMaxVehicles ? p.vehicle : -1;
    s.hp = SatByte(p.hp);
    s.pos = p.pos;
    s.yaw = p.yaw;
    s.pitch = p.pitch;
    s.crouch = p.crouch;
    // In kModeGg the score column carries ggLevel instead of kills.
    s.score = Sat16(w.cfg.mode == kModeGg ? p.ggLevel : p.kills);
    s.deaths = Sat16(p.deaths);
    s.killer = static_cast<int8_t>(PlayerIndex(p.killer) ? p.killer : -1);
    for (int k = 0; k < 3; k++) s.loadout[k] = p.loadout[k];
    s.owned = p.owned;
    s.place = SatByte(p.place);
  }
  // The newest twelve of the last 0.7 s, oldest first.
  const size_t n = std::min<size_t>(w.events.size(), kSnapEventsMax);
  // Starts at size - n: with 20 events and a cap of 12, i runs from 8 to 19. With no events, n is
  // 0 and the loop is skipped.
  for (size_t i = w.events.size() - n; i < w.events.size(); i++) {
    const GameEvent& e = w.events[i];
    SnapEvent& s = m.events[m.eventCount++];
    s.seq = e.seq;
    s.kind = e.kind;
    s.a = e.a;
    s.b = e.b;
    s.c = e.c;
    s.p0 = e.p0;
    s.p1 = e.p1;
  }
  return m;
}

SnapOwn SnapOwnFor(const World& w, int id) {
  SnapOwn o;
  // An invalid id yields a default-constructed SnapOwn.
  if (!PlayerIndex(id)) return o;
  const Player& p = w.players[id];
  o.id = static_cast<uint8_t>(id);
  o.lastInputSeq = p.lastInputSeq;
  o.pos = p.pos;
  o.vel = p.vel;
  o.crouch = p.crouch;
  for (int k = 0; k < 4; k++) {
    o.ammo[k] = SatByte(p.ammo[k]);
    o.reserve[k] = SatByte(p.reserve[k]);
  }
  if (p.reloadT > 0) {
    // The slot is forced into 0..3 and an invalid gun falls back to its slot default before kGuns
    // is indexed. reloadT 1.0 against a reload of 2.5 gives 0.4, and a zero reload time gives 0
    // instead of a division by zero.
    const int slot = p.slot >= 0 && p.slot <= 3 ? p.slot : 0;
    const int gun = p.loadout[slot] < kGunCount ? p.loadout[slot] : DefaultGun(slot);
    const float full = kGuns[gun].reload;
    o.reloadFrac = full > 0 ? p.reloadT / full : 0;
  }
  o.armor = SatByte(p.armor);
  o.helmet = p.helmet;
  o.medkits = p.medkits;
  o.bandages = p.bandages;
  // healT is scaled by a fixed 4 rather than a per-item time.
  o.healFrac = p.healT / 4;
  o.healKind = SatByte(p.healKind);
  return o;
}

void WriteSnapshot(BufW& w, const MsgSnapshot& m) {
  // The header goes out before the counts are checked. On bad counts only w.ok is cleared and
  // nothing more is appended, so the caller must test w.ok before sending.
  w.Header(kMsgSnapshot);
  if (m.playerCount < 0 || m.playerCount > kMaxPlayers || m.eventCount < 0 || m.eventCount > kSnapEventsMax) {
    w.ok = false;
    return;
  }
  // Section A: the match.
  w.U32(m.hostTimeMs);
  w.U8(m.matchOver);
  // Shifts -1..kMaxPlayers-1 up into an unsigned byte: no winner becomes 0 and player 3 becomes 4.
  // ReadSnapshot subtracts 1 again.
  w.U8(static_cast<uint8_t>(m.winner + 1));
  w.F32(m.timeLeft);
  w.F32(m.restartT);
  w.U16(m.teamScore[0]);
  w.U16(m.teamScore[1]);
  w.U8(static_cast<uint8_t>(m.playerCount));
  // Section B: the players.
  for (int i = 0; i < m.playerCount; i++) {
    const SnapPlayer& s = m.players[i];
    w.U8(s.id);
    // Bit 0 is alive through bit 7 healing. ReadSnapshot unpacks the same positions, so the two
    // must change together.
    w.U8(static_cast<uint8_t>((s.alive ? 1 : 0) | (s.bot ? 2 : 0) | (s.onGround ? 4 : 0) | (s.reloading ? 8 : 0) |
                              (s.spawnProt ? 16 : 0) | (s.crouched ? 32 : 0) | (s.sprinting ? 64 : 0) |
                              (s.healing ? 128 : 0)));
    // air in bits 0-1, seat in bits 2-3, team in bit 4, slot in bits 5-6. For example, air 2, seat
    // 1, team 1, slot 3 gives 2 | 4 | 16 | 96 = 118.
    w.U8(static_cast<uint8_t>((s.air & 3) | (s.seat & 3) << 2 | (s.team & 1) << 4 | (s.slot & 3) << 5));
    w.I8(s.vehicle);
    w.U8(s.hp);
    PutPos(w, s.pos);
    w.U16(QuantYaw(s.yaw));
    w.I8(QuantPitch(s.pitch));
    w.U8(QuantFrac(s.crouch));
    w.U16(s.score);
    w.U16(s.deaths);
    // Same +1 shift as the winner, so no killer is sent as 0.
    w.U8(static_cast<uint8_t>(s.killer + 1));
    w.Bytes(s.loadout, 3);
    w.U8(s.owned);
    w.U8(s.place);
  }
  // Section C: the events.
  w.U8(static_cast<uint8_t>(m.eventCount));
  for (int i = 0; i < m.eventCount; i++) {
    const SnapEvent& e = m.events[i];
    w.U16(e.seq);
    w.U8(e.kind);
    w.U8(e.a);
    w.U8(e.b);
    w.U8(e.c);
    PutPos(w, e.p0);
    PutPos(w, e.p1);
  }
  // Section D: the receiver's own state.
  const SnapOwn& o = m.own;
  // Unlike Section B, own position, velocity and crouch travel as raw floats; reload and heal
  // progress are quantised fractions.
  w.U8(o.id);
  w.U16(o.lastInputSeq);
  PutVec(w, o.pos);
  PutVec(w, o.vel);
  w.F32(o.crouch);
  w.Bytes(o.ammo, 4);
  w.Bytes(o.reserve, 4);
  w.U8(QuantFrac(o.reloadFrac));
  w.U8(o.armor);
  w.U8(o.helmet);
  w.U8(o.medkits);
  w.U8(o.bandages);
  w.U8(QuantFrac(o.healFrac));
  w.U8(o.healKind);
}

bool ValidEvent(const SnapEvent& e) {
  const bool a = PlayerIndex(e.a), b = PlayerIndex(e.b);
  // Each kind checks its own fields, and an unknown kind is refused. ReadSnapshot drops the whole
  // snapshot when any event fails.
  switch (e.kind) {
    case kEvShot: return a && e.b < kGunCount && e.c < 8;  // the knife adds 4 for the heavy stab
    case kEvHit: return a && b && e.c <= 1;
    case kEvKill: {
      // The low five bits hold the cause, and c < 64 allows one more bit above them. For c = 35,
      // the cause is 3 and bit 5 is set.
      const int cause = e.c & 31;
      return a && b && e.c < 64 && (cause < kGunCount || cause == kCauseZone || cause == kCauseVehicleExplosion);
    }
    case kEvSpawn: return a;
    // b is the low byte and c the high byte of an id: b 0x10 with c 0x02 gives 528.
    case kEvPickup: return a && (e.b | e.c << 8) < kDropIdBase + kMaxDrops;
    case kEvDrop: return GroundItem(e.b, e.c);
    case kEvVehicleExplode: return e.a < kMaxVehicles;
    case kEvVehicleSeat: return a && e.b < kMaxVehicles && e.c <= 1;
    // Only 0, 2 and 3 are accepted for b; 1 is refused.
    case kEvAir: return a && (e.b == 0 || e.b == 2 || e.b == 3);
    case kEvZone: return e.a < kZoneStages && e.b <= 1;
    default: return false;
  }
}

bool ReadSnapshot(BufR& r, MsgSnapshot& m) {
  // Decodes into a local copy and assigns m only at the end, so a rejected packet leaves the
  // caller's message untouched.
  MsgSnapshot s;
  s.hostTimeMs = r.U32();
  s.matchOver = r.U8() ? 1 : 0;
  const uint8_t winner = r.U8();
  s.timeLeft = r.F32();
  s.restartT = r.F32();
  s.teamScore[0] = r.U16();
  s.teamScore[1] = r.U16();
  const uint8_t count = r.U8();
  // The winner byte may equal kMaxPlayers because it carries the +1 shift: 0 means none.
  if (!r.ok || winner > kMaxPlayers || count > kMaxPlayers || !Finite(s.timeLeft) || !Finite(s.restartT))
    return false;
  s.winner = static_cast<int8_t>(winner - 1);
  s.playerCount = count;
  for (int i = 0; i < s.playerCount; i++) {
    SnapPlayer& p = s.players[i];
    p.id = r.U8();
    const uint8_t f = r.U8();
    const uint8_t g = r.U8();
    const uint8_t vehicle = r.U8();
    p.hp = r.U8();
    p.pos = GetPos(r);
    p.yaw = DequantYaw(r.U16());
    p.pitch = DequantPitch(r.I8());
    p.crouch = DequantFrac(r.U8());
    p.score = r.U16();
    p.deaths = r.U16();
    const uint8_t killer = r.U8();
    uint8_t guns[3];
    r.Bytes(guns, 3);
    p.owned = r.U8();
    p.place = r.U8();
    // Byte 255 is -1 (no vehicle) after the int8 cast below; every other value must index a
    // vehicle. The killer byte, like the winner byte, may reach kMaxPlayers.
    if (!r.ok || !PlayerIndex(p.id) || (vehicle != 255 && vehicle >= kMaxVehicles) || killer > kMaxPlayers)
      return false;
    p.alive = f & 1;
    p.bot = (f >> 1) & 1;
    p.onGround = (f >> 2) & 1;
    p.reloading = (f >> 3) & 1;
    p.spawnProt = (f >> 4) & 1;
    p.crouched = (f >> 5) & 1;
    p.sprinting = (f >> 6) & 1;
    p.healing = (f >> 7) & 1;
    p.air = g & 3;
    p.seat = (g >> 2) & 3;
    p.team = (g >> 4) & 1;
    p.slot = (g >> 5) & 3;
    p.vehicle = static_cast<int8_t>(vehicle);
    p.killer = static_cast<int8_t>(killer - 1);
    // Bad loadout guns are repaired per slot instead of rejecting the player.
    for (int k = 0; k < 3; k++) p.loadout[k] = GunForSlot(guns[k], k);
  }
  const uint8_t events = r.U8();
  if (!r.ok || events > kSnapEventsMax) return false;
  s.eventCount = events;
  for (int i = 0; i < s.eventCount; i++) {
    SnapEvent& e = s.events[i];
    e.seq = r.U16();
    e.kind = r.U8();
    e.a = r.U8();
    e.b = r.U8();
    e.c = r.U8();
    e.p0 = GetPos(r);
    e.p1 = GetPos(r);
    // Fields are checked only after the whole event is read, so a short buffer shows up through
    // r.ok before ValidEvent uses the values.
    if (!r.ok || !ValidEvent(e)) return false;
  }
  SnapOwn& o = s.own;
  o.id = r.U8();
  o.lastInputSeq = r.U16();
  o.pos = GetVec(r);
  o.vel = GetVec(r);
  o.crouch = r.F32();
  r.Bytes(o.ammo, 4);
  r.Bytes(o.reserve, 4);
  o.reloadFrac = DequantFrac(r.U8());
  o.armor = r.U8();
  o.helmet = r.U8();
  o.medkits = r.U8();
  o.bandages = r.U8();
  o.healFrac = DequantFrac(r.U8());
  o.healKind = r.U8();
  // Only healKind values 0..2 pass. The ammo, reserve, armour and kit bytes are taken as they
  // come.
  if (!r.ok || !PlayerIndex(o.id) || !Finite(o.pos) || !Finite(o.vel) || !Finite(o.crouch) || o.healKind > 2)
    return false;
  m = s;
  return true;
}

// ---- world ----------------------------------------------------------------------------------

MsgWorldState WorldStateFor(const World& w, uint32_t hostTimeMs) {
  MsgWorldState m;
  m.hostTimeMs = hostTimeMs;
  m.brPhase = w.brPhase;
  m.brTimer = w.brTimer;
  m.planeOn = w.planeOn ? 1 : 0;
  m.zoneMoving = w.zoneMoving ? 1 : 0;
  m.planePos = w.planePos;
  m.planeYaw = w.planeYaw;
  m.zoneStage = w.zoneStage;
  m.zoneTimer = w.zoneTimer;
  m.zoneCenter[0] = w.zoneCenter[0];
  m.zoneCenter[1] = w.zoneCenter[1];
  m.zoneRadius = w.zoneRadius;
  m.zoneTarget[0] = w.zoneTarget[0];
  m.zoneTarget[1] = w.zoneTarget[1];
  m.zoneTargetRadius = w.zoneTargetRadius;
  m.brAlive = SatByte(w.brAlive);
  m.brSeed = w.brSeed;
  // Only active vehicles are sent, packed, with index keeping the world slot.
  for (int i = 0; i < kMaxVehicles; i++) {
    const Vehicle& v = w.vehicles[i];
    if (!v.active) continue;
    WorldVehicle& o = m.vehicles[m.vehicleCount++];
    o.index = static_cast<uint8_t>(i);
    o.wreck = v.wreck ? 1 : 0;
    o.kind = v.kind & 1;
    o.pos = v.pos;
    o.yaw = v.yaw;
    o.speed = v.speed;
    o.steer = v.steer;
    o.hp = v.hp;
    // Invalid seat occupants become -1, the only non-player value ReadWorldState accepts.
    for (int s = 0; s < 4; s++) o.seats[s] = PlayerIndex(v.seats[s]) ? v.seats[s] : -1;
    o.wreckT = v.wreckT;
  }
  return m;
}

void WriteWorldState(BufW& w, const MsgWorldState& m) {
  // Same header-then-validate pattern as WriteSnapshot: a bad count clears w.ok after the header.
  w.Header(kMsgWorld);
  if (m.vehicleCount < 0 || m.vehicleCount > kMaxVehicles) {
    w.ok = false;
    return;
  }
  w.U32(m.hostTimeMs);
  w.U8(m.brPhase);
  w.F32(m.brTimer);
  w.U8(static_cast<uint8_t>((m.planeOn ? 1 : 0) | (m.zoneMoving ? 2 : 0)));
  // The aircraft in 10 cm steps: it flies farther out than player positions reach.
  w.I16(static_cast<int16_t>(QuantClamp(static_cast<double>(m.planePos.x) / 0.1, -32767, 32767)));
  w.I16(static_cast<int16_t>(QuantClamp(static_cast<double>(m.planePos.y) / 0.1, -32767, 32767)));
  w.I16(static_cast<int16_t>(QuantClamp(static_cast<double>(m.planePos.z) / 0.1, -32767, 32767)));
  w.U16(QuantYaw(m.planeYaw));
  w.U8(m.zoneStage);
  w.F32(m.zoneTimer);
  w.F32(m.zoneCenter[0]);
  w.F32(m.zoneCenter[1]);
  w.F32(m.zoneRadius);
  w.F32(m.zoneTarget[0]);
  w.F32(m.zoneTarget[1]);
  w.F32(m.zoneTargetRadius);
  w.U8(m.brAlive);
  w.U32(m.brSeed);
  w.U8(static_cast<uint8_t>(m.vehicleCount));
  for (int i = 0; i < m.vehicleCount; i++) {
    const WorldVehicle& v = m.vehicles[i];
    w.U8(v.index);
    w.U8(static_cast<uint8_t>((v.wreck ? 1 : 0) | (v.kind ? 2 : 0)));
    PutPos(w, v.pos);
    w.U16(QuantYaw(v.yaw));
    // Speed in hundredths, clamped to ±30000, so ±300 is the largest value carried.
    w.I16(static_cast<int16_t>(QuantClamp(static_cast<double>(v.speed) * 100.0, -30000, 30000)));
    // Steer in -1..1 scales to -127..127.
    w.I8(static_cast<int8_t>(QuantClamp(static_cast<double>(v.steer) * 127.0, -127, 127)));
    // hp is stored in quarters: 400 goes out as 100 and reads back as 400, 403 also reads back as
    // 400, and anything from 1020 up saturates at 255.
    w.U8(static_cast<uint8_t>(v.hp < 0 ? 0 : v.hp >= 1020 ? 255 : v.hp / 4));
    for (int s = 0; s < 4; s++) w.I8(v.seats[s]);
    // wreckT in 1/20 steps, so 12.75 is the largest value carried and negatives become 0.
    w.U8(static_cast<uint8_t>(QuantClamp(static_cast<double>(v.wreckT) * 20.0, 0, 255)));
  }
}

bool ReadWorldState(BufR& r, MsgWorldState& m) {
  MsgWorldState s;
  s.hostTimeMs = r.U32();
  s.brPhase = r.U8();
  s.brTimer = r.F32();
  const uint8_t flags = r.U8();
  s.planeOn = flags & 1;
  s.zoneMoving = (flags >> 1) & 1;
  // Each scale here must mirror WriteWorldState: ×0.1 for the plane, /100 for speed, /127 for
  // steer, ×4 for hp and /20 for wreckT.
  s.planePos.x = static_cast<float>(r.I16() * 0.1);
  s.planePos.y = static_cast<float>(r.I16() * 0.1);
  s.planePos.z = static_cast<float>(r.I16() * 0.1);
  s.planeYaw = DequantYaw(r.U16());
  s.zoneStage = r.U8();
  s.zoneTimer = r.F32();
  s.zoneCenter[0] = r.F32();
  s.zoneCenter[1] = r.F32();
  s.zoneRadius = r.F32();
  s.zoneTarget[0] = r.F32();
  s.zoneTarget[1] = r.F32();
  s.zoneTargetRadius = r.F32();
  s.brAlive = r.U8();
  s.brSeed = r.U32();
  const uint8_t count = r.U8();
  // brPhase must be 0..2 and zoneStage must index the zone stages. The plane position and yaw come
  // from integers and cannot be non-finite, so only the raw floats are checked below.
  if (!r.ok || s.brPhase > 2 || s.zoneStage >= kZoneStages || s.brAlive > kMaxPlayers || count > kMaxVehicles)
    return false;
  for (float f : {s.brTimer, s.zoneTimer, s.zoneCenter[0], s.zoneCenter[1], s.zoneRadius, s.zoneTarget[0],
                  s.zoneTarget[1], s.zoneTargetRadius})
    if (!Finite(f)) return false;
  s.vehicleCount = count;
  for (int i = 0; i < s.vehicleCount; i++) {
    WorldVehicle& v = s.vehicles[i];
    v.index = r.U8();
    const uint8_t f = r.U8();
    v.wreck = f & 1;
    v.kind = (f >> 1) & 1;
    v.pos = GetPos(r);
    v.yaw = DequantYaw(r.U16());
    v.speed = static_cast<float>(r.I16() / 100.0);
    v.steer = static_cast<float>(r.I8() / 127.0);
    v.hp = r.U8() * 4;
    for (int k = 0; k < 4; k++) v.seats[k] = r.I8();
    v.wreckT = static_cast<float>(r.U8() / 20.0);
    if (!r.ok || v.index >= kMaxVehicles) return false;
    // Each seat must be -1 or a valid player slot.
    for (int8_t seat : v.seats)
      if (seat < -1 || seat >= kMaxPlayers) return false;
  }
  m = s;
  return true;
}

// ---- items ----------------------------------------------------------------------------------

MsgItems ItemsFor(const World& w) {
  MsgItems m;
  // More loot than the message can carry is sent as an overflow, which the writer refuses.
  m.lootCount = static_cast<uint16_t>(std::min<size_t>(w.loot.size(), 65535));
  // The taken bitmap covers at most kMaxLoot entries, so the index never leaves m.taken even when
  // lootCount is larger.
  const int n = std::min<int>(m.lootCount, kMaxLoot);
  for (int j = 0; j < n; j++)
    if (w.loot[j].taken) m.taken[j >> 3] = static_cast<uint8_t>(m.taken[j >> 3] | 1u << (j & 7));
  for (int k = 0; k < kMaxDrops; k++) {
    const DroppedItem& d = w.drops[k];
    if (!d.active) continue;
    ItemRecord& o = m.drops[m.dropCount++];
    o.slot = static_cast<uint8_t>(k);
    o.id = d.id;
    o.kind = d.kind;
    o.value = d.value;
    o.pos = d.pos;
  }
  return m;
}

void WriteItems(BufW& w, const MsgItems& m) {
  w.Header(kMsgItems);
  // A lootCount above kMaxLoot, including the clamped overflow from ItemsFor, is refused here by
  // clearing w.ok.
  if (m.lootCount > kMaxLoot || m.dropCount < 0 || m.dropCount > kMaxDrops) {
    w.ok = false;
    return;
  }
  w.U16(m.lootCount);
  // One bit per loot entry rounded up to whole bytes: 13 entries take 2 bytes and 0 entries take
  // none.
  w.Bytes(m.taken, (m.lootCount + 7) / 8);
  w.U8(static_cast<uint8_t>(m.dropCount));
  for (int i = 0; i < m.dropCount; i++) {
    const ItemRecord& d = m.drops[i];
    w.U8(d.slot);
    w.U16(d.id);
    w.U8(d.kind);
    w.U8(d.value);
    PutPos(w, d.pos);
  }
}

bool ReadItems(BufR& r, MsgItems& m) {
  MsgItems s;
  s.lootCount = r.U16();
  if (!r.ok || s.lootCount > kMaxLoot) return false;
  const int bytes = (s.lootCount + 7) / 8;
  r.Bytes(s.taken, bytes);
  // Bits past the last entry mean nothing; they are cleared so that equal messages compare equal.
  if (s.lootCount % 8 != 0) s.taken[bytes - 1] = static_cast<uint8_t>(s.taken[bytes - 1] & ((1u << (s.lootCount % 8)) - 1));
  const uint8_t count = r.U8();
  if (!r.ok || count > kMaxDrops) return false;
  s.dropCount = count;
  for (int i = 0; i < s.dropCount; i++) {
    ItemRecord& d = s.drops[i];
    d.slot = r.U8();
    d.id = r.U16();
    d.kind = r.U8();
    d.value = r.U8();
    d.pos = GetPos(r);
    // The drop slot must index the drops array and the item must be one GroundItem allows.
    if (!r.ok || d.slot >= kMaxDrops || !GroundItem(d.kind, d.value)) return false;
  }
  m = s;
  return true;
}

// ---- roster ---------------------------------------------------------------------------------

MsgRoster RosterFor(const World& w, int hostId, bool locked) {
  MsgRoster m;
  // A host id that is not a player slot is sent as kNoHostPlayer.
  m.hostId = PlayerIndex(hostId) ? static_cast<uint8_t>(hostId) : kNoHostPlayer;
  m.locked = locked ? 1 : 0;
  for (int i = 0; i < kMaxPlayers; i++) {
    const Player& p = w.players[i];
    if (!p.active) continue;
    RosterEntry& e = m.entries[m.count++];
    e.id = static_cast<uint8_t>(i);
    e.bot = p.bot ? 1 : 0;
    e.team = p.team & 1;
    // The first 12 bytes of the name; the receiver keeps 11.
    for (int k = 0; k < kRosterNameBytes && p.name[k]; k++) e.name[k] = p.name[k];
    for (int k = 0; k < 3; k++) e.skin[k] = p.skin[k];
    e.level = p.level;
    e.ping = p.ping;
  }
  return m;
}

void WriteRoster(BufW& w, const MsgRoster& m) {
  w.Header(kMsgRoster);
  if (m.count < 0 || m.count > kMaxPlayers) {
    w.ok = false;
    return;
  }
  w.U8(m.hostId);
  w.U8(m.locked ? 1 : 0);
  w.U8(static_cast<uint8_t>(m.count));
  for (int i = 0; i < m.count; i++) {
    const RosterEntry& e = m.entries[i];
    w.U8(e.id);
    // bot in bit 0, team in bit 1, matching ReadRoster.
    w.U8(static_cast<uint8_t>((e.bot ? 1 : 0) | (e.team ? 2 : 0)));
    w.Text(e.name, kRosterNameBytes);
    w.Bytes(e.skin, 3);
    w.U8(e.level);
    w.U8(e.ping);
  }
}

bool ReadRoster(BufR& r, MsgRoster& m) {
  MsgRoster s;
  s.hostId = r.U8();
  s.locked = r.U8() & 1;
  const uint8_t count = r.U8();
  // The reader refuses an empty roster as well as an unknown host id.
  if (!r.ok || (s.hostId != kNoHostPlayer && !PlayerIndex(s.hostId)) || count < 1 || count > kMaxPlayers)
    return false;
  s.count = count;
  for (int i = 0; i < s.count; i++) {
    RosterEntry& e = s.entries[i];
    e.id = r.U8();
    const uint8_t f = r.U8();
    char name[kRosterNameBytes];
    r.Text(name, kRosterNameBytes);
    uint8_t skins[3];
    r.Bytes(skins, 3);
    e.level = r.U8();
    e.ping = r.U8();
    // level must lie in 1..kMaxLevel; the name and skins are repaired below instead of being
    // checked.
    if (!r.ok || !PlayerIndex(e.id) || e.level < 1 || e.level > kMaxLevel) return false;
    e.bot = f & 1;
    e.team = (f >> 1) & 1;
    // Names are shown to every player: control bytes go, as in every other text from a peer.
    const std::string clean = CleanText(name, kRosterNameBytes - 1);
    std::memcpy(e.name, clean.data(), clean.size());
    // A skin index out of range for slot k is replaced by k itself.
    for (int k = 0; k < 3; k++) e.skin[k] = skins[k] < kSkinCount ? skins[k] : static_cast<uint8_t>(k);
  }
  m = s;
  return true;
}

uint32_t RosterHash(const World& w) {
  // FNV-1a offset basis and prime, applied to whole 32-bit values instead of single bytes.
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t v) {
    h ^= v;
    h *= 16777619u;
  };
  for (int i = 0; i < kMaxPlayers; i++) {
    const Player& p = w.players[i];
    if (!p.active) continue;
    // Mixing i + 1 makes slot 0 count and ties each field to its slot, so moving a player to
    // another slot changes the hash.
    mix(static_cast<uint32_t>(i + 1));
    mix(static_cast<uint32_t>(p.team));
    mix(p.bot);
    mix(p.level);
    for (int k = 0; k < 3; k++) mix(p.skin[k]);
    // Only the name up to its first NUL is hashed. Ping is never mixed, so a change in ping alone
    // leaves the hash the same.
    for (int k = 0; k < static_cast<int>(sizeof p.name) && p.name[k]; k++) mix(static_cast<uint8_t>(p.name[k]));
  }
  return h;
}
