// Kestrune log file.
#include "app/log.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/platform.h"

namespace {
FILE* g_logFile = nullptr;
}  // namespace

bool LogOpen(const char* path) {
  LogClose();
  // Binary, so the lines end in "\n" on Windows too.
  g_logFile = FileOpen(path, "wb");
  return g_logFile != nullptr;
}

void LogClose() {
  if (g_logFile) std::fclose(g_logFile);
  g_logFile = nullptr;
}

const char* LogLevelName(int level) {
  static const char* const kNames[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  if (level >= 1 && level <= 6) return kNames[level - 1];
  return "ALL";
}

void LogCb(int level, const char* format, va_list args) {
  if (!g_logFile) return;
  std::fprintf(g_logFile, "[%.2f %s] ", GetTime(), LogLevelName(level));
  std::vfprintf(g_logFile, format, args);
  std::fputc('\n', g_logFile);
  std::fflush(g_logFile);
}
