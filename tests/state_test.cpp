// Tests of the session state messages: round trips of the snapshot, world, items and roster
// at their limits, hostile values refused whole (one bad field at a time), the fields every
// receiver mends, the host-time arithmetic, the roster change value, and real matches whose
// every message must read back.
#include "net/state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "profile/skins.h"
#include "sim/br.h"
#include "sim/guns.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Requires that the writer did not run out of room or fail, then copies exactly the bytes it
// wrote.
Bytes Of(const BufW& w) {
  EXPECT_TRUE(w.ok);
  return Bytes(w.data, w.data + w.len);
}

// Reads a whole datagram with its header.
template <typename M, typename R>
bool ReadAll(const Bytes& b, M& m, R read, uint8_t wantType) {
  BufR r(b.data(), static_cast<int>(b.size()));
  uint8_t type = 0;
  // The header is checked first and the type must match. Only then is the body reader called, so a
  // wrong type never reaches a reader of another message.
  return CheckHeader(r, type) && type == wantType && read(r, m);
}

// Writes the float's four raw bytes in host order. This is how NaN and infinity are planted into
// finished messages.
void PutF32(Bytes& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); }

// A World filled by hand to every limit of the messages: 32 players, 20 events, 24
// vehicles, 1024 loot entries and 48 dropped items. No map is built.
struct FullWorld {
  World w;
  FullWorld() {
    w.cfg.mode = kModeTdm;
    w.matchOver = true;
    w.winner = 1;
    w.timeLeft = 123.5f;
    w.restartT = 4.25f;
    w.teamScore[0] = 29;
    // 70000 does not fit in 16 bits and reads back as 65535.
    w.teamScore[1] = 70000;  // saturates
    for (int i = 0; i < kMaxPlayers; i++) {
      Player& p = w.players[i];
      p.active = 1;
      p.id = i;
      p.bot = i % 3 == 0;
      p.alive = i % 4 != 0;
      p.onGround = i % 2;
      p.team = i & 1;
      std::snprintf(p.name, sizeof p.name, "Oyuncu%02d-abcdef", i);  // 15 bytes
      p.skin[0] = static_cast<uint8_t>(i % kSkinCount);
      p.level = static_cast<uint8_t>(1 + i);
      p.ping = static_cast<uint8_t>(i * 7);
      p.pos = Vec3{-300.0f + i * 17.3f, 0.5f * i, 250.0f - i * 9.1f};
      p.vel = Vec3{1.5f, -2.25f, 0.125f * i};
      p.yaw = -3.0f + 0.19f * i;
      p.pitch = -1.4f + 0.09f * i;
      p.crouch = (i % 5) / 4.0f;
      // Player 3's negative health reads back as 0.
      p.hp = i == 3 ? -20 : 100 - i;
      p.slot = i % 4;
      p.kills = i * 3;
      p.deaths = i;
      // Player 5 has no killer (-1). The others point at the next id, wrapping 31 to 0.
      p.killer = i == 5 ? -1 : (i + 1) % kMaxPlayers;
      p.air = static_cast<uint8_t>(i % 4);
      p.vehicle = static_cast<int8_t>(i < 24 ? i : -1);
      p.seat = static_cast<uint8_t>(i % 4);
      p.owned = static_cast<uint8_t>(i % 8);
      // 300 reads back as 255.
      p.place = i == 7 ? 300 : i;
      // Each of these timers is set on one player only, so every flag bit can be told apart in the
      // read-back.
      p.reloadT = i == 9 ? 1.0f : 0;
      p.spawnProt = i == 10 ? 0.5f : 0;
      p.sprinting = i == 11;
      p.healT = i == 12 ? 2.0f : 0;
      p.healKind = i % 3;
      // 400 rounds of ammo read back as 255.
      p.ammo[1] = 400;  // saturates
      p.reserve[2] = 90;
      p.armor = 50;
      p.helmet = 1;
      p.medkits = 3;
      p.bandages = 9;
      p.lastInputSeq = static_cast<uint16_t>(60000 + i);
    }
    // Twenty events with seq 1..20. The snapshot carries only the newest twelve, seq 9..20.
    for (int e = 1; e <= 20; e++) {
      GameEvent g;
      g.seq = static_cast<uint16_t>(e);
      g.kind = kEvHit;
      g.a = static_cast<uint8_t>(e % 32);
      g.b = static_cast<uint8_t>((e + 3) % 32);
      g.c = e & 1;
      g.p0 = Vec3{e * 1.0f, 2, 3};
      g.p1 = Vec3{-e * 1.0f, 1, 0};
      w.events.push_back(g);
    }
    for (int v = 0; v < kMaxVehicles; v++) {
      Vehicle& x = w.vehicles[v];
      x.active = 1;
      x.kind = v & 1;
      x.wreck = v == 4;
      x.pos = Vec3{10.0f * v, 0.3f, -5.0f * v};
      x.yaw = 0.2f * v - 2;
      x.speed = v == 0 ? 500.0f : -3.5f + v;  // 500 saturates at 300
      x.steer = v == 1 ? -2.0f : 0.04f * v;
      // Vehicle health is expected in steps of four: -10 reads as 0, 5000 as 1020 (255 × 4), and
      // 396 stays 396.
      x.hp = v == 2 ? -10 : v == 3 ? 5000 : 400 - v;
      // 30 s reads back as 12.75, the largest value the message can hold.
      x.wreckT = v == 5 ? 30.0f : 0.5f;
      x.seats[0] = static_cast<int8_t>(v);
      x.seats[1] = -1;
      x.seats[2] = static_cast<int8_t>(31 - v);
      x.seats[3] = -1;
    }
    w.brPhase = 2;
    w.brTimer = 3.5f;
    w.planeOn = true;
    w.zoneMoving = true;
    // With 10 cm steps, x = -3400 clamps to -32767 × 0.1 = -3276.7.
    w.planePos = Vec3{-3400.0f, 260, 1234.56f};  // past the int16 range of 10 cm steps
    w.planeYaw = 1.0f;
    w.zoneStage = 5;
    w.zoneTimer = 12.5f;
    w.zoneCenter[0] = 10.5f;
    w.zoneCenter[1] = -20.25f;
    w.zoneRadius = 55.5f;
    w.zoneTarget[0] = 12;
    w.zoneTarget[1] = -18;
    w.zoneTargetRadius = 20;
    w.brAlive = 17;
    w.brSeed = 0xDEADBEEFu;
    w.loot.resize(kMaxLoot);
    // Every third entry and the last one are taken, so the bitfield has a set bit at its final
    // position.
    for (int j = 0; j < kMaxLoot; j++) w.loot[j].taken = (j % 3 == 0) || j == 1023;
    for (int k = 0; k < kMaxDrops; k++) {
      DroppedItem& d = w.drops[k];
      d.active = 1;
      d.id = static_cast<uint16_t>(100 + k);
      d.kind = static_cast<uint8_t>(k % kItemKindCount);
      d.value = d.kind == kItemGun ? static_cast<uint8_t>(k % 15) : static_cast<uint8_t>(k % 3);
      // A gun whose slot is 3 or more is swapped for gun 1. The readers refuse such a gun on the
      // ground.
      if (d.kind == kItemGun && kGuns[d.value].slot >= 3) d.value = 1;
      d.pos = Vec3{k * 3.0f, 0, -k * 2.0f};
    }
  }
};

// Builds the snapshot for the given host time, attaches the receiver's own state and writes it.
// The default time sits near the top of the 32-bit range.
Bytes SnapshotBytes(const World& w, int receiver, uint32_t time = 4000000000u) {
  MsgSnapshot s = SnapshotFor(w, time);
  s.own = SnapOwnFor(w, receiver);
  BufW b;
  WriteSnapshot(b, s);
  return Of(b);
}

// Writes the world state stamped with host time 77.
Bytes WorldBytes(const World& w) {
  BufW b;
  WriteWorldState(b, WorldStateFor(w, 77));
  return Of(b);
}

Bytes ItemsBytes(const World& w) {
  BufW b;
  WriteItems(b, ItemsFor(w));
  return Of(b);
}

// Writes the roster with the given host player and the locked flag set. A host id of -1 is sent as
// kNoHostPlayer.
Bytes RosterBytes(const World& w, int hostId = 3) {
  BufW b;
  WriteRoster(b, RosterFor(w, hostId, true));
  return Of(b);
}

// ---- Round trips at the limits -----------------------------------------------------------

TEST(Snapshot, FullRoundTripIs1088Bytes) {
  FullWorld f;
  const Bytes b = SnapshotBytes(f.w, 9);
  // A full world gives the largest snapshot there is, so its size equals the snapshot limit.
  EXPECT_EQ(b.size(), 1088u);
  EXPECT_EQ(b.size(), static_cast<size_t>(kSnapshotMax));
  MsgSnapshot m;
  ASSERT_TRUE(ReadAll(b, m, ReadSnapshot, kMsgSnapshot));
  EXPECT_EQ(m.hostTimeMs, 4000000000u);
  EXPECT_EQ(m.matchOver, 1);
  EXPECT_EQ(m.winner, 1);
  EXPECT_EQ(m.timeLeft, 123.5f);
  EXPECT_EQ(m.restartT, 4.25f);
  EXPECT_EQ(m.teamScore[0], 29);
  EXPECT_EQ(m.teamScore[1], 65535);
  ASSERT_EQ(m.playerCount, 32);
  for (int i = 0; i < 32; i++) {
    SCOPED_TRACE(i);
    const Player& p = f.w.players[i];
    const SnapPlayer& s = m.players[i];
    EXPECT_EQ(s.id, i);
    EXPECT_EQ(s.alive, p.alive);
    EXPECT_EQ(s.bot, p.bot);
    EXPECT_EQ(s.onGround, p.onGround);
    EXPECT_EQ(s.reloading, i == 9);
    EXPECT_EQ(s.spawnProt, i == 10);
    // Crouch travels as a fraction, but the crouched flag is set only above half.
    EXPECT_EQ(s.crouched, p.crouch > 0.5f);
    EXPECT_EQ(s.sprinting, i == 11);
    EXPECT_EQ(s.healing, i == 12);
    EXPECT_EQ(s.air, p.air);
    EXPECT_EQ(s.seat, p.seat);
    EXPECT_EQ(s.team, p.team);
    EXPECT_EQ(s.slot, p.slot);
    EXPECT_EQ(s.vehicle, p.vehicle);
    EXPECT_EQ(s.hp, i == 3 ? 0 : p.hp);
    EXPECT_NEAR(s.pos.x, p.pos.x, 0.01f);
    EXPECT_NEAR(s.pos.y, p.pos.y, 0.01f);
    EXPECT_NEAR(s.pos.z, p.pos.z, 0.01f);
    EXPECT_NEAR(s.yaw, p.yaw, 1e-4f);
    // Pitch is allowed a wider error than yaw. Crouch is allowed 0.002.
    EXPECT_NEAR(s.pitch, p.pitch, 0.0064f);
    EXPECT_NEAR(s.crouch, p.crouch, 0.002f);
    EXPECT_EQ(s.score, p.kills);
    EXPECT_EQ(s.deaths, p.deaths);
    EXPECT_EQ(s.killer, p.killer);
    EXPECT_EQ(0, std::memcmp(s.loadout, p.loadout, 3));
    EXPECT_EQ(s.owned, p.owned);
    EXPECT_EQ(s.place, i == 7 ? 255 : p.place);
  }
  // The newest twelve of twenty, oldest first.
  ASSERT_EQ(m.eventCount, 12);
  for (int e = 0; e < 12; e++) {
    EXPECT_EQ(m.events[e].seq, 9 + e);
    EXPECT_EQ(m.events[e].kind, kEvHit);
    EXPECT_NEAR(m.events[e].p0.x, 9.0f + e, 0.01f);
  }
  const Player& me = f.w.players[9];
  EXPECT_EQ(m.own.id, 9);
  EXPECT_EQ(m.own.lastInputSeq, 60009);
  // The receiver's own position and velocity are sent as full floats, so they must match bit for
  // bit.
  EXPECT_EQ(0, std::memcmp(&m.own.pos, &me.pos, sizeof(Vec3)));  // full floats
  EXPECT_EQ(0, std::memcmp(&m.own.vel, &me.vel, sizeof(Vec3)));
  EXPECT_EQ(m.own.ammo[1], 255);
  EXPECT_EQ(m.own.reserve[2], 90);
  // Slot 9 % 4 = 1: the reload time of the primary in hand.
  EXPECT_NEAR(m.own.reloadFrac, 1.0f / kGuns[me.loadout[1]].reload, 0.003f);
  EXPECT_EQ(m.own.armor, 50);
  EXPECT_EQ(m.own.helmet, 1);
  EXPECT_EQ(m.own.medkits, 3);
  EXPECT_EQ(m.own.bandages, 9);
  // Player 9 heals with kind 9 % 3 = 0.
  EXPECT_EQ(m.own.healKind, 0);

  // Written again from what was read, the bytes come out the same.
  BufW again;
  // Writing the decoded message again must reproduce every byte. Any clamping therefore has to
  // happen at the first write.
  WriteSnapshot(again, m);
  EXPECT_EQ(Of(again), b);
}

TEST(WorldState, FullRoundTripIs515Bytes) {
  FullWorld f;
  const Bytes b = WorldBytes(f.w);
  EXPECT_EQ(b.size(), 515u);
  MsgWorldState m;
  ASSERT_TRUE(ReadAll(b, m, ReadWorldState, kMsgWorld));
  EXPECT_EQ(m.hostTimeMs, 77u);
  EXPECT_EQ(m.brPhase, 2);
  EXPECT_EQ(m.planeOn, 1);
  EXPECT_EQ(m.zoneMoving, 1);
  // The z value, 1234.56, is kept to the nearest 10 cm.
  EXPECT_NEAR(m.planePos.x, -3276.7f, 0.001f);  // clamped to the 10 cm range
  EXPECT_NEAR(m.planePos.z, 1234.6f, 0.001f);
  EXPECT_NEAR(m.planeYaw, 1.0f, 1e-4f);
  EXPECT_EQ(m.zoneStage, 5);
  EXPECT_EQ(m.zoneCenter[1], -20.25f);
  EXPECT_EQ(m.zoneRadius, 55.5f);
  EXPECT_EQ(m.zoneTargetRadius, 20.0f);
  EXPECT_EQ(m.brAlive, 17);
  EXPECT_EQ(m.brSeed, 0xDEADBEEFu);
  ASSERT_EQ(m.vehicleCount, 24);
  for (int v = 0; v < 24; v++) {
    SCOPED_TRACE(v);
    const WorldVehicle& x = m.vehicles[v];
    EXPECT_EQ(x.index, v);
    EXPECT_EQ(x.kind, v & 1);
    EXPECT_EQ(x.wreck, v == 4);
    EXPECT_NEAR(x.pos.x, 10.0f * v, 0.01f);
    // Vehicle 0's speed of 500 is clamped to 300, and vehicle 1's steer of -2 is clamped to -1.
    EXPECT_NEAR(x.speed, v == 0 ? 300.0f : -3.5f + v, 0.005f);
    EXPECT_NEAR(x.steer, v == 1 ? -1.0f : 0.04f * v, 0.004f);
    EXPECT_EQ(x.hp, v == 2 ? 0 : v == 3 ? 1020 : (400 - v) / 4 * 4);
    EXPECT_EQ(x.seats[0], v);
    EXPECT_EQ(x.seats[1], -1);
    EXPECT_EQ(x.seats[2], 31 - v);
    EXPECT_NEAR(x.wreckT, v == 5 ? 12.75f : 0.5f, 0.001f);
  }
  BufW again;
  WriteWorldState(again, m);
  EXPECT_EQ(Of(again), b);
}

TEST(Items, FullRoundTripIs665BytesAndLongerLootIsRefused) {
  FullWorld f;
  const Bytes b = ItemsBytes(f.w);
  // 1024 loot entries and 48 drops give 665 bytes.
  EXPECT_EQ(b.size(), 665u);
  MsgItems m;
  ASSERT_TRUE(ReadAll(b, m, ReadItems, kMsgItems));
  ASSERT_EQ(m.lootCount, 1024);
  for (int j = 0; j < 1024; j++) ASSERT_EQ(m.Taken(j), f.w.loot[j].taken != 0) << j;
  ASSERT_EQ(m.dropCount, 48);
  for (int k = 0; k < 48; k++) {
    // Each drop carries its own slot index in the drop table.
    EXPECT_EQ(m.drops[k].slot, k);
    EXPECT_EQ(m.drops[k].id, 100 + k);
    EXPECT_EQ(m.drops[k].kind, f.w.drops[k].kind);
    EXPECT_EQ(m.drops[k].value, f.w.drops[k].value);
    EXPECT_NEAR(m.drops[k].pos.z, -2.0f * k, 0.01f);
  }

  // 1025 entries: the host does not send it, and a receiver ignores one that says so.
  f.w.loot.resize(1025);
  BufW w;
  WriteItems(w, ItemsFor(f.w));
  // The writer marks itself failed instead of sending 1025 entries.
  EXPECT_FALSE(w.ok);
  Bytes forged = b;
  // Offsets 6 and 7 hold the loot count, low byte first: 0x01, 0x04 gives 0x0401 = 1025.
  forged[6] = 0x01;
  forged[7] = 0x04;  // L = 1025
  EXPECT_FALSE(ReadAll(forged, m, ReadItems, kMsgItems));
}

TEST(Roster, FullRoundTripKeepsElevenBytesOfEachName) {
  FullWorld f;
  const Bytes b = RosterBytes(f.w);
  // A 9-byte head plus 32 rows of 19 bytes gives 617.
  EXPECT_EQ(b.size(), 617u);
  MsgRoster m;
  ASSERT_TRUE(ReadAll(b, m, ReadRoster, kMsgRoster));
  EXPECT_EQ(m.hostId, 3);
  EXPECT_EQ(m.locked, 1);
  ASSERT_EQ(m.count, 32);
  for (int i = 0; i < 32; i++) {
    SCOPED_TRACE(i);
    const Player& p = f.w.players[i];
    const RosterEntry& e = m.entries[i];
    EXPECT_EQ(e.id, i);
    EXPECT_EQ(e.bot, p.bot);
    EXPECT_EQ(e.team, p.team);
    EXPECT_EQ(std::string(e.name), std::string(p.name, 11));  // 15 bytes sent as 12, shown as 11
    EXPECT_EQ(e.skin[0], p.skin[0]);
    EXPECT_EQ(e.level, p.level);
    EXPECT_EQ(e.ping, p.ping);
  }
  // A host without a player of its own names none.
  ASSERT_TRUE(ReadAll(RosterBytes(f.w, -1), m, ReadRoster, kMsgRoster));
  // -1 is sent as kNoHostPlayer.
  EXPECT_EQ(m.hostId, kNoHostPlayer);
}

// ---- Hostile values ----------------------------------------------------------------------

// One field of a valid message changed; the reader must refuse the whole message.
struct Bad {
  const char* what;
  int type;
  size_t at;                  // byte offset from the start of the datagram
  // Spoils the copy at the given offset. Cut ignores the offset and drops the last byte.
  std::function<void(Bytes&, size_t)> poke;
};

// Overwrites one byte.
std::function<void(Bytes&, size_t)> Set(uint8_t v) {
  return [v](Bytes& b, size_t at) { b[at] = v; };
}
// Overwrites four bytes with a float, for NaN and infinity.
std::function<void(Bytes&, size_t)> SetF(float v) {
  return [v](Bytes& b, size_t at) { PutF32(b, at, v); };
}
// Shortens the message by one byte, so a reader has to notice that it ends early.
std::function<void(Bytes&, size_t)> Cut() {
  return [](Bytes& b, size_t) { b.pop_back(); };
}

TEST(StateReaders, AnyBadFieldDropsTheWholeMessage) {
  // Small messages whose offsets are easy to name: three players (ids 0..2) and two events
  // in the snapshot, two vehicles in the world, two drops in the items, three roster rows.
  World w;
  // Three active players with short names keep the offsets in the table fixed.
  for (int i = 0; i < 3; i++) {
    w.players[i].active = 1;
    w.players[i].id = i;
    std::strcpy(w.players[i].name, "Ali");
  }
  for (int e = 0; e < 2; e++) {
    GameEvent g;
    g.seq = static_cast<uint16_t>(e + 1);
    g.kind = kEvKill;
    g.a = 0;
    g.b = 1;
    // Every kill event carries cause 3, a value the readers accept.
    g.c = 3;
    w.events.push_back(g);
  }
  for (int v = 0; v < 2; v++) {
    w.vehicles[v].active = 1;
    w.vehicles[v].seats[0] = 1;
  }
  // Ten loot entries keep the loot bitfield short, so the drops start at offset 11.
  w.loot.resize(10);
  for (int k = 0; k < 2; k++) {
    w.drops[k].active = 1;
    w.drops[k].kind = kItemMedkit;
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Snapshot: A at 6, players at 25 (25 bytes each), event count at 100, events at 101
  // (18 bytes each), own state at 137.
  const size_t P = 25, E = 101, D = 137;
  // World: vehicles at 59, 19 bytes each. Items: drops at 11, 11 bytes each. Roster: rows at 9.
  const size_t V = 59, I = 11, R = 9;
  const std::vector<Bad> table = {
      {"winner above 31", kMsgSnapshot, 11, Set(34)},
      {"time left NaN", kMsgSnapshot, 12, SetF(nan)},
      {"restart time infinite", kMsgSnapshot, 16, SetF(inf)},
      {"33 players", kMsgSnapshot, 24, Set(33)},
      {"player id 32", kMsgSnapshot, P + 0, Set(32)},
      {"vehicle 24", kMsgSnapshot, P + 3, Set(24)},
      {"killer 32", kMsgSnapshot, P + 19, Set(34)},
      {"13 events", kMsgSnapshot, E - 1, Set(13)},
      {"event kind 0", kMsgSnapshot, E + 2, Set(0)},
      {"event kind 11", kMsgSnapshot, E + 2, Set(11)},
      {"kill of player 32", kMsgSnapshot, E + 18 + 4, Set(32)},
      {"kill cause 20", kMsgSnapshot, E + 5, Set(20)},
      {"own id 32", kMsgSnapshot, D, Set(32)},
      {"own position NaN", kMsgSnapshot, D + 3, SetF(nan)},
      {"own velocity infinite", kMsgSnapshot, D + 23, SetF(-inf)},
      {"own crouch NaN", kMsgSnapshot, D + 27, SetF(nan)},
      {"heal kind 3", kMsgSnapshot, D + 45, Set(3)},
      {"snapshot one byte short", kMsgSnapshot, 0, Cut()},
      {"phase 3", kMsgWorld, 10, Set(3)},
      {"countdown NaN", kMsgWorld, 11, SetF(nan)},
      {"zone stage 6", kMsgWorld, 24, Set(6)},
      {"zone radius infinite", kMsgWorld, 37, SetF(inf)},
      {"33 alive", kMsgWorld, 53, Set(33)},
      {"25 vehicles", kMsgWorld, 58, Set(25)},
      {"vehicle index 24", kMsgWorld, V, Set(24)},
      {"seat holds player 32", kMsgWorld, V + 19 + 14, Set(32)},
      {"seat -2", kMsgWorld, V + 15, Set(0xFE)},
      {"world one byte short", kMsgWorld, 0, Cut()},
      {"49 drops", kMsgItems, 10, Set(49)},
      {"drop slot 48", kMsgItems, I, Set(48)},
      {"item kind 6", kMsgItems, I + 11 + 3, Set(6)},
      {"gun 16", kMsgItems, I + 3, [](Bytes& b, size_t at) { b[at] = kItemGun; b[at + 1] = 16; }},
      {"the knife on the ground", kMsgItems, I + 3, [](Bytes& b, size_t at) { b[at] = kItemGun; b[at + 1] = kKnife; }},
      {"items one byte short", kMsgItems, 0, Cut()},
      {"host id 32", kMsgRoster, 6, Set(32)},
      {"no rows", kMsgRoster, 8, Set(0)},
      {"33 rows", kMsgRoster, 8, Set(33)},
      {"row id 32", kMsgRoster, R + 19, Set(32)},
      {"level 0", kMsgRoster, R + 17, Set(0)},
      {"level 61", kMsgRoster, R + 38 + 17, Set(61)},
      {"roster one byte short", kMsgRoster, 0, Cut()},
  };

  const Bytes snap = SnapshotBytes(w, 2), world = WorldBytes(w), items = ItemsBytes(w), roster = RosterBytes(w);
  // The receiver's own state is the last 46 bytes, so the snapshot is 183 bytes.
  ASSERT_EQ(snap.size(), D + 46);
  // Each message is sound before it is spoiled.
  MsgSnapshot ms;
  MsgWorldState mw;
  MsgItems mi;
  MsgRoster mr;
  // Each clean message must read back. Otherwise a refusal below could come from something other
  // than the spoiled field.
  ASSERT_TRUE(ReadAll(snap, ms, ReadSnapshot, kMsgSnapshot));
  ASSERT_TRUE(ReadAll(world, mw, ReadWorldState, kMsgWorld));
  ASSERT_TRUE(ReadAll(items, mi, ReadItems, kMsgItems));
  ASSERT_TRUE(ReadAll(roster, mr, ReadRoster, kMsgRoster));

  for (const Bad& bad : table) {
    SCOPED_TRACE(bad.what);
    // Each row spoils a fresh copy of the clean message of its type.
    Bytes b = bad.type == kMsgSnapshot ? snap : bad.type == kMsgWorld ? world : bad.type == kMsgItems ? items : roster;
    // Keeps every poke inside the message.
    ASSERT_LT(bad.at, b.size());
    bad.poke(b, bad.at);
    // What a reader refuses leaves the caller's message untouched.
    MsgSnapshot s2 = ms;
    MsgWorldState w2 = mw;
    MsgItems i2 = mi;
    MsgRoster r2 = mr;
    switch (bad.type) {
      case kMsgSnapshot:
        EXPECT_FALSE(ReadAll(b, s2, ReadSnapshot, kMsgSnapshot));
        // For the snapshot only the host time is compared. It must still be the value read from
        // the clean message.
        EXPECT_EQ(s2.hostTimeMs, ms.hostTimeMs);
        break;
      case kMsgWorld: EXPECT_FALSE(ReadAll(b, w2, ReadWorldState, kMsgWorld)); break;
      case kMsgItems: EXPECT_FALSE(ReadAll(b, i2, ReadItems, kMsgItems)); break;
      default: EXPECT_FALSE(ReadAll(b, r2, ReadRoster, kMsgRoster)); break;
    }
  }
}

TEST(StateReaders, EventFieldsByKind) {
  struct Case {
    uint8_t kind, a, b, c;
    bool ok;
  };
  // Each row sets a kind and its three fields, followed by whether ValidEvent must accept them.
  // Kinds 0 and 11 are refused outright.
  const Case cases[] = {
      {kEvShot, 31, 15, 6, true},          {kEvShot, 32, 1, 0, false},  {kEvShot, 0, 16, 0, false},
      {kEvHit, 0, 31, 1, true},            {kEvHit, 0, 32, 0, false},   {kEvHit, 0, 1, 2, false},
      {kEvKill, 4, 4, 30 | 32, true},      {kEvKill, 4, 5, 31, true},   {kEvKill, 4, 5, 16, false},
      {kEvKill, 4, 5, 64 | 3, false},      {kEvSpawn, 31, 0, 0, true},  {kEvSpawn, 40, 0, 0, false},
      {kEvPickup, 2, 0x2F, 0x04, true},    {kEvPickup, 2, 0x30, 0x04, false},
      {kEvDrop, 0, kItemGun, 15, false},   {kEvDrop, 0, kItemArmor, 0, true}, {kEvDrop, 0, 6, 0, false},
      {kEvVehicleExplode, 23, 0, 0, true}, {kEvVehicleExplode, 24, 0, 0, false},
      {kEvVehicleSeat, 3, 23, 1, true},    {kEvVehicleSeat, 3, 24, 1, false},
      {kEvAir, 3, 3, 0, true},             {kEvAir, 3, 1, 0, false},
      {kEvZone, 5, 1, 0, true},            {kEvZone, 6, 0, 0, false},   {kEvZone, 0, 2, 0, false},
      {0, 0, 0, 0, false},                 {11, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SnapEvent e;
    e.kind = c.kind;
    e.a = c.a;
    e.b = c.b;
    e.c = c.c;
    EXPECT_EQ(ValidEvent(e), c.ok) << int(c.kind) << " " << int(c.a) << " " << int(c.b) << " " << int(c.c);
  }
}

TEST(StateReaders, FieldsEveryReceiverMends) {
  World w;
  w.players[4].active = 1;
  w.players[4].loadout[0] = 0;
  // Gun 12 belongs to slot 2, so it is mended in slot 1. Value 200 in slot 2 is mended as well.
  w.players[4].loadout[1] = 12;  // a marksman rifle in the primary slot
  w.players[4].loadout[2] = 200;
  // The name holds an escape byte. The roster reader drops that byte and keeps the printable rest.
  std::strcpy(w.players[4].name, "A\x1b[2Jb");
  // Skin 64 is one past the last skin and is mended to 1. Skin 2 belongs to slot 2 and is kept.
  w.players[4].skin[1] = 64;
  w.players[4].skin[2] = 2;
  ASSERT_EQ(kGuns[12].slot, 2);

  MsgSnapshot s;
  ASSERT_TRUE(ReadAll(SnapshotBytes(w, 4), s, ReadSnapshot, kMsgSnapshot));
  ASSERT_EQ(s.playerCount, 1);
  EXPECT_EQ(s.players[0].loadout[0], 0);
  // Here the mended values equal the slot index: 1 in slot 1 and 2 in slot 2.
  EXPECT_EQ(s.players[0].loadout[1], 1);  // the primary slot's default
  EXPECT_EQ(s.players[0].loadout[2], 2);

  MsgRoster r;
  ASSERT_TRUE(ReadAll(RosterBytes(w), r, ReadRoster, kMsgRoster));
  EXPECT_STREQ(r.entries[0].name, "A[2Jb");
  EXPECT_EQ(r.entries[0].skin[1], 1);
  EXPECT_EQ(r.entries[0].skin[2], 2);
}

// ---- Host time and the roster change value -----------------------------------------------

TEST(HostTime, WrapsAndNeverOverflows) {
  // Seconds become whole milliseconds, rounded down, so 12.3456 gives 12345.
  EXPECT_EQ(HostTimeMs(12.3456), 12345u);
  // 4294967.296 s is 2^32 ms, so the count wraps and 1.5 s later reads 1500.
  EXPECT_EQ(HostTimeMs(4294967.296 + 1.5), 1500u);
  // Negative time and NaN both give 0.
  EXPECT_EQ(HostTimeMs(-1), 0u);
  EXPECT_EQ(HostTimeMs(std::nan("")), 0u);
  EXPECT_EQ(HostTimeMs(1e300), HostTimeMs(1e300));  // any size converts without overflow
  EXPECT_TRUE(HostTimeNewer(5, 4));
  EXPECT_FALSE(HostTimeNewer(4, 4));
  EXPECT_FALSE(HostTimeNewer(3, 4));
  // Newer compares the wrapped difference: 2 − 0xFFFFFFF0 wraps to 18, which counts as ahead.
  EXPECT_TRUE(HostTimeNewer(2, 0xFFFFFFF0u));  // wrapped past 2^32
  EXPECT_FALSE(HostTimeNewer(0xFFFFFFF0u, 2));
}

TEST(RosterHash, FollowsWhatTheRosterShowsButNotThePing) {
  World w;
  w.players[0].active = 1;
  std::strcpy(w.players[0].name, "Ali");
  w.players[3].active = 1;
  w.players[3].bot = 1;
  std::strcpy(w.players[3].name, "Bot Kemal");
  const uint32_t base = RosterHash(w);
  // The same world must give the same value every time.
  EXPECT_EQ(base, RosterHash(w));
  w.players[0].ping = 99;
  // A change of ping alone must leave the value unchanged.
  EXPECT_EQ(base, RosterHash(w));

  // Each change touches one thing the roster shows: name, team, level, skin, bot flag, or whether
  // a player slot is active.
  const std::vector<std::function<void(World&)>> changes = {
      [](World& x) { x.players[0].name[2] = 'y'; }, [](World& x) { x.players[0].team = 1; },
      [](World& x) { x.players[0].level = 9; },     [](World& x) { x.players[3].skin[2] = 40; },
      [](World& x) { x.players[3].bot = 0; },       [](World& x) { x.players[3].active = 0; },
      [](World& x) { x.players[5].active = 1; },
  };
  for (size_t i = 0; i < changes.size(); i++) {
    // Each change is applied to its own copy, so the changes do not pile up.
    World c = w;
    changes[i](c);
    EXPECT_NE(RosterHash(c), base) << i;
  }
}

// ---- Real matches ------------------------------------------------------------------------

// Every message a real match produces must read back: the readers' limits agree with what
// the simulation does. Players are aimed at each other so that shots, hits, kills and
// spawns happen; battle royale runs its countdown, flight, jumps and landings.
void AimEveryoneAtSomebody(World& w) {
  // Each living player targets the last other living player in the table, restricted to enemies in
  // team deathmatch.
  for (Player& p : w.players) {
    if (!p.active || !p.alive) continue;
    const Player* t = nullptr;
    for (const Player& q : w.players)
      if (&q != &p && q.active && q.alive && (w.cfg.mode != kModeTdm || q.team != p.team)) t = &q;
    InputCmd c = p.cmd;
    // Fire is flipped on every call, so the trigger alternates between pressed and released.
    c.fire = static_cast<uint8_t>(!c.fire);
    c.forward = 0.5f;
    if (t) {
      const Vec3 d = t->pos - p.pos;
      // Yaw and pitch are aimed straight at the target.
      c.yaw = std::atan2(-d.x, -d.z);
      c.pitch = std::atan2(d.y, HLength(d) + 0.01f);
    }
    // Jumps are requested only while the player is in air state 1 and the battle royale is in
    // phase 1.
    c.jump = p.air == 1 && w.brPhase == 1;
    // Bumped on every call.
    c.uses++;
    p.cmd = c;
  }
}

void PlayAndRead(int mode, int map, float seconds) {
  // The test requires a positive count, even though the folder it is given does not exist.
  ASSERT_GT(LoadAllModels("no-models-folder"), 0);
  World w;
  GameConfig cfg;
  cfg.mode = mode;
  cfg.map = map;
  cfg.teamSize = 5;
  cfg.killLimit = 8;
  w.Init(cfg, 4242);
  w.BalanceBots();
  int kinds[16] = {};
  // Sixty ticks per second, so 25 s is 1500 updates.
  const int steps = static_cast<int>(seconds * 60);
  for (int step = 0; step < steps; step++) {
    AimEveryoneAtSomebody(w);
    w.Update(kTickDt);
    // Messages are built and read on every second tick only.
    if (step % 2) continue;
    // Only the first active player's snapshot is read. The break stops after it.
    for (int i = 0; i < kMaxPlayers; i++) {
      if (!w.players[i].active) continue;
      MsgSnapshot s;
      ASSERT_TRUE(ReadAll(SnapshotBytes(w, i, static_cast<uint32_t>(step)), s, ReadSnapshot, kMsgSnapshot)) << step;
      // Masking the kind with 15 keeps the index inside kinds[16].
      for (int e = 0; e < s.eventCount; e++) kinds[s.events[e].kind & 15]++;
      break;
    }
    MsgRoster r;
    // The roster is written with no host player.
    ASSERT_TRUE(ReadAll(RosterBytes(w, -1), r, ReadRoster, kMsgRoster)) << step;
    // World and item messages are read only in battle royale mode.
    if (mode == kModeBr) {
      MsgWorldState ws;
      MsgItems it;
      ASSERT_TRUE(ReadAll(WorldBytes(w), ws, ReadWorldState, kMsgWorld)) << step;
      ASSERT_TRUE(ReadAll(ItemsBytes(w), it, ReadItems, kMsgItems)) << step;
    }
  }
  // Battle royale must at least produce air events. Team deathmatch must produce shots, hits,
  // kills and spawns.
  if (mode == kModeBr) {
    EXPECT_GT(kinds[kEvAir], 0);
  } else {
    EXPECT_GT(kinds[kEvShot], 0);
    EXPECT_GT(kinds[kEvHit], 0);
    EXPECT_GT(kinds[kEvKill], 0);
    EXPECT_GT(kinds[kEvSpawn], 0);
  }
}

// Team deathmatch on map 0 for 25 s. Battle royale on map 8 for 50 s, long enough for its
// countdown and flight.
TEST(RealMatch, TeamDeathmatchMessagesReadBack) { PlayAndRead(kModeTdm, 0, 25); }
TEST(RealMatch, BattleRoyaleMessagesReadBack) { PlayAndRead(kModeBr, 8, 50); }

}  // namespace
