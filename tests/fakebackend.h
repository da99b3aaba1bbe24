// Stand-ins for the outside world of the online room tests: the backend's POST answered
// in-process (each call on its worker thread, every request recorded, answers that can be
// held back), and a STUN server on loopback that tells every asker the same public address.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/netsock.h"
#include "nettest.h"
#include "online/cloud.h"

// Answers every call from `answer` on the worker's thread and records the requests.
class FakeBackend {
 public:
  struct Request {
    std::string url, key, body;
    int timeoutMs = 0;
  };
  std::function<HttpResult(const Request&)> answer = [](const Request&) { return Answer(200, "null"); };

  static HttpResult Answer(int status, const std::string& body) {
    HttpResult r;
    r.status = status;
    r.body = body;
    if (status == 0) r.error = "baglanti";  // as the HTTP client says it reached nobody
    return r;
  }
  CloudPost Post() {
    return [this](const std::string& url, const std::string& key, const std::string& body, int ms) {
      std::function<HttpResult(const Request&)> fn;
      Request q{url, key, body, ms};
      {
        std::unique_lock<std::mutex> lock(mu_);
        seen_.push_back(q);
        fn = answer;
        opened_.wait(lock, [this] { return open_; });
      }
      return fn(q);
    };
  }
  void Hold() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = false;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      open_ = true;
    }
    opened_.notify_all();
  }
  std::vector<Request> Seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  // The requests made to one procedure.
  std::vector<Request> To(const std::string& name) {
    std::vector<Request> out;
    for (const Request& r : Seen())
      if (r.url.size() >= name.size() && r.url.compare(r.url.size() - name.size(), name.size(), name) == 0)
        out.push_back(r);
    return out;
  }

 private:
  std::mutex mu_;
  std::condition_variable opened_;
  bool open_ = true;
  std::vector<Request> seen_;
};

// Waits for every backend call to finish, then delivers the answers.
inline void Settle(Cloud& c) {
  for (int i = 0; i < 3000 && CloudCallsRunning() > 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(CloudCallsRunning(), 0);
  c.Pump();
}

// A STUN server on loopback that gives every asker the same public address.
class TinyStun {
 public:
  explicit TinyStun(uint32_t ip, uint16_t port) : ip_(ip), port_(port) {
    EXPECT_TRUE(sock.Open(0, false));
    thread_ = std::thread([this] { Run(); });
  }
  ~TinyStun() {
    stop_ = true;
    thread_.join();
  }
  UdpSocket sock;

 private:
  void Run() {
    uint8_t buf[512];
    while (!stop_) {
      Addr from;
      const int n = sock.Recv(from, buf, sizeof buf);
      if (n < kStunHeader) {
        SleepMs(2);
        continue;
      }
      uint8_t out[32];
      out[0] = 0x01, out[1] = 0x01, out[2] = 0, out[3] = 12;
      std::memcpy(out + 4, buf + 4, 16);  // cookie and transaction id
      const uint16_t xport = static_cast<uint16_t>(port_ ^ (kStunCookie >> 16));
      const uint32_t xip = ip_ ^ kStunCookie;
      const uint8_t attr[12] = {0x00, 0x20, 0, 8, 0, 1, static_cast<uint8_t>(xport >> 8), static_cast<uint8_t>(xport),
                                static_cast<uint8_t>(xip >> 24), static_cast<uint8_t>(xip >> 16),
                                static_cast<uint8_t>(xip >> 8), static_cast<uint8_t>(xip)};
      std::memcpy(out + 20, attr, 12);
      sock.Send(from, out, 32);
    }
  }
  uint32_t ip_;
  uint16_t port_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
