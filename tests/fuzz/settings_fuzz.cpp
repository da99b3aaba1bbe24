// Fuzz target: the settings file text. Every value read must lie in its range, and the text
// written from the settings must read back to the same text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool In(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Settings s;
  SettingsParse(s, std::string(reinterpret_cast<const char*>(data), size));
  const GameConfig& c = s.setup;
  Check(s.name.size() <= 15 && s.tok.size() <= 79 && s.user.size() <= 19 &&
        s.relay.size() <= 47 && std::strlen(c.roomName) <= 23);
  Check(In(s.sens, 0.2f, 5) && In(s.volume, 0, 1) && In(s.fov, 70, 110) &&
        In(s.crossScale, 0.5f, 2));
  Check((s.fullscreen == 0 || s.fullscreen == 1) && (s.fps == 0 || s.fps == 1));
  Check(s.map >= 0 && s.map <= 9 && s.quality >= 0 && s.quality <= 3 && s.cross >= 0 &&
        s.cross <= 2);
  Check(c.mode >= 0 && c.mode <= 3 && c.teamSize >= 1 && c.teamSize <= 16 &&
        c.killLimit >= 10 && c.killLimit <= 100 && c.timeLimit >= 120 && c.timeLimit <= 1200 &&
        c.timeLimit % 60 == 0 && c.botSkill >= 0 && c.botSkill <= 2);
  const std::string text = SettingsFormat(s);
  Settings again;
  SettingsParse(again, text);
  Check(SettingsFormat(again) == text);
  return 0;
}
