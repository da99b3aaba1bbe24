// Fuzz target: UI texts from peers and the backend (player names, room names, chat) made
// ASCII for the built-in font and measured; nothing may be read past the terminator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, cut at the first zero byte as a C string is.
  std::vector<char> text(data, data + size);
  text.push_back(0);
  const char* out = Tr(text.data());
  const size_t n = std::strlen(out);
  if (n > 318 || n > std::strlen(text.data())) std::abort();
  TxtW(text.data(), 20);
  return 0;
}
