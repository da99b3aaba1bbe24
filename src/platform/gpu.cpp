// Kestrune platform layer: GPU resources (shader programs, static meshes, textures and the
// depth-only framebuffer).
#include "platform/internal.h"

namespace plat {
void GpuShutdown() {}
}  // namespace plat
