// A throw-away backend for one test (PostgreSQL with the schema and the gateway on loopback,
// through server/local-backend.sh), and a client of the real HTTP code pointed at it. Used
// by the room tests and the network lab. POSIX only.
#pragma once
#include <curl/curl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "online/cloud.h"
#include "testutil.h"

inline std::string LabQuote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

inline std::string LabShell(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The value of NAME='value' among the lines the helper script prints; empty without one.
inline std::string LabEnvValue(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + "='", 0) == 0 && line.size() >= name.size() + 3)
      return line.substr(name.size() + 2, line.size() - name.size() - 3);
  return "";
}

// Pumps until pred holds (or the seconds run out), as the frame loop would.
inline bool LabPumpUntil(Cloud& c, const std::function<bool()>& pred, double seconds = 30) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    c.Pump();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class LabBackend {
 public:
  ~LabBackend() { Stop(); }

  // Empty when it runs; "skip: ..." when this machine cannot run it; otherwise the failure.
  std::string Start() {
    static const bool curlReady = [] {
      curl_global_init(CURL_GLOBAL_DEFAULT);
      signal(SIGPIPE, SIG_IGN);
      return true;
    }();
    (void)curlReady;
    dir_ = TempDir("backend");
    chmod(dir_.c_str(), 0755);  // as root the cluster runs as an unprivileged user
    int status = 0;
    const std::string out =
        LabShell("KES_GATEWAY=" + LabQuote(std::string(KES_BUILD_DIR) + "/kestrune_gateway") + " bash " +
                     LabQuote(Helper()) + " start " + LabQuote(dir_) + " --port 0 2>&1",
                 status);
    started_ = true;
    if (status == 3) return "skip: no local backend on this machine: " + out;
    if (status != 0) return out;
    const std::string env = ReadFile(dir_ + "/backend.env");
    url = LabEnvValue(env, "URL");
    key = LabEnvValue(env, "KEY");
    if (url.rfind("http://127.0.0.1:", 0) != 0) return "no loopback URL in " + env;
    return "";
  }

  void Stop() {
    if (!started_) return;
    started_ = false;
    int status = 0;
    LabShell("bash " + LabQuote(Helper()) + " stop " + LabQuote(dir_) + " 2>&1", status);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Registers a new account on c; false with c.msg when that fails.
  bool SignUp(Cloud& c, const char* name) {
    c.baseUrl = url;
    c.apiKey = key;
    c.Register(name, "gizli sifre 1");
    return LabPumpUntil(c, [&] { return !c.busy; }) && c.loggedIn;
  }

  std::string url, key;

 private:
  static std::string Helper() { return std::string(KES_SOURCE_DIR) + "/server/local-backend.sh"; }
  std::string dir_;
  bool started_ = false;
};
