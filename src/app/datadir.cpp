// Kestrune data directory: portable installs keep their files beside the executable,
// everything else goes to the user's data folder.
#include "app/datadir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string ExecutableDir() {
  char buf[520] = {};
#ifdef _WIN32
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf - 1);
  if (n == 0 || n >= sizeof buf - 1) return "";
#else
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf - 1)) return "";
  buf[n] = 0;
#endif
  std::string path(buf);
  for (char& c : path)
    if (c == '\\') c = '/';
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool ChangeDir(const std::string& dir) {
#ifdef _WIN32
  return _chdir(dir.c_str()) == 0;
#else
  return chdir(dir.c_str()) == 0;
#endif
}

bool MakeOneDir(const std::string& dir) {
#ifdef _WIN32
  return _mkdir(dir.c_str()) == 0 || errno == EEXIST;
#else
  if (mkdir(dir.c_str(), 0755) == 0) return true;
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

}  // namespace

std::string ChooseDataDir(const std::string& exeDir, bool exeDirWritable,
                          const char* localAppData, const char* xdgDataHome, const char* home) {
  if (exeDirWritable) return exeDir;
  // An over-long variable is treated as unset.
  if (localAppData && *localAppData && std::strlen(localAppData) <= 259)
    return std::string(localAppData) + "/Kestrune";
  if (xdgDataHome && *xdgDataHome && xdgDataHome[0] == '/')
    return std::string(xdgDataHome) + "/Kestrune";
  if (home && *home && home[0] == '/') return std::string(home) + "/.local/share/Kestrune";
  return exeDir;
}

bool DirWritable(const std::string& dir) {
  std::string probe = dir + "/.kestrune_write_test";
  FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

bool MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (!MakeOneDir(part)) return false;
    }
  }
  return true;
}

std::string InstalledShareDir(const std::string& exeDir) {
  const size_t slash = exeDir.find_last_of('/');
  if (slash == std::string::npos || exeDir.compare(slash + 1, std::string::npos, "bin") != 0) return "";
  return exeDir.substr(0, slash) + "/share/kestrune";
}

std::string InitDataDir() {
  std::string exeDir = ExecutableDir();
  if (exeDir.empty()) return ".";
  ChangeDir(exeDir);
  const std::string share = InstalledShareDir(exeDir);
  bool writable = share.empty() && DirWritable(exeDir);
#ifdef _WIN32
  const char* xdg = nullptr;
  const char* home = nullptr;
#else
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
#endif
  std::string data = ChooseDataDir(exeDir, writable, std::getenv("LOCALAPPDATA"), xdg, home);
  // A folder that cannot be made leaves the game running in the executable's folder.
  if (data != exeDir && MakeDirs(data)) ChangeDir(data);
  return share.empty() ? exeDir : share;
}

bool FileReadAll(const char* path, std::string& out, size_t maxBytes) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  out.clear();
  char buf[4096];
  bool ok = true;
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
#ifdef _WIN32
  FILE* f = std::fopen(path, "wb");
#else
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  // An older file made with wider rights is narrowed too.
  fchmod(fd, 0600);
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    return false;
  }
#endif
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool FileExists(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}
