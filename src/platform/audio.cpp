// Kestrune platform layer: sound. Mono 16-bit sample buffers shared by voices (a sound
// and its aliases), mixed to 44100 Hz stereo in the SDL audio callback with per-voice
// volume and pan, a master volume and clipping at the output.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/internal.h"

namespace {

// One loaded sound or alias. Slots are reused, and a handle's voice index stays usable until it is
// unloaded.
struct Voice {
  // used marks a taken slot. A freed slot is reset to all defaults and is picked again by
  // NewVoice.
  bool used = false;
  bool alias = false;
  bool playing = false;
  // Each voice keeps its own pos, volume and pan over this buffer, so an alias can play over its
  // source.
  std::shared_ptr<const std::vector<int16_t>> samples;
  size_t pos = 0;
  float volume = 1;
  float pan = 0.5f;
};

std::vector<Voice> g_voices;
float g_master = 1;
SDL_AudioDeviceID g_device = 0;

// The callback runs on SDL's audio thread; every change from the game holds this lock.
struct Lock {
  Lock() {
    // With no device open there is no callback to race, so nothing is locked.
    if (g_device) SDL_LockAudioDevice(g_device);
  }
  ~Lock() {
    if (g_device) SDL_UnlockAudioDevice(g_device);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

Voice* VoiceOf(Sound s) {
  // An out-of-range or freed handle gives null, so every call on it does nothing.
  if (s.voice < 0 || s.voice >= static_cast<int>(g_voices.size())) return nullptr;
  Voice& v = g_voices[s.voice];
  return v.used ? &v : nullptr;
}

int NewVoice(std::shared_ptr<const std::vector<int16_t>> samples, bool alias) {
  // The first free slot is reused, otherwise the vector grows. Callers hold Lock because growing
  // moves the voices the callback reads.
  size_t slot = 0;
  while (slot < g_voices.size() && g_voices[slot].used) ++slot;
  if (slot == g_voices.size()) g_voices.emplace_back();
  Voice& v = g_voices[slot];
  v = Voice{};
  v.used = true;
  v.alias = alias;
  v.samples = std::move(samples);
  return static_cast<int>(slot);
}

void MixLocked(int16_t* out, int frames) {
  // out is interleaved stereo: two samples per frame, left first.
  std::fill(out, out + 2 * static_cast<size_t>(frames), int16_t{0});
  for (int i = 0; i < frames; ++i) {
    float left = 0, right = 0;
    for (Voice& v : g_voices) {
      if (!v.used || !v.playing) continue;
      const std::vector<int16_t>& s = *v.samples;
      if (v.pos >= s.size()) {
        v.playing = false;
        continue;
      }
      // Balance pan: the centre keeps both ears at full level, each side fades the
      // other ear out linearly.
      float pan = std::clamp(v.pan, 0.0f, 1.0f);
      float x = s[v.pos++] * (1.0f / 32768.0f) * v.volume;
      // For example, pan 0.25 keeps left at full level and scales right by 0.5.
      left += x * std::min(1.0f, 2.0f * (1.0f - pan));
      right += x * std::min(1.0f, 2.0f * pan);
      if (v.pos >= s.size()) v.playing = false;
    }
    // Voices are summed without clipping. The master volume and the clamp apply only to the sum,
    // and full scale 1.0 becomes 32767.
    left = std::clamp(left * g_master, -1.0f, 1.0f);
    right = std::clamp(right * g_master, -1.0f, 1.0f);
    out[2 * i] = static_cast<int16_t>(left * 32767.0f);
    out[2 * i + 1] = static_cast<int16_t>(right * 32767.0f);
  }
}

void Callback(void*, Uint8* stream, int len) {
  // len is in bytes, four per stereo 16-bit frame, so 2048 bytes mix 512 frames.
  MixLocked(reinterpret_cast<int16_t*>(stream), len / 4);
}

}  // namespace

namespace plat {
void AudioShutdownAll() { CloseAudioDevice(); }
}  // namespace plat

bool InitAudioDevice() {
  // A call while the device is open does nothing and succeeds.
  if (g_device) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    TraceLog(LOG_WARNING, "AUDIO: no audio system: %s", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = Callback;
  // No changes allowed: SDL converts to whatever the hardware wants.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!g_device) {
    TraceLog(LOG_WARNING, "AUDIO: no audio device: %s", SDL_GetError());
    // On failure the subsystem init is undone, matching CloseAudioDevice.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // Unpausing starts the callback; until then SDL plays silence.
  SDL_PauseAudioDevice(g_device, 0);
  TraceLog(LOG_INFO, "AUDIO: device open at 44100 Hz, stereo (%s)",
           SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
  return true;
}

void CloseAudioDevice() {
  if (!g_device) return;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool IsAudioDeviceReady() { return g_device != 0; }

void SetMasterVolume(float volume) {
  Lock lock;
  // NaN and infinities give silence, and negatives give 0. There is no upper bound; the clamp in
  // MixLocked keeps louder sums in range.
  g_master = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
}

Sound LoadSoundFromSamples(const int16_t* samples, int count) {
  Sound s;
  // A null pointer or a count of 0 or less returns the Sound unset.
  if (!samples || count <= 0) return s;
  // The samples are copied, so the caller's array may be freed after the call. The copy is made
  // before the lock is taken.
  auto data = std::make_shared<const std::vector<int16_t>>(samples, samples + count);
  Lock lock;
  s.voice = NewVoice(std::move(data), false);
  s.frameCount = count;
  return s;
}

Sound LoadSoundAlias(Sound source) {
  Lock lock;
  Sound s;
  Voice* v = VoiceOf(source);
  if (!v) return s;
  auto shared = v->samples;
  // The alias shares the buffer but starts stopped, at volume 1 and centre pan, whatever the
  // source's settings.
  s.voice = NewVoice(std::move(shared), true);
  s.frameCount = source.frameCount;
  return s;
}

void UnloadSound(Sound sound) {
  Lock lock;
  // The samples live on while an alias still uses them.
  if (Voice* v = VoiceOf(sound)) *v = Voice{};
}

void UnloadSoundAlias(Sound alias) { UnloadSound(alias); }

void PlaySound(Sound sound) {
  Lock lock;
  if (Voice* v = VoiceOf(sound)) {
    // Playing a voice that is already playing restarts it from the first sample.
    v->pos = 0;
    v->playing = true;
  }
}

void StopSound(Sound sound) {
  Lock lock;
  if (Voice* v = VoiceOf(sound)) v->playing = false;
}

bool IsSoundPlaying(Sound sound) {
  Lock lock;
  Voice* v = VoiceOf(sound);
  return v && v->playing;
}

void SetSoundVolume(Sound sound, float volume) {
  Lock lock;
  if (Voice* v = VoiceOf(sound)) v->volume = std::isfinite(volume) ? std::max(0.0f, volume) : 0;
}

void SetSoundPan(Sound sound, float pan) {
  Lock lock;
  // A NaN or infinite pan falls back to the centre, 0.5.
  if (Voice* v = VoiceOf(sound)) v->pan = std::isfinite(pan) ? std::clamp(pan, 0.0f, 1.0f) : 0.5f;
}

// Mixes into the caller's buffer under the same lock as the callback; both advance the same voice
// positions.
void MixAudioFrames(int16_t* out, int frames) {
  if (!out || frames <= 0) return;
  Lock lock;
  MixLocked(out, frames);
}
