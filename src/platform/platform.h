// Kestrune platform layer: window, input, time, log, screenshots and 2D drawing over SDL2
// and OpenGL 3.3 core. The names follow the drawing vocabulary the rest of the game is
// written in; everything here is implemented by the game itself.
#pragma once
#include <cstdarg>
#include <cstdint>

struct Color {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};
struct Vector2 {
  float x = 0, y = 0;
};
struct Vector3 {
  float x = 0, y = 0, z = 0;
};
struct Rectangle {
  float x = 0, y = 0, width = 0, height = 0;
};
// 4x4 matrix, column-major: m[12], m[13], m[14] hold the translation.
struct Matrix {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kBlank{0, 0, 0, 0};

// ---- Window and frame -------------------------------------------------------------
enum WindowFlag : unsigned {
  FLAG_VSYNC_HINT = 1u << 0,
  FLAG_WINDOW_RESIZABLE = 1u << 1,
  FLAG_MSAA_4X_HINT = 1u << 2,
  FLAG_WINDOW_HIDDEN = 1u << 3,
};
void SetConfigFlags(unsigned flags);
// Opens the window and its GL context; false (and a logged reason) when that fails.
bool InitWindow(int width, int height, const char* title);
void CloseWindow();
bool IsWindowReady();
// True once the user asked the window to close.
bool WindowShouldClose();
void SetWindowMinSize(int width, int height);
// Key that makes WindowShouldClose() true; 0 disables it (the default here).
void SetExitKey(int key);
void ToggleBorderlessWindowed();
bool IsWindowFullscreen();
int GetScreenWidth();
int GetScreenHeight();
int GetRenderWidth();
int GetRenderHeight();
void BeginDrawing();
// Flushes the batch, swaps, then polls input for the next frame.
void EndDrawing();
// Length of the last frame in seconds.
float GetFrameTime();
// Seconds since the window opened (0 before).
double GetTime();
// GL_RENDERER of the context, "" without one.
const char* GetGLRenderer();
// Saves the current back buffer as a PNG (upright, alpha 255); false on failure. Call it
// after drawing and before EndDrawing (the swap leaves the back buffer undefined).
bool TakeScreenshot(const char* path);

// ---- Input ------------------------------------------------------------------------
// Key codes are SDL scancodes.
enum KeyCode : int {
  KEY_NULL = 0,
  KEY_A = 4, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L,
  KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y,
  KEY_Z,
  KEY_ONE = 30, KEY_TWO, KEY_THREE, KEY_FOUR, KEY_FIVE, KEY_SIX, KEY_SEVEN, KEY_EIGHT,
  KEY_NINE, KEY_ZERO,
  KEY_ENTER = 40, KEY_ESCAPE = 41, KEY_BACKSPACE = 42, KEY_TAB = 43, KEY_SPACE = 44,
  KEY_F1 = 58, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10,
  KEY_F11, KEY_F12,
  KEY_HOME = 74, KEY_PAGE_UP = 75, KEY_DELETE = 76, KEY_END = 77, KEY_PAGE_DOWN = 78,
  KEY_RIGHT = 79, KEY_LEFT = 80, KEY_DOWN = 81, KEY_UP = 82,
  KEY_LEFT_CONTROL = 224, KEY_LEFT_SHIFT = 225, KEY_LEFT_ALT = 226,
  KEY_RIGHT_CONTROL = 228, KEY_RIGHT_SHIFT = 229, KEY_RIGHT_ALT = 230,
};
enum MouseButton : int { MOUSE_BUTTON_LEFT = 0, MOUSE_BUTTON_RIGHT = 1, MOUSE_BUTTON_MIDDLE = 2 };

bool IsKeyPressed(int key);        // went down this frame
bool IsKeyPressedRepeat(int key);  // went down or auto-repeated this frame
bool IsKeyDown(int key);
bool IsKeyReleased(int key);
// Next typed character (a Unicode code point) from this frame's queue; 0 when empty.
// The queue holds at most 64 characters per frame.
int GetCharPressed();
Vector2 GetMousePosition();
Vector2 GetMouseDelta();
float GetMouseWheelMove();
bool IsMouseButtonDown(int button);
bool IsMouseButtonPressed(int button);
bool IsMouseButtonReleased(int button);
// Captures the mouse (relative motion, hidden cursor) or releases it.
void DisableCursor();
void EnableCursor();
bool IsCursorHidden();

// ---- Log --------------------------------------------------------------------------
enum TraceLogLevel : int {
  LOG_ALL = 0, LOG_TRACE, LOG_DEBUG, LOG_INFO, LOG_WARNING, LOG_ERROR, LOG_FATAL, LOG_NONE
};
// Before a callback is set, lines at or above the level go to stderr. The default level
// is LOG_INFO.
using TraceLogCallback = void (*)(int level, const char* format, va_list args);
void SetTraceLogCallback(TraceLogCallback callback);
void SetTraceLogLevel(int level);
// The one entry point for log lines, the layer's and the game's own.
void TraceLog(int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// ---- 2D drawing (one batch in drawing order; top-left origin) ---------------------
enum BlendMode : int { BLEND_ALPHA = 0, BLEND_ADDITIVE = 1 };

// Clears colour and depth (to 1) inside the current scissor rectangle, if any.
void ClearBackground(Color color);
void DrawRectangle(int x, int y, int width, int height, Color color);
void DrawRectangleRec(Rectangle rec, Color color);
void DrawRectangleLinesEx(Rectangle rec, float thick, Color color);
// Rotation in degrees about origin (relative to the rectangle's corner); the origin point
// is placed at (rec.x, rec.y).
void DrawRectanglePro(Rectangle rec, Vector2 origin, float rotation, Color color);
void DrawRectangleGradientV(int x, int y, int width, int height, Color top, Color bottom);
void DrawRectangleGradientH(int x, int y, int width, int height, Color left, Color right);
// Roundness is the fraction of the shorter side used as corner diameter (0..1).
void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color);
// The outline lies outside the rectangle, `thick` pixels wide. Segments below 1 pick a
// count from the corner radius.
void DrawRectangleRoundedLinesEx(Rectangle rec, float roundness, int segments, float thick,
                                 Color color);
void DrawLineEx(Vector2 a, Vector2 b, float thick, Color color);
void DrawCircleV(Vector2 center, float radius, Color color);
void DrawCircleLinesV(Vector2 center, float radius, Color color);
// Angles in degrees, 0 along +x, growing clockwise on screen.
void DrawRing(Vector2 center, float inner, float outer, float startAngle, float endAngle,
              int segments, Color color);
void DrawTriangle(Vector2 a, Vector2 b, Vector2 c, Color color);
// Nested scissor rectangles intersect; End pops one. Screen pixels, top-left origin.
void BeginScissorMode(int x, int y, int width, int height);
void EndScissorMode();
void BeginBlendMode(int mode);
void EndBlendMode();
Color Fade(Color color, float alpha);

// ---- Text with the built-in bitmap font (ASCII 32..126) ---------------------------
// The built-in font is 5x7 pixel letters (with descenders) on a grid of 10 rows per
// font size: a glyph advances fontSize/2 plus the spacing. DrawText and MeasureText use
// the spacing fontSize/10. Text is UTF-8; a code point the font lacks draws '?', and
// '\n' starts a new line (line height 1.2 x size). Measurement gives the widest line.
struct Font {
  int id = 0;  // 0 is the built-in font
};
Font GetFontDefault();
void DrawText(const char* text, int x, int y, int fontSize, Color color);
int MeasureText(const char* text, int fontSize);
void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing,
                Color tint);
Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing);
