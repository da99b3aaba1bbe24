// The test helpers' operating-system calls: POSIX on Linux, Win32 on Windows.
#include "testutil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// Builds a fresh folder under the test's temporary directory, with backslashes turned to "/" and
// trailing slashes dropped (a lone "/" stays). The name is "kes_<tag>_<random>". create_directory
// reports false for a name that already exists, so a clash just draws again; after 100 failed
// draws it returns an empty string.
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

int Count(const std::string& text, const std::string& what) {
  if (what.empty()) return 0;
  int n = 0;
  // Each search restarts one byte after the last hit, so overlapping hits are counted: "aa" in
  // "aaa" gives 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Rereads the whole file every 50 ms until the deadline.
bool WaitLog(const std::string& path, const std::string& what, int times, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (Count(ReadFile(path), what) >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last check after the deadline, so a write that lands during the final sleep still counts.
  return Count(ReadFile(path), what) >= times;
}

// std::system gives 0 only when the shell reports a zero exit, so a missing xdotool or a failed
// command yields false.
bool Xdo(const std::string& args) { return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }

namespace {
// Copies over an existing file. Removed first: MinGW's copy_file refuses an existing target
// even when told to overwrite it.
void CopyReplacing(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove(to, ec);
  fs::copy_file(from, to);
}
}  // namespace

std::string CopyProgram(const std::string& program, const std::string& dir, const std::string& name) {
  const fs::path from = fs::u8path(program);
  // stem() drops the extension, so "game.exe" becomes "game" before kExeSuffix is added back.
  std::string base = name.empty() ? from.stem().u8string() : name;
  const std::string to = dir + "/" + base + kExeSuffix;
  CopyReplacing(from, fs::u8path(to));
  // Adds owner read, write and execute to the copy so it can be started from its new folder.
  fs::permissions(fs::u8path(to), fs::perms::owner_all, fs::perm_options::add);
#ifdef _WIN32
  // Copies every DLL beside the source program into dir so the copy can find them when it starts.
  for (const auto& e : fs::directory_iterator(from.parent_path()))
    if (e.path().extension() == ".dll") CopyReplacing(e.path(), fs::u8path(dir) / e.path().filename());
#endif
  return to;
}

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& s) {
  // An empty input returns at once instead of asking MultiByteToWideChar for a zero-length
  // conversion.
  if (s.empty()) return std::wstring();
  // The first call only measures the UTF-16 length; the second fills a string of exactly that
  // size.
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

// One argument quoted the way the C runtime splits a command line again.
std::string Quote(const std::string& a) {
  // Arguments with no space, tab or quote pass unquoted; an empty one becomes "" so it still
  // counts as an argument.
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  size_t slashes = 0;
  for (char c : a) {
    if (c == '\\') {
      slashes++;
      continue;
    }
    // Backslashes are held back until the next character. Before a quote they are doubled plus
    // one, so a\"b becomes "a\\\"b". Elsewhere they stay as they were.
    q.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    q += c;
    slashes = 0;
  }
  // Trailing backslashes are doubled so they do not escape the closing quote: "C:\my dir\" ends in
  // \\".
  q.append(slashes * 2, '\\');
  return q + "\"";
}

BOOL CALLBACK CloseWindowsOf(HWND w, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == static_cast<DWORD>(pid)) PostMessageW(w, WM_CLOSE, 0, 0);
  // Returning TRUE keeps EnumWindows going, so every top-level window of the process gets
  // WM_CLOSE.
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
                 const std::string& cwd, const std::string& outPath) {
  Child c;
  // The child's environment: ours with the changes, as a sorted block.
  std::vector<std::wstring> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) vars.emplace_back(p);
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& e : env) {
    const std::wstring we = Wide(e);
    // The name keeps its "=", so "PATH=" does not also match "PATHEXT".
    const std::wstring name = we.substr(0, we.find(L'=') + 1);
    vars.erase(std::remove_if(vars.begin(), vars.end(),
                              [&](const std::wstring& v) {
                                // The match ignores case, as Windows environment names do.
                                return _wcsnicmp(v.c_str(), name.c_str(), name.size()) == 0;
                              }),
               vars.end());
    // "NAME=" only removes the variable; an entry with a value replaces it.
    if (we.size() > name.size()) vars.push_back(we);
  }
  // The block is sorted without regard to case and ends with an extra L'\0', giving the double
  // terminator a Unicode environment block needs.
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
  HANDLE out = INVALID_HANDLE_VALUE;
  if (!outPath.empty()) {
    // The handle is inheritable, but the child gets it only because bInheritHandles is true
    // exactly when the file opened.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    out = CreateFileW(Wide(outPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = INVALID_HANDLE_VALUE;
      si.hStdOutput = out;
      si.hStdError = out;
    }
  }
  PROCESS_INFORMATION pi = {};
  // CREATE_UNICODE_ENVIRONMENT is needed because the block is UTF-16. wline is passed writable
  // because CreateProcessW may change the command-line buffer.
  if (CreateProcessW(Wide(argv[0]).c_str(), &wline[0], nullptr, nullptr,
                     out != INVALID_HANDLE_VALUE, CREATE_UNICODE_ENVIRONMENT, &block[0],
                     Wide(cwd).c_str(), &si, &pi)) {
    // Only the process handle is kept; on failure c keeps pid -1, so Running() is false.
    CloseHandle(pi.hThread);
    c.process = pi.hProcess;
    c.pid = static_cast<long>(pi.dwProcessId);
  }
  // The child holds its own inherited copy, so closing ours leaves its output open.
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return c;
}

void KillChild(const Child& c) {
  // 137 is the code a shell reports for SIGKILL (128 + 9), matching the POSIX side.
  if (c.process) TerminateProcess(static_cast<HANDLE>(c.process), 137);
}

void AskChildToClose(const Child& c) {
  EnumWindows(CloseWindowsOf, static_cast<LPARAM>(c.pid));
}

int WaitChild(Child& c, double timeoutSec) {
  if (!c.process) return -1;
  const HANDLE h = static_cast<HANDLE>(c.process);
  int code = -1;
  // The timeout is in milliseconds; on expiry the process is terminated, waited for and reported
  // as -1.
  if (WaitForSingleObject(h, static_cast<DWORD>(timeoutSec * 1000)) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    GetExitCodeProcess(h, &exitCode);
    code = static_cast<int>(exitCode);
  } else {
    TerminateProcess(h, 137);
    WaitForSingleObject(h, INFINITE);
  }
  // The handle is closed and the fields reset, so a second WaitChild returns -1 at once.
  CloseHandle(h);
  c.process = nullptr;
  c.pid = -1;
  return code;
}

#else

void SetEnv(const std::string& name, const std::string& value) {
  // An empty value removes the variable, as on Windows where _putenv_s with an empty value deletes
  // it.
  if (value.empty()) unsetenv(name.c_str());
  else setenv(name.c_str(), value.c_str(), 1);
}

std::string ThisProgram() {
  char buf[1024] = {};
  // readlink does not add a terminator, so the length it returns bounds the string.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

Child StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& cwd, const std::string& outPath) {
  Child c;
  const pid_t pid = fork();
  // The child sets up its environment, folder and output before the exec. Setup failures exit with
  // 126 and a failed execvp with 127, the shell's codes for "cannot run" and "not found". _exit
  // skips the parent's atexit handlers and stdio buffers copied by fork.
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
    if (!outPath.empty()) {
      const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      // The file becomes both stdout and stderr; the original descriptor is then closed.
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // A failed fork returns -1 here, so Running() reports false.
  c.pid = pid;
  return c;
}

Child ForkChild(const std::function<void()>& body) {
  Child c;
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    // The copy ends with status 0 once body returns, without running this process's exit handlers.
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
    // WNOHANG makes this a poll, repeated every 2 ms. A signal-ended child gives 128 + signal,
    // e.g. 143 for SIGTERM.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      c.pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
        timeoutSec) {
      // After the timeout the child is killed and reaped with a blocking wait, so no zombie stays
      // behind.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      c.pid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

#endif

// ---- Loopback TCP ---------------------------------------------------------------------------

namespace {

#ifdef _WIN32
using Raw = SOCKET;
using AddrLen = int;
// Runs WSAStartup once during static initialisation, before any test opens a socket.
const bool g_wsa = [] {
  WSADATA wsa;
  return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
}();
Raw R(TestSock s) { return static_cast<Raw>(s); }
// Maps the platform's invalid socket (INVALID_SOCKET or a negative descriptor) to kNoTestSock.
TestSock T(Raw s) { return s == INVALID_SOCKET ? kNoTestSock : static_cast<TestSock>(s); }
#else
using Raw = int;
using AddrLen = socklen_t;
Raw R(TestSock s) { return static_cast<Raw>(s); }
TestSock T(Raw s) { return s < 0 ? kNoTestSock : static_cast<TestSock>(s); }
#endif

// Waits until s is readable (a connection to accept, bytes, or a close).
bool Readable(Raw s, int ms) {
#ifdef _WIN32
  WSAPOLLFD p = {};
  p.fd = s;
  p.events = POLLRDNORM;
  return WSAPoll(&p, 1, ms) > 0;
#else
  pollfd p{s, POLLIN, 0};
  int r;
  // poll is retried when a signal interrupts it, so a signal arriving during the wait does not
  // read as a timeout.
  do r = poll(&p, 1, ms); while (r < 0 && errno == EINTR);
  return r > 0;
#endif
}

// Port 0 lets bind pick a free port. Address and port are stored in network byte order.
sockaddr_in Loopback(int port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

}  // namespace

TestSock TestTcpListen(int* port) {
  const Raw s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (T(s) == kNoTestSock) return kNoTestSock;
  sockaddr_in a = Loopback(0);
  AddrLen len = sizeof a;
  // getsockname reads back the port the system chose at bind.
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 64) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    TestSockClose(T(s));
    return kNoTestSock;
  }
  if (port) *port = ntohs(a.sin_port);
  return T(s);
}

TestSock TestTcpAccept(TestSock listener, int ms) {
  // Waiting for readability first keeps accept from blocking past ms.
  if (listener == kNoTestSock || !Readable(R(listener), ms)) return kNoTestSock;
  return T(accept(R(listener), nullptr, nullptr));
}

bool TestSockReadable(TestSock s, int ms) { return s != kNoTestSock && Readable(R(s), ms); }

long TestSockSend(TestSock s, const void* data, size_t size) {
#ifdef _WIN32
  return send(R(s), static_cast<const char*>(data), static_cast<int>(size), 0);
#else
  // MSG_NOSIGNAL turns a write to a closed peer into a negative return instead of SIGPIPE.
  return static_cast<long>(send(R(s), data, size, MSG_NOSIGNAL));
#endif
}

long TestSockRecv(TestSock s, void* buf, size_t size) {
#ifdef _WIN32
  return recv(R(s), static_cast<char*>(buf), static_cast<int>(size), 0);
#else
  return static_cast<long>(recv(R(s), buf, size, 0));
#endif
}

void TestSockRecvTimeout(TestSock s, int ms) {
#ifdef _WIN32
  // Windows takes the timeout as a DWORD of milliseconds.
  const DWORD t = static_cast<DWORD>(ms);
  setsockopt(R(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&t), sizeof t);
#else
  // 1500 ms becomes {1 s, 500000 µs}.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(R(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
#endif
}

void TestSockClose(TestSock s) {
  // kNoTestSock is ignored, so failed results can be passed here unchecked.
  if (s == kNoTestSock) return;
#ifdef _WIN32
  closesocket(R(s));
#else
  close(R(s));
#endif
}

// Binds port 0, reads back the port it got, and closes without listening. Connections to it are
// refused while no other socket takes it.
int TestClosedPort() {
  const Raw s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = Loopback(0);
  AddrLen len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  TestSockClose(T(s));
  return ntohs(a.sin_port);
}
