// Kestrune match overlay: crosshair, hit and kill markers, damage feedback, teammates'
// name tags, the score strip, the kill feed, health and ammunition, prompts, the
// battle-royale panel and map, the death screen, banners and the scoreboard. It only
// reads the World (a replica on a client: every id, slot, gun, item and cause read from
// it is range-checked here) and the HudState the match flow keeps. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "sim/game.h"

struct Effects;

constexpr int kHudFeedMax = 6;
constexpr int kHudHurtMax = 8;
constexpr int kHudTextMax = 40;

// One line of the kill feed.
struct HudFeedEntry {
  char killer[16] = {};  // "-" for the zone and explosions without a culprit
  char victim[16] = {};
  // Team deathmatch: the team (0 or 1) of each. Other modes: 1 when it is the local player.
  int8_t killerCol = 0, victimCol = 0;
  int32_t cause = 0;  // gun index, 30 the zone, 31 an explosion
  bool head = false;
  float life = 0;  // seconds left; the line fades out over its last half second
};

// One damage indicator.
struct HudHurt {
  // Radians from the view direction to the attacker on the ground plane, positive to
  // the right (HudHurtAngle makes one).
  float angle = 0;
  float life = 0;  // seconds left
};

// Feedback of the local player's view, set and aged by the match flow each frame.
struct HudState {
  HudFeedEntry feed[kHudFeedMax];  // newest last
  int feedCount = 0;
  HudHurt hurtDirs[kHudHurtMax];
  int hurtCount = 0;
  float hitT = 0;                    // hit-marker time left
  bool hitHead = false;              // the last hit was a head hit
  float hurtFlash = 0;               // red flash amount, 1 and more is full
  float kick = 0;                    // view kick; widens the crosshair
  float gunKick = 0;                 // first-person recoil pulse
  float swayYaw = 0, swayPitch = 0;  // first-person weapon sway
  bool killMark = false;             // the marker shows a kill
  float bannerT = 0;                 // banner time left
  char banner[kHudTextMax] = {};     // multi-kill or streak text
  char banner2[kHudTextMax] = {};    // second line, may be empty
  float bobPhase = 0;                // first-person weapon bob
  float inspectT = 0;                // weapon inspection time, 0 when idle
  bool showScores = false;           // scoreboard key held
  bool mapOpen = false;              // battle-royale big map
  int crossStyle = 0;                // 0 cross, 1 dot, 2 circle
  float crossSize = 1;               // crosshair size factor

  // Empties both lists and zeroes every timer, flag and text except hitHead, bobPhase,
  // inspectT, mapOpen and the crosshair settings.
  void Reset();
  // A kill-feed line, newest last; beyond six the oldest goes. Names are cut to 15 bytes.
  void AddFeed(const char* killer, const char* victim, int killerCol, int victimCol, int cause,
               bool head, float life);
  // A damage indicator; with all eight in use the one with the least life left is replaced.
  void AddHurt(float angle, float life);
  // Both lists lose dt of life; entries at 0 or below go, the order of the rest is kept.
  void AgeLists(float dt);
};

// The overlay's scale for a screen height: max(height / 720, 0.6).
float HudScale(int screenH);
// "Mavi" for team 1, "Turuncu" for any other value.
const char* TeamName(int team);
// "Bölge" for 30, "Patlama" for 31, otherwise the name of gun min(max(cause, 0), 15).
const char* KillWeaponName(int cause);
// The name of an item kind 0..5 ("Silah", "Mermi", "İlk Yardım Çantası", "Sargı", "Zırh",
// "Kask"); null for any other kind.
const char* HudItemName(int kind);
// The damage indicator angle for a victim looking along viewYaw, hit from `attacker`.
float HudHurtAngle(float viewYaw, Vec3 victim, Vec3 attacker);

// The scoreboard's order: active players of `team` (-1 all, 1 team 1, any other value the
// rest), most kills first (gun game: kills + 1000 x rung), then fewer deaths, then lower
// id. Writes them to out and returns how many.
int HudScoreOrder(const World& world, int team, const Player* out[kMaxPlayers]);
// The use prompt for a player on foot in battle royale: the nearest item within reach or
// the nearest vehicle with a free seat, as the use key would choose ("E: Karabina al",
// "E: Mermi al (tüfek)", "E: Jip'a bin"). False (and "") when there is nothing to use.
bool HudPrompt(const World& world, const Player& p, char* out, size_t size);
// The death screen's texts for the local player: who took it down ("" when nobody else
// did) and the line under it: the respawn countdown, "Yeniden doğuyorsun..." when the
// host decides respawns, or in battle royale, where nobody respawns, the placement.
void HudDeathLines(const World& world, int localId, char* killerLine, char* secondLine,
                   size_t size);

// The whole overlay over the scene just drawn, for the window's size. `now` is the frame
// time (interpolation of teammates), `cam` the camera the scene was drawn with, `scoped`
// set while the local player looks through a marksman scope. Nothing of the effects is
// shown yet; the parameter keeps the match flow's call as it will stay.
void DrawHud(const World& world, const HudState& hud, const Effects& fx, int localId, double now,
             const Camera3D& cam, bool scoped);
// The same over a screen of w x h pixels, without the effects (the review tool, tests).
void DrawHudSized(const World& world, const HudState& hud, int localId, double now,
                  const Camera3D& cam, bool scoped, int w, int h);
// The scoreboard (DrawHud calls it while the scoreboard key is held).
void DrawScoreboard(const World& world, int localId);
void DrawScoreboard(const World& world, int localId, int w, int h);
