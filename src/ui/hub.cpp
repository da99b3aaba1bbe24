// Kestrune hub screens: the frame (title, tabs, "Geri"), the profile tab with statistics
// and achievements, the skins tab, the armory, the cases tab with the opening reel and its
// confetti, and the nightly market.
//
// Sections: state and helpers; the skin tile; profile; skins; armory;
// cases; the opening; market; HubDraw and the public calls.
#include "ui/hub.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "gfx/scene.h"
#include "profile/skins.h"
#include "sim/guns.h"
#include "ui/ui.h"

namespace {

// ---- State and helpers -------------------------------------------------------------------

struct Confetti {
  // Screen position in pixels, velocity in pixels per second, remaining life in seconds and
  // rotation in radians. DrawConfetti turns the rotation into degrees when drawing.
  float x = 0, y = 0, vx = 0, vy = 0, life = 0, spin = 0;
  Color col;
};

// The one case opening of the hub. StartOpening fills it, DrawOpening advances and draws it each
// frame, and CancelOpening only clears the flags and the confetti. Every other field is reset by
// the next StartOpening.
struct Opening {
  bool active = false;
  bool finished = false;
  bool fresh = false;  // started since the last frame: that frame's step is not reel time
  int kind = 0;
  int skin = 0;
  bool duplicate = false;
  int dupCoins = 0;
  float elapsed = 0;
  // Length of the reel's spin in seconds. ReelPos divides elapsed time by it, and the spin is
  // complete once the ratio reaches 1.
  float duration = kOpenSeconds;
  int reel[kReelCells] = {};
  // Reel position, in cells, where the spin ends. Cell i sits under the marker when the position
  // equals i.
  float stop = kReelWinCell;
  // Starts at -1 so that the first cell computed after a start counts as a change and plays a
  // click.
  int lastCell = -1;
  std::vector<Confetti> confetti;
  float resultT = 0;  // seconds since the reel stopped (the result's fade-in)
};

// Selected tab: 0 profile, 1 skins, 2 armory, 3 cases, and anything else the market.
int g_tab = 0;
int g_skinSlot = 0;
int g_caseKind = 0;
// Kept per slot and across tab switches. A slot's scroll survives until DrawSkinsTab clamps it to
// the rows that exist.
int g_skinScroll[3] = {0, 0, 0};  // first row shown on the skins tab, per slot
Opening g_op;
// Seeded only once, on first use, by SeedRng. Both the reel filler and the confetti draw from it.
Rng g_rng;
bool g_rngSeeded = false;
double g_marketClock = -1;  // fixed wall clock for the review tool; < 0 is the real one

constexpr Color kPanelFill{18, 20, 24, 235};
constexpr Color kGold{255, 215, 100, 255};

// Takes an Rgb and an alpha clamped to 0..255, so a computed alpha cannot wrap around in the byte.
Color Rgba(Rgb c, int a = 255) {
  return {c.r, c.g, c.b, static_cast<uint8_t>(std::clamp(a, 0, 255))};
}
// Unpacks a 0xRRGGBB number: each cast to uint8_t keeps the low 8 bits of the shifted value.
Color Hex(uint32_t rgb, int a = 255) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
          static_cast<uint8_t>(rgb), static_cast<uint8_t>(a)};
}
// Multiplies each colour channel, caps it at 255 and leaves alpha alone. For example, 200 scaled
// by 0.55 becomes 110.
Color Scaled(Color c, float f) {
  auto ch = [f](uint8_t v) { return static_cast<uint8_t>(std::min(255.0f, v * f)); };
  return {ch(c.r), ch(c.g), ch(c.b), c.a};
}
Color WithAlpha(Color c, int a) {
  c.a = static_cast<uint8_t>(std::clamp(a, 0, 255));
  return c;
}

// Uses a half-open test, with the left and top edges inside and the right and bottom edges
// outside. Two tiles that share an edge therefore never both count as hovered.
bool Inside(Rectangle r, Vector2 m) {
  return m.x >= r.x && m.x < r.x + r.width && m.y >= r.y && m.y < r.y + r.height;
}
bool Hovered(Rectangle r) { return Inside(r, GetMousePosition()); }

// Uses floor rather than a plain cast, so negative coordinates round down instead of toward zero.
int I(float v) { return static_cast<int>(std::floor(v)); }
// Adds 0.5 to the size before flooring, so width and height round to the nearest pixel while the
// corner rounds down.
void Gradient(Rectangle r, Color top, Color bottom) {
  DrawRectangleGradientV(I(r.x), I(r.y), I(r.width + 0.5f), I(r.height + 0.5f), top, bottom);
}

// Both callbacks are optional. An empty HubCallbacks, as HubDebugOpen passes, makes these helpers
// do nothing.
void Callback(const HubCallbacks& cb) {
  if (cb.onChange) cb.onChange();
}
void Message(const HubCallbacks& cb, const char* text) {
  if (cb.onMessage) cb.onMessage(text);
}

// Out-of-range indices count as not owned. A skin is owned while its copy count is above zero.
bool Owns(const Profile& p, int skin) {
  return skin >= 0 && skin < kSkinCount && p.skins[skin] > 0;
}
// Gun ownership is one bit per gun in a 32-bit mask, so index 32 and above can never be owned.
bool OwnsGun(const Profile& p, int gun) { return gun >= 0 && gun < 32 && ((p.guns >> gun) & 1u); }

// Clamps the slot, so any int gives one of the three names.
const char* SlotName(int slot) {
  static const char* const names[3] = {"Tabanca", "Tüfek", "Keskin"};
  return names[std::clamp(slot, 0, 2)];
}

// The hub's generator is seeded on first use from the process clock. The clock is taken
// through 64 bits: after 72 minutes the scaled value no longer fits 32 bits, and a direct
// conversion would be undefined.
void SeedRng() {
  // Only the first call seeds. Later calls leave the running sequence alone.
  if (g_rngSeeded) return;
  g_rngSeeded = true;
  const double t = NowSeconds() * 1000003.0;
  // Negative or out-of-range products seed from 0 rather than being converted.
  const uint64_t wide = (t >= 0 && t < 1.8e19) ? static_cast<uint64_t>(t) : 0;
  const uint32_t s = static_cast<uint32_t>(wide);
  // Xorshift never leaves the all-zero state. The one input that the XOR would turn into zero is
  // therefore replaced by 1.
  g_rng.s = s == 0x9E3779B9u ? 1u : s ^ 0x9E3779B9u;
  // Eight throwaway steps spread the bits of a small or similar seed through the whole state
  // before the first real draw.
  for (int i = 0; i < 8; i++) g_rng.Next();
}

void CancelOpening() {
  g_op.active = false;
  g_op.finished = false;
  g_op.confetti.clear();
}

// Starts an opening of `kind`: the case is spent and the skin granted at once, then the
// reel is filled around the won skin.
bool StartOpening(Profile& p, int kind, const HubCallbacks& cb) {
  SeedRng();
  bool owned = false;
  int coins = 0;
  // Returns the won skin, or a negative value when no opening is possible. In that case g_op is
  // left exactly as it was and the caller plays no sound.
  const int skin = OpenCase(p, kind, g_rng, &owned, &coins);
  if (skin < 0) return false;
  g_op.active = true;
  g_op.finished = false;
  g_op.fresh = true;
  g_op.kind = kind;
  g_op.skin = skin;
  g_op.duplicate = owned;
  g_op.dupCoins = coins;
  g_op.elapsed = 0;
  g_op.duration = kOpenSeconds;
  g_op.lastCell = -1;
  g_op.resultT = 0;
  g_op.confetti.clear();
  // Every cell gets a random skin from the same case first. Only the cell the reel stops on is
  // then overwritten with the real prize.
  for (int& c : g_op.reel) c = RollCase(kind, g_rng);
  g_op.reel[kReelWinCell] = skin;
  // The marker ends inside the won cell, in general not on its centre line.
  const uint32_t r = g_rng.Next();
  // The low 24 bits give u in [0, 1), so the offset lies in [-0.38, 0.38) of a cell. Cells are one
  // unit wide, so the marker always stays within the won cell's ±0.5 span.
  g_op.stop = kReelWinCell + static_cast<float>(r & 0xFFFFFFu) / 16777216.0f * 0.76f - 0.38f;
  Callback(cb);
  return true;
}

// Gives the current reel position as an ease-out over the stop distance. It moves fast at first
// and creeps into the stop.
float ReelPos() {
  const float f = std::min(1.0f, g_op.elapsed / g_op.duration);
  // Example: halfway through the duration, f = 0.5 and (0.5)^3.6 ≈ 0.083, so the reel has already
  // covered about 92 % of its distance.
  const float e = 1.0f - std::pow(1.0f - f, 3.6f);
  return e * g_op.stop;
}

// ---- The gun icon and the skin tile --------------------------------------------------------

// ---- Hub-local skin tile -----------------------------------------------------------------

// The skin tile of the skins and cases tabs; true when clicked.
bool Card(Rectangle r, int skin, bool owned, bool equipped, int copies, float S) {
  // An out-of-range skin falls back to skin 0 so that kSkins is never indexed outside its bounds.
  skin = (skin < 0 || skin >= kSkinCount) ? 0 : skin;
  const SkinDef& s = kSkins[skin];
  const bool hover = Hovered(r);
  const Rgb rc = RarityColor(s.rarity);
  DrawRectangleRec(r, {24, 27, 32, 245});
  // The rarity tint is stronger on owned skins. Locked skins also get a dim bottom bar and a
  // half-transparent icon.
  Gradient(r, Rgba(rc, owned ? 46 : 18), Rgba(rc, 0));
  DrawRectangleRec({r.x, r.y + r.height - 4 * S, r.width, 4 * S}, Rgba(rc, owned ? 255 : 80));
  if (equipped)
    DrawRectangleLinesEx(r, 2.5f, {255, 210, 90, 255});
  else
    DrawRectangleLinesEx(r, 1, {255, 255, 255, static_cast<uint8_t>(hover ? 110 : 28)});
  DrawGunIcon({r.x + 6 * S, r.y + 6 * S, r.width - 12 * S, r.height - 40 * S}, skin,
              owned ? 1.0f : 0.5f, -1);
  Txt(s.name, r.x + 7 * S, r.y + r.height - 28 * S, 13 * S,
      owned ? Color{235, 235, 235, 255} : Color{120, 120, 120, 255});
  // Locked tiles say so. Owned tiles show a count only from two copies up.
  if (!owned) {
    TxtR("kilitli", r.x + r.width - 7 * S, r.y + 6 * S, 12 * S, {140, 140, 140, 255});
  } else if (copies > 1) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "x%d", copies);
    TxtR(buf, r.x + r.width - 7 * S, r.y + 6 * S, 13 * S, {255, 220, 120, 255});
  }
  return hover && IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
}

// ---- Profile tab ---------------------------------------------------------------------------

void DrawProfileTab(const Profile& p, Rectangle a, float S) {
  const float gap = 12 * S;
  // Three columns: 30 % for rank and wallet, 27 % for statistics, and the rest (minus two gaps)
  // for achievements.
  const float lw = a.width * 0.3f, sw = a.width * 0.27f;
  const Rectangle left{a.x, a.y, lw, a.height};
  const Rectangle stats{a.x + lw + gap, a.y, sw, a.height};
  const Rectangle ach{stats.x + sw + gap, a.y, a.x + a.width - (stats.x + sw + gap), a.height};
  char buf[96];

  Panel(left, kPanelFill);
  int into = 0, need = 1;
  const int level = LevelFromXp(p.xp, &into, &need);
  const Color rank = Rgba(RankColor(level));
  float x = left.x + 20 * S, y = left.y + 18 * S;
  Txt(RankName(level), x, y, 34 * S, rank);
  y += 44 * S;
  std::snprintf(buf, sizeof buf, "Seviye %d", level);
  Txt(buf, x, y, 22 * S, kWhite);
  y += 34 * S;
  const Rectangle bar{x, y, std::min(320 * S, left.width - 40 * S), 18 * S};
  DrawRectangleRec(bar, {40, 44, 52, 255});
  if (level >= kMaxLevel) {
    DrawRectangleRec(bar, rank);
    std::snprintf(buf, sizeof buf, "MAKSİMUM SEVİYE");
  } else {
    // Progress through the current level. need is checked for zero before dividing, and the ratio
    // is clamped so the bar never overflows.
    const float f = need > 0 ? std::clamp(static_cast<float>(into) / need, 0.0f, 1.0f) : 0;
    DrawRectangleRec({bar.x, bar.y, bar.width * f, bar.height}, rank);
    std::snprintf(buf, sizeof buf, "%u / %u XP", static_cast<unsigned>(into),
                  static_cast<unsigned>(need));
  }
  TxtC(buf, bar.x + bar.width / 2, bar.y + 2 * S, 14 * S, kWhite);
  y += 30 * S;
  Txt("Her seviye: +1 kasa, +100 jeton", x, y, 14 * S, {150, 150, 150, 255});
  y += 34 * S;
  std::snprintf(buf, sizeof buf, "Jeton: %u", p.coins);
  Txt(buf, x, y, 22 * S, kGold);
  y += 34 * S;
  int cases = 0;
  for (uint16_t c : p.cases) cases += c;
  std::snprintf(buf, sizeof buf, "Kasa: %d     Skin: %d", cases, OwnedSkinCount(p));
  Txt(buf, x, y, 18 * S, {210, 210, 210, 255});

  Panel(stats, kPanelFill);
  x = stats.x + 20 * S;
  const float rx = stats.x + stats.width - 20 * S;
  y = stats.y + 18 * S;
  Txt("İstatistikler", x, y, 18 * S, kAccent);
  y += 34 * S;
  char kd[32];
  // With no deaths, K/D shows the kill count as a whole number. Otherwise it shows kills over
  // deaths with two decimals, for example 15 kills and 4 deaths give "3.75".
  if (p.deaths == 0)
    std::snprintf(kd, sizeof kd, "%u", p.kills);
  else
    std::snprintf(kd, sizeof kd, "%.2f", static_cast<double>(p.kills) / p.deaths);
  char games[40];
  std::snprintf(games, sizeof games, "%u / %u", p.matches, p.wins);
  // Rows whose number is 0 here take their text from elsewhere in the loop below: K/D from kd,
  // matches from games, and the rarest skin from its rarity name and colour.
  const std::pair<const char*, uint32_t> rows[] = {
      {"Öldürme", p.kills},           {"Ölüm", p.deaths},     {"K/D", 0},
      {"Kafadan vuruş", p.headshots}, {"Maç / Galibiyet", 0}, {"En iyi seri", p.bestStreak},
      {"Açılan kasa", p.casesOpened}, {"En nadir skin", 0}};
  // Every other row formats its number into buf just before drawing it.
  for (int i = 0; i < 8; i++) {
    Txt(rows[i].first, x, y, 16 * S, {190, 190, 190, 255});
    const char* value = buf;
    Color col = kWhite;
    if (i == 2)
      value = kd;
    else if (i == 4)
      value = games;
    else if (i == 7) {
      value = RarityName(p.bestRarity);
      col = Rgba(RarityColor(p.bestRarity));
    } else {
      std::snprintf(buf, sizeof buf, "%u", rows[i].second);
    }
    TxtR(value, rx, y, 16 * S, col);
    y += 25 * S;
  }

  Panel(ach, kPanelFill);
  int unlocked = 0;
  // Counts the set bits among the first kAchCount bits of the achievement mask.
  for (int i = 0; i < kAchCount; i++) unlocked += (p.achievements >> i) & 1u;
  std::snprintf(buf, sizeof buf, "Başarımlar  %d / %d", unlocked, kAchCount);
  Txt(buf, ach.x + 16 * S, ach.y + 14 * S, 18 * S, kAccent);
  // Achievements go two per row. The height is sized so that nine rows fit under the header,
  // capped at 62 px scaled.
  const float rh = std::min(62 * S, (ach.height - 44 * S) / 9);
  const float colW = (ach.width - 32 * S - 8 * S) / 2;
  for (int i = 0; i < kAchCount; i++) {
    const bool on = (p.achievements >> i) & 1u;
    const Rectangle e{ach.x + 16 * S + (i % 2) * (colW + 8 * S), ach.y + 44 * S + (i / 2) * rh,
                      colW, rh - 5 * S};
    DrawRectangleRec(e, on ? Color{48, 40, 16, 255} : Color{26, 28, 33, 255});
    DrawRectangleLinesEx(e, 1, on ? Color{255, 200, 80, 200} : Color{255, 255, 255, 20});
    const float ts = std::min(16 * S, e.height * 0.42f), ds = std::min(13 * S, e.height * 0.34f);
    const float ty = e.y + (e.height - ts - ds - 3 * S) / 2;
    Txt(kAch[i].name, e.x + 10 * S, ty, ts,
        on ? Color{255, 215, 110, 255} : Color{170, 170, 170, 255});
    Txt(kAch[i].desc, e.x + 10 * S, ty + ts + 3 * S, ds,
        on ? Color{225, 225, 225, 255} : Color{120, 120, 120, 255});
    std::snprintf(buf, sizeof buf, "+%d", kAch[i].reward);
    TxtR(buf, e.x + e.width - 10 * S, ty, ts * 0.9f, on ? kGold : Color{100, 100, 100, 255});
  }
}

// ---- Skins tab -----------------------------------------------------------------------------

void DrawSkinsTab(Profile& p, Rectangle a, float S, const HubCallbacks& cb) {
  static const char* const slots[3] = {"Tabanca", "Tüfek", "Keskin Nişancı"};
  // The segmented control's result is clamped, so g_skinSlot always indexes the three-entry
  // per-slot arrays.
  g_skinSlot =
      std::clamp(Segmented({40 * S, 140 * S, 520 * S, 38 * S}, slots, 3, g_skinSlot), 0, 2);
  const int slot = g_skinSlot;

  // The equipped skin on the left.
  const Rectangle left{a.x, a.y + 54 * S, 300 * S, a.height - 54 * S};
  int eq = p.equippedSkin[slot];
  // An equipped skin index past the table falls back to the skin with the slot's own number.
  if (eq >= kSkinCount) eq = slot;
  const SkinDef& es = kSkins[eq];
  const Rgb rc = RarityColor(es.rarity);
  Panel(left, kPanelFill);
  Gradient({left.x, left.y, left.width, left.height * 0.6f}, Rgba(rc, 60), Rgba(rc, 0));
  const float previewH = left.height * 0.6f - 24 * S;
  int gun = p.equippedGun[slot];
  // The preview gun must belong to this slot. If not, the gun with the slot's index is shown.
  if (gun >= kGunCount || kGuns[gun].slot != slot) gun = slot;
  DrawGunPreview3D({left.x + 14 * S, left.y + 14 * S, left.width - 28 * S, previewH}, gun, eq,
                   UiClock(), 1);
  float y = left.y + left.height * 0.6f;
  const float x = left.x + 18 * S;
  Txt("KUŞANILAN", x, y, 13 * S, {150, 150, 150, 255});
  y += 18 * S;
  Txt(es.name, x, y, 26 * S, kWhite);
  y += 32 * S;
  Txt(RarityName(es.rarity), x, y, 18 * S, Rgba(rc));
  y += 24 * S;
  if (es.caseKind >= 0 && es.caseKind < kCaseKinds)
    Txt(kCases[es.caseKind].name, x, y, 14 * S, {140, 140, 140, 255});
  Txt("Seçtiğin skin maçta herkes tarafından görülür", x, left.y + left.height - 24 * S, 12 * S,
      {120, 120, 120, 255});

  // Every skin of the slot: owned first, the rarest first within each group.
  int order[kSkinCount];
  const int n = HubSkinOrder(p, slot, order);
  const Rectangle grid{a.x + 316 * S, a.y + 54 * S, a.width - 316 * S, a.height - 54 * S};
  // Uses as many 150 px-scaled columns as fit, but never fewer than two.
  const int cols = std::max(2, static_cast<int>(grid.width / (150 * S)));
  const float tw = (grid.width - 8 * S * (cols - 1)) / cols, th = 104 * S;
  // One extra gap is added to the height because the last row has no gap below it. For example, a
  // height of 320 with 104-high tiles and 8-wide gaps gives (320+8)/112 = 2 rows.
  const int rowsFit = std::max(1, static_cast<int>((grid.height + 8 * S) / (th + 8 * S)));
  const int rows = (n + cols - 1) / cols;
  // More rows than fit scroll with the mouse wheel.
  int& scroll = g_skinScroll[slot];
  // Each wheel notch moves one row, whatever the size of the wheel delta, and only while the grid
  // is hovered.
  if (Hovered(grid)) {
    const float wheel = GetMouseWheelMove();
    if (wheel > 0) scroll--;
    if (wheel < 0) scroll++;
  }
  // Clamped after the wheel is applied. For example, 14 skins in 4 columns make 4 rows; with 2
  // rows fitting, scroll runs 0..2 and the label shows "1 / 3" to "3 / 3".
  scroll = std::clamp(scroll, 0, std::max(0, rows - rowsFit));
  for (int i = scroll * cols; i < n; i++) {
    const int row = i / cols - scroll, col = i % cols;
    const Rectangle t{grid.x + col * (tw + 8 * S), grid.y + row * (th + 8 * S), tw, th};
    // Stops at the first tile that would cross the grid's bottom edge. The 0.5 allows for
    // rounding.
    if (t.y + t.height > grid.y + grid.height + 0.5f) break;
    const int skin = order[i];
    if (Card(t, skin, Owns(p, skin), p.equippedSkin[slot] == skin, p.skins[skin], S))
      HubPickSkin(p, slot, skin, cb);
  }
  if (rows > rowsFit) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d / %d", scroll + 1, rows - rowsFit + 1);
    TxtR(buf, a.x + a.width, 150 * S, 14 * S, {150, 150, 150, 255});
  }
}

// ---- Armory --------------------------------------------------------------------------------

void DrawGunRow(Profile& p, int gun, Rectangle r, float S, const HubCallbacks& cb) {
  const GunDef& g = kGuns[gun];
  const int slot = g.slot;
  const bool owned = OwnsGun(p, gun);
  const bool equipped = owned && p.equippedGun[slot] == gun;
  if (equipped) {
    DrawRectangleRec(r, {46, 40, 20, 255});
    DrawRectangleLinesEx(r, 1, {255, 200, 80, 220});
  } else {
    DrawRectangleRec(r, {24, 27, 32, 245});
    DrawRectangleLinesEx(r, 1, {255, 255, 255, 22});
  }
  // The icon shows the slot's equipped skin on every gun of the slot, dimmed when the gun is not
  // owned.
  DrawGunIcon({r.x + 4 * S, r.y + 3 * S, 70 * S, r.height - 6 * S}, p.equippedSkin[slot],
              owned ? 1.0f : 0.4f, gun);
  char buf[64];
  const float nameSize = std::min(16 * S, r.height * 0.34f),
              statSize = std::min(12 * S, r.height * 0.26f);
  const float ty = r.y + (r.height - nameSize - statSize - 4 * S) / 2;
  Txt(g.name, r.x + 82 * S, ty, nameSize, owned ? kWhite : Color{150, 150, 150, 255});
  HubGunStats(gun, buf, sizeof buf);
  Txt(buf, r.x + 82 * S, ty + nameSize + 4 * S, statSize, {150, 150, 150, 255});

  const float bh = std::min(30 * S, r.height - 8 * S);
  const Rectangle b{r.x + r.width - 88 * S, r.y + (r.height - bh) / 2, 82 * S, bh};
  if (equipped) {
    TxtC("Kuşanılan", b.x + b.width / 2, b.y + (b.height - 14 * S) / 2, 14 * S,
         {255, 215, 110, 255});
  } else if (owned) {
    // The click sound and onChange fire only when EquipGun reports success.
    if (Button(b, "Kuşan", true, false) && EquipGun(p, gun)) {
      SfxPlay2D(SfxClick, 0.7f);
      Callback(cb);
    }
  } else if (g.level > LevelFromXp(p.xp)) {
    std::snprintf(buf, sizeof buf, "Sv %d", g.level);
    Button(b, buf, false, false);
  } else {
    std::snprintf(buf, sizeof buf, "%d", g.price);
    // Negative prices are treated as 0 before the cast to unsigned, so they cannot wrap to a huge
    // value.
    const bool afford = p.coins >= static_cast<uint32_t>(std::max(0, g.price));
    // A successful purchase also equips the gun, then reports through the message callback and
    // onChange.
    if (Button(b, buf, afford, true) && BuyGun(p, gun)) {
      EquipGun(p, gun);
      SfxPlay2D(SfxChime, 0.7f);
      char msg[96];
      std::snprintf(msg, sizeof msg, "%s satın alındı ve kuşanıldı", g.name);
      Message(cb, msg);
      Callback(cb);
    }
  }
}

void DrawGunsTab(Profile& p, Rectangle a, float S, const HubCallbacks& cb) {
  static const char* const heads[3] = {"Yan Silah (tuş 1)", "Ana Silah (tuş 2)",
                                       "Keskin Nişancı (tuş 3)"};
  // Column shares of the width. The first two columns each give up a 10 px-scaled gap on their
  // right.
  const float fr[3] = {0.3f, 0.4f, 0.3f};
  float x = a.x;
  for (int slot = 0; slot < 3; slot++) {
    const float gap = slot < 2 ? 10 * S : 0;
    const Rectangle panel{x, a.y, a.width * fr[slot] - gap, a.height};
    x += a.width * fr[slot];
    Panel(panel, kPanelFill);
    Txt(heads[slot], panel.x + 14 * S, panel.y + 12 * S, 17 * S, kAccent);
    int guns[kGunCount];
    int n = 0;
    for (int g = 0; g < kGunCount; g++)
      if (kGuns[g].slot == slot) guns[n++] = g;
    // Sorts by unlock level. The stable sort keeps guns with equal levels in table order.
    std::stable_sort(guns, guns + n, [](int l, int r) { return kGuns[l].level < kGuns[r].level; });
    const float top = panel.y + 40 * S, avail = panel.height - 48 * S;
    // Rows shrink to share the panel when many guns fall in one slot. An empty slot draws no rows
    // and never divides by zero.
    const float rh = n > 0 ? std::min(64 * S, avail / n) : 0;
    for (int i = 0; i < n; i++)
      DrawGunRow(p, guns[i], {panel.x + 8 * S, top + i * rh, panel.width - 16 * S, rh - 5 * S}, S,
                 cb);
  }
}

// ---- Cases tab -----------------------------------------------------------------------------

void DrawCaseIcon(Rectangle r, Color c) {
  // Draws a darker body, a lighter lid overhanging 4 % on each side, and a pale band down the
  // middle.
  DrawRectangleRec({r.x, r.y + r.height * 0.3f, r.width, r.height * 0.7f}, Scaled(c, 0.55f));
  DrawRectangleRec({r.x - r.width * 0.04f, r.y, r.width * 1.08f, r.height * 0.32f},
                   Scaled(c, 0.9f));
  DrawRectangleRec({r.x + r.width * 0.43f, r.y, r.width * 0.14f, r.height}, {240, 230, 190, 255});
}

void DrawCasesTab(Profile& p, Rectangle a, float S, const HubCallbacks& cb) {
  char buf[96];
  // Each case row is 96 px scaled with an 8 px gap. A click on a row only selects that case for
  // the panel on the right.
  for (int k = 0; k < kCaseKinds; k++) {
    const Rectangle r{a.x, a.y + k * (96 * S + 8 * S), 330 * S, 96 * S};
    const Color cc = Hex(kCases[k].color);
    const bool hover = Hovered(r);
    if (k == g_caseKind) {
      DrawRectangleRec(r, {36, 40, 48, 255});
      DrawRectangleLinesEx(r, 2, {255, 210, 90, 255});
    } else {
      DrawRectangleRec(r, {22, 25, 30, 245});
      DrawRectangleLinesEx(r, 1, {255, 255, 255, static_cast<uint8_t>(hover ? 80 : 24)});
    }
    DrawRectangleRec({r.x, r.y, 6 * S, r.height}, cc);
    DrawCaseIcon({r.x + 20 * S, r.y + 24 * S, 56 * S, 48 * S}, cc);
    const float tx = r.x + 90 * S;
    Txt(kCases[k].name, tx, r.y + 12 * S, 20 * S, kWhite);
    std::snprintf(buf, sizeof buf, "Elinde: %d", p.cases[k]);
    Txt(buf, tx, r.y + 42 * S, 16 * S,
        p.cases[k] > 0 ? Color{140, 230, 140, 255} : Color{150, 150, 150, 255});
    std::snprintf(buf, sizeof buf, "%d jeton", kCasePrice);
    Txt(buf, tx, r.y + 68 * S, 13 * S, kGold);
    if (hover && IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) g_caseKind = k;
  }

  // What the chosen case holds, the rarest first.
  const int kind = g_caseKind;
  const Rectangle panel{a.x + 346 * S, a.y, a.width - 346 * S, a.height};
  Panel(panel, kPanelFill);
  const Color cc = Hex(kCases[kind].color);
  float hx = panel.x + 18 * S;
  Txt(kCases[kind].name, hx, panel.y + 14 * S, 20 * S, cc);
  hx += TxtW(kCases[kind].name, 20 * S);
  Txt("  •  içindekiler", hx, panel.y + 14 * S, 20 * S, {210, 210, 210, 255});

  int skins[kSkinCount];
  // Capped at kSkinCount, so the local array is never overrun even if a case reports more entries.
  const int n = std::min(CaseSkinCount(kind), kSkinCount);
  for (int i = 0; i < n; i++) skins[i] = CaseSkinAt(kind, i);
  // Rarest first. The stable sort keeps the case's own order among equal rarities.
  std::stable_sort(skins, skins + n,
                   [](int l, int r) { return kSkins[l].rarity > kSkins[r].rarity; });
  const int cols = 4, rows = (n + cols - 1) / cols;
  const Rectangle grid{panel.x + 16 * S, panel.y + 48 * S, panel.width - 32 * S,
                       panel.height - 48 * S - 74 * S};
  const float tw = (grid.width - 8 * S * (cols - 1)) / cols;
  // Tile height shrinks so that all rows fit above the button strip, up to 104 px scaled.
  const float th = rows > 0 ? std::min(104 * S, (grid.height - 8 * S * (rows - 1)) / rows) : 0;
  for (int i = 0; i < n; i++) {
    const int skin = skins[i];
    const Rectangle t{grid.x + (i % cols) * (tw + 8 * S), grid.y + (i / cols) * (th + 8 * S), tw,
                      th};
    // The click result of the tile is ignored here: the contents are for display only.
    Card(t, skin, Owns(p, skin), p.equippedSkin[kSkins[skin].slot] == skin, p.skins[skin], S);
  }

  const float by = panel.y + panel.height - 62 * S;
  std::snprintf(buf, sizeof buf, "Jeton: %u", p.coins);
  Txt(buf, panel.x + 18 * S, by + 14 * S, 20 * S, kGold);
  const Rectangle open{panel.x + panel.width - 18 * S - 200 * S, by, 200 * S, 48 * S};
  const Rectangle buy{open.x - 12 * S - 190 * S, by, 190 * S, 48 * S};
  std::snprintf(buf, sizeof buf, "Satın al (%d)", kCasePrice);
  // Enabled only when the wallet covers the price. The chime and onChange follow only when BuyCase
  // succeeds.
  if (Button(buy, buf, p.coins >= static_cast<uint32_t>(kCasePrice), false) && BuyCase(p, kind)) {
    Callback(cb);
    SfxPlay2D(SfxChime, 0.5f);
  }
  // A successful start sets g_op.active, and HubDraw shows the opening instead of this tab from
  // then on.
  if (Button(open, "KASAYI AÇ", p.cases[kind] > 0, true) && StartOpening(p, kind, cb))
    SfxPlay2D(SfxClick, 0.7f);
}

// ---- The opening -------------------------------------------------------------------------

void SpawnConfetti(float x, float y, int rarity, float S) {
  // Rarer prizes get more pieces: 40 at rarity 0, plus 60 per rarity step. Rarity 2, for example,
  // gives 160.
  const int count = 40 + 60 * std::clamp(rarity, 0, kRarityCount - 1);
  const Color cols[3] = {Rgba(RarityColor(rarity)), {255, 230, 140, 255}, kWhite};
  g_op.confetti.reserve(g_op.confetti.size() + count);
  for (int i = 0; i < count; i++) {
    Confetti c;
    const float dir = g_rng.F() * 6.2831853f;
    const float speed = (120 + 500 * g_rng.F()) * S;
    c.x = x;
    c.y = y;
    c.vx = std::cos(dir) * speed;
    // Screen y grows downward, so subtracting 260 px/s scaled makes the burst lean upward before
    // gravity pulls it back.
    c.vy = std::sin(dir) * speed - 260 * S;
    // Each piece lives 1.2 to 2.4 seconds.
    c.life = 1.2f + 1.2f * g_rng.F();
    c.spin = g_rng.F() * 6.2831853f;
    // Each piece takes the rarity colour, gold or white, drawn uniformly by Pick.
    c.col = cols[g_rng.Pick(3)];
    g_op.confetti.push_back(c);
  }
}

void StepConfetti(float dt, float S) {
  // A zero or negative step neither moves nor ages any piece.
  if (dt <= 0) return;
  // Horizontal drift decays by e^(-0.7·dt). Vertical motion has no drag; it only gains 700 px/s²
  // scaled of gravity.
  const float decay = std::exp(-0.7f * dt);
  for (Confetti& c : g_op.confetti) {
    c.vy += 700 * S * dt;
    c.vx *= decay;
    c.x += c.vx * dt;
    c.y += c.vy * dt;
    c.spin += 6 * dt;
    c.life -= dt;
  }
  // Expired pieces are removed in one pass with erase-remove.
  g_op.confetti.erase(std::remove_if(g_op.confetti.begin(), g_op.confetti.end(),
                                     [](const Confetti& c) { return c.life <= 0; }),
                      g_op.confetti.end());
}

void DrawConfetti(float S) {
  for (const Confetti& c : g_op.confetti) {
    // Alpha stays full until the last second of life, then falls linearly to 0.
    const Color col = WithAlpha(c.col, static_cast<int>(std::min(c.life, 1.0f) * 255));
    // Rotates about the centre of a 9×5 rectangle. The spin in radians is turned into degrees.
    DrawRectanglePro({c.x, c.y, 9 * S, 5 * S}, {4.5f * S, 2.5f * S}, c.spin * 57.29578f, col);
  }
}

void DrawOpening(Profile& p, Rectangle a, float S, float dt, const HubCallbacks& cb) {
  // Reel time: the frame loop's steps, except the step of the frame the opening began in.
  if (g_op.fresh)
    g_op.fresh = false;
  else if (dt > 0 && !g_op.finished)
    g_op.elapsed += dt;
  const float f = std::min(1.0f, g_op.elapsed / g_op.duration);
  const float pos = ReelPos();
  if (f < 1) {
    // Rounds to the cell nearest the marker, so a click plays each time a cell's centre line
    // crosses it. For example, position 3.49 is cell 3 and 3.5 is cell 4.
    const int cell = static_cast<int>(std::floor(pos + 0.5f));
    if (cell != g_op.lastCell) {
      g_op.lastCell = cell;
      SfxPlay2D(SfxClick, 0.6f);
    }
  }

  const float cx = a.x + a.width / 2, midY = a.y + a.height * 0.38f;
  const float cellW = 150 * S, cellH = 120 * S, bandH = 136 * S;
  const float bandTop = midY - bandH / 2;
  const int rarity = kSkins[g_op.skin].rarity;
  // Runs once per opening: the first frame at full time sets finished and plays the sound. Rarity
  // 2 and up gets the fanfare. It also launches the confetti.
  if (f >= 1 && !g_op.finished) {
    g_op.finished = true;
    SfxPlay2D(rarity >= 2 ? SfxFanfare : SfxChime, 0.9f);
    SpawnConfetti(cx, midY, rarity, S);
  }
  // Counts up only after the reel has stopped. It drives the result icon's fade-in, which is full
  // after about a third of a second.
  if (g_op.finished) g_op.resultT += std::max(0.0f, dt);

  // The strip.
  const Color band{12, 14, 18, 255};
  DrawRectangleRec({a.x, bandTop, a.width, bandH}, band);
  // The scissor clips the cells to the band. The edge fades are drawn inside the same clip.
  BeginScissorMode(I(a.x), I(bandTop), I(a.width + 1), I(bandH + 1));
  for (int i = 0; i < kReelCells; i++) {
    // Cell i's centre sits at cx when the reel position equals i. Cells entirely outside the area
    // are skipped.
    const float x = cx + (i - pos) * cellW - cellW / 2;
    if (x > a.x + a.width || x + cellW < a.x) continue;
    const int skin = g_op.reel[i];
    const SkinDef& s = kSkins[skin];
    const Rgb rc = RarityColor(s.rarity);
    const Rectangle r{x + 3 * S, midY - cellH / 2, cellW - 6 * S, cellH};
    DrawRectangleRec(r, {26, 29, 35, 255});
    Gradient(r, Rgba(rc, 0), Rgba(rc, 90));
    DrawRectangleRec({r.x, r.y + r.height - 5 * S, r.width, 5 * S}, Rgba(rc));
    DrawGunIcon({r.x + 6 * S, r.y + 8 * S, r.width - 12 * S, r.height - 44 * S}, skin, 1, -1);
    TxtC(s.name, r.x + r.width / 2, r.y + r.height - 28 * S, 13 * S, {225, 225, 225, 255});
  }
  const float fade = a.width * 0.18f;
  DrawRectangleGradientH(I(a.x), I(bandTop), I(fade), I(bandH + 1), band, WithAlpha(band, 0));
  DrawRectangleGradientH(I(a.x + a.width - fade), I(bandTop), I(fade + 1), I(bandH + 1),
                         WithAlpha(band, 0), band);
  EndScissorMode();
  const Color marker{255, 205, 70, 255};
  DrawRectangleRec({cx - 1.5f * S, bandTop, 3 * S, bandH}, marker);
  DrawTriangle({cx - 11 * S, bandTop - 16 * S}, {cx, bandTop - 2 * S},
               {cx + 11 * S, bandTop - 16 * S}, marker);

  const float below = bandTop + bandH;
  if (!g_op.finished) {
    TxtC(kCases[g_op.kind].name, cx, below + 18 * S, 20 * S, {210, 210, 210, 255});
    TxtC("Açılıyor...", cx, below + 44 * S, 16 * S, {150, 150, 150, 255});
  } else {
    const Rgb rc = RarityColor(rarity);
    const Rectangle panel{cx - 230 * S, below + 12 * S, 460 * S, 150 * S};
    DrawRectangleRec(panel, {18, 20, 26, 245});
    DrawRectangleLinesEx(panel, 2, Rgba(rc));
    DrawGunIcon({panel.x + 12 * S, panel.y + 14 * S, 150 * S, panel.height - 28 * S}, g_op.skin,
                std::min(1.0f, g_op.resultT * 3), -1);
    const float tx = panel.x + 178 * S;
    const SkinDef& s = kSkins[g_op.skin];
    Txt(RarityName(rarity), tx, panel.y + 16 * S, 18 * S, Rgba(rc));
    Txt(s.name, tx, panel.y + 40 * S, 28 * S, kWhite);
    Txt(SlotName(s.slot), tx, panel.y + 76 * S, 16 * S, {170, 170, 170, 255});
    char buf[64];
    if (g_op.duplicate) {
      std::snprintf(buf, sizeof buf, "Zaten vardı  →  +%d jeton", g_op.dupCoins);
      Txt(buf, tx, panel.y + 106 * S, 16 * S, {255, 220, 120, 255});
    } else {
      Txt("Yeni skin envantere eklendi!", tx, panel.y + 106 * S, 16 * S, {140, 230, 140, 255});
    }
    const float by = panel.y + panel.height + 12 * S;
    const Rectangle again{cx - 8 * S - 210 * S, by, 210 * S, 44 * S};
    const Rectangle close{cx + 8 * S, by, 210 * S, 44 * S};
    // The "open another" button is enabled only while cases of the same kind remain.
    const bool more = p.cases[g_op.kind] > 0;
    bool closing = false;
    // A second opening starts directly from the result. StartOpening spends the case, resets g_op
    // and clears the confetti.
    if (Button(again, more ? "Bir Tane Daha Aç" : "Kasa Kalmadı", more, true)) {
      if (StartOpening(p, g_op.kind, cb)) SfxPlay2D(SfxClick, 0.7f);
    } else if (Button(close, "Kapat", true, false)) {
      closing = true;
    }
    StepConfetti(dt, S);
    DrawConfetti(S);
    // Clearing waits until the confetti has been stepped and drawn, so this frame finishes as the
    // result screen. The cases tab follows on the next frame.
    if (closing) CancelOpening();
  }
}

// ---- Market --------------------------------------------------------------------------------

void DrawMarketTab(Profile& p, Rectangle a, float S, const HubCallbacks& cb) {
  // Uses the fixed clock when one is set through HubSetMarketClock. Otherwise it uses the wall
  // clock in seconds.
  const double t = g_marketClock >= 0 ? g_marketClock : static_cast<double>(std::time(nullptr));
  const int day = MarketDayNumber(t);
  // Clamped to one day. For example, 3725 seconds prints as 01:02:05.
  const int left = std::clamp(MarketSecondsLeft(t), 0, 86400);
  MarketOffer offers[kMarketOffers];
  // The offers are rebuilt every frame from the profile and the day number. Nothing about them is
  // kept between frames.
  BuildMarket(p, day, offers);
  char buf[128];

  Txt("GECE PAZARI", a.x, a.y + 2 * S, 26 * S, {190, 150, 255, 255});
  std::snprintf(buf, sizeof buf, "Sana özel 6 indirimli skin  •  Yenilenmesine %02d:%02d:%02d",
                left / 3600, left / 60 % 60, left % 60);
  TxtR(buf, a.x + a.width, a.y + 8 * S, 17 * S, {200, 200, 200, 255});
  std::snprintf(buf, sizeof buf, "Jeton: %u", p.coins);
  Txt(buf, a.x + 280 * S, a.y + 8 * S, 18 * S, kGold);

  const float top = a.y + 44 * S, gap = 12 * S;
  const float tw = (a.width - 2 * gap) / 3, th = (a.height - (top - a.y) - gap) / 2;
  for (int i = 0; i < kMarketOffers; i++) {
    const MarketOffer& o = offers[i];
    const int skin = (o.skin >= 0 && o.skin < kSkinCount) ? o.skin : 0;
    const SkinDef& s = kSkins[skin];
    const Rgb rc = RarityColor(s.rarity);
    // An offer already bought or a skin already owned is drawn dimmed and its button is disabled.
    const bool gone = o.bought || o.owned;
    const Rectangle r{a.x + (i % 3) * (tw + gap), top + (i / 3) * (th + gap), tw, th};
    DrawRectangleRec(r, {20, 18, 30, 250});
    Gradient(r, Rgba(rc, gone ? 20 : 70), Rgba(rc, 0));
    DrawRectangleLinesEx(r, 1.5f, gone ? Color{255, 255, 255, 30} : Rgba(rc, 200));
    Txt(RarityName(s.rarity), r.x + 12 * S, r.y + 10 * S, 14 * S, Rgba(rc));
    std::snprintf(buf, sizeof buf, "-%d%%", o.discount);
    TxtR(buf, r.x + r.width - 12 * S, r.y + 8 * S, 22 * S, {255, 110, 140, 255});
    const float iconY = r.y + 34 * S;
    DrawGunIcon({r.x + r.width * 0.15f, iconY, r.width * 0.7f, r.height * 0.4f}, skin,
                gone ? 0.4f : 1.0f, -1);
    const float ny = iconY + r.height * 0.4f + 4 * S;
    TxtC(s.name, r.x + r.width / 2, ny, 21 * S, gone ? Color{150, 150, 150, 255} : kWhite);
    TxtC(SlotName(s.slot), r.x + r.width / 2, ny + 25 * S, 13 * S, {150, 150, 150, 255});

    const float bottom = r.y + r.height;
    std::snprintf(buf, sizeof buf, "%d", o.basePrice);
    const float bx = r.x + 14 * S, bpy = bottom - 50 * S;
    Txt(buf, bx, bpy, 14 * S, {140, 140, 140, 255});
    const float bw = TxtW(buf, 14 * S);
    DrawLineEx({bx - 2 * S, bpy + 8 * S}, {bx + bw + 2 * S, bpy + 8 * S}, 1.5f, {200, 80, 80, 255});
    std::snprintf(buf, sizeof buf, "%d jeton", o.price);
    Txt(buf, bx, bottom - 32 * S, 17 * S, kGold);

    const Rectangle b{r.x + r.width - 12 * S - 118 * S, bottom - 12 * S - 38 * S, 118 * S, 38 * S};
    const char* label = o.bought ? "Alındı" : o.owned ? "Sahipsin" : "Satın Al";
    // Buying also needs a non-negative price, checked before the cast to unsigned, and enough
    // coins.
    const bool can = !gone && o.price >= 0 && p.coins >= static_cast<uint32_t>(o.price);
    bool wasOwned = false;
    if (Button(b, label, can, true) && BuyOffer(p, day, i, &wasOwned)) {
      SfxPlay2D(SfxFanfare, 0.7f);
      std::snprintf(buf, sizeof buf, "%s satın alındı!", s.name);
      Message(cb, buf);
      Callback(cb);
    }
  }
}

}  // namespace

// ---- HubDraw and the public calls -----------------------------------------------------------

bool HubDraw(Profile& p, int w, int h, float S, double now, float dt, const HubCallbacks& cb) {
  (void)now;
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  DrawRectangle(0, 0, w, h, {8, 10, 14, 215});
  Txt("Cephanelik", 40 * S, 26 * S, 38 * S, kWhite);
  const int level = LevelFromXp(p.xp);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s  •  Sv %d  •  %u jeton", RankName(level), level, p.coins);
  TxtR(buf, W - 40 * S, 36 * S, 20 * S, kGold);

  // While the reel spins, tabs ignore the mouse and the back button is disabled.
  const bool busy = HubBusy();
  static const char* const tabs[5] = {"Profil", "Skinler", "Silahlar", "Kasalar", "Gece Pazarı"};
  for (int i = 0; i < 5; i++) {
    const Rectangle r{40 * S + i * (170 * S + 8 * S), 84 * S, 170 * S, 42 * S};
    const bool hover = !busy && Hovered(r);
    Color c{40, 44, 52, 255};
    if (i == g_tab)
      c = {200, 130, 20, 255};
    else if (hover)
      c = {70, 76, 88, 255};
    DrawRectangleRounded(r, 0.18f, 6, c);
    TxtC(tabs[i], r.x + r.width / 2, r.y + (r.height - 21 * S) / 2, 21 * S, kWhite);
    // Switching tabs cancels any opening, including a finished one still showing its result.
    if (hover && i != g_tab && IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
      CancelOpening();
      g_tab = i;
    }
  }

  // The content area leaves 40 px scaled at each side, the title and tabs above, and the back
  // button below.
  const Rectangle content{40 * S, 140 * S, W - 80 * S, H - 230 * S};
  switch (g_tab) {
    case 0: DrawProfileTab(p, content, S); break;
    case 1: DrawSkinsTab(p, content, S, cb); break;
    case 2: DrawGunsTab(p, content, S, cb); break;
    case 3:
      // The cases tab shows the opening while one is active, whether it is still spinning or
      // finished.
      if (g_op.active)
        DrawOpening(p, content, S, dt, cb);
      else
        DrawCasesTab(p, content, S, cb);
      break;
    default: DrawMarketTab(p, content, S, cb); break;
  }

  // Returns true when "Geri" is clicked. That cannot happen mid-spin because the button is
  // disabled then.
  return Button({40 * S, H - 70 * S, 200 * S, 48 * S}, "Geri", !HubBusy(), false);
}

// Busy only while the reel spins. The result screen with its buttons does not count.
bool HubBusy() { return g_op.active && !g_op.finished; }

void HubOpenTab(int tab) {
  // Tabs outside 0..4 are ignored. A valid tab also cancels any opening.
  if (tab < 0 || tab > 4) return;
  CancelOpening();
  g_tab = tab;
}

// Forces the cases tab and selects kind when it is valid. The opening gets empty callbacks, so no
// onChange or message is sent.
void HubDebugOpen(Profile& p, int kind) {
  CancelOpening();
  g_tab = 3;
  if (kind >= 0 && kind < kCaseKinds) g_caseKind = kind;
  StartOpening(p, kind, HubCallbacks{});
}

// Gives a copy of the opening's state plus the reel position computed for the current elapsed
// time.
HubOpeningView HubOpeningPeek() {
  HubOpeningView v;
  v.active = g_op.active;
  v.finished = g_op.finished;
  v.kind = g_op.kind;
  v.skin = g_op.skin;
  v.duplicate = g_op.duplicate;
  v.dupCoins = g_op.dupCoins;
  v.elapsed = g_op.elapsed;
  v.stop = g_op.stop;
  v.pos = ReelPos();
  std::copy(g_op.reel, g_op.reel + kReelCells, v.reel);
  v.confetti = static_cast<int>(g_op.confetti.size());
  return v;
}

int HubTab() { return g_tab; }

void HubSetMarketClock(double t) { g_marketClock = t; }

void HubGunStats(int gun, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (gun < 0 || gun >= kGunCount) return;
  const GunDef& g = kGuns[gun];
  // A zero or negative interval gives a rate of 0 rather than a division by zero.
  const double rate = g.interval > 0 ? 1.0 / g.interval : 0;
  const int damage = static_cast<int>(g.damage);
  // Slower than one shot a second keeps a decimal: the heavy sniper's 0.5 is not "0".
  const char* rateFmt = rate < 0.95 ? "%.1f" : "%.0f";
  char rateText[16];
  std::snprintf(rateText, sizeof rateText, rateFmt, rate);
  // Multi-pellet guns print damage per pellet times pellet count.
  if (g.pellets > 1)
    std::snprintf(out, size, "Hasar %dx%d  %s/sn  Şarjör %d", damage, g.pellets, rateText, g.mag);
  else
    std::snprintf(out, size, "Hasar %d  %s/sn  Şarjör %d", damage, rateText, g.mag);
}

// out must hold room for every skin of the slot; kSkinCount entries is always enough. Returns how
// many were written.
int HubSkinOrder(const Profile& p, int slot, int* out) {
  int n = 0;
  for (int s = 0; s < kSkinCount; s++)
    if (kSkins[s].slot == slot) out[n++] = s;
  // Owned skins come first, then higher rarity first. The stable sort keeps table order among
  // equals.
  std::stable_sort(out, out + n, [&p](int l, int r) {
    const bool ol = p.skins[l] > 0, orr = p.skins[r] > 0;
    if (ol != orr) return ol;
    return kSkins[l].rarity > kSkins[r].rarity;
  });
  return n;
}

// Returns false without sound or callback for a bad slot or skin, a skin of another slot, one
// already equipped, or a failed EquipSkin.
bool HubPickSkin(Profile& p, int slot, int skin, const HubCallbacks& cb) {
  if (slot < 0 || slot > 2 || skin < 0 || skin >= kSkinCount) return false;
  if (kSkins[skin].slot != slot || p.equippedSkin[slot] == skin) return false;
  if (!EquipSkin(p, skin)) return false;
  SfxPlay2D(SfxClick, 0.7f);
  Callback(cb);
  return true;
}
