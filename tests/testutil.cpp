// The test helpers' operating-system calls: POSIX on Linux, Win32 on Windows.
#include "testutil.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::string TempDir(const char* tag) {
  std::string base = testing::TempDir();
  for (char& c : base)
    if (c == '\\') c = '/';
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::random_device rd;
  for (int tries = 0; tries < 100; tries++) {
    const std::string dir = base + "/kes_" + tag + "_" + std::to_string(rd() % 1000000000u);
    std::error_code ec;
    if (fs::create_directory(fs::u8path(dir), ec)) return dir;
  }
  return std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(fs::u8path(path), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::u8path(path), ec);
}

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

// One argument quoted the way the C runtime splits a command line again.
std::string Quote(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  size_t slashes = 0;
  for (char c : a) {
    if (c == '\\') {
      slashes++;
      continue;
    }
    q.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    q += c;
    slashes = 0;
  }
  q.append(slashes * 2, '\\');
  return q + "\"";
}

BOOL CALLBACK CloseWindowsOf(HWND w, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageW(w, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

void SetEnv(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

std::string ThisProgram() {
  char buf[1024] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

Child StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd) {
  Child c;
  // The child's environment: ours with the changes, as a sorted block.
  std::vector<std::wstring> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) vars.emplace_back(p);
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& e : env) {
    const std::wstring we = Wide(e);
    const std::wstring name = we.substr(0, we.find(L'=') + 1);
    vars.erase(std::remove_if(vars.begin(), vars.end(),
                              [&](const std::wstring& v) {
                                return _wcsnicmp(v.c_str(), name.c_str(), name.size()) == 0;
                              }),
               vars.end());
    if (we.size() > name.size()) vars.push_back(we);
  }
  std::sort(vars.begin(), vars.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
  });
  std::wstring block;
  for (const std::wstring& v : vars) block += v + L'\0';
  block += L'\0';
  std::string line;
  for (const std::string& a : argv) line += (line.empty() ? "" : " ") + Quote(a);
  std::wstring wline = Wide(line);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessW(Wide(argv[0]).c_str(), &wline[0], nullptr, nullptr, FALSE,
                     CREATE_UNICODE_ENVIRONMENT, &block[0], Wide(cwd).c_str(), &si, &pi)) {
    CloseHandle(pi.hThread);
    c.process = pi.hProcess;
    c.pid = static_cast<long>(pi.dwProcessId);
  }
  return c;
}

void KillChild(const Child& c) {
  if (c.process) TerminateProcess(static_cast<HANDLE>(c.process), 137);
}

void AskChildToClose(const Child& c) {
  EnumWindows(CloseWindowsOf, static_cast<LPARAM>(c.pid));
}

int WaitChild(Child& c, double timeoutSec) {
  if (!c.process) return -1;
  const HANDLE h = static_cast<HANDLE>(c.process);
  int code = -1;
  if (WaitForSingleObject(h, static_cast<DWORD>(timeoutSec * 1000)) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    GetExitCodeProcess(h, &exitCode);
    code = static_cast<int>(exitCode);
  } else {
    TerminateProcess(h, 137);
    WaitForSingleObject(h, INFINITE);
  }
  CloseHandle(h);
  c.process = nullptr;
  c.pid = -1;
  return code;
}

#else

void SetEnv(const std::string& name, const std::string& value) {
  if (value.empty()) unsetenv(name.c_str());
  else setenv(name.c_str(), value.c_str(), 1);
}

std::string ThisProgram() {
  char buf[1024] = {};
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

Child StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd) {
  Child c;
  const pid_t pid = fork();
  if (pid == 0) {
    // The whole game's leak report is dominated by the system's GL, window, bus and
    // sanitizer runtimes (whose frames do not always symbolize, so suppressions miss
    // them). Leaks of the game's own modules are caught by their unit tests; child runs
    // check behaviour, with every other sanitizer check still on.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    for (const std::string& e : env) {
      const size_t eq = e.find('=');
      const std::string name = e.substr(0, eq), value = e.substr(eq + 1);
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  c.pid = pid;
  return c;
}

Child ForkChild(const std::function<void()>& body) {
  Child c;
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  c.pid = pid;
  return c;
}

void KillChild(const Child& c) {
  if (c.pid > 0) kill(static_cast<pid_t>(c.pid), SIGKILL);
}

void AskChildToClose(const Child& c) {
  if (c.pid > 0) kill(static_cast<pid_t>(c.pid), SIGTERM);
}

int WaitChild(Child& c, double timeoutSec) {
  if (c.pid <= 0) return -1;
  const pid_t pid = static_cast<pid_t>(c.pid);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      c.pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
        timeoutSec) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      c.pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

#endif
