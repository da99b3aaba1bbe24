// Small helpers shared by the test programs, the same on Linux and Windows: scratch folders,
// whole-file reads, the environment, child programs (start, wait, ask to close, kill) and
// loopback TCP for the tests' own servers.
// The operating-system calls live in testutil.cpp, so no system header reaches the tests.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The suffix of programs: ".exe" on Windows.
#ifdef _WIN32
constexpr const char* kExeSuffix = ".exe";
#else
constexpr const char* kExeSuffix = "";
#endif

// A new empty folder under the test's temporary directory ("/" separators, UTF-8).
std::string TempDir(const char* tag);
// A whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// How often `what` occurs in `text`.
int Count(const std::string& text, const std::string& what);
// Waits until the file at `path` (a program's log) holds `what` at least `times` times;
// false when `seconds` pass first.
bool WaitLog(const std::string& path, const std::string& what, int times, double seconds);
// Runs xdotool with `args` on the test's X display, its output dropped; true when it worked.
bool Xdo(const std::string& args);
// Sets (or with an empty value removes) an environment variable of this process.
void SetEnv(const std::string& name, const std::string& value);
// The running test program's own path, for tests that start it again as a helper.
std::string ThisProgram();
// Copies a program into dir as a player would unpack it (on Windows with the DLLs that sit
// beside it, and ".exe" added to name); its new path. name defaults to the program's own.
std::string CopyProgram(const std::string& program, const std::string& dir,
                        const std::string& name = "");

// A child program started by StartChild.
struct Child {
  void* process = nullptr;  // Windows: the process handle
  long pid = -1;
  bool Running() const { return pid > 0; }
};

// Starts argv[0] (a path) with the arguments, in the folder cwd, with extra environment
// entries ("NAME=value", or "NAME=" to remove one); its output and errors go to the file
// outPath when one is named. Check Running() for success.
Child StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd, const std::string& outPath = "");
#ifndef _WIN32
// Runs body in a forked copy of this process, which ends when body returns; far cheaper
// than starting a program anew (a sanitizer build takes a good part of a second for that).
Child ForkChild(const std::function<void()>& body);
#endif
// Ends the child at once, as a power cut or the task manager would (SIGKILL or
// TerminateProcess); WaitChild must still collect it.
void KillChild(const Child& c);
// Asks the child to quit as closing its window does (SIGTERM, which SDL turns into the same
// quit request, or WM_CLOSE to the child's windows).
void AskChildToClose(const Child& c);
// Exit code (128 + signal when a signal ended it), or -1 when it had to be killed after the
// timeout.
int WaitChild(Child& c, double timeoutSec);

// ---- Loopback TCP for servers that tests run themselves (HTTP, the fake router) ----------
using TestSock = intptr_t;
constexpr TestSock kNoTestSock = -1;
// A socket listening on 127.0.0.1 on a port of the system's choice (written to *port).
TestSock TestTcpListen(int* port);
// A connection taken from the listener within ms, or kNoTestSock.
TestSock TestTcpAccept(TestSock listener, int ms);
// Whether s has bytes (or the peer's close) to read within ms.
bool TestSockReadable(TestSock s, int ms);
// Like send and recv: bytes moved, 0 on the peer's close (recv), negative on failure. A
// send to a peer that has gone fails instead of ending the test program.
long TestSockSend(TestSock s, const void* data, size_t size);
long TestSockRecv(TestSock s, void* buf, size_t size);
// Receives on s give up after ms without data.
void TestSockRecvTimeout(TestSock s, int ms);
void TestSockClose(TestSock s);
// A loopback TCP port nobody listens on.
int TestClosedPort();
