// Kestrune match overlay and scoreboard (see hud.h). Sections: safe reading of the
// World, names and texts, HudState, the frame context, the elements in drawing order
// (crosshair, markers, banner, damage, name tags, battle royale, vehicle, prompt, score
// strip, kill feed, death screen, health and weapon, end of match), the scoreboard.
#include "gfx/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "profile/profile.h"
#include "sim/guns.h"
#include "ui/ui.h"

namespace {

// Used only to turn hurt angles from radians into the degrees that DrawRing expects.
constexpr float kPi = 3.14159265358979f;

// ---- Safe reading -------------------------------------------------------------------
// A replica's floats may be anything the wire carried: every one that becomes a position,
// a size or an integer passes through these first.

// v limited to +-lim; NaN gives 0.
float Fin(float v, float lim = 1e5f) {
  // v == v is false only for NaN. The clamp also turns an infinity into ±lim.
  if (!(v == v)) return 0;
  return std::clamp(v, -lim, lim);
}

// Whole seconds left, rounded up: 0..9999999.
int CeilSec(float t) {
  // !(t > 0) catches NaN as well as zero and negatives. Capping before the ceil keeps the cast
  // inside int range; for example, 2.1 gives 3.
  if (!(t > 0)) return 0;
  if (t > 9999999.0f) return 9999999;
  return static_cast<int>(std::ceil(t));
}

// The clamp before lround keeps the result inside int range; NaN yields 0.
int RoundInt(float v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::lround(std::clamp(v, -1e7f, 1e7f)));
}

// Fractions are cut off rather than rounded: 127.9 gives 127, and NaN or negatives give 0.
uint8_t Byte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

float Clamp01(float v) { return v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Text size for `px` at scale s: small texts keep at least 10 pixels, so the smallest
// windows stay legible while the layout around them follows the scale.
float Ts(float s, float px) { return std::max(px * s, 10.0f); }

// Each argument is converted to uint8_t, which keeps only its low 8 bits.
Color Rgba(int r, int g, int b, int a = 255) {
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
          static_cast<uint8_t>(a)};
}
// The colour with its alpha multiplied by f (0..1).
Color Alpha(Color c, float f) {
  // For example, alpha 200 with f = 0.5 gives 100; a NaN factor gives 0.
  c.a = Byte(c.a * Clamp01(f));
  return c;
}

// Null covers both an id outside 0..kMaxPlayers-1 and an empty slot. Every caller treats null as
// "no such player".
const Player* PlayerAt(const World& w, int id) {
  if (id < 0 || id >= kMaxPlayers || !w.players[id].active) return nullptr;
  return &w.players[id];
}

const GunDef* GunAt(int gun) { return gun >= 0 && gun < kGunCount ? &kGuns[gun] : nullptr; }

// The slot in hand, 0..3 (3 for anything out of range: the knife holds no bullets).
int SlotOf(const Player& p) { return p.slot >= 0 && p.slot < 4 ? p.slot : 3; }

// A player name as text: at most 15 bytes whatever the record holds, control bytes as
// spaces so a name cannot break a line.
struct Name {
  char s[16] = {};
  Name() = default;
  // Copying stops at the first zero byte or after 15 bytes, so s always ends with a terminator.
  // Bytes of 128 and above are kept unchanged.
  explicit Name(const char* src) {
    size_t n = 0;
    for (; n < 15 && src[n]; ++n) {
      const unsigned char c = static_cast<unsigned char>(src[n]);
      s[n] = c < 32 || c == 127 ? ' ' : static_cast<char>(c);
    }
    s[n] = 0;
  }
};

// ---- Tables -------------------------------------------------------------------------

const char* const kItemNames[6] = {"Silah", "Mermi", "İlk Yardım Çantası", "Sargı", "Zırh", "Kask"};
// Indexed by the ammo item's value modulo 3 in HudPrompt.
const char* const kAmmoNames[3] = {"tabanca", "tüfek", "keskin"};

const Color kCrossCol{80, 255, 120, 235};
const Color kVeil{0, 0, 0, 150};
const Color kBoxCol{0, 0, 0, 140};
const Color kHealthCol{90, 220, 120, 255};
const Color kLowCol{235, 60, 50, 255};
const Color kTextCol{235, 238, 242, 255};
const Color kDimCol{170, 176, 186, 255};
const Color kArmourCol{140, 190, 255, 255};
const Color kBannerCol{255, 214, 80, 255};

}  // namespace

// ---- Names and texts ----------------------------------------------------------------

float HudScale(int screenH) { return std::max(static_cast<float>(screenH) / 720.0f, 0.6f); }

// Any team other than 1 takes the first name, matching the `team == 1` tests used for sides
// elsewhere.
const char* TeamName(int team) { return team == 1 ? "Mavi" : "Turuncu"; }

// Causes other than the zone and a vehicle explosion are read as a gun index. The clamp turns any
// other value into the first or last gun's name.
const char* KillWeaponName(int cause) {
  if (cause == kCauseZone) return "Bölge";
  if (cause == kCauseVehicleExplosion) return "Patlama";
  return kGuns[std::clamp(cause, 0, kGunCount - 1)].name;
}

const char* HudItemName(int kind) { return kind >= 0 && kind < 6 ? kItemNames[kind] : nullptr; }

// The result is in radians, 0 straight ahead and positive to the right. For example, at yaw 0 an
// attacker at dz = -5 gives ahead 5, right 0 and angle 0. An attacker at dx = +5 gives right 5 and
// angle π/2.
float HudHurtAngle(float viewYaw, Vec3 victim, Vec3 attacker) {
  const float dx = Fin(attacker.x - victim.x), dz = Fin(attacker.z - victim.z);
  const float yaw = Fin(viewYaw, 1e4f);
  // Components along the view direction (-sin, -cos) and the right vector (cos, -sin).
  const float ahead = -std::sin(yaw) * dx - std::cos(yaw) * dz;
  const float right = std::cos(yaw) * dx - std::sin(yaw) * dz;
  if (ahead == 0 && right == 0) return 0;
  return std::atan2(right, ahead);
}

// `out` must have room for kMaxPlayers pointers. Team -1 takes everyone. Otherwise only "is team
// 1" is compared, so team 0 collects every active player whose team is not 1.
int HudScoreOrder(const World& world, int team, const Player* out[kMaxPlayers]) {
  int n = 0;
  for (const Player& p : world.players) {
    if (!p.active) continue;
    if (team >= 0 && (p.team == 1) != (team == 1)) continue;
    out[n++] = &p;
  }
  const bool gg = world.cfg.mode == kModeGg;
  // In gun game each level is worth 1000 kills, so the level decides the order and kills only
  // break ties within it.
  auto key = [gg](const Player* p) {
    return static_cast<long long>(p->kills) + (gg ? 1000LL * p->ggLevel : 0LL);
  };
  // Slot order breaks the last tie, so the order is total and players with equal scores do not
  // swap between frames, whatever std::sort does with equal keys.
  std::sort(out, out + n, [&](const Player* a, const Player* b) {
    const long long ka = key(a), kb = key(b);
    if (ka != kb) return ka > kb;
    if (a->deaths != b->deaths) return a->deaths < b->deaths;
    return a < b;  // the lower slot
  });
  return n;
}

// When size is non-zero, out is emptied first, so on a false return it holds an empty string.
bool HudPrompt(const World& world, const Player& p, char* out, size_t size) {
  if (size > 0) out[0] = 0;
  if (size == 0) return false;
  const Vec3 at{Fin(p.pos.x), Fin(p.pos.y), Fin(p.pos.z)};
  // The nearest item within the use key's reach: loot counts height at a quarter, dropped
  // items lie on the ground; loot wins a tie.
  const float reach = 2.3f;
  // best starts at reach squared, so only items nearer than 2.3 m qualify. The height term dy²/4
  // means an item 2 m above counts as 1 m², like an item 1 m away on the flat.
  float best = reach * reach;
  int kind = -1, value = 0;
  float itemDist = 0;
  const size_t lootN = std::min(world.loot.size(), static_cast<size_t>(kMaxLoot));
  for (size_t i = 0; i < lootN; ++i) {
    const LootItem& it = world.loot[i];
    if (it.taken) continue;
    const float dx = it.pos.x - at.x, dy = it.pos.y - at.y, dz = it.pos.z - at.z;
    const float d = dx * dx + dz * dz + dy * dy / 4;
    if (d < best) {
      best = d;
      kind = it.kind;
      value = it.value;
      // itemDist is horizontal only, so it can be set against the vehicle's edge distance below.
      itemDist = std::sqrt(dx * dx + dz * dz);
    }
  }
  for (const DroppedItem& it : world.drops) {
    if (!it.active) continue;
    const float dx = it.pos.x - at.x, dz = it.pos.z - at.z;
    const float d = dx * dx + dz * dz;
    if (d < best) {
      best = d;
      kind = it.kind;
      value = it.value;
      itemDist = std::sqrt(d);
    }
  }
  // The nearest vehicle with a free seat, measured from its body's edge.
  int veh = -1;
  // Only vehicles whose body edge is within 3 m count. Kind 1 has two seats and a 0.55 m body
  // radius; other kinds have four seats and 1.15 m. A seat is free when it holds a negative id.
  float vehDist = 3;
  for (int i = 0; i < kMaxVehicles; ++i) {
    const Vehicle& v = world.vehicles[i];
    if (!v.active || v.wreck) continue;
    const int seats = v.kind == 1 ? 2 : 4;
    bool free = false;
    for (int s = 0; s < seats; ++s) free = free || v.seats[s] < 0;
    if (!free) continue;
    const float d = HLength(v.pos - at) - (v.kind == 1 ? 0.55f : 1.15f);
    if (d < vehDist) {
      vehDist = d;
      veh = i;
    }
  }
  // An item farther than the vehicle's reach plus 1.2 m loses to the vehicle.
  if (veh >= 0 && (kind < 0 || itemDist > vehDist + 1.2f)) {
    // For example, an item 2 m away and a vehicle edge 0.5 m away give 2 > 1.7, so the vehicle
    // prompt wins.
    std::snprintf(out, size, "E: %s'a bin", world.vehicles[veh].kind == 1 ? "Motosiklet" : "Jip");
    return true;
  }
  // For a gun the value is the gun index, and an unknown gun falls back to the generic item name.
  // Kinds outside 0..5 give no prompt at all.
  if (kind == 0) {
    const GunDef* g = GunAt(value);
    std::snprintf(out, size, "E: %s al", g ? g->name : kItemNames[0]);
  } else if (kind == 1) {
    std::snprintf(out, size, "E: Mermi al (%s)", kAmmoNames[value % 3]);
  } else if (HudItemName(kind)) {
    std::snprintf(out, size, "E: %s al", HudItemName(kind));
  } else {
    return false;
  }
  return true;
}

// Both buffers must hold `size` bytes. The killer line stays empty when the killer slot is empty
// or the player killed themselves.
void HudDeathLines(const World& world, int localId, char* killerLine, char* secondLine,
                   size_t size) {
  if (size == 0) return;
  killerLine[0] = secondLine[0] = 0;
  const Player* me = PlayerAt(world, localId);
  if (!me) return;
  const Player* killer = PlayerAt(world, me->killer);
  if (killer && killer != me) {
    std::snprintf(killerLine, size, "%s seni etkisiz hale getirdi", Name(killer->name).s);
  }
  // Battle royale shows the final place, at least 1. A remote client shows a bare respawn line
  // with no count, and a local game shows the seconds left.
  if (world.cfg.mode == kModeBr) {
    std::snprintf(secondLine, size, "Sıralaman: #%d", std::max(me->place, 1));
  } else if (world.remote) {
    std::snprintf(secondLine, size, "Yeniden doğuyorsun...");
  } else {
    std::snprintf(secondLine, size, "Yeniden doğuş: %d", CeilSec(me->respawnT));
  }
}

// ---- HudState -----------------------------------------------------------------------

void HudState::Reset() {
  // Feed and hurt entries are not wiped; a zero count hides them. Crosshair style and size,
  // hitHead and mapOpen are left as they are.
  feedCount = 0;
  hurtCount = 0;
  hitT = 0;
  hurtFlash = 0;
  kick = 0;
  gunKick = 0;
  swayYaw = swayPitch = 0;
  killMark = false;
  bannerT = 0;
  banner[0] = banner2[0] = 0;
  showScores = false;
}

void HudState::AddFeed(const char* killer, const char* victim, int killerCol, int victimCol,
                       int cause, bool head, float life) {
  // The count is clamped before it is used as an index. When the feed is full, the oldest entry at
  // index 0 is shifted out, so new entries always go last.
  feedCount = std::clamp(feedCount, 0, kHudFeedMax);
  if (feedCount == kHudFeedMax) {
    std::copy(feed + 1, feed + kHudFeedMax, feed);
    --feedCount;
  }
  HudFeedEntry& e = feed[feedCount++];
  // The entry is cleared before it is filled. Null names become empty strings, and colours are
  // clamped to -1..1, the range FeedColour knows.
  e = HudFeedEntry{};
  std::snprintf(e.killer, sizeof e.killer, "%s", killer ? killer : "");
  std::snprintf(e.victim, sizeof e.victim, "%s", victim ? victim : "");
  e.killerCol = static_cast<int8_t>(std::clamp(killerCol, -1, 1));
  e.victimCol = static_cast<int8_t>(std::clamp(victimCol, -1, 1));
  e.cause = cause;
  e.head = head;
  e.life = life;
}

// Once the list is full, the arrow with the least life left is replaced, not the oldest slot.
void HudState::AddHurt(float angle, float life) {
  hurtCount = std::clamp(hurtCount, 0, kHudHurtMax);
  int k = hurtCount;
  if (k == kHudHurtMax) {
    k = 0;
    for (int i = 1; i < kHudHurtMax; ++i)
      if (hurtDirs[i].life < hurtDirs[k].life) k = i;
  } else {
    ++hurtCount;
  }
  hurtDirs[k] = {angle, life};
}

// Both lists are compacted in place and keep their order. An entry whose life falls to 0 or below
// is removed (life 0.3 with dt 0.5, for example), and so is a NaN life, since NaN > 0 is false.
void HudState::AgeLists(float dt) {
  feedCount = std::clamp(feedCount, 0, kHudFeedMax);
  hurtCount = std::clamp(hurtCount, 0, kHudHurtMax);
  int n = 0;
  for (int i = 0; i < feedCount; ++i) {
    feed[i].life -= dt;
    if (feed[i].life > 0) feed[n++] = feed[i];
  }
  feedCount = n;
  n = 0;
  for (int i = 0; i < hurtCount; ++i) {
    hurtDirs[i].life -= dt;
    if (hurtDirs[i].life > 0) hurtDirs[n++] = hurtDirs[i];
  }
  hurtCount = n;
}

namespace {

// ---- Frame context --------------------------------------------------------------------

struct Hud {
  // Built on the stack by DrawHudSized for one frame. Its references are valid only during that
  // call, and each drawing step reads it; the steps that take it by non-const reference also move
  // stackY and topBottom.
  const World& w;
  const HudState& h;
  const Player* me;  // the local player, null when the id names no active player
  int id;            // its slot
  double now;
  Camera3D cam;
  bool scoped;
  float W, H, s, cx, cy;
  bool tdm, br;
  // Lowest point of what sits at the top centre (score strip or battle-royale panel) and
  // its half width, so the kill feed can step below it on narrow screens.
  float topBottom = 0, topHalf = 0;
  // Next free line of the messages stacked under the crosshair.
  float stackY = 0;
};

// True only with no vehicle and air state 0.
bool OnFoot(const Player& p) { return p.vehicle < 0 && p.air == 0; }

// A rounded dark box sized to a text of `size` centred on cx at y (the text's top).
void TextBox(const char* text, float cx, float y, float size, float s, Color col,
             Color box = kBoxCol) {
  // The box reaches padY above `y` and padY below the text's height, and it is centred on cx like
  // the text.
  const float w = TxtW(text, size), padX = 10 * s, padY = 5 * s;
  DrawRectangleRounded({cx - w / 2 - padX, y - padY, w + 2 * padX, size + 2 * padY}, 0.35f, 6, box);
  TxtC(text, cx, y, size, col);
}

// A bar with a dark back, filled from the left to `fraction`.
void Bar(Rectangle r, float fraction, Color fill, Color back = Rgba(0, 0, 0, 150)) {
  DrawRectangleRec(r, back);
  // NaN and negatives draw only the dark back; values above 1 fill the whole bar.
  const float f = Clamp01(fraction);
  if (f > 0) DrawRectangleRec({r.x, r.y, r.width * f, r.height}, fill);
}

// A message under the crosshair on a dark box, each below the one before (the sky and
// the sand behind the crosshair are too bright for bare text).
void StackLine(Hud& c, const char* text, float size, Color col) {
  // Each line takes a 5·s gap, then its text size plus 12·s. Callers that draw something under a
  // line, such as the heal bar, move stackY on themselves.
  c.stackY += 5 * c.s;
  TextBox(text, c.cx, c.stackY, size, c.s, col);
  c.stackY += size + 12 * c.s;
}

// ---- 1. Crosshair and scope ------------------------------------------------------------

void DrawScope(const Hud& c) {
  // The black mask outside the lens, the lens edge and the cross lines.
  const float r = 0.44f * c.H;
  // The screen diagonal as the outer radius makes the black mask cover every corner.
  const float far = std::sqrt(c.W * c.W + c.H * c.H);
  DrawRing({c.cx, c.cy}, r, far, 0, 360, 96, Rgba(0, 0, 0, 255));
  DrawRing({c.cx, c.cy}, r - 3 * c.s, r, 0, 360, 96, Rgba(0, 0, 0, 200));
  // The cross lines are as long as the lens radius, so they stop at the lens edge.
  const float half = 0.44f * c.H, th = std::max(1.0f, 1.5f * c.s);
  const Color line = Rgba(0, 0, 0, 220);
  DrawRectangleRec({c.cx - half, c.cy - th / 2, 2 * half, th}, line);
  DrawRectangleRec({c.cx - th / 2, c.cy - half, th, 2 * half}, line);
}

void DrawCrosshair(const Hud& c) {
  const Player& p = *c.me;
  const HudState& h = c.h;
  // NaN gives 1, and other sizes are limited to 0.25..4. Style 1 is a dot, style 2 a ring, and any
  // other value the four bars.
  const float size = h.crossSize == h.crossSize ? std::clamp(h.crossSize, 0.25f, 4.0f) : 1.0f;
  const float s = c.s;
  if (h.crossStyle == 1) {
    DrawCircleV({c.cx, c.cy}, 3 * s * size + 1.5f, Rgba(0, 0, 0, 160));
    DrawCircleV({c.cx, c.cy}, std::max(1.0f, 1.6f * s * size), kCrossCol);
    return;
  }
  const float speed = Fin(HLength(p.vel), 100.0f);
  // For example, at s = size = 1, standing still on the ground with no kick or crouch gives a 5 px
  // gap. Running at 5 m/s gives 10.5 px, and being airborne adds 10.
  const float gap = std::max(0.0f, (1.1f * speed + 5 + 160 * Fin(h.kick, 10.0f) +
                                    (p.onGround ? 0 : 10) - 2 * Clamp01(p.crouch)) *
                                       s * size);
  if (h.crossStyle == 2) {
    const float outer = 2.4f * s + gap + 1;
    DrawRing({c.cx, c.cy}, outer - std::max(1.0f, 1.4f * s), outer, 0, 360, 48, kCrossCol);
    DrawCircleV({c.cx, c.cy}, 1.6f * s, kCrossCol);
    return;
  }
  // Left, right, top and bottom bars each start `gap` from the centre. All dark outlines are drawn
  // before any green bar, so no outline covers a neighbouring bar.
  const float len = 9 * s * size, th = 2 * s;
  const Rectangle bars[4] = {{c.cx - gap - len, c.cy - th / 2, len, th},
                             {c.cx + gap, c.cy - th / 2, len, th},
                             {c.cx - th / 2, c.cy - gap - len, th, len},
                             {c.cx - th / 2, c.cy + gap, th, len}};
  const float o = 0.75f * s;
  for (const Rectangle& r : bars)
    DrawRectangleRec({r.x - o, r.y - o, r.width + 2 * o, r.height + 2 * o}, Rgba(0, 0, 0, 160));
  for (const Rectangle& r : bars) DrawRectangleRec(r, kCrossCol);
}

// ---- 2. Hit marker ---------------------------------------------------------------------

void DrawHitMarker(const Hud& c) {
  const HudState& h = c.h;
  const bool kill = h.killMark;
  // A kill marker is larger, thicker and red, and it fades over 0.45 s. A hit fades over 0.2 s and
  // is light red for a headshot, white otherwise. Alpha stays full while hitT exceeds that time.
  const float a0 = (kill ? 9 : 7) * c.s, a1 = (kill ? 21 : 15) * c.s;
  const float width = (kill ? 3.2f : 2.2f) * c.s;
  Color col = kill ? Rgba(255, 40, 40) : h.hitHead ? Rgba(255, 60, 60) : kWhite;
  col = Alpha(col, h.hitT / (kill ? 0.45f : 0.2f));
  // The four diagonal strokes run from a0 to a1 out from the centre, one per quadrant.
  for (int sx = -1; sx <= 1; sx += 2) {
    for (int sy = -1; sy <= 1; sy += 2) {
      DrawLineEx({c.cx + sx * a0, c.cy + sy * a0}, {c.cx + sx * a1, c.cy + sy * a1}, width, col);
    }
  }
}

// ---- 3. Banner -------------------------------------------------------------------------

void DrawBanner(const Hud& c) {
  const HudState& h = c.h;
  char line1[kHudTextMax + 1], line2[kHudTextMax + 1];
  // %.*s reads at most kHudTextMax bytes of each banner, so the copies stay bounded. Alpha is full
  // while bannerT is at least 0.4 s.
  std::snprintf(line1, sizeof line1, "%.*s", kHudTextMax, h.banner);
  std::snprintf(line2, sizeof line2, "%.*s", kHudTextMax, h.banner2);
  const float a = Clamp01(h.bannerT / 0.4f);
  // Below the end-of-match banner while that is shown.
  const float y = c.cy - (c.w.matchOver ? 84 : 124) * c.s;
  TxtC(line1, c.cx, y, Ts(c.s, 30), Alpha(kBannerCol, a));
  if (line2[0]) TxtC(line2, c.cx, y + Ts(c.s, 30) + 6 * c.s, Ts(c.s, 20), Alpha(kWhite, a));
}

// ---- 4. Damage ----------------------------------------------------------------------------

void DrawDamage(const Hud& c) {
  const HudState& h = c.h;
  if (h.hurtFlash > 0) {
    // The red flash reaches at most alpha 90 at hurtFlash 1.
    DrawRectangleRec({0, 0, c.W, c.H}, Rgba(200, 0, 0, Byte(Clamp01(h.hurtFlash) * 90)));
  }
  const int n = std::clamp(h.hurtCount, 0, kHudHurtMax);
  for (int i = 0; i < n; ++i) {
    const HudHurt& d = h.hurtDirs[i];
    if (!(d.life > 0)) continue;
    // Straight ahead is the top of the ring; screen angles grow clockwise from +x.
    const float deg = -90 + Fin(d.angle, 100.0f) * 180 / kPi;
    const float r = 112 * c.s;
    DrawRing({c.cx, c.cy}, r, r + 12 * c.s, deg - 22, deg + 22, 16,
             Rgba(255, 40, 30, Byte(Clamp01(d.life) * 210)));
  }
}

// ---- 5. Name tags --------------------------------------------------------------------------

void DrawNameTags(const Hud& c) {
  // Tags go only to living teammates other than the local player and not aboard the plane (air 1).
  // Each must be within 55 m and within 60° of the view direction (cosine at least 0.5).
  const Player& me = *c.me;
  const Vec3 camPos{c.cam.position.x, c.cam.position.y, c.cam.position.z};
  Vec3 view{c.cam.target.x - camPos.x, c.cam.target.y - camPos.y, c.cam.target.z - camPos.z};
  const float vl = Length(view);
  if (!(vl > 1e-6f)) return;
  view = view * (1 / vl);
  struct Tag {
    Vector2 at;
    float alpha;
    const Player* p;
  };
  Tag tags[kMaxPlayers];
  int n = 0;
  for (const Player& p : c.w.players) {
    if (!p.active || !p.alive || &p == &me || (p.team == 1) != (me.team == 1) || p.air == 1)
      continue;
    // Where the scene draws it: between its last two ticks.
    float f = 1;
    // f is the fraction of the tick interval that has passed, limited to 0..1. With a near-zero
    // interval the current position is used.
    if (p.tickDt > 0.0001f) f = Clamp01(static_cast<float>((c.now - p.tickTime) / p.tickDt));
    Vec3 pos = p.prevPos + (p.curPos - p.prevPos) * f;
    pos = {Fin(pos.x), Fin(pos.y), Fin(pos.z)};
    const Vec3 to = pos - camPos;
    const float d = Length(to);
    // !(d < 55) also drops a NaN distance.
    if (!(d < 55) || d < 0.01f || Dot(to, view) / d < 0.5f) continue;
    const Vector2 at = GetWorldToScreenEx({pos.x, pos.y + 2, pos.z}, c.cam, static_cast<int>(c.W),
                                          static_cast<int>(c.H));
    if (at.x < -1000) continue;
    // Alpha is 1 up to 11 m, then falls linearly to the 0.3 floor at 49.5 m.
    tags[n++] = {at, std::clamp(1.2f - d / 55, 0.3f, 1.0f), &p};
  }
  // Bars first, then the names: shapes and text come from different textures, and every
  // change between them costs the renderer a draw call.
  for (int i = 0; i < n; ++i) {
    const Tag& t = tags[i];
    const Rectangle bar{t.at.x - 18 * c.s, t.at.y - 3 * c.s, 36 * c.s, 3 * c.s};
    // The bar is anchored 2 m above the player's position and is full at 100 hp, in the team
    // colour.
    Bar(bar, t.p->hp / 100.0f, Alpha(kTeamCol[t.p->team == 1 ? 1 : 0], t.alpha * 0.9f),
        Rgba(0, 0, 0, Byte(t.alpha * 140)));
  }
  const float size = Ts(c.s, 14);
  for (int i = 0; i < n; ++i) {
    const Tag& t = tags[i];
    TxtC(Name(t.p->name).s, t.at.x, t.at.y - size - 6 * c.s, size,
         Rgba(235, 240, 245, Byte(t.alpha * 230)));
  }
}

// ---- 6. Battle royale ------------------------------------------------------------------------

// The island map in `r`: `k` pixels per metre, world point (ox, oz) at the square's centre.
void DrawIslandMap(const Hud& c, Rectangle r, float k, float ox, float oz) {
  // k is pixels per metre. World +z runs down the screen, and the scissor clips everything drawn
  // until EndScissorMode to the square.
  const World& w = c.w;
  const float mx = r.x + r.width / 2, my = r.y + r.height / 2;
  auto toMap = [&](float x, float z) -> Vector2 {
    return {mx + (Fin(x) - ox) * k, my + (Fin(z) - oz) * k};
  };
  DrawRectangleRec(r, Rgba(w.map.sea[0] / 2, w.map.sea[1] / 2, w.map.sea[2] / 2, 235));
  BeginScissorMode(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                   static_cast<int>(r.height));
  // Without a radius set on the map, the island is drawn 280 m across its radius.
  const float island = w.map.islandRadius > 0 ? Fin(w.map.islandRadius, 1e4f) : 280;
  DrawCircleV(toMap(0, 0), island * k, Rgba(86, 110, 70, 235));
  // Buildings and walls: boxes at least 2.2 m high and 3 m across, skipped outside the square
  // and on the shore, where the island's invisible boundary stands.
  const float x0 = ox - r.width / 2 / k, x1 = ox + r.width / 2 / k;
  const float z0 = oz - r.height / 2 / k, z1 = oz + r.height / 2 / k;
  const float shore = (island - 3) * (island - 3);
  const Color dark = Rgba(36, 40, 36, 225);
  for (const Box& b : w.map.boxes) {
    if (b.max.y - b.min.y < 2.2f || std::max(b.max.x - b.min.x, b.max.z - b.min.z) < 3) continue;
    if (b.max.x < x0 || b.min.x > x1 || b.max.z < z0 || b.min.z > z1) continue;
    const float bx = (b.min.x + b.max.x) / 2, bz = (b.min.z + b.max.z) / 2;
    if (!b.visible && bx * bx + bz * bz > shore) continue;
    const Vector2 a = toMap(b.min.x, b.min.z), e = toMap(b.max.x, b.max.z);
    DrawRectangleRec({a.x, a.y, std::max(e.x - a.x, 1.0f), std::max(e.y - a.y, 1.0f)}, dark);
  }
  // Zone rings appear only from phase 2: the current zone in blue and the target in white.
  if (w.brPhase >= 2) {
    const float zr = Fin(w.zoneRadius, 1e4f) * k, tr = Fin(w.zoneTargetRadius, 1e4f) * k;
    // Rings keep at least 2 and 1.5 pixels so they do not break up on small screens.
    if (zr > 0) {
      DrawRing(toMap(w.zoneCenter[0], w.zoneCenter[1]),
               std::max(0.0f, zr - std::max(2 * c.s, 2.0f)), zr, 0, 360, 96,
               Rgba(90, 160, 255, 255));
    }
    if (tr > 0) {
      DrawRing(toMap(w.zoneTarget[0], w.zoneTarget[1]),
               std::max(0.0f, tr - std::max(1.2f * c.s, 1.5f)), tr, 0, 360, 96,
               Rgba(255, 255, 255, 230));
    }
  }
  if (w.planeOn) {
    const Color yellow = Rgba(255, 230, 80, 255);
    const Vec3 dir{Fin(w.planeDir.x, 1), 0, Fin(w.planeDir.z, 1)};
    const float flown = Fin(w.planeDist), route = Fin(w.planeRoute);
    // The route start is found by stepping back `flown` metres along the heading. The full route
    // line and a heading tick at the plane's position are then drawn.
    const Vec3 start = w.planePos - dir * flown;
    const Vector2 a = toMap(start.x, start.z);
    const Vector2 b = toMap(start.x + dir.x * route, start.z + dir.z * route);
    DrawLineEx(a, b, std::max(1.0f, 1.5f * c.s), Alpha(yellow, 0.6f));
    const Vector2 pp = toMap(w.planePos.x, w.planePos.z);
    DrawLineEx(pp, {pp.x + dir.x * 14 * c.s, pp.y + dir.z * 14 * c.s}, std::max(1.0f, 2 * c.s),
               yellow);
    DrawCircleV(pp, 5 * c.s, yellow);
  }
  for (const Vehicle& v : w.vehicles) {
    if (!v.active || v.wreck) continue;
    const Vector2 p = toMap(v.pos.x, v.pos.z);
    const float e = 5 * c.s;
    DrawRectangleRec({p.x - e / 2 - 1, p.y - e / 2 - 1, e + 2, e + 2}, Rgba(0, 0, 0, 160));
    DrawRectangleRec({p.x - e / 2, p.y - e / 2, e, e}, kAccent);
  }
  // The heading tick uses (-sin yaw, -cos yaw), the same forward direction as HudHurtAngle, laid
  // on the map's x and z.
  if (c.me && c.me->alive && c.me->air != 1) {
    const Player& me = *c.me;
    const Vector2 p = toMap(me.pos.x, me.pos.z);
    const float yaw = Fin(me.yaw, 1e4f);
    DrawLineEx(p, {p.x - std::sin(yaw) * 14 * c.s, p.y - std::cos(yaw) * 14 * c.s},
               std::max(1.0f, 2 * c.s), kWhite);
    DrawCircleV(p, 5 * c.s + 1, Rgba(0, 0, 0, 200));
    DrawCircleV(p, 5 * c.s, kWhite);
  }
  // The scissor ends before the outline so the frame's line is not clipped.
  EndScissorMode();
  DrawRectangleLinesEx(r, std::max(1.0f, c.s), Rgba(255, 255, 255, 70));
}

// Sets topBottom and topHalf for the kill feed, and adds lines to the stack under the crosshair,
// so DrawHudSized calls it before DrawKillFeed and DrawHealthAndWeapon.
void DrawBattleRoyale(Hud& c) {
  const World& w = c.w;
  const float s = c.s;
  // Top panel: players alive and the phase.
  const Rectangle panel{c.cx - 110 * s, 8 * s, 220 * s, 40 * s};
  Panel(panel, Rgba(12, 14, 18, 215));
  c.topBottom = panel.y + panel.height;
  c.topHalf = panel.width / 2;
  char alive[32], phase[64] = "";
  std::snprintf(alive, sizeof alive, "HAYATTA  %d", std::max(w.brAlive, 0));
  // Phase 0 counts down to take-off, and phase 1 shows a jump hint only to players still aboard.
  // Phase 2 shows the shrink stage (shown as at most 6) with its seconds, or minutes:seconds until
  // the next shrink (75 s gives 1:15). Any other phase leaves only the alive count, centred.
  if (w.brPhase == 0) {
    std::snprintf(phase, sizeof phase, "Uçak kalkıyor: %d", CeilSec(w.brTimer));
  } else if (w.brPhase == 1) {
    // Only one still aboard can jump.
    if (c.me && c.me->alive && c.me->air == 1)
      std::snprintf(phase, sizeof phase, "Uçaktan atla: SPACE");
  } else if (w.brPhase == 2) {
    const int t = CeilSec(w.zoneTimer);
    if (w.zoneMoving) {
      std::snprintf(phase, sizeof phase, "Bölge küçülüyor (%d)  %ds",
                    std::min<int>(w.zoneStage, 5) + 1, t);
    } else {
      std::snprintf(phase, sizeof phase, "Sonraki daralma: %d:%02d", t / 60, t % 60);
    }
  }
  if (phase[0]) {
    // The two lines share the panel height, and the leftover is split into three equal gaps.
    const float a = Ts(s, 15), b = Ts(s, 12), gap = (panel.height - a - b) / 3;
    TxtC(alive, c.cx, panel.y + gap, a, kTextCol);
    TxtC(phase, c.cx, panel.y + 2 * gap + a, b, Rgba(150, 200, 255));
  } else {
    TxtC(alive, c.cx, panel.y + (panel.height - Ts(s, 15)) / 2, Ts(s, 15), kTextCol);
  }

  // The map: the small one in the top-left corner centred on the player, or the big one.
  if (c.h.mapOpen) {
    // The big map spans 82 % of the shorter side for 600 m, centred on the world origin. The
    // corner map uses k = width / 600 / 0.55, so it shows 330 m around the player, or around the
    // origin when the player is dead.
    const float side = 0.82f * std::min(c.W, c.H);
    const Rectangle r{c.cx - side / 2, c.cy - side / 2, side, side};
    DrawIslandMap(c, r, side / 600, 0, 0);
    TxtC("M: kapat", c.cx, r.y + r.height + 4 * s, Ts(s, 14), kTextCol);
  } else {
    const Rectangle r{12 * s, 12 * s, 190 * s, 190 * s};
    const float ox = c.me && c.me->alive ? Fin(c.me->pos.x) : 0;
    const float oz = c.me && c.me->alive ? Fin(c.me->pos.z) : 0;
    DrawIslandMap(c, r, r.width / 600 / 0.55f, ox, oz);
  }

  if (!c.me) return;
  const Player& me = *c.me;
  if (!me.alive) return;  // the placement line is on the death screen
  // Armour, helmet and healing above the health panel.
  char buf[96];
  // Armour, helmet and heal supplies sit at fixed heights above the health number, dimmed when
  // empty.
  const float x = 24 * s, size = Ts(s, 14);
  std::snprintf(buf, sizeof buf, "Zırh %d", std::max(me.armor, 0));
  Txt(buf, x, c.H - 108 * s, size, me.armor > 0 ? kArmourCol : kDimCol);
  const float kx = x + TxtW(buf, size) + 16 * s;
  std::snprintf(buf, sizeof buf, "Kask %s", me.helmet ? "var" : "yok");
  Txt(buf, kx, c.H - 108 * s, size, me.helmet ? kArmourCol : kDimCol);
  std::snprintf(buf, sizeof buf, "H: iyileş    Medkit x%d   Sargı x%d", me.medkits, me.bandages);
  Txt(buf, x, c.H - 128 * s, size, me.medkits || me.bandages ? kTextCol : kDimCol);

  // Under the crosshair: a heal in progress, then what the air stage asks for.
  if (me.healT > 0 && (me.healKind == 1 || me.healKind == 2)) {
    // A medkit takes 3 s and a bandage 1.8 s, so with healT 1.5 on a medkit the bar is half full.
    // The bar sits just under its text line, and stackY then moves past it.
    const float total = me.healKind == 1 ? 3.0f : 1.8f;
    StackLine(c, me.healKind == 1 ? "Medkit kullaniliyor..." : "Sargı sarılıyor...", Ts(s, 14),
              kTextCol);
    Bar({c.cx - 70 * s, c.stackY - 5 * s, 140 * s, 6 * s}, 1 - me.healT / total, kHealthCol);
    c.stackY += 6 * s;
  }
  // Air state 1 is still aboard. States 2 and 3 show height and speed, with m/s times 3.6 giving
  // km/h. Only state 2 adds the parachute hint.
  if (me.air == 1) {
    StackLine(c, "SPACE: uçaktan atla", Ts(s, 18), kBannerCol);
  } else if (me.air == 2 || me.air == 3) {
    std::snprintf(buf, sizeof buf, "Yükseklik %d m   Hız %d", RoundInt(me.pos.y),
                  RoundInt(Length(me.vel) * 3.6f));
    StackLine(c, buf, Ts(s, 16), kTextCol);
    if (me.air == 2) StackLine(c, "SPACE: paraşüt aç", Ts(s, 18), kBannerCol);
  }
}

// ---- 7. Vehicle ------------------------------------------------------------------------------

void DrawVehicle(const Hud& c) {
  const Player& me = *c.me;
  if (me.vehicle < 0 || me.vehicle >= kMaxVehicles) return;
  const Vehicle& v = c.w.vehicles[me.vehicle];
  if (!v.active) return;
  const float s = c.s;
  char buf[32];
  // The absolute value shows reversing as a positive speed.
  std::snprintf(buf, sizeof buf, "%d km/s", RoundInt(std::fabs(Fin(v.speed, 1000.0f)) * 3.6f));
  TxtC(buf, c.cx, c.H - 96 * s, Ts(s, 26), kTextCol);
  // Kind 1 counts against 220 hp and others against 400. Values at or below 40 % switch to the low
  // colour.
  const float frac = v.hp / (v.kind == 1 ? 220.0f : 400.0f);
  Bar({c.cx - 100 * s, c.H - 62 * s, 200 * s, 6 * s}, frac, frac > 0.4f ? kHealthCol : kLowCol);
  // Seat 0 is the driver.
  TxtC(me.seat == 0 ? "E: araçtan in" : "E: araçtan in (yolcu)", c.cx, c.H - 50 * s, Ts(s, 13),
       kTextCol);
}

// ---- 8. Prompt -------------------------------------------------------------------------------

void DrawPrompt(Hud& c) {
  char text[64];
  if (!HudPrompt(c.w, *c.me, text, sizeof text)) return;
  StackLine(c, text, Ts(c.s, 16), kTextCol);
}

// ---- 9. Score strip --------------------------------------------------------------------------

// A score box's shape: the fill, and an outline on the local player's side.
void ScoreBoxShape(Rectangle r, Color fill, bool mine, float s) {
  DrawRectangleRounded(r, 0.25f, 6, fill);
  if (mine)
    DrawRectangleRoundedLinesEx(r, 0.25f, 6, std::max(1.0f, 1.5f * s), Rgba(255, 255, 255, 200));
}

// A score box's text: `label` small at the top (may be null), the number under it.
void ScoreBoxText(Rectangle r, const char* label, int value, float s) {
  // With a label, the label and number are stacked and centred vertically together; without one, a
  // larger number alone is centred.
  char num[16];
  std::snprintf(num, sizeof num, "%d", value);
  const float cx = r.x + r.width / 2;
  if (label) {
    const float a = Ts(s, 11), b = Ts(s, 19), top = r.y + (r.height - a - b) / 2;
    TxtC(label, cx, top, a, Rgba(255, 255, 255, 200));
    TxtC(num, cx, top + a, b, kWhite);
  } else {
    TxtC(num, cx, r.y + (r.height - Ts(s, 24)) / 2, Ts(s, 24), kWhite);
  }
}

// The boxes are at least tall enough for a label over a number. In team deathmatch the left box is
// team 0 and the right is team 1, and the outline marks the local side; with no local player
// neither box is outlined.
void DrawScoreStrip(Hud& c) {
  const World& w = c.w;
  const float s = c.s, top = 8 * s, side = 70 * s, mid = 90 * s, gap = 4 * s;
  const float bh = std::max(36 * s, Ts(s, 11) + Ts(s, 19) + 2);
  const Rectangle left{c.cx - mid / 2 - gap - side, top, side, bh};
  const Rectangle right{c.cx + mid / 2 + gap, top, side, bh};
  const Rectangle centre{c.cx - mid / 2, top, mid, bh};
  const bool gg = w.cfg.mode == kModeGg;
  DrawRectangleRounded(centre, 0.25f, 6, Rgba(12, 14, 18, 215));
  if (c.tdm) {
    const bool myTeam1 = c.me && c.me->team == 1;
    ScoreBoxShape(left, Alpha(kTeamCol[0], 0.85f), c.me && !myTeam1, s);
    ScoreBoxShape(right, Alpha(kTeamCol[1], 0.85f), myTeam1, s);
    ScoreBoxText(left, nullptr, w.teamScore[0], s);
    ScoreBoxText(right, nullptr, w.teamScore[1], s);
  } else {
    // Free-for-all counts kills; gun game the rung the player stands on.
    auto score = [gg](const Player& p) {
      // Gun game shows the rung counted from 1.
      return gg ? std::clamp(p.ggLevel, 0, kGgRungs - 1) + 1 : p.kills;
    };
    const Player* lead = PlayerAt(w, w.Leader());
    ScoreBoxShape(left, Rgba(20, 24, 32, 215), false, s);
    ScoreBoxShape(right, Alpha(kAccent, 0.8f), false, s);
    ScoreBoxText(left, "LİDER", lead ? score(*lead) : 0, s);
    ScoreBoxText(right, "SEN", c.me ? score(*c.me) : 0, s);
  }
  const int t = CeilSec(w.timeLeft);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d:%02d", t / 60, t % 60);
  TxtC(buf, c.cx, top + (bh - Ts(s, 22)) / 2, Ts(s, 22), kWhite);
  buf[0] = 0;
  if (gg) {
    if (c.me) {
      const int rung = std::clamp(c.me->ggLevel, 0, kGgRungs - 1);
      std::snprintf(buf, sizeof buf, "Silah %d / %d: %s", rung + 1, w.GgSteps(),
                    kGuns[kGgLadder[rung]].name);
    }
  } else {
    std::snprintf(buf, sizeof buf, "Hedef: %d", w.cfg.killLimit);
  }
  if (buf[0]) TxtC(buf, c.cx, top + bh + 4 * s, Ts(s, 13), Rgba(220, 222, 228));
  // Set whether or not the line under the timer was written, so the feed keeps clear of the
  // strip's full height.
  c.topBottom = top + bh + 4 * s + Ts(s, 13);
  c.topHalf = mid / 2 + gap + side;
}

// ---- 10. Kill feed ---------------------------------------------------------------------------

Color FeedColour(const Hud& c, int col) {
  // In team deathmatch 0 and 1 pick team colours and -1 plain text. Otherwise only a positive
  // value picks the highlight.
  if (c.tdm) return col == 0 || col == 1 ? kTeamCol[col] : kTextCol;
  return col > 0 ? kBannerCol : kTextCol;
}

void DrawKillFeed(const Hud& c) {
  const HudState& h = c.h;
  const int n = std::clamp(h.feedCount, 0, kHudFeedMax);
  if (n == 0) return;
  const float s = c.s, size = Ts(s, 14), pad = 8 * s, right = c.W - 12 * s;
  const float pitch = std::max(26 * s, size + 6);
  struct Line {
    Name killer, victim;
    char cause[48];
    float w1, w2, w3, alpha;
  };
  Line lines[kHudFeedMax];
  float widest = 0;
  // Widths are measured once and used by both the box pass and the text pass. Alpha fades over an
  // entry's last 0.5 s of life.
  for (int i = 0; i < n; ++i) {
    const HudFeedEntry& e = h.feed[i];
    Line& l = lines[i];
    l.killer = Name(e.killer);
    l.victim = Name(e.victim);
    std::snprintf(l.cause, sizeof l.cause, " [%s%s] ", KillWeaponName(e.cause),
                  e.head ? " - kafa" : "");
    l.w1 = TxtW(l.killer.s, size);
    l.w2 = TxtW(l.cause, size);
    l.w3 = TxtW(l.victim.s, size);
    l.alpha = Clamp01(e.life / 0.5f);
    widest = std::max(widest, l.w1 + l.w2 + l.w3);
  }
  // The feed steps below the top-centre block when its widest line would reach it.
  float top = 12 * s;
  // For example, at 1280×720 with the score strip, right = 1268 and the top block ends at 640 +
  // 119 + 8 = 767. The feed therefore drops below it once the widest line exceeds 485 px.
  if (right - widest - 2 * pad < c.cx + c.topHalf + 8 * s && c.topBottom > 0) {
    top = c.topBottom + 10 * s;
  }
  // The boxes first, then the texts (one change of texture instead of one per line).
  for (int i = 0; i < n; ++i) {
    const Line& l = lines[i];
    if (l.alpha <= 0) continue;
    const float w = l.w1 + l.w2 + l.w3 + 2 * pad;
    DrawRectangleRounded({right - w, top + i * pitch, w, pitch - 4 * s}, 0.3f, 6,
                         Alpha(kBoxCol, l.alpha));
  }
  for (int i = 0; i < n; ++i) {
    const Line& l = lines[i];
    if (l.alpha <= 0) continue;
    const HudFeedEntry& e = h.feed[i];
    const float y = top + i * pitch + (pitch - 4 * s - size) / 2;
    // Each line is right-aligned so its text ends `pad` inside the box.
    float x = right - pad - l.w1 - l.w2 - l.w3;
    Txt(l.killer.s, x, y, size, Alpha(FeedColour(c, e.killerCol), l.alpha));
    x += l.w1;
    Txt(l.cause, x, y, size, Alpha(kDimCol, l.alpha));
    x += l.w2;
    Txt(l.victim.s, x, y, size, Alpha(FeedColour(c, e.victimCol), l.alpha));
  }
}

// ---- 11. Death screen ------------------------------------------------------------------------

void DrawDeath(const Hud& c) {
  DrawRectangleRec({0, 0, c.W, c.H}, kVeil);
  char killer[96], second[96];
  // One size serves both buffers because both hold 96 bytes.
  HudDeathLines(c.w, c.id, killer, second, sizeof killer);
  const float s = c.s;
  if (killer[0]) TxtC(killer, c.cx, c.cy - 46 * s, Ts(s, 26), Rgba(255, 120, 100));
  TxtC(second, c.cx, c.cy, Ts(s, c.br ? 28 : 20), c.br ? kBannerCol : kTextCol);
}

// ---- 12. Health and weapon -------------------------------------------------------------------

void DrawHealthAndWeapon(Hud& c) {
  const Player& me = *c.me;
  const float s = c.s, H = c.H, right = c.W - 24 * s;
  // Shown hp is limited to 0..999, and 40 or less uses the low colour. The bar is full at 100.
  const int hp = std::clamp(me.hp, 0, 999);
  const Color hc = hp < 41 ? kLowCol : kHealthCol;
  const int slot = SlotOf(me);
  const GunDef* gun = GunAt(me.loadout[slot]);
  // The knife view is used when the knife slot is in hand, when the slot's gun index has no
  // definition, or when that gun is itself a slot-3 weapon.
  const bool knife = slot == 3 || !gun || gun->slot == 3;
  // The weapon slots: in battle royale the ones holding a gun, in gun game only the
  // ladder's gun in hand.
  int shown[4], n = 0;
  // Gun game lists only the slot in hand. Battle royale lists slots 0..2 only when their owned bit
  // is set, plus slot 3. Other modes list all four.
  for (int i = 0; i < 4; ++i) {
    if (c.w.cfg.mode == kModeGg && i != slot) continue;
    if (c.br && i < 3 && !(me.owned & (1 << i))) continue;
    shown[n++] = i;
  }
  char rows[4][48];
  float rowW[4], listW = 0;
  const float rowSize = Ts(s, 14), pitch = std::max(19 * s, rowSize + 3);
  for (int k = 0; k < n; ++k) {
    const GunDef* g = GunAt(me.loadout[shown[k]]);
    std::snprintf(rows[k], sizeof rows[k], "%d  %s", shown[k] + 1, g ? g->name : "-");
    rowW[k] = TxtW(rows[k], rowSize);
    listW = std::max(listW, rowW[k]);
  }
  // The list grows upward, so its last row always sits at H - 118·s.
  const float listTop = H - 118 * s - (n - 1) * pitch;

  // Shapes first, then the texts: each change between them costs a draw call.
  Bar({24 * s, H - 30 * s, 190 * s, 7 * s}, hp / 100.0f, hc);
  if (n > 0) {
    DrawRectangleRounded(
        {right - listW - 14 * s, listTop - 6 * s, listW + 20 * s, n * pitch + 8 * s}, 0.15f, 6,
        Rgba(0, 0, 0, 80));
  }
  for (int k = 0; k < n; ++k) {
    // Only the row of the slot in hand gets the darker back and the accent strip on its left.
    if (shown[k] != slot) continue;
    const float y = listTop + k * pitch;
    DrawRectangleRec({right - rowW[k] - 8 * s, y - 2 * s, rowW[k] + 8 * s, rowSize + 4 * s},
                     Rgba(0, 0, 0, 110));
    DrawRectangleRec({right - rowW[k] - 8 * s, y - 2 * s, 3 * s, rowSize + 4 * s}, kAccent);
  }

  // Health at the bottom left.
  char buf[96];
  Txt("+", 24 * s, H - 78 * s, 42 * s, hc);
  std::snprintf(buf, sizeof buf, "%d", hp);
  Txt(buf, 58 * s, H - 78 * s, 42 * s, hp < 41 ? kLowCol : kWhite);
  for (int k = 0; k < n; ++k) {
    TxtR(rows[k], right, listTop + k * pitch, rowSize,
         shown[k] == slot ? kAccent : Rgba(200, 204, 212, 190));
  }
  // The gun at the bottom right.
  if (knife) {
    TxtR("BIÇAK", right, H - 72 * s, 34 * s, kWhite);
    TxtR("Sol tık: kes   Sağ tık: ağır darbe   Arkadan: tek vuruş", right, H - 30 * s, Ts(s, 12),
         kTextCol);
  } else {
    const int mag = gun->mag;
    const int ammo = std::clamp(me.ammo[slot], 0, 9999);
    std::snprintf(buf, sizeof buf, "/ %d", mag);
    const float w2 = TxtW(buf, Ts(s, 20));
    TxtR(buf, right, H - 60 * s, Ts(s, 20), kDimCol);
    char num[16];
    std::snprintf(num, sizeof num, "%d", ammo);
    // Low means at most a quarter of the magazine. A 30-round magazine turns low at 7 rounds (28 ≤
    // 30) but not at 8 (32 > 30).
    const bool low = ammo * 4 <= mag;
    TxtR(num, right - w2 - 6 * s, H - 78 * s, 42 * s,
         ammo == 0 ? kLowCol
         : low     ? Rgba(255, 170, 60)
                   : kWhite);
    if (c.br) {
      std::snprintf(buf, sizeof buf, "yedek %d", std::clamp(me.reserve[slot], 0, 99999));
      TxtR(buf, right, H - 30 * s, Ts(s, 14), kDimCol);
    }
    // Reloading outranks an empty magazine, which outranks a low one. Each has its own colour.
    const char* status = me.reloadT > 0 ? "Dolduruluyor..."
                         : ammo == 0    ? "R ile doldur"
                         : low          ? "ŞARJÖR AZALDI"
                                        : nullptr;
    if (status) {
      StackLine(c, status, Ts(s, 16),
                me.reloadT > 0 ? Rgba(255, 220, 120)
                : ammo == 0    ? Rgba(255, 90, 80)
                               : Rgba(255, 170, 60));
    }
  }
  // Drawn last, so it stacks under any reload or ammo message.
  if (me.spawnProt > 0) StackLine(c, "Koruma aktif", Ts(s, 14), Rgba(140, 200, 255));
}

// ---- 13. End of match ------------------------------------------------------------------------

void DrawEnd(const Hud& c) {
  const World& w = c.w;
  char buf[64];
  Color col = kBannerCol;
  // In team deathmatch a winner of 0 or 1 names the team in its colour. Otherwise the winner is a
  // player slot, and an empty slot counts as a draw.
  if (c.tdm) {
    if (w.winner == 0 || w.winner == 1) {
      std::snprintf(buf, sizeof buf, "%s TAKIM KAZANDI", TeamName(w.winner));
      col = kTeamCol[w.winner];
    } else {
      std::snprintf(buf, sizeof buf, "BERABERE");
    }
  } else if (const Player* p = PlayerAt(w, w.winner)) {
    std::snprintf(buf, sizeof buf, "%s KAZANDI", Name(p->name).s);
  } else {
    std::snprintf(buf, sizeof buf, "BERABERE");
  }
  const float s = c.s, size = 40 * s;
  const float y = c.cy - 150 * s;
  // Two horizontal gradients darken a band behind the text, strongest at the centre and fading out
  // towards both screen edges.
  DrawRectangleGradientH(0, static_cast<int>(y - 12 * s), static_cast<int>(c.W / 2),
                         static_cast<int>(size + 24 * s), Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 170));
  DrawRectangleGradientH(static_cast<int>(c.W / 2), static_cast<int>(y - 12 * s),
                         static_cast<int>(c.W / 2 + 1), static_cast<int>(size + 24 * s),
                         Rgba(0, 0, 0, 170), Rgba(0, 0, 0, 0));
  TxtC(buf, c.cx, y, size, col);
}

}  // namespace

// ---- The overlay ------------------------------------------------------------------------------

void DrawHud(const World& world, const HudState& hud, const Effects& /*fx*/, int localId,
             double now, const Camera3D& cam, bool scoped) {
  // Passes the current window size on to DrawHudSized.
  DrawHudSized(world, hud, localId, now, cam, scoped, GetScreenWidth(), GetScreenHeight());
}

void DrawHudSized(const World& world, const HudState& hud, int localId, double now,
                  const Camera3D& cam, bool scoped, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // The positional initialisers must follow the field order of Hud, from w through br.
  Hud c{world,
        hud,
        PlayerAt(world, localId),
        localId,
        now,
        cam,
        scoped,
        static_cast<float>(w),
        static_cast<float>(h),
        HudScale(h),
        w / 2.0f,
        h / 2.0f,
        world.cfg.mode == kModeTdm,
        world.cfg.mode == kModeBr};
  // The message stack under the crosshair begins 36·s below the centre.
  c.stackY = c.cy + 36 * c.s;
  const Player* me = c.me;
  const bool alive = me && me->alive;

  // The scope replaces the crosshair. The crosshair is also hidden in a vehicle, in the air and
  // while the scoreboard is open. Later steps draw over earlier ones, and the stack under the
  // crosshair fills in call order.
  if (alive && scoped)
    DrawScope(c);
  else if (alive && OnFoot(*me) && !hud.showScores)
    DrawCrosshair(c);
  if (hud.hitT > 0) DrawHitMarker(c);
  if (hud.bannerT > 0 && hud.banner[0]) DrawBanner(c);
  DrawDamage(c);
  if (c.tdm && me) DrawNameTags(c);
  if (c.br) DrawBattleRoyale(c);
  if (alive) DrawVehicle(c);
  if (alive && c.br && OnFoot(*me) && !hud.mapOpen) DrawPrompt(c);
  if (!c.br) DrawScoreStrip(c);
  DrawKillFeed(c);
  if (me && !me->alive) DrawDeath(c);
  if (alive) DrawHealthAndWeapon(c);
  if (world.matchOver) DrawEnd(c);
  // The scoreboard comes last, so it covers every other element.
  if (hud.showScores) DrawScoreboard(world, localId, w, h);
}

// ---- Scoreboard -------------------------------------------------------------------------------

namespace {

// `name` cut (with "..") to fit `maxW` at `size`.
void FitName(const char* name, float size, float maxW, char (&out)[24]) {
  // The copy keeps at most 23 bytes. Each step drops one whole UTF-8 letter by skipping 10xxxxxx
  // continuation bytes, then appends ".." and measures again. When nothing fits, the result is
  // just "..".
  std::snprintf(out, sizeof out, "%s", name);
  if (TxtW(out, size) <= maxW) return;
  size_t n = std::strlen(out);
  while (n > 0) {
    // Back to the start of the previous letter.
    do --n;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80);
    std::snprintf(out + n, sizeof out - n, "..");
    if (TxtW(out, size) <= maxW) return;
  }
}

// One column of the scoreboard: the highlight of the local player's row (pass 0), or the
// title, the column heads and the rows (pass 1).
void ScoreColumn(const World& w, int localId, Rectangle r, const char* title, Color titleCol,
                 const Player* const* rows, int n, float s, int pass) {
  // Both passes use the same row y, r.y + 70·s + i·24·s, so the highlight lines up with its row.
  const bool gg = w.cfg.mode == kModeGg;
  const Player* mine = PlayerAt(w, localId);
  const float pad = 14 * s;
  const float killsX = r.x + r.width - pad - 64 * s, deathsX = r.x + r.width - pad;
  const float nameX = r.x + pad + 36 * s;
  if (pass == 0) {
    for (int i = 0; i < n; ++i) {
      if (rows[i] != mine) continue;
      const float y = r.y + 70 * s + i * 24 * s;
      DrawRectangleRec({r.x + 6 * s, y - 4 * s, r.width - 12 * s, 22 * s}, Rgba(255, 255, 255, 28));
    }
    return;
  }
  Txt(title, r.x + pad, r.y + 12 * s, Ts(s, 20), titleCol);
  const Color head = Rgba(160, 160, 160);
  Txt("Oyuncu", nameX, r.y + 44 * s, Ts(s, 13), head);
  TxtR(gg ? "Sv" : "Ö", killsX, r.y + 44 * s, Ts(s, 13), head);
  TxtR("Ol", deathsX, r.y + 44 * s, Ts(s, 13), head);
  const float size = Ts(s, 15);
  for (int i = 0; i < n; ++i) {
    const Player& p = *rows[i];
    const float y = r.y + 70 * s + i * 24 * s;
    // Dead players' rows are drawn at alpha 120/255.
    const float a = p.alive ? 1.0f : 120.0f / 255.0f;
    const Color text = Alpha(&p == mine ? kWhite : Rgba(210, 210, 210), a);
    // The level number is right-aligned just before the name, in its rank colour.
    const Rgb rank = RankColor(p.level);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%d", p.level);
    TxtR(buf, nameX - 10 * s, y, size, Alpha(Rgba(rank.r, rank.g, rank.b), a));
    // A long name is cut before the numbers begin.
    FitName(Name(p.name).s, size, killsX - 40 * s - nameX, buf);
    Txt(buf, nameX, y, size, text);
    std::snprintf(buf, sizeof buf, "%d", gg ? std::clamp(p.ggLevel, 0, kGgRungs - 1) + 1 : p.kills);
    TxtR(buf, killsX, y, size, text);
    std::snprintf(buf, sizeof buf, "%d", p.deaths);
    TxtR(buf, deathsX, y, size, text);
  }
}

}  // namespace

void DrawScoreboard(const World& world, int localId) {
  DrawScoreboard(world, localId, GetScreenWidth(), GetScreenHeight());
}

// Team deathmatch gets one column per team. Other modes get one ranked list, whose first 16 fill
// the left column and the rest the right. A non-null empty titleB turns on that second column with
// no title.
void DrawScoreboard(const World& world, int localId, int w, int h) {
  if (w <= 0 || h <= 0) return;
  const float s = HudScale(h), W = static_cast<float>(w), H = static_cast<float>(h);
  const bool tdm = world.cfg.mode == kModeTdm;
  const Player* a[kMaxPlayers];
  const Player* b[kMaxPlayers];
  int na = 0, nb = 0;
  const char* titleA = nullptr;
  const char* titleB = nullptr;
  char ta[48], tb[48];
  Color colA = kAccent, colB = kAccent;
  if (tdm) {
    na = HudScoreOrder(world, 0, a);
    nb = HudScoreOrder(world, 1, b);
    std::snprintf(ta, sizeof ta, "%s Takım   %d", TeamName(0), world.teamScore[0]);
    std::snprintf(tb, sizeof tb, "%s Takım   %d", TeamName(1), world.teamScore[1]);
    titleA = ta;
    titleB = tb;
    colA = kTeamCol[0];
    colB = kTeamCol[1];
  } else {
    const Player* all[kMaxPlayers];
    const int n = HudScoreOrder(world, -1, all);
    titleA = world.cfg.mode == kModeGg   ? "Gungame"
             : world.cfg.mode == kModeBr ? "Battle Royale"
                                         : "Herkes Tek";
    // More than sixteen players continue in a second column.
    na = std::min(n, 16);
    std::copy(all, all + na, a);
    nb = n - na;
    std::copy(all + na, all + n, b);
    titleB = nb > 0 ? "" : nullptr;
  }
  // At least one row keeps the panel open when nobody is listed. For example, at s = 1 with 10
  // rows, height = 70 + 240 + 10 = 320.
  const int rows = std::max({na, nb, 1});
  const float width = std::min(860 * s, W - 16);
  const float height = 70 * s + rows * 24 * s + 10 * s;
  const Rectangle r{(W - width) / 2, std::max(8 * s, (H - height) / 2), width, height};
  Panel(r, Rgba(12, 14, 18, 225));
  const float half = width / 2;
  if (titleB)
    DrawRectangleRec({r.x + half, r.y + 12 * s, 1, height - 24 * s}, Rgba(255, 255, 255, 30));
  // The highlight pass runs for every column before any text, so shapes and text change texture
  // once rather than per column.
  for (int pass = 0; pass < 2; ++pass) {
    if (titleB) {
      ScoreColumn(world, localId, {r.x, r.y, half, height}, titleA, colA, a, na, s, pass);
      ScoreColumn(world, localId, {r.x + half, r.y, half, height}, titleB, colB, b, nb, s, pass);
    } else {
      ScoreColumn(world, localId, r, titleA, colA, a, na, s, pass);
    }
  }
}
