// Kestrune dedicated host: its command line. The options name the room (port, name,
// password), the match (mode, map, team size, limits, bot skill, bots or none) and the
// program's own chores (log file, models folder, a time limit for scripted runs).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/impair.h"
#include "sim/game.h"

struct HostOptions {
  uint16_t port = 27015;
  GameConfig cfg;         // room name, mode, map, team size, kill and time limits, bot skill
  std::string password;   // never written to the log
  bool bots = true;       // bots fill the teams up to the team size
  std::string logPath;    // also write the log here (appended)
  std::string modelsDir;  // a models folder with index.txt instead of the built-in pack
  bool impair = false;    // run the room's socket through the lossy-line simulator
  NetImpair impairCfg;
  double seconds = 0;     // stop by itself after this long; 0 runs until stopped
  bool help = false;
};

// The usage text, English like the other programs' options.
extern const char* const kHostUsage;

// Reads the arguments after the program name. False with a one-line reason on an unknown
// option, a missing or bad value, or a password file that cannot be read.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error);

// "tdm", "ffa", "gg", "br" or 0..3; -1 when neither.
int ParseModeName(const std::string& text);
// A map of the room (0..7) by number, by name without accents ("dust", "vaha", "buzul",
// "sehir", "kale", "rafineri", "liman", "orman") or by its key; "ada" and 8 is the battle
// royale island. -1 when none.
int ParseMapName(const std::string& text);
// The short name of a mode: "TDM", "FFA", "GG", "BR".
const char* ModeShortName(int mode);
