// Kestrune immediate-mode UI toolkit: the UI font (with the Turkish letters) and its
// transliterating fallback, text with a drop shadow, the UI clock and the screen-enter
// animation, and every widget the menus and overlays are made of. A widget is one call
// per frame with a rectangle: it reads the mouse and keyboard, draws itself and returns
// what happened. The only state kept between frames is a table of animation values keyed
// by each widget's position and label. Main thread only.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// The accent colour of the whole interface, and the team colours (0 orange, 1 blue).
constexpr Color kAccent{236, 160, 40, 255};
constexpr Color kTeamCol[2] = {{236, 150, 50, 255}, {80, 140, 240, 255}};

// ---- Font and text --------------------------------------------------------------------

// Loads the UI font after the window exists: "assets/font.ttf" in the working directory,
// then beside the executable, then the system fonts of Windows, Linux and macOS. Without
// any, the built-in font is used and texts are transliterated.
void UiInit();
// The same with an explicit list of files to try, in order (tests and the gallery; an
// empty list keeps the built-in font).
void UiInitFrom(const char* const* files, int count);
void UiShutdown();
// True when the loaded font has the Turkish letters.
bool UiHasTurkishFont();
// The file the UI font came from, "" for the built-in font.
const char* UiFontFile();

// `text` itself when the font has the Turkish letters; otherwise a copy with them made
// ASCII (Ç as C, ı as i, the bullet and arrows as '-'), at most 318 bytes, valid for the
// next 15 calls. Never reads past the terminator, also after a cut sequence.
const char* Tr(const char* text);
// Text with a drop shadow; (x, y) is the top-left corner, `size` the font size in pixels.
void Txt(const char* text, float x, float y, float size, Color colour);
// Centred on cx; right-aligned at rx.
void TxtC(const char* text, float cx, float y, float size, Color colour);
void TxtR(const char* text, float rx, float y, float size, Color colour);
float TxtW(const char* text, float size);

// ---- Frame and animation ---------------------------------------------------------------

// The per-widget animation record; a new one is all zeros.
struct Anim {
  float hover = 0;  // 0..1
  float press = 0;  // 0..1 for a button; 1 while a slider is dragged
  float focus = 0;  // 0..1, keyboard-focus glow of a text box
  float value = 0;  // the widget's animated value (fill, knob, highlight, glow)
  float flash = 0;  // click flash of a button, decays to 0
  uint32_t lastFrame = 0;
};

// Key of a widget's animation record: FNV-1a over its position and width (to within a
// 2-pixel grid) and its label. The height is not part of it.
uint32_t KeyOf(Rectangle rect, const char* label);

// Once per frame before any widget, with the frame's time step in seconds.
void UiBeginFrame(float dt);
// Restarts the enter animation; called whenever the front-end changes screen.
void UiScreenChanged();
// Enter progress eased out, 0 -> 1 over 0.38 s; screens multiply alphas by it.
float UiEnter();
// An offset that starts at `distance` and eases to 0 with the enter animation.
float UiSlide(float distance);
// Seconds of UI time (the sum of the clamped frame steps).
float UiClock();

// ---- Widgets ---------------------------------------------------------------------------

// True on the frame the left button goes down over an enabled button.
bool Button(Rectangle rect, const char* label, bool enabled, bool primary);
// Edits the zero-terminated `buffer` of `capacity` bytes (printable ASCII only) while
// `focused`; a click inside focuses it, a click elsewhere unfocuses it. `password` shows
// stars instead of the text. True when the text changed this frame.
bool TextBox(Rectangle rect, char* buffer, int capacity, bool& focused, const char* hint,
             bool password);
// A value in [min, max] that follows the pointer while the left button is held over the
// track; `format` prints the value (a printf format for one double). Returns the value.
float Slider(Rectangle rect, const char* label, float value, float min, float max,
             const char* format);
// A switch with its label; flips `value` when clicked and returns true then.
bool Toggle(Rectangle rect, const char* label, bool& value);
// A row of `count` choices; returns the selected index (the clicked one, else `selected`).
int Segmented(Rectangle rect, const char* const* labels, int count, int selected);
// A selectable tile with a title and a word-wrapped description; true when clicked.
bool Card(Rectangle rect, const char* title, const char* description, bool selected,
          Color colour);
void ProgressBar(Rectangle rect, float fraction, Color colour);
void Panel(Rectangle rect, Color fill);
void PanelGlass(Rectangle rect, float alpha);
void DrawShadowRect(Rectangle rect, float roundness, float spread, int alpha);
// The tinted, streaked layer over the 3D scene behind the menus; `dim` 0 on the main
// menu, 0.6 elsewhere.
void DrawBackdrop(int width, int height, float time, float dim);
// Drawn last in every menu frame: the fade-in after a screen change.
void DrawTransitionVeil(int width, int height);
// Per channel a + (b - a) * t, truncated.
Color Mix(Color a, Color b, float t);

// ---- For tests and the gallery --------------------------------------------------------

// The pointer the widgets read instead of the platform's mouse, while one is set.
struct UiPointer {
  Vector2 pos;
  bool down = false;     // left button held
  bool pressed = false;  // left button went down this frame
};
// Null returns to the platform's mouse.
void UiSetPointer(const UiPointer* pointer);
// Draws with the built-in font and transliterates, as on a machine without a Turkish
// font, while on; the loaded font stays loaded.
void UiUseFallbackFont(bool on);
// The animation record under a key, null when there is none.
const Anim* UiAnimPeek(uint32_t key);
int UiAnimCount();
uint32_t UiFrame();
