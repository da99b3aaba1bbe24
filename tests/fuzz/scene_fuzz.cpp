// Fuzz target: the scene drawing and the animation step over a World filled from the
// input, as a broken or hostile snapshot could leave a client's replica: player ids,
// slots, guns, skins, vehicles, seats, air stages, vehicle kinds, item kinds and values,
// the aircraft and the zone, and floats of any value; the view and the HUD's weapon
// values too. Without a window nothing reaches the screen, but every model lookup, pose,
// reach, interpolation and light choice runs.
#include <cstdint>
#include <cstring>
#include <memory>

#include "gfx/effects.h"
#include "gfx/hud.h"
#include "gfx/models.h"
#include "gfx/scene.h"
#include "sim/game.h"

namespace {

// Reads the input front to back: Get<T> copies sizeof(T) bytes and moves on, but once fewer than
// that remain it returns a zeroed T and consumes nothing. So a short input leaves the rest of the
// world at its defaults instead of failing. With 3 bytes left, Get<float>() gives 0 and keeps
// them, and a later Get<uint8_t>() still reads one.
struct Input {
  const uint8_t* p;
  size_t n;
  template <class T>
  T Get() {
    // memcpy, not a pointer cast, so p needs no alignment, and any bit pattern (NaN, infinity,
    // denormals) arrives as it is.
    T v{};
    if (n >= sizeof v) {
      std::memcpy(&v, p, sizeof v);
      p += sizeof v;
      n -= sizeof v;
    }
    return v;
  }
  // A braced list is evaluated left to right, so x, y and z take the next three floats in that
  // order.
  Vec3 V() { return {Get<float>(), Get<float>(), Get<float>()}; }
  // Only the low bit counts, so every byte value is a valid bool.
  bool B() { return Get<uint8_t>() & 1; }
};

// Resets the player first, because a slot may be picked more than once and must not keep fields
// from an earlier fill.
void FillPlayer(Input& in, Player& p, int id) {
  p = Player{};
  p.active = in.B();
  p.alive = in.B();
  p.onGround = in.B();
  p.sprinting = in.Get<uint8_t>();
  // The id either matches its slot or is any int32, so lookups with a mismatched id are reached
  // too.
  p.id = in.B() ? id : in.Get<int32_t>();
  p.team = in.Get<int32_t>();
  for (uint8_t& g : p.loadout) g = in.Get<uint8_t>();
  for (uint8_t& s : p.skin) s = in.Get<uint8_t>();
  p.pos = in.V();
  p.vel = in.V();
  p.yaw = in.Get<float>();
  p.pitch = in.Get<float>();
  p.slot = in.Get<int32_t>();
  p.reloadT = in.Get<float>();
  p.crouch = in.Get<float>();
  p.air = in.Get<uint8_t>();
  // A signed byte, so negative and out-of-range vehicle indexes reach the scene.
  p.vehicle = in.Get<int8_t>();
  p.seat = in.Get<uint8_t>();
  p.prevPos = in.V();
  p.curPos = in.V();
  p.tickTime = in.Get<double>();
  p.tickDt = in.Get<float>();
  p.walkPhase = in.Get<float>();
  p.deathT = in.Get<float>();
}

// Reset for the same reason as in FillPlayer: the same vehicle slot may be chosen again.
void FillVehicle(Input& in, Vehicle& v) {
  v = Vehicle{};
  v.active = in.B();
  v.wreck = in.B();
  v.kind = in.Get<uint8_t>();
  v.pos = in.V();
  v.yaw = in.Get<float>();
  v.speed = in.Get<float>();
  v.steer = in.Get<float>();
  v.spin = in.Get<float>();
  for (int8_t& s : v.seats) s = in.Get<int8_t>();
  v.prevPos = in.V();
  v.curPos = in.V();
  v.tickTime = in.Get<double>();
  v.tickDt = in.Get<float>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // static, so the load runs once per process rather than once per input; its result is not used.
  static const int models = LoadAllModels("/nonexistent-models-folder");
  (void)models;
  Input in{data, size};
  // A fresh World for each input, so no state carries over between runs.
  auto w = std::make_unique<World>();
  w->cfg.mode = in.Get<int32_t>();
  w->remote = in.B();
  w->localId = in.Get<int32_t>();
  w->brPhase = in.Get<uint8_t>();
  w->planeOn = in.B();
  w->planePos = in.V();
  w->planeDir = in.V();
  w->zoneCenter[0] = in.Get<float>();
  w->zoneCenter[1] = in.Get<float>();
  w->zoneRadius = in.Get<float>();
  w->zoneTarget[0] = in.Get<float>();
  w->zoneTarget[1] = in.Get<float>();
  w->zoneTargetRadius = in.Get<float>();
  // Each count is taken modulo a small number: 0 to 5 loot items and players, 0 to 3 drops and
  // vehicles.
  for (int i = in.Get<uint8_t>() % 6; i > 0; --i) {
    LootItem it;
    it.kind = in.Get<uint8_t>();
    it.value = in.Get<uint8_t>();
    it.pos = in.V();
    it.taken = in.Get<uint8_t>();
    w->loot.push_back(it);
  }
  for (int i = in.Get<uint8_t>() % 4; i > 0; --i) {
    // The slot index is read before the fields and taken modulo the array size, so it is always in
    // range; repeats just overwrite that slot.
    DroppedItem& d = w->drops[in.Get<uint8_t>() % kMaxDrops];
    d.active = in.B();
    d.kind = in.Get<uint8_t>();
    d.value = in.Get<uint8_t>();
    d.pos = in.V();
  }
  for (int i = in.Get<uint8_t>() % 4; i > 0; --i) FillVehicle(in, w->vehicles[in.Get<uint8_t>() % kMaxVehicles]);
  for (int i = in.Get<uint8_t>() % 6; i > 0; --i) {
    // The slot comes first and is passed on, so FillPlayer can give the player its own slot as id.
    const int id = in.Get<uint8_t>() % kMaxPlayers;
    FillPlayer(in, w->players[id], id);
  }

  SceneView view;
  view.cam.position = {in.Get<float>(), in.Get<float>(), in.Get<float>()};
  view.cam.target = {in.Get<float>(), in.Get<float>(), in.Get<float>()};
  view.cam.fovy = in.Get<float>();
  view.localId = in.Get<int32_t>();
  view.viewmodel = in.B();
  view.thirdPerson = in.B();
  view.slot = in.Get<int32_t>();
  view.yaw = in.Get<float>();
  view.pitch = in.Get<float>();
  view.ads = in.Get<float>();
  HudState hud;
  hud.gunKick = in.Get<float>();
  hud.swayYaw = in.Get<float>();
  hud.swayPitch = in.Get<float>();
  hud.bobPhase = in.Get<float>();
  hud.inspectT = in.Get<float>();
  Effects fx;
  // Each flash entry is either 0 or 0.05, depending on one input bit.
  for (float& f : fx.flash) f = in.B() ? 0.05f : 0;
  const double now = in.Get<double>();

  // The animation step runs before drawing, so the poses it leaves are the ones drawn.
  UpdateAnimations(*w, in.Get<float>(), now);
  DrawScene(*w, view, fx, hud, now);
  const Rectangle r{in.Get<float>(), in.Get<float>(), in.Get<float>(), in.Get<float>()};
  // Unlike a braced list, function arguments have no fixed evaluation order, so which bytes land
  // in which parameter is up to the compiler; any mapping is still valid input.
  DrawGunPreview3D(r, in.Get<int32_t>(), in.Get<int32_t>(), in.Get<float>(), in.Get<float>());
  DrawGunIcon(r, in.Get<int32_t>(), in.Get<float>(), in.Get<int32_t>());
  return 0;
}
