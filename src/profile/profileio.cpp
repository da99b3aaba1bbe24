// Kestrune profile file on disk: the operating-system calls of loading and saving (POSIX).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "profile/profilefile.h"

namespace {

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncFolderOf(const std::string& path) {
  const size_t cut = path.rfind('/');
  const std::string dir = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool SaveProfile(const std::string& path, const Profile& p) {
  const std::vector<uint8_t> blob = EncodeProfile(p);
  const std::string tmp = path + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The old file is only replaced by a copy that is complete and on the disk.
  bool ok = WriteAll(fd, blob.data(), blob.size());
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

bool LoadProfile(const std::string& path, Profile& p, std::string& error) {
  // Non-blocking so that a pipe under the profile's name cannot hang the start-up.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? kProfErrMissing : kProfErrUnreadable;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = kProfErrUnreadable;
    return false;
  }
  // One byte more than the largest blob is enough to know that a file is too large.
  uint8_t buf[kProfileMaxBlob + 1];
  size_t got = 0;
  while (got < sizeof buf) {
    size_t want = sizeof buf - got;
    if (want > 512) want = 512;
    const ssize_t r = read(fd, buf + got, want);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      close(fd);
      error = kProfErrUnreadable;
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  return DecodeProfile(buf, got, p, error);
}

bool MoveProfileAside(const std::string& path, const std::string& bad) {
  // rename replaces an older `bad` file in the same step.
  if (std::rename(path.c_str(), bad.c_str()) != 0) return false;
  SyncFolderOf(bad);
  return true;
}

bool DeleteProfileFile(const std::string& path) { return unlink(path.c_str()) == 0; }
