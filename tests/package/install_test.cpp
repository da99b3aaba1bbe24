// Installing the game: the install tree's file list, its menu entry and metadata through
// their validators, the icons at every size, an installed game that writes only into the
// player's data folder, the server units through systemd's own checker, and the Debian
// package installed, started and removed in a fresh Debian system (as root).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image.h>

namespace {

std::string Scratch(const char* tag) {
  std::string base = testing::TempDir();
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string tmpl = base + "/kes_" + tag + "_XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Runs a shell command; returns its exit code and everything it printed.
int Shell(const std::string& cmd, std::string* output = nullptr) {
  std::string text;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = pclose(p);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(line);
  return out;
}

std::vector<int> IconSizes() {
  std::vector<int> sizes;
  std::istringstream in(KES_ICON_SIZES);
  std::string s;
  while (in >> s) sizes.push_back(std::stoi(s));
  return sizes;
}

// The server programs this build tree has (written at the end of its configuration).
std::vector<std::string> Servers() { return Lines(Read(std::string(KES_BUILD_DIR) + "/packaging/servers.txt")); }

// The build tree installed into a fresh folder, as cmake --install does it for a package.
struct Installed {
  std::string destdir, prefix;
  std::string Path(const std::string& rel) const { return destdir + prefix + "/" + rel; }
};

const Installed& Install() {
  static Installed inst;
  if (inst.destdir.empty()) {
    inst.destdir = Scratch("install");
    inst.prefix = KES_INSTALL_PREFIX;
    std::string log;
    int rc = Shell("DESTDIR='" + inst.destdir + "' cmake --install '" KES_BUILD_DIR "'", &log);
    EXPECT_EQ(rc, 0) << log;
  }
  return inst;
}

}  // namespace

TEST(InstallTree, HoldsTheGameItsMenuEntryIconsAndMetadata) {
  const Installed& in = Install();
  std::string listing;
  ASSERT_EQ(Shell("cd '" + in.destdir + "' && find . ! -type d | sed 's|^\\.||' | sort", &listing), 0);

  std::set<std::string> expected;
  const std::string p = in.prefix;
  expected.insert(p + "/bin/kestrune");
  expected.insert(p + "/share/applications/kestrune.desktop");
  expected.insert(p + "/share/metainfo/" KES_APP_ID ".metainfo.xml");
  for (int s : IconSizes()) {
    const std::string dim = std::to_string(s) + "x" + std::to_string(s);
    expected.insert(p + "/share/icons/hicolor/" + dim + "/apps/kestrune.png");
  }
  for (const std::string& prog : Servers()) {
    expected.insert(p + "/bin/" + prog);
    expected.insert(p + "/lib/systemd/system/" + prog + ".service");
    expected.insert(std::string(KES_CONFIG_DIR) + "/" + prog + ".conf");
  }
  const std::vector<std::string> got = Lines(listing);
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), expected);
  EXPECT_EQ(access(in.Path("bin/kestrune").c_str(), X_OK), 0);
  for (const std::string& prog : Servers()) EXPECT_EQ(access(in.Path("bin/" + prog).c_str(), X_OK), 0);
}

TEST(InstallTree, MenuEntryAndMetadataPassTheirValidators) {
  const Installed& in = Install();
  std::string out;
  EXPECT_EQ(Shell("desktop-file-validate '" + in.Path("share/applications/kestrune.desktop") + "'", &out), 0)
      << out;
  // Validators print their hints even when they pass; a clean file gives none.
  EXPECT_EQ(out, "");
  const std::string metainfo = in.Path("share/metainfo/" KES_APP_ID ".metainfo.xml");
  EXPECT_EQ(Shell("appstreamcli validate --no-net --explain '" + metainfo + "'", &out), 0) << out;
  // The tree as a whole: the metadata finds its menu entry and the entry its icon.
  EXPECT_EQ(Shell("appstreamcli validate-tree --no-net --explain '" + in.destdir + in.prefix + "'", &out), 0)
      << out;
  const std::string entry = Read(in.Path("share/applications/kestrune.desktop"));
  EXPECT_NE(entry.find("\nExec=kestrune\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=kestrune\n"), std::string::npos);
  const std::string meta = Read(metainfo);
  EXPECT_NE(meta.find("<launchable type=\"desktop-id\">kestrune.desktop</launchable>"), std::string::npos);
  EXPECT_EQ(meta.find('@'), std::string::npos) << "a placeholder was left unfilled";
}

TEST(InstallTree, InstalledGameWritesOnlyIntoThePlayersDataFolder) {
  const Installed& in = Install();
  const std::string home = Scratch("home");
  const std::string bin = in.Path("bin");
  // The install folder is writable here, as /usr/bin is for root: the game must still
  // leave it alone and use the player's folder.
  std::string out;
  int rc = Shell("cd '" + home + "' && env -u LOCALAPPDATA -u XDG_DATA_HOME HOME='" + home +
                   "' SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 120 '" + bin +
                   "/kestrune' --size 640 360 --frames 3 --shot x.png",
               &out);
  ASSERT_EQ(rc, 0) << out;
  const std::string data = home + "/.local/share/Kestrune";
  for (const char* f : {"x.png", "settings.ini", "kestrune_log.txt"})
    EXPECT_TRUE(Exists(data + "/" + f)) << f;
  std::string inBin;
  Shell("ls -A '" + bin + "' | LC_ALL=C sort", &inBin);
  std::vector<std::string> programs = Servers();
  programs.push_back("kestrune");
  std::sort(programs.begin(), programs.end());
  EXPECT_EQ(Lines(inBin), programs);
  // Models are looked up under the prefix's share folder, not beside the executable.
  EXPECT_NE(Read(data + "/kestrune_log.txt").find("model klasoru " + in.Path("share/kestrune/models")),
            std::string::npos);
}

TEST(Icons, EverySizeIsASquareEmblemOnATransparentGround) {
  for (int size : IconSizes()) {
    SCOPED_TRACE(size);
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const std::string path = std::string(KES_BUILD_DIR) + "/icons/hicolor/" + dim + "/apps/kestrune.png";
    const std::string bytes = Read(path);
    // Colour type 6 in the header: the file itself carries an alpha channel.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[25], 6);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, size);
    EXPECT_EQ(h, size);
    auto at = [&](float u, float v) {
      const int x = std::min(size - 1, static_cast<int>(u * size)), y = std::min(size - 1, static_cast<int>(v * size));
      return px + (static_cast<size_t>(y) * size + x) * 4;
    };
    // Rounded corners: the ground shows through.
    for (auto [u, v] : {std::pair{0.f, 0.f}, {0.99f, 0.f}, {0.f, 0.99f}, {0.99f, 0.99f}}) EXPECT_LT(at(u, v)[3], 16);
    // The rune's stave in the accent's warm orange, opaque.
    const unsigned char* stave = at(0.35f, 0.5f);
    EXPECT_EQ(stave[3], 255);
    EXPECT_GT(stave[0], 200);
    EXPECT_GT(stave[0], stave[1] + 40);
    EXPECT_GT(stave[1], stave[2] + 60);
    // The dark tile under the letter, opaque.
    const unsigned char* tile = at(0.5f, 0.9f);
    EXPECT_EQ(tile[3], 255);
    EXPECT_LT(tile[0] + tile[1] + tile[2], 3 * 50);
    stbi_image_free(px);
  }
}

TEST(ServerUnits, PassSystemdsChecksAndReadTheirOptionsFile) {
  if (Shell("command -v systemd-analyze") != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  const std::string dir = Scratch("units");
  for (const char* prog : {"kestrune-host", "kestrune-relay"}) {
    SCOPED_TRACE(prog);
    // The templates with a stand-in program, since the real ones may not exist yet.
    const std::string unit = dir + "/" + prog + ".service";
    ASSERT_EQ(Shell(std::string("cp /bin/true '") + dir + "/" + prog + "'"), 0);
    ASSERT_EQ(Shell(std::string("sed -e 's|@KES_BIN_DIR@|") + dir + "|' -e 's|@KES_CONFIG_DIR@|" + dir +
                  "|' '" KES_SOURCE_DIR "/packaging/linux/" + prog + ".service.in' > '" + unit + "'"),
              0);
    std::string out;
    EXPECT_EQ(Shell("systemd-analyze verify '" + unit + "'", &out), 0) << out;
    EXPECT_EQ(out, "") << "unknown or misspelt settings are only warned about";

    const std::string text = Read(unit);
    for (const char* line : {"DynamicUser=yes", "Restart=on-failure", "CapabilityBoundingSet="})
      EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line;
    EXPECT_NE(text.find("\nEnvironmentFile=-" + dir + "/" + prog + ".conf\n"), std::string::npos);
    // The variable that ExecStart expands is the one the options file sets.
    const size_t exec = text.find("\nExecStart=");
    ASSERT_NE(exec, std::string::npos);
    const std::string execLine = text.substr(exec + 1, text.find('\n', exec + 1) - exec - 1);
    const size_t dollar = execLine.find('$');
    ASSERT_NE(dollar, std::string::npos) << execLine;
    const std::string var = execLine.substr(dollar + 1);
    const std::string conf = Read(std::string(KES_SOURCE_DIR "/packaging/linux/") + prog + ".conf");
    EXPECT_NE(conf.find("\n" + var + "=\"\"\n"), std::string::npos) << var;
  }
}

TEST(Package, InstallsStartsAndRemovesInAFreshDebian) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (debootstrap, chroot, mounts)";
  const char* deb = getenv("KES_DEB");
  if (!deb || !*deb)
    GTEST_SKIP() << "no package given: tools/dev.sh test --package builds one and runs this";
  const std::string out = std::string(KES_BUILD_DIR) + "/package-test";
  std::string log;
  int rc = Shell("bash '" KES_SOURCE_DIR "/tests/package/chroot.sh' '" + std::string(deb) + "' '" + out + "'", &log);
  EXPECT_EQ(rc, 0) << log;
  for (const char* who : {"root", "player"}) {
    int w = 0, h = 0, n = 0;
    const std::string shot = out + "/x-" + who + ".png";
    ASSERT_TRUE(stbi_info(shot.c_str(), &w, &h, &n)) << shot;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
  }
}
