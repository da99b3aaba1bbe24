// Kestrune dedicated host: its log (see hostlog.h).
#include "host/hostlog.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {
// The open log file, or null when lines go to standard output only; HostLogOpen and HostLogClose
// are the only code that sets it.
FILE* g_hostLogFile = nullptr;

// Maps the levels of netlog.h onto the tag in each line: 4 and 5 get their own tags, and every
// other level, 3 included, prints as INFO.
const char* LevelName(int level) {
  switch (level) {
    case 4: return "WARN";
    case 5: return "ERROR";
    default: return "INFO";
  }
}
}  // namespace

bool HostLogOpen(const std::string& path) {
  // Any file already open is closed first, so a failed open leaves no file and later lines go to
  // standard output only.
  HostLogClose();
  g_hostLogFile = std::fopen(path.c_str(), "a");
  return g_hostLogFile != nullptr;
}

void HostLogClose() {
  if (g_hostLogFile) std::fclose(g_hostLogFile);
  g_hostLogFile = nullptr;
}

std::string TerminalSafe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Example: an escape byte followed by "[2J" becomes "?[2J"; the control byte is replaced and the
  // printable rest is kept.
  for (size_t i = 0; i < text.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) {
      out.push_back('?');
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F: some terminals act on these as control sequences.
      out.push_back('?');
      i++;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

void HostLogLine(int level, const char* line) {
  char stamp[32] = "";
  const std::time_t t = std::time(nullptr);
  // localtime can return null; the stamp then stays empty and the line still prints.
  if (const std::tm* tm = std::localtime(&t)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", tm);
  const std::string safe = TerminalSafe(line ? line : "");
  std::printf("[%s %s] %s\n", stamp, LevelName(level), safe.c_str());
  std::fflush(stdout);
  if (g_hostLogFile) {
    std::fprintf(g_hostLogFile, "[%s %s] %s\n", stamp, LevelName(level), safe.c_str());
    std::fflush(g_hostLogFile);
  }
}

void HostLog(int level, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  // Output longer than 1023 bytes is cut here, and HostLogLine turns any embedded line end into
  // '?', so each call yields exactly one line.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  HostLogLine(level, line);
}
