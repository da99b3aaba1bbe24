// Tests of the sound effects: their lengths, pitches and clean ends, the 16-bit
// conversion, placement in 3D, and what the platform layer's mixer makes of a play (the
// pan, the zone chime, the six voices taken in turn), plus one run through SDL's disk
// driver and one without any device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio.h"

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<int16_t> Pcm(SfxId id) {
  const std::vector<float> s = SfxSynth(id);
  std::vector<int16_t> pcm(s.size());
  std::transform(s.begin(), s.end(), pcm.begin(), SfxToPcm);
  return pcm;
}

struct Frame {
  float left, right;
};

std::vector<Frame> Mix(int frames) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  MixAudioFrames(out.data(), frames);
  std::vector<Frame> f(frames);
  for (int i = 0; i < frames; ++i) f[i] = {out[2 * i] / 32767.0f, out[2 * i + 1] / 32767.0f};
  return f;
}

// What the mixer makes of sample k of an effect played at `gain` in one ear.
float Heard(const std::vector<int16_t>& pcm, size_t k, float gain) {
  return k < pcm.size() ? pcm[k] / 32768.0f * gain : 0.0f;
}

class Sfx : public ::testing::Test {
 protected:
  void TearDown() override {
    SfxShutdown();
    SetMasterVolume(1);
  }
};

TEST(SfxSynthesis, EveryEffectHasItsLengthIsAudibleAndEndsInSilence) {
  struct Case {
    SfxId id;
    size_t samples;
  };
  // Lengths in samples at 44100 Hz; 0.55 s and 0.035 s are where a float product would
  // land one sample short or long.
  const Case cases[] = {
      {SfxShotLight, 9702}, {SfxShotRifle, 11466}, {SfxShotHeavy, 33075}, {SfxHit, 2646},
      {SfxHitStrong, 7056}, {SfxReload, 22050},    {SfxHurt, 7938},       {SfxDeath, 24255},
      {SfxClick, 1543},     {SfxChime, 32634},     {SfxFanfare, 45864},   {SfxSwing, 10584},
      {SfxStab, 8820},
  };
  ASSERT_EQ(std::size(cases), static_cast<size_t>(kSfxCount));
  SfxInitNoDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(SfxName(c.id));
    const std::vector<float> s = SfxSynth(c.id);
    ASSERT_EQ(s.size(), c.samples);
    EXPECT_EQ(SfxVoice(c.id, 0).frameCount, static_cast<int>(c.samples));
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.4f);
    // No jump to silence at the end (heard as a click).
    for (size_t i = s.size() - 8; i < s.size(); ++i) EXPECT_LT(std::fabs(s[i]), 2e-3f) << i;
  }
  SfxShutdown();
}

TEST(SfxSynthesis, TonesSweepThroughTheirPitch) {
  // A sweep from f0 to f1 crosses zero about (f0 + f1) x duration times.
  struct Case {
    SfxId id;
    double f0, f1, seconds, amp;
  };
  const Case cases[] = {
      {SfxHit, 1500, 1300, 0.06, 0.5},
      {SfxHitStrong, 2300, 1900, 0.16, 0.55},
      {SfxDeath, 220, 60, 0.55, 0.8},
      {SfxClick, 1100, 900, 0.035, 0.45},
  };
  for (const Case& c : cases) {
    const std::vector<float> s = SfxSynth(c.id);
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    EXPECT_NEAR(crossings, (c.f0 + c.f1) * c.seconds, 3) << SfxName(c.id);
    // The first sample already carries its own phase step.
    EXPECT_NEAR(s[0], std::sin(2 * kPi * c.f0 / 44100) * c.amp, 1e-6) << SfxName(c.id);
  }
}

TEST(SfxSynthesis, ReloadIsThreeClicksAtTheirTimes) {
  const std::vector<float> s = SfxSynth(SfxReload);
  // Clicks of 700 samples at 0, 0.22 s (sample 9702) and 0.42 s (18522), silence between.
  const size_t starts[] = {0, 9702, 18522};
  size_t next = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (next < 3 && i == starts[next]) {
      EXPECT_GT(std::fabs(s[i]) + std::fabs(s[i + 1]) + std::fabs(s[i + 2]), 0.1f) << i;
      i += 699;
      ++next;
      continue;
    }
    ASSERT_EQ(s[i], 0.0f) << i;
  }
  EXPECT_EQ(next, 3u);
}

TEST(SfxSynthesis, SixteenBitConversion) {
  struct Case {
    float in;
    int16_t out;
  };
  const Case cases[] = {
      {1.5f, 32000},      {1.0f, 32000},       {1.0000001f, 32000}, {-1.0f, -32000},
      {-1.5f, -32000},    {-1e30f, -32000},    {0.5f, 16000},       {-0.5f, -16000},
      {0.123456f, 3950},  {-0.123456f, -3950}, {0.00003f, 0},       {-0.00003f, 0},
      {0.0f, 0},          {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SfxToPcm(c.in), c.out) << c.in;
}

TEST(SfxPlacement, DistanceAndSide) {
  struct Case {
    Vec3 source;
    float yaw, volume;
    float wantVolume, wantPan;
  };
  const float kQuarter = static_cast<float>(kPi / 2);
  // The listener stands at (0, 1.6, 0). Yaw 0 looks along -Z, so +X is the right.
  const Case cases[] = {
      {{14, 1.6f, 0}, 0, 1, 0.5f, 0.95f},                   // half volume at 14 m, right
      {{-14, 1.6f, 0}, 0, 1, 0.5f, 0.05f},                  // left
      {{0.3f, 1.6f, 0}, 0, 1, 1 / (0.3f / 14 + 1), 0.5f},   // too close to place: centred
      {{0, 1.6f, -10}, 0, 1, 1 / (10 / 14.0f + 1), 0.5f},   // ahead
      {{0, 1.6f, 10}, 0, 1, 1 / (10 / 14.0f + 1), 0.5f},    // behind
      {{5, 1.6f, -5}, 0, 1, 1 / (7.0710678f / 14 + 1), 0.5f + 0.45f * 0.70710678f},
      {{0, 1.6f, -5}, kQuarter, 1, 1 / (5 / 14.0f + 1), 0.95f},  // facing -X, -Z is right
      {{-5, 1.6f, 0}, kQuarter, 1, 1 / (5 / 14.0f + 1), 0.5f},   // and -X ahead
      {{14, 1.6f, 0}, static_cast<float>(kPi), 1, 0.5f, 0.05f}, // turned round
      {{0, 11.6f, 0}, 0, 1, 1 / (10 / 14.0f + 1), 0.5f},    // straight overhead
      {{14, 1.6f, 0}, 0, 1.6f, 0.8f, 0.95f},                // an explosion's 1.6 scales too
      {{0, 1.6f, 0}, 0, 0.7f, 0.7f, 0.5f},                  // at the ear
  };
  const Vec3 ear{0, 1.6f, 0};
  for (const Case& c : cases) {
    const SfxPlacement p = SfxPlace3D(c.source, ear, c.yaw, c.volume);
    EXPECT_NEAR(p.volume, c.wantVolume, 1e-5) << c.source.x << " " << c.source.z << " " << c.yaw;
    EXPECT_NEAR(p.pan, c.wantPan, 1e-5) << c.source.x << " " << c.source.z << " " << c.yaw;
  }
}

TEST_F(Sfx, ASourceOnTheRightIsHeardOnTheRightAtHalfVolume) {
  SfxInitNoDevice();
  const std::vector<int16_t> pcm = Pcm(SfxShotRifle);
  // 14 m to the right of a listener looking along -Z: volume 0.5, pan 0.95, which the
  // mixer turns into full gain on the right and a tenth of it on the left.
  SfxPlay3D(SfxShotRifle, {14, 1.6f, 0}, {0, 1.6f, 0}, 0, 1);
  const std::vector<Frame> f = Mix(2000);
  double left = 0, right = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    ASSERT_NEAR(f[i].right, Heard(pcm, i, 0.5f), 2e-4) << i;
    ASSERT_NEAR(f[i].left, Heard(pcm, i, 0.05f), 2e-4) << i;
    left += f[i].left * f[i].left;
    right += f[i].right * f[i].right;
  }
  EXPECT_GT(right, 50 * left);
}

TEST_F(Sfx, TwoDimensionalPlaysAreCentredAtTheirVolume) {
  struct Case {
    SfxId id;
    float volume, master;
    bool zone;  // through the zone helper, which plays the chime at 0.7
    float gain;
  };
  const Case cases[] = {
      {SfxClick, 1, 1, false, 1},
      {SfxReload, 0.7f, 1, false, 0.7f},
      {SfxStab, 1, 0.5f, false, 0.5f},
      {SfxChime, 0, 1, true, 0.7f},
  };
  SfxInitNoDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(SfxName(c.id));
    SfxSetMaster(c.master);
    if (c.zone) {
      SfxPlayZone();
    } else {
      SfxPlay2D(c.id, c.volume);
    }
    const std::vector<int16_t> pcm = Pcm(c.id);
    const int n = static_cast<int>(pcm.size());
    const std::vector<Frame> f = Mix(n + 10);  // and then silence
    for (int i = 0; i < n + 10; ++i) {
      ASSERT_NEAR(f[i].left, Heard(pcm, i, c.gain), 2e-4) << i;
      ASSERT_NEAR(f[i].right, f[i].left, 1e-6) << i;
    }
  }
}

TEST_F(Sfx, TheSeventhPlayOfAnEffectRestartsItsFirstVoice) {
  SfxInitNoDevice();
  const std::vector<int16_t> pcm = Pcm(SfxDeath);  // 0.55 s: nothing ends during the test
  const float v = 0.1f;                            // six voices at once stay below full scale
  SfxPlay2D(SfxDeath, v);
  Mix(1000);
  for (int i = 0; i < 5; ++i) SfxPlay2D(SfxDeath, v);
  Mix(1000);
  for (int k = 0; k < kSfxVoices; ++k) EXPECT_TRUE(IsSoundPlaying(SfxVoice(SfxDeath, k))) << k;
  // Voice 0 is 2000 samples in, voices 1..5 are 1000 in. The seventh play takes voice 0
  // and starts it over; the others go on.
  SfxPlay2D(SfxDeath, v);
  const std::vector<Frame> f = Mix(300);
  for (size_t i = 0; i < f.size(); ++i) {
    const float want = Heard(pcm, i, v) + 5 * Heard(pcm, 1000 + i, v);
    ASSERT_NEAR(f[i].left, want, 3e-4) << i;
  }
}

TEST_F(Sfx, UnknownIdsAndBrokenPositionsPlayNothingHarmful) {
  SfxInitNoDevice();
  SfxPlay2D(static_cast<SfxId>(kSfxCount), 1);
  SfxPlay2D(static_cast<SfxId>(-1), 1);
  SfxPlay3D(static_cast<SfxId>(99), {1, 0, 0}, {}, 0, 1);
  EXPECT_STREQ(SfxName(static_cast<SfxId>(kSfxCount)), "?");
  EXPECT_EQ(SfxVoice(static_cast<SfxId>(-1), 0).voice, -1);
  EXPECT_EQ(SfxVoice(SfxHit, kSfxVoices).voice, -1);
  // A position that is not a number mutes the voice rather than poisoning the mix.
  SfxPlay3D(SfxShotRifle, {NAN, 0, 0}, {}, 0, 1);
  for (const Frame& f : Mix(500)) {
    ASSERT_EQ(f.left, 0);
    ASSERT_EQ(f.right, 0);
  }
}

TEST_F(Sfx, WithoutADeviceTheGameStaysSilent) {
  SDL_setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  SfxInit();
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(IsAudioDeviceReady());
  EXPECT_EQ(SfxVoice(SfxShotLight, 0).voice, -1);
  SfxSetMaster(0.3f);
  SfxPlay2D(SfxShotLight, 1);
  SfxPlay3D(SfxShotHeavy, {3, 0, 0}, {}, 0, 1.6f);
  SfxShutdown();
  SfxShutdown();  // twice is harmless
}

TEST_F(Sfx, ShotsReachTheDeviceInTheEarOnTheirSide) {
  // SDL's disk driver writes the real mix (16-bit stereo) to a file.
  const std::string path = std::string(KES_BUILD_DIR) + "/audio_test.raw";
  std::remove(path.c_str());
  SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
  SDL_setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  SfxInit();
  ASSERT_TRUE(IsAudioDeviceReady());
  SfxSetMaster(0.8f);
  // A pistol 3 m to the right of a listener facing -X (yaw pi/2) is at -Z.
  SfxPlay3D(SfxShotLight, {0, 1.6f, -3}, {0, 1.6f, 0}, static_cast<float>(kPi / 2), 1);
  const Sound voice = SfxVoice(SfxShotLight, 0);
  for (int i = 0; i < 200 && IsSoundPlaying(voice); ++i) SDL_Delay(10);
  EXPECT_FALSE(IsSoundPlaying(voice));
  SDL_Delay(50);
  SfxShutdown();
  EXPECT_FALSE(IsAudioDeviceReady());
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);

  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  ASSERT_GE(bytes.size(), 9702u * 4);
  const int16_t* pcm = reinterpret_cast<const int16_t*>(bytes.data());
  int peakLeft = 0, peakRight = 0;
  for (size_t i = 0; i < bytes.size() / 4; ++i) {
    peakLeft = std::max(peakLeft, std::abs(static_cast<int>(pcm[2 * i])));
    peakRight = std::max(peakRight, std::abs(static_cast<int>(pcm[2 * i + 1])));
  }
  // Volume 1 / (3/14 + 1) = 0.82 and the master 0.8: the saturated attack of the shot
  // (32000) comes out near 21000 on the right and a tenth of that on the left.
  EXPECT_NEAR(peakRight, 32000 * 0.8 / (3 / 14.0 + 1), 300);
  EXPECT_NEAR(peakLeft, peakRight * 0.1, 300);
}

}  // namespace
