// Small helpers shared by the test programs, the same on Linux and Windows: scratch folders,
// whole-file reads, the environment, and child programs (start, wait, ask to close, kill).
// The operating-system calls live in testutil.cpp, so no system header reaches the tests.
#pragma once
#include <gtest/gtest.h>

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
// Sets (or with an empty value removes) an environment variable of this process.
void SetEnv(const std::string& name, const std::string& value);
// The running test program's own path, for tests that start it again as a helper.
std::string ThisProgram();

// A child program started by StartChild.
struct Child {
  void* process = nullptr;  // Windows: the process handle
  long pid = -1;
  bool Running() const { return pid > 0; }
};

// Starts argv[0] (a path) with the arguments, in the folder cwd, with extra environment
// entries ("NAME=value", or "NAME=" to remove one). Check Running() for success.
Child StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd);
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
