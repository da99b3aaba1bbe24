// Kestrune network log: the lines the session writes about a room (joins, leaves, kicks,
// time-outs) go to one sink that the program installs: the game hands them to its log file,
// the dedicated host to its log and console. Without a sink they are dropped, so nothing a
// peer sends ever reaches standard output raw.
#pragma once

// Levels as the game's log numbers them.
enum NetLogLevel : int { kNetLogInfo = 3, kNetLogWarning = 4 };

using NetLogSink = void (*)(int level, const char* line);

// Installs the sink (null: lines are dropped). Main thread only, like the session.
void NetLogSetSink(NetLogSink sink);
// Formats one line (at most 511 bytes, no newline) and hands it to the sink. Texts that came
// from peers must be passed through CleanText first.
void NetLog(int level, const char* format, ...)
#if defined(__MINGW32__)  // C99's formats (__USE_MINGW_ANSI_STDIO), not msvcrt's
    __attribute__((format(gnu_printf, 2, 3)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
