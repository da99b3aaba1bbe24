// Kestrune hub ("Cephanelik"): the full-screen inventory of the main menu with its five
// tabs (profile and achievements, weapon skins, the armory, cases with the opening reel
// and its confetti, the nightly market). Every change goes through the profile's own rules
// and is reported to the application through the callbacks. Main thread only.
#pragma once
#include <cstddef>
#include <functional>

#include "platform/platform.h"
#include "profile/profile.h"

// What the application gives the hub. Either may be empty; the hub then skips the call.
struct HubCallbacks {
  // The profile changed: the application checks the achievements and saves.
  std::function<void()> onChange;
  // A line for the player (shown as a toast for 4 s).
  std::function<void(const char*)> onMessage;
};

// Draws and handles the hub for one frame at scale S. `dt` (the frame loop's step) drives
// the opening reel and the confetti; `now` is not used. True when "Geri" was pressed.
bool HubDraw(Profile& p, int w, int h, float S, double now, float dt, const HubCallbacks& cb);
// A case opening is running and has not finished: tabs and "Geri" do not react.
bool HubBusy();
// Cancels any opening and selects a tab (0 profile, 1 skins, 2 guns, 3 cases, 4 market;
// anything else is ignored).
void HubOpenTab(int tab);
// Selects the cases tab and starts an opening of case kind `kind` with no callbacks (the
// automation start option); nothing starts without such a case.
void HubDebugOpen(Profile& p, int kind);

// ---- For the tests and the review tool --------------------------------------------------

constexpr int kReelCells = 42;
constexpr int kReelWinCell = 34;
constexpr float kOpenSeconds = 5.8f;

// A read-only look at the opening.
struct HubOpeningView {
  bool active = false;
  bool finished = false;
  int kind = 0;
  int skin = 0;  // the skin won
  bool duplicate = false;
  int dupCoins = 0;
  float elapsed = 0;  // seconds of reel time so far
  float stop = 0;     // reel position the marker ends at
  float pos = 0;      // reel position now
  int reel[kReelCells] = {};
  int confetti = 0;  // pieces alive
};
HubOpeningView HubOpeningPeek();
int HubTab();
// The wall clock of the market tab (seconds since 1970, UTC); below 0 the real clock.
void HubSetMarketClock(double t);
// The armory's stats line of a gun ("Hasar 30  6/sn  Şarjör 13", or "Hasar 11x8 ..." for
// guns that fire pellets); "" for an index outside the table.
void HubGunStats(int gun, char* out, size_t size);
// The skins of a slot in the order of the skins tab (owned first, then by rarity from
// highest, table order within); returns how many were written (at most 64).
int HubSkinOrder(const Profile& p, int slot, int* out);
// A click on a skin tile of the skins tab showing `slot`: equips the skin when it is of that
// slot, owned and not yet equipped, then plays the click and reports the change. False
// (nothing changed) otherwise.
bool HubPickSkin(Profile& p, int slot, int skin, const HubCallbacks& cb);
