// Kestrune's lossy-network simulator (see impair.h).
#include "net/impair.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_defMu;
NetImpair g_defOut, g_defIn;
uint32_t g_defCount = 0;

// A uniform number in [0, 1) from the line's generator.
float Draw(Rng& r) { return r.F(); }

bool ParseNumber(const std::string& s, bool fraction, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) return false;
  if (fraction && *end == '%') {
    v /= 100;
    end++;
  }
  if (*end != 0 || !std::isfinite(v) || v < 0) return false;
  if (fraction && v > 1) return false;
  out = static_cast<float>(v);
  return true;
}

}  // namespace

bool ParseNetImpair(const std::string& text, NetImpair& out) {
  NetImpair cfg;
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(at, comma - at);
    at = comma + 1;
    if (item.empty()) continue;
    size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    std::string key = item.substr(0, eq), val = item.substr(eq + 1);
    bool ok = true;
    if (key == "loss") ok = ParseNumber(val, true, cfg.loss);
    else if (key == "dup") ok = ParseNumber(val, true, cfg.dup);
    else if (key == "reorder") ok = ParseNumber(val, true, cfg.reorder);
    else if (key == "delay") ok = ParseNumber(val, false, cfg.delayMs);
    else if (key == "jitter") ok = ParseNumber(val, false, cfg.jitterMs);
    else if (key == "reorderms") ok = ParseNumber(val, false, cfg.reorderMs);
    else if (key == "seed") {
      // Digits only: strtoul would turn "-1" into the largest value, which on Windows (a
      // 32-bit unsigned long) passes the range check.
      char* end = nullptr;
      unsigned long long v = std::strtoull(val.c_str(), &end, 10);
      ok = !val.empty() && val[0] >= '0' && val[0] <= '9' && *end == 0 && v <= 0xFFFFFFFFull;
      cfg.seed = static_cast<uint32_t>(v);
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  out = cfg;
  return true;
}

ImpairLine::ImpairLine(const NetImpair& cfg) : cfg_(cfg) {
  // xorshift never leaves 0; one warm-up step spreads small seeds.
  rng_.s = cfg.seed ? cfg.seed : 1u;
  rng_.Next();
}

double ImpairLine::SampleDelay() {
  double ms = cfg_.delayMs;
  if (cfg_.jitterMs > 0) ms += cfg_.jitterMs * (2.0 * Draw(rng_) - 1.0);
  if (cfg_.reorder > 0 && Draw(rng_) < cfg_.reorder) {
    ms += cfg_.reorderMs;
    stats_.reordered++;
  }
  return ms > 0 ? ms / 1000.0 : 0.0;
}

void ImpairLine::Push(double now, uint32_t ip, uint16_t port, const void* data, int len) {
  stats_.in++;
  if (len < 0) len = 0;
  // Every draw happens whatever the settings, in the same order, so adding for example
  // duplication to a run keeps the same datagrams lost.
  bool lost = Draw(rng_) < cfg_.loss;
  bool twice = Draw(rng_) < cfg_.dup;
  if (lost) {
    stats_.dropped++;
    return;
  }
  int copies = twice ? 2 : 1;
  if (twice) stats_.duplicated++;
  for (int c = 0; c < copies; c++) {
    if (static_cast<int>(q_.size()) >= cfg_.maxQueue) {
      stats_.dropped++;
      continue;
    }
    Datagram d;
    d.due = now + SampleDelay();
    d.order = order_++;
    d.ip = ip;
    d.port = port;
    d.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + len);
    q_.push(std::move(d));
  }
}

bool ImpairLine::Pop(double now, Datagram& out) {
  // A nanosecond of slack: "now + 0.025" and a clock stepped to the same moment may differ
  // in their last bit.
  if (q_.empty() || q_.top().due > now + 1e-9) return false;
  // top() is const; the datagram is copied out once and then removed.
  out = q_.top();
  q_.pop();
  stats_.out++;
  return true;
}

void NetImpairSetDefault(const NetImpair& out, const NetImpair& in) {
  std::lock_guard<std::mutex> lock(g_defMu);
  g_defOut = out;
  g_defIn = in;
  g_defCount = 0;
}

bool NetImpairNextDefault(NetImpair& out, NetImpair& in) {
  std::lock_guard<std::mutex> lock(g_defMu);
  if (!g_defOut.Active() && !g_defIn.Active()) return false;
  out = g_defOut;
  in = g_defIn;
  // Different but repeatable streams for each socket; the in and out lines differ too.
  uint32_t k = g_defCount++;
  out.seed = out.seed * 2654435761u + 2 * k + 1;
  in.seed = in.seed * 2246822519u + 2 * k + 2;
  return true;
}
