// Fuzz target: the model pack walker on arbitrary bytes. Every model it keeps must be a
// whole triangle list named after its entry.
#include <cstdint>
#include <cstdlib>

#include "gfx/models.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_models.clear();
  const int added = LoadModelPack(data, size);
  if (added != ModelCount()) std::abort();
  for (const ModelData& m : g_models) {
    if (!m.valid || m.verts.empty() || m.verts.size() % 3 != 0 || m.name.size() > 0xFFFF)
      std::abort();
  }
  g_models.clear();
  return 0;
}
