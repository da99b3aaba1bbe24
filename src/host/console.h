// Kestrune dedicated host: what it needs from the operating system besides sockets. The
// stop request (SIGINT, SIGTERM and SIGHUP, or the console's close and Ctrl-C events on
// Windows), lines typed on standard input without waiting for them, the process's CPU time
// and a fine timer. Everything system-specific of the host is in console.cpp.
#pragma once
#include <string>

// Installs the stop handlers and asks for a 1 ms timer where the system needs asking.
void HostConsoleInit();
// True once a stop was asked for; the name of what asked ("SIGTERM", ...) in `why`.
bool HostStopRequested(const char** why = nullptr);
// The next complete line from standard input, without its line end, if one has arrived.
// Never waits. Lines longer than 512 bytes are cut. False when there is none (also after
// standard input closed).
bool HostReadLine(std::string& line);
// User plus system CPU seconds of this process so far.
double HostCpuSeconds();
