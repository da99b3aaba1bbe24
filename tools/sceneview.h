// Kestrune scene review states: worlds built by hand (players placed with their poses,
// vehicles with riders, the aircraft, loot, the zone) and the view each is seen through,
// shared by the sceneview tool and the scene tests so both look at the same states.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "gfx/effects.h"
#include "gfx/hud.h"
#include "gfx/scene.h"
#include "sim/game.h"
#include "sim/guns.h"

// Each value indexes both the name table in SceneShotName and a case in BuildSceneShot;
// kShotReviewCount must stay last because it sizes that table and bounds the valid ids, so a new
// state goes before it with its name at the same position.
enum SceneReviewId : int {
  kShotFpRifle,
  kShotFpPistol,
  kShotFpKnife,
  kShotFpAds,
  kShotFpRun,
  kShotFpInspect,
  kShotFpSwing,
  kShotReload10,
  kShotReload35,
  kShotReload48,
  kShotReload62,
  kShotReload85,
  kShotThird,
  kShotPoses,
  kShotTints,
  kShotSide,
  kShotFreeFall,
  kShotChute,
  kShotCar,
  kShotMoto,
  kShotMotoTurn,
  kShotPlane,
  kShotZone,
  kShotLoot,
  kShotNight,
  kShotReviewCount
};

// Looks the name up by position, so the table order must match the enum; ids below zero or at or
// past kShotReviewCount give the empty string instead of reading outside the table.
inline const char* SceneShotName(int id) {
  static const char* const names[kShotReviewCount] = {
      "fp-rifle",  "fp-pistol", "fp-knife",  "fp-ads",    "fp-run",    "fp-inspect",
      "fp-swing",  "reload-10", "reload-35", "reload-48", "reload-62", "reload-85",
      "third",     "poses",     "tints",     "side",     "freefall",  "chute",     "car",
      "moto",      "moto-turn", "plane",     "zone",      "loot",      "night"};
  return id >= 0 && id < kShotReviewCount ? names[id] : "";
}

// One complete state to draw: the world, the effects, the HUD state and the camera view are filled
// together by the Shot helpers; now is the clock that every placed player and vehicle stamps as
// its tickTime.
struct SceneShot {
  World world;
  Effects fx;
  HudState hud;
  SceneView view;
  double now = 100;
};

// A player standing at pos looking along yaw, alive, on the ground, at rest.
inline Player& ShotAddPlayer(SceneShot& sc, int id, int team, Vec3 pos, float yaw) {
  // Works on the slot at index id in place and first resets it to a default Player, so nothing
  // from an earlier use of that slot survives.
  Player& p = sc.world.players[id];
  p = Player{};
  p.active = 1;
  p.alive = 1;
  p.id = id;
  p.team = team;
  std::snprintf(p.name, sizeof p.name, "Oyuncu %d", id);
  // All three positions are equal, so there is no motion between ticks; ShotWalk then moves
  // prevPos back to show movement.
  p.pos = p.prevPos = p.curPos = pos;
  p.yaw = yaw;
  p.tickTime = sc.now;
  // Slots 0 to 2 get guns 0, 1 and 2, and slot 3 gets the knife; callers change single entries
  // afterwards, as ShotTdm does with loadout[1] = 6.
  p.loadout[0] = 0;
  p.loadout[1] = 1;
  p.loadout[2] = 2;
  p.loadout[3] = kKnife;
  return p;
}

// Walking: moved `speed` m/s along its heading over the last tick, phase `phase`.
inline void ShotWalk(SceneShot& sc, Player& p, float speed, float phase) {
  // The heading from yaw: yaw 0 gives (0, 0, -1), facing -z; yaw 1.5708 gives about (-1, 0, 0),
  // facing -x; yaw 3.14159 gives about (0, 0, 1), facing +z.
  const Vec3 dir{-std::sin(p.yaw), 0, -std::cos(p.yaw)};
  // prevPos sits speed * tickDt metres behind pos. A negative speed, as in the poses row, puts it
  // ahead instead, so the player moves backwards along its heading.
  p.prevPos = p.pos - dir * (speed * p.tickDt);
  p.curPos = p.pos;
  p.vel = dir * speed;
  p.walkPhase = phase;
  // The tick that made this move is stamped one tickDt before now, matching the distance between
  // prevPos and pos.
  p.tickTime = sc.now - p.tickDt;
}

// The first-person eye of player id.
inline void ShotEye(SceneShot& sc, int id) {
  const Player& p = sc.world.players[id];
  // The eye is 1.62 m above the feet when standing and 0.46 m lower at full crouch, for example
  // 1.16 m at crouch 1.
  const Vec3 eye = p.pos + Vec3{0, 1.62f - 0.46f * p.crouch, 0};
  // This is the heading from ShotWalk tilted by pitch, so a positive pitch looks up.
  const Vec3 dir{-std::sin(p.yaw) * std::cos(p.pitch), std::sin(p.pitch), -std::cos(p.yaw) * std::cos(p.pitch)};
  SceneView& v = sc.view;
  v.cam.position = {eye.x, eye.y, eye.z};
  v.cam.target = {eye.x + dir.x, eye.y + dir.y, eye.z + dir.z};
  v.cam.up = {0, 1, 0};
  v.cam.fovy = 59;  // a horizontal 90 degrees at 16:9
  v.localId = id;
  v.viewmodel = true;
  v.thirdPerson = false;
  // slot, yaw and pitch are copied when the call is made, so a caller that later changes the
  // player's slot must call ShotEye again, as the pistol and knife cases do.
  v.slot = p.slot;
  v.yaw = p.yaw;
  v.pitch = p.pitch;
  // The world's local player is set as well as the view's, so the two agree on whose eye this is.
  sc.world.localId = id;
}

// A free camera from one point to another with no viewmodel. It leaves localId and thirdPerson as
// they were, so callers set those themselves.
inline void ShotLook(SceneShot& sc, Vec3 from, Vec3 at, float fovy) {
  SceneView& v = sc.view;
  v.cam.position = {from.x, from.y, from.z};
  v.cam.target = {at.x, at.y, at.z};
  v.cam.up = {0, 1, 0};
  v.cam.fovy = fovy;
  v.viewmodel = false;
}

// The local player seen from behind and above, as the third-person camera does.
inline void ShotBehind(SceneShot& sc, int id, float dist, float height) {
  const Player& p = sc.world.players[id];
  // The opposite of the player's heading, so adding it moves the camera behind the player.
  const Vec3 back{std::sin(p.yaw), 0, std::cos(p.yaw)};
  // The camera sits dist metres behind and height metres up, aimed at a point 1.1 m above the
  // feet, with a fixed fovy of 55.
  ShotLook(sc, p.pos + back * dist + Vec3{0, height, 0}, p.pos + Vec3{0, 1.1f, 0}, 55);
  sc.view.localId = id;
  sc.view.thirdPerson = true;
  sc.view.slot = p.slot;
  sc.view.yaw = p.yaw;
  sc.world.localId = id;
}

// Team deathmatch on the first map; the local player (team 1) with a rifle and two
// enemies ahead.
inline void ShotTdm(SceneShot& sc) {
  World& w = sc.world;
  w.map.Build(0);
  w.cfg.mode = kModeTdm;
  // Yaw 3.14159 faces +z, towards the two enemies at z -21 and -16, from z -30.
  Player& me = ShotAddPlayer(sc, 0, 1, {-5, 0, -30}, 3.14159f);
  me.slot = 1;
  // The rifle is gun 6 in slot 1, and slot 1 is the one held.
  me.loadout[1] = 6;
  me.skin[1] = 17;
  ShotAddPlayer(sc, 1, 0, {-3, 0, -21}, 0.3f).slot = 1;
  Player& b = ShotAddPlayer(sc, 2, 0, {-8, 0, -16}, -0.4f);
  b.slot = 1;
  // Only the second enemy walks, at 3.5 m/s; the first stands still.
  ShotWalk(sc, b, 3.5f, 1.2f);
  // The eye comes last so that the view copies slot 1 and the final yaw and pitch.
  ShotEye(sc, 0);
}

inline void ShotReload(SceneShot& sc, float r) {
  ShotTdm(sc);
  Player& me = sc.world.players[0];
  me.reloadT = (1 - r) * kGuns[me.loadout[1]].reload;
  // Closer look: nobody ahead.
  sc.world.players[1].active = 0;
  sc.world.players[2].active = 0;
}

// Battle royale on the island in its zone phase.
inline void ShotBr(SceneShot& sc) {
  // Builds only the map, the mode and the zone, with no players or view. The zone centre (40, -30)
  // with radius 150 shrinks towards (60, -20) with radius 70. The centres are about 22.4 m apart,
  // so the target circle lies wholly inside the current one.
  World& w = sc.world;
  w.map.Build(8);
  w.cfg.mode = kModeBr;
  w.brPhase = 2;
  w.zoneCenter[0] = 40;
  w.zoneCenter[1] = -30;
  w.zoneRadius = 150;
  w.zoneTarget[0] = 60;
  w.zoneTarget[1] = -20;
  w.zoneTargetRadius = 70;
}

// Resets the vehicle at index and places it at rest; kind is narrowed to uint8_t.
inline void ShotVehicle(SceneShot& sc, int index, int kind, Vec3 pos, float yaw) {
  Vehicle& v = sc.world.vehicles[index];
  v = Vehicle{};
  v.active = 1;
  v.kind = static_cast<uint8_t>(kind);
  v.pos = v.prevPos = v.curPos = pos;
  v.yaw = yaw;
  v.tickTime = sc.now;
}

// The vehicle must be placed first, because the rider takes its position and yaw. The player and
// the vehicle then point at each other through vehicle/seat and seats[seat].
inline void ShotSeat(SceneShot& sc, int id, int team, int vehicle, int seat) {
  Vehicle& v = sc.world.vehicles[vehicle];
  Player& p = ShotAddPlayer(sc, id, team, v.pos, v.yaw);
  p.vehicle = static_cast<int8_t>(vehicle);
  p.seat = static_cast<uint8_t>(seat);
  v.seats[seat] = static_cast<int8_t>(id);
}

// Fills sc for one review id by adding to whatever it holds. Ids not handled by a case fall to
// default and leave sc unchanged.
inline void BuildSceneShot(int id, SceneShot& sc) {
  World& w = sc.world;
  switch (id) {
    case kShotFpRifle:
      ShotTdm(sc);
      break;
    case kShotFpPistol:
      ShotTdm(sc);
      // The pistol goes into slot 0 and becomes the held slot; ShotEye runs again so the view
      // picks up slot 0.
      w.players[0].slot = 0;
      w.players[0].loadout[0] = 3;
      ShotEye(sc, 0);
      break;
    case kShotFpKnife:
      ShotTdm(sc);
      w.players[0].slot = 3;
      ShotEye(sc, 0);
      break;
    case kShotFpAds:
      ShotTdm(sc);
      sc.view.ads = 1;
      // A narrower fovy than ShotEye's 59 gives the aimed-down-sights zoom.
      sc.view.cam.fovy = 45;
      break;
    case kShotFpRun: {
      ShotTdm(sc);
      Player& me = w.players[0];
      me.sprinting = 1;
      me.vel = {0, 0, 7};
      // Sprinting at 7 m/s, with the HUD bob phase fixed so the picture is the same on every
      // build.
      sc.hud.bobPhase = 1.1f;
      break;
    }
    case kShotFpInspect:
      ShotTdm(sc);
      sc.hud.inspectT = 1.0f;
      break;
    case kShotFpSwing: {
      ShotTdm(sc);
      w.players[0].slot = 3;
      ShotEye(sc, 0);
      // A kind-1 event from player 0 with the knife, added to the effects; Update(0.3) then
      // advances the effects 0.3 s into the swing.
      GameEvent e;
      e.kind = 1;
      e.a = 0;
      e.b = kKnife;
      e.c = 2;  // the heavy stab
      sc.fx.AddShot(e);
      sc.fx.Update(0.3f);
      break;
    }
    // Each case is a ShotReload at a different fraction done.
    case kShotReload10: ShotReload(sc, 0.10f); break;
    case kShotReload35: ShotReload(sc, 0.35f); break;
    case kShotReload48: ShotReload(sc, 0.48f); break;
    case kShotReload62: ShotReload(sc, 0.62f); break;
    case kShotReload85: ShotReload(sc, 0.85f); break;
    case kShotThird: {
      ShotTdm(sc);
      Player& me = w.players[0];
      me.pitch = 0.1f;
      // Player 0 seen from 3.2 m behind and 1.9 m up; the pitch is set before the call.
      ShotBehind(sc, 0, 3.2f, 1.9f);
      break;
    }
    case kShotPoses: {
      // A row of characters facing the camera: standing, walking, running, crouching,
      // backwards, a knife, reloading, dead.
      w.map.Build(0);
      w.cfg.mode = kModeTdm;
      const float yaw = 0;  // facing -z, towards the camera
      for (int i = 0; i < 8; i++) {
        // Ids 1 to 8 stand 2 m apart from x -8 to 6, with teams alternating 0 and 1.
        Player& p = ShotAddPlayer(sc, i + 1, i % 2, {-8 + 2.0f * i, 0, -42}, yaw);
        p.slot = 1;
      }
      // Player 1 stands, 2 walks, 3 sprints, 4 walks crouched, 5 walks backwards, 6 holds the
      // knife, 7 reloads and 8 is dead.
      ShotWalk(sc, w.players[2], 3.5f, 1.3f);
      w.players[3].sprinting = 1;
      ShotWalk(sc, w.players[3], 7.5f, 2.0f);
      w.players[4].crouch = 1;
      ShotWalk(sc, w.players[4], 2.0f, 0.7f);
      ShotWalk(sc, w.players[5], -3.0f, 1.0f);
      w.players[6].slot = 3;
      w.players[7].reloadT = 1.1f;
      Player& dead = w.players[8];
      dead.alive = 0;
      dead.deathT = 1;
      dead.yaw = 3.14159f;  // falls backwards, towards the camera
      // The camera is 9.5 m further along -z than the row, so the players, facing -z, face it.
      ShotLook(sc, {0, 2.2f, -51.5f}, {0, 0.7f, -42}, 50);
      // A localId of -1 marks no local player, so every character is drawn as another player.
      sc.view.localId = -1;
      break;
    }
    case kShotTints: {
      // Team deathmatch: orange and blue side by side on a plain ground patch.
      w.map.Build(0);
      w.cfg.mode = kModeTdm;
      // Team 0 and team 1, 1.4 m apart and both with the knife, so the only difference between
      // them is the team tint.
      ShotAddPlayer(sc, 1, 0, {-0.7f, 0, -40}, 0).slot = 3;
      ShotAddPlayer(sc, 2, 1, {0.7f, 0, -40}, 0).slot = 3;
      ShotLook(sc, {0, 1.3f, -43.2f}, {0, 1.0f, -40}, 45);
      sc.view.localId = -1;
      break;
    }
    case kShotSide: {
      // Close from the side: a rifle, a pistol and a knife in the hands, a crouch.
      w.map.Build(0);
      w.cfg.mode = kModeTdm;
      const float yaw = 1.5708f;  // facing -x
      // Players 1 to 4 stand 1.1 m apart, at x -1.5, -0.4, 0.7 and 1.8.
      for (int i = 0; i < 4; i++) ShotAddPlayer(sc, i + 1, 1, {-1.5f + 1.1f * i, 0, -40}, yaw);
      w.players[1].slot = 1;
      w.players[1].loadout[1] = 6;
      w.players[2].slot = 0;
      w.players[3].slot = 3;
      {
        // Mid-slash.
        GameEvent e;
        e.kind = 1;
        // A kind-1 knife event from player 3, the one holding slot 3; advancing the effects 0.14 s
        // stops it partway through.
        e.a = 3;
        e.b = kKnife;
        e.c = 0;
        sc.fx.AddShot(e);
        sc.fx.Update(0.14f);
      }
      w.players[4].slot = 2;
      w.players[4].crouch = 1;
      w.players[4].pitch = 0.25f;
      ShotLook(sc, {0, 1.2f, -44.2f}, {0, 0.9f, -40}, 45);
      sc.view.localId = -1;
      break;
    }
    case kShotFreeFall: {
      ShotBr(sc);
      // Overrides the phase 2 that ShotBr set.
      w.brPhase = 1;
      Player& me = ShotAddPlayer(sc, 0, 0, {-40, 200, 30}, 0.5f);
      // air 2 is the state this free-fall case uses; the parachute case uses 3 and the riders in
      // the plane use 1.
      me.air = 2;
      me.onGround = 0;
      me.vel = {0, -46, 0};
      ShotAddPlayer(sc, 1, 0, {-36, 196, 24}, 0.9f).air = 2;
      ShotBehind(sc, 0, 4.5f, 3.5f);
      break;
    }
    case kShotChute: {
      ShotBr(sc);
      w.brPhase = 1;
      Player& me = ShotAddPlayer(sc, 0, 0, {-40, 60, 30}, 0.5f);
      me.air = 3;
      me.onGround = 0;
      ShotBehind(sc, 0, 9, 4);
      // Aims 3 m above the player instead of ShotBehind's 1.1 m, which lifts the view towards the
      // canopy.
      sc.view.cam.target = {me.pos.x, me.pos.y + 3.0f, me.pos.z};
      break;
    }
    case kShotCar: {
      ShotBr(sc);
      ShotVehicle(sc, 0, 0, {30, 0, -20}, 0.9f);
      w.vehicles[0].steer = 0.4f;
      // Seats 0, 1 and 3 are filled and seat 2 is left empty.
      ShotSeat(sc, 0, 0, 0, 0);
      ShotSeat(sc, 1, 0, 0, 1);
      ShotSeat(sc, 2, 0, 0, 3);
      const Vec3 c = w.vehicles[0].pos;
      // The camera is about 6 m from the car, behind it on the right and above.
      ShotLook(sc, c + Vec3{4.35f, 3.4f, -2.27f}, c + Vec3{0, 0.9f, 0}, 50);
      // ShotLook leaves these untouched, so the local player and third person are set here by
      // hand.
      sc.view.localId = 0;
      sc.view.thirdPerson = true;
      w.localId = 0;
      break;
    }
    case kShotMoto: {
      ShotBr(sc);
      // Kind 1 with yaw 1.5708 faces -x; the camera at z -4.6 sees the bike from the side.
      ShotVehicle(sc, 0, 1, {30, 0, -20}, 1.5708f);
      ShotSeat(sc, 0, 0, 0, 0);
      ShotSeat(sc, 1, 0, 0, 1);
      const Vec3 c = w.vehicles[0].pos;
      ShotLook(sc, c + Vec3{0.3f, 1.3f, -4.6f}, c + Vec3{0, 0.8f, 0}, 45);
      sc.view.localId = 0;
      sc.view.thirdPerson = true;
      w.localId = 0;
      break;
    }
    case kShotMotoTurn: {
      // Turning at speed: the bike leans, the handlebar and the rider's hands turn with it.
      ShotBr(sc);
      ShotVehicle(sc, 0, 1, {30, 0, -20}, 0);
      w.vehicles[0].steer = 0.7f;
      w.vehicles[0].speed = 16;
      // A team 1 rider this time, on a bike steering 0.7 at speed 16.
      ShotSeat(sc, 0, 1, 0, 0);
      const Vec3 c = w.vehicles[0].pos;
      ShotLook(sc, c + Vec3{-2.2f, 1.6f, -3.6f}, c + Vec3{0, 0.9f, 0}, 50);
      sc.view.localId = 0;
      sc.view.thirdPerson = true;
      w.localId = 0;
      break;
    }
    case kShotPlane: {
      ShotBr(sc);
      w.brPhase = 1;
      w.planeOn = true;
      // The direction (0.8, 0, 0.6) already has length 1.
      w.planeDir = {0.8f, 0, 0.6f};
      w.planePos = {-60, 260, -40};
      for (int i = 0; i < 6; i++) {
        // Six players, ids 0 to 5, all at the plane's position with air 1 and off the ground.
        Player& p = ShotAddPlayer(sc, i, 0, w.planePos, 0);
        p.air = 1;
        p.onGround = 0;
      }
      // One has just jumped.
      Player& j = w.players[5];
      j.air = 2;
      // Player 5 is moved out of the plane to (-14, -9, -8) relative to it, with air 2.
      j.pos = j.prevPos = j.curPos = w.planePos + Vec3{-14, -9, -8};
      ShotLook(sc, w.planePos + Vec3{10, 6, 30}, w.planePos + Vec3{0, 0, 0}, 55);
      sc.view.localId = 0;
      w.localId = 0;
      break;
    }
    case kShotZone: {
      ShotBr(sc);
      // (40, -200) is 170 m from the zone centre (40, -30), past the radius of 150, so the player
      // stands outside the zone.
      Player& me = ShotAddPlayer(sc, 0, 0, {40, 0, -200}, 3.14159f);
      me.slot = 1;
      ShotLook(sc, {160, 110, -300}, {40, 10, -30}, 60);
      sc.view.localId = -1;
      break;
    }
    case kShotLoot: {
      ShotBr(sc);
      const Vec3 base{20, 0, -10};
      // Kinds 0 to 5 in a row 1.2 m apart, from x -3 to 3 relative to base; kind 0 carries value 6
      // and the rest carry value 1.
      for (int k = 0; k < 6; k++) {
        LootItem l;
        l.kind = static_cast<uint8_t>(k);
        l.value = static_cast<uint8_t>(k == 0 ? 6 : 1);
        l.pos = base + Vec3{-3.0f + 1.2f * k, 0, 0};
        w.loot.push_back(l);
      }
      // Values from a hostile replica draw nothing: an unknown gun and kind.
      LootItem bad;
      bad.kind = 0;
      bad.value = 200;
      bad.pos = base + Vec3{0, 0, 1};
      w.loot.push_back(bad);
      bad.kind = 9;
      w.loot.push_back(bad);
      // Dropped items use the fixed drops array, so this one is turned on in place at slot 3.
      DroppedItem& d = w.drops[3];
      d.active = 1;
      d.kind = 0;
      d.value = 2;
      d.pos = base + Vec3{0, 0, -1.5f};
      ShotLook(sc, base + Vec3{0, 1.6f, 3.6f}, base + Vec3{0, 0.2f, -0.5f}, 50);
      sc.view.localId = -1;
      break;
    }
    case kShotNight: {
      // The refinery at night, lit by a flare stack, with another player firing.
      w.map.Build(5);
      w.cfg.mode = kModeFfa;
      Player& me = ShotAddPlayer(sc, 0, 0, {88, 0, -54}, 0);
      me.slot = 1;
      me.pitch = 0.08f;
      // About 8 m ahead of player 0, and turned roughly back towards it.
      Player& o = ShotAddPlayer(sc, 1, 1, {90, 0, -62}, 0.4f + 3.14159f);
      o.slot = 1;
      sc.fx.flash[1] = 0.05f;
      // ShotEye comes after the slot and pitch are set so the view copies them.
      ShotEye(sc, 0);
      break;
    }
    default:
      break;
  }
}
