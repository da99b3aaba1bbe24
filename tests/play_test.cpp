// End-to-end play: the real game in a real window (the test command provides an X server),
// driven by keyboard and mouse events from xdotool as a player's would arrive. It walks,
// turns, fires, reloads, switches weapons, chats and pauses, then reads the outcome from
// the game's log and from pictures the game took with its F12 key. Also the unattended
// options of a match: --play with --keys and --rec, and --help.
#include <gtest/gtest.h>

// The runs start the game as a child process and drive an X server: Linux only.
#ifndef _WIN32
#include "testutil.h"

#include <signal.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string FreshCopy(const std::string& dir) {
  std::string exe = dir + "/kestrune";
  std::ifstream src(KES_GAME_EXE, std::ios::binary);
  std::ofstream dst(exe, std::ios::binary);
  dst << src.rdbuf();
  dst.close();
  chmod(exe.c_str(), 0755);
  return exe;
}

pid_t Start(const std::vector<std::string>& argv, const std::string& cwd, const char* out = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    // The whole game's leak report is the system's GL and window libraries; the game's own
    // modules are checked for leaks by their unit tests.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (out && !freopen(out, "w", stdout)) _exit(125);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid, double timeoutSec) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeoutSec) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Waits until the log holds `what` at least `times` times.
bool WaitLog(const std::string& log, const std::string& what, int times, double timeoutSec) {
  auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < timeoutSec) {
    if (Count(ReadFile(log), what) >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool Xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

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

}  // namespace

TEST(Play, KeyboardAndMouseDriveAMatch) {
  if (!std::getenv("DISPLAY") || std::system("command -v xdotool >/dev/null") != 0)
    GTEST_SKIP() << "needs an X server and xdotool";
  const std::string dir = TempDir("play");
  const std::string exe = FreshCopy(dir);
  // The easiest bots, so that the player usually lives through the script.
  std::ofstream(dir + "/settings.ini") << "botSkill=0\n";
  const pid_t pid = Start({exe, "--play", "--map", "0", "--mode", "0", "--size", "640", "360"}, dir);
  Player pl{dir + "/kestrune_log.txt"};
  ASSERT_TRUE(WaitLog(pl.log, "kare 5 cizildi", 1, 300)) << ReadFile(pl.log);
  // The window of this game (other tests may have windows on the same display).
  const std::string find = "search --sync --all --pid " + std::to_string(pid) + " --name Kestrune";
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

  kill(pid, SIGTERM);
  ASSERT_EQ(Wait(pid, 120), 0);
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

TEST(Play, HeldKeysAndARecordingOfAMatch) {
  // --keys 12 walks forward and fires from the first step (held keys stay held in the
  // pause that --act opens at frame 5); --rec runs on the loop's own clock, so two runs
  // give the same frames.
  const std::string dir = TempDir("playrec");
  const std::string exe = FreshCopy(dir);
  std::string frames[2];
  for (int run = 0; run < 2; run++) {
    const pid_t pid = Start({exe, "--play", "--map", "1", "--size", "320", "180", "--keys", "12", "--frames",
                             "20", "--rec", "2", "--spin", "0.01", "--pitch", "-0.1", "--act", "5", "4"},
                            dir);
    ASSERT_EQ(Wait(pid, 600), 0);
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
  const pid_t pid = Start({exe, "--help"}, dir, (dir + "/help.txt").c_str());
  ASSERT_EQ(Wait(pid, 30), 0);
  const std::string text = ReadFile(dir + "/help.txt");
  for (const char* opt : {"--play", "--mode", "--map", "--act", "--keys", "--tp", "--slot", "--cam", "--rec",
                          "--spin", "--pitch", "--shot", "--frames", "--size"})
    EXPECT_NE(text.find(opt), std::string::npos) << opt;
  struct stat st;
  EXPECT_NE(stat((dir + "/kestrune_log.txt").c_str(), &st), 0) << "no window, no log";
}
#endif  // _WIN32
