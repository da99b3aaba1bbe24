// Kestrune sound effects (see audio.h): the generators, the effect table, the voice
// pools and the 2D and 3D playback over the platform layer's mixer.
#include "audio/audio.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr double kRate = kSfxRate;
constexpr double kTwoPi = 6.283185307179586;

// Number of samples of a duration in seconds, computed in double so that 0.55 s is
// 24255 samples and not one fewer.
int Samples(double seconds) { return static_cast<int>(seconds * kRate); }

// The noise of the shots, the reload clicks and the knife: a 32-bit linear congruential
// generator stepped before each use, giving white noise in [-1, 1).
struct Noise {
  uint32_t s;
  float White() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>((s >> 8) % 65536u) / 32768.0f - 1.0f;
  }
};

// A sine swept linearly from f0 to f1 over the duration, decaying exponentially.
std::vector<float> Tone(double duration, double f0, double f1, double decay, double amp) {
  std::vector<float> out(Samples(duration));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = i / kRate;
    phase += kTwoPi * (f0 + (f1 - f0) * t / duration) / kRate;
    out[i] = static_cast<float>(std::sin(phase) * std::exp(-decay * t) * amp);
  }
  return out;
}

// A gunshot: low-passed noise over a falling thump, both under one decay.
std::vector<float> Shot(double duration, double decay, double noiseAmp, double toneHz,
                        double toneAmp, double smooth) {
  std::vector<float> out(Samples(duration));
  Noise noise{static_cast<uint32_t>(static_cast<int>(10 * toneHz) + 12345)};
  double y = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = i / kRate;
    const double env = std::exp(-decay * t);
    const double tone = std::sin(6.28318 * toneHz * t * (1 - 0.5 * t)) *
                        std::exp(-0.8 * decay * t) * toneAmp;
    y += (noise.White() - y) * smooth;
    out[i] = static_cast<float>((tone + y * noiseAmp) * env * 1.4);
  }
  return out;
}

// Notes started `step` seconds apart, each ringing to the end of the buffer with its
// octave overtone; the buffer holds half a second after the last start.
std::vector<float> Arp(const double* freqs, int count, double step, double decay) {
  std::vector<float> out(Samples(count * step + 0.5), 0.0f);
  for (int n = 0; n < count; ++n) {
    const size_t start = static_cast<size_t>(Samples(n * step));
    const double inc = freqs[n] * 6.28318 / kRate;
    double p = 0;
    for (size_t i = start; i < out.size(); ++i) {
      p += inc;
      const double u = (i - start) / kRate;
      out[i] += static_cast<float>((std::sin(p) + 0.4 * std::sin(2 * p)) * std::exp(-decay * u) * 0.28);
    }
  }
  return out;
}

// Three short noise clicks: the magazine out, the new one in, the slide.
std::vector<float> Reload() {
  std::vector<float> out(22050, 0.0f);
  Noise noise{777};
  const double at[3] = {0, 0.22, 0.42};
  for (double when : at) {
    const size_t start = static_cast<size_t>(Samples(when));
    for (size_t k = 0; k < 700 && start + k < out.size(); ++k) {
      out[start + k] += static_cast<float>(noise.White() * std::exp(-(k / 90.0)) * 0.6);
    }
  }
  return out;
}

// A whoosh: noise through a band-pass whose centre rises, under a half-sine swell.
std::vector<float> Swing() {
  std::vector<float> out(10584);
  Noise noise{4242};
  double y1 = 0, y2 = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double x = i / 10584.0;
    const double env = std::sin(std::pow(x, 0.7) * 3.14159);
    const double c = 0.1 + 0.35 * x;
    y1 += (noise.White() - y1) * c;
    y2 += c * (y1 - y2);
    out[i] = static_cast<float>((y1 - y2) * 4.2 * env * 0.8);
  }
  return out;
}

// A knife hit: a burst of noise over a short thud falling from 110 Hz.
std::vector<float> Stab() {
  std::vector<float> out(8820);
  Noise noise{99};
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = i / kRate;
    out[i] = static_cast<float>(noise.White() * std::exp(-160 * t) * 0.7 +
                                std::exp(-28 * t) * std::sin((1 - 2 * t) * 691.14984 * t) * 0.85);
  }
  return out;
}

// Every effect ends on a short fade: several generators stop while still ringing (the
// hit tones, the click, the chime and fanfare notes), and a cut from there to silence is
// heard as a click. 5 ms is too short to change how an effect sounds.
constexpr int kFadeSamples = 220;

void FadeTail(std::vector<float>& s) {
  const size_t n = std::min(s.size() / 4, static_cast<size_t>(kFadeSamples));
  for (size_t k = 0; k < n; ++k) {
    // Half a cosine from 1 down to 0 at the last sample.
    const double g = 0.5 + 0.5 * std::cos(3.141592653589793 * (k + 1) / n);
    s[s.size() - n + k] *= static_cast<float>(g);
  }
}

constexpr const char* kNames[kSfxCount] = {
    "SfxShotLight", "SfxShotRifle", "SfxShotHeavy", "SfxHit",     "SfxHitStrong",
    "SfxReload",    "SfxHurt",      "SfxDeath",     "SfxClick",   "SfxChime",
    "SfxFanfare",   "SfxSwing",     "SfxStab",
};

bool ValidId(SfxId id) { return id >= 0 && id < kSfxCount; }

struct Slot {
  Sound base;
  Sound voices[kSfxVoices];
  int next = 0;  // the voice the next play takes
  bool loaded = false;
};

bool g_audio = false;   // the device is open (ours to close)
bool g_loaded = false;  // the effects are in the mixer
Slot g_slots[kSfxCount];

void Register(SfxId id, const std::vector<float>& samples) {
  std::vector<int16_t> pcm(samples.size());
  std::transform(samples.begin(), samples.end(), pcm.begin(), SfxToPcm);
  Slot& slot = g_slots[id];
  slot.base = LoadSoundFromSamples(pcm.data(), static_cast<int>(pcm.size()));
  for (Sound& v : slot.voices) v = LoadSoundAlias(slot.base);
  slot.next = 0;
  slot.loaded = slot.base.voice >= 0;
}

void LoadAll() {
  const auto t0 = std::chrono::steady_clock::now();
  for (int id = 0; id < kSfxCount; ++id) Register(static_cast<SfxId>(id), SfxSynth(static_cast<SfxId>(id)));
  g_loaded = true;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  TraceLog(LOG_INFO, "Kestrune: %d ses efekti hazir (%.0f ms)", kSfxCount, ms);
}

// Takes the effect's next voice in turn, sets it and starts it from the beginning.
void PlayVoice(SfxId id, float volume, float pan) {
  if (!g_loaded || !ValidId(id)) return;
  Slot& slot = g_slots[id];
  if (!slot.loaded) return;
  Sound v = slot.voices[slot.next];
  slot.next = (slot.next + 1) % kSfxVoices;
  SetSoundVolume(v, volume);
  SetSoundPan(v, pan);
  PlaySound(v);
}

}  // namespace

const char* SfxName(SfxId id) { return ValidId(id) ? kNames[id] : "?"; }

namespace {

std::vector<float> Generate(SfxId id) {
  static const double kChime[3] = {523, 659, 784};
  static const double kFanfare[6] = {523, 659, 784, 1047, 1319, 1568};
  switch (id) {
    case SfxShotLight: return Shot(0.22, 24, 0.9, 140, 0.5, 0.55);
    case SfxShotRifle: return Shot(0.26, 20, 1.0, 95, 0.7, 0.35);
    case SfxShotHeavy: return Shot(0.75, 7.5, 0.9, 60, 1.0, 0.18);
    case SfxHit: return Tone(0.06, 1500, 1300, 45, 0.5);
    case SfxHitStrong: return Tone(0.16, 2300, 1900, 18, 0.55);
    case SfxReload: return Reload();
    case SfxHurt: return Shot(0.18, 22, 0.5, 120, 0.9, 0.25);
    case SfxDeath: return Tone(0.55, 220, 60, 5, 0.8);
    case SfxClick: return Tone(0.035, 1100, 900, 90, 0.45);
    case SfxChime: return Arp(kChime, 3, 0.08, 6);
    case SfxFanfare: return Arp(kFanfare, 6, 0.09, 4);
    case SfxSwing: return Swing();
    case SfxStab: return Stab();
  }
  return {};
}

}  // namespace

std::vector<float> SfxSynth(SfxId id) {
  std::vector<float> s = Generate(id);
  FadeTail(s);
  return s;
}

int16_t SfxToPcm(float sample) {
  if (sample > 1) return 32000;
  if (sample >= -1) return static_cast<int16_t>(sample * 32000.0f);
  if (sample < -1) return -32000;
  return 0;  // not a number
}

SfxPlacement SfxPlace3D(Vec3 source, Vec3 listener, float listenerYaw, float volume) {
  const Vec3 off = source - listener;
  const float d = Length(off);
  SfxPlacement p;
  if (d > 0.5f) {
    float dx = 0, dz = 0;
    const float h = HLength(off);
    if (h >= 1e-6f) {
      dx = off.x / h;
      dz = off.z / h;
    }
    // The listener's right is (cos yaw, 0, -sin yaw); the mixer puts a pan above 0.5
    // into the right ear, so a source on the right is heard on the right.
    p.pan = 0.5f + 0.45f * (dx * std::cos(listenerYaw) - dz * std::sin(listenerYaw));
  }
  p.volume = volume / (d / 14.0f + 1.0f);
  return p;
}

void SfxInit() {
  if (g_loaded) return;
  g_audio = InitAudioDevice() && IsAudioDeviceReady();
  if (!g_audio) return;
  LoadAll();
}

void SfxInitNoDevice() {
  if (!g_loaded) LoadAll();
}

void SfxShutdown() {
  for (Slot& slot : g_slots) {
    if (!slot.loaded) continue;
    for (Sound& v : slot.voices) UnloadSoundAlias(v);
    UnloadSound(slot.base);
    slot = Slot{};
  }
  g_loaded = false;
  if (g_audio) CloseAudioDevice();
  g_audio = false;
}

void SfxPlay2D(SfxId id, float volume) { PlayVoice(id, volume, 0.5f); }

void SfxPlay3D(SfxId id, Vec3 source, Vec3 listener, float listenerYaw, float volume) {
  const SfxPlacement p = SfxPlace3D(source, listener, listenerYaw, volume);
  PlayVoice(id, p.volume, p.pan);
}

void SfxSetMaster(float volume) {
  if (g_loaded) SetMasterVolume(volume);
}

void SfxPlayZone() { SfxPlay2D(SfxChime, 0.7f); }

Sound SfxVoice(SfxId id, int voice) {
  if (!ValidId(id) || voice < 0 || voice >= kSfxVoices || !g_slots[id].loaded) return Sound{};
  return g_slots[id].voices[voice];
}
