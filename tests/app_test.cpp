// End-to-end runs of the game executable in a real window (the test command provides an
// X server): the unattended screenshot, the log, the settings file, the data directory
// and a clean quit when the window is asked to close.
#include <gtest/gtest.h>

#include "testutil.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "profile/profile.h"
#include "profile/profilefile.h"
#include "profile/skins.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A fresh copy of the executable in an empty folder, as a player would unpack it.
std::string FreshCopy(const std::string& dir) {
  std::string exe = dir + "/kestrune";
  std::ifstream src(KES_GAME_EXE, std::ios::binary);
  std::ofstream dst(exe, std::ios::binary);
  dst << src.rdbuf();
  dst.close();
  chmod(exe.c_str(), 0755);
  return exe;
}

struct Child {
  pid_t pid = -1;
};

// Starts argv with extra environment entries ("NAME=value", or "NAME=" to remove one).
Child Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd) {
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    // The whole game's leak report is dominated by the system's GL, window, bus and
    // sanitizer runtimes (whose frames do not always symbolize, so suppressions miss
    // them). Leaks of the game's own modules are caught by their unit tests; these runs
    // check behaviour, with every other sanitizer check still on.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      std::string name = e.substr(0, eq), value = e.substr(eq + 1);
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return c;
}

// Exit code, or -1 when it had to be killed after the timeout.
int Wait(Child c, double timeoutSec) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    pid_t r = waitpid(c.pid, &status, WNOHANG);
    if (r == c.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
        timeoutSec) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Width and height from a PNG's header.
bool PngSize(const std::string& data, int& w, int& h) {
  if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return false;
  auto be = [&](size_t o) {
    return (static_cast<unsigned char>(data[o]) << 24) | (static_cast<unsigned char>(data[o + 1]) << 16) |
           (static_cast<unsigned char>(data[o + 2]) << 8) | static_cast<unsigned char>(data[o + 3]);
  };
  w = static_cast<int>(be(16));
  h = static_cast<int>(be(20));
  return true;
}

const char* const kSettingsKeys[] = {"name", "sens", "volume", "fov", "fullscreen", "fps",
                                     "room", "map", "tok", "user", "quality", "cross",
                                     "crossScale", "relay", "mode", "teamSize", "killLimit",
                                     "timeMin", "botSkill", "backendUrl", "backendKey",
                                     "frameCap"};

void ExpectSettingsFile(const std::string& path) {
  std::string text = ReadFile(path);
  std::istringstream in(text);
  std::string line;
  size_t i = 0;
  while (std::getline(in, line)) {
    ASSERT_LT(i, std::size(kSettingsKeys)) << line;
    EXPECT_EQ(line.substr(0, line.find('=')), kSettingsKeys[i]) << line;
    i++;
  }
  EXPECT_EQ(i, std::size(kSettingsKeys));
  EXPECT_NE(text.find("sens=1.000\n"), std::string::npos);
  EXPECT_NE(text.find("crossScale=1.00\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the login token must stay private";
}

}  // namespace

TEST(Game, ShotRunWritesScreenshotLogAndSettings) {
  std::string dir = TempDir("shot");
  std::string exe = FreshCopy(dir);
  Child c = Start({exe, "--size", "640", "360", "--frames", "5", "--shot", "out.png"},
                  {"SDL_AUDIODRIVER=dummy"}, dir);
  ASSERT_EQ(Wait(c, 120), 0);

  int w = 0, h = 0;
  ASSERT_TRUE(PngSize(ReadFile(dir + "/out.png"), w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);

  std::string log = ReadFile(dir + "/kestrune_log.txt");
  std::istringstream in(log);
  std::string line;
  const std::regex prefix(R"(^\[\d+\.\d\d (ALL|TRACE|DEBUG|INFO|WARN|ERROR|FATAL)\] .*)");
  int lines = 0;
  while (std::getline(in, line)) {
    EXPECT_TRUE(std::regex_match(line, prefix)) << line;
    lines++;
  }
  EXPECT_GT(lines, 8);
  // The loading texts and the first five frames, in order.
  const char* const expected[] = {
      "Kestrune: Baslatiliyor...",
      "Kestrune: Yazi tipi yukleniyor...",
      "Kestrune: Modeller yukleniyor...",
      "Kestrune: Grafik hazirlaniyor (shader derleniyor, ilk acilista biraz surebilir)...",
      "Kestrune: Ses hazirlaniyor...",
      "Kestrune: Harita hazirlaniyor...",
      "Kestrune: kare 1 cizildi", "Kestrune: kare 2 cizildi", "Kestrune: kare 3 cizildi",
      "Kestrune: kare 4 cizildi", "Kestrune: kare 5 cizildi"};
  size_t at = 0;
  for (const char* e : expected) {
    size_t found = log.find(std::string("] ") + e + "\n", at);
    ASSERT_NE(found, std::string::npos) << e;
    at = found;
  }
  EXPECT_EQ(log.find("kare 6 cizildi"), std::string::npos);
  ExpectSettingsFile(dir + "/settings.ini");
}

TEST(Game, RecordingWritesNumberedFramesAfterTheWarmUp) {
  std::string dir = TempDir("rec");
  std::string exe = FreshCopy(dir);
  // --shot is ignored while recording.
  Child c = Start({exe, "--size", "640", "360", "--frames", "4", "--rec", "3", "--shot", "no.png"},
                  {"SDL_AUDIODRIVER=dummy"}, dir);
  ASSERT_EQ(Wait(c, 120), 0);
  for (const char* f : {"f0001.png", "f0002.png", "f0003.png"}) {
    int w = 0, h = 0;
    EXPECT_TRUE(PngSize(ReadFile(dir + "/" + f), w, h)) << f;
    EXPECT_EQ(w, 640);
  }
  EXPECT_FALSE(Exists(dir + "/f0004.png"));
  EXPECT_FALSE(Exists(dir + "/no.png"));
  EXPECT_NE(ReadFile(dir + "/kestrune_log.txt").find("kare 4 cizildi"), std::string::npos);
}

TEST(Game, ClosingTheWindowQuitsCleanly) {
  std::string dir = TempDir("close");
  std::string exe = FreshCopy(dir);
  Child c = Start({exe, "--size", "640", "360"}, {"SDL_AUDIODRIVER=dummy"}, dir);
  // Wait until frames are being drawn, then ask the window to close: SDL turns the
  // termination signal into the same quit request a window close gives.
  bool drawing = false;
  for (int i = 0; i < 600 && !drawing; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    drawing = ReadFile(dir + "/kestrune_log.txt").find("kare 5 cizildi") != std::string::npos;
  }
  ASSERT_TRUE(drawing);
  kill(c.pid, SIGTERM);
  ASSERT_EQ(Wait(c, 60), 0);
  EXPECT_NE(ReadFile(dir + "/kestrune_log.txt").find("Kestrune: cikis"), std::string::npos);
  ExpectSettingsFile(dir + "/settings.ini");
}

TEST(Game, ReadOnlyInstallWritesIntoTheUserDataFolder) {
  if (geteuid() != 0 || system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs a private mount namespace to make the install folder read-only";
  std::string dir = TempDir("readonly");
  std::string install = dir + "/install";
  mkdir(install.c_str(), 0755);
  std::string exe = FreshCopy(install);
  struct Run {
    std::vector<std::string> env;
    std::string dataDir;
  };
  const Run runs[] = {
      {{"LOCALAPPDATA=", "XDG_DATA_HOME=" + dir + "/xdg"}, dir + "/xdg/Kestrune"},
      {{"LOCALAPPDATA=" + dir + "/local", "XDG_DATA_HOME=" + dir + "/xdg2"}, dir + "/local/Kestrune"},
  };
  for (const Run& r : runs) {
    // The install folder is bound read-only in a private mount namespace, so even root
    // cannot write there.
    std::string script = "mount --bind '" + install + "' '" + install + "' && mount -o remount,bind,ro '" +
                         install + "' && exec '" + exe + "' --size 640 360 --frames 3 --shot shot.png";
    std::vector<std::string> env = r.env;
    env.push_back("SDL_AUDIODRIVER=dummy");
    Child c = Start({"unshare", "-m", "sh", "-c", script}, env, dir);
    ASSERT_EQ(Wait(c, 120), 0);
    EXPECT_TRUE(Exists(r.dataDir + "/kestrune_log.txt")) << r.dataDir;
    EXPECT_TRUE(Exists(r.dataDir + "/shot.png")) << r.dataDir;
    ExpectSettingsFile(r.dataDir + "/settings.ini");
    // Models are still looked up beside the executable.
    EXPECT_NE(ReadFile(r.dataDir + "/kestrune_log.txt").find(install + "/models"), std::string::npos);
    EXPECT_FALSE(Exists(install + "/settings.ini"));
    EXPECT_FALSE(Exists(install + "/kestrune_log.txt"));
  }
}

TEST(Game, ProfileSurvivesRestartsAndADamagedFileIsMovedAside) {
  std::string dir = TempDir("profile");
  std::string exe = FreshCopy(dir);
  const std::vector<std::string> args = {exe, "--size", "640", "360", "--frames", "2", "--shot", "s.png"};
  // First start: a new profile, with the start options acting on it.
  std::vector<std::string> first = args;
  first.insert(first.end(), {"--loadout", "3,5,13", "--skin", "20"});
  ASSERT_EQ(Wait(Start(first, {"SDL_AUDIODRIVER=dummy"}, dir), 120), 0);
  EXPECT_NE(ReadFile(dir + "/kestrune_log.txt").find("yeni profil olusturuldu"), std::string::npos);
  Profile saved;
  std::string error;
  ASSERT_TRUE(LoadProfile(dir + "/profile.dat", saved, error)) << error;
  EXPECT_GT(saved.skins[20], 0);
  const std::string bytes = ReadFile(dir + "/profile.dat");

  // Second start keeps it.
  ASSERT_EQ(Wait(Start(args, {"SDL_AUDIODRIVER=dummy"}, dir), 120), 0);
  EXPECT_NE(ReadFile(dir + "/kestrune_log.txt").find("profil yuklendi"), std::string::npos);
  Profile again;
  ASSERT_TRUE(LoadProfile(dir + "/profile.dat", again, error)) << error;
  // The skin given on the first start is still owned and equipped (guns that were only
  // equipped, not owned, fall back to the defaults when a profile loads).
  EXPECT_GT(again.skins[20], 0);
  EXPECT_EQ(again.equippedSkin[kSkins[20].slot], 20);

  // One changed byte: the next start moves the file to profile.bad and starts afresh.
  std::string bad = bytes;
  bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x40);
  std::ofstream(dir + "/profile.dat", std::ios::binary) << bad;
  ASSERT_EQ(Wait(Start(args, {"SDL_AUDIODRIVER=dummy"}, dir), 120), 0);
  EXPECT_NE(ReadFile(dir + "/kestrune_log.txt").find("profil bozuk"), std::string::npos);
  EXPECT_EQ(ReadFile(dir + "/profile.bad"), bad);
  Profile fresh;
  ASSERT_TRUE(LoadProfile(dir + "/profile.dat", fresh, error)) << error;
  EXPECT_EQ(fresh.skins[20], 0);
}
