// Fuzz target: room names, host names and leaderboard names from other players made fit to
// draw in the lobbies. The first byte picks the character limit; what comes out must be
// valid UTF-8 without control characters and within the limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/lobby.h"

namespace {

// Characters of a valid UTF-8 text without C0, DEL or C1 controls; -1 when it is not one.
int CheckedChars(const std::string& s) {
  int chars = 0;
  for (size_t i = 0; i < s.size(); chars++) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) return -1;
    if (len == 1 && (c < 0x20 || c == 0x7F)) return -1;
    uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (int k = 1; k < len; k++) {
      const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((d & 0xC0) != 0x80) return -1;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 2 && cp < 0xA0) || (len == 3 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF ||
        (len == 4 && cp < 0x10000))
      return -1;
    i += static_cast<size_t>(len);
  }
  return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int limit = data[0] % 40;
  const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string out = LobbyClean(in, limit);
  const int chars = CheckedChars(out);
  if (chars < 0 || chars > limit) std::abort();
  if (size >= 3) LobbyModeMap(static_cast<int8_t>(data[1]), static_cast<int8_t>(data[2]));
  return 0;
}
