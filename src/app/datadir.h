// Kestrune data directory and the few file-system calls the shell needs (over
// platform/files.h, which holds the operating-system calls).
#pragma once
#include <string>

// Chooses the data directory and makes it the working directory. Returns the folder
// where the models folder is looked up ("/" separators): the executable's directory, or
// for an installed game <prefix>/share/kestrune.
std::string InitDataDir();

// An executable in a folder named "bin" is an installed game (/usr/bin, /usr/local/bin,
// ~/.local/bin): it never writes beside itself, even where it could (as root, or in a
// prefix the player owns), and its read-only files live in <prefix>/share/kestrune. Gives
// that folder for an installed game, "" for a portable copy or a build tree.
std::string InstalledShareDir(const std::string& exeDir);

// The decision of InitDataDir without touching the process: given the executable's
// directory, whether it is writable and the environment, the data directory.
std::string ChooseDataDir(const std::string& exeDir, bool exeDirWritable,
                          const char* localAppData, const char* xdgDataHome, const char* home);

// Reads a whole file of at most maxBytes; false when missing, unreadable or larger.
bool FileReadAll(const char* path, std::string& out, size_t maxBytes);
// Replaces a file with text, readable and writable by its owner only; the old file stays
// whole until the new one is complete on the disk (see FileSaveReplacing).
bool FileWritePrivate(const char* path, const std::string& text);
bool FileExists(const char* path);
// Creates a folder and its parents; an existing folder is fine.
bool MakeDirs(const std::string& path);
// Can a file be created in this folder?
bool DirWritable(const std::string& dir);
