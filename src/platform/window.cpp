// Kestrune platform layer: the window and its GL context, the frame clock, keyboard and
// mouse input, the log and PNG screenshots.
#include <SDL.h>
#include <stb_image_write.h>
#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/internal.h"

namespace {

constexpr int kKeyCount = 512;
constexpr int kCharQueue = 64;
constexpr int kButtons = 3;

struct InputState {
  bool down[kKeyCount] = {};
  bool pressed[kKeyCount] = {};
  bool repeated[kKeyCount] = {};
  bool released[kKeyCount] = {};
  int chars[kCharQueue] = {};
  int charHead = 0, charCount = 0;
  Vector2 mouse;
  Vector2 mouseDelta;
  float wheel = 0;
  bool buttonDown[kButtons] = {};
  bool buttonPressed[kButtons] = {};
  bool buttonReleased[kButtons] = {};
};

unsigned g_flags = 0;
SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
bool g_shouldClose = false;
int g_exitKey = KEY_NULL;
bool g_cursorHidden = false;
bool g_msaa = false;
InputState g_in;

uint64_t g_startCounter = 0;
uint64_t g_lastFrameCounter = 0;
float g_frameTime = 0;
char g_renderer[256] = "";
bool g_inFrame = false;

// A single-sample copy of the last frame, for screenshots taken between frames.
struct FrameCopy {
  GLuint fbo = 0, rb = 0;
  int w = 0, h = 0;
  bool valid = false;
};
FrameCopy g_frameCopy;
// Every frame is copied before the swap once the game has taken a picture between frames
// (recording takes many); the copy costs a blit per frame, so it is off until then.
bool g_keepFrames = false;

TraceLogCallback g_logCallback = nullptr;
int g_logLevel = LOG_INFO;

double CounterSeconds(uint64_t from, uint64_t to) {
  return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Appends the code points of a UTF-8 text event; invalid bytes are skipped.
void QueueText(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int cp = 0, extra = 0;
    if (*p < 0x80) {
      cp = *p;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F, extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F, extra = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      cp = *p & 0x07, extra = 3;
    } else {
      ++p;
      continue;
    }
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) {  // stops at the terminator too
        ok = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    if (!ok) continue;
    if (g_in.charCount < kCharQueue) {
      g_in.chars[(g_in.charHead + g_in.charCount) % kCharQueue] = cp;
      ++g_in.charCount;
    }
  }
}

int ButtonIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MOUSE_BUTTON_LEFT;
    case SDL_BUTTON_RIGHT: return MOUSE_BUTTON_RIGHT;
    case SDL_BUTTON_MIDDLE: return MOUSE_BUTTON_MIDDLE;
    default: return -1;
  }
}

// Starts a new input frame: per-frame edges and the character queue are cleared, then
// every pending event is applied.
void PollInput() {
  std::memset(g_in.pressed, 0, sizeof g_in.pressed);
  std::memset(g_in.repeated, 0, sizeof g_in.repeated);
  std::memset(g_in.released, 0, sizeof g_in.released);
  std::memset(g_in.buttonPressed, 0, sizeof g_in.buttonPressed);
  std::memset(g_in.buttonReleased, 0, sizeof g_in.buttonReleased);
  g_in.charHead = g_in.charCount = 0;
  g_in.mouseDelta = {};
  g_in.wheel = 0;

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        g_shouldClose = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) g_shouldClose = true;
        break;
      case SDL_KEYDOWN: {
        int k = e.key.keysym.scancode;
        if (k <= 0 || k >= kKeyCount) break;
        if (!e.key.repeat) {
          g_in.pressed[k] = true;
          if (g_exitKey != KEY_NULL && k == g_exitKey) g_shouldClose = true;
        }
        g_in.repeated[k] = true;
        g_in.down[k] = true;
        break;
      }
      case SDL_KEYUP: {
        int k = e.key.keysym.scancode;
        if (k <= 0 || k >= kKeyCount) break;
        g_in.down[k] = false;
        g_in.released[k] = true;
        break;
      }
      case SDL_TEXTINPUT:
        QueueText(e.text.text);
        break;
      case SDL_MOUSEMOTION:
        g_in.mouse = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
        g_in.mouseDelta.x += static_cast<float>(e.motion.xrel);
        g_in.mouseDelta.y += static_cast<float>(e.motion.yrel);
        break;
      case SDL_MOUSEWHEEL: {
        float y = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        g_in.wheel += y;
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = ButtonIndex(e.button.button);
        if (b < 0) break;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (down && !g_in.buttonDown[b]) g_in.buttonPressed[b] = true;
        if (!down && g_in.buttonDown[b]) g_in.buttonReleased[b] = true;
        g_in.buttonDown[b] = down;
        g_in.mouse = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        break;
      }
      default:
        break;
    }
  }
}

// Mesa unloads its driver when the window closes. Holding one more reference keeps it
// mapped until the process ends, so the leak checker of the sanitizer build can still
// name (and suppress) what the driver keeps at exit, and a reopened window loads faster.
void PinGLDriver() {
#if defined(__linux__)
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/")) {
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
        }
        return 0;
      },
      nullptr);
#endif
}

bool ValidKey(int key) { return key > 0 && key < kKeyCount; }
bool ValidButton(int b) { return b >= 0 && b < kButtons; }

// Resolves the window's back buffer (multisampled or not) into the single-sample frame
// copy, (re)made to the framebuffer's size.
bool ResolveBackBuffer() {
  int w, h;
  plat::RenderSize(&w, &h);
  if (w <= 0 || h <= 0) return false;
  if (!g_frameCopy.fbo || g_frameCopy.w != w || g_frameCopy.h != h) {
    if (!g_frameCopy.fbo) {
      glGenFramebuffers(1, &g_frameCopy.fbo);
      glGenRenderbuffers(1, &g_frameCopy.rb);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, g_frameCopy.rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, g_frameCopy.fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              g_frameCopy.rb);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_frameCopy.w = w;
    g_frameCopy.h = h;
  }
  // A multisampled back buffer reads back unresolved: the blit resolves it.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_frameCopy.fbo);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  g_frameCopy.valid = true;
  return true;
}

void ReleaseFrameCopy() {
  if (g_frameCopy.rb) glDeleteRenderbuffers(1, &g_frameCopy.rb);
  if (g_frameCopy.fbo) glDeleteFramebuffers(1, &g_frameCopy.fbo);
  g_frameCopy = FrameCopy{};
}

}  // namespace

namespace plat {

bool HasContext() { return g_context != nullptr; }

void ScreenSize(int* w, int* h) {
  *w = *h = 0;
  if (g_window) SDL_GetWindowSize(g_window, w, h);
}

void RenderSize(int* w, int* h) {
  *w = *h = 0;
  if (g_window) SDL_GL_GetDrawableSize(g_window, w, h);
}

}  // namespace plat

// ---- Window and frame -------------------------------------------------------------

void SetConfigFlags(unsigned flags) { g_flags = flags; }

bool InitWindow(int width, int height, const char* title) {
  if (g_window) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    TraceLog(LOG_ERROR, "PLATFORM: video init failed: %s", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  g_msaa = (g_flags & FLAG_MSAA_4X_HINT) != 0;
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, g_msaa ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, g_msaa ? 4 : 0);

  Uint32 wflags = SDL_WINDOW_OPENGL;
  if (g_flags & FLAG_WINDOW_RESIZABLE) wflags |= SDL_WINDOW_RESIZABLE;
  wflags |= (g_flags & FLAG_WINDOW_HIDDEN) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  g_window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, width, height, wflags);
  if (!g_window && g_msaa) {
    // Some drivers refuse a multisampled visual; a plain one is better than none.
    TraceLog(LOG_WARNING, "PLATFORM: no 4x MSAA window (%s), trying without", SDL_GetError());
    g_msaa = false;
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    g_window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, width, height, wflags);
  }
  if (!g_window) {
    TraceLog(LOG_ERROR, "PLATFORM: window creation failed: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  g_context = SDL_GL_CreateContext(g_window);
  if (!g_context) {
    TraceLog(LOG_ERROR, "PLATFORM: GL 3.3 core context failed: %s", SDL_GetError());
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_MakeCurrent(g_window, g_context);
  const char* missing = nullptr;
  if (!plat::GlLoadFunctions(&missing)) {
    TraceLog(LOG_ERROR, "PLATFORM: the GL driver lacks %s", missing);
    SDL_GL_DeleteContext(g_context);
    g_context = nullptr;
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  PinGLDriver();
  // The clock starts with the window, before the first log line about it.
  g_startCounter = SDL_GetPerformanceCounter();
  SDL_GL_SetSwapInterval((g_flags & FLAG_VSYNC_HINT) ? 1 : 0);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::snprintf(g_renderer, sizeof g_renderer, "%s", renderer ? renderer : "");
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  TraceLog(LOG_INFO, "PLATFORM: GL %s on %s", version ? version : "?", g_renderer);
  if (g_msaa) glEnable(GL_MULTISAMPLE);

  if (!plat::DefaultFontInit() || !plat::BatchInit()) {
    TraceLog(LOG_ERROR, "PLATFORM: drawing setup failed");
    CloseWindow();
    return false;
  }
  SDL_StartTextInput();
  g_in = InputState{};
  g_shouldClose = false;
  g_inFrame = false;
  g_keepFrames = false;
  g_lastFrameCounter = SDL_GetPerformanceCounter();
  g_frameTime = 0;
  PollInput();
  return true;
}

void CloseWindow() {
  if (!g_window) return;
  if (g_context) {
    ReleaseFrameCopy();
    plat::FontsShutdown();
    plat::GpuShutdown();
    plat::BatchShutdown();
    plat::DefaultFontShutdown();
    SDL_GL_DeleteContext(g_context);
    g_context = nullptr;
  }
  SDL_StopTextInput();
  SDL_SetRelativeMouseMode(SDL_FALSE);
  g_cursorHidden = false;
  SDL_DestroyWindow(g_window);
  g_window = nullptr;
  g_renderer[0] = 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool IsWindowReady() { return g_window != nullptr && g_context != nullptr; }
bool WindowShouldClose() { return g_shouldClose; }

void SetWindowMinSize(int width, int height) {
  if (g_window) SDL_SetWindowMinimumSize(g_window, width, height);
}

void SetExitKey(int key) { g_exitKey = key; }

void ToggleBorderlessWindowed() {
  if (!g_window) return;
  bool full = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(g_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool IsWindowFullscreen() {
  return g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

int GetScreenWidth() {
  int w, h;
  plat::ScreenSize(&w, &h);
  return w;
}
int GetScreenHeight() {
  int w, h;
  plat::ScreenSize(&w, &h);
  return h;
}
int GetRenderWidth() {
  int w, h;
  plat::RenderSize(&w, &h);
  return w;
}
int GetRenderHeight() {
  int w, h;
  plat::RenderSize(&w, &h);
  return h;
}

void BeginDrawing() {
  if (!g_context) return;
  g_inFrame = true;
  g_frameCopy.valid = false;
  plat::BatchBeginFrame();
}

void EndDrawing() {
  if (!g_context) return;
  plat::BatchFlush();
  if (g_keepFrames) {
    ResolveBackBuffer();
  } else {
    g_frameCopy.valid = false;  // a copy taken mid-frame is not the frame shown
  }
  g_inFrame = false;
  SDL_GL_SwapWindow(g_window);
  uint64_t now = SDL_GetPerformanceCounter();
  g_frameTime = static_cast<float>(CounterSeconds(g_lastFrameCounter, now));
  g_lastFrameCounter = now;
  PollInput();
}

float GetFrameTime() { return g_frameTime; }

double GetTime() {
  if (!g_window) return 0;
  return CounterSeconds(g_startCounter, SDL_GetPerformanceCounter());
}

const char* GetGLRenderer() { return g_renderer; }

const char* GetApplicationDirectory() {
  static char dir[1024] = "";
  static bool asked = false;
  if (!asked) {
    asked = true;
    if (char* base = SDL_GetBasePath()) {
      if (std::strlen(base) < sizeof dir) {
        std::snprintf(dir, sizeof dir, "%s", base);
        for (char* c = dir; *c; ++c)
          if (*c == '\\') *c = '/';
      }
      SDL_free(base);
    }
  }
  return dir;
}

bool TakeScreenshot(const char* path) {
  if (!g_context || !path) return false;
  // Inside a frame the back buffer is read as drawn so far. Between frames (after
  // EndDrawing) the swap has left the back buffer undefined by the book, so the copy of
  // the frame just shown is read when one was kept; the first such picture reads the back
  // buffer as the swap left it (intact where swapping copies, as under X and on most
  // desktop drivers) and turns on the copy for every later frame.
  if (g_inFrame) {
    plat::BatchFlush();
    if (!ResolveBackBuffer()) return false;
  } else if (!g_frameCopy.valid) {
    if (!ResolveBackBuffer()) return false;
    g_keepFrames = true;
  }
  int w = g_frameCopy.w, h = g_frameCopy.h;
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g_frameCopy.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);

  // GL rows run bottom-up; the PNG is written top-down with opaque alpha.
  std::vector<unsigned char> upright(pixels.size());
  size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    std::memcpy(&upright[row * y], &pixels[row * (h - 1 - y)], row);
  }
  for (size_t i = 3; i < upright.size(); i += 4) upright[i] = 255;
  // Encoded in memory and written through the file layer, so the path is UTF-8 everywhere.
  std::vector<unsigned char> png;
  auto append = [](void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(ctx);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
  };
  bool written = stbi_write_png_to_func(append, &png, w, h, 4, upright.data(), static_cast<int>(row)) != 0;
  FILE* f = written ? FileOpen(path, "wb") : nullptr;
  written = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
  if (f) written = std::fclose(f) == 0 && written;
  if (!written) {
    TraceLog(LOG_WARNING, "PLATFORM: screenshot could not be written to %s", path);
    return false;
  }
  TraceLog(LOG_INFO, "PLATFORM: screenshot saved to %s", path);
  return true;
}

// ---- Input ------------------------------------------------------------------------

bool IsKeyPressed(int key) { return ValidKey(key) && g_in.pressed[key]; }
bool IsKeyPressedRepeat(int key) { return ValidKey(key) && g_in.repeated[key]; }
bool IsKeyDown(int key) { return ValidKey(key) && g_in.down[key]; }
bool IsKeyReleased(int key) { return ValidKey(key) && g_in.released[key]; }

int GetCharPressed() {
  if (g_in.charCount == 0) return 0;
  int c = g_in.chars[g_in.charHead];
  g_in.charHead = (g_in.charHead + 1) % kCharQueue;
  --g_in.charCount;
  return c;
}

Vector2 GetMousePosition() { return g_in.mouse; }
Vector2 GetMouseDelta() { return g_in.mouseDelta; }
float GetMouseWheelMove() { return g_in.wheel; }
bool IsMouseButtonDown(int button) { return ValidButton(button) && g_in.buttonDown[button]; }
bool IsMouseButtonPressed(int button) {
  return ValidButton(button) && g_in.buttonPressed[button];
}
bool IsMouseButtonReleased(int button) {
  return ValidButton(button) && g_in.buttonReleased[button];
}

void DisableCursor() {
  if (!g_window) return;
  if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
    // Without relative mode (some X servers) the cursor is at least hidden and kept in.
    SDL_SetWindowGrab(g_window, SDL_TRUE);
    SDL_ShowCursor(SDL_DISABLE);
  }
  g_cursorHidden = true;
}

void EnableCursor() {
  if (!g_window) return;
  SDL_SetRelativeMouseMode(SDL_FALSE);
  SDL_SetWindowGrab(g_window, SDL_FALSE);
  SDL_ShowCursor(SDL_ENABLE);
  g_cursorHidden = false;
}

bool IsCursorHidden() { return g_cursorHidden; }

// ---- Log --------------------------------------------------------------------------

void SetTraceLogCallback(TraceLogCallback callback) { g_logCallback = callback; }
void SetTraceLogLevel(int level) { g_logLevel = level; }

void TraceLog(int level, const char* format, ...) {
  if (level < g_logLevel || !format) return;
  va_list args;
  va_start(args, format);
  if (g_logCallback) {
    g_logCallback(level, format, args);
  } else {
    static const char* const kNames[] = {"ALL",     "TRACE", "DEBUG", "INFO",
                                         "WARNING", "ERROR", "FATAL", "NONE"};
    const char* name = (level >= 0 && level <= LOG_NONE) ? kNames[level] : "LOG";
    std::fprintf(stderr, "%s: ", name);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
  }
  va_end(args);
}
