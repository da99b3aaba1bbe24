// Kestrune log file.
#include "app/log.h"

#include <chrono>
#include <cstdio>

#include "platform/files.h"

namespace {
FILE* g_logFile = nullptr;
// The log's own clock: it starts with the log and keeps running after the window closed,
// so the last lines of a run carry their real time.
std::chrono::steady_clock::time_point g_logStart = std::chrono::steady_clock::now();
}  // namespace

bool LogOpen(const char* path) {
  LogClose();
  // Binary, so the lines end in "\n" on Windows too.
  g_logFile = FileOpen(path, "wb");
  g_logStart = std::chrono::steady_clock::now();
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
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_logStart).count();
  std::fprintf(g_logFile, "[%.2f %s] ", t, LogLevelName(level));
  std::vfprintf(g_logFile, format, args);
  std::fputc('\n', g_logFile);
  std::fflush(g_logFile);
}
