// Kestrune files over the operating system: paths are UTF-8 everywhere (UTF-16 towards
// Windows, so user folders with Turkish letters work), and a saved file replaces the old one
// only as a whole, so a crash or a power cut during a save never loses it.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// fopen with a UTF-8 path.
FILE* FileOpen(const std::string& path, const char* mode);

// Replaces the file at path by exactly these bytes: they go to path + ".tmp", are flushed to
// the disk, and that file is moved over path in one step (the folder is flushed as well).
// A failure anywhere leaves path as it was and removes the temporary file. ownerOnly makes
// the file readable by its owner only (on Windows the file keeps its folder's rights).
// A read-only target is replaced like any other, on every system.
bool FileSaveReplacing(const std::string& path, const void* data, size_t size, bool ownerOnly);

// Moves a file, replacing a file already at `to` in the same step; false if it stayed.
bool FileMoveReplacing(const std::string& from, const std::string& to);
bool FileDelete(const std::string& path);

enum class FileRead {
  kOk,
  kMissing,     // there is no such file
  kUnreadable,  // it exists but cannot be read, or is no plain file (a folder, pipe, device)
  kTooLarge,    // larger than the caller's limit; nothing beyond the limit was read
};
// Reads a whole plain file of at most maxBytes into out. Never waits on a pipe or device.
FileRead FileReadSmall(const std::string& path, size_t maxBytes, std::string& out);

// Creates one folder; an existing folder is fine.
bool DirMake(const std::string& path);
bool DirChange(const std::string& path);
// The running program's full path ("/" separators), empty when it cannot be had.
std::string ExecutablePath();
// An environment variable as UTF-8; false when it is not set.
bool EnvGet(const char* name, std::string& value);
// The program's arguments as UTF-8 (on Windows taken from the wide command line, since
// argv there is in the ANSI code page and loses letters outside it).
std::vector<std::string> ProgramArgs(int argc, char** argv);
