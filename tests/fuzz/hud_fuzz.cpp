// Fuzz target: the overlay and the scoreboard over a World and a HUD state filled from the
// input, as a broken or hostile snapshot could leave a client's replica: ids, slots, guns,
// item kinds and values, causes and floats of any value. Without a window the drawing
// goes nowhere, but every lookup, text and conversion runs.
#include <cstdint>
#include <cstring>
#include <memory>

#include "gfx/hud.h"

namespace {

// A cursor over the fuzz bytes that hands out fixed-size values in order. When fewer bytes remain
// than a value needs, Get returns a zero value and consumes nothing, so a later, smaller read can
// still take them. For example, with 3 bytes left, Get<float>() gives 0.0f, but a following
// Get<uint8_t>() still reads the first of those 3.
struct Input {
  const uint8_t* p;
  size_t n;
  template <class T>
  T Get() {
    T v{};
    if (n >= sizeof v) {
      // memcpy reads from any offset, so values need no alignment in the input.
      std::memcpy(&v, p, sizeof v);
      p += sizeof v;
      n -= sizeof v;
    }
    return v;
  }
  // A braced list evaluates its elements left to right, so x, y and z take three consecutive
  // floats.
  Vec3 V() { return {Get<float>(), Get<float>(), Get<float>()}; }
  // Only the low bit counts, so every byte value is a valid flag.
  bool B() { return Get<uint8_t>() & 1; }
};

// The player is reset and then every field is read in a fixed order. That order is the input's
// layout, so reordering these lines changes what each byte of a stored input means.
void FillPlayer(Input& in, Player& p, int id) {
  p = Player{};
  p.active = in.B();
  p.alive = in.B();
  p.onGround = in.B();
  // One flag byte chooses between an id that matches the slot index and any 32-bit value, so both
  // consistent and mismatched ids are reached.
  p.id = in.B() ? id : in.Get<int32_t>();
  p.team = in.Get<int32_t>();
  // No zero byte is forced here, so the name can fill its whole array without an end.
  for (char& c : p.name) c = static_cast<char>(in.Get<uint8_t>());
  for (uint8_t& g : p.loadout) g = in.Get<uint8_t>();
  p.level = in.Get<uint8_t>();
  p.pos = in.V();
  p.vel = in.V();
  p.yaw = in.Get<float>();
  p.hp = in.Get<int32_t>();
  p.slot = in.Get<int32_t>();
  for (int32_t& a : p.ammo) a = in.Get<int32_t>();
  p.reloadT = in.Get<float>();
  p.respawnT = in.Get<float>();
  p.spawnProt = in.Get<float>();
  p.kills = in.Get<int32_t>();
  p.deaths = in.Get<int32_t>();
  p.ggLevel = in.Get<int32_t>();
  p.crouch = in.Get<float>();
  p.air = in.Get<uint8_t>();
  // This is read as a signed byte, so -1 and other negative vehicle indices reach the HUD.
  p.vehicle = in.Get<int8_t>();
  p.seat = in.Get<uint8_t>();
  p.owned = in.Get<uint8_t>();
  p.armor = in.Get<int32_t>();
  p.helmet = in.Get<uint8_t>();
  p.medkits = in.Get<uint8_t>();
  p.bandages = in.Get<uint8_t>();
  for (int32_t& r : p.reserve) r = in.Get<int32_t>();
  p.healT = in.Get<float>();
  p.healKind = in.Get<int32_t>();
  p.place = in.Get<int32_t>();
  p.prevPos = in.V();
  p.curPos = in.V();
  p.tickTime = in.Get<double>();
  p.tickDt = in.Get<float>();
  p.killer = in.Get<int32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  auto w = std::make_unique<World>();
  w->cfg.mode = in.Get<int32_t>();
  w->cfg.killLimit = in.Get<int32_t>();
  w->remote = in.B();
  w->matchOver = in.B();
  w->winner = in.Get<int32_t>();
  w->teamScore[0] = in.Get<int32_t>();
  w->teamScore[1] = in.Get<int32_t>();
  w->timeLeft = in.Get<float>();
  w->brPhase = in.Get<uint8_t>();
  w->brTimer = in.Get<float>();
  w->brAlive = in.Get<int32_t>();
  w->planeOn = in.B();
  w->planePos = in.V();
  w->planeDir = in.V();
  w->planeDist = in.Get<float>();
  w->planeRoute = in.Get<float>();
  w->zoneStage = in.Get<uint8_t>();
  w->zoneMoving = in.B();
  w->zoneTimer = in.Get<float>();
  w->zoneCenter[0] = in.Get<float>();
  w->zoneCenter[1] = in.Get<float>();
  w->zoneRadius = in.Get<float>();
  w->zoneTarget[0] = in.Get<float>();
  w->zoneTarget[1] = in.Get<float>();
  w->zoneTargetRadius = in.Get<float>();
  w->map.islandRadius = in.Get<float>();
  for (int i = in.Get<uint8_t>() % 6; i > 0; --i) {
    Box b;
    b.min = in.V();
    b.max = in.V();
    w->map.boxes.push_back(b);
  }
  for (int i = in.Get<uint8_t>() % 6; i > 0; --i) {
    LootItem it;
    it.kind = in.Get<uint8_t>();
    it.value = in.Get<uint8_t>();
    it.pos = in.V();
    it.taken = in.Get<uint8_t>();
    w->loot.push_back(it);
  }
  for (int i = in.Get<uint8_t>() % 4; i > 0; --i) {
    // The slot is taken modulo kMaxDrops so the write lands inside the array. The same slot can be
    // picked twice, and the later fill wins.
    DroppedItem& d = w->drops[in.Get<uint8_t>() % kMaxDrops];
    d.active = in.B();
    d.kind = in.Get<uint8_t>();
    d.value = in.Get<uint8_t>();
    d.pos = in.V();
  }
  for (int i = in.Get<uint8_t>() % 4; i > 0; --i) {
    Vehicle& v = w->vehicles[in.Get<uint8_t>() % kMaxVehicles];
    v.active = in.B();
    v.wreck = in.B();
    v.kind = in.Get<uint8_t>();
    v.pos = in.V();
    v.speed = in.Get<float>();
    v.hp = in.Get<int32_t>();
    for (int8_t& s : v.seats) s = in.Get<int8_t>();
  }
  // This gives 0 to kMaxPlayers players, filled from slot 0. Slots past the count keep what the
  // World was built with.
  const int players = in.Get<uint8_t>() % (kMaxPlayers + 1);
  for (int i = 0; i < players; ++i) FillPlayer(in, w->players[i], i);

  HudState h;
  // Both counts are any 32-bit value, independent of how many feed and hurt entries are filled
  // below.
  h.feedCount = in.Get<int32_t>();
  h.hurtCount = in.Get<int32_t>();
  for (HudFeedEntry& e : h.feed) {
    for (char& c : e.killer) c = static_cast<char>(in.Get<uint8_t>());
    for (char& c : e.victim) c = static_cast<char>(in.Get<uint8_t>());
    e.killerCol = in.Get<int8_t>();
    e.victimCol = in.Get<int8_t>();
    e.cause = in.Get<int32_t>();
    e.head = in.B();
    e.life = in.Get<float>();
  }
  for (HudHurt& d : h.hurtDirs) d = {in.Get<float>(), in.Get<float>()};
  h.hitT = in.Get<float>();
  h.hitHead = in.B();
  h.killMark = in.B();
  h.hurtFlash = in.Get<float>();
  h.kick = in.Get<float>();
  h.bannerT = in.Get<float>();
  for (char& c : h.banner) c = static_cast<char>(in.Get<uint8_t>());
  for (char& c : h.banner2) c = static_cast<char>(in.Get<uint8_t>());
  h.showScores = in.B();
  h.mapOpen = in.B();
  h.crossStyle = in.Get<int32_t>();
  h.crossSize = in.Get<float>();

  // This is a signed byte, so negative ids and ids past kMaxPlayers reach the draw calls. Only
  // HudPrompt, which takes a player directly, is guarded below.
  const int localId = in.Get<int8_t>();
  Camera3D cam;
  const Vec3 cp = in.V(), ct = in.V();
  cam.position = {cp.x, cp.y, cp.z};
  cam.target = {ct.x, ct.y, ct.z};
  cam.fovy = in.Get<float>();
  const bool scoped = in.B();
  // Screen sizes stay under 4000 by 3000, and zero is possible.
  const int sw = in.Get<uint16_t>() % 4000, sh = in.Get<uint16_t>() % 3000;
  DrawHudSized(*w, h, localId, in.Get<double>(), cam, scoped, sw, sh);
  DrawScoreboard(*w, localId, sw, sh);

  char a[96], b[96];
  HudDeathLines(*w, localId, a, b, sizeof a);
  if (localId >= 0 && localId < kMaxPlayers) HudPrompt(*w, w->players[localId], a, sizeof a);
  // Aging runs last, with any float as the step, NaN and infinities included.
  h.AgeLists(in.Get<float>());
  return 0;
}
