// Kestrune command line: start options and the unattended screenshot and recording runs.
#pragma once
#include <string>

struct CmdLine {
  bool help = false;
  bool play = false;
  int map = -1;
  int mode = -1;
  int screen = -1;
  bool account = false;
  bool online = false;
  int hub = -1;
  int hubOpen = -1;
  int quality = -1;
  bool lite = false;
  int width = 1280, height = 720;
  bool hasLoadout = false;
  int loadout[3] = {-1, -1, -1};
  int skin = -1;
  int slot = -1;
  bool hasTp = false;
  float tp[3] = {0, 0, 0};
  int keys = 0;
  int cam = 0;
  int actFrame = -1, action = 0;
  int frames = 150;
  std::string shot;
  int rec = 0;
  float spin = 0;
  float pitch = 99;
  // Networked matches: --host opens the --play match as a room, --connect joins one.
  bool host = false;
  std::string connect;
  int port = 27015;
};

// Smallest window the user can drag to. A smaller --size (test and recording runs) is
// honoured, down to the smallest size the layout still works at.
constexpr int kMinWindowW = 960;
constexpr int kMinWindowH = 540;
constexpr int kMinSizeW = 320;
constexpr int kMinSizeH = 180;

// Left to right; an option missing its argument and unknown arguments are skipped, and a
// value outside what it may index is ignored.
CmdLine ParseCmdLine(int argc, const char* const* argv);
// The text --help prints: every option with its argument and what it does.
const char* CmdLineHelp();
