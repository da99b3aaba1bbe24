// Kestrune lobby and account screens: the LAN lobby (rooms found on this network, or a typed
// address), the public room list with the leaderboard, the room-password prompt both share,
// the connecting overlay, and the account screen (sign in or register). Each is one call per
// frame with the window size and the UI scale S, like the menus of ui/menu.h. Main thread
// only.
//
// What other players send (room names, host names, maps, modes, counts) is cleaned and
// range-checked here before it is drawn. Lists longer than the panel scroll with the mouse
// wheel over the panel and with the arrow keys, which move the selection.
#pragma once
#include <string>

#include "app/game.h"
#include "net/netsock.h"
#include "platform/platform.h"

constexpr int kLanRowsShown = 9;
constexpr int kOnlineRowsShown = 11;
constexpr int kBoardRowsShown = 12;
constexpr int kAddrTextMax = 40;     // the typed address, with its terminator
constexpr int kAccountUserMax = 20;  // the account's user name, with its terminator
constexpr int kAccountPassMax = 40;  // its password, with its terminator

// What the lobby screens keep between frames.
struct LobbyState {
  int selLan = -1, selOnline = -1;      // the selected row, -1 none
  int scrollLan = 0, scrollOnline = 0;  // the first row shown
  char addr[kAddrTextMax] = {};
  bool addrFocus = false;
  char user[kAccountUserMax] = {};
  char pass[kAccountPassMax] = {};
  bool userFocus = false, passFocus = false;
  uint32_t lastOnlineFrame = 0;  // the UI frame the room list was last drawn in, plus one
};
LobbyState& Lobby();

// ---- Rules the screens follow (pure) ---------------------------------------------------------

// The typed address: "host" or "host:port", port 27015 without one. False for anything that
// is not an address (a port outside 1..65535, a name that does not resolve).
bool LobbyParseAddr(const char* text, Addr& out);
// A selection past the end of a list of `count` rows becomes -1 (none).
int LobbyClampSel(int sel, int count);
// The first row shown of a list of `count` rows with `shown` rows visible: within range, and
// moved just enough that `sel` (when one is selected) is visible.
int LobbyScroll(int scroll, int count, int shown, int sel);
// Text from another player, fit to be drawn: control characters and invalid UTF-8 become
// nothing or '?', and at most maxChars characters are kept.
std::string LobbyClean(const std::string& text, int maxChars);
// The "mode  map" column of a row; "?" for a mode or map the game does not have.
std::string LobbyModeMap(int mode, int map);

// ---- Screens ---------------------------------------------------------------------------------

// The highlight of a list row: selected (amber fill and an accent tab), hovered, or nothing.
void LobbyRow(Rectangle rect, bool selected, bool hovered);
void DrawLan(App& a, int w, int h, float S, double now);
void DrawOnline(App& a, int w, int h, float S, double now);
// The room-password prompt over either lobby (nothing while it is closed).
void DrawPwPrompt(App& a, int w, int h, float S);
void DrawAccount(App& a, int w, float S);
// A sign-in has just succeeded: the typed password is wiped.
void AccountSignedIn();
