// Scripted mouse and keyboard for tests of the UI: the events go into SDL's queue and
// reach the widgets through the platform layer's own polling, as a player's input does.
// Events queued before RunUiFrame are seen by the widgets of that frame.
#pragma once
#include <SDL.h>

#include <cstdio>

#include "platform/platform.h"
#include "ui/ui.h"

// The X server's own pointer is put there too: otherwise a late motion or enter event from
// the display (a loaded machine delivers them whenever it gets to it) moves the UI's pointer
// back to wherever the real one rests.
inline void ScriptMouseMove(float x, float y) {
  if (SDL_Window* win = SDL_GL_GetCurrentWindow()) SDL_WarpMouseInWindow(win, static_cast<int>(x), static_cast<int>(y));
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Sint32>(x);
  e.motion.y = static_cast<Sint32>(y);
  SDL_PushEvent(&e);
}

// The left button going down or up at (x, y).
inline void ScriptMouseButton(bool down, float x, float y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = static_cast<Sint32>(x);
  e.button.y = static_cast<Sint32>(y);
  SDL_PushEvent(&e);
}

// Typed text (UTF-8, at most 31 bytes per call), as the system's text input sends it.
inline void ScriptText(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
  SDL_PushEvent(&e);
}

// A key going down (optionally as an auto-repeat) or up; `key` is a KeyCode.
inline void ScriptKey(int key, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(key);
  e.key.repeat = repeat ? 1 : 0;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

// Polls what was queued, then starts a UI frame and a drawing frame on a cleared
// background. The caller draws and ends the frame (EndDrawing, or a screenshot).
inline void BeginUiFrame(float dt = 1.0f / 60, Color background = {10, 20, 30, 255}) {
  BeginDrawing();
  EndDrawing();
  UiBeginFrame(dt);
  BeginDrawing();
  ClearBackground(background);
}

// One whole frame of widgets drawn by `draw`.
template <class F>
void RunUiFrame(F&& draw, float dt = 1.0f / 60) {
  BeginUiFrame(dt);
  draw();
  EndDrawing();
}
