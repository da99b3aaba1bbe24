// Kestrune network log (see netlog.h).
#include "net/netlog.h"

#include <cstdarg>
#include <cstdio>

namespace {
NetLogSink g_netLogSink = nullptr;
}  // namespace

void NetLogSetSink(NetLogSink sink) { g_netLogSink = sink; }

void NetLog(int level, const char* format, ...) {
  // Without a sink the line is dropped before any formatting work is done.
  if (!g_netLogSink) return;
  char line[512];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a longer line to 511 bytes plus the terminator, so the buffer is never overrun.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_netLogSink(level, line);
}
