// Fuzz target: the JSON parser and the string escaping on arbitrary bytes. Beyond not
// crashing, every escaped string must parse back, as valid UTF-8, to the same text when the
// input was valid UTF-8 itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/json.h"

namespace {

// Touches every node through the lookups the backend client uses.
void Walk(const Json& j, int depth) {
  if (depth > kJsonMaxDepth + 1) std::abort();
  (void)j["ok"].b;
  (void)j[0].num;
  (void)JsonInt<int>(j);
  (void)JsonInt<uint16_t>(j["port"]);
  for (const Json& e : j.arr) Walk(e, depth + 1);
  for (const auto& kv : j.obj) Walk(kv.second, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Json j;
  if (JsonParse(text, j)) Walk(j, 1);
  Json whole;
  if (JsonParseWhole(text, whole) && !JsonParse(text, j)) std::abort();

  const std::string lit = JsonEscape(text);
  Json back;
  if (!JsonParseWhole(lit, back) || back.type != Json::kString) std::abort();
  // The text read back is valid UTF-8: escaping it again changes nothing.
  if (JsonEscape(back.str) != lit) std::abort();
  return 0;
}
