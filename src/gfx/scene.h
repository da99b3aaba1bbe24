// Kestrune scene drawing: one World as the 3D picture of a frame (sky, map, characters
// assembled from ten rigid parts with a small rig and two-bone reach, vehicles, the
// aircraft, loot, the first-person weapon with its arms, effects and the zone wall), the
// walk and wheel animation, and the weapon preview and icons of the menus. Main thread
// only. The World may be a network replica: every id, slot, skin, gun and item value
// read from it is range-checked before it indexes anything.
#pragma once
#include <cstdint>
#include <vector>

#include "gfx/gfx.h"
#include "platform/platform.h"
#include "sim/types.h"

class World;
struct Effects;
struct HudState;
struct Vehicle;

// What one frame is seen through; filled by the caller every frame.
struct SceneView {
  Camera3D cam;
  int32_t localId = -1;      // player seen through this view, -1 for none
  bool viewmodel = false;    // draw the first-person weapon and arms
  bool thirdPerson = false;  // the camera is outside the local player: draw its body too
  int32_t slot = 1;          // weapon slot shown in first person (0..3)
  float yaw = 0, pitch = 0;  // view angles the first-person weapon follows
  float ads = 0;             // aim-down-sights blend, 0 hip .. 1 aimed
};

// One character as drawn.
struct Pose {
  Vec3 pos;  // feet
  float yaw = 0, pitch = 0;
  float crouch = 0;
  float speed = 0;     // horizontal m/s, 0 when dead
  float fwdSpeed = 0;  // along the heading, negative walking backwards
  float walkPhase = 0;
  float deathT = 0;
  bool running = false;
  int32_t air = 0;
  int32_t vehicle = -1;  // -1 when none or not active
  int32_t seat = 0;
  int32_t gun = -1;   // gun held
  int32_t skin = -1;  // skin of the held gun, -1 for none
  int32_t slot = 1;
  int32_t team = 0;
  bool alive = true;
  float reload = 0;  // reload progress 0..1, 0 when not reloading
  float swing = -1;  // knife swing progress 0..1, -1 at rest
  int32_t swingKind = 0;
  double now = 0;
};

// Resolves the model ids once (the renderer's start-up calls it; drawing does too).
void SceneEnsureIds();

// Forgets the first-person weapon's last slot, so the next frame shows the weapon at
// once instead of raising it (a new match, a new review picture).
void SceneResetViewmodel();

// The whole 3D frame; clears the screen first and leaves 2D drawing on.
void DrawScene(World& world, const SceneView& view, Effects& fx, const HudState& hud, double now);
// Walk phases and wheel turns; once per frame before drawing.
void UpdateAnimations(World& world, float dt, double now);
// One weapon inside a screen rectangle (its own aspect), turning with `time` when spin > 0,
// else seen from the side. Nothing for a gun without a model.
void DrawGunPreview3D(Rectangle rect, int gun, int skin, float time, float spin);
// A still gun in a skin for the hub: skins of 64 or more are skin 0, guns outside 0..15 the
// default gun of the skin's slot; below alpha 0.99 the icon is covered by the hub's colour.
void DrawGunIcon(Rectangle rect, int skin, float alpha, int gun);

// ---- The maths under the drawing (the rig and the tests use them) ----------------------
// Two-bone reach from `root` towards `target` with bone lengths l1 and l2, the knee or
// elbow bent towards `pole`: the joint and the end point. A target out of reach gives a
// straight limb pointing at it; one closer than 6 cm a limb hanging straight down.
struct LimbSolution {
  Vec3 joint;
  Vec3 end;
};
LimbSolution SolveLimb(Vec3 root, Vec3 target, float l1, float l2, Vec3 pole);

// Reload progress as drawn: 0 when reloadT <= 0, else max(0.01, 1 - reloadT / T), T the
// gun's reload time (0.1 at least). Guns outside the table give 0.
float ReloadProgress(float reloadT, int gun);
// How far the magazine has slid out at reload progress r (0 in place, 0.45 out), and
// whether it is drawn at all (not between 45 % and 52 %, while the fresh one is fetched).
float ReloadMagSlide(float r);
bool ReloadMagShown(float r);
// The weight with which the free hand follows the magazine at reload progress r.
float ReloadHandWeight(float r);
// Walk phase gained in dt at a horizontal speed (crouching steps are quicker).
float WalkPhaseStep(float speed, float crouch, float dt);
// The frame's point lights, at most 8, by importance: muzzle flashes first, then burning
// wrecks within 90 m (by 0.05 x distance squared), then the map's lamps within their radius
// + 90 m (by distance squared + 1); distances across the ground from `cam`.
std::vector<GfxLight> SceneLights(const World& world, const Effects& fx, Vec3 cam, int localId, double now);
// The motorbike's front wheel hub in the body's frame at a steering value: level with the
// rear hub, so both wheels stand on the ground.
Vec3 BikeFrontHub(float steer);
// The character colours: team colour for a team in a free-for-all or team mode.
Vec3 CharacterTeamColour(int team, bool ffa);
