// Tests of saving files that must never be lost: the file layer's reads and replacements
// (an existing target, a read-only one, a folder with Turkish letters), and the profile and
// settings.ini while the program saving them is killed at random moments.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "app/datadir.h"
#include "app/settings.h"
#include "platform/files.h"
#include "profile/profilefile.h"
#include "profile/profilestore.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

void MakeReadOnly(const std::string& path) {
  fs::permissions(fs::u8path(path),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// Both files the game must never lose, saved through their own code paths.
struct Saver {
  const char* what;
  std::function<bool(const std::string& path, uint32_t value)> save;
  // The value in the file, -1 when the file is not a whole one, -2 when it cannot be opened
  // (Windows refuses to open a file for a moment while another program replaces it).
  std::function<long(const std::string& path)> load;
};

Profile Numbered(uint32_t value) {
  Profile p;
  NewProfile(p);
  p.coins = value;
  p.xp = value * 3;
  return p;
}

long LoadProfileValue(const std::string& path) {
  Profile p;
  std::string error;
  if (!LoadProfile(path, p, error)) return error == kProfErrUnreadable ? -2 : -1;
  return p.xp == p.coins * 3 ? p.coins : -1;
}

// Settings whose length changes with the value, so that a torn file shows.
Settings NumberedSettings(uint32_t value) {
  Settings s;
  s.name = std::to_string(value);
  s.tok = std::string(value % 80, static_cast<char>('a' + value % 26));
  return s;
}

long LoadSettingsValue(const std::string& path) {
  std::string text;
  if (!FileReadAll(path.c_str(), text, 1 << 20)) return -2;
  Settings s;
  SettingsParse(s, text);
  // A whole file is exactly what the game writes, every key in its order.
  const long value = std::strtol(s.name.c_str(), nullptr, 10);
  if (text != SettingsFormat(s) || SettingsFormat(NumberedSettings(static_cast<uint32_t>(value))) != text)
    return -1;
  return value;
}

const Saver kSavers[] = {
    {"profile", [](const std::string& path, uint32_t v) { return SaveProfile(path, Numbered(v)); },
     LoadProfileValue},
    {"settings",
     [](const std::string& path, uint32_t v) {
       return SaveSettings(NumberedSettings(v), path.c_str());
     },
     LoadSettingsValue},
};

}  // namespace

TEST(Files, ReadsOnlyWholePlainFilesWithinTheLimit) {
  const std::string dir = TempDir("files");
  ASSERT_FALSE(dir.empty());
  std::ofstream(fs::u8path(dir + "/ten"), std::ios::binary) << "0123456789";
  fs::create_directory(fs::u8path(dir + "/folder"));
  struct Row {
    const char* name;
    size_t limit;
    FileRead result;
    const char* bytes;
  };
  const Row rows[] = {
      {"ten", 10, FileRead::kOk, "0123456789"}, {"ten", 9, FileRead::kTooLarge, ""},
      {"missing", 10, FileRead::kMissing, ""},  {"no/such/folder", 10, FileRead::kMissing, ""},
      {"folder", 10, FileRead::kUnreadable, ""},
  };
  for (const Row& r : rows) {
    std::string out = "x";
    EXPECT_EQ(FileReadSmall(dir + "/" + r.name, r.limit, out), r.result) << r.name << " " << r.limit;
    EXPECT_EQ(out, r.bytes) << r.name;
  }
}

// What differs most between the systems: replacing a file (rename against MoveFileExW), a
// read-only target, and a folder whose name is not ASCII (a Turkish user name).
TEST(Files, SavesReplaceExistingAndReadOnlyFilesInAnyFolder) {
  const std::string base = TempDir("replace");
  ASSERT_FALSE(base.empty());
  const std::string folder = base + "/Kullanıcılar/Çağrı Şenöz";
  ASSERT_TRUE(MakeDirs(folder));
  for (const Saver& s : kSavers) {
    SCOPED_TRACE(s.what);
    const std::string path = folder + "/" + s.what;
    ASSERT_TRUE(s.save(path, 1));
    ASSERT_TRUE(s.save(path, 2));  // over an existing file
    EXPECT_EQ(s.load(path), 2);
    // A read-only file is replaced as well: on Linux only the folder's rights count, and
    // the game must not lose its saves on Windows because of an attribute.
    MakeReadOnly(path);
    ASSERT_TRUE(s.save(path, 3));
    EXPECT_EQ(s.load(path), 3);
    EXPECT_FALSE(Exists(path + ".tmp"));
    // A folder that does not exist: the save fails and leaves nothing behind.
    EXPECT_FALSE(s.save(folder + "/missing/" + s.what, 4));
  }
  // Moving a damaged profile aside replaces an older, read-only bad file.
  const std::string bad = folder + "/profile.bad";
  std::ofstream(fs::u8path(bad), std::ios::binary) << "old";
  MakeReadOnly(bad);
  ASSERT_TRUE(FileMoveReplacing(folder + "/profile", bad));
  EXPECT_FALSE(Exists(folder + "/profile"));
  EXPECT_EQ(LoadProfileValue(bad), 3);
  EXPECT_TRUE(FileDelete(bad));
  EXPECT_FALSE(FileDelete(bad));
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(fs::u8path(base), ec))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(fs::u8path(base), ec);
}

namespace {

// The saving child of the kill tests: carries on from the value in the file and saves
// forever, one higher each time, until killed. The profile goes through the game's own
// start-up load and save (LoadProf, SaveProf); a profile that does not load ends the child.
void SaveForever(const std::string& kind, const std::string& path) {
  if (kind == "profile") {
    ProfileStore st;
    st.path = path;
    st.badPath = path + ".bad";
    if (LoadProf(st) != ProfLoad::kLoaded) std::abort();
    for (;;) {
      st.prof = Numbered(st.prof.coins + 1);
      st.dirty = true;
      SaveProf(st);
    }
  }
  for (const Saver& s : kSavers) {
    if (kind != s.what) continue;
    long value = s.load(path);
    if (value < 0) std::abort();
    for (;;) s.save(path, static_cast<uint32_t>(++value));
  }
  std::abort();
}

}  // namespace

// On Windows the saving child is this program started again, running only this case.
TEST(SaveLoop, Child) {
  const char* job = std::getenv("KES_SAVE_LOOP");
  if (!job) GTEST_SKIP() << "runs only as the child of the kill tests on Windows";
  const std::string kind = std::string(job).substr(0, std::string(job).find(':'));
  SaveForever(kind, std::string(job).substr(kind.size() + 1));
}

namespace {

Child StartSaver(const std::string& kind, const std::string& path, const std::string& dir) {
#ifdef _WIN32
  return StartChild({ThisProgram(), "--gtest_filter=SaveLoop.Child"},
                    {"KES_SAVE_LOOP=" + kind + ":" + path}, dir);
#else
  return ForkChild([&] { SaveForever(kind, path); });
#endif
}

}  // namespace

// A program saving in a loop is killed at random moments (SIGKILL on Linux, TerminateProcess
// on Windows): after every kill the file is a whole one, holding the newest value seen
// before or one saved after it; the profile loads as it is, never as a new one and never
// moved aside to profile.bad.
TEST(Files, SavesSurviveKillsAtRandomMoments) {
#ifdef _WIN32
  // Each kill starts a new Windows process, about half a second under Wine.
  const int kKills = 60;
#else
  const int kKills = 200;
#endif
  for (const Saver& s : kSavers) {
    SCOPED_TRACE(s.what);
    const std::string dir = TempDir("kill");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/" + s.what;
    ASSERT_TRUE(s.save(path, 1));
    std::mt19937 rng(20240601u);
    std::uniform_int_distribution<int> pause(0, 3000);  // microseconds
    long seen = 1;
    int unchanged = 0;
    for (int i = 0; i < kKills; i++) {
      Child c = StartSaver(s.what, path, dir);
      ASSERT_TRUE(c.Running());
      // A failed check must not leave the child saving forever.
      struct Reaper {
        Child& c;
        ~Reaper() {
          KillChild(c);
          WaitChild(c, 60);
        }
      } reaper{c};
      // Once the child is saving, kill it a random moment later.
      const auto start = std::chrono::steady_clock::now();
      long now = seen;
      while (now <= seen && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const long read = s.load(path);
        if (read == -2) continue;
        ASSERT_GE(read, 0) << "kill " << i << ": a torn file while saving";
        now = read;
      }
      ASSERT_GT(now, seen) << "kill " << i << ": the child never saved";
      std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
      KillChild(c);
      WaitChild(c, 60);
      const long after = s.load(path);
      ASSERT_GE(after, now) << "kill " << i << ": the file is torn or older than a save seen";
      if (after == now) unchanged++;
      seen = after;
    }
    EXPECT_FALSE(Exists(path + ".bad"));
    // The kills did land while saves were going on, not only between them.
    EXPECT_LT(unchanged, kKills);
    std::error_code ec;
    fs::remove_all(fs::u8path(dir), ec);
  }
}
