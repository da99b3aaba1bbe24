// Kestrune data directory: portable installs keep their files beside the executable,
// everything else goes to the user's data folder.
#include "app/datadir.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace {

// Yields the part of the executable's path before its last '/': "/usr/bin/kestrune" gives
// "/usr/bin", "/kestrune" gives "/", a path with no slash gives ".", and an unknown path gives "".
std::string ExecutableDir() {
  std::string path = ExecutablePath();
  if (path.empty()) return "";
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string ChooseDataDir(const std::string& exeDir, bool exeDirWritable,
                          const char* localAppData, const char* xdgDataHome, const char* home) {
  // A writable executable folder makes the copy portable, so the environment is never consulted.
  if (exeDirWritable) return exeDir;
  // An over-long variable is treated as unset.
  if (localAppData && *localAppData && std::strlen(localAppData) <= 259)
    return std::string(localAppData) + "/Kestrune";
  // A relative XDG_DATA_HOME or HOME is ignored, so the data never lands somewhere that depends on
  // the current working directory.
  if (xdgDataHome && *xdgDataHome && xdgDataHome[0] == '/')
    return std::string(xdgDataHome) + "/Kestrune";
  if (home && *home && home[0] == '/') return std::string(home) + "/.local/share/Kestrune";
  // With no usable variable the executable's folder is used even though it is not writable;
  // InitDataDir then stays there.
  return exeDir;
}

bool DirWritable(const std::string& dir) {
  // Writability is tested by actually creating and deleting a file, which covers permissions and
  // read-only mounts alike.
  std::string probe = dir + "/.kestrune_write_test";
  FILE* f = FileOpen(probe, "wb");
  if (!f) return false;
  std::fclose(f);
  FileDelete(probe);
  return true;
}

bool MakeDirs(const std::string& path) {
  // Starts at 1 so a leading '/' does not ask for an empty folder; "/a/b" makes "/a" and then
  // "/a/b", stopping at the first DirMake that fails.
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (!DirMake(part)) return false;
    }
  }
  return true;
}

std::string InstalledShareDir(const std::string& exeDir) {
  const size_t slash = exeDir.find_last_of('/');
  // Only a last component of exactly "bin" counts: "/usr/bin" gives "/usr/share/kestrune", while
  // "/opt/bin2" or a build tree gives "".
  if (slash == std::string::npos || exeDir.compare(slash + 1, std::string::npos, "bin") != 0) return "";
  return exeDir.substr(0, slash) + "/share/kestrune";
}

std::string InitDataDir() {
  std::string exeDir = ExecutableDir();
  // Without a known executable path the working directory is left unchanged.
  if (exeDir.empty()) return ".";
  // Changing into the executable's folder first means that folder stays the working directory
  // whenever the data folder below cannot be made.
  DirChange(exeDir);
  const std::string share = InstalledShareDir(exeDir);
  // An installed game is never treated as writable, so it always falls through to the per-user
  // folders.
  bool writable = share.empty() && DirWritable(exeDir);
  // Read as UTF-8, so that a user folder with Turkish letters works on Windows too.
  std::string local, xdg, home;
  const bool hasLocal = EnvGet("LOCALAPPDATA", local);
#ifdef _WIN32
  // On Windows only LOCALAPPDATA is looked at.
  const bool hasXdg = false, hasHome = false;
#else
  const bool hasXdg = EnvGet("XDG_DATA_HOME", xdg);
  const bool hasHome = EnvGet("HOME", home);
#endif
  std::string data = ChooseDataDir(exeDir, writable, hasLocal ? local.c_str() : nullptr,
                                   hasXdg ? xdg.c_str() : nullptr, hasHome ? home.c_str() : nullptr);
  // A folder that cannot be made leaves the game running in the executable's folder.
  if (data != exeDir && MakeDirs(data)) DirChange(data);
  // The data folder only becomes the working directory; the caller gets the folder holding the
  // read-only files.
  return share.empty() ? exeDir : share;
}

bool FileReadAll(const char* path, std::string& out, size_t maxBytes) {
  FILE* f = FileOpen(path, "rb");
  if (!f) return false;
  out.clear();
  char buf[4096];
  bool ok = true;
  // Reads 4096-byte chunks until a short read; ferror separates end of file from a read error.
  // With maxBytes 5000 the second chunk takes out to 8192 bytes, so it stops with false and out
  // holds that partial text.
  for (;;) {
    size_t n = std::fread(buf, 1, sizeof buf, f);
    out.append(buf, n);
    if (out.size() > maxBytes) {
      ok = false;
      break;
    }
    if (n < sizeof buf) {
      ok = !std::ferror(f);
      break;
    }
  }
  std::fclose(f);
  return ok;
}

bool FileWritePrivate(const char* path, const std::string& text) {
  return FileSaveReplacing(path, text.data(), text.size(), true);
}

bool FileExists(const char* path) {
  // A file that exists but cannot be opened for reading counts as missing.
  FILE* f = FileOpen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}
