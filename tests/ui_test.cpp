// Tests of the UI toolkit: transliteration, animation keys and the sweep, the enter
// animation and its veil, every interactive widget driven by scripted mouse and keys
// through the platform layer, the font search, real typing into a text box under the X
// server, and the gallery's picture at two window sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tools/uigallery.h"
#include "pixeltest.h"
#include "testutil.h"
#include "ui/ui.h"
#include "uiscript.h"

namespace {

namespace fs = std::filesystem;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Replaces `to`. Removed first: MinGW's copy_file refuses an existing target even when told
// to overwrite it.
void CopyFile(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::remove(fs::u8path(to), ec);
  fs::copy_file(fs::u8path(from), fs::u8path(to));
}

// ---- Transliteration and keys (no window) ----------------------------------------------

TEST(UiText, TrTransliteratesTurkishAndStopsAtTheEnd) {
  UiInitFrom(nullptr, 0);  // no font: texts are made ASCII
  ASSERT_FALSE(UiHasTurkishFont());
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},
      {"Oyuncu 42!", "Oyuncu 42!"},
      {"\xC3\x87\xC3\xA7\xC4\x9E\xC4\x9F\xC4\xB0\xC4\xB1", "CcGgIi"},  // Ç ç Ğ ğ İ ı
      {"\xC3\x96\xC3\xB6\xC5\x9E\xC5\x9F\xC3\x9C\xC3\xBC", "OoSsUu"},  // Ö ö Ş ş Ü ü
      {"Hızlı Maç", "Hizli Mac"},
      {"Ni\xC5\x9F" "ang\xC3\xA2" "h \xC3\x82", "Nisangah A"},  // ş â Â
      {"a \xE2\x80\xA2 b \xE2\x86\x92 c \xE2\x80\x94", "a - b - c -"},  // bullet, arrow, dash
      {"caf\xC3\xA9 \xC4\x80 \xC5\x81", "caf? ? ?"},  // other letters of those lead bytes
      {"\xC2\xB0" "C", "\xC2\xB0" "C"},                // other bytes pass through
      // Texts cut inside a letter end there, with the terminator not read past.
      {"ab\xC3", "ab?"},
      {"ab\xC5", "ab?"},
      {"ab\xE2", "ab?"},
      {"ab\xE2\x80", "ab?"},
  };
  for (const Case& c : cases) {
    // An exact-size heap copy: a read past its terminator trips the address sanitizer.
    std::vector<char> buf(c.in, c.in + std::strlen(c.in) + 1);
    EXPECT_STREQ(Tr(buf.data()), c.out) << c.in;
  }
  EXPECT_STREQ(Tr(nullptr), "");
}

TEST(UiText, TrKeepsAtMost318BytesInSixteenRotatingBuffers) {
  UiInitFrom(nullptr, 0);
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += "\xC5\x9F";  // ş
  const char* cut = Tr(longText.c_str());
  EXPECT_EQ(std::strlen(cut), 318u);
  EXPECT_EQ(std::string(cut), std::string(318, 's'));
  // Sixteen results are valid at the same time.
  const char* results[16];
  std::string texts[16];
  for (int i = 0; i < 16; ++i) {
    texts[i] = "metin " + std::to_string(i) + " \xC3\xA7";
    results[i] = Tr(texts[i].c_str());
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(std::string(results[i]), "metin " + std::to_string(i) + " c");
}

TEST(UiAnim, KeysShareATwoPixelGridAndIgnoreTheHeight) {
  const Rectangle r{100, 40, 200, 30};
  struct Case {
    Rectangle other;
    const char* label;
    bool same;
  };
  const Case cases[] = {
      {{101, 41, 201, 30}, "Tamam", true},     // inside the same 2-pixel cell
      {{100, 40, 200, 90}, "Tamam", true},     // the height is not part of the key
      {{102, 40, 200, 30}, "Tamam", false},
      {{100, 42, 200, 30}, "Tamam", false},
      {{100, 40, 202, 30}, "Tamam", false},
      {{100, 40, 200, 30}, "Tamam ", false},
      {{100, 40, 200, 30}, "Iptal", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyOf(r, "Tamam") == KeyOf(c.other, c.label), c.same)
        << c.other.x << "," << c.other.y << "," << c.other.width << " " << c.label;
  }
  EXPECT_EQ(KeyOf(r, nullptr), KeyOf(r, ""));
  // FNV-1a of three zero words and no label.
  uint32_t k = 2166136261u;
  for (int i = 0; i < 3; ++i) k *= 16777619u;
  EXPECT_EQ(KeyOf({0, 0, 0, 0}, nullptr), k);
  // Coordinates far outside any window still give a key.
  KeyOf({1e30f, -1e30f, NAN, 1}, "x");
}

TEST(UiAnim, EnterAnimationRunsFor038SecondsAndClampsLongFrames) {
  UiBeginFrame(0.016f);
  UiScreenChanged();
  EXPECT_FLOAT_EQ(UiEnter(), 0);
  EXPECT_FLOAT_EQ(UiSlide(100), 100);
  UiBeginFrame(0.019f);  // 0.05 of the way
  const float u = 1 - 0.019f / 0.38f;
  EXPECT_NEAR(UiEnter(), 1 - u * u * u, 1e-5);
  EXPECT_NEAR(UiSlide(100), 100 * u * u * u, 1e-3);
  const float clock = UiClock();
  UiBeginFrame(0.5f);  // a long frame counts as 0.05 s
  EXPECT_NEAR(UiClock() - clock, 0.05f, 1e-6);
  UiBeginFrame(-1);  // and a step backwards as none
  EXPECT_NEAR(UiClock() - clock, 0.05f, 1e-6);
  for (int i = 0; i < 6; ++i) UiBeginFrame(0.05f);  // 0.019 + 0.35 s: still fading
  EXPECT_LT(UiEnter(), 1);
  UiBeginFrame(0.05f);  // 0.419 s
  EXPECT_FLOAT_EQ(UiEnter(), 1);
  EXPECT_FLOAT_EQ(UiSlide(100), 0);
}

// ---- Widgets in a window ---------------------------------------------------------------

constexpr int kW = 480, kH = 320;

class UiWidgets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "ui test"));
    UiInitFrom(&kDejaVu, 1);
  }
  static void TearDownTestSuite() {
    UiShutdown();
    CloseWindow();
  }
  void SetUp() override {
    // Release the button and move away, so no test starts inside the last one's click.
    ScriptMouseButton(false, -50, -50);
    ScriptMouseMove(-50, -50);
    RunUiFrame([] {});
  }
};

Image Shoot(const char* name) {
  return ShootFrame(std::string(KES_BUILD_DIR) + "/ui_test_" + name + ".png");
}

// The veil's colour over a white background at a given alpha.
Color VeilOverWhite(int alpha) {
  auto ch = [&](int c) { return static_cast<uint8_t>(std::lround(255 + (c - 255) * alpha / 255.0)); };
  return {ch(4), ch(6), ch(10), 255};
}

TEST_F(UiWidgets, VeilFadesOverThreeEighthsOfASecond) {
  UiScreenChanged();
  // Frames of 0.05 s: the veil's alpha follows (1 - ease-out) * 200 and is gone after 0.38 s.
  for (int frame = 0; frame <= 8; ++frame) {
    BeginUiFrame(frame == 0 ? 0 : 0.05f, kWhite);
    const float e = UiEnter();
    DrawTransitionVeil(kW, kH);
    Image img = Shoot("veil");
    const int alpha = e < 1 ? static_cast<int>((1 - e) * 200) : 0;
    if (frame == 0) {
      EXPECT_EQ(alpha, 200);
    }
    if (frame == 8) {
      EXPECT_EQ(alpha, 0) << "the veil must be gone after 0.4 s";
    }
    EXPECT_COLOR(img, kW / 2, kH / 2, VeilOverWhite(alpha));
    EXPECT_COLOR(img, 1, kH - 2, VeilOverWhite(alpha));
  }
}

TEST_F(UiWidgets, ButtonClicksWhenThePressStartsAndNeverWhenDisabled) {
  const Rectangle r{40, 40, 160, 40};
  std::vector<bool> clicks;
  auto frame = [&](bool enabled) {
    bool c = false;
    RunUiFrame([&] { c = Button(r, "Tamam", enabled, false); });
    clicks.push_back(c);
  };
  ScriptMouseMove(100, 60);
  frame(true);
  ScriptMouseButton(true, 100, 60);
  frame(true);  // the press: a click
  frame(true);  // held: no second click
  ScriptMouseButton(false, 100, 60);
  frame(true);  // the release does nothing
  ScriptMouseButton(true, 300, 60);
  frame(true);  // a press elsewhere
  ScriptMouseButton(false, 300, 60);
  ScriptMouseMove(100, 60);
  frame(true);
  ScriptMouseButton(true, 100, 60);
  frame(false);  // disabled: never
  EXPECT_EQ(clicks, (std::vector<bool>{false, true, false, false, false, false, false}));
  ScriptMouseButton(false, 100, 60);
  // Disabled it is grey with a grey label: no pixel is near the enabled label's white.
  for (int i = 0; i < 30; ++i) RunUiFrame([&] { Button(r, "Tamam", false, false); });  // the click's flash fades
  BeginUiFrame();
  Button(r, "Tamam", false, false);
  Image img = Shoot("disabled");
  EXPECT_COLOR(img, 50, 72, (Color{32, 35, 42, 255}));
  int bright = 0;
  for (int y = 40; y < 80; ++y)
    for (int x = 40; x < 200; ++x) bright += img.At(x, y).r > 200;
  EXPECT_EQ(bright, 0);
}

TEST_F(UiWidgets, TextBoxFocusCapacityFilterAndBackspace) {
  const Rectangle r{40, 40, 300, 40};
  char buf[16] = "";
  bool focused = false;
  bool changed = false;
  auto frame = [&] { RunUiFrame([&] { changed = TextBox(r, buf, sizeof buf, focused, "Oyuncu", false); }); };

  ScriptText("abc");  // typing before the box has focus goes nowhere
  frame();
  EXPECT_STREQ(buf, "");
  EXPECT_FALSE(changed);

  ScriptMouseButton(true, 100, 60);  // a click inside focuses it
  ScriptMouseButton(false, 100, 60);
  frame();
  EXPECT_TRUE(focused);

  // Letters outside printable ASCII are ignored, Turkish ones included; a 16-byte box
  // holds 15 characters.
  ScriptText("Ke\xC5\x9F" "s\t\x7F" "tr");  // K e ş s TAB DEL t r
  frame();
  EXPECT_STREQ(buf, "Kestr");
  EXPECT_TRUE(changed);
  ScriptText("une_Odasi_12345");
  frame();
  EXPECT_STREQ(buf, "Kestrune_Odasi_");
  EXPECT_EQ(std::strlen(buf), 15u);
  ScriptText("x");
  frame();
  EXPECT_STREQ(buf, "Kestrune_Odasi_");
  EXPECT_FALSE(changed);

  // Backspace, pressed and then auto-repeated.
  ScriptKey(KEY_BACKSPACE, true);
  frame();
  EXPECT_STREQ(buf, "Kestrune_Odasi");
  EXPECT_TRUE(changed);
  ScriptKey(KEY_BACKSPACE, true, true);
  frame();
  EXPECT_STREQ(buf, "Kestrune_Odas");
  frame();  // held without a repeat event: nothing
  EXPECT_STREQ(buf, "Kestrune_Odas");
  ScriptKey(KEY_BACKSPACE, false);
  frame();

  // A Turkish letter that came with the settings goes whole.
  std::snprintf(buf, sizeof buf, "Ay\xC5\x9F" "e");
  ScriptKey(KEY_BACKSPACE, true);
  frame();
  ScriptKey(KEY_BACKSPACE, false);
  ScriptKey(KEY_BACKSPACE, true);
  frame();
  ScriptKey(KEY_BACKSPACE, false);
  EXPECT_STREQ(buf, "Ay");

  // A click elsewhere takes the focus away; typing then changes nothing.
  ScriptMouseButton(true, 400, 200);
  ScriptMouseButton(false, 400, 200);
  frame();
  EXPECT_FALSE(focused);
  ScriptText("zz");
  ScriptKey(KEY_BACKSPACE, true);
  frame();
  ScriptKey(KEY_BACKSPACE, false);
  EXPECT_STREQ(buf, "Ay");
  EXPECT_FALSE(changed);

  // A buffer not terminated inside its capacity is cut there, not read past.
  char full[8];
  std::memset(full, 'a', sizeof full);
  bool f = true;
  RunUiFrame([&] { TextBox(r, full, sizeof full, f, "x", false); });
  EXPECT_EQ(std::strlen(full), 7u);
}

TEST_F(UiWidgets, PasswordBoxDrawsOneStarPerLetter) {
  // The masked box looks exactly like a plain box holding the stars.
  char secret[24] = "\xC5\x9F" "ifre1";  // şifre1: six letters, seven bytes
  char stars[24] = "******";
  bool f1 = false, f2 = false;
  BeginUiFrame();
  TextBox({20, 20, 200, 40}, secret, sizeof secret, f1, "a", true);
  TextBox({20, 120, 200, 40}, stars, sizeof stars, f2, "b", false);
  Image img = Shoot("password");
  int differing = 0, lit = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Color a = img.At(20 + x, 20 + y), b = img.At(20 + x, 120 + y);
      differing += !Near(a, b, 2);
      lit += a.r > 200;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 20);
}

TEST_F(UiWidgets, SliderFollowsThePointerOnlyOverItsTrack) {
  const Rectangle r{40, 100, 400, 40};  // hit area: x 34..446, y 116..140
  float v = 0.5f;
  auto frame = [&] { RunUiFrame([&] { v = Slider(r, "Ses", v, 0, 2, "%.2f"); }); };
  const uint32_t key = KeyOf(r, "Ses");

  ScriptMouseMove(140, 130);
  frame();
  EXPECT_FLOAT_EQ(v, 0.5f) << "hovering alone changes nothing";
  ScriptMouseButton(true, 140, 130);
  frame();
  EXPECT_FLOAT_EQ(v, 0.5f);  // 25 % of 0..2
  EXPECT_FLOAT_EQ(UiAnimPeek(key)->press, 1);
  ScriptMouseMove(340, 135);
  frame();
  EXPECT_FLOAT_EQ(v, 1.5f);
  ScriptMouseMove(500, 130);  // past the end of the hit area: stays
  frame();
  EXPECT_FLOAT_EQ(v, 1.5f);
  ScriptMouseMove(440, 130);  // over the hit area's right margin: clamped to the end
  frame();
  EXPECT_FLOAT_EQ(v, 2.0f);
  ScriptMouseMove(240, 105);  // above the track (the label line): stays
  frame();
  EXPECT_FLOAT_EQ(v, 2.0f);
  EXPECT_FLOAT_EQ(UiAnimPeek(key)->press, 1) << "still dragging until the release";
  ScriptMouseButton(false, 240, 105);
  frame();
  EXPECT_FLOAT_EQ(UiAnimPeek(key)->press, 0);

  // A press that began elsewhere still moves it once the pointer comes over the track.
  ScriptMouseButton(true, 240, 20);
  frame();
  EXPECT_FLOAT_EQ(v, 2.0f);
  ScriptMouseMove(40, 125);
  frame();
  EXPECT_FLOAT_EQ(v, 0.0f);
  ScriptMouseButton(false, 40, 125);
  frame();

  // A slider with no range neither divides by zero nor moves.
  float flat = 3;
  ScriptMouseButton(true, 140, 230);
  RunUiFrame([&] { flat = Slider({40, 200, 400, 40}, "Bos", flat, 3, 3, "%.1f"); });
  ScriptMouseButton(false, 140, 230);
  EXPECT_FLOAT_EQ(flat, 3);
  EXPECT_FALSE(std::isnan(UiAnimPeek(KeyOf({40, 200, 400, 40}, "Bos"))->value));
}

TEST_F(UiWidgets, ToggleFlipsOnAClickInsideItsRectangle) {
  const Rectangle r{40, 40, 200, 30};
  bool on = false;
  std::vector<bool> clicks;
  auto frame = [&] {
    bool c = false;
    RunUiFrame([&] { c = Toggle(r, "Tam ekran", on); });
    clicks.push_back(c);
  };
  ScriptMouseButton(true, 180, 55);  // on the label: part of the toggle
  frame();
  EXPECT_TRUE(on);
  frame();  // held: once only
  ScriptMouseButton(false, 180, 55);
  ScriptMouseButton(true, 300, 55);  // outside
  frame();
  EXPECT_TRUE(on);
  ScriptMouseButton(false, 300, 55);
  ScriptMouseButton(true, 50, 55);
  frame();
  EXPECT_FALSE(on);
  ScriptMouseButton(false, 50, 55);
  EXPECT_EQ(clicks, (std::vector<bool>{true, false, false, true}));
}

TEST_F(UiWidgets, SegmentedStartsOnItsChoiceAndSlidesToANewOne) {
  const Rectangle r{30, 40, 420, 30};  // three segments of 140
  const char* const labels[] = {"Kolay", "Orta", "Zor"};
  int sel = 2;
  auto frame = [&] { RunUiFrame([&] { sel = Segmented(r, labels, 3, sel); }); };
  const uint32_t key = KeyOf(r, "Kolay");
  ASSERT_EQ(UiAnimPeek(key), nullptr);
  frame();
  EXPECT_FLOAT_EQ(UiAnimPeek(key)->value, 2) << "the first frame shows the choice at once";

  ScriptMouseButton(true, 60, 55);  // segment 0
  frame();
  EXPECT_EQ(sel, 0);
  ScriptMouseButton(false, 60, 55);
  frame();
  const float moving = UiAnimPeek(key)->value;
  EXPECT_GT(moving, 0.05f);
  EXPECT_LT(moving, 1.9f);
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_NEAR(UiAnimPeek(key)->value, 0, 0.01);

  ScriptMouseButton(true, 430, 55);  // segment 2
  frame();
  ScriptMouseButton(false, 430, 55);
  EXPECT_EQ(sel, 2);
  ScriptMouseButton(true, 30 + 420 + 5, 55);  // just right of the control
  frame();
  ScriptMouseButton(false, 30 + 420 + 5, 55);
  EXPECT_EQ(sel, 2);

  // No choices at all: the choice passes through.
  RunUiFrame([&] { EXPECT_EQ(Segmented(r, nullptr, 0, 1), 1); });
}

TEST_F(UiWidgets, CardClicksAndProgressBarFills) {
  const Rectangle card{40, 40, 180, 90};
  bool clicked = false;
  ScriptMouseButton(true, 100, 100);
  RunUiFrame([&] { clicked = Card(card, "Herkes Tek", "Herkes herkese karsi.", false, kAccent); });
  ScriptMouseButton(false, 100, 100);
  EXPECT_TRUE(clicked);
  RunUiFrame([&] { clicked = Card(card, "Herkes Tek", "Herkes herkese karsi.", false, kAccent); });
  EXPECT_FALSE(clicked);

  const Color fill{140, 230, 140, 255}, back{30, 35, 46, 255};
  BeginUiFrame();
  ProgressBar({40, 160, 400, 12}, 0.001f, fill);  // below 0.002: background only
  ProgressBar({40, 190, 400, 12}, 0.5f, fill);
  ProgressBar({40, 220, 400, 12}, 7.0f, fill);   // counts as full
  ProgressBar({40, 250, 400, 12}, -0.5f, fill);  // nothing but the background
  Image img = Shoot("progress");
  EXPECT_COLOR(img, 46, 166, back);
  EXPECT_COLOR(img, 60, 196, fill);
  EXPECT_COLOR(img, 330, 196, back);
  EXPECT_COLOR(img, 430, 226, fill);
  EXPECT_COLOR(img, 60, 256, back);
}

TEST_F(UiWidgets, AnimationRecordsOfWidgetsNoLongerDrawnAreSwept) {
  const Rectangle gone{40, 40, 100, 30}, kept{40, 100, 100, 30};
  RunUiFrame([&] {
    Button(gone, "Eski", true, false);
    Button(kept, "Yeni", true, false);
  });
  const uint32_t goneKey = KeyOf(gone, "Eski"), keptKey = KeyOf(kept, "Yeni");
  const uint32_t drawnAt = UiFrame();
  ASSERT_NE(UiAnimPeek(goneKey), nullptr);
  // Only the frame clock runs (no drawing), the kept button being drawn now and then.
  for (uint32_t f = drawnAt; f < drawnAt + 600 + 256; ++f) {
    UiBeginFrame(0.016f);
    if (f % 100 == 0) {
      BeginDrawing();
      Button(kept, "Yeni", true, false);
      EndDrawing();
    }
    const bool due = UiFrame() % 256 == 0;
    const bool old = UiFrame() - drawnAt > 600;
    if (due && old) break;
    ASSERT_NE(UiAnimPeek(goneKey), nullptr) << "swept early at frame " << UiFrame();
  }
  EXPECT_EQ(UiAnimPeek(goneKey), nullptr);
  EXPECT_NE(UiAnimPeek(keptKey), nullptr);
}

// ---- Fonts ------------------------------------------------------------------------------

TEST_F(UiWidgets, WithoutAFontTurkishTextIsDrawnTransliterated) {
  UiUseFallbackFont(true);
  EXPECT_FALSE(UiHasTurkishFont());
  BeginUiFrame();
  Txt("\xC3\x87\xC4\xB1\xC4\x9F \xE2\x80\xA2 \xC5\x9F", 20, 20, 30, kWhite);  // Çığ • ş
  Txt("Cig - s", 20, 120, 30, kWhite);
  Image img = Shoot("fallback");
  UiUseFallbackFont(false);
  int differing = 0, lit = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      differing += !Near(img.At(20 + x, 20 + y), img.At(20 + x, 120 + y), 2);
      lit += img.At(20 + x, 20 + y).r > 200;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 40);
  // With the Turkish font the text is drawn as it is.
  EXPECT_TRUE(UiHasTurkishFont());
  const char* text = "\xC3\x87\xC4\xB1\xC4\x9F";
  EXPECT_EQ(Tr(text), text);
  EXPECT_GT(TxtW(text, 20), 0);
}

TEST_F(UiWidgets, FontSearchSkipsMissingAndBrokenFilesInOrder) {
  const std::string dir = TempDir("uifont");
  ASSERT_FALSE(dir.empty());
  const fs::path old = fs::current_path();
  fs::current_path(fs::u8path(dir));
  fs::create_directory("assets");
  {
    std::ofstream junk("assets/font.ttf", std::ios::binary);
    junk << "not a font at all, just some bytes in the assets folder";
  }
  // A broken file in the working directory is passed over for the system font.
  UiInit();
  EXPECT_TRUE(UiHasTurkishFont());
  EXPECT_STREQ(UiFontFile(), kDejaVu);
  // A good one wins.
  CopyFile(kDejaVu, "assets/font.ttf");
  UiInit();
  EXPECT_STREQ(UiFontFile(), "assets/font.ttf");
  // Missing and broken files only: the built-in font, nothing to unload at shutdown.
  const char* const none[] = {"assets/missing.ttf", "/nonexistent/font.ttf", "."};
  UiInitFrom(none, 3);
  EXPECT_FALSE(UiHasTurkishFont());
  EXPECT_STREQ(UiFontFile(), "");
  UiShutdown();
  UiShutdown();
  fs::current_path(old);
  UiInitFrom(&kDejaVu, 1);
}

// ---- Programs: the gallery and real X input ---------------------------------------------

struct ProgramRun {
  int status = -1;
  std::string out;
};

// Runs a program in `cwd` with the test's sound driver, its output in a file; kills it
// after the timeout.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& cwd, double timeoutSec) {
  ProgramRun run;
  const std::string outPath = cwd + "/out.txt";
  Child c = StartChild(argv, {"SDL_AUDIODRIVER=dummy"}, cwd, outPath);
  run.status = WaitChild(c, timeoutSec);
  run.out = ReadFile(outPath);
  return run;
}

Image LoadPng(const std::string& path) {
  Image img;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 4);
  if (data) {
    img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
    stbi_image_free(data);
  }
  return img;
}

const std::string kGallery = std::string(KES_BUILD_DIR) + "/uigallery" + kExeSuffix;

// The pixel at (x, y) is `want` to within `tol` per channel.
::testing::AssertionResult ColorIs(const Image& img, float x, float y, Color want, int tol) {
  const int px = static_cast<int>(x), py = static_cast<int>(y);
  const Color got = img.At(px, py);
  if (Near(got, want, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at (" << px << ", " << py << ") got " << int(got.r) << ","
                                       << int(got.g) << "," << int(got.b) << " want " << int(want.r) << ","
                                       << int(want.g) << "," << int(want.b);
}

// Each widget state of the gallery, checked at a few points inside it.
void CheckGallery(const Image& img, float s) {
  auto cell = [&](int row, int col) { return GalleryCell(row, col, s); };
  // Buttons: a point left of the label, below the gloss.
  const Color plain[] = {{40, 46, 58, 255}, {66, 76, 96, 255}, {54, 62, 78, 255}, {32, 35, 42, 255},
                         {104, 112, 128, 255}};
  const Color primary[] = {{196, 120, 18, 255}, {244, 168, 48, 255}, {200, 137, 39, 255},
                           {32, 35, 42, 255}, {246, 185, 89, 255}};
  for (int c = 0; c < kGalleryColCount; ++c) {
    Rectangle r = cell(kRowButton, c);
    EXPECT_TRUE(ColorIs(img, r.x + 14 * s, r.y + 0.8f * r.height, plain[c], 5)) << "button column " << c;
    r = cell(kRowPrimary, c);
    EXPECT_TRUE(ColorIs(img, r.x + 14 * s, r.y + 0.8f * r.height, primary[c], 5)) << "primary column " << c;
  }
  // Text boxes: the dark field left of the text; the focused one has the accent outline.
  for (int c = 0; c < kGalleryColCount; ++c) {
    const Rectangle r = cell(kRowTextBox, c);
    EXPECT_TRUE(ColorIs(img, r.x + 6 * s, r.y + r.height - 5 * s, (Color{9, 12, 18, 255}), 3)) << c;
  }
  const Rectangle focusBox = cell(kRowTextBox, kColFocus);
  EXPECT_TRUE(ColorIs(img, focusBox.x + focusBox.width / 2, focusBox.y - 1, kAccent, 12));
  // Sliders: fill and track on either side of the knob; the dragged one's knob under the pointer.
  const Color track{44, 50, 62, 255};
  const float fills[] = {0.35f, 0.6f, 0.5f, 0.0f, 1.0f};
  for (int c = 0; c < kGalleryColCount; ++c) {
    const Rectangle r = cell(kRowSlider, c);
    const float ty = r.y + 0.73f * r.height;
    if (fills[c] > 0.2f) {
      EXPECT_TRUE(ColorIs(img, r.x + 0.08f * r.width, ty, kAccent, 4)) << c;
    }
    if (fills[c] < 0.8f) {
      EXPECT_TRUE(ColorIs(img, r.x + 0.92f * r.width, ty, track, 4)) << c;
    }
  }
  const Rectangle drag = cell(kRowSlider, kColPress);
  EXPECT_TRUE(ColorIs(img, drag.x + drag.width / 2, drag.y + 0.73f * drag.height, kWhite, 4));
  // Toggles: off, off, on, on, on; the track beside the knob and the knob itself.
  for (int c = 0; c < kGalleryColCount; ++c) {
    const Rectangle r = cell(kRowToggle, c);
    const float t = 0.62f * r.height, cy = r.y + r.height / 2;
    const bool on = c >= kColPress;
    EXPECT_TRUE(ColorIs(img, r.x + (on ? 0.3f : 1.5f) * t, cy,
                     on ? Color{210, 130, 22, 255} : Color{36, 42, 54, 255}, 4)) << c;
    EXPECT_TRUE(ColorIs(img, r.x + (on ? 1.35f : 0.5f) * t, cy, kWhite, 4)) << c;
  }
  // Segmented: the highlight under the chosen segment, the plain background elsewhere.
  const int chosen[] = {0, 1, 2, 2, 0};
  for (int c = 0; c < kGalleryColCount; ++c) {
    const Rectangle r = cell(kRowSegmented, c);
    const int n = c == kColDisabled ? 4 : 3;
    const float seg = r.width / n, y = r.y + r.height - 4 * s;
    for (int i = 0; i < n; ++i) {
      EXPECT_TRUE(ColorIs(img, r.x + (i + 0.5f) * seg, y,
                       i == chosen[c] ? Color{206, 128, 22, 255} : Color{20, 24, 32, 255}, 4))
          << "segmented column " << c << " segment " << i;
    }
  }
  // Cards: plain, lifted under the pointer, selected (accent glow), plain, selected.
  const Color cards[] = {{26, 31, 41, 255}, {40, 48, 64, 255}, {79, 70, 59, 255}, {26, 31, 41, 255},
                         {68, 57, 41, 255}};
  for (int c = 0; c < kGalleryColCount; ++c) {
    const Rectangle r = cell(kRowCard, c);
    EXPECT_TRUE(ColorIs(img, r.x + r.width - 8 * s, r.y + r.height - 8 * s, cards[c], 5)) << "card " << c;
  }
  // Progress bars: 0.001 and a negative fraction show the background only.
  const Color back{30, 35, 46, 255};
  const Color bars[] = {back, kAccent, kTeamCol[1], back, {140, 230, 140, 255}};
  for (int c = 0; c < kGalleryColCount; ++c) {
    const Rectangle r = cell(kRowProgress, c);
    EXPECT_TRUE(ColorIs(img, r.x + 0.25f * r.width, r.y + r.height / 2, bars[c], 4)) << "bar " << c;
  }
  // Both text lines are drawn.
  for (float y : {kGalleryTextY + 11, kGalleryTextY + 36 + 11}) {
    int lit = 0;
    for (int x = static_cast<int>(180 * s); x < static_cast<int>(700 * s); ++x) lit += img.At(x, static_cast<int>(y * s)).r > 200;
    EXPECT_GT(lit, 10) << "text line at " << y;
  }
}

TEST(UiGallery, PictureShowsEveryStateAtTwoWindowSizes) {
  ASSERT_TRUE(Exists(kGallery)) << kGallery;
  const std::string dir = TempDir("gallery");
  const int sizes[][2] = {{1280, 720}, {960, 540}};
  for (const auto& sz : sizes) {
    const std::string shot = dir + "/gallery_" + std::to_string(sz[0]) + ".png";
    // Twelve frames of 1/30 s: every animation of the gallery has settled by then.
    const ProgramRun run = RunProgram({kGallery, "--size", std::to_string(sz[0]), std::to_string(sz[1]), "--font",
                                       kDejaVu, "--frames", "12", "--shot", shot},
                                      dir, 300);
    ASSERT_EQ(run.status, 0) << run.out;
    const Image img = LoadPng(shot);
    ASSERT_EQ(img.w, sz[0]);
    ASSERT_EQ(img.h, sz[1]);
    SCOPED_TRACE(std::to_string(sz[0]) + "x" + std::to_string(sz[1]));
    CheckGallery(img, GalleryScale(sz[1]));
  }
}

TEST(UiGallery, FontBesideTheExecutableIsFoundFromAnotherFolder) {
  ASSERT_TRUE(Exists(kGallery)) << kGallery;
  const std::string dir = TempDir("exefont");
  const std::string bin = dir + "/bin", elsewhere = dir + "/elsewhere";
  fs::create_directories(fs::u8path(bin + "/assets"));
  fs::create_directory(fs::u8path(elsewhere));
  const std::string gallery = CopyProgram(kGallery, bin);
  CopyFile(kDejaVu, bin + "/assets/font.ttf");
  const ProgramRun run = RunProgram({gallery, "--size", "640", "360", "--frames", "1", "--shot",
                              elsewhere + "/g.png"},
                             elsewhere, 120);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("yazi tipi " + bin + "/assets/font.ttf"), std::string::npos) << run.out;
}

// A visible window and the X server's own input, sent with xdotool: what a player's
// keyboard and mouse do to a text box.
#ifndef _WIN32
std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}
#endif

TEST(UiRealInput, TypingIntoATextBoxWithTheXServersKeyboardAndMouse) {
#ifdef _WIN32
  GTEST_SKIP() << "xdotool types through the X server, which a Windows program does not talk to";
#else
  if (!std::getenv("DISPLAY") || Shell("command -v xdotool").empty()) GTEST_SKIP() << "needs X and xdotool";
  SetConfigFlags(0);  // shown: the X server sends input to mapped windows only
  ASSERT_TRUE(InitWindow(400, 200, "kestrune ui xdotool"));
  UiInitFrom(&kDejaVu, 1);
  char buf[16] = "";
  bool focused = false;
  const Rectangle box{40, 40, 300, 40};
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      UiBeginFrame(1.0f / 60);
      BeginDrawing();
      ClearBackground({10, 20, 30, 255});
      TextBox(box, buf, sizeof buf, focused, "Oyuncu", false);
      EndDrawing();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // Pumps frames until `done` holds, for at most three seconds.
  auto until = [&](auto done) {
    for (int i = 0; i < 300 && !done(); ++i) frames(1);
    return done();
  };
  std::string id;
  for (int i = 0; i < 50 && id.empty(); ++i) {
    frames(5);
    id = Shell("xdotool search --onlyvisible --name '^kestrune ui xdotool$' | head -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  }
  ASSERT_FALSE(id.empty()) << "the window never showed";
  // Top left, clear of the centred windows other tests may open at the same time.
  Shell("xdotool windowmove --sync " + id + " 0 0 windowraise " + id);
  const std::string focus = "xdotool windowfocus --sync " + id + "; ";
  Shell(focus);
  frames(5);

  Shell("xdotool mousemove --window " + id + " 120 60 click 1");
  EXPECT_TRUE(until([&] { return focused; })) << "a click inside focuses the box";
  Shell(focus + "xdotool type --delay 10 'Kestrune 2'");
  EXPECT_TRUE(until([&] { return std::string(buf) == "Kestrune 2"; })) << buf;
  // One key at a time: a frame sees at most one Backspace press.
  Shell(focus + "xdotool key BackSpace");
  EXPECT_TRUE(until([&] { return std::string(buf) == "Kestrune "; })) << buf;
  Shell(focus + "xdotool key BackSpace");
  EXPECT_TRUE(until([&] { return std::string(buf) == "Kestrune"; })) << buf;
  Shell(focus + "xdotool type --delay 10 'abcdefghij'");  // only seven more fit
  EXPECT_TRUE(until([&] { return std::strlen(buf) == 15; })) << buf;
  frames(20);
  EXPECT_STREQ(buf, "Kestruneabcdefg");

  Shell("xdotool mousemove --window " + id + " 200 150 click 1");
  EXPECT_TRUE(until([&] { return !focused; })) << "a click elsewhere takes the focus";
  Shell(focus + "xdotool key BackSpace");
  Shell(focus + "xdotool type --delay 10 'zz'");
  frames(30);
  EXPECT_STREQ(buf, "Kestruneabcdefg");
  UiShutdown();
  CloseWindow();
#endif
}

}  // namespace
