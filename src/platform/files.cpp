// Kestrune files over the operating system: POSIX calls on Linux, the wide-character
// Windows calls on Windows; the rest of the game opens files through here or by bare names.
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

// UTF-8 to UTF-16; empty for text that is not UTF-8 (such a path is refused, not guessed).
std::wstring Wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  // The first call only measures. MB_ERR_INVALID_CHARS makes it return 0 on bad UTF-8, which
  // becomes the empty result.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(),
                                    static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string Narrow(const wchar_t* w, size_t len) {
  if (len == 0) return std::string();
  // Measures first and then converts; an empty string comes back if the measure fails.
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), &s[0], n, nullptr, nullptr);
  return s;
}

bool WriteAll(HANDLE h, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // WriteFile takes a DWORD count, so writes go out in chunks of at most 1 GiB. A call that
    // writes 0 bytes counts as failure so the loop cannot spin.
    const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD wrote = 0;
    if (!WriteFile(h, p, want, &wrote, nullptr) || wrote == 0) return false;
    p += wrote;
    size -= wrote;
  }
  return true;
}

// MoveFileExW refuses to replace a read-only file; the game's own files are replaced as on
// Linux, where only the folder's rights count. The attribute comes back if the move fails.
bool MoveReplacing(const std::wstring& from, const std::wstring& to) {
  if (from.empty() || to.empty()) return false;
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
  // The retry is only for a read-only file that is not a directory; any other failure is final.
  const DWORD attrs = GetFileAttributesW(to.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY) ||
      (attrs & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  if (!SetFileAttributesW(to.c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
    return false;
  if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
  SetFileAttributesW(to.c_str(), attrs);
  return false;
}

#else

// Loops over short writes and retries calls interrupted by a signal; a write of 0 bytes counts as
// failure so the loop cannot spin.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t w = write(fd, p, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

// Makes a rename in this file's folder durable; a failure here loses nothing, so it is not
// reported.
void SyncFolderOf(const std::string& path) {
  const size_t cut = path.rfind('/');
  // "save.dat" gives ".", "/save.dat" gives "/", and "a/b/save.dat" gives "a/b".
  const std::string dir = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

#endif

}  // namespace

#ifdef _WIN32

FILE* FileOpen(const std::string& path, const char* mode) {
  // The mode string is widened too; a path that is not valid UTF-8 opens nothing and returns null.
  const std::wstring w = Wide(path), m = Wide(mode);
  if (w.empty() || m.empty()) return nullptr;
  return _wfopen(w.c_str(), m.c_str());
}

// Writes to path + ".tmp" with no sharing, and CREATE_ALWAYS truncates any leftover temporary. On
// any failure the temporary is deleted and the target is left untouched.
bool FileSaveReplacing(const std::string& path, const void* data, size_t size, bool ownerOnly) {
  const std::wstring target = Wide(path), tmp = Wide(path + ".tmp");
  if (target.empty() || tmp.empty()) return false;
  const HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The old file is only replaced by a copy that is complete and on the disk.
  bool ok = WriteAll(h, data, size) && FlushFileBuffers(h);
  // The handle is closed even after a failed write.
  ok = CloseHandle(h) && ok;
  ok = ok && MoveReplacing(tmp, target);
  if (!ok) DeleteFileW(tmp.c_str());
  return ok;
}

bool FileMoveReplacing(const std::string& from, const std::string& to) {
  return MoveReplacing(Wide(from), Wide(to));
}

bool FileDelete(const std::string& path) {
  const std::wstring w = Wide(path);
  return !w.empty() && DeleteFileW(w.c_str());
}

// out holds either the whole file or nothing. Reads go in 4 KiB chunks against maxBytes: with
// maxBytes 5000 and a 6000-byte file, 4096 bytes are kept, then 4096 + 1904 > 5000 gives
// kTooLarge. A file of exactly maxBytes is accepted, and a path that cannot be converted reports
// kMissing.
FileRead FileReadSmall(const std::string& path, size_t maxBytes, std::string& out) {
  out.clear();
  const std::wstring w = Wide(path);
  if (w.empty()) return FileRead::kMissing;
  const HANDLE h = CreateFileW(w.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? FileRead::kMissing
                                                                  : FileRead::kUnreadable;
  }
  FileRead result = FileRead::kOk;
  // Only disk files are read; pipes and devices report kUnreadable without any read.
  if (GetFileType(h) != FILE_TYPE_DISK) result = FileRead::kUnreadable;
  char buf[4096];
  while (result == FileRead::kOk) {
    DWORD got = 0;
    if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
      result = FileRead::kUnreadable;
    } else if (got == 0) {
      break;
    } else if (out.size() + got > maxBytes) {
      result = FileRead::kTooLarge;
    } else {
      out.append(buf, got);
    }
  }
  CloseHandle(h);
  if (result != FileRead::kOk) out.clear();
  return result;
}

// Succeeds if the folder is created or already exists as a directory; an existing file under that
// name fails.
bool DirMake(const std::string& path) {
  const std::wstring w = Wide(path);
  if (w.empty()) return false;
  if (CreateDirectoryW(w.c_str(), nullptr)) return true;
  const DWORD attrs = GetFileAttributesW(w.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirChange(const std::string& path) {
  const std::wstring w = Wide(path);
  return !w.empty() && SetCurrentDirectoryW(w.c_str());
}

std::string ExecutablePath() {
  wchar_t buf[520] = {};
  const DWORD n = GetModuleFileNameW(nullptr, buf, 520);
  // A count of 520 means the path was cut short, so an empty string is returned instead.
  if (n == 0 || n >= 520) return std::string();
  std::string path = Narrow(buf, n);
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Returns false and leaves value untouched when the variable is not set.
bool EnvGet(const char* name, std::string& value) {
  const wchar_t* v = _wgetenv(Wide(name).c_str());
  if (!v) return false;
  value = Narrow(v, std::wcslen(v));
  return true;
}

// Arguments come from the wide command line so characters outside the ANSI code page survive; argv
// is only the fallback.
std::vector<std::string> ProgramArgs(int argc, char** argv) {
  std::vector<std::string> out;
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (w) {
    for (int i = 0; i < n; i++) out.push_back(Narrow(w[i], std::wcslen(w[i])));
    LocalFree(w);
    return out;
  }
  for (int i = 0; i < argc; i++) out.push_back(argv[i] ? argv[i] : "");
  return out;
}

#else

FILE* FileOpen(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool FileSaveReplacing(const std::string& path, const void* data, size_t size, bool ownerOnly) {
  const std::string tmp = path + ".tmp";
  // The mode only applies when the file is created, and the process umask can narrow it further.
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
  if (fd < 0) return false;
  // A temporary file left with wider rights is narrowed before anything private goes in.
  bool ok = !ownerOnly || fchmod(fd, 0600) == 0;
  // The old file is only replaced by a copy that is complete and on the disk.
  ok = ok && WriteAll(fd, data, size);
  ok = ok && fsync(fd) == 0;
  // close runs even after a failed write or sync, and its own failure also fails the save.
  ok = close(fd) == 0 && ok;
  // On the same file system, rename swaps the new file in at once, so a reader sees either the old
  // content or the new.
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

// rename replaces an existing target, and the destination's folder is synced so the move persists.
bool FileMoveReplacing(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolderOf(to);
  return true;
}

bool FileDelete(const std::string& path) { return unlink(path.c_str()) == 0; }

FileRead FileReadSmall(const std::string& path, size_t maxBytes, std::string& out) {
  out.clear();
  // Non-blocking, so that a pipe under the file's name cannot hang the caller.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Only a missing path gives kMissing; other errors, such as a permission refusal, give
  // kUnreadable.
  if (fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kUnreadable;
  FileRead result = FileRead::kOk;
  struct stat st;
  // Directories, pipes and devices are refused, so only regular files are read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) result = FileRead::kUnreadable;
  char buf[4096];
  while (result == FileRead::kOk) {
    const ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      result = FileRead::kUnreadable;
    } else if (r == 0) {
      break;
    } else if (out.size() + static_cast<size_t>(r) > maxBytes) {
      result = FileRead::kTooLarge;
    } else {
      out.append(buf, static_cast<size_t>(r));
    }
  }
  close(fd);
  if (result != FileRead::kOk) out.clear();
  return result;
}

bool DirMake(const std::string& path) {
  // Succeeds when the folder is created or is already a directory; the umask can narrow 0755.
  if (mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DirChange(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string ExecutablePath() {
  char buf[520] = {};
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink does not add a terminator, and a result filling the buffer may be cut short, so it is
  // refused.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf - 1)) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

bool EnvGet(const char* name, std::string& value) {
  const char* v = std::getenv(name);
  if (!v) return false;
  value = v;
  return true;
}

std::vector<std::string> ProgramArgs(int argc, char** argv) {
  std::vector<std::string> out;
  // Null entries in argv become empty strings.
  for (int i = 0; i < argc; i++) out.push_back(argv[i] ? argv[i] : "");
  return out;
}

#endif
