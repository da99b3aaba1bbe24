// Kestrune match flow on this machine: the application aggregate, starting and leaving a
// local match, keys and mouse into one command per 1/60 s step, the World's events into
// sounds, effects, HUD feedback and progression, the camera, the chat box, the results
// panel, the pause overlay, and the background match that plays behind the menus.
#pragma once
#include <cstdint>
#include <string>

#include "app/cmdline.h"
#include "app/loop.h"
#include "app/settings.h"
#include "gfx/effects.h"
#include "gfx/hud.h"
#include "net/session.h"
#include "platform/platform.h"
#include "profile/profilestore.h"
#include "sim/game.h"

enum Screen : int32_t {
  kScreenMenu = 0,
  kScreenSetup = 1,
  kScreenLan = 2,
  kScreenSettings = 3,
  kScreenHub = 4,
  kScreenAccount = 5,
  kScreenOnline = 6,
  kScreenGame = 7,
};

// Steps of 1/60 s a match frame may run, and what the background match behind the menus may.
constexpr int kMatchMaxSteps = 6;
constexpr int kBgMaxSteps = 4;
constexpr int kChatInputMax = 99;
// Held-input bits of --keys.
constexpr int kKeysCrouch = 1, kKeysSprint = 2, kKeysForward = 4, kKeysFire = 8;

// What the player was given when the last match ended (the results panel).
struct MatchRewards {
  bool shown = false;
  bool won = false;
  uint32_t killXp = 0;
  uint32_t matchXp = 0;
  uint32_t coins = 0;
  int caseKind = -1;  // -1: no case dropped
};

// The keyboard and mouse of one frame, as the match reads them. The frame loop fills it
// from the window; tests fill it by hand.
struct FrameInput {
  // Held.
  bool forward = false, back = false, left = false, right = false;
  bool jump = false, fire = false, aim = false, crouch = false, sprint = false;
  bool scores = false;
  // Went down this frame.
  bool firePressed = false;
  int slotPressed = -1;  // 0..3 from 1, 2, 3, 4 or V
  bool reload = false, use = false, heal = false, drop = false;
  bool map = false, inspect = false;
  bool escape = false, enter = false, chatAll = false, chatTeam = false;
  bool backspace = false;  // pressed or repeating
  float wheel = 0;         // up is positive
  float dx = 0, dy = 0;    // mouse movement
  std::string typed;       // printable characters typed this frame (UTF-8)
};

// The local player's side of a match: view, input, chat, feedback and rewards.
struct MatchState {
  float viewYaw = 0, viewPitch = 0;
  float stepAcc = 0;
  int wishSlot = 1;
  uint8_t reloads = 0, uses = 0, heals = 0, drops = 0;
  bool queuedFire = false;
  bool paused = false;
  bool chatOpen = false, chatTeam = false;
  std::string chatText;
  float stillT = 0;
  uint16_t clientSeq = 0;
  int prevOwned = -1;
  bool wasOver = false;
  MatchRewards rewards;
  uint32_t matchKillXp = 0;
  float shake = 0;
  int burstCount = 0;
  float burstT = 0;
  float multiT = 0;  // multi-kill window left
  int multiCount = 0;
  int streak = 0;
  float fovShown = 90;
  // Once per life: the view turns to the body when the local player comes to life.
  bool seenAlive = false;
  bool reloadSeen = false;
  float lastYaw = 0, lastPitch = 0;  // view angles of the last frame, for the sway
  bool ignoreMouse = true;           // the first movement after capturing the cursor
  bool wantCursor = false;           // the cursor should be captured
  int heldBits = 0;                  // --keys
  int camMode = 0;                   // --cam
  bool leave = false;                // the pause overlay asked to go back to the menu
  int shotsFired = 0;                // by the local player this match
  int lastSlot = -1;                 // the slot in hand last frame (for the log)
};

// The application aggregate: everything that lives for the whole process.
struct App {
  int32_t screen = kScreenMenu;
  int32_t net = 0;  // 0 local or menu, 1 hosting, 2 client
  World world;
  NetSession session;
  Effects fx;
  HudState hud;
  MatchState m;
  Settings settings;
  CmdLine cmd;
  Rng appRng{0x92D68CA2u};
  std::string exeDir;
  float bgAcc = 0;
  ProfileStore store;
  std::string toast;
  float toastT = 0;
  float toastDur = 4;
  bool quit = false;
  int frame = 0;
  bool lite = false;
  bool recording = false;
  int teamChoice = 2;  // the setup's side in team deathmatch: 0 orange, 1 blue, 2 either
};

// ---- Match flow ---------------------------------------------------------------------------
// A local match from the setup settings; false (and the menu with a toast) when the local
// player could not be admitted.
bool StartLocal(App& a);
void EnterGame(App& a);
void ExitToMenu(App& a, const char* message);
// The menus' background match: three bots a side on one of the four small arenas, with
// the effects and the HUD cleared.
void ResetBgWorld(App& a);
// Its World alone.
void ResetBgWorld(World& world);
// One frame of the match: reads the window's keys and mouse and runs UpdateGameWith.
void UpdateGame(App& a, float dt, double now);
// The same with the frame's input given (tests drive it this way).
void UpdateGameWith(App& a, const FrameInput& in, float dt, double now);
// Drains the World's event queue into effects, HUD feedback, the kill feed, progression and,
// with `sounds`, the sound effects.
void ProcessEvents(App& a, bool sounds);
void ShowToast(App& a, const std::string& text, float seconds);
// One log line with the local player's state (position, view, health, ammunition, slot,
// shots, kills): written when a run ends, so unattended runs can be checked.
void LogMatchState(const App& a);

// ---- Pure parts ---------------------------------------------------------------------------
// The command of one step from the held input and the counters; consumes queuedFire.
InputCmd BuildCmd(MatchState& m, const FrameInput& in, bool locked);
// Streak text for the s-th kill in a row ("" when none).
const char* StreakText(int streak);
// Multi-kill text for a count of 2 or more ("" below).
const char* MultiText(int count);
// The banner lines of a kill: false when the kill gets no banner.
bool KillBanner(int multi, int streak, bool head, char* banner, char* banner2, int size);
// The weapon wheel: one notch up (-1) or down (+1) from `slot`, wrapped into 0..3.
int WheelSlot(int slot, int notches);

// ---- Camera and drawing -------------------------------------------------------------------
// Camera behind `target` along the view, pulled in when the map is in the way.
Vec3 OrbitCam(const Map& map, Vec3 target, float yaw, float pitch, float maxDist);
struct GameView {
  Camera3D cam;
  bool thirdPerson = false;
  bool viewmodel = false;
  bool scoped = false;
  float viewYaw = 0, viewPitch = 0;
};
GameView ComputeGameView(const App& a, double now, int width, int height);
// The match view: scene, HUD, chat, results panel and pause overlay.
void DrawGame(App& a, double now);
// Vertical field of view in degrees from a horizontal one and the window size; a window
// without height counts as square.
float VerticalFov(float horizontalDeg, int width, int height);
