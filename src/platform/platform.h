// Kestrune platform layer over SDL2, OpenGL 3.3 core, FreeType and stb: window, input, time, log,
// screenshots, 2D drawing, text (built-in pixel font and TrueType), 3D immediate drawing,
// GPU resources (shaders, meshes, textures, a depth-only framebuffer) and sound. The
// names follow the drawing vocabulary the rest of the game is written in; everything
// here is implemented by the game itself. Everything runs on the main thread except the
// sound mixer, which the layer guards itself.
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
struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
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
// Folder of the running executable with a trailing '/', "" when it cannot be told.
const char* GetApplicationDirectory();
// Saves the picture as a PNG (upright, alpha 255); false on failure. Inside a frame it
// saves what is drawn so far; after EndDrawing it saves the frame just shown (exact from
// the second such call on: the layer then keeps a copy of every frame).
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
// MinGW checks formats against msvcrt's dialect unless told they are C99's (gnu_printf), as
// they are with __USE_MINGW_ANSI_STDIO.
void TraceLog(int level, const char* format, ...)
#if defined(__MINGW32__)
    __attribute__((format(gnu_printf, 2, 3)))
#elif defined(__GNUC__)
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
  int baseSize = 10;     // pixel height the glyphs were made at
  int glyphCount = 95;   // glyphs held (the built-in font: ASCII 32..126)
  unsigned texture = 0;  // GL texture of the glyph atlas (0 for the built-in font)
};
Font GetFontDefault();
void DrawText(const char* text, int x, int y, int fontSize, Color color);
int MeasureText(const char* text, int fontSize);
void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing,
                Color tint);
Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing);

// Loads a TrueType file for the listed code points into one atlas, `baseSize` pixels
// high. Returns the built-in font (id 0) when the file is missing, damaged or holds none
// of them; a code point the file lacks is left out and draws as '?'. The atlas is
// filtered bilinearly.
Font LoadFontEx(const char* path, int baseSize, const int* codepoints, int count);
// A loaded font with glyphs (not the built-in one).
bool IsFontValid(Font font);
// Releases a loaded font; the built-in font is never released.
void UnloadFont(Font font);

// ---- 3D immediate drawing (same batch, in drawing order) -------------------------
// Right-handed, y up. In 3D mode the depth test (LEQUAL) and back-face culling are on
// (counter-clockwise faces are front faces); EndMode3D returns to 2D with both off.
enum CameraProjection : int { CAMERA_PERSPECTIVE = 0, CAMERA_ORTHOGRAPHIC = 1 };
struct Camera3D {
  Vector3 position;
  Vector3 target;
  Vector3 up{0, 1, 0};
  float fovy = 45;  // perspective: vertical field of view in degrees; orthographic: view height
  int projection = CAMERA_PERSPECTIVE;
};
// Projection from the current viewport's aspect and the current clip planes, look-at view.
void BeginMode3D(Camera3D camera);
void EndMode3D();
// Near and far clip planes of later BeginMode3D calls (default 0.05 and 1000).
void SetClipPlanes(double nearPlane, double farPlane);
double GetClipPlaneNear();
double GetClipPlaneFar();
// The matrices in use now: in 3D mode the camera's projection and view.
Matrix GetMatrixProjection();
Matrix GetMatrixModelview();
// Restricts drawing to a rectangle in screen pixels (top-left origin); the layer scales
// it to framebuffer pixels. ResetViewport returns to the whole window.
void SetViewport(int x, int y, int width, int height);
void ResetViewport();
// Draws everything batched so far (before raw state changes or reading matrices' effect).
void DrawFlush();
void EnableBackfaceCulling();
void DisableBackfaceCulling();
void EnableDepthMask();
void DisableDepthMask();
void EnableDepthTest();
void DisableDepthTest();
void DrawSphere(Vector3 center, float radius, Color color);  // 12 rings, 16 slices
void DrawSphereEx(Vector3 center, float radius, int rings, int slices, Color color);
// Axis-aligned box centred on `position`.
void DrawCube(Vector3 position, float width, float height, float length, Color color);
// A cylinder (or cone) from `start` to `end` with `sides` faces (at least 3), capped.
void DrawCylinderEx(Vector3 start, Vector3 end, float startRadius, float endRadius, int sides,
                    Color color);
void DrawLine3D(Vector3 a, Vector3 b, Color color);
// One triangle; counter-clockwise (seen from the front) survives back-face culling.
void DrawTriangle3D(Vector3 a, Vector3 b, Vector3 c, Color color);
// Screen pixel of a world point seen by `camera` over the whole window (current clip
// planes). A point behind the camera gives (-100000, -100000).
Vector2 GetWorldToScreen(Vector3 position, Camera3D camera);
// The same for a drawing area of width x height pixels (e.g. a viewport), relative to its
// top-left corner.
Vector2 GetWorldToScreenEx(Vector3 position, Camera3D camera, int width, int height);

// ---- GPU resources ----------------------------------------------------------------
// Programs get the vertex position at attribute 0 ("vertexPosition", vec3) and the vertex
// colour at attribute 3 ("vertexColor", vec4 from normalised bytes). DrawMesh supplies
// the uniforms "mvp" and "matModel".
struct Shader {
  unsigned id = 0;  // 0: not usable
  int locMvp = -1, locModel = -1;
};
// Compiles and links; on failure returns id 0 and logs the compiler's message.
Shader LoadShaderFromMemory(const char* vertexSource, const char* fragmentSource);
bool IsShaderValid(Shader shader);
void UnloadShader(Shader shader);
// -1 when the program has no such active uniform.
int GetShaderLocation(Shader shader, const char* uniformName);
// The setters do nothing for an invalid program or a location below 0.
void SetShaderFloat(Shader shader, int loc, float value);
void SetShaderInt(Shader shader, int loc, int value);  // also for sampler units
void SetShaderVec3(Shader shader, int loc, Vector3 value);
void SetShaderVec4(Shader shader, int loc, Vector4 value);
void SetShaderVec3Array(Shader shader, int loc, const Vector3* values, int count);
void SetShaderVec4Array(Shader shader, int loc, const Vector4* values, int count);
void SetShaderMatrix(Shader shader, int loc, const Matrix& value);

// A static triangle list in GPU memory; the caller's arrays may be freed after upload.
struct Mesh {
  unsigned vao = 0, positions = 0, colors = 0;
  int vertexCount = 0;
};
// positions: 3 floats per vertex; colors: 4 bytes per vertex or null for white.
// Returns an empty mesh (vao 0) for no vertices.
Mesh UploadMesh(const float* positions, const uint8_t* colors, int vertexCount);
// A white sphere around the origin (counter-clockwise outside).
Mesh GenMeshSphere(float radius, int rings, int slices);
bool IsMeshValid(const Mesh& mesh);
void UnloadMesh(Mesh mesh);
// Draws with the program, the current projection x modelview and the model matrix.
void DrawMesh(const Mesh& mesh, Shader shader, const Matrix& transform);

struct Texture {
  unsigned id = 0;
  int width = 0, height = 0;
};
// RGBA8 pixels, rows top to bottom; bilinear filtering, repeat wrapping, one level.
Texture LoadTextureRGBA(const uint8_t* pixels, int width, int height);
void UnloadTexture(Texture texture);
// Binds to texture unit `unit` (0..15) and leaves unit 0 active.
void BindTexture(Texture texture, int unit);

// A framebuffer with only a depth texture (no colour), e.g. for a shadow map.
struct DepthTarget {
  unsigned fbo = 0;  // 0: not usable
  Texture depth;     // sampleable, nearest filtering, clamped
};
// Logs a warning and returns fbo 0 when the framebuffer is incomplete.
DepthTarget LoadDepthTarget(int width, int height);
void UnloadDepthTarget(DepthTarget target);
// Draws into the target with its own viewport (2D matrices sized to it); End returns to
// the window and its viewport.
void BeginDepthTarget(DepthTarget target);
void EndDepthTarget();

// ---- Sound ------------------------------------------------------------------------
// Stereo 44100 Hz output mixed by the layer. Without a device every call still works
// and nothing is heard.
bool InitAudioDevice();
void CloseAudioDevice();
bool IsAudioDeviceReady();
// Multiplies the whole mix (default 1).
void SetMasterVolume(float volume);
// A voice over mono 16-bit 44100 Hz samples. Aliases share the samples of their source
// and are voices of their own.
struct Sound {
  int voice = -1;  // -1: not loaded
  int frameCount = 0;
};
Sound LoadSoundFromSamples(const int16_t* samples, int count);
Sound LoadSoundAlias(Sound source);
void UnloadSound(Sound sound);
void UnloadSoundAlias(Sound alias);
// Starts from the beginning, also when the voice is still playing.
void PlaySound(Sound sound);
void StopSound(Sound sound);
bool IsSoundPlaying(Sound sound);
// Linear gain; values above 1 amplify (the mix is clipped at the output).
void SetSoundVolume(Sound sound, float volume);
// 0 left, 0.5 centre (full level in both ears), 1 right.
void SetSoundPan(Sound sound, float pan);
// Mixes `frames` stereo frames (left, right interleaved) of every playing voice into
// `out` and advances them; the device calls it, tests may call it without a device.
void MixAudioFrames(int16_t* out, int frames);
