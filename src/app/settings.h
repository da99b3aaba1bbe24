// Kestrune settings: the values of "settings.ini", their parsing, clamping and writing.
#pragma once
#include <string>

#include "sim/game.h"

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
