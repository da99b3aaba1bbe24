// Kestrune settings: the values of "settings.ini", their parsing, clamping and writing.
#pragma once
#include <string>

#include "sim/game.h"

// The backend the game talks to: its origin and its public anonymous key. The values below
// are the release build's (-DKES_BACKEND_URL="..." and -DKES_BACKEND_KEY="..." replace
// them); "backendUrl" and "backendKey" in settings.ini point a copy of the game at another
// backend, such as one run with server/local-backend.sh.
#ifndef KES_BACKEND_URL
#define KES_BACKEND_URL "https://online.kestrune.example"
#endif
#ifndef KES_BACKEND_KEY
#define KES_BACKEND_KEY                                                                    \
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJrZXN0cnVuZSIsInJlZiI6Imtlc3RydW5lb25saW5l" \
  "cHJvZDAxa2VzMSIsInJvbGUiOiJhbm9uIiwiaWF0IjoxNzY3MjI1NjAwLCJleHAiOjIwODI3NTg0MDB9.mamgGBGIN7" \
  "nuixSBQYf0K4Diy_KDLlQobY3DpyPVorQ"
#endif
constexpr const char* kDefaultBackendUrl = KES_BACKEND_URL;
constexpr const char* kDefaultBackendKey = KES_BACKEND_KEY;

struct Settings {
  std::string name = "Oyuncu";
  float sens = 1.0f;
  float volume = 0.8f;
  float fov = 90.0f;
  int fullscreen = 0;
  int fps = 0;
  int map = 9;  // 0..7 a map, 9 random
  std::string tok;
  std::string user;
  int quality = 2;
  int cross = 0;
  float crossScale = 1.0f;
  std::string relay;
  std::string backendUrl = kDefaultBackendUrl;  // no trailing '/'
  std::string backendKey = kDefaultBackendKey;
  // Match values of the setup screen; roomName is the key "room".
  GameConfig setup;
};

// Applies one "key=value" line (without line break) to the settings; other lines are ignored.
void SettingsApplyLine(Settings& s, const std::string& line);
// Applies every line of a settings text.
void SettingsParse(Settings& s, const std::string& text);
// The whole file text, every key in its fixed order.
std::string SettingsFormat(const Settings& s);
// Missing or unreadable file: the settings stay as they are.
void LoadSettings(Settings& s, const char* path = "settings.ini");
// Replaces the file (readable by its owner only: it holds the login token); false when it
// cannot be written.
bool SaveSettings(const Settings& s, const char* path = "settings.ini");
// True when the settings text holds a line "quality=" whose value is 0 (the light mode).
bool SettingsFileWantsLite(const char* path = "settings.ini");
