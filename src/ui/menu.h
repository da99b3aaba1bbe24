// Kestrune front-end screens that are not lobbies or the hub: the main menu, the match
// setup (a quick match against bots or a room of one's own), the settings and the pause
// overlay of a match with its four tabs. Each is one call per frame with the window size
// and the UI scale S; every position is a multiple of S. Main thread only.
#pragma once
#include "app/game.h"
#include "platform/platform.h"
#include "sim/game.h"

constexpr int kModeCount = 4;
constexpr int kMapChoices = 10;  // the nine maps, then "Rastgele"
constexpr int kMapRandom = 9;
constexpr int kMapIsland = 8;
extern const char* const kModeNames[kModeCount];
extern const char* const kModeShort[kModeCount];
extern const char* const kModeDesc[kModeCount];
extern const char* const kMapNames[kMapChoices];
extern const Color kMapCol[kMapChoices];

// What the menus keep while the program runs. The room password lives here only: it is
// never written to settings.ini.
struct MenuState {
  bool hosting = false;  // the setup screen was opened by "Oda Kur"
  char password[24] = {};
  bool publish = false;
  int settingsTab = 0;
  int pauseTab = 0;
  char chat[100] = {};
  char pausePassword[24] = {};
  // Keyboard focus of each text box.
  bool roomFocus = false, passFocus = false, nameFocus = false, relayFocus = false;
  bool chatFocus = false, pausePassFocus = false;
};
MenuState& Menu();

// ---- Rules of the setup and settings screens ----------------------------------------------
// Picks a mode: battle royale takes the island and at least six a side; leaving it for
// another mode turns the island into "Rastgele" and caps the side at eight.
void SetupChooseMode(GameConfig& cfg, int& mapChoice, int mode);
// Whether a map cell (0..9) can be chosen in `mode`.
bool SetupMapEnabled(int mode, int choice);
// The kill limit slider's value as stored: a multiple of 5 in 10..100.
int SetupKillLimit(float value);
// The time slider's minutes as stored: whole minutes (2..20) in seconds.
int SetupTimeLimit(float minutes);
// Before saving: an empty player name becomes "Oyuncu".
void SettingsFinish(Settings& s);

// ---- Screens --------------------------------------------------------------------------------
void Heading(float S, const char* title, const char* subtitle);
void DrawMenu(App& a, int w, int h, float S);
void DrawSetup(App& a, int w, int h, float S);
void DrawSettings(App& a, int w, float S);
// Over the match while it is paused.
void DrawPause(App& a, int w, int h, float S);
// The screens 2, 5 and 6 until the lobby and account screens exist: their title and "Geri".
void DrawMissingScreen(App& a, int w, int h, float S);
// The pause's "Odayı LAN / internete aç": opens the running local match as a room
// (StartSharing on the --port port) and, signed in, publishes it. False with a toast when the
// port cannot be had.
bool MenuShareRoom(App& a);
// The setup's start button: the local match and, when the setup was opened by "Oda Kur",
// the room, published when signed in with "İnternette yayınla" on. False when no match began.
bool MenuStartMatch(App& a);
// The pause's "Uygula": the password box becomes the room's password, the players are told,
// and a published room is offered again with its lock. Hosting only.
void MenuApplyPassword(App& a);
