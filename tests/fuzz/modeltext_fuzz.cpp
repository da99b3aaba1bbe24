// Fuzz target: the model text parser on arbitrary bytes.
#include <cstdint>
#include <string>

#include "gfx/models.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ModelData m;
  ParseModelText(text.c_str(), m);
  return 0;
}
