// Tests of the platform layer's window, input, log, 2D drawing, built-in text and
// screenshots. One small hidden 4x MSAA window is shared by every test; pictures are read
// back through TakeScreenshot, so each check also passes the MSAA resolve and the flip.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pixeltest.h"
#include "platform/platform.h"

namespace {

constexpr int kW = 320, kH = 240;

std::string ShotPath(const char* name) {
  return std::string(KES_BUILD_DIR) + "/platform_test_" + name + ".png";
}

// Saves the frame drawn so far, ends the frame and loads the picture back.
Image Shoot(const char* name) {
  return ShootFrame(std::string(KES_BUILD_DIR) + "/platform_test_" + name + ".png");
}

class Platform2D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_MSAA_4X_HINT | FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "platform test"));
  }
  static void TearDownTestSuite() { CloseWindow(); }
};

TEST_F(Platform2D, WindowReportsItsSizeAndRenderer) {
  EXPECT_TRUE(IsWindowReady());
  EXPECT_EQ(GetScreenWidth(), kW);
  EXPECT_EQ(GetScreenHeight(), kH);
  EXPECT_EQ(GetRenderWidth(), kW);
  EXPECT_GT(std::strlen(GetGLRenderer()), 0u);
  EXPECT_FALSE(WindowShouldClose());
}

TEST_F(Platform2D, ScreenshotIsUprightOpaqueAndWindowSized) {
  BeginDrawing();
  ClearBackground({0, 0, 0, 0});  // a transparent clear must still save opaque
  DrawRectangle(0, 0, 40, 30, kRed);  // top-left corner only
  Image img = Shoot("upright");
  ASSERT_EQ(img.w, kW);
  ASSERT_EQ(img.h, kH);
  EXPECT_COLOR(img, 5, 5, kRed);
  EXPECT_COLOR(img, 5, kH - 5, (Color{0, 0, 0, 255}));
  EXPECT_EQ(img.At(5, 5).a, 255);
  EXPECT_EQ(img.At(200, 200).a, 255);
}

Image Load(const std::string& path) {
  Image img;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 4);
  if (data) {
    img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
    stbi_image_free(data);
  }
  std::remove(path.c_str());
  return img;
}

TEST_F(Platform2D, ScreenshotAfterEndDrawingShowsTheFrameJustShown) {
  // The game saves its pictures after ending the frame; consecutive frames must each
  // come out as drawn, not as a stale or mid-frame picture.
  const Color frames[] = {kRed, kGreen, kBlue};
  std::string path = ShotPath("after");
  for (Color c : frames) {
    BeginDrawing();
    ClearBackground(kBg);
    DrawRectangle(10, 10, 100, 100, c);
    ASSERT_TRUE(TakeScreenshot(path.c_str()));  // a mid-frame picture first
    DrawRectangle(150, 10, 100, 100, c);
    EndDrawing();
    ASSERT_TRUE(TakeScreenshot(path.c_str()));
    Image img = Load(path);
    ASSERT_EQ(img.w, kW);
    EXPECT_COLOR(img, 50, 50, c);
    EXPECT_COLOR(img, 200, 50, c);
  }
}

TEST_F(Platform2D, ShapesLandWhereTheyAreDrawnAndInOrder) {
  BeginDrawing();
  ClearBackground(kBg);
  DrawRectangleRec({20, 20, 60, 40}, kRed);
  DrawRectangleRec({50, 30, 60, 40}, kGreen);  // drawn later, covers the overlap
  DrawText("x", 5, 5, 10, kWhite);  // a text glyph between shapes keeps the order
  DrawRectangleLinesEx({150, 20, 60, 40}, 4, kBlue);
  DrawCircleV({260, 50}, 20, kRed);
  DrawTriangle({20, 120}, {80, 120}, {20, 180}, kGreen);
  DrawLineEx({120, 150}, {220, 150}, 6, kBlue);
  DrawRectangleGradientV(240, 120, 40, 100, kRed, kBlue);
  // A 45-degree square turned about its own centre: its corners stick out past the
  // axis-aligned square and the old corners are empty.
  DrawRectanglePro({160, 200, 40, 40}, {20, 20}, 45, kGreen);
  Image img = Shoot("shapes");
  ASSERT_EQ(img.w, kW);
  EXPECT_COLOR(img, 30, 25, kRed);
  EXPECT_COLOR(img, 60, 40, kGreen);
  EXPECT_COLOR(img, 100, 65, kGreen);
  EXPECT_COLOR(img, 90, 25, kBg);
  EXPECT_COLOR(img, 152, 40, kBlue);
  EXPECT_COLOR(img, 180, 40, kBg);  // outline leaves the inside empty
  EXPECT_COLOR(img, 260, 50, kRed);
  EXPECT_COLOR(img, 260 + 14, 50 + 14, kBg);  // outside the circle, inside its box
  EXPECT_COLOR(img, 30, 130, kGreen);
  EXPECT_COLOR(img, 70, 170, kBg);  // the far side of the hypotenuse
  EXPECT_COLOR(img, 170, 150, kBlue);
  EXPECT_COLOR(img, 170, 156, kBg);
  EXPECT_COLOR(img, 260, 121, kRed);
  EXPECT_COLOR(img, 260, 218, kBlue);
  EXPECT_COLOR(img, 160, 200 - 26, kGreen);  // the turned top corner
  EXPECT_COLOR(img, 160 - 18, 200 - 18, kBg);  // where the unturned corner was
}

TEST_F(Platform2D, RoundedRectanglesLeaveTheirCornersEmpty) {
  BeginDrawing();
  ClearBackground(kBg);
  // Roundness 1 on a 100x60 box: corner radius 30.
  DrawRectangleRounded({20, 20, 100, 60}, 1.0f, 8, kRed);
  DrawRectangleRoundedLinesEx({160, 20, 100, 60}, 0.5f, 8, 4, kGreen);
  DrawRectangleRounded({20, 120, 100, 60}, 0.0f, 8, kBlue);  // roundness 0 is square
  Image img = Shoot("rounded");
  EXPECT_COLOR(img, 70, 50, kRed);
  EXPECT_COLOR(img, 23, 23, kBg);
  EXPECT_COLOR(img, 70, 22, kRed);  // straight top edge
  EXPECT_COLOR(img, 22, 50, kRed);  // the middle of the left edge
  // The outline lies just outside the box and leaves the inside alone.
  EXPECT_COLOR(img, 210, 18, kGreen);
  EXPECT_COLOR(img, 210, 50, kBg);
  EXPECT_COLOR(img, 158, 18, kBg);  // rounded outer corner, radius 15 + 4
  EXPECT_COLOR(img, 21, 121, kBlue);
}

TEST_F(Platform2D, RingsFollowTheirAngles) {
  BeginDrawing();
  ClearBackground(kBg);
  // Angles grow clockwise on screen: 0..180 is the lower half.
  DrawRing({160, 120}, 30, 50, 0, 180, 32, kGreen);
  DrawCircleLinesV({60.5f, 60.5f}, 30, kRed);  // one pixel wide, centred on pixels
  Image img = Shoot("ring");
  EXPECT_COLOR(img, 160, 160, kGreen);
  EXPECT_COLOR(img, 160, 80, kBg);
  EXPECT_COLOR(img, 160, 120, kBg);  // the hole
  EXPECT_COLOR(img, 90, 60, kRed);
  EXPECT_COLOR(img, 60, 60, kBg);
}

TEST_F(Platform2D, NestedScissorsIntersectAndClearStaysInside) {
  BeginDrawing();
  ClearBackground(kBg);
  BeginScissorMode(40, 40, 200, 100);
  BeginScissorMode(100, 0, 200, 200);  // intersected: 100..240 x 40..140
  DrawRectangle(0, 0, kW, kH, kRed);
  EndScissorMode();  // back to 40..240 x 40..140
  DrawRectangle(0, 150, kW, 10, kGreen);  // entirely outside: nothing
  DrawRectangle(0, 120, kW, 10, kGreen);
  EndScissorMode();
  BeginScissorMode(10, 200, 30, 30);
  ClearBackground(kBlue);  // clears the scissor box only
  EndScissorMode();
  Image img = Shoot("scissor");
  EXPECT_COLOR(img, 150, 60, kRed);
  EXPECT_COLOR(img, 70, 60, kBg);  // in the outer box, outside the inner one
  EXPECT_COLOR(img, 250, 60, kBg);
  EXPECT_COLOR(img, 150, 20, kBg);
  EXPECT_COLOR(img, 60, 125, kGreen);
  EXPECT_COLOR(img, 20, 125, kBg);
  EXPECT_COLOR(img, 60, 155, kBg);
  EXPECT_COLOR(img, 20, 210, kBlue);
  EXPECT_COLOR(img, 50, 210, kBg);
}

TEST_F(Platform2D, AlphaAndAdditiveBlending) {
  BeginDrawing();
  ClearBackground({100, 0, 0, 255});
  DrawRectangle(0, 0, 100, 100, Fade({0, 200, 0, 255}, 0.5f));
  BeginBlendMode(BLEND_ADDITIVE);
  DrawRectangle(150, 0, 100, 100, {0, 100, 50, 255});
  EndBlendMode();
  DrawRectangle(150, 150, 100, 50, Fade({0, 200, 0, 255}, 0.5f));  // alpha again
  Image img = Shoot("blend");
  EXPECT_COLOR(img, 50, 50, (Color{50, 100, 0, 255}));
  EXPECT_COLOR(img, 200, 50, (Color{100, 100, 50, 255}));
  EXPECT_COLOR(img, 200, 170, (Color{50, 100, 0, 255}));
}

TEST_F(Platform2D, FadeClampsAlpha) {
  EXPECT_EQ(Fade(kRed, 0.5f).a, 127);
  EXPECT_EQ(Fade(kRed, 2.0f).a, 255);
  EXPECT_EQ(Fade(kRed, -1.0f).a, 0);
  EXPECT_EQ(Fade(kRed, 0.5f).r, kRed.r);
}

// ---- Built-in text --------------------------------------------------------------

TEST_F(Platform2D, TextMeasurement) {
  struct Case {
    const char* text;
    float size, spacing;
    float width, height;
  };
  // A glyph is size/2 wide; spacing goes between glyphs only.
  const Case cases[] = {
      {"", 20, 2, 0, 20},
      {"A", 20, 2, 10, 20},
      {"Hello", 20, 2, 58, 20},
      {"Hello", 10, 0, 25, 10},
      {"ab\nabcd", 10, 1, 23, 22},          // widest line; line height 1.2 x size
      {"\xC3\x87" "a", 10, 0, 10, 10},      // 'Ç' is one glyph ('?')
      {"\x80\xFF", 10, 0, 10, 10},          // stray bytes: one '?' each
  };
  for (const Case& c : cases) {
    Vector2 m = MeasureTextEx(GetFontDefault(), c.text, c.size, c.spacing);
    EXPECT_FLOAT_EQ(m.x, c.width) << c.text;
    EXPECT_FLOAT_EQ(m.y, c.height) << c.text;
  }
  EXPECT_EQ(MeasureText("Hello", 20), 58);
  EXPECT_EQ(MeasureText(nullptr, 20), 0);
}

TEST_F(Platform2D, CutUtf8AtTheEndOfABufferIsNotReadPast) {
  // Exact-size heap buffers: a read past the terminator trips the address sanitizer.
  const char* const tails[] = {"A\xC3", "A\xE2\x82", "A\xF0\x9F\x98", "\xE2"};
  for (const char* t : tails) {
    std::vector<char> buf(t, t + std::strlen(t) + 1);
    Vector2 m = MeasureTextEx(GetFontDefault(), buf.data(), 10, 0);
    EXPECT_GT(m.x, 0) << t;
    BeginDrawing();
    DrawText(buf.data(), 0, 0, 10, kWhite);
    EndDrawing();
  }
}

TEST_F(Platform2D, TextDrawsItsGlyphsAndUnknownBytesAsQuestionMarks) {
  BeginDrawing();
  ClearBackground(kBg);
  DrawText("I", 20, 20, 40, kWhite);  // stroke in the middle column
  DrawText("?", 100, 20, 40, kWhite);
  DrawText("\x80", 160, 20, 40, kWhite);
  DrawText("\xC5\x9F", 220, 20, 40, kWhite);  // 'ş' is not in the built-in font
  Image img = Shoot("text");
  // "I": 5 columns of 4 px each; the middle column spans x 28..32, rows 1..7 of 10.
  EXPECT_COLOR(img, 30, 40, kWhite);
  EXPECT_COLOR(img, 22, 40, kBg);
  // The unknown byte and the missing letter draw exactly the question mark.
  int differing = 0, lit = 0;
  for (int y = 20; y < 60; ++y) {
    for (int x = 0; x < 20; ++x) {
      Color q = img.At(100 + x, y);
      if (!Near(q, img.At(160 + x, y)) || !Near(q, img.At(220 + x, y))) ++differing;
      if (Near(q, kWhite)) ++lit;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 50);
}

// ---- Input and log --------------------------------------------------------------

void PushKey(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

TEST_F(Platform2D, KeysHaveEdgesHoldsAndRepeats) {
  BeginDrawing();
  EndDrawing();  // drain whatever the window produced
  PushKey(SDL_SCANCODE_W, true);
  BeginDrawing();
  EndDrawing();
  EXPECT_TRUE(IsKeyPressed(KEY_W));
  EXPECT_TRUE(IsKeyPressedRepeat(KEY_W));
  EXPECT_TRUE(IsKeyDown(KEY_W));
  EXPECT_FALSE(IsKeyReleased(KEY_W));

  PushKey(SDL_SCANCODE_W, true, true);  // auto-repeat while held
  BeginDrawing();
  EndDrawing();
  EXPECT_FALSE(IsKeyPressed(KEY_W));
  EXPECT_TRUE(IsKeyPressedRepeat(KEY_W));
  EXPECT_TRUE(IsKeyDown(KEY_W));

  PushKey(SDL_SCANCODE_W, false);
  BeginDrawing();
  EndDrawing();
  EXPECT_FALSE(IsKeyDown(KEY_W));
  EXPECT_TRUE(IsKeyReleased(KEY_W));
  BeginDrawing();
  EndDrawing();
  EXPECT_FALSE(IsKeyReleased(KEY_W));
  EXPECT_FALSE(IsKeyDown(-1));
  EXPECT_FALSE(IsKeyPressed(100000));
}

TEST_F(Platform2D, TypedCharactersQueueAsCodePoints) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "a\xC5\x9F\xC4\xB0");  // a ş İ
  SDL_PushEvent(&e);
  BeginDrawing();
  EndDrawing();
  EXPECT_EQ(GetCharPressed(), 'a');
  EXPECT_EQ(GetCharPressed(), 0x15F);
  EXPECT_EQ(GetCharPressed(), 0x130);
  EXPECT_EQ(GetCharPressed(), 0);
}

TEST_F(Platform2D, MouseButtonsWheelAndMotion) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.state = SDL_PRESSED;
  e.button.x = 30, e.button.y = 40;
  SDL_PushEvent(&e);
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = 35, m.motion.y = 38, m.motion.xrel = 5, m.motion.yrel = -2;
  SDL_PushEvent(&m);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.y = 1;
  w.wheel.preciseY = 1.0f;
  SDL_PushEvent(&w);
  BeginDrawing();
  EndDrawing();
  EXPECT_TRUE(IsMouseButtonPressed(MOUSE_BUTTON_RIGHT));
  EXPECT_TRUE(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
  EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_LEFT));
  EXPECT_FLOAT_EQ(GetMousePosition().x, 35);
  EXPECT_FLOAT_EQ(GetMouseDelta().x, 5);
  EXPECT_FLOAT_EQ(GetMouseDelta().y, -2);
  EXPECT_FLOAT_EQ(GetMouseWheelMove(), 1);

  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
  BeginDrawing();
  EndDrawing();
  EXPECT_FALSE(IsMouseButtonDown(MOUSE_BUTTON_RIGHT));
  EXPECT_TRUE(IsMouseButtonReleased(MOUSE_BUTTON_RIGHT));
  EXPECT_FLOAT_EQ(GetMouseDelta().x, 0);
  EXPECT_FLOAT_EQ(GetMouseWheelMove(), 0);
}

TEST_F(Platform2D, ExitKeyIsOffUntilSetAndFrameClockRuns) {
  PushKey(SDL_SCANCODE_ESCAPE, true);
  BeginDrawing();
  EndDrawing();
  EXPECT_FALSE(WindowShouldClose());
  PushKey(SDL_SCANCODE_ESCAPE, false);
  BeginDrawing();
  EndDrawing();
  EXPECT_GT(GetFrameTime(), 0.0f);
  EXPECT_GT(GetTime(), 0.0);
}

std::vector<std::string> g_lines;
std::vector<int> g_levels;

void Capture(int level, const char* format, va_list args) {
  char buf[256];
  std::vsnprintf(buf, sizeof buf, format, args);
  g_lines.push_back(buf);
  g_levels.push_back(level);
}

TEST_F(Platform2D, LogGoesThroughTheCallbackAboveTheLevel) {
  g_lines.clear();
  g_levels.clear();
  SetTraceLogCallback(Capture);
  SetTraceLogLevel(LOG_WARNING);
  TraceLog(LOG_INFO, "hidden %d", 1);
  TraceLog(LOG_WARNING, "Kestrune: %s %d", "shown", 2);
  TraceLog(LOG_ERROR, "error");
  SetTraceLogLevel(LOG_INFO);
  SetTraceLogCallback(nullptr);
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], "Kestrune: shown 2");
  EXPECT_EQ(g_levels[0], LOG_WARNING);
  EXPECT_EQ(g_levels[1], LOG_ERROR);
}

}  // namespace
