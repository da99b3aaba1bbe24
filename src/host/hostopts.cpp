// Kestrune dedicated host: the command line (see hostopts.h).
#include "host/hostopts.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/wire.h"

const char* const kHostUsage =
    "usage: kestrune-host [options]\n"
    "  --port N             UDP port of the room (27015)\n"
    "  --name TEXT          room name, at most 23 bytes (Kestrune Odasi)\n"
    "  --password TEXT      room password (none); visible to other users of this machine\n"
    "  --password-file PATH room password from the first line of a file\n"
    "  --mode M             tdm, ffa, gg or br, or 0..3 (tdm)\n"
    "  --map M              dust, vaha, buzul, sehir, kale, rafineri, liman, orman, or 0..7 (dust);\n"
    "                       battle royale always plays the island\n"
    "  --team-size N        players per team, 1..16; bots fill the empty places (5)\n"
    "  --kill-limit N       kills that end a match, 1..100000 (30)\n"
    "  --time MIN           match length in minutes, 1..1000 (10)\n"
    "  --bot-skill N        0 easy, 1 normal, 2 hard (1)\n"
    "  --no-bots            humans only\n"
    "  --log PATH           also append the log to this file\n"
    "  --models DIR         load the models from DIR/index.txt (as the game's models folder)\n"
    "  --seconds S          stop after S seconds (scripted runs)\n"
    "  --impair TEXT        test only: loss and latency on the room's socket,\n"
    "                       e.g. loss=5%,delay=40,jitter=10,seed=7\n"
    "  --help               this text\n"
    "Commands on standard input: status, kick ID, ban ID, say TEXT, next [MAP], quit, help.\n";

namespace {

// One accepted map word and the map id it selects; several words share each id.
struct NamedMap {
  const char* name;
  int id;
};
// Accent-free names of the game and the keys of the map builders.
constexpr NamedMap kMapWords[] = {
    {"dust", 0},     {"vaha", 1},  {"desert", 1}, {"buzul", 2},    {"snow", 2},    {"sehir", 3},
    {"city", 3},     {"kale", 4},  {"castle", 4}, {"rafineri", 5}, {"refinery", 5}, {"liman", 6},
    {"harbor", 6},   {"orman", 7}, {"forest", 7}, {"ada", 8},      {"island", 8},
};

std::string Lower(const std::string& s) {
  std::string out = s;
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A whole decimal number within [lo, hi].
bool ParseInt(const std::string& text, long lo, long hi, long& out) {
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  // errno is cleared so that only an ERANGE from this strtol call is seen.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be the number: "5" passes, while "5x" fails, and so does "70000" against
  // 1..65535. strtol skips leading blanks and takes a sign, so " +5" passes.
  if (errno != 0 || !end || *end != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The first line of a small file, without its line end.
bool ReadFirstLine(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[256];
  // At most the first 256 bytes are read, and the text ends at the first CR or LF, so a file saved
  // with CRLF gives the same password.
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  out.assign(buf, n);
  const size_t end = out.find_first_of("\r\n");
  if (end != std::string::npos) out.resize(end);
  return true;
}

}  // namespace

int ParseModeName(const std::string& text) {
  static const char* const kWords[4] = {"tdm", "ffa", "gg", "br"};
  const std::string t = Lower(text);
  // Words are compared after lowering, so "TDM" and "Tdm" both give 0.
  for (int i = 0; i < 4; i++)
    if (t == kWords[i]) return i;
  long v = 0;
  return ParseInt(t, 0, 3, v) ? static_cast<int>(v) : -1;
}

int ParseMapName(const std::string& text) {
  const std::string t = Lower(text);
  for (const NamedMap& m : kMapWords)
    if (t == m.name) return m.id;
  long v = 0;
  // Numbers 0..8 are accepted, the island included; ParseHostOptions and NextMap decide where 8
  // may be used.
  return ParseInt(t, 0, 8, v) ? static_cast<int>(v) : -1;
}

const char* ModeShortName(int mode) {
  static const char* const kShort[4] = {"TDM", "FFA", "GG", "BR"};
  // Any mode outside 0..3 prints as "?".
  return mode >= 0 && mode < 4 ? kShort[mode] : "?";
}

bool ParseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error) {
  auto fail = [&error](const std::string& why) {
    error = why;
    return false;
  };
  // Options build up in a local copy that reaches out only on success, so out is untouched on
  // failure; a repeated option replaces the earlier value.
  HostOptions o;
  // The map is held apart until every argument is read, because the mode it depends on may come
  // later on the line.
  int map = 0;
  bool mapGiven = false;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--no-bots") {
      o.bots = false;
      continue;
    }
    // Every other argument takes the next one as its value. A trailing "--port" gives "--port
    // needs a value" and a trailing "foo" gives "unknown argument foo", while "foo 1" consumes the
    // 1 and fails as "unknown option foo".
    if (i + 1 >= args.size()) return fail(a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a);
    const std::string& v = args[++i];
    long n = 0;
    if (a == "--port") {
      if (!ParseInt(v, 1, 65535, n)) return fail("--port takes 1..65535");
      o.port = static_cast<uint16_t>(n);
    } else if (a == "--name") {
      // The name is cut to one byte less than the field and the field is zeroed first, so the
      // stored name always ends in a zero byte.
      const std::string name = CleanText(v, sizeof o.cfg.roomName - 1);
      if (name.empty()) return fail("--name is empty");
      std::memset(o.cfg.roomName, 0, sizeof o.cfg.roomName);
      std::memcpy(o.cfg.roomName, name.data(), name.size());
    } else if (a == "--password") {
      o.password = v;
    } else if (a == "--password-file") {
      if (!ReadFirstLine(v, o.password)) return fail("cannot read the password file " + v);
    } else if (a == "--mode") {
      o.cfg.mode = ParseModeName(v);
      if (o.cfg.mode < 0) return fail("--mode takes tdm, ffa, gg, br or 0..3");
    } else if (a == "--map") {
      map = ParseMapName(v);
      if (map < 0) return fail("unknown map " + v);
      mapGiven = true;
    } else if (a == "--team-size") {
      // The upper bound is kMaxPlayers / 2.
      if (!ParseInt(v, 1, kMaxPlayers / 2, n)) return fail("--team-size takes 1..16");
      o.cfg.teamSize = static_cast<int32_t>(n);
    } else if (a == "--kill-limit") {
      if (!ParseInt(v, 1, 100000, n)) return fail("--kill-limit takes 1..100000");
      o.cfg.killLimit = static_cast<int32_t>(n);
    } else if (a == "--time") {
      if (!ParseInt(v, 1, 1000, n)) return fail("--time takes 1..1000 minutes");
      // Stored in seconds: --time 10 gives 600.
      o.cfg.timeLimit = static_cast<int32_t>(n * 60);
    } else if (a == "--bot-skill") {
      if (!ParseInt(v, 0, 2, n)) return fail("--bot-skill takes 0..2");
      o.cfg.botSkill = static_cast<int32_t>(n);
    } else if (a == "--log") {
      o.logPath = v;
    } else if (a == "--models") {
      o.modelsDir = v;
    } else if (a == "--seconds") {
      char* end = nullptr;
      const double s = std::strtod(v.c_str(), &end);
      // !(s > 0) rejects zero, negatives and NaN alike, and the end check refuses trailing text
      // such as "5s".
      if (!end || *end != 0 || !(s > 0) || s > 1e7) return fail("--seconds takes a positive number");
      o.seconds = s;
    } else if (a == "--impair") {
      if (!ParseNetImpair(v, o.impairCfg)) return fail("bad --impair " + v);
      o.impair = true;
    } else {
      return fail("unknown option " + a);
    }
  }
  // The island belongs to battle royale, and battle royale to the island.
  if (o.cfg.mode == kModeBr) {
    // In battle royale any --map is ignored, so "--map kale --mode br" still plays map 8.
    o.cfg.map = 8;
  } else if (map == 8) {
    return fail("the island (ada) is played in battle royale only");
  } else {
    // Without --map the first map, 0, is used.
    o.cfg.map = mapGiven ? map : 0;
  }
  out = o;
  return true;
}
