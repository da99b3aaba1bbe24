// Kestrune platform layer: fetching the OpenGL entry points on Windows (see glload.h).
#include "platform/glload.h"

#ifdef _WIN32
#include <SDL.h>

#define KES_GL_DEFINE(type, name) type kes_##name = nullptr;
KES_GL_FUNCTIONS(KES_GL_DEFINE)
#undef KES_GL_DEFINE

namespace plat {

bool GlLoadFunctions(const char** missing) {
  *missing = nullptr;
#define KES_GL_FETCH(type, name)                                     \
  kes_##name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
  if (!kes_##name && !*missing) *missing = #name;
  KES_GL_FUNCTIONS(KES_GL_FETCH)
#undef KES_GL_FETCH
  return *missing == nullptr;
}

}  // namespace plat

#else

namespace plat {

bool GlLoadFunctions(const char** missing) {
  *missing = nullptr;
  return true;
}

}  // namespace plat

#endif
