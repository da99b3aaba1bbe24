// Kestrune scene drawing (see scene.h).
//
// Sections: model ids and weapon data; the reach and animation maths; characters;
// vehicles, aircraft and loot; the first-person weapon; the frame; animation; preview
// and icons.
#include "gfx/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx/effects.h"
#include "gfx/hud.h"
#include "gfx/models.h"
#include "map/map.h"
#include "profile/skins.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace {

constexpr float kPi = 3.14159265f;

// ---- Model ids and weapon data ---------------------------------------------------------

struct ModelIds {
  // Indices into g_models, each -1 when that model name is missing. Every drawing path checks or
  // tolerates -1.
  int gun[32];
  int head, torso, upperL, upperR, foreL, foreR, thighL, thighR, shinL, shinR;
  int jeep, jeepWheel, moto, motoFork, motoWheel, plane, planeProp, chute;
  int item[6];  // kind 0 (a gun) draws the gun's own model
  // When models are appended later, the count no longer matches and EnsureIds resolves every id
  // again.
  int resolvedFor = -1;  // model count the ids were resolved against
};
ModelIds M;

// These are set each frame by DrawScene, SceneLights and UpdateAnimations, and read by the helpers
// below.
int g_localId = -1;
bool g_ffa = false;
double g_now = 0;
// First-person weapon switch: the slot shown last and the drop-and-return timer.
struct {
  // -1 means no slot has been shown yet, so the first weapon appears without the drop.
  int last = -1;
  float timer = 0;
} g_vm;

const Vec3 kFlesh{0.85f, 0.65f, 0.52f};
const Vec3 kRedPaint{0.7f, 0.1f, 0.1f};
const Vec3 kOrange{0.86f, 0.52f, 0.14f};
const Vec3 kBlue{0.22f, 0.42f, 0.86f};
const Vec3 kThingTeam{0.9f, 0.55f, 0.15f};

// Declared ahead because EnsureIds calls it, and it must run after the gun ids are resolved.
void FillGuns();

void EnsureIds() {
  if (M.resolvedFor == ModelCount()) return;
  M.resolvedFor = ModelCount();
  char name[16];
  for (int i = 0; i < 32; i++) {
    // %02d gives "gun_00" through "gun_31".
    std::snprintf(name, sizeof name, "gun_%02d", i);
    M.gun[i] = ModelIndex(name);
  }
  M.head = ModelIndex("char_head");
  M.torso = ModelIndex("char_torso");
  M.upperL = ModelIndex("char_upper_l");
  M.upperR = ModelIndex("char_upper_r");
  M.foreL = ModelIndex("char_fore_l");
  M.foreR = ModelIndex("char_fore_r");
  M.thighL = ModelIndex("char_thigh_l");
  M.thighR = ModelIndex("char_thigh_r");
  M.shinL = ModelIndex("char_shin_l");
  M.shinR = ModelIndex("char_shin_r");
  M.jeep = ModelIndex("jeep");
  M.jeepWheel = ModelIndex("jeep_wheel");
  M.moto = ModelIndex("moto");
  M.motoFork = ModelIndex("moto_fork");
  M.motoWheel = ModelIndex("moto_wheel");
  M.plane = ModelIndex("plane");
  M.planeProp = ModelIndex("plane_prop");
  M.chute = ModelIndex("chute");
  // Kind 0 is a gun, which is drawn with its own model, so it has no item model.
  M.item[0] = -1;
  M.item[1] = ModelIndex("item_ammo");
  M.item[2] = ModelIndex("item_medkit");
  M.item[3] = ModelIndex("item_bandage");
  M.item[4] = ModelIndex("item_armor");
  M.item[5] = ModelIndex("item_helmet");
  FillGuns();
}

// Returns the first point with that name. The default is returned when the model id is -1 or the
// point is missing.
Vec3 ModelPt(int model, const char* name, Vec3 def) {
  const ModelData* m = GetModel(model);
  if (!m) return def;
  for (const auto& p : m->points) {
    if (p.first == name) return p.second;
  }
  return def;
}

float ModelMeta(int model, const char* key, float def) {
  const ModelData* m = GetModel(model);
  if (!m) return def;
  for (const auto& p : m->meta) {
    if (p.first == key) return p.second;
  }
  return def;
}

// The defaults are model-space positions used when a gun model lacks the matching meta.
struct GunInfo {
  int model = -1;
  float gripY = -0.1f, gripZ = 0.03f;
  float foreY = 0, foreZ = -0.3f;
  float tipY = 0.01f, tipZ = -0.5f;
  float sightY = 0.06f;
  int hands = 2;
};

GunInfo g_guns[32];  // filled with the model ids

GunInfo ReadGun(int gun) {
  GunInfo g;
  g.model = M.gun[gun];
  // A missing model keeps every default along with model -1, which tells callers to draw nothing.
  if (g.model < 0) return g;
  g.gripY = ModelMeta(g.model, "grip_y", g.gripY);
  g.gripZ = ModelMeta(g.model, "grip_z", g.gripZ);
  g.foreY = ModelMeta(g.model, "fore_y", g.foreY);
  g.foreZ = ModelMeta(g.model, "fore_z", g.foreZ);
  g.tipY = ModelMeta(g.model, "tip_y", g.tipY);
  g.tipZ = ModelMeta(g.model, "tip_z", g.tipZ);
  g.sightY = ModelMeta(g.model, "sight_y", g.sightY);
  // 1 one-handed, 2 two-handed; a models folder may hold any number here.
  g.hands = ModelMeta(g.model, "hands", 2) >= 1.5f ? 2 : 1;
  return g;
}

void FillGuns() {
  for (int i = 0; i < 32; i++) g_guns[i] = ReadGun(i);
}

// Gun numbers come from replicated state: anything outside 0..31 (the pack has 0..15) has
// no model and draws nothing.
GunInfo GunOf(int gun) {
  if (gun < 0 || gun > 31) return GunInfo{};
  return g_guns[gun];
}

// A gun's skin as drawn: a skin index outside the table becomes the slot's own default
// skin (the skin numbered like the slot), the knife slot has none.
int SkinFor(int slot, int skin) {
  if (slot < 0 || slot > 2) return -1;
  return skin >= 0 && skin < kSkinCount ? skin : slot;
}

// Smoothstep on a clamped input: 0.25 gives 0.15625, and 0.5 gives 0.5.
float Smooth(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Vector3 V3(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromV3(Vector3 v) { return {v.x, v.y, v.z}; }

Mat T(Vec3 v) { return MTrans(v); }
Mat operator*(const Mat& a, const Mat& b) { return MMul(a, b); }

// Interpolated position of a player drawn from simulation or network ticks.
Vec3 PlayerDrawPos(const Player& p, double now, Vec3* vel) {
  if (p.id == g_localId) {
    if (vel) *vel = p.vel;
    return p.pos;
  }
  float f = 1;
  if (p.tickDt > 0.0001f) f = std::clamp(static_cast<float>((now - p.tickTime) / p.tickDt), 0.0f, 1.0f);
  if (vel) *vel = p.tickDt > 0.0001f ? (p.curPos - p.prevPos) * (1 / p.tickDt) : Vec3{};
  return p.prevPos + (p.curPos - p.prevPos) * f;
}

Vec3 VehicleDrawPos(const Vehicle& v, double now) {
  float f = 1;
  if (v.tickDt > 0.0001f) f = std::clamp(static_cast<float>((now - v.tickTime) / v.tickDt), 0.0f, 1.0f);
  return v.prevPos + (v.curPos - v.prevPos) * f;
}

// ---- Characters -------------------------------------------------------------------------

void DrawLimb(int upper, int lower, const Mat& base, Vec3 root, Vec3 target, float l1, float l2,
              Vec3 pole, const DrawOpts& opts, float scale) {
  const LimbSolution s = SolveLimb(root, target, l1, l2, pole);
  // Thinner limbs keep their length: a limb scaled down whole would stop short of the
  // hand it reaches for (the first-person arms are drawn at 0.7).
  const Mat sc = MScale3({scale, 1, scale});
  // LimbFrame carries the bone from its first point to its second. The scale is applied in the
  // bone's own frame, so only the thickness changes.
  GfxModel(upper, base * LimbFrame(root, s.joint, {1, 0, 0}) * sc, opts, 0);
  GfxModel(lower, base * LimbFrame(s.joint, s.end, {1, 0, 0}) * sc, opts, 0);
}

// Kind 1 is the motorbike and kind 0 the jeep; DrawVehicle draws no other kind.
bool IsBike(const Vehicle* v) { return v && v->kind == 1; }

// The motorbike's fork and handlebar in the body's frame, turned by the steering. The
// fork's own wheel point lies 0.29 m below the line of the rear wheel, which would sink
// the front wheel into the ground: the fork is shortened along its own line (from the
// steering head to its wheel point) until that point is level with the rear wheel's
// hub, so both wheels touch the ground and the legs still end at the hub.
Mat BikeFork(float steer) {
  const Vec3 head = ModelPt(M.moto, "steer", {0, 1, -0.6f});
  const Vec3 wf = ModelPt(M.motoFork, "wheel_f", {0, -0.95f, -0.6f});
  const Vec3 wr = ModelPt(M.moto, "wheel_r", {0, 0.34f, 1.38f});
  Mat squeeze;
  // With the defaults (head.y 1, wf.y -0.95, wr.y 0.34) the fork end sits at 0.05, below the rear
  // hub. t = (0.34 - 1) / -0.95 ≈ 0.695 brings it to 0.34.
  if (wf.y < -1e-3f && head.y + wf.y < wr.y && head.y > wr.y) {
    const float t = (wr.y - head.y) / wf.y;  // 0 < t < 1
    const Vec3 d = SafeNormal(wf);
    // I + (t - 1)·d·dT: lengths along d scale by t, across d stay.
    const float k = t - 1;
    squeeze = MAxes(Vec3{1, 0, 0} + d * (k * d.x), Vec3{0, 1, 0} + d * (k * d.y), Vec3{0, 0, 1} + d * (k * d.z), {});
  }
  // The squeeze acts in the fork's own frame before steering turns it by 0.45 rad per unit of
  // steer. The head translation then places it on the body.
  return T(head) * MRotY(-0.45f * steer) * squeeze;
}

// Roll of a motorbike leaning into its turn; a car stays level.
float VehicleRoll(const Vehicle& v) {
  if (v.kind != 1) return 0;
  // Example: steer 1 at 10 m/s gives -1 · 0.5 · 0.5 = -0.25 rad. At 20 m/s or more the roll
  // reaches 0.5 rad.
  return -v.steer * std::clamp(v.speed / 20, -1.0f, 1.0f) * 0.5f;
}

void DrawCharacter(const Pose& P, const Vehicle* veh, bool /*shadow*/) {
  // Without a torso model nothing of the character is drawn.
  if (M.torso < 0) return;
  DrawOpts o;
  o.teamCol = CharacterTeamColour(P.team, g_ffa);
  o.fleshCol = kFlesh;
  o.paintCol = kRedPaint;

  // Gait intensity: 5.5 m/s gives 1, capped at 1.3.
  const float I = std::clamp(P.speed / 5.5f, 0.0f, 1.3f);
  const float phi = P.walkPhase;
  const bool inVeh = veh && P.vehicle >= 0;
  Mat R;
  float h = 0, F = 0, K = 0;
  Vec3 footR, footL, handL, handR, kneePole{0, 0, -1};
  Vec3 H;
  bool freeHands = true;  // hands go to the posture's targets
  if (inVeh) {
    const int body = IsBike(veh) ? M.moto : M.jeep;
    // The rider leans with the motorbike.
    R = T(VehicleDrawPos(*veh, P.now)) * MRotY(veh->yaw) * MRotZ(VehicleRoll(*veh));
    char name[16];
    // Seats are looked up as points "seat0" to "seat9", with the seat number clamped into that
    // range.
    std::snprintf(name, sizeof name, "seat%d", std::clamp(P.seat, 0, 9));
    const Vec3 S = ModelPt(body, name, {0, 0.95f, 0});
    // The hips sit 0.12 below the seat point.
    h = S.y - 0.12f;
    H = {S.x, h, S.z};
    if (P.seat == 0) {
      footR = ModelPt(body, "foot_r", {S.x + 0.15f, 0.4f, S.z - 0.5f});
      footL = ModelPt(body, "foot_l", {S.x - 0.15f, 0.4f, S.z - 0.5f});
    } else {
      footR = {S.x + 0.15f, 0.42f, S.z - 0.55f};
      footL = {S.x - 0.15f, 0.42f, S.z - 0.55f};
    }
    footR.y += 0.04f;
    footL.y += 0.04f;
    if (!IsBike(veh)) {
      if (P.seat == 0) {
        handL = ModelPt(body, "hand_l", {S.x - 0.2f, S.y + 0.4f, S.z - 0.5f});
        handR = ModelPt(body, "hand_r", {S.x + 0.2f, S.y + 0.4f, S.z - 0.5f});
      } else {
        handL = {S.x - 0.15f, S.y + 0.1f, S.z - 0.25f};
        handR = {S.x + 0.15f, S.y + 0.1f, S.z - 0.25f};
      }
    } else if (P.seat == 0) {
      // The grips turn with the handlebar.
      const Mat fork = BikeFork(veh->steer);
      handL = MPoint(fork, ModelPt(M.motoFork, "hand_l", {-0.4f, 0.1f, 0}));
      handR = MPoint(fork, ModelPt(M.motoFork, "hand_r", {0.4f, 0.1f, 0}));
    } else {
      // The passenger holds on to the driver.
      handL = {S.x - 0.2f, S.y + 0.15f, S.z - 0.4f};
      handR = {S.x + 0.2f, S.y + 0.15f, S.z - 0.4f};
    }
    // Forward lean of the torso: more on the motorbike than in the jeep.
    F = IsBike(veh) ? 0.35f : 0.05f;
    kneePole = {0, 0.9f, -0.5f};
  } else if (P.air == 2) {
    // The body pivots about a point 0.95 up: it is lifted, turned -1.25 rad about X and lowered
    // again, so the tilt happens around hip height rather than the feet.
    R = T(P.pos + Vec3{0, 0.95f, 0}) * MRotY(P.yaw) * MRotX(-1.25f) * T({0, -0.95f, 0});
    h = 0.95f;
    footR = {0.2f, 0.06f, 0};
    footL = {-0.2f, 0.06f, 0};
    handL = {-0.62f, 1.45f, -0.2f};
    handR = {0.62f, 1.45f, -0.2f};
    kneePole = {0, 0, 0.5f};
  } else if (P.air == 3) {
    // This is the posture drawn together with the chute (see DrawDynamic).
    R = T(P.pos + Vec3{0, 0.1f, 0}) * MRotY(P.yaw);
    const float c = 0.95f - 0.31f * P.crouch;
    h = c;
    footR = {0.14f, 0.1f, 0};
    footL = {-0.14f, 0.12f, 0.05f};
    handL = {-0.3f, 1.05f + c, -0.05f};
    handR = {0.3f, 1.05f + c, -0.05f};
    kneePole = {0, 0, 0.5f};
  } else {
    R = T(P.pos) * MRotY(P.yaw);
    const float c = 0.95f - 0.31f * P.crouch;
    // The hips dip by up to 0.035 m at I = 1 with each step.
    h = c - 0.035f * I * std::fabs(std::sin(phi));
    // Stride length: I = 1 gives 0.18 + 0.28 · 0.6 = 0.348. Walking backwards reverses the swing.
    float A = std::min(1.0f, 2 * I) * (0.18f + 0.28f * std::max(0.0f, I - 0.4f));
    if (P.fwdSpeed < -0.3f) A = -A;
    // Foot lift reaches 0.14 m at I ≥ 2/3 and is halved in a full crouch.
    const float V = std::min(1.0f, 1.5f * I) * 0.14f * (1 - 0.5f * P.crouch);
    footR = {0.11f, 0.055f + V * std::max(std::cos(phi), 0.0f), -A * std::sin(phi)};
    // The left foot runs half a cycle behind the right one.
    footL = {-0.11f, 0.055f + V * std::max(std::cos(phi + kPi), 0.0f), -A * std::sin(phi + kPi)};
    if (P.crouch > 0.01f) {
      footR.z -= 0.08f * P.crouch;
      footL.z += 0.06f * P.crouch;
    }
    F = 0.25f * P.crouch + (P.running ? 0.28f : 0.06f * I);
    K = P.pitch;
    freeHands = false;
  }
  if (!inVeh) H = {0, h, 0};
  if (!P.alive) {
    // Over deathT 0..1 the body rises by 0.12 and tips forward 1.45 rad.
    const float n = std::clamp(P.deathT, 0.0f, 1.0f);
    R = R * T({0, 0.12f * n, 0}) * MRotX(1.45f * n);
  }

  // Legs.
  const Vec3 hipR = inVeh ? Vec3{H.x + 0.1f, h, H.z} : Vec3{0.1f, h, 0};
  const Vec3 hipL = inVeh ? Vec3{H.x - 0.1f, h, H.z} : Vec3{-0.1f, h, 0};
  DrawLimb(M.thighR, M.shinR, R, hipR, footR, 0.46f, 0.46f, kneePole, o, 1);
  DrawLimb(M.thighL, M.shinL, R, hipL, footL, 0.46f, 0.46f, kneePole, o, 1);

  // Torso and head.
  const GunInfo gi = GunOf(P.gun);
  // Only a living player on foot, outside postures 2 and 3, whose gun has a model holds a weapon.
  const bool armed = !inVeh && P.air != 2 && P.air != 3 && P.alive && gi.model >= 0;
  const Mat T0 = T(H) * MRotX(armed ? 0.3f * K - F : -F);
  GfxModel(M.torso, R * T0, o, 0);
  const float headA = armed ? 0.55f * K + 0.6f * F : (P.air == 2 && !inVeh ? 1.1f : 0.0f);
  GfxModel(M.head, R * T0 * T({0, 0.55f, 0}) * MRotX(headA), o, 0);
  // The shoulders sit ±0.235 to the sides, at the torso's 0.55 height.
  const Vec3 shR = MPoint(T0, {0.235f, 0.55f, 0});
  const Vec3 shL = MPoint(T0, {-0.235f, 0.55f, 0});

  if (armed) {
    // Arm pitch follows aim pitch. Running lowers the weapon, and a reload dips it by up to 0.45
    // rad mid-way.
    float X = 0.7f * K;
    if (P.running) X -= 0.55f;
    if (P.reload > 0) X -= 0.45f * std::sin(std::min(P.reload, 1.0f) * kPi);
    const Mat U = T0 * T({0, 0.55f, 0}) * MRotX(X);
    Vec3 hold{0.15f, -0.2f, -0.2f};
    Mat Q;
    const bool knife = P.slot == 3;
    if (knife) {
      const float p = P.swing;
      if (p < 0) {
        hold = {0.2f, -0.28f, -0.3f};
        Q = MRotZ(-0.3f) * MRotY(0.3f) * MRotX(0.45f);
      } else if (P.swingKind == 2) {
        const float s = std::sin(kPi * p);
        const float b = p < 0.3f ? -0.2f * p / 0.3f : std::sin((p - 0.3f) / 0.7f * kPi);
        hold = {0.2f, 0.12f * s - 0.28f, -0.5f * b - 0.3f};
        Q = MRotX(0.1f) * MRotY(0.1f);
      } else {
        const float s = std::sin(kPi * p);
        const float e = p * p * (3 - 2 * p);
        // Kinds 0 and 1 are mirror-image side slashes.
        const float sg = P.swingKind == 0 ? 1.0f : -1.0f;
        hold = {sg * (0.28f - 0.6f * e) + 0.2f, 0.12f * s - 0.28f, -0.28f * s - 0.3f};
        Q = MRotZ(sg * (0.7f - 1.7f * e)) * MRotY(sg * (2 * e - 0.6f)) * MRotX(0.3f);
      }
    }
    // After the 0.62 scale, the gun is shifted by minus its grip point. The grip therefore lands
    // exactly at `hold`, so rHand below equals U applied to hold.
    const Mat G = U * T(hold) * Q * MScale(0.62f) * T({0, -gi.gripY, -gi.gripZ});
    DrawOpts wo = o;
    wo.skin = P.skin;
    GfxModel(gi.model, R * G, wo, 0);
    // The second call passes 1, the same call DrawViewmodel shifts by the magazine slide.
    GfxModel(gi.model, R * G, wo, 1);
    const Vec3 rHand = MPoint(G, {0, gi.gripY, gi.gripZ});
    Vec3 lHand;
    if (knife) lHand = MPoint(U, {-0.2f, -0.3f, -0.12f});
    else if (gi.hands >= 2) lHand = MPoint(G, {0, gi.foreY - 0.01f, gi.foreZ});
    else lHand = rHand - Vec3{0.05f, 0, 0};
    DrawLimb(M.upperR, M.foreR, R, shR, rHand, 0.29f, 0.3f, {0.5f, -0.7f, 0.5f}, o, 1);
    DrawLimb(M.upperL, M.foreL, R, shL, lHand, 0.29f, 0.3f, {-0.7f, -0.5f, 0.4f}, o, 1);
  } else if (!P.alive || !freeHands) {
    // Dead, or on foot with nothing to hold: the arms hang.
    DrawLimb(M.upperR, M.foreR, R, shR, shR + Vec3{0.05f, -0.55f, 0}, 0.29f, 0.3f, {0.2f, -0.2f, 0.8f}, o, 1);
    DrawLimb(M.upperL, M.foreL, R, shL, shL + Vec3{-0.05f, -0.55f, 0}, 0.29f, 0.3f, {-0.2f, -0.2f, 0.8f}, o, 1);
  } else {
    DrawLimb(M.upperR, M.foreR, R, shR, handR, 0.29f, 0.3f, {0.4f, -0.6f, 0.5f}, o, 1);
    DrawLimb(M.upperL, M.foreL, R, shL, handL, 0.29f, 0.3f, {-0.4f, -0.6f, 0.5f}, o, 1);
  }
}

// The pose of one player as drawn at `pos` with velocity `vel`.
Pose MakePose(const World& world, const Player& p, Vec3 pos, Vec3 vel, double now) {
  Pose P;
  P.pos = pos;
  P.yaw = p.yaw;
  P.pitch = p.pitch;
  P.crouch = std::clamp(p.crouch, 0.0f, 1.0f);
  P.alive = p.alive != 0;
  // A dead player has zero speed, so its gait stops.
  P.speed = P.alive ? HLength(vel) : 0;
  // Velocity projected on the facing direction (-sin yaw, -cos yaw). Example: yaw 0 and vel.z -3
  // gives 3.
  P.fwdSpeed = -std::sin(p.yaw) * vel.x - std::cos(p.yaw) * vel.z;
  P.walkPhase = p.walkPhase;
  P.deathT = p.deathT;
  P.running = P.alive && p.onGround && (p.sprinting || P.speed > 6.4f);
  P.air = p.air;
  P.vehicle = -1;
  // Only a vehicle that is drawn carries a rider: an unknown kind from a replica does not.
  if (p.vehicle >= 0 && p.vehicle < kMaxVehicles && world.vehicles[p.vehicle].active &&
      world.vehicles[p.vehicle].kind <= 1)
    P.vehicle = p.vehicle;
  P.seat = p.seat;
  // A slot from a replica may be anything: negative holds nothing, above 3 the knife.
  P.slot = p.slot;
  if (p.slot >= 0) {
    // A slot above 3 is treated as the knife slot 3. Skins apply only to slots 0..2.
    const int s = std::min(p.slot, 3);
    P.slot = s;
    P.gun = p.loadout[s];
    P.skin = s <= 2 ? SkinFor(s, p.skin[s]) : -1;
  }
  P.team = p.team;
  P.reload = ReloadProgress(p.reloadT, P.gun);
  int kind = 0;
  const float age = KnifeSwingAge(p.id, &kind);
  const float D = kind == 2 ? 0.55f : 0.3f;
  // Swing progress 0..1 lasts 0.3 s, or 0.55 s for kind 2, and is -1 otherwise. Example: age 0.15
  // with kind 0 gives 0.5.
  P.swing = age < D ? age / D : -1;
  P.swingKind = kind;
  P.now = now;
  return P;
}

// ---- Vehicles, aircraft and loot ----------------------------------------------------------

void DrawVehicle(const Vehicle& v, Vec3 pos) {
  if (v.kind > 1) return;
  DrawOpts o;
  o.teamCol = kThingTeam;
  o.fleshCol = kFlesh;
  o.paintCol = v.kind == 1 ? Vec3{0.75f, 0.12f, 0.1f} : Vec3{0.3f, 0.38f, 0.22f};
  // A wreck is drawn with a dark tint.
  if (v.wreck) o.tint = {0.18f, 0.17f, 0.16f};
  const Mat B = T(pos) * MRotY(v.yaw) * MRotZ(VehicleRoll(v));
  // Forward speed is positive and the body faces -z: the wheel's top turns forward.
  const Mat roll = MRotX(-v.spin);
  if (v.kind == 0) {
    GfxModel(M.jeep, B, o, 0);
    struct W {
      const char* name;
      Vec3 def;
      bool front;
    };
    // The fallback wheel points are used when the jeep model lacks its wheel points.
    const W wheels[4] = {{"wheel_fl", {-1, 0.42f, -1.3f}, true},
                         {"wheel_fr", {1, 0.42f, -1.3f}, true},
                         {"wheel_rl", {-1, 0.42f, 1.3f}, false},
                         {"wheel_rr", {1, 0.42f, 1.3f}, false}};
    for (const W& w : wheels) {
      Mat m = B * T(ModelPt(M.jeep, w.name, w.def));
      // The front wheels steer 0.5 rad per unit of steer.
      if (w.front) m = m * MRotY(-0.5f * v.steer);
      GfxModel(M.jeepWheel, m * roll, o, 0);
    }
    return;
  }
  GfxModel(M.moto, B, o, 0);
  const Mat fork = B * BikeFork(v.steer);
  GfxModel(M.motoFork, fork, o, 0);
  // The wheel sits at the shortened fork's hub but keeps its own round shape.
  const Vec3 hub = MPoint(fork, ModelPt(M.motoFork, "wheel_f", {0, -0.95f, -0.6f}));
  const Mat turn = MRotY(v.yaw) * MRotZ(VehicleRoll(v)) * MRotY(-0.45f * v.steer);
  GfxModel(M.motoWheel, T(hub) * turn * roll, o, 0);
  GfxModel(M.motoWheel, B * T(ModelPt(M.moto, "wheel_r", {0, 0.34f, 1.38f})) * roll, o, 0);
}

void DrawPlane(const World& w) {
  if (!w.planeOn) return;
  DrawOpts o;
  o.teamCol = kThingTeam;
  o.fleshCol = kFlesh;
  o.paintCol = kRedPaint;
  const float dx = w.planeDir.x, dz = w.planeDir.z;
  // The heading comes from the flight direction; the model faces -z. A slow 0.03 rad roll sways
  // it.
  const Mat B = T(w.planePos) * MRotY(std::atan2(-dx, -dz)) * MRotZ(0.03f * static_cast<float>(std::sin(0.7 * g_now)));
  GfxModel(M.plane, B, o, 0);
  // The angle is wrapped to one turn so the float stays exact. The two propellers turn in opposite
  // directions.
  const float turn = static_cast<float>(std::fmod(70 * g_now, 2 * kPi));
  GfxModel(M.planeProp, B * T(ModelPt(M.plane, "prop0_0", {0, 3, -2.4f})) * MRotZ(turn), o, 0);
  GfxModel(M.planeProp, B * T(ModelPt(M.plane, "prop1_0", {0, 3, -2.4f})) * MRotZ(-turn), o, 0);
}

void DrawItem(int kind, int value, Vec3 pos, float phase, Vec3 camPos) {
  // Items more than 70 m away horizontally are not drawn.
  if (HLength(pos - camPos) > 70) return;
  if (kind < 0 || kind > 5) return;
  // Time wraps every hour so the float sines keep their precision.
  const float t = static_cast<float>(std::fmod(g_now, 3600.0));
  DrawOpts o;
  o.teamCol = kThingTeam;
  o.fleshCol = kFlesh;
  o.paintCol = kRedPaint;
  o.emit = 0.12f + 0.1f * std::sin(3 * t + phase);
  // Each item bobs 6 cm and turns 0.9 rad/s. The phase keeps neighbouring items out of step.
  const Mat B = T({pos.x, pos.y + 0.28f + 0.06f * std::sin(2 * t + phase), pos.z}) * MRotY(phase + 0.9f * t);
  if (kind > 0) {
    if (M.item[kind] >= 0) GfxModel(M.item[kind], B * MScale(1.15f), o, 0);
    return;
  }
  // For kind 0, value is the gun number.
  const GunInfo g = GunOf(value);
  if (g.model < 0) return;
  // A gun on the ground shows its slot's own skin.
  o.skin = value < kGunCount ? SkinFor(kGuns[value].slot, -1) : -1;
  GfxModel(g.model, B * MScale(0.8f), o, 0);
  GfxModel(g.model, B * MScale(0.8f), o, 1);
}

void DrawItems(const World& w, Vec3 camPos) {
  for (size_t i = 0; i < w.loot.size(); i++) {
    const LootItem& l = w.loot[i];
    if (l.taken) continue;
    // Loot uses phases of 0.7 · index, and drops use their slot index.
    DrawItem(l.kind, l.value, l.pos, 0.7f * static_cast<float>(i), camPos);
  }
  for (int i = 0; i < kMaxDrops; i++) {
    const DroppedItem& d = w.drops[i];
    if (!d.active) continue;
    DrawItem(d.kind, d.value, d.pos, static_cast<float>(i), camPos);
  }
}

void DrawDynamic(World& world, const SceneView& view, double now, bool shadow) {
  const Vec3 cam = FromV3(view.cam.position);
  for (const Player& p : world.players) {
    // Posture 1 is not drawn at all.
    if (!p.active || p.air == 1) continue;
    const bool local = p.id == view.localId;
    // The local first-person player is skipped in the main pass but still drawn in the shadow
    // pass, so its shadow remains.
    if (!shadow && local && p.alive && !view.thirdPerson) continue;
    Vec3 vel;
    const Vec3 pos = PlayerDrawPos(p, now, &vel);
    // The 220 m cut applies only to the main pass.
    if (!shadow && HLength(pos - cam) > 220) continue;
    const Pose P = MakePose(world, p, pos, vel, now);
    DrawCharacter(P, P.vehicle >= 0 ? &world.vehicles[P.vehicle] : nullptr, shadow);
    if (p.air == 3 && M.chute >= 0) {
      DrawOpts o;
      o.teamCol = kThingTeam;
      o.fleshCol = kFlesh;
      o.paintCol = {0.85f, 0.35f, 0.1f};
      GfxModel(M.chute, T(pos + Vec3{0, 5.3f, 0}) * MRotY(p.yaw), o, 0);
    }
  }
  for (const Vehicle& v : world.vehicles) {
    if (v.active) DrawVehicle(v, VehicleDrawPos(v, now));
  }
  // The plane is left out of the shadow pass.
  if (!shadow) DrawPlane(world);
}

// ---- The first-person weapon ----------------------------------------------------------------

// The first-person shoulders sit behind the eye, farther from the fore-end than an arm
// of 0.29 + 0.3 m reaches: such an arm would end in the air short of the weapon. The
// shoulder comes forward along the arm's line until the hand is within 90 % of the reach,
// so both hands hold the weapon and the arms still come into view from below.
Vec3 ViewShoulder(Vec3 shoulder, Vec3 hand) {
  // Example: reach is 0.531 m, so a shoulder 0.8 m from the hand is moved to 0.531 m along the
  // same line.
  const float reach = 0.9f * (0.29f + 0.3f);
  const Vec3 d = shoulder - hand;
  const float n = Length(d);
  return n > reach ? hand + d * (reach / n) : shoulder;
}

void DrawViewmodel(const World& world, const SceneView& view, const Effects& fx, const HudState& hud, float dt) {
  if (!view.viewmodel || view.localId < 0 || view.localId >= kMaxPlayers || view.slot < 0) return;
  const Player& me = world.players[view.localId];
  if (!me.active || !me.alive || me.vehicle >= 0 || me.air != 0) return;
  const int slot = std::min(view.slot, 3);
  const int gun = me.loadout[slot];
  const GunInfo gi = GunOf(gun);
  if (gi.model < 0) return;
  const bool knife = slot == 3;

  if (view.slot != g_vm.last) {
    // A slot change starts the drop. The timer falls from 1 at 4 per second, taking 0.25 s.
    if (g_vm.last >= 0) g_vm.timer = 1;
    g_vm.last = view.slot;
  }
  g_vm.timer = std::max(0.0f, g_vm.timer - 4 * dt);
  const float k = Smooth(std::min(g_vm.timer, 1.0f));

  // Movement factor: 5.6 m/s gives 1, and off the ground it is 0.
  const float m = me.onGround ? std::min(HLength(me.vel) / 5.6f, 1.0f) : 0;
  const bool run = me.onGround && me.sprinting && m > 0.5f;
  const float ads = std::clamp(view.ads, 0.0f, 1.0f);
  const float r = ReloadProgress(me.reloadT, gun);
  const float i = std::max(hud.inspectT, 0.0f);
  const float s = std::sin(hud.bobPhase), c = std::cos(hud.bobPhase);

  float x = 0.17f - 0.17f * ads + 0.012f * s * m * (1 - ads);
  // At full aim, y = -(0.62 · sightY + 0.004), which lowers the gun until its scaled sight height
  // sits about at the eye. The default sightY 0.06 gives -0.0412. Bob fades out as aim increases.
  float y = -0.105f + ads * (0.105f - (0.62f * gi.sightY + 0.004f)) - 0.014f * std::fabs(c) * m * (1 - ads);
  float z = -0.46f + 0.12f * hud.gunKick;
  float rx = 0.6f * hud.swayPitch + 0.17f * hud.gunKick;
  float ry = 0.6f * hud.swayYaw;
  float rz = -0.25f * hud.swayYaw;
  // The running pose applies only while barely aiming.
  if (run && ads < 0.1f) {
    x += 0.04f;
    y -= 0.05f;
    ry += 0.5f;
    rx -= 0.35f;
  }
  y -= 0.35f * k;
  rx -= 0.6f * k;
  float slide = 0;
  bool magShown = true;
  if (r > 0) {
    // The pose eases in over the first 18% of the reload and out over the last 18%. Example: r =
    // 0.09 gives Smooth(0.5) = 0.5.
    const float e = Smooth(std::min(r / 0.18f, 1.0f)) - Smooth(std::max((r - 0.82f) / 0.18f, 0.0f));
    y -= 0.06f * e;
    x -= 0.03f * e;
    rx += 0.35f * e;
    rz += 0.35f * e;
    slide = ReloadMagSlide(r);
    magShown = ReloadMagShown(r);
  }
  if (i > 0 && ads < 0.1f) {
    // Inspection eases in over 0.35 s and out between 2.1 and 2.5 s. w makes one sine over 2.5 s.
    float e = Smooth(std::min(i / 0.35f, 1.0f));
    if (i >= 2.1f) e *= 1 - Smooth(std::min((i - 2.1f) / 0.4f, 1.0f));
    const float w = std::sin(2 * kPi * std::min(i / 2.5f, 1.0f));
    y += 0.05f * e;
    x -= 0.13f * e;
    z += 0.06f * e;
    ry += (0.7f * w + 0.9f) * e;
    rx -= (0.5f * std::sin(4 * i) + 0.5f) * 0.2f * e;
    rz += 0.3f * e * w;
  }
  if (knife) {
    y += 0.045f;
    z += 0.02f;
    rx += 0.95f;
    ry += 0.55f;
    rz -= 0.2f;
    int kind = 0;
    const float age = KnifeSwingAge(view.localId, &kind);
    // Same durations as MakePose, so the view and the third-person swing agree.
    const float D = kind == 2 ? 0.55f : 0.3f;
    if (age < D) {
      const float p = age / D;
      if (kind == 2) {
        if (p < 0.3f) {
          const float a = Smooth(p / 0.3f);
          z += 0.12f * a;
          y += 0.05f * a;
          rx += 0.3f * a;
        } else {
          const float q = std::sin(std::min((p - 0.3f) / 0.7f, 1.0f) * kPi);
          z -= 0.34f * q;
          x -= 0.08f * q;
          y += 0.05f * q + 0.05f * (1 - Smooth(std::min((p - 0.3f) / 0.2f, 1.0f)));
          rx -= 0.55f * q;
          ry += 0.3f * q;
        }
      } else {
        const float sg = kind == 0 ? 1.0f : -1.0f;
        const float e = Smooth(std::min(p, 1.0f));
        const float sp = std::sin(kPi * p);
        x += -sg * (0.4f * e + 0.05f);
        y += 0.06f * sp;
        z -= 0.16f * sp;
        rx -= 0.2f * sp;
        ry += sg * (1.5f * e - 0.5f);
        rz += sg * (0.9f - 2.2f * e);
      }
    }
  }

  const Vec3 camPos = FromV3(view.cam.position);
  const Mat C = T(camPos) * MRotY(view.yaw) * MRotX(view.pitch);
  // The offset is applied in camera space, then yaw, roll and pitch about the gun.
  const Mat W0 = C * T({x, y, z}) * MRotY(ry) * MRotZ(rz) * MRotX(rx);
  const float sc = knife ? 0.5f : 0.62f;
  const Mat W = W0 * MScale(sc);

  DrawOpts o;
  // In free-for-all the own arms are orange, while CharacterTeamColour gives blue there.
  o.teamCol = (!g_ffa && me.team == 1) ? kBlue : kOrange;
  o.fleshCol = kFlesh;
  o.paintCol = kRedPaint;
  DrawOpts wo = o;
  wo.skin = knife ? -1 : SkinFor(slot, me.skin[slot]);

  GfxViewmodelMode(true);
  GfxModel(gi.model, W, wo, 0);
  const bool hasMag = GfxHasMag(gi.model);
  const Vec3 magDir = GfxMagDir(gi.model);
  // The magazine moves along magDir by the slide and is hidden while ReloadMagShown is false.
  if (magShown) GfxModel(gi.model, W * T(magDir * slide), wo, 1);

  // W0 is unscaled, so the grip is scaled by sc here to land on the scaled model.
  Vec3 rHand = MPoint(W0, {0, sc * gi.gripY, sc * gi.gripZ});
  Vec3 lHand;
  if (knife) lHand = MPoint(C, {-0.2f, -0.46f, -0.3f});
  else if (gi.hands >= 2) lHand = MPoint(W0, {-0.01f, sc * (gi.foreY - 0.005f), sc * gi.foreZ});
  else lHand = MPoint(W0, {-0.05f, sc * (gi.gripY - 0.02f), sc * (gi.gripZ + 0.03f)});
  // Between 15% and 75% of the reload the left hand moves toward the moving magazine, weighted by
  // ReloadHandWeight.
  if (hasMag && r > 0.15f && r < 0.75f) {
    const float wgt = ReloadHandWeight(r);
    Vec3 to = MPoint(W, GfxMagCenter(gi.model) + magDir * slide);
    // A fresh magazine from the belt while the old one is away.
    if (r >= 0.45f && r < 0.52f) to = MPoint(C, {-0.2f, -0.55f, -0.4f});
    lHand = Lerp(lHand, to, wgt);
  }
  if (gi.hands >= 2 && !knife && r > 0.78f && r < 0.95f) {
    // The weight sin(π · smooth) peaks midway between 0.78 and 0.95, so the hand goes to the point
    // 0.18 above and ahead of the grip and back again.
    const float wgt = std::sin(Smooth((r - 0.78f) / 0.17f) * kPi);
    lHand = Lerp(lHand, MPoint(W0, {0.03f, sc * (gi.gripY + 0.18f), sc * (gi.gripZ - 0.18f)}), wgt);
  }
  // Elbow poles turn with the view so the elbows bend outward whichever way one looks.
  const Mat Cr = MRotY(view.yaw) * MRotX(view.pitch);
  // The shoulders sit behind and below the eye and are pulled forward by ViewShoulder. The arms
  // are drawn at 0.7 thickness.
  DrawLimb(M.upperR, M.foreR, MIdent(), ViewShoulder(MPoint(C, {0.24f, -0.34f, 0.22f}), rHand), rHand, 0.29f,
           0.3f, MDir(Cr, {0.6f, -0.7f, 0.3f}), o, 0.7f);
  DrawLimb(M.upperL, M.foreL, MIdent(), ViewShoulder(MPoint(C, {-0.24f, -0.34f, 0.22f}), lHand), lHand, 0.29f,
           0.3f, MDir(Cr, {-0.6f, -0.7f, 0.3f}), o, 0.7f);

  if (fx.flash[view.localId] > 0) {
    const Vec3 fwd = MDir(C, {0, 0, -1});
    const Vec3 p = MPoint(W, {0, gi.tipY, gi.tipZ}) + fwd * 0.05f;
    // The viewmodel mode is left and the batch flushed before the additive spheres, which are
    // drawn without depth writes.
    GfxViewmodelMode(false);
    DrawFlush();
    DisableDepthMask();
    BeginBlendMode(BLEND_ADDITIVE);
    const float f = static_cast<float>(std::sin(90 * g_now));
    // The radius flickers between 0.064 and 0.192.
    const float Rr = (0.4f * f + 0.8f) * 0.16f;
    DrawSphere(V3(p), 0.5f * Rr, {255, 200, 90, 220});
    DrawSphere(V3(p), 0.3f * Rr, {255, 255, 220, 255});
    DrawFlush();
    EndBlendMode();
    EnableDepthMask();
  }
  GfxViewmodelMode(false);
}

// ---- The frame -------------------------------------------------------------------------------

}  // namespace

std::vector<GfxLight> SceneLights(const World& world, const Effects& fx, Vec3 cam, int localId, double now) {
  // PlayerDrawPos reads g_localId, so it must be set before the positions below are taken.
  g_localId = localId;
  struct L {
    float key;
    GfxLight light;
  };
  std::vector<L> c;
  for (const Player& p : world.players) {
    if (!p.active || !p.alive || p.id < 0 || p.id >= kMaxPlayers || fx.flash[p.id] <= 0) continue;
    const Vec3 pos = PlayerDrawPos(p, now, nullptr);
    const Vec3 dir{-std::sin(p.yaw) * std::cos(p.pitch), std::sin(p.pitch), -std::cos(p.yaw) * std::cos(p.pitch)};
    // The muzzle light sits at eye height (1.62 minus 0.46 per crouch, less 0.1), 0.9 m along the
    // aim. Its key 0 sorts it ahead of every other light.
    c.push_back({0, {pos + Vec3{0, 1.62f - 0.46f * p.crouch - 0.1f, 0} + dir * 0.9f, {1, 0.75f, 0.4f}, 9}});
  }
  for (const Vehicle& v : world.vehicles) {
    if (!v.active || !v.wreck) continue;
    const float d = HLength(v.pos - cam);
    if (d > 90) continue;
    const float g = 0.5f + 0.15f * static_cast<float>(std::sin(9 * now + v.pos.x));
    // Wrecks weigh 0.05 · d². A wreck at 10 m (key 5) ranks ahead of a lamp at 3 m (key 10).
    c.push_back({0.05f * d * d, {v.pos + Vec3{0, 1.2f, 0}, {1, g, 0.15f}, 12}});
  }
  for (const MapLight& l : world.map.lights) {
    const float d = HLength(l.pos - cam);
    if (d > l.radius + 90) continue;
    c.push_back({d * d + 1, {l.pos, l.col, l.radius}});
  }
  std::stable_sort(c.begin(), c.end(), [](const L& a, const L& b) { return a.key < b.key; });
  std::vector<GfxLight> out;
  // At most 8 lights are kept, the lowest keys first.
  for (size_t i = 0; i < c.size() && i < 8; i++) out.push_back(c[i].light);
  return out;
}

namespace {

void DrawZoneWall(const World& w) {
  // Phases below 2 draw no wall.
  if (w.brPhase < 2) return;
  DrawFlush();
  DisableBackfaceCulling();
  DisableDepthMask();
  // A frame time from outside may be anything: no cast of a NaN.
  float pulse = static_cast<float>((0.55 + 0.2 * std::sin(2 * g_now)) * 120);
  // A NaN fails `pulse >= 0`, so it becomes 66 before the cast. Otherwise pulse runs from 42 to
  // 90.
  if (!(pulse >= 0)) pulse = 66;
  const uint8_t a = static_cast<uint8_t>(std::min(pulse, 255.0f));
  const Color front{80, 150, 255, a}, back{80, 150, 255, 20};
  const float cx = w.zoneCenter[0], cz = w.zoneCenter[1], R = std::max(w.zoneRadius, 0.0f);
  // The wall is 120 segments, 90 m tall. Each quad is drawn in both windings, with the pulsing
  // alpha and with alpha 20.
  for (int i = 0; i < 120; i++) {
    const float a0 = 2 * kPi * i / 120, a1 = 2 * kPi * (i + 1) / 120;
    const Vector3 b0{cx + R * std::cos(a0), 0, cz + R * std::sin(a0)};
    const Vector3 b1{cx + R * std::cos(a1), 0, cz + R * std::sin(a1)};
    const Vector3 t0{b0.x, 90, b0.z}, t1{b1.x, 90, b1.z};
    DrawTriangle3D(b0, b1, t1, front);
    DrawTriangle3D(b0, t1, t0, front);
    DrawTriangle3D(b0, t1, b1, back);
    DrawTriangle3D(b0, t0, t1, back);
  }
  const float tx = w.zoneTarget[0], tz = w.zoneTarget[1], tr = std::max(w.zoneTargetRadius, 0.0f);
  for (int i = 0; i < 120; i++) {
    const float a0 = 2 * kPi * i / 120, a1 = 2 * kPi * (i + 1) / 120;
    DrawLine3D({tx + tr * std::cos(a0), 0.3f, tz + tr * std::sin(a0)},
               {tx + tr * std::cos(a1), 0.3f, tz + tr * std::sin(a1)}, {255, 255, 255, 140});
  }
  DrawFlush();
  EnableDepthMask();
  EnableBackfaceCulling();
}

}  // namespace

// ---- Public maths ---------------------------------------------------------------------------

LimbSolution SolveLimb(Vec3 root, Vec3 target, float l1, float l2, Vec3 pole) {
  Vec3 d = target - root;
  float n = Length(d);
  // Clamping 3 mm short of full reach keeps the joint slightly bent, so the bend plane below stays
  // defined.
  const float reach = l1 + l2 - 0.003f;
  if (n > reach) {
    d = d * (reach / n);
    n = reach;
  }
  Vec3 u;
  // A target almost at the root gets a 6 cm downward stub, so u never divides by about zero.
  if (n < 0.06f) {
    d = {0, -0.06f, 0};
    u = {0, -1, 0};
    n = 0.06f;
  } else {
    u = d * (1 / n);
  }
  // Law of cosines: a is the joint's distance along u and k its distance off the line. Example: l1
  // = l2 = 0.46 and n = 0.6 give a = 0.3 and k ≈ 0.349.
  const float a = (n * n + l1 * l1 - l2 * l2) / (2 * n);
  const float k = std::sqrt(std::max(l1 * l1 - a * a, 0.0f));
  // The pole is made perpendicular to the limb, giving the direction the joint bends toward.
  Vec3 b = pole - u * Dot(pole, u);
  if (Length(b) < 0.001f) b = Cross(u, {1, 0, 0});
  // A limb lying along x with its pole along it too would have no bend left and fold its
  // bones onto the line: bend it about z instead.
  if (Length(b) < 0.001f) b = Cross(u, {0, 0, 1});
  b = SafeNormal(b);
  return {root + u * a + b * k, root + d};
}

float ReloadProgress(float reloadT, int gun) {
  // reloadT counts down. A NaN or non-positive value, or a gun outside the table, means no reload.
  if (!(reloadT > 0) || gun < 0 || gun >= kGunCount) return 0;
  float T = kGuns[gun].reload;
  if (T <= 0.1f) T = 0.1f;
  // Example: a reload time of 2 with reloadT 1.5 gives 0.25. The floor of 0.01 keeps any running
  // reload above 0.
  return std::max(0.01f, 1 - reloadT / T);
}

float ReloadMagSlide(float r) {
  // The magazine slides out over 0.3..0.45, stays hidden until 0.52, and slides back in by 0.72.
  if (r < 0.3f) return 0;
  if (r < 0.45f) return Smooth((r - 0.3f) / 0.15f) * 0.45f;
  if (r < 0.52f) return 0.45f;  // hidden meanwhile
  if (r < 0.72f) return (1 - Smooth((r - 0.52f) / 0.2f)) * 0.45f;
  return 0;
}

bool ReloadMagShown(float r) { return !(r >= 0.45f && r < 0.52f); }

float ReloadHandWeight(float r) {
  if (!(r > 0.15f && r < 0.75f)) return 0;
  // Rises over 0.15..0.30 and falls over 0.72..0.78.
  return Smooth((r - 0.15f) / 0.15f) * (1 - Smooth((r - 0.72f) / 0.06f));
}

float WalkPhaseStep(float speed, float crouch, float dt) {
  // Example: 5 m/s for 0.1 s gives 1.2 rad, and 8 m/s gives 1.52 rad. A deep crouch steps 1.3
  // times faster.
  return speed * dt * (speed <= 6.4f ? 2.4f : 1.9f) * (crouch > 0.5f ? 1.3f : 1.0f);
}

Vec3 CharacterTeamColour(int team, bool ffa) { return (ffa || team == 1) ? kBlue : kOrange; }

void SceneEnsureIds() { EnsureIds(); }

Vec3 BikeFrontHub(float steer) {
  // This can be called outside DrawScene, so it resolves the ids itself.
  EnsureIds();
  return MPoint(BikeFork(steer), ModelPt(M.motoFork, "wheel_f", {0, -0.95f, -0.6f}));
}

void SceneResetViewmodel() {
  g_vm.last = -1;
  g_vm.timer = 0;
}

// ---- The frame -------------------------------------------------------------------------------

void DrawScene(World& world, const SceneView& view, Effects& fx, const HudState& hud, double now) {
  // Models loaded since the last frame are picked up here.
  EnsureIds();
  g_localId = view.localId;
  // Every mode other than TDM counts as free-for-all.
  g_ffa = world.cfg.mode != kModeTdm;
  g_now = now;
  // The frame time is clamped to 0..0.25 s so a long stall does not jump the animations.
  const float dt = std::clamp(GetFrameTime(), 0.0f, 0.25f);
  const Map& map = world.map;
  GfxBakeMap(map);

  const GfxEnv env = EnvOf(map);
  SceneParams params;
  params.env = &env;
  params.camPos = FromV3(view.cam.position);
  params.time = now;
  params.sunDir = SafeNormal(map.sunDir);
  params.lights = SceneLights(world, fx, params.camPos, view.localId, now);
  // The shadow pass draws the dynamic objects with shadow = true.
  GfxPrepare(params, params.camPos, [&] { DrawDynamic(world, view, now, true); });

  ClearBackground(Color{map.horizon[0], map.horizon[1], map.horizon[2], 255});
  BeginMode3D(view.cam);
  const Frustum frustum = FrustumFrom(MMul(FromRay(GetMatrixProjection()), FromRay(GetMatrixModelview())));
  GfxBindShadow();
  GfxDrawMap(params, frustum);
  // The sky lies on the far plane: drawn after the map it only shades what is left.
  GfxDrawSky(params);
  // Dynamic objects are drawn after the sky, so the sky cannot shade them.
  DrawDynamic(world, view, now, false);
  DrawItems(world, params.camPos);
  DrawViewmodel(world, view, fx, hud, dt);
  SpawnWreckSmoke(fx, world, params.camPos, dt);
  DrawEffects(fx);
  DrawMuzzleFlashes(fx, world, view.localId, now);
  // The zone wall comes last and writes no depth, so it does not hide what lies behind it.
  DrawZoneWall(world);
  EndMode3D();
}

// ---- Animation -------------------------------------------------------------------------------

void UpdateAnimations(World& world, float dt, double now) {
  g_now = now;
  for (Player& p : world.players) {
    if (!p.active) continue;
    float speed = 0;
    if (p.alive) {
      // A local player without a remote source uses its velocity; others use their tick delta.
      if (p.id == world.localId && !world.remote) speed = HLength(p.vel);
      else if (p.tickDt > 1e-4f) speed = HLength(p.curPos - p.prevPos) / p.tickDt;
    }
    if (!std::isfinite(speed)) speed = 0;
    p.walkPhase += WalkPhaseStep(speed, p.crouch, dt);
    // The phase only feeds sines; keeping it bounded keeps them exact.
    if (p.walkPhase > 1000 * kPi) p.walkPhase = std::fmod(p.walkPhase, 2 * kPi);
  }
  for (Vehicle& v : world.vehicles) {
    if (!v.active) continue;
    // Rolling distance over 0.4, the turn of a wheel of radius 0.4 m.
    v.spin += v.speed * dt / 0.4f;
    if (v.spin > 1000) v.spin -= 1000;
    if (!std::isfinite(v.spin)) v.spin = 0;
  }
}

// ---- Preview and icons -----------------------------------------------------------------------

void DrawGunPreview3D(Rectangle rect, int gun, int skin, float time, float spin) {
  EnsureIds();
  const GunInfo gi = GunOf(gun);
  const ModelData* md = GetModel(gi.model);
  // Rectangles under 1 px, huge ones or NaN ones are refused before any state changes.
  if (!md || !(rect.width >= 1 && rect.height >= 1 && rect.width < 1e5f && rect.height < 1e5f)) return;
  if (!(std::fabs(rect.x) < 1e5f && std::fabs(rect.y) < 1e5f)) return;
  const float size = std::max(2.2f * (md->maxs.y - md->mins.y), md->maxs.z - md->mins.z);
  // A narrow rectangle would cut the ends off: the camera then backs off until the whole
  // length fits across.
  const float aspect = rect.width / rect.height;
  const float across = std::tan(17 * kPi / 180) * aspect;
  // Example: a gun 0.8 long and 0.2 tall in a 2:1 rectangle gives size 0.8 and across ≈ 0.611, so
  // D = max(0.92, 1, 0.785) = 1.
  const float D = std::max({1.15f * size, 1.0f, 0.6f * (md->maxs.z - md->mins.z) / across});
  const int rx = static_cast<int>(rect.x), ry = static_cast<int>(rect.y);
  const int rw = static_cast<int>(rect.width), rh = static_cast<int>(rect.height);
  BeginScissorMode(rx, ry, rw, rh);
  ClearBackground({8, 12, 20, 255});

  static const GfxEnv kLook{};  // the default look: daylight sky, sun and fog
  SceneParams params;
  params.env = &kLook;
  params.camPos = {0, 0.1f, D};
  params.time = time;
  params.sunDir = SafeNormal({0.4f, 0.8f, 0.5f});
  // The preview's prepare pass casts no shadow; shadows are switched back on for the scene.
  GfxSetShadowEnabled(false);
  GfxPrepare(params, params.camPos, nullptr);
  GfxSetShadowEnabled(true);

  // The viewport is the rectangle, so the projection takes the rectangle's own aspect.
  SetViewport(rx, ry, rw, rh);
  Camera3D cam;
  cam.position = {0, 0.1f, D};
  cam.target = {0, 0, 0};
  cam.up = {0, 1, 0};
  cam.fovy = 34;
  BeginMode3D(cam);
  EnableDepthTest();
  GfxBindShadow();
  // Without spin the gun is shown side-on at a quarter turn, without tilt.
  const float a = spin > 0 ? 0.8f * time * spin + 0.6f : 1.5708f;
  const float b = spin > 0 ? 0.12f : 0.0f;
  const Vec3 centre = (md->mins + md->maxs) * 0.5f;
  // The model's box centre is moved to the origin the camera looks at.
  const Mat X = MRotY(a) * MRotX(b) * T(centre * -1.0f);
  DrawOpts o;
  o.teamCol = kThingTeam;
  o.fleshCol = kFlesh;
  o.paintCol = kRedPaint;
  o.skin = skin;
  GfxModel(gi.model, X, o, 0);
  GfxModel(gi.model, X, o, 1);
  EndMode3D();
  ResetViewport();
  EndScissorMode();
}

void DrawGunIcon(Rectangle rect, int skin, float alpha, int gun) {
  if (skin < 0 || skin >= kSkinCount) skin = 0;
  // An invalid gun falls back to the gun numbered like the skin's slot.
  if (gun < 0 || gun >= kGunCount) gun = kSkins[skin].slot;
  DrawGunPreview3D(rect, gun, skin, 0, 0);
  if (alpha < 0.99f) {
    const float f = std::clamp(1 - alpha, 0.0f, 1.0f);
    // Lower alpha darkens the icon with an overlay up to 235.
    DrawRectangleRec(rect, {14, 18, 26, static_cast<uint8_t>(f * 235)});
  }
}
