// Kestrune dedicated host: its log. Every line goes to standard output and, when a log file
// is open, to the file: "[2024-05-01 21:14:03 INFO] Kestrune: ...". Lines are made safe for
// a terminal on the way out (control bytes, including the two-byte C1 controls of UTF-8,
// become '?'), so a player's name can never steer the operator's console.
#pragma once
#include <string>

// Opens the log file for appending; false when it cannot be written (the host runs on).
bool HostLogOpen(const std::string& path);
void HostLogClose();
// One line at a level of netlog.h (3 info, 4 warning).
void HostLogLine(int level, const char* line);
void HostLog(int level, const char* format, ...)
#if defined(__MINGW32__)  // C99's formats (__USE_MINGW_ANSI_STDIO), not msvcrt's
    __attribute__((format(gnu_printf, 2, 3)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// The text as it is printed: bytes below 32, 127 and UTF-8 C1 controls replaced by '?'.
std::string TerminalSafe(const std::string& text);
