// End-to-end runs of the game executable in a real window (the test command provides an
// X server): the unattended screenshot, the log, the settings file, the data directory
// and a clean quit when the window is asked to close.
#include <gtest/gtest.h>

#include "testutil.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A fresh copy of the executable in an empty folder, as a player would unpack it.
std::string FreshCopy(const std::string& dir) { return CopyProgram(KES_GAME_EXE, dir, "kestrune"); }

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
#ifndef _WIN32
  // On Windows the file keeps the rights of its folder (the user's own under LOCALAPPDATA).
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the login token must stay private";
#endif
}

}  // namespace

TEST(Game, ShotRunWritesScreenshotLogAndSettings) {
  std::string dir = TempDir("shot");
  std::string exe = FreshCopy(dir);
  Child c = StartChild({exe, "--size", "640", "360", "--frames", "5", "--shot", "out.png"},
                  {"SDL_AUDIODRIVER=dummy"}, dir);
  ASSERT_EQ(WaitChild(c, 120), 0);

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
  Child c = StartChild({exe, "--size", "640", "360", "--frames", "4", "--rec", "3", "--shot", "no.png"},
                  {"SDL_AUDIODRIVER=dummy"}, dir);
  ASSERT_EQ(WaitChild(c, 120), 0);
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
  Child c = StartChild({exe, "--size", "640", "360"}, {"SDL_AUDIODRIVER=dummy"}, dir);
  // Wait until frames are being drawn, then ask the window to close: SDL turns the
  // termination signal into the same quit request a window close gives.
  bool drawing = false;
  for (int i = 0; i < 600 && !drawing; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    drawing = ReadFile(dir + "/kestrune_log.txt").find("kare 5 cizildi") != std::string::npos;
  }
  ASSERT_TRUE(drawing);
  AskChildToClose(c);
  ASSERT_EQ(WaitChild(c, 60), 0);
  EXPECT_NE(ReadFile(dir + "/kestrune_log.txt").find("Kestrune: cikis"), std::string::npos);
  ExpectSettingsFile(dir + "/settings.ini");
}

TEST(Game, ReadOnlyInstallWritesIntoTheUserDataFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a Linux mount namespace; the zip test starts the game from a read-only "
                  "folder on Windows";
#else
  if (geteuid() != 0 || system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs a private mount namespace to make the install folder read-only";
#endif
  std::string dir = TempDir("readonly");
  std::string install = dir + "/install";
  std::filesystem::create_directory(install);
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
    Child c = StartChild({"unshare", "-m", "sh", "-c", script}, env, dir);
    ASSERT_EQ(WaitChild(c, 120), 0);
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
  Child c1 = StartChild(first, {"SDL_AUDIODRIVER=dummy"}, dir);
  ASSERT_EQ(WaitChild(c1, 120), 0);
  EXPECT_NE(ReadFile(dir + "/kestrune_log.txt").find("yeni profil olusturuldu"), std::string::npos);
  Profile saved;
  std::string error;
  ASSERT_TRUE(LoadProfile(dir + "/profile.dat", saved, error)) << error;
  EXPECT_GT(saved.skins[20], 0);
  const std::string bytes = ReadFile(dir + "/profile.dat");

  // Second start keeps it.
  Child c2 = StartChild(args, {"SDL_AUDIODRIVER=dummy"}, dir);
  ASSERT_EQ(WaitChild(c2, 120), 0);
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
  Child c3 = StartChild(args, {"SDL_AUDIODRIVER=dummy"}, dir);
  ASSERT_EQ(WaitChild(c3, 120), 0);
  EXPECT_NE(ReadFile(dir + "/kestrune_log.txt").find("profil bozuk"), std::string::npos);
  EXPECT_EQ(ReadFile(dir + "/profile.bad"), bad);
  Profile fresh;
  ASSERT_TRUE(LoadProfile(dir + "/profile.dat", fresh, error)) << error;
  EXPECT_EQ(fresh.skins[20], 0);
}
