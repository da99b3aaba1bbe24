// Kestrune sound effects: thirteen short mono effects synthesized in memory at start-up
// and played in 2D or placed in 3D, six voices per effect, mixed by the platform layer.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "sim/types.h"

enum SfxId : int {
  SfxShotLight = 0,  // shots of the pistol class
  SfxShotRifle,      // shots of the rifle class
  SfxShotHeavy,      // shots of the sniper class; vehicle explosions (3D at volume 1.6)
  SfxHit,            // the local player's hit landed
  SfxHitStrong,      // the same, for a head shot
  SfxReload,         // start of the local player's reload (2D at 0.7)
  SfxHurt,           // the local player was hit
  SfxDeath,          // the local player was killed
  SfxClick,          // pickups, equip and interface clicks
  SfxChime,          // buying a weapon or a case, a common case item, an achievement, the zone
  SfxFanfare,        // a rare case item, a market offer, the experience award notice
  SfxSwing,          // knife swing
  SfxStab,           // knife hit
};
constexpr int kSfxCount = 13;
constexpr int kSfxVoices = 6;
constexpr int kSfxRate = 44100;

// Opens the audio device and, when it opened, synthesizes and loads every effect. Without
// a device the game stays silent and every call below does nothing.
void SfxInit();
// Unloads the effects and closes the device (also after SfxInitNoDevice).
void SfxShutdown();
// Plays an effect centred at `volume` (1 is the effect's own level, more amplifies).
// Each effect has six voices taken in turn: a seventh play restarts the oldest.
// Ids outside the table are ignored.
void SfxPlay2D(SfxId id, float volume);
// Plays an effect at `source` heard from `listener` looking along `listenerYaw` (the
// camera's yaw: 0 looks along -Z). Volume falls to half at 14 m; the pan follows the
// source's side on the ground plane.
void SfxPlay3D(SfxId id, Vec3 source, Vec3 listener, float listenerYaw, float volume);
// The master volume from the settings (0..1).
void SfxSetMaster(float volume);
// The zone announcement (a new safe zone is marked, the zone starts shrinking): the
// chime in 2D at 0.7. The match flow calls this with the zone's toast.
void SfxPlayZone();

// ---- For the tests, the render tool and the benchmark -------------------------------
// The code name of an effect ("SfxShotLight"...), or "?" outside the table.
const char* SfxName(SfxId id);
// The effect's samples at 44100 Hz as synthesized, before the 16-bit conversion.
std::vector<float> SfxSynth(SfxId id);
// One sample to 16 bits: above 1 gives 32000, below -1 gives -32000, the rest is
// scaled by 32000 and truncated towards zero.
int16_t SfxToPcm(float sample);
// Volume and pan (0 left, 0.5 centre, 1 right) of a voice placed in 3D.
struct SfxPlacement {
  float volume = 0;
  float pan = 0.5f;
};
SfxPlacement SfxPlace3D(Vec3 source, Vec3 listener, float listenerYaw, float volume);
// Loads the effects into the mixer without opening a device, so a test can drive
// MixAudioFrames by hand and hear exactly what the device would get.
void SfxInitNoDevice();
// Voice `voice` (0..5) of an effect; a voice that is not loaded has voice id -1.
Sound SfxVoice(SfxId id, int voice);
