// Tests of the shell's settings file, command line, data directory and fixed stepping.
#include <gtest/gtest.h>

#include "testutil.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/datadir.h"
#include "app/loop.h"
#include "app/settings.h"

TEST(Settings, LinesAreParsedAndClamped) {
  struct Case {
    const char* line;
    std::string (*read)(const Settings&);
    const char* expect;
  };
  auto f = [](float v) { char b[32]; std::snprintf(b, sizeof b, "%g", v); return std::string(b); };
  (void)f;
  const Case cases[] = {
      {"sens=9", [](const Settings& s) { return std::to_string(s.sens); }, "5.000000"},
      {"sens=0.01", [](const Settings& s) { return std::to_string(s.sens); }, "0.200000"},
      {"sens=nan", [](const Settings& s) { return std::to_string(s.sens); }, "1.000000"},
      {"volume=inf", [](const Settings& s) { return std::to_string(s.volume); }, "0.800000"},
      {"fov=abc", [](const Settings& s) { return std::to_string(s.fov); }, "70.000000"},
      {"fov=100.5", [](const Settings& s) { return std::to_string(s.fov); }, "100.500000"},
      {"teamSize=0", [](const Settings& s) { return std::to_string(s.setup.teamSize); }, "1"},
      {"teamSize=99999999999999999999", [](const Settings& s) { return std::to_string(s.setup.teamSize); }, "16"},
      {"timeMin=45", [](const Settings& s) { return std::to_string(s.setup.timeLimit); }, "1200"},
      {"timeMin=3", [](const Settings& s) { return std::to_string(s.setup.timeLimit); }, "180"},
      {"killLimit=-5", [](const Settings& s) { return std::to_string(s.setup.killLimit); }, "10"},
      {"map=8", [](const Settings& s) { return std::to_string(s.map); }, "8"},
      {"quality=7", [](const Settings& s) { return std::to_string(s.quality); }, "3"},
      {"fullscreen=5", [](const Settings& s) { return std::to_string(s.fullscreen); }, "1"},
      {"name", [](const Settings& s) { return s.name; }, "Oyuncu"},
      {"name=", [](const Settings& s) { return s.name; }, ""},
      {"name=Bir Cok Uzun Isimli Oyuncu", [](const Settings& s) { return s.name; }, "Bir Cok Uzun Is"},
      {"name=a=b\r", [](const Settings& s) { return s.name; }, "a=b"},
      {"Name=Ali", [](const Settings& s) { return s.name; }, "Oyuncu"},
      {"room=Oda", [](const Settings& s) { return std::string(s.setup.roomName); }, "Oda"},
      {"tok=abc", [](const Settings& s) { return s.tok; }, "abc"},
      {"backendUrl=http://127.0.0.1:8080//", [](const Settings& s) { return s.backendUrl; }, "http://127.0.0.1:8080"},
      {"relay=x", [](const Settings& s) { return s.backendUrl; }, kDefaultBackendUrl},
      {"relay=x", [](const Settings& s) { return std::to_string(s.backendKey.size()); }, "213"},
      {"relay=x", [](const Settings& s) { return std::to_string(s.frameCap); }, "144"},
      {"frameCap=0", [](const Settings& s) { return std::to_string(s.frameCap); }, "30"},
      {"frameCap=240", [](const Settings& s) { return std::to_string(s.frameCap); }, "240"},
      {"frameCap=100000", [](const Settings& s) { return std::to_string(s.frameCap); }, "1000"},
  };
  for (const Case& c : cases) {
    Settings s;
    SettingsApplyLine(s, c.line);
    EXPECT_EQ(c.read(s), c.expect) << c.line;
  }
}

// Found by fuzzing: a value kept past a zero byte was written back cut at it, so the file
// read back differently (here the URL kept a '/' before the zero byte).
TEST(Settings, ValueEndsAtAZeroByte) {
  Settings s;
  SettingsApplyLine(s, std::string("backendUrl=http://h:1//\0/5", 26));
  EXPECT_EQ(s.backendUrl, "http://h:1");
  SettingsApplyLine(s, std::string("name=ab\0cd", 10));
  EXPECT_EQ(s.name, "ab");
  Settings again;
  SettingsParse(again, SettingsFormat(s));
  EXPECT_EQ(SettingsFormat(again), SettingsFormat(s));
}

TEST(Settings, OverlongLineDoesNotSpillIntoAnotherKey) {
  Settings s;
  // The cut of a long line must not leave its tail to be read as a line.
  std::string text = "tok=" + std::string(700, 'x') + "quality=0\nfps=1\n";
  SettingsParse(s, text);
  EXPECT_EQ(s.quality, 2);
  EXPECT_EQ(s.fps, 1);
  EXPECT_EQ(s.tok.size(), 79u);
  // The backend key is the longest value a line carries.
  SettingsApplyLine(s, "backendKey=" + std::string(600, 'k'));
  EXPECT_EQ(s.backendKey.size(), 511u);
}

TEST(Settings, FileRoundTripKeepsOrderFormatAndPrivacy) {
  std::string dir = TempDir("settings");
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/settings.ini";
  Settings s;
  s.name = "Deniz";
  s.sens = 1.25f;
  s.tok = "secret-token";
  s.setup.timeLimit = 300;
  s.backendUrl = "http://127.0.0.1:8080";
  s.backendKey = std::string(213, 'k');
  ASSERT_TRUE(SaveSettings(s, path.c_str()));
  std::string text;
  ASSERT_TRUE(FileReadAll(path.c_str(), text, 4096));
  EXPECT_EQ(text,
            "name=Deniz\nsens=1.250\nvolume=0.800\nfov=90.0\nfullscreen=0\nfps=0\n"
            "room=Kestrune Odasi\nmap=9\ntok=secret-token\nuser=\nquality=2\ncross=0\n"
            "crossScale=1.00\nrelay=\nmode=0\nteamSize=5\nkillLimit=30\ntimeMin=5\nbotSkill=1\n"
            "backendUrl=http://127.0.0.1:8080\nbackendKey=" + std::string(213, 'k') + "\nframeCap=144\n");
#ifndef _WIN32  // on Windows the file keeps its folder's rights
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

  Settings back;
  LoadSettings(back, path.c_str());
  EXPECT_EQ(SettingsFormat(back), text);

  // A later line for the same key wins; the light-mode probe reads "quality=0".
  FILE* f = std::fopen(path.c_str(), "a");
  std::fputs("name=Ikinci\nquality=0\n", f);
  std::fclose(f);
  Settings later;
  LoadSettings(later, path.c_str());
  EXPECT_EQ(later.name, "Ikinci");
  EXPECT_TRUE(SettingsFileWantsLite(path.c_str()));

  // A missing file keeps every default; an unwritable one is reported.
  Settings none;
  LoadSettings(none, (dir + "/missing.ini").c_str());
  EXPECT_EQ(SettingsFormat(none), SettingsFormat(Settings()));
  EXPECT_FALSE(SettingsFileWantsLite((dir + "/missing.ini").c_str()));
  EXPECT_FALSE(SaveSettings(s, (dir + "/no/such/dir/settings.ini").c_str()));
}

TEST(CmdLine, OptionsAreParsedAndOutOfRangeValuesIgnored) {
  auto parse = [](std::vector<const char*> args) {
    args.insert(args.begin(), "kestrune");
    return ParseCmdLine(static_cast<int>(args.size()), args.data());
  };
  CmdLine c = parse({"--play", "--map", "3", "--mode", "2", "--size", "640", "360", "--frames",
                     "5", "--shot", "out.png", "--tp", "1.5,30,-2", "--loadout", "3,5,13",
                     "--act", "20", "1", "--bogus", "--skin", "12"});
  EXPECT_TRUE(c.play);
  EXPECT_EQ(c.map, 3);
  EXPECT_EQ(c.mode, 2);
  EXPECT_EQ(c.width, 640);
  EXPECT_EQ(c.height, 360);
  EXPECT_EQ(c.frames, 5);
  EXPECT_EQ(c.shot, "out.png");
  EXPECT_TRUE(c.hasTp);
  EXPECT_FLOAT_EQ(c.tp[1], 30);
  EXPECT_TRUE(c.hasLoadout);
  EXPECT_EQ(c.loadout[2], 13);
  EXPECT_EQ(c.actFrame, 20);
  EXPECT_EQ(c.action, 1);
  EXPECT_EQ(c.skin, 12);

  CmdLine bad = parse({"--map", "10", "--mode", "-1", "--quality", "4", "--screen", "7",
                       "--hub", "9", "--slot", "4", "--skin", "64", "--frames", "0", "--size",
                       "10", "-3", "--tp", "nan,1,2", "--loadout", "1,2", "--map", "x"});
  EXPECT_EQ(bad.map, -1);
  EXPECT_EQ(bad.mode, -1);
  EXPECT_EQ(bad.quality, -1);
  EXPECT_EQ(bad.screen, -1);
  EXPECT_EQ(bad.hub, -1);
  EXPECT_EQ(bad.slot, -1);
  EXPECT_EQ(bad.skin, -1);
  EXPECT_EQ(bad.frames, 1);
  EXPECT_EQ(bad.width, kMinSizeW);
  EXPECT_EQ(bad.height, kMinSizeH);
  EXPECT_FALSE(bad.hasTp);
  EXPECT_FALSE(bad.hasLoadout);

  // The networked match: --host, --connect ADDR[:PORT] and a port in range only.
  CmdLine net = parse({"--play", "--host", "--port", "27100", "--connect", "10.1.2.3:4000"});
  EXPECT_TRUE(net.host);
  EXPECT_EQ(net.port, 27100);
  EXPECT_EQ(net.connect, "10.1.2.3:4000");
  EXPECT_EQ(parse({"--port", "65536"}).port, 27015);
  EXPECT_EQ(parse({"--port", "-1"}).port, 27015);
  EXPECT_TRUE(parse({"--connect"}).connect.empty());

  // An option whose argument is missing is ignored.
  CmdLine tail = parse({"--shot"});
  EXPECT_TRUE(tail.shot.empty());
  CmdLine defaults = parse({});
  EXPECT_EQ(defaults.frames, 150);
  EXPECT_EQ(defaults.width, 1280);
  EXPECT_FLOAT_EQ(defaults.pitch, 99);
}

TEST(DataDir, ChoiceFollowsWritabilityAndEnvironment) {
  EXPECT_EQ(ChooseDataDir("/opt/k", true, "/l", "/x", "/h"), "/opt/k");
  EXPECT_EQ(ChooseDataDir("/opt/k", false, "/l", "/x", "/h"), "/l/Kestrune");
  EXPECT_EQ(ChooseDataDir("/opt/k", false, nullptr, "/x", "/h"), "/x/Kestrune");
  EXPECT_EQ(ChooseDataDir("/opt/k", false, "", "/x", "/h"), "/x/Kestrune");
  EXPECT_EQ(ChooseDataDir("/opt/k", false, nullptr, nullptr, "/h"), "/h/.local/share/Kestrune");
  // A relative XDG path is not a base directory by its rules.
  EXPECT_EQ(ChooseDataDir("/opt/k", false, nullptr, "rel", "/h"), "/h/.local/share/Kestrune");
  EXPECT_EQ(ChooseDataDir("/opt/k", false, nullptr, nullptr, nullptr), "/opt/k");
  std::string longVar(300, 'a');
  EXPECT_EQ(ChooseDataDir("/opt/k", false, longVar.c_str(), "/x", "/h"), "/x/Kestrune");

  std::string dir = TempDir("datadir");
  EXPECT_TRUE(DirWritable(dir));
#ifndef _WIN32
  // Nobody, root included, can create files in /proc.
  EXPECT_FALSE(DirWritable("/proc"));
  EXPECT_FALSE(MakeDirs("/proc/kestrune/x"));
#endif
  EXPECT_FALSE(DirWritable(dir + "/missing"));
  EXPECT_TRUE(MakeDirs(dir + "/a/b/c"));
  EXPECT_TRUE(MakeDirs(dir + "/a/b/c"));
  std::string big;
  ASSERT_TRUE(FileWritePrivate((dir + "/big").c_str(), std::string(5000, 'z')));
  // A file where a folder should be.
  EXPECT_FALSE(MakeDirs(dir + "/big/x"));
  EXPECT_FALSE(FileReadAll((dir + "/big").c_str(), big, 4097));
  EXPECT_TRUE(FileReadAll((dir + "/big").c_str(), big, 5000));
}

TEST(DataDir, AnExecutableInABinFolderIsAnInstalledGame) {
  const struct {
    const char* exeDir;
    const char* share;
  } cases[] = {
      {"/usr/bin", "/usr/share/kestrune"},
      {"/usr/local/bin", "/usr/local/share/kestrune"},
      {"/home/ada/.local/bin", "/home/ada/.local/share/kestrune"},
      {"/bin", "/share/kestrune"},
      // Portable copies and build trees write beside themselves as before.
      {"/home/ada/Kestrune", ""},
      {"/work/build/release", ""},
      {"/opt/cabin", ""},
      {"/opt/bin/k", ""},
      {"bin", ""},
      {".", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InstalledShareDir(c.exeDir), c.share) << c.exeDir;
}

TEST(FixedStep, BackgroundMatchTakesAtMostFourStepsAndDropsABacklog) {
  World w;
  float acc = 0;
  // A long frame runs four steps and carries the rest.
  EXPECT_EQ(StepFixed(w, acc, 0.1f, 4), 4);
  EXPECT_NEAR(acc, 0.1f - 4 * kTickDt, 1e-5f);
  EXPECT_NEAR(w.clock, 4 * kTickDt, 1e-6);
  // A short frame below one step runs nothing.
  float acc2 = 0;
  EXPECT_EQ(StepFixed(w, acc2, 0.01f, 4), 0);
  EXPECT_NEAR(acc2, 0.01f, 1e-7f);
  // Half a second in one frame: four steps, and the 0.43 s left over is dropped.
  float acc3 = 0;
  EXPECT_EQ(StepFixed(w, acc3, 0.5f, 4), 4);
  EXPECT_EQ(acc3, 0.0f);
  // A steady slow machine (0.1 s frames) never lets the backlog grow past 0.25 s.
  float acc4 = 0;
  for (int i = 0; i < 100; i++) {
    StepFixed(w, acc4, 0.1f, 4);
    ASSERT_LE(acc4, 0.25f + 0.1f);
  }
}
