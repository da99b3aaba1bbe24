// Kestrune immediate-mode UI toolkit (see ui.h). Sections: font and text, frame clock and
// animation records, widgets, panels and the menu backdrop.
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"

namespace {

// ---- State ------------------------------------------------------------------------------

std::unordered_map<uint32_t, Anim> g_anim;
// Counts UiBeginFrame calls; AnimOf stamps it on each record so that records not touched for a
// while can be pruned.
uint32_t g_frame = 0;
// Seconds of clamped frame time since start; drives the caret blink and the backdrop drift.
float g_clock = 0;
// Used until the first UiBeginFrame so that Approach and the easing steps have a sensible step.
float g_dt = 0.016f;
// Progress of the screen-entry animation in units of its 0.38 s length; starting at 1 means the
// first screen appears without a veil.
float g_enter = 1;

Font g_font;  // the built-in font until UiInit finds a file
// The same face baked small: a 48-pixel atlas drawn at 8 to 17 pixels loses thin strokes
// to bilinear sampling, so small text comes from this one.
Font g_fontSmall;
// Pixel size at which the small atlas is baked.
constexpr int kSmallBase = 16;
// Text sizes under this many pixels are drawn from the small atlas when it loaded.
constexpr float kSmallBelow = 18;
// Set only when a font file was loaded, so UiShutdown never unloads the default font.
bool g_ownFont = false;
// True when the loaded file should hold the Turkish glyphs; false makes Tr transliterate.
bool g_turkish = false;
std::string g_fontFile;
bool g_forceFallback = false;

// Injected pointer that replaces the mouse while g_pointerSet is true.
UiPointer g_pointer;
bool g_pointerSet = false;

// 32..126, the Turkish letters Ç ç Ğ ğ İ ı Ö ö Ş ş Ü ü Â â, the bullet and the arrows.
std::vector<int> FontCodepoints() {
  // The atlases are loaded with exactly these code points, so any other character has no glyph.
  std::vector<int> cps;
  for (int c = 32; c <= 126; ++c) cps.push_back(c);
  const int extra[] = {0x00C7, 0x00E7, 0x011E, 0x011F, 0x0130, 0x0131, 0x00D6,
                       0x00F6, 0x015E, 0x015F, 0x00DC, 0x00FC, 0x00C2, 0x00E2,
                       0x2022, 0x2192, 0x2190};
  cps.insert(cps.end(), std::begin(extra), std::end(extra));
  return cps;
}

// Tried in this order after the asset paths; a path that does not exist on this system is skipped.
const char* const kSystemFonts[] = {
    "C:/Windows/Fonts/segoeui.ttf",
    "C:/Windows/Fonts/arial.ttf",
    "C:/Windows/Fonts/tahoma.ttf",
    "C:/Windows/Fonts/calibri.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/System/Library/Fonts/Supplemental/Arial.ttf",
};

// Tests only that the file can be opened for reading, not that it is a usable font.
bool FileThere(const char* path) {
  if (FILE* f = FileOpen(path, "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

Font FontFor(float size) {
  // The forced fallback ignores both loaded atlases.
  if (g_forceFallback) return GetFontDefault();
  // For example, 16-pixel text uses the small atlas and 18-pixel text the large one; without a
  // valid small atlas everything uses g_font.
  return size < kSmallBelow && IsFontValid(g_fontSmall) ? g_fontSmall : g_font;
}
// The forced fallback also turns on transliteration, because the default font is then drawn.
bool Turkish() { return g_turkish && !g_forceFallback; }

struct Ptr {
  Vector2 pos;
  bool down = false, pressed = false;
};

Ptr Pointer() {
  // An injected pointer fully replaces the mouse, including its press edge.
  if (g_pointerSet) return {g_pointer.pos, g_pointer.down, g_pointer.pressed};
  return {GetMousePosition(), IsMouseButtonDown(MOUSE_BUTTON_LEFT),
          IsMouseButtonPressed(MOUSE_BUTTON_LEFT)};
}

bool Inside(Rectangle r, Vector2 p) {
  // Half-open bounds: a point on the shared edge of two neighbouring segments belongs only to the
  // right or lower one.
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Moves x toward t by at most rate * dt this frame.
void Approach(float& x, float t, float rate) {
  // Rate is in units per second, so a rate of 7 takes a value from 0 to 1 in about 0.14 s at any
  // frame rate; the step is clamped so x never overshoots t.
  float step = rate * g_dt;
  if (x < t) x = std::min(t, x + step);
  else if (x > t) x = std::max(t, x - step);
}

// The record of a widget, created on first use; `created` tells whether it just was.
Anim& AnimOf(Rectangle r, const char* label, bool* created = nullptr) {
  // try_emplace default-constructs a record only when the key is new, so an existing record keeps
  // its animation values.
  auto res = g_anim.try_emplace(KeyOf(r, label));
  if (created) *created = res.second;
  // Stamping the frame on every lookup keeps the record alive through UiBeginFrame's pruning.
  res.first->second.lastFrame = g_frame;
  return res.first->second;
}

uint8_t Byte(float v) {
  // Values are truncated, not rounded: 254.9 gives 254.
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

int Int(float v) {
  // Clamps to about a billion before the cast so that huge or NaN inputs cannot overflow int; NaN
  // fails the first test and gives the lower bound.
  if (!(v > -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return static_cast<int>(v);
}

void Rounded(Rectangle r, float roundness, Color c) { DrawRectangleRounded(r, roundness, 8, c); }
void RoundedLines(Rectangle r, float roundness, float thick, Color c) {
  DrawRectangleRoundedLinesEx(r, roundness, 8, thick, c);
}
void GradientV(float x, float y, float w, float h, Color top, Color bottom) {
  DrawRectangleGradientV(Int(x), Int(y), Int(w), Int(h), top, bottom);
}

// Length in characters (code points) of UTF-8 text.
int CharCount(const char* s) {
  int n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte letter
  // counts once.
  for (; *s; ++s) n += (static_cast<unsigned char>(*s) & 0xC0) != 0x80;
  return n;
}

// The ASCII stand-in of a two-byte Turkish letter (lead 0xC3, 0xC4 or 0xC5).
char Translit2(unsigned lead, unsigned next) {
  if (lead == 0xC3) {
    switch (next) {
      case 0x82: return 'A';
      case 0x87: return 'C';
      case 0x96: return 'O';
      case 0x9C: return 'U';
      case 0xA2: return 'a';
      case 0xA7: return 'c';
      case 0xB6: return 'o';
      case 0xBC: return 'u';
      // An unknown second byte gives '?' so the output stays one ASCII character per letter.
      default: return '?';
    }
  }
  if (lead == 0xC4) {
    switch (next) {
      case 0xB0: return 'I';
      case 0xB1: return 'i';
      case 0x9E: return 'G';
      case 0x9F: return 'g';
      default: return '?';
    }
  }
  // Every lead byte other than the two handled above ends up in this table.
  switch (next) {
    case 0x9E: return 'S';
    case 0x9F: return 's';
    default: return '?';
  }
}

}  // namespace

// ---- Font and text ----------------------------------------------------------------------

void UiInitFrom(const char* const* files, int count) {
  // Releases a font from an earlier call first, so calling this again does not leak the previous
  // atlases.
  UiShutdown();
  g_font = GetFontDefault();
  g_turkish = false;
  g_fontFile.clear();
  const std::vector<int> cps = FontCodepoints();
  // The first path that loads with a texture and at least one glyph wins; the ones after it are
  // never opened.
  for (int i = 0; files && i < count; ++i) {
    const char* path = files[i];
    if (!path || !FileThere(path)) continue;
    Font f = LoadFontEx(path, 48, cps.data(), static_cast<int>(cps.size()));
    if (!IsFontValid(f) || f.texture == 0 || f.glyphCount <= 0) {
      // A load that failed partway is unloaded before the next path is tried.
      if (IsFontValid(f)) UnloadFont(f);
      continue;
    }
    g_font = f;
    // The small atlas can fail on its own; FontFor then falls back to g_font for small text.
    g_fontSmall = LoadFontEx(path, kSmallBase, cps.data(), static_cast<int>(cps.size()));
    g_ownFont = true;
    g_turkish = true;
    g_fontFile = path;
    TraceLog(LOG_INFO, "Kestrune: yazi tipi %s", path);
    return;
  }
  // Reached only when no path worked: g_font stays the default and Tr turns the letters into
  // ASCII.
  TraceLog(LOG_WARNING, "Kestrune: Turkce harfli yazi tipi yok, harfler donusturulecek");
}

void UiInit() {
  std::vector<std::string> list;
  list.push_back("assets/font.ttf");
  // Beside the executable too, for a game started from another folder.
  const std::string exeDir = GetApplicationDirectory();
  // An empty application directory adds no entry rather than a bare relative path.
  if (!exeDir.empty()) list.push_back(exeDir + "assets/font.ttf");
  for (const char* f : kSystemFonts) list.push_back(f);
  std::vector<const char*> ptrs;
  // These pointers point into list, which stays alive until UiInitFrom returns.
  for (const std::string& s : list) ptrs.push_back(s.c_str());
  UiInitFrom(ptrs.data(), static_cast<int>(ptrs.size()));
}

void UiShutdown() {
  if (g_ownFont) {
    UnloadFont(g_font);
    if (IsFontValid(g_fontSmall)) UnloadFont(g_fontSmall);
  }
  g_ownFont = false;
  // Resetting the small atlas too keeps FontFor from using a texture that was just unloaded.
  g_font = g_fontSmall = GetFontDefault();
  g_turkish = false;
  g_fontFile.clear();
}

bool UiHasTurkishFont() { return Turkish(); }
const char* UiFontFile() { return g_fontFile.c_str(); }
void UiUseFallbackFont(bool on) { g_forceFallback = on; }

const char* Tr(const char* text) {
  if (!text) return "";
  if (Turkish()) return text;
  // Sixteen rotating buffers: a result stays valid until sixteen more calls have been made, so
  // several translated strings can be used in one expression.
  static char bufs[16][320];
  static unsigned idx = 0;
  char* out = bufs[idx++ % 16];
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  int n = 0;
  // Every step looks at a following byte only after seeing that the one before it was
  // not the terminator: texts from peers and the backend may end inside a letter.
  while (*p && n < 318) {
    const unsigned c = *p;
    if (c == 0xC3 || c == 0xC4 || c == 0xC5) {
      if (!p[1]) {
        out[n++] = '?';
        break;
      }
      out[n++] = Translit2(c, p[1]);
      p += 2;
    } else if (c == 0xE2) {
      if (!p[1] || !p[2]) {
        out[n++] = '?';
        break;
      }
      out[n++] = '-';
      p += 3;
    } else {
      // Any other byte, including an unhandled non-ASCII lead, is copied unchanged.
      out[n++] = static_cast<char>(c);
      ++p;
    }
  }
  out[n] = 0;
  return out;
}

void Txt(const char* text, float x, float y, float size, Color colour) {
  const char* t = Tr(text);
  const Font f = FontFor(size);
  // TxtW uses the same 3% spacing, so measured widths match what is drawn.
  const float spacing = 0.03f * size;
  // The shadow is offset by 6% of the size down and right, with 55% of the text colour's alpha.
  const Color shadow{0, 0, 0, static_cast<uint8_t>(0.55f * colour.a)};
  DrawTextEx(f, t, {x + 0.06f * size, y + 0.06f * size}, size, spacing, shadow);
  DrawTextEx(f, t, {x, y}, size, spacing, colour);
}

float TxtW(const char* text, float size) {
  return MeasureTextEx(FontFor(size), Tr(text), size, 0.03f * size).x;
}

void TxtC(const char* text, float cx, float y, float size, Color colour) {
  // For example, text 80 wide centred on 400 starts at 360.
  Txt(text, cx - TxtW(text, size) / 2, y, size, colour);
}

void TxtR(const char* text, float rx, float y, float size, Color colour) {
  Txt(text, rx - TxtW(text, size), y, size, colour);
}

// ---- Frame and animation ----------------------------------------------------------------

uint32_t KeyOf(Rectangle rect, const char* label) {
  // FNV-1a over the halved x, y and width and then the label bytes; height is not hashed.
  uint32_t k = 2166136261u;
  for (float v : {rect.x, rect.y, rect.width}) {
    // Halving before truncation puts positions 100 and 101 in the same bucket (50), so a one-pixel
    // jitter keeps the same record.
    k ^= static_cast<uint32_t>(Int(v / 2));
    k *= 16777619u;
  }
  if (label) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(label); *p; ++p) {
      k ^= *p;
      k *= 16777619u;
    }
  }
  return k;
}

void UiBeginFrame(float dt) {
  ++g_frame;
  // Frame time above 50 ms counts as 50 ms, so a stall does not make animations jump.
  g_dt = dt > 0 ? std::min(dt, 0.05f) : 0;  // a NaN or negative step stands still
  g_clock += g_dt;
  // Entry progress reaches 1 after 0.38 s of frame time and is then held at exactly 1.
  if (g_enter < 1) g_enter += g_dt / 0.38f;
  else g_enter = 1;
  if (g_frame % 256 == 0) {
    for (auto it = g_anim.begin(); it != g_anim.end();) {
      // Every 256 frames, records unused for more than 600 frames are dropped; the signed
      // difference stays correct when the frame counter wraps.
      if (static_cast<int32_t>(g_frame - it->second.lastFrame) > 600) it = g_anim.erase(it);
      else ++it;
    }
  }
}

// Restarts the entry animation; UiEnter, UiSlide and DrawTransitionVeil all follow it.
void UiScreenChanged() { g_enter = 0; }

float UiEnter() {
  if (g_enter < 0) return 0;
  const float u = 1 - std::min(g_enter, 1.0f);
  // Cubic ease-out: halfway through the entry time (g_enter 0.5) it gives 1 - 0.125 = 0.875.
  return 1 - u * u * u;
}

float UiSlide(float distance) {
  if (g_enter < 0) return distance;
  const float u = 1 - std::min(g_enter, 1.0f);
  // The offset left to slide: UiSlide(100) gives 12.5 halfway through and 0 once entry ends.
  return distance * u * u * u;
}

float UiClock() { return g_clock; }

// ---- Widgets ----------------------------------------------------------------------------

bool Button(Rectangle r, const char* label, bool enabled, bool primary) {
  Anim& a = AnimOf(r, label);
  const Ptr p = Pointer();
  // A disabled button is never hovered, so it can never report a click.
  const bool hovered = enabled && Inside(r, p.pos);
  Approach(a.hover, hovered ? 1 : 0, 7);
  Approach(a.press, hovered && p.down ? 1 : 0, 12);
  // The click flash fades from 1 to 0 in about 0.38 s.
  a.flash = a.flash > 0 ? std::max(0.0f, a.flash - 2.6f * g_dt) : 0;
  // A click is a press edge inside the button this frame, not a release.
  const bool clicked = hovered && p.pressed;
  if (clicked) a.flash = 1;

  Color fill{32, 35, 42, 255};
  if (enabled) {
    const Color base = primary ? Color{196, 120, 18, 255} : Color{40, 46, 58, 255};
    const Color hover = primary ? Color{244, 168, 48, 255} : Color{66, 76, 96, 255};
    // The press darkens the hover-blended colour by up to 18% toward black.
    fill = Mix(Mix(base, hover, a.hover), kBlack, 0.18f * a.press);
  }
  const float h = r.height;
  // Hovered it widens 2 pixels a side and lifts 2; pressed it sinks 1.5.
  const Rectangle d{r.x - 2 * a.hover, r.y - 2 * a.hover + 1.5f * a.press,
                    r.width + 4 * a.hover, h};
  if (enabled) DrawShadowRect(d, 0.22f, 4 * a.hover + 6, 60);
  Rounded(d, 0.22f, fill);
  GradientV(d.x + 3, d.y + 2, d.width - 6, 0.45f * h, {255, 255, 255, Byte(enabled ? 22 : 6)},
            {255, 255, 255, 0});
  RoundedLines(d, 0.22f, 1, {255, 255, 255, Byte(80 * a.hover + 26)});
  if (a.flash > 0) Rounded(d, 0.22f, {255, 255, 255, Byte(70 * a.flash)});
  if (enabled && !primary && a.hover > 0.01f) {
    DrawRectangleRounded({d.x, d.y + 0.18f * h, 4 * a.hover + 1, 0.64f * h}, 1, 4,
                         Fade(kAccent, a.hover));
  }
  const float size = 0.42f * h;
  const float tw = TxtW(label, size);
  Txt(label, d.x + (d.width - tw) / 2, d.y + (h - size) / 2 - 1, size,
      enabled ? Color{246, 246, 248, 255} : Color{118, 122, 130, 255});
  // Only the frame of the press returns true, so callers act once per click.
  return clicked;
}

bool TextBox(Rectangle r, char* buffer, int capacity, bool& focused, const char* hint,
             bool password) {
  // The record is keyed by the hint, so two boxes with the same rectangle and hint share their
  // focus animation.
  Anim& a = AnimOf(r, hint);
  const Ptr p = Pointer();
  // Any press sets focus: inside the box gives focus, anywhere else takes it away.
  if (p.pressed) focused = Inside(r, p.pos);
  bool changed = false;
  const bool usable = buffer && capacity > 0;
  if (usable) {
    int len = static_cast<int>(strnlen(buffer, static_cast<size_t>(capacity)));
    if (len >= capacity) {  // not terminated inside its capacity: cut it there
      len = capacity - 1;
      buffer[len] = 0;
    }
    if (focused) {
      for (int c = GetCharPressed(); c != 0; c = GetCharPressed()) {
        // Only printable ASCII is typed in; once the buffer is full, further characters are still
        // read from the queue but dropped.
        if (c < 32 || c > 126 || len >= capacity - 1) continue;
        buffer[len++] = static_cast<char>(c);
        buffer[len] = 0;
        changed = true;
      }
      // A held Backspace repeats at the platform key-repeat rate.
      if (IsKeyPressedRepeat(KEY_BACKSPACE) && len > 0) {
        // A whole letter goes, also a Turkish one that came in with the settings.
        int cut = len - 1;
        while (cut > 0 && (static_cast<unsigned char>(buffer[cut]) & 0xC0) == 0x80) --cut;
        // For 'a' followed by a two-byte letter (len 3), cut starts at 2, steps back over the
        // continuation byte to 1, and leaves "a".
        buffer[cut] = 0;
        changed = true;
      }
    }
  }
  Approach(a.focus, focused ? 1 : 0, 8);

  Rounded(r, 0.18f, {9, 12, 18, 255});
  const float f = a.focus;
  if (f > 0.01f) {
    RoundedLines({r.x - 2, r.y - 2, r.width + 4, r.height + 4}, 0.18f, 2,
                 Fade(kAccent, 0.35f * f));
  }
  RoundedLines(r, 0.18f, 1.5f,
               {Byte(255 - 19 * f), Byte(255 - 95 * f), Byte(255 - 215 * f), Byte(40 + 215 * f)});

  std::string shown = usable ? buffer : "";
  // A password shows one '*' per character, not per byte.
  if (password) shown.assign(static_cast<size_t>(CharCount(shown.c_str())), '*');
  const float size = 0.45f * r.height;
  const float ty = r.y + (r.height - size) / 2;
  float tx = r.x + 12;
  const Color white{255, 255, 255, 255};
  // The text stays inside the box; while typing, a long text shows its end.
  BeginScissorMode(Int(r.x + 4), Int(r.y), Int(r.width - 8), Int(r.height));
  if (focused) {
    const float room = r.width - 24;
    const float wide = TxtW((shown + "|").c_str(), size);
    // When text plus caret is wider than the room, it shifts left by the excess so its end stays
    // in view.
    if (wide > room) tx -= wide - room;
    // The caret is shown during the second half of each second of UiClock.
    if (static_cast<long long>(2 * UiClock()) % 2 == 1) shown += "|";
    Txt(shown.c_str(), tx, ty, size, white);
  } else if (!shown.empty() || !hint) {
    Txt(shown.c_str(), tx, ty, size, white);
  } else {
    Txt(hint, tx, ty, size, {120, 128, 140, 255});
  }
  EndScissorMode();
  return changed;
}

float Slider(Rectangle r, const char* label, float value, float min, float max,
             const char* format) {
  Anim& a = AnimOf(r, label);
  const Ptr p = Pointer();
  const float h = r.height;
  // The grab area covers the lower 60% of the widget and 6 pixels beyond each end, so the label
  // line does not start a drag.
  const Rectangle hit{r.x - 6, r.y + 0.4f * h, r.width + 12, 0.6f * h};
  const bool over = Inside(hit, p.pos);
  // The value follows the pointer only while it is held inside the grab area; leaving the area
  // freezes the value.
  if (p.down && over) {
    float t = r.width > 0 ? (p.pos.x - r.x) / r.width : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    // For example, with x 100, width 200 and a pointer at 150, t is 0.25, and min 10 with max 100
    // gives 32.5.
    value = min + t * (max - min);
    a.press = 1;
  }
  if (!p.down) a.press = 0;
  Approach(a.hover, over ? 1 : 0, 8);
  // The returned value is not clamped here; only the drawn fraction is clamped to 0..1.
  float target = max != min ? (value - min) / (max - min) : 0;
  if (!(target >= 0)) target = 0;  // NaN too
  if (target > 1) target = 1;
  // The drawn fraction moves 1 - exp(-22 dt) of the gap each frame, about 30% at 60 frames per
  // second.
  a.value += (target - a.value) * (1 - std::exp(-22 * g_dt));

  const float frac = a.value;
  const Rectangle track{r.x, r.y + 0.66f * h, r.width, 0.14f * h};
  DrawRectangleRounded(track, 1, 6, {44, 50, 62, 255});
  if (frac * r.width > 1) {
    DrawRectangleRounded({track.x, track.y, frac * r.width, track.height}, 1, 6, kAccent);
  }
  const Vector2 knob{static_cast<float>(Int(r.x + frac * r.width)),
                     static_cast<float>(Int(track.y + track.height / 2))};
  const float radius = (1.15f + 0.35f * a.hover + 0.2f * a.press) * track.height;
  DrawCircleV(knob, radius + 3, {0, 0, 0, 80});
  DrawCircleV(knob, radius, kWhite);

  const float size = 0.36f * h;
  if (label) Txt(label, r.x, r.y, size, {220, 224, 232, 255});
  if (format) {
    char text[32];
    // The value is passed as a double, so the format must take one floating-point conversion;
    // longer text is cut at 31 characters.
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    TxtR(text, r.x + r.width, r.y, size, kAccent);
  }
  return value;
}

bool Toggle(Rectangle r, const char* label, bool& value) {
  Anim& a = AnimOf(r, label);
  const Ptr p = Pointer();
  const bool hovered = Inside(r, p.pos);
  const bool clicked = hovered && p.pressed;
  // The value is flipped here, and the return value also reports the click.
  if (clicked) value = !value;
  Approach(a.hover, hovered ? 1 : 0, 8);
  Approach(a.value, value ? 1 : 0, 7);

  const float k = a.value;
  const float t = 0.62f * r.height;
  const Rectangle track{r.x, r.y + (r.height - t) / 2, 1.85f * t, t};
  DrawRectangleRounded(track, 1, 8, {Byte(36 + 174 * k), Byte(42 + 88 * k), Byte(54 - 32 * k), 255});
  RoundedLines(track, 1, 1, {255, 255, 255, Byte(40 + 70 * a.hover)});
  const float u = 1 - std::min(k, 1.0f);
  // The knob position uses the same cubic ease-out as UiEnter.
  const float e = 1 - u * u * u;
  DrawCircleV({r.x + t / 2 + e * (1.85f * t - t), track.y + t / 2}, 0.38f * t, kWhite);
  if (label) Txt(label, r.x + 1.85f * t + 14, r.y + r.height / 4, 0.5f * r.height, {228, 230, 236, 255});
  return clicked;
}

int Segmented(Rectangle r, const char* const* labels, int count, int selected) {
  bool created = false;
  // The record is keyed by the first label, so controls in the same place with the same first
  // label share one.
  Anim& a = AnimOf(r, labels && count > 0 ? labels[0] : nullptr, &created);
  const Ptr p = Pointer();
  const bool valid = selected >= 0 && selected < count;
  Approach(a.hover, Inside(r, p.pos) ? 1 : 0, 8);
  // The first time the control is seen its highlight starts on the choice; afterwards
  // it slides to a new one.
  if (created && valid) a.value = static_cast<float>(selected);
  else if (valid) a.value += (selected - a.value) * (1 - std::exp(-16 * g_dt));

  Rounded(r, 0.25f, {20, 24, 32, 255});
  // Without labels only the background is drawn and the selection is returned unchanged.
  if (!labels || count <= 0) return selected;
  const float s = r.width / count;
  // The highlight is drawn from the eased value, so it slides between segments while the text
  // colour switches at once.
  if (valid) Rounded({r.x + a.value * s + 2, r.y + 2, s - 4, r.height - 4}, 0.25f, {206, 128, 22, 255});
  int result = selected;
  const float size = 0.43f * r.height;
  for (int i = 0; i < count; ++i) {
    const Rectangle seg{r.x + i * s, r.y, s, r.height};
    const bool hovered = Inside(seg, p.pos);
    const Color c = i == selected ? Color{255, 255, 255, 255}
                    : hovered     ? Color{240, 240, 245, 255}
                                  : Color{170, 178, 192, 255};
    if (labels[i]) TxtC(labels[i], seg.x + s / 2, seg.y + (r.height - size) / 2, size, c);
    // A click on a segment returns its index; the caller must store it for the highlight to move.
    if (hovered && p.pressed) result = i;
  }
  return result;
}

bool Card(Rectangle r, const char* title, const char* description, bool selected,
          Color colour) {
  Anim& a = AnimOf(r, title);
  const Ptr p = Pointer();
  const bool hovered = Inside(r, p.pos);
  Approach(a.hover, hovered ? 1 : 0, 8);
  Approach(a.value, selected ? 1 : 0, 8);
  const float v = a.hover, glow = a.value;
  const Rectangle d{r.x, r.y - 3 * v, r.width, r.height};
  DrawShadowRect(d, 0.08f, 8 + 6 * v, 70);
  DrawRectangleRounded(d, 0.08f, 8,
                       {Byte(26 + 14 * v), Byte(31 + 17 * v), Byte(41 + 23 * v), Byte(245 + 5 * v)});
  if (glow > 0.01f) DrawRectangleRounded(d, 0.08f, 8, Fade(colour, 0.2f * glow));
  RoundedLines(d, 0.08f, 1 + 1.5f * glow, Mix({255, 255, 255, 36}, colour, glow));
  DrawRectangleRounded({d.x + 10, d.y, d.width - 20, 3}, 1, 3, Fade(colour, 0.35f + 0.65f * glow));
  // The title size follows the smaller side: a 300 by 200 card gives min(36, 40) = 36.
  const float T = std::min(0.12f * r.width, 0.2f * r.height);
  if (title) Txt(title, r.x + 14, d.y + 12, T, kWhite);
  if (description && *description) {
    const float ls = 0.62f * T;
    float y = d.y + 14 + 1.25f * T;
    std::string line, word;
    auto emit = [&]() {
      Txt(line.c_str(), r.x + 14, y, ls, {170, 180, 196, 255});
      y += 1.25f * ls;
      line.clear();
    };
    for (const char* c = description;; ++c) {
      if (*c) word += *c;
      // A word ends after its trailing space, or at the end of the text.
      if (*c == ' ' || !*c) {
        // A word goes on a new line only when the current line is not empty, so a single word
        // wider than the card is still drawn on its own line.
        if (!line.empty() && TxtW((line + word).c_str(), ls) > r.width - 28) emit();
        line += word;
        word.clear();
      }
      if (!*c) break;
    }
    if (!line.empty()) emit();
  }
  return hovered && p.pressed;
}

void ProgressBar(Rectangle r, float fraction, Color colour) {
  DrawRectangleRounded(r, 1, 6, {30, 35, 46, 255});
  // A negative fraction draws the empty track; a NaN fails every test and also draws no fill.
  if (fraction < 0) return;
  if (fraction > 1) fraction = 1;
  if (fraction > 0.002f) DrawRectangleRounded({r.x, r.y, fraction * r.width, r.height}, 1, 6, colour);
}

// ---- Panels and the menu backdrop -------------------------------------------------------

void DrawShadowRect(Rectangle r, float roundness, float spread, int alpha) {
  // Three layers from outer to inner; with alpha 60 they get 15, 20 and 30 (integer division), and
  // each is shifted down by half the spread.
  for (int n = 3; n >= 1; --n) {
    const float f = n * spread / 3;
    DrawRectangleRounded({r.x - f, r.y - f + spread / 2, r.width + 2 * f, r.height + 2 * f},
                         roundness, 8, {0, 0, 0, Byte(static_cast<float>(alpha / (n + 1)))});
  }
}

void Panel(Rectangle r, Color fill) {
  const float m = std::min(r.width, r.height);
  // The roundness shrinks on large panels so the corner keeps a fixed size instead of growing with
  // the panel.
  const float rd = m > 0 ? std::min(0.12f, 14 / m) : 0.12f;
  DrawShadowRect(r, rd, 10, 70);
  Rounded(r, rd, fill);
  RoundedLines(r, rd, 1, {255, 255, 255, 30});
  DrawRectangleRec({r.x + rd * r.height, r.y, r.width - 2 * rd * r.height, 2}, Fade(kAccent, 0.55f));
}

void PanelGlass(Rectangle r, float alpha) {
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  Rounded(r, 0.06f, {12, 16, 24, Byte(210 * a)});
  RoundedLines(r, 0.06f, 1, {255, 255, 255, Byte(34 * a)});
  GradientV(r.x + 2, r.y + 2, r.width - 4, 0.35f * r.height, {255, 255, 255, Byte(14 * a)},
            {255, 255, 255, 0});
}

void DrawBackdrop(int width, int height, float time, float dim) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  DrawRectangleGradientV(0, 0, width, height, {6, 9, 16, Byte(150 + 80 * dim)},
                         {14, 20, 34, Byte(190 + 50 * dim)});
  // Seven broad streaks drifting slowly to the right, wrapping round.
  for (int i = 0; i < 7; ++i) {
    const float p = ((0.05f + 0.013f * i) * time + 1.7f * i) * w * 0.6f + 0.17f * i * w;
    // The position wraps over the width plus 400 and is shifted left by 200, so streaks enter and
    // leave off screen; fmod can return a negative value, which is folded back.
    float x = std::fmod(p, w + 400);
    if (x < 0) x += w + 400;
    x -= 200;
    const float l = (0.1f + 0.12f * i) * h;
    const Color c = i % 2 == 0 ? Color{80, 140, 240, 14} : Color{236, 160, 40, 16};
    DrawLineEx({x, 0.5f * h + l}, {x + 260, l - 0.1f * h}, 90 + 14.0f * i, c);
  }
  const int side = Int(0.22f * w);
  DrawRectangleGradientH(0, 0, side, height, {0, 0, 0, 120}, {0, 0, 0, 0});
  // Mirror of the left darkening; the extra pixel keeps a seam from showing after truncation.
  DrawRectangleGradientH(Int(0.78f * w), 0, side + 1, height, {0, 0, 0, 0}, {0, 0, 0, 120});
}

void DrawTransitionVeil(int width, int height) {
  int alpha = 0;
  if (g_enter < 0) {
    alpha = 200;
  } else {
    const float e = UiEnter();
    if (e >= 1) return;
    // The veil starts at alpha 200 and fades as UiEnter rises; once entry is done nothing is
    // drawn.
    alpha = static_cast<int>((1 - e) * 200);
  }
  DrawRectangle(0, 0, width, height, {4, 6, 10, static_cast<uint8_t>(alpha)});
}

Color Mix(Color a, Color b, float t) {
  // t is not clamped, but Byte clamps each channel, so t outside 0..1 saturates instead of
  // wrapping.
  return {Byte(a.r + (b.r - a.r) * t), Byte(a.g + (b.g - a.g) * t), Byte(a.b + (b.b - a.b) * t),
          Byte(a.a + (b.a - a.a) * t)};
}

// ---- For tests and the gallery ----------------------------------------------------------

void UiSetPointer(const UiPointer* pointer) {
  // Passing null returns the widgets to the real mouse.
  g_pointerSet = pointer != nullptr;
  if (pointer) g_pointer = *pointer;
}

const Anim* UiAnimPeek(uint32_t key) {
  auto it = g_anim.find(key);
  // The pointer stays valid until the record is pruned by UiBeginFrame.
  return it == g_anim.end() ? nullptr : &it->second;
}

int UiAnimCount() { return static_cast<int>(g_anim.size()); }
uint32_t UiFrame() { return g_frame; }
