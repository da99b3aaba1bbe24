// End-to-end play: the real game in a real window (the test command provides an X server),
// driven by keyboard and mouse events from xdotool as a player's would arrive. It walks,
// turns, fires, reloads, switches weapons, chats and pauses, then reads the outcome from
// the game's log and from pictures the game took with its F12 key. Also the unattended
// options of a match: --play with --keys and --rec, and --help.
#include <gtest/gtest.h>

#include "testutil.h"

#include <stb_image.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string FreshCopy(const std::string& dir) { return CopyProgram(KES_GAME_EXE, dir, "kestrune"); }

// The game in cwd without sound; its output (and errors) go to out when named.
Child Start(const std::vector<std::string>& argv, const std::string& cwd, const char* out = nullptr) {
  return StartChild(argv, {"SDL_AUDIODRIVER=dummy"}, cwd, out ? out : "");
}

// The numbers after `key` in the last line that holds it.
std::vector<float> Numbers(const std::string& log, const std::string& key, int count) {
  std::vector<float> out;
  size_t at = log.rfind(key);
  if (at == std::string::npos) return out;
  const char* p = log.c_str() + at + key.size();
  for (int i = 0; i < count; i++) {
    char* end = nullptr;
    float v = std::strtof(p, &end);
    if (end == p) break;
    out.push_back(v);
    p = end;
  }
  return out;
}

#ifndef _WIN32

// Mean brightness of a picture (0..255), -1 when it does not load.
double MeanBrightness(const std::string& path, int* w = nullptr, int* h = nullptr) {
  int iw = 0, ih = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &iw, &ih, &n, 3);
  if (!px) return -1;
  double sum = 0;
  for (int i = 0; i < iw * ih * 3; i++) sum += px[i];
  stbi_image_free(px);
  if (w) *w = iw;
  if (h) *h = ih;
  return sum / (iw * ih * 3.0);
}

// The game keeps its own time in fixed steps and, on a slow machine, may draw one frame in
// several seconds: every input is held until the game has drawn a frame with it (a
// picture taken with F12 proves one was drawn).
struct Player {
  std::string log;
  int shots = 0;
  bool Frame() {
    Xdo("key F12");
    return WaitLog(log, "ekran goruntusu kaydedildi", ++shots, 240);
  }
};

#endif  // _WIN32

}  // namespace

#ifdef _WIN32

TEST(Play, KeyboardAndMouseDriveAMatch) { GTEST_SKIP() << "drives the game window with xdotool (X11)"; }

#else

TEST(Play, KeyboardAndMouseDriveAMatch) {
  if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "needs an X server and xdotool";
  const std::string dir = TempDir("play");
  const std::string exe = FreshCopy(dir);
  // The easiest bots, so that the player usually lives through the script.
  std::ofstream(dir + "/settings.ini") << "botSkill=0\n";
  Child game = Start({exe, "--play", "--map", "0", "--mode", "0", "--size", "640", "360"}, dir);
  Player pl{dir + "/kestrune_log.txt"};
  ASSERT_TRUE(WaitLog(pl.log, "kare 5 cizildi", 1, 300)) << ReadFile(pl.log);
  // The window of this game (other tests may have windows on the same display).
  const std::string find = "search --sync --all --pid " + std::to_string(game.pid) + " --name Kestrune";
  ASSERT_TRUE(Xdo(find));
  ASSERT_TRUE(Xdo(find + " windowfocus --sync"));
  ASSERT_TRUE(pl.Frame());

  // Walk forward, turn right, fire a burst.
  Xdo("keydown w");
  ASSERT_TRUE(pl.Frame());
  ASSERT_TRUE(pl.Frame());
  Xdo("keyup w");
  Xdo("mousemove_relative -- 150 0");
  ASSERT_TRUE(pl.Frame());
  Xdo("mousedown 1");
  ASSERT_TRUE(pl.Frame());
  ASSERT_TRUE(pl.Frame());
  Xdo("mouseup 1");
  // Reload, then the marksman rifle.
  Xdo("key r");
  ASSERT_TRUE(WaitLog(pl.log, "sarjor degisiyor (yuva 1)", 1, 240));
  Xdo("key 3");
  ASSERT_TRUE(WaitLog(pl.log, "silah yuvasi 2", 1, 240));
  // Chat: T opens the box (its own letter is not typed), Enter sends.
  Xdo("key t");
  ASSERT_TRUE(pl.Frame());
  Xdo("type merhaba");
  ASSERT_TRUE(pl.Frame());
  Xdo("key Return");
  ASSERT_TRUE(WaitLog(pl.log, "sohbet: merhaba", 1, 240));
  ASSERT_TRUE(pl.Frame());
  const std::string playing = dir + "/ekran_" + std::string(pl.shots < 10 ? "000" : "00") + std::to_string(pl.shots) + ".png";
  // Escape pauses: the match is darkened under the pause panel.
  Xdo("key Escape");
  ASSERT_TRUE(WaitLog(pl.log, "duraklatildi", 1, 240));
  ASSERT_TRUE(pl.Frame());
  const std::string paused = dir + "/ekran_" + std::string(pl.shots < 10 ? "000" : "00") + std::to_string(pl.shots) + ".png";

  AskChildToClose(game);
  ASSERT_EQ(WaitChild(game, 120), 0);
  const std::string log = ReadFile(pl.log);
  const std::vector<float> start = Numbers(log, "oyuncu 0, konum ", 3);
  const std::vector<float> startYaw = Numbers(log, ", bakis ", 1);
  const std::vector<float> state = Numbers(log, "durum: konum ", 3);
  const std::vector<float> yaw = Numbers(log, " bakis ", 1);
  ASSERT_EQ(start.size(), 3u) << log;
  ASSERT_EQ(state.size(), 3u) << log;
  const float moved = std::hypot(state[0] - start[0], state[2] - start[2]);
  EXPECT_GT(moved, 0.3f) << "walked";
  ASSERT_EQ(yaw.size(), 1u);
  ASSERT_EQ(startYaw.size(), 1u);
  EXPECT_GE(Numbers(log, " atis ", 1).at(0), 1) << "fired";
  // A new life turns the view to the new body and hands out the rifle again: the view and
  // the slot are checked when the bots left the player alive.
  if (Numbers(log, " olum ", 1).at(0) == 0) {
    // 150 pixels to the right at sensitivity 1 turn the view 0.33 radians clockwise.
    EXPECT_NEAR(std::remainder(startYaw[0] - yaw[0], 6.2831853f), 0.33f, 0.02f);
    EXPECT_EQ(Numbers(log, " yuva ", 1).at(0), 2) << "switched";
  }
  EXPECT_EQ(Numbers(log, " sohbet ", 1).at(0), 1) << "one chat line";
  EXPECT_EQ(Numbers(log, " duraklama ", 1).at(0), 1) << "paused";

  int w = 0, h = 0;
  const double lit = MeanBrightness(playing, &w, &h);
  const double dark = MeanBrightness(paused);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  ASSERT_GT(lit, 0) << playing;
  ASSERT_GT(dark, 0) << paused;
  EXPECT_LT(dark, lit * 0.75) << "the pause overlay darkens the match";
}

#endif  // _WIN32

TEST(Play, HeldKeysAndARecordingOfAMatch) {
  // --keys 12 walks forward and fires from the first step (held keys stay held in the
  // pause that --act opens at frame 5); --rec runs on the loop's own clock, so two runs
  // give the same frames.
  const std::string dir = TempDir("playrec");
  const std::string exe = FreshCopy(dir);
  std::string frames[2];
  for (int run = 0; run < 2; run++) {
    Child game = Start({exe, "--play", "--map", "1", "--size", "320", "180", "--keys", "12", "--frames",
                             "20", "--rec", "2", "--spin", "0.01", "--pitch", "-0.1", "--act", "5", "4"},
                            dir);
    ASSERT_EQ(WaitChild(game, 600), 0);
    frames[run] = ReadFile(dir + "/f0002.png");
    ASSERT_FALSE(frames[run].empty());
  }
  EXPECT_EQ(frames[0], frames[1]) << "a recording is the same on every run";
  const std::string log = ReadFile(dir + "/kestrune_log.txt");
  EXPECT_GE(Numbers(log, " atis ", 1).at(0), 1);
  EXPECT_EQ(Numbers(log, " duraklama ", 1).at(0), 1) << "--act 5 4 paused the match at frame 5";
  const std::vector<float> view = Numbers(log, " bakis ", 2);
  ASSERT_EQ(view.size(), 2u);
  EXPECT_FLOAT_EQ(view[1], -0.1f);
  // The last line keeps the time of day it was written at: the log's clock runs to the end.
  const size_t last = log.rfind("[");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(log.find("Kestrune: cikis", last), std::string::npos);
  EXPECT_GT(std::strtod(log.c_str() + last + 1, nullptr), 0.0);
}

TEST(Play, HelpListsTheOptionsAndExits) {
  const std::string dir = TempDir("help");
  const std::string exe = FreshCopy(dir);
  Child game = Start({exe, "--help"}, dir, (dir + "/help.txt").c_str());
  ASSERT_EQ(WaitChild(game, 30), 0);
  const std::string text = ReadFile(dir + "/help.txt");
  for (const char* opt : {"--play", "--mode", "--map", "--act", "--keys", "--tp", "--slot", "--cam", "--rec",
                          "--spin", "--pitch", "--shot", "--frames", "--size"})
    EXPECT_NE(text.find(opt), std::string::npos) << opt;
  EXPECT_FALSE(Exists(dir + "/kestrune_log.txt")) << "no window, no log";
}
