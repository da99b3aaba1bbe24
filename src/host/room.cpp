// Kestrune dedicated host: one room without a window (see room.h).
#include "host/room.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/modelpack.h"
#include "gfx/models.h"
#include "host/console.h"
#include "host/hostlog.h"
#include "net/netlog.h"

namespace {

// Caps the fixed steps one Frame call may run, so a slow frame cannot turn into a long burst of
// catch-up updates.
constexpr int kMaxStepsPerFrame = 6;
// NextMap cycles through and accepts only maps 0..7; ParseMapName also knows 8, which this bound
// refuses outside battle royale.
constexpr int kRoomMaps = 8;  // 0..7; the island is battle royale's own

// "word rest of the line", both trimmed.
void SplitCommand(const std::string& line, std::string& word, std::string& rest) {
  // Example: "  Kick   3 \t" gives word "kick" and rest "3"; a line of only blanks gives two empty
  // strings, which Command ignores.
  const size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) {
    word.clear();
    rest.clear();
    return;
  }
  const size_t e = line.find_first_of(" \t", b);
  word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
  const size_t r = e == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", e);
  rest = r == std::string::npos ? "" : line.substr(r);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  // Only the command word is lowered, and only its ASCII letters; the rest keeps its case for chat
  // text and map names.
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// The name field may fill its whole array without a terminating zero, so the length is counted
// only up to the array's size before cleaning; an out-of-range id gives an empty name.
std::string NameOf(const World& w, int id) {
  if (id < 0 || id >= kMaxPlayers) return "";
  const char* n = w.players[id].name;
  size_t len = 0;
  while (len < sizeof w.players[id].name && n[len]) len++;
  return CleanText(std::string(n, len), sizeof w.players[id].name);
}

}  // namespace

DedicatedHost::DedicatedHost(const HostOptions& options) : opt_(options), world_(new World) {}

void DedicatedHost::BuildMatch() {
  World& w = *world_;
  w.remote = false;
  w.Init(opt_.cfg, 0);
  // The room's host has no player of its own: clients see no host in the roster.
  w.localId = -1;
  if (opt_.bots) w.BalanceBots();
  // Resetting wasOver_ makes LogMatchEnd report the new match's first end, and clearing acc_ drops
  // time left over from the previous match's stepping.
  wasOver_ = false;
  acc_ = 0;
}

bool DedicatedHost::Start() {
  // Models are loaded only when none are present yet: from the models folder if one was given,
  // otherwise from the pack linked into the program between g_pak_start and g_pak_end.
  if (ModelCount() == 0) {
    if (!opt_.modelsDir.empty()) {
      const std::string index = opt_.modelsDir + "/index.txt";
      // The index file is probed only to decide on the warning; LoadAllModels runs whatever the
      // probe finds.
      if (FILE* f = std::fopen(index.c_str(), "r")) {
        std::fclose(f);
      } else {
        HostLog(kNetLogWarning, "Kestrune: %s okunamadi, yerlesik modeller kullaniliyor", index.c_str());
      }
      LoadAllModels(opt_.modelsDir.c_str());
    } else {
      LoadModelPack(g_pak_start, static_cast<size_t>(g_pak_end - g_pak_start));
    }
  }
  BuildMatch();
  session_.port = opt_.port;
  session_.fillBots = opt_.bots;
  // On failure the reason is logged at level 5, which prints as ERROR, and main exits without
  // entering its loop.
  if (!session_.StartHost(*world_)) {
    HostLog(5, "Kestrune: oda acilamadi: %s", session_.lastError.c_str());
    return false;
  }
  session_.SetPassword(opt_.password);
  // The status baselines start here, so the first status command reports rates measured since the
  // room opened.
  openedAt_ = statusAt_ = NowSeconds();
  statusCpu_ = HostCpuSeconds();
  statusBytes_ = 0;
  char bots[48];
  if (opt_.bots)
    std::snprintf(bots, sizeof bots, "botlar (beceri %d)", world_->cfg.botSkill);
  else
    std::snprintf(bots, sizeof bots, "botsuz");
  HostLog(kNetLogInfo, "Kestrune: oda acildi: \"%s\", port %u, %s, %s, takim boyu %d, %s, %s, %d model",
          TerminalSafe(world_->cfg.roomName).c_str(), session_.hostSock.LocalPort(), Map::Name(world_->cfg.map),
          ModeShortName(world_->cfg.mode), world_->cfg.teamSize, session_.roomHash ? "sifreli" : "sifresiz", bots,
          ModelCount());
  return true;
}

void DedicatedHost::Frame(double now) {
  // On the first frame the elapsed time counts as zero, so no steps run until a second frame has
  // given a real interval.
  if (lastFrame_ < 0) lastFrame_ = now;
  session_.HostPump(*world_, now);
  // The shell's stepping: at most six steps a frame, a long stall is not fast-forwarded.
  float dt = static_cast<float>(now - lastFrame_);
  lastFrame_ = now;
  // Example: a 0.3 s stall gives dt 0.1, and a clock that went backwards gives 0, so a frame adds
  // at most 0.1 s of match time.
  dt = dt < 0 ? 0 : dt > 0.1f ? 0.1f : dt;
  acc_ += dt;
  int steps = 0;
  // Each step consumes exactly kTickDt, and the remainder stays in acc_ for the next frame.
  while (acc_ >= kTickDt && steps < kMaxStepsPerFrame) {
    world_->Update(kTickDt);
    acc_ -= kTickDt;
    steps++;
  }
  // When the cap was hit and more than 0.25 s is still owed, the debt is dropped rather than
  // carried, so the match runs slower than real time instead of bursting later.
  if (steps == kMaxStepsPerFrame && acc_ > 0.25f) acc_ = 0;
  // Nobody here plays sounds or draws effects: the queue is for clients only.
  world_->history.clear();
  LogMatchEnd();
  LogNewChat();
}

void DedicatedHost::LogMatchEnd() {
  const World& w = *world_;
  // The log reacts only to changes of matchOver, once per change: a change to true logs the
  // result, a change to false logs that a new match began.
  if (w.matchOver == wasOver_) return;
  wasOver_ = w.matchOver;
  if (!w.matchOver) {
    HostLog(kNetLogInfo, "Kestrune: yeni mac basladi (%s, %s)", Map::Name(w.cfg.map), ModeShortName(w.cfg.mode));
    return;
  }
  const char* map = Map::Name(w.cfg.map);
  const char* mode = ModeShortName(w.cfg.mode);
  if (w.cfg.mode == kModeTdm) {
    // In TDM the winner is a team index, and any other value is logged as a draw.
    if (w.winner == 0 || w.winner == 1)
      HostLog(kNetLogInfo, "Kestrune: mac bitti (%s, %s): takim %d kazandi, %d-%d", map, mode, w.winner,
              w.teamScore[0], w.teamScore[1]);
    else
      HostLog(kNetLogInfo, "Kestrune: mac bitti (%s, %s): berabere, %d-%d", map, mode, w.teamScore[0], w.teamScore[1]);
  } else if (w.winner >= 0 && w.winner < kMaxPlayers) {
    // Outside TDM the winner is a player index, range-checked before players is indexed.
    const Player& p = w.players[w.winner];
    // The gun-game level is printed from 1, so a ggLevel of 0 prints as 1.
    if (w.cfg.mode == kModeGg)
      HostLog(kNetLogInfo, "Kestrune: mac bitti (%s, %s): kazanan %s (basamak %d, %d oldurme)", map, mode,
              NameOf(w, w.winner).c_str(), p.ggLevel + 1, p.kills);
    else
      HostLog(kNetLogInfo, "Kestrune: mac bitti (%s, %s): kazanan %s (%d oldurme)", map, mode,
              NameOf(w, w.winner).c_str(), p.kills);
  } else {
    HostLog(kNetLogInfo, "Kestrune: mac bitti (%s, %s): kazanan yok", map, mode);
  }
  // Per-player lines are written only for the session's peers; players without a peer get none.
  for (const Peer& peer : session_.peers) {
    if (peer.pid < 0 || peer.pid >= kMaxPlayers) continue;
    const Player& p = w.players[peer.pid];
    if (w.cfg.mode == kModeBr)
      HostLog(kNetLogInfo, "Kestrune:   %s: %d. sira, %d oldurme", NameOf(w, peer.pid).c_str(), p.place, p.kills);
    else if (w.cfg.mode == kModeTdm)
      HostLog(kNetLogInfo, "Kestrune:   %s: takim %d, %d oldurme, %d olum", NameOf(w, peer.pid).c_str(), p.team,
              p.kills, p.deaths);
    else
      HostLog(kNetLogInfo, "Kestrune:   %s: %d oldurme, %d olum", NameOf(w, peer.pid).c_str(), p.kills, p.deaths);
  }
}

void DedicatedHost::LogNewChat() {
  const NetSession& s = session_;
  // The difference between the running chat count and the count seen last frame is the number of
  // new lines at the end of chat.
  int fresh = s.chatCount - chatSeen_;
  chatSeen_ = s.chatCount;
  // Example: chatSeen_ 9, chatCount 15 and four lines held give fresh 6, clamped to 4, so all four
  // print and no index falls before the start; a negative difference prints nothing.
  if (fresh > static_cast<int>(s.chat.size())) fresh = static_cast<int>(s.chat.size());
  for (size_t i = s.chat.size() - static_cast<size_t>(fresh < 0 ? 0 : fresh); i < s.chat.size(); i++) {
    const ChatLine& c = s.chat[i];
    // System lines repeat what the log said already (joins, leaves, kicks).
    if (c.name.empty()) continue;
    HostLog(kNetLogInfo, "Kestrune: sohbet: %s%s: %s", c.teamOnly ? "[Takim] " : "", CleanText(c.name, 16).c_str(),
            c.text.c_str());
  }
}

bool DedicatedHost::Command(const std::string& line, double now) {
  std::string word, rest;
  SplitCommand(line, word, rest);
  if (word.empty()) return true;
  // Every non-blank line is logged, cut to 200 bytes and cleaned, before it runs, so unknown
  // commands leave a trace too.
  HostLog(kNetLogInfo, "Kestrune: komut: %s", CleanText(line, 200).c_str());
  if (word == "help" || word == "yardim") {
    HostLog(kNetLogInfo, "Kestrune: komutlar: status, kick ID, ban ID, say METIN, next [HARITA], quit");
  } else if (word == "status" || word == "durum") {
    Status(now);
  } else if (word == "kick" || word == "at") {
    Kick(rest, false);
  } else if (word == "ban" || word == "yasakla") {
    Kick(rest, true);
  } else if (word == "say" || word == "soyle") {
    // The text is cut to kChatMax; if nothing is left after cleaning, only the usage line prints
    // and nothing is sent.
    const std::string text = CleanText(rest, kChatMax);
    if (text.empty()) {
      HostLog(kNetLogInfo, "Kestrune: kullanim: say METIN");
    } else {
      session_.HostSysChat(*world_, text);
      HostLog(kNetLogInfo, "Kestrune: duyuru: %s", text.c_str());
    }
  } else if (word == "next" || word == "nextmap" || word == "sonraki") {
    // NextMap's result passes straight through; it is false only when the room could not be
    // reopened, and that stops the host.
    return NextMap(rest);
  } else if (word == "quit" || word == "exit" || word == "cik") {
    return false;
  } else {
    HostLog(kNetLogInfo, "Kestrune: bilinmeyen komut '%s' (help)", CleanText(word, 32).c_str());
  }
  return true;
}

bool DedicatedHost::Kick(const std::string& arg, bool ban) {
  char* end = nullptr;
  // The whole argument must be a decimal id in 0..kMaxPlayers-1: "3" passes, while "", "3x" or
  // "99" print the usage line.
  const long id = std::strtol(arg.c_str(), &end, 10);
  if (arg.empty() || !end || *end != 0 || id < 0 || id >= kMaxPlayers) {
    HostLog(kNetLogInfo, "Kestrune: kullanim: %s ID (status oyuncularin numaralarini gosterir)", ban ? "ban" : "kick");
    return false;
  }
  // HostKick decides whether the id belongs to a connected player, and every refusal prints the
  // same message.
  if (!session_.HostKick(*world_, static_cast<int>(id), ban)) {
    HostLog(kNetLogInfo, "Kestrune: %ld numarali bagli oyuncu yok (botlar atilamaz)", id);
    return false;
  }
  return true;
}

bool DedicatedHost::NextMap(const std::string& arg) {
  World& w = *world_;
  // In battle royale the argument is ignored and the match restarts in place.
  if (w.cfg.mode == kModeBr) {
    // One island: a fresh match on it, which clients follow by its new seed.
    w.ResetMatch();
    HostLog(kNetLogInfo, "Kestrune: yeni battle royale maci");
    return true;
  }
  // With no argument, or with the word "map", the next map in order is used: 7 wraps to 0, so the
  // island (8) is never reached this way.
  int map = (w.cfg.map + 1) % kRoomMaps;
  if (!arg.empty() && arg != "map") {
    map = ParseMapName(arg);
    if (map < 0 || map >= kRoomMaps) {
      HostLog(kNetLogInfo, "Kestrune: bilinmeyen harita '%s'", CleanText(arg, 32).c_str());
      return true;
    }
  }
  // Clients learn the map only when they join: they are let go and join the new one again.
  const size_t players = session_.peers.size();
  // The peer count and the notice are taken before StopHost, while the peers are still connected
  // to receive it.
  if (players > 0)
    session_.HostSysChat(w, std::string("Harita değişiyor: ") + Map::Name(map) + ". Odaya yeniden katılın.");
  // The ban list is copied before the restart and put back after it, so the reopened room keeps
  // every earlier ban.
  const std::vector<uint32_t> banned = session_.banned;
  session_.StopHost(w);
  // The new map goes into the options so that BuildMatch's Init uses it, and later rebuilds keep
  // it.
  opt_.cfg.map = map;
  BuildMatch();
  if (!session_.StartHost(w)) {
    HostLog(5, "Kestrune: oda yeniden acilamadi: %s", session_.lastError.c_str());
    return false;
  }
  session_.banned = banned;
  HostLog(kNetLogInfo, "Kestrune: harita %s (%zu oyuncu odadan cikarildi, yeniden katilabilirler)", Map::Name(map),
          players);
  return true;
}

void DedicatedHost::Status(double now) {
  const World& w = *world_;
  const NetSession& s = session_;
  const double up = now - openedAt_;
  // Uptime is split into hours, minutes and seconds: 3725 s prints as 1:02:05.
  const int upS = static_cast<int>(up);
  HostLog(kNetLogInfo, "Kestrune: oda \"%s\", port %u, %s, %s, %s, %d:%02d:%02d acik",
          TerminalSafe(w.cfg.roomName).c_str(), s.hostSock.LocalPort(), Map::Name(w.cfg.map),
          ModeShortName(w.cfg.mode), s.roomHash ? "sifreli" : "sifresiz", upS / 3600, upS / 60 % 60, upS % 60);
  if (w.matchOver) {
    HostLog(kNetLogInfo, "Kestrune: mac bitti, yenisi %.0f s sonra", w.restartT > 0 ? w.restartT : 0.0);
  } else if (w.cfg.mode == kModeBr) {
    HostLog(kNetLogInfo, "Kestrune: battle royale: evre %d, bolge %d, %d kisi hayatta", w.brPhase, w.zoneStage,
            w.brAlive);
  } else {
    // timeLeft is truncated to whole seconds, so 125.7 prints as 2:05.
    const int left = static_cast<int>(w.timeLeft);
    if (w.cfg.mode == kModeTdm)
      HostLog(kNetLogInfo, "Kestrune: mac: kalan %d:%02d, skor %d-%d", left / 60, left % 60, w.teamScore[0],
              w.teamScore[1]);
    else
      HostLog(kNetLogInfo, "Kestrune: mac: kalan %d:%02d", left / 60, left % 60);
  }
  const double cpu = HostCpuSeconds();
  const double span = now - statusAt_;
  // CPU milliseconds used per wall-clock second since the last status, or since Start: 0.9 s of
  // CPU over 60 s gives 15.0 ms/s.
  const double cpuRate = span > 0 ? (cpu - statusCpu_) / span * 1000 : 0;
  // Outgoing kilobytes of 1000 bytes per second over the same span, taken from the session's
  // bytesOut counter.
  const double byteRate = span > 0 ? static_cast<double>(s.hostStats.bytesOut - statusBytes_) / span / 1000 : 0;
  int humans = 0, bots = 0;
  for (const Player& p : w.players)
    if (p.active) (p.bot ? bots : humans)++;
  HostLog(kNetLogInfo, "Kestrune: %d insan, %d bot; islemci %.1f ms/s, giden %.1f kB/s (son %.0f s)", humans, bots,
          cpuRate, byteRate, span);
  // The baselines move to now, so each status covers only the span since the one before it.
  statusAt_ = now;
  statusCpu_ = cpu;
  statusBytes_ = s.hostStats.bytesOut;
  if (s.peers.empty()) {
    HostLog(kNetLogInfo, "Kestrune:   bagli oyuncu yok");
    return;
  }
  for (const Peer& p : s.peers) {
    if (p.pid < 0 || p.pid >= kMaxPlayers) continue;
    const Player& pl = w.players[p.pid];
    char where[48];
    if (p.addr.relayId != 0)
      std::snprintf(where, sizeof where, "role %u", p.addr.relayId);
    else
      std::snprintf(where, sizeof where, "%s:%u", IpToString(p.addr.ip).c_str(), p.addr.port);
    // The stored ping is multiplied by 4 for the ms column, so 12 prints as 48 ms; relayed peers
    // show their relay id instead of an address.
    HostLog(kNetLogInfo, "Kestrune:   %2d  %-15s takim %d  ping %4d ms  %3d/%-3d  %s%s", p.pid,
            NameOf(w, p.pid).c_str(), pl.team, pl.ping * 4, pl.kills, pl.deaths, where,
            p.verified ? "" : "  (adres dogrulanmadi)");
  }
}

void DedicatedHost::Stop() {
  // Does nothing when no room is open, so a second Stop logs nothing.
  if (!session_.hosting) return;
  const size_t told = session_.peers.size();
  session_.StopHost(*world_);
  HostLog(kNetLogInfo, "Kestrune: oda kapandi, %zu oyuncuya haber verildi", told);
}
