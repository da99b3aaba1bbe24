// Tests of the platform layer's sound mixer: its arithmetic without a device (pan,
// volume, clipping, master volume, voices sharing samples) and one run through SDL's
// disk driver that shows a played sound reaching the output file in the right channel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "testutil.h"

namespace {

// A constant signal: every sample is `level` (a fraction of full scale).
Sound Constant(float level, int frames) {
  std::vector<int16_t> s(frames, static_cast<int16_t>(level * 32768.0f));
  return LoadSoundFromSamples(s.data(), frames);
}

struct Frame {
  float left, right;
};

Frame MixOne() {
  int16_t out[2];
  MixAudioFrames(out, 1);
  return {out[0] / 32767.0f, out[1] / 32767.0f};
}

class Mixer : public ::testing::Test {
 protected:
  void SetUp() override { SetMasterVolume(1); }
  void TearDown() override {
    for (Sound s : sounds_) UnloadSound(s);
  }
  Sound Add(Sound s) {
    sounds_.push_back(s);
    return s;
  }
  std::vector<Sound> sounds_;
};

TEST_F(Mixer, PanVolumeAndMasterFollowTheLaw) {
  struct Case {
    float volume, pan, master;
    float left, right;
  };
  // Signal 0.25. The centre keeps both ears at full level; each side fades the other ear.
  const Case cases[] = {
      {1, 0.5f, 1, 0.25f, 0.25f},   {1, 1, 1, 0, 0.25f},          {1, 0, 1, 0.25f, 0},
      {1, 0.75f, 1, 0.125f, 0.25f}, {1, 0.95f, 1, 0.025f, 0.25f}, {1.6f, 0.5f, 1, 0.4f, 0.4f},
      {2, 0.5f, 0.5f, 0.25f, 0.25f}, {0, 0.5f, 1, 0, 0},          {1, 7, 1, 0, 0.25f},
  };
  Sound s = Add(Constant(0.25f, 1000));
  for (const Case& c : cases) {
    SetSoundVolume(s, c.volume);
    SetSoundPan(s, c.pan);
    SetMasterVolume(c.master);
    PlaySound(s);
    Frame f = MixOne();
    EXPECT_NEAR(f.left, c.left, 1e-3) << c.volume << " " << c.pan << " " << c.master;
    EXPECT_NEAR(f.right, c.right, 1e-3) << c.volume << " " << c.pan << " " << c.master;
  }
  StopSound(s);
}

TEST_F(Mixer, OutputClipsInsteadOfWrapping) {
  Sound a = Add(Constant(0.8f, 100));
  Sound b = Add(LoadSoundAlias(a));
  Sound n = Add(Constant(-0.9f, 100));
  SetSoundVolume(n, 3);
  SetSoundPan(n, 0);  // left only
  PlaySound(a);
  PlaySound(b);
  PlaySound(n);
  int16_t out[2];
  MixAudioFrames(out, 1);
  // Left: 0.8 + 0.8 - 2.7 = -1.1, clipped; right: 1.6, clipped.
  EXPECT_EQ(out[0], -32767);
  EXPECT_EQ(out[1], 32767);
}

TEST_F(Mixer, AliasesShareSamplesButPlayAsTheirOwnVoices) {
  std::vector<int16_t> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = static_cast<int16_t>(i * 100);
  Sound base = LoadSoundFromSamples(ramp.data(), 100);
  Sound alias = Add(LoadSoundAlias(base));
  EXPECT_NE(alias.voice, base.voice);
  EXPECT_EQ(alias.frameCount, 100);
  UnloadSound(base);  // the alias keeps the samples alive
  EXPECT_FALSE(IsSoundPlaying(base));
  PlaySound(base);  // an unloaded sound is ignored
  SetSoundPan(alias, 1);
  PlaySound(alias);
  std::vector<int16_t> out(2 * 10);
  MixAudioFrames(out.data(), 10);
  EXPECT_EQ(out[2 * 7 + 1], static_cast<int16_t>(700 / 32768.0f * 32767.0f));
  EXPECT_EQ(out[2 * 7], 0);
  EXPECT_EQ(LoadSoundAlias(base).voice, -1);
}

TEST_F(Mixer, SixVoicesRoundRobinAndTheSeventhPlayRestartsTheFirst) {
  Sound base = Add(Constant(0.1f, 100));
  std::vector<Sound> voices;
  for (int i = 0; i < 6; ++i) voices.push_back(Add(LoadSoundAlias(base)));
  int next = 0;
  auto play = [&] {
    PlaySound(voices[next]);
    next = (next + 1) % 6;
  };
  play();
  std::vector<int16_t> out(2 * 60);
  MixAudioFrames(out.data(), 60);  // the first voice is 60 frames in
  for (int i = 0; i < 5; ++i) play();
  Frame f = MixOne();
  EXPECT_NEAR(f.left, 0.6f, 2e-3);  // six voices at once add up
  play();  // the seventh play takes the first voice again and starts it over
  EXPECT_EQ(next, 1);
  MixAudioFrames(out.data(), 60);
  // Without the restart the first voice would have ended at frame 100.
  EXPECT_TRUE(IsSoundPlaying(voices[0]));
  MixAudioFrames(out.data(), 40);
  EXPECT_FALSE(IsSoundPlaying(voices[0]));  // and it ends on its own
  EXPECT_FALSE(IsSoundPlaying(voices[5]));
  EXPECT_NEAR(MixOne().left, 0, 1e-4);
}

TEST_F(Mixer, PlayedSoundReachesTheDiskDriverInTheRightChannel) {
  const std::string path = std::string(KES_BUILD_DIR) + "/platform_audio_test.raw";
  std::remove(path.c_str());
  SetEnv("SDL_AUDIODRIVER", "disk");
  SetEnv("SDL_DISKAUDIOFILE", path);
  ASSERT_TRUE(InitAudioDevice());
  EXPECT_TRUE(IsAudioDeviceReady());
  // A 0.1 s 440 Hz tone panned fully right.
  std::vector<int16_t> tone(4410);
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<int16_t>(16000 * std::sin(2 * 3.14159265 * 440 * i / 44100.0));
  }
  Sound s = Add(LoadSoundFromSamples(tone.data(), static_cast<int>(tone.size())));
  SetSoundPan(s, 1);
  PlaySound(s);
  for (int i = 0; i < 100 && IsSoundPlaying(s); ++i) SDL_Delay(10);
  EXPECT_FALSE(IsSoundPlaying(s));
  SDL_Delay(50);
  CloseAudioDevice();
  EXPECT_FALSE(IsAudioDeviceReady());
  SetEnv("SDL_AUDIODRIVER", "dummy");

  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(bytes.size(), tone.size() * 4);
  const int16_t* pcm = reinterpret_cast<const int16_t*>(bytes.data());
  size_t frames = bytes.size() / 4;
  int peakLeft = 0, peakRight = 0;
  for (size_t i = 0; i < frames; ++i) {
    peakLeft = std::max(peakLeft, std::abs(static_cast<int>(pcm[2 * i])));
    peakRight = std::max(peakRight, std::abs(static_cast<int>(pcm[2 * i + 1])));
  }
  EXPECT_EQ(peakLeft, 0);
  EXPECT_GT(peakRight, 15000);
  std::remove(path.c_str());
}

TEST_F(Mixer, WithoutADeviceEverythingIsQuiet) {
  EXPECT_FALSE(IsAudioDeviceReady());
  Sound none;
  PlaySound(none);
  SetSoundVolume(none, 2);
  EXPECT_FALSE(IsSoundPlaying(none));
  EXPECT_EQ(LoadSoundFromSamples(nullptr, 10).voice, -1);
  Sound s = Add(Constant(0.5f, 10));
  SetSoundVolume(s, NAN);  // a broken volume mutes rather than poisons the mix
  PlaySound(s);
  EXPECT_NEAR(MixOne().left, 0, 1e-6);
}

}  // namespace
