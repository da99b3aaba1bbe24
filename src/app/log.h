// Kestrune log file: every line of the platform layer and of the game goes through LogCb.
#pragma once
#include <cstdarg>

// Opens (truncating) the log file; false when it cannot be written (the game runs on).
bool LogOpen(const char* path);
void LogClose();
// Level name of a log level: "TRACE" … "FATAL" for 1..6, "ALL" otherwise.
const char* LogLevelName(int level);
// Writes "[seconds LEVEL] message" and flushes; does nothing while no file is open.
void LogCb(int level, const char* format, va_list args);
