// Fuzz target: the TrueType loader (FreeType behind our budgets) on arbitrary file bytes,
// baking the characters the game asks for. Whatever it accepts must come out as a
// well-formed atlas, within the loader's memory bound.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

const std::vector<int>& GameCodepoints() {
  static const std::vector<int> cps = [] {
    std::vector<int> v;
    for (int c = 32; c <= 126; ++c) v.push_back(c);
    for (int c : {0xC7, 0xE7, 0x11E, 0x11F, 0x130, 0x131, 0xD6, 0xF6, 0x15E, 0x15F, 0xDC, 0xFC,
                  0x2022, 0x2192}) {
      v.push_back(c);
    }
    return v;
  }();
  return cps;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<int>& cps = GameCodepoints();
  plat::FontBake bake;
  std::string reason;
  const bool ok =
      plat::BakeFont(data, size, 48, cps.data(), static_cast<int>(cps.size()), &bake, &reason);
  Check(bake.peakBytes + size <= (size_t{64} << 20));
  if (!ok) {
    Check(!reason.empty());
    return 0;
  }
  Check(!bake.glyphs.empty() && bake.side > 0 && bake.side <= 4096);
  Check(bake.atlas.size() == static_cast<size_t>(bake.side) * bake.side);
  int previous = -1;
  for (const plat::FontGlyph& g : bake.glyphs) {
    Check(g.codepoint > previous);
    previous = g.codepoint;
    Check(std::find(cps.begin(), cps.end(), g.codepoint) != cps.end() || g.codepoint == '?');
    Check(g.w >= 0 && g.h >= 0 && g.x >= 0 && g.y >= 0);
    Check(g.x + g.w <= bake.side && g.y + g.h <= bake.side);
  }
  return 0;
}
