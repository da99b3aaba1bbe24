// Kestrune settings file: flat "key=value" lines.
#include "app/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/datadir.h"

namespace {

// Long enough for the backend key line; every value is then cut to its own length.
constexpr size_t kMaxLine = 639;

// Text values are cut to their stated length in bytes.
std::string Cut(const std::string& v, size_t n) { return v.size() > n ? v.substr(0, n) : v; }

// A float setting; text that is no number reads as 0, a non-finite one keeps the default.
float ReadFloat(const std::string& v, float def, float lo, float hi) {
  float f = std::strtof(v.c_str(), nullptr);
  if (!std::isfinite(f)) return def;
  return std::clamp(f, lo, hi);
}

// An integer setting: parsed without overflow, then clamped as a float and truncated back.
int ReadInt(const std::string& v, float lo, float hi) {
  long n = std::strtol(v.c_str(), nullptr, 10);
  float f = static_cast<float>(n);
  return static_cast<int>(std::clamp(f, lo, hi));
}

// The backend origin without the trailing '/' that a path is appended to.
std::string ReadUrl(const std::string& v) {
  std::string u = Cut(v, 255);
  while (!u.empty() && u.back() == '/') u.pop_back();
  return u;
}

// On/off integers: any non-zero value is on.
int ReadFlag(const std::string& v) { return std::strtol(v.c_str(), nullptr, 10) != 0 ? 1 : 0; }

}  // namespace

void SettingsApplyLine(Settings& s, const std::string& raw) {
  std::string line = raw.substr(0, std::min(raw.size(), kMaxLine));
  size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  std::string key = line.substr(0, eq);
  std::string v = line.substr(eq + 1);
  // A zero byte ends the value like a line break: the file is written back as C text, so a
  // value kept past one would not read back the same (a URL could keep a trailing '/').
  size_t end = v.find_first_of(std::string("\r\n\0", 3));
  if (end != std::string::npos) v.resize(end);

  GameConfig& c = s.setup;
  if (key == "name") s.name = Cut(v, 15);
  else if (key == "sens") s.sens = ReadFloat(v, 1.0f, 0.2f, 5.0f);
  else if (key == "volume") s.volume = ReadFloat(v, 0.8f, 0.0f, 1.0f);
  else if (key == "fov") s.fov = ReadFloat(v, 90.0f, 70.0f, 110.0f);
  else if (key == "fullscreen") s.fullscreen = ReadFlag(v);
  else if (key == "fps") s.fps = ReadFlag(v);
  else if (key == "room") {
    std::string r = Cut(v, 23);
    std::memcpy(c.roomName, r.c_str(), r.size() + 1);
  } else if (key == "map") s.map = ReadInt(v, 0, 9);
  else if (key == "tok") s.tok = Cut(v, 79);
  else if (key == "user") s.user = Cut(v, 19);
  else if (key == "quality") s.quality = ReadInt(v, 0, 3);
  else if (key == "cross") s.cross = ReadInt(v, 0, 2);
  else if (key == "crossScale") s.crossScale = ReadFloat(v, 1.0f, 0.5f, 2.0f);
  else if (key == "relay") s.relay = Cut(v, 47);
  else if (key == "backendUrl") s.backendUrl = ReadUrl(v);
  else if (key == "backendKey") s.backendKey = Cut(v, 511);
  else if (key == "mode") c.mode = ReadInt(v, 0, 3);
  else if (key == "teamSize") c.teamSize = ReadInt(v, 1, 16);
  else if (key == "killLimit") c.killLimit = ReadInt(v, 10, 100);
  else if (key == "timeMin") c.timeLimit = ReadInt(v, 2, 20) * 60;
  else if (key == "botSkill") c.botSkill = ReadInt(v, 0, 2);
}

void SettingsParse(Settings& s, const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    SettingsApplyLine(s, text.substr(pos, nl - pos));
    pos = nl + 1;
  }
}

std::string SettingsFormat(const Settings& s) {
  const GameConfig& c = s.setup;
  char buf[2048];
  std::snprintf(buf, sizeof buf,
                "name=%s\nsens=%.3f\nvolume=%.3f\nfov=%.1f\nfullscreen=%d\nfps=%d\nroom=%s\n"
                "map=%d\ntok=%s\nuser=%s\nquality=%d\ncross=%d\ncrossScale=%.2f\nrelay=%s\n"
                "mode=%d\nteamSize=%d\nkillLimit=%d\ntimeMin=%d\nbotSkill=%d\nbackendUrl=%s\n"
                "backendKey=%s\n",
                s.name.c_str(), s.sens, s.volume, s.fov, s.fullscreen, s.fps, c.roomName, s.map,
                s.tok.c_str(), s.user.c_str(), s.quality, s.cross, s.crossScale, s.relay.c_str(),
                c.mode, c.teamSize, c.killLimit, c.timeLimit / 60, c.botSkill, s.backendUrl.c_str(),
                s.backendKey.c_str());
  return buf;
}

void LoadSettings(Settings& s, const char* path) {
  std::string text;
  if (!FileReadAll(path, text, 1 << 20)) return;
  SettingsParse(s, text);
}

bool SaveSettings(const Settings& s, const char* path) {
  return FileWritePrivate(path, SettingsFormat(s));
}

bool SettingsFileWantsLite(const char* path) {
  std::string text;
  if (!FileReadAll(path, text, 1 << 20)) return false;
  Settings probe;
  size_t pos = 0;
  bool lite = false;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    if (line.rfind("quality=", 0) == 0) {
      probe.quality = 2;
      SettingsApplyLine(probe, line);
      lite = probe.quality == 0;
    }
    pos = nl + 1;
  }
  return lite;
}
