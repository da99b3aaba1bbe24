// Kestrune networked matches from the shell (see netplay.h).
#include "app/netplay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net/nat.h"
#include "net/netlog.h"
#include "online/cloud.h"
#include "online/rooms.h"
#include "profile/profile.h"
#include "ui/menu.h"
#include "ui/ui.h"

namespace {

// What was last written to the log, so that each change is written once.
int g_chatLogged = 0;
std::string g_rosterLogged;
bool g_hosted = false;
double g_placesLogged = 0;

void NetLogToTrace(int level, const char* line) {
  TraceLog(level == kNetLogWarning ? LOG_WARNING : LOG_INFO, "Kestrune: %s", line);
}

// The humans of the match by id and name, kills and deaths ("0 Ali 2/1, 3 Veli 0/2").
std::string HumanRoster(const World& w) {
  std::string out;
  for (const Player& p : w.players) {
    if (!p.active || p.bot) continue;
    char item[64];
    std::snprintf(item, sizeof item, "%s%d %s %d/%d", out.empty() ? "" : ", ", p.id, PlayerName(p).c_str(),
                  p.kills, p.deaths);
    out += item;
  }
  return out;
}

void ResetNetLogs(const App& a) {
  g_chatLogged = a.session.chatCount;
  g_rosterLogged.clear();
}

}  // namespace

void NetplayInit(App& a) {
  (void)a;
  NetLogSetSink(NetLogToTrace);
}

bool StartSharing(App& a, int port) {
  if (a.net == 1) return true;
  // A client's World is the host's replica: it cannot be offered to others.
  if (a.net != 0 || a.screen != kScreenGame) return false;
  a.session.port = static_cast<uint16_t>(std::clamp(port, 0, 65535));
  if (!a.session.StartHost(a.world)) {
    TraceLog(LOG_WARNING, "Kestrune: oda acilamadi: %s", a.session.lastError.c_str());
    ShowToast(a, a.session.lastError, 4);
    return false;
  }
  a.net = 1;
  g_hosted = true;
  ResetNetLogs(a);
  MenuState& ms = Menu();
  a.session.SetPassword(ms.password);
  // The pause's password box starts from the room's own password.
  static_assert(sizeof ms.pausePassword == sizeof ms.password, "the two boxes hold the same");
  std::memcpy(ms.pausePassword, ms.password, sizeof ms.password);
  ms.pausePassword[sizeof ms.pausePassword - 1] = 0;
  const int bound = a.session.hostSock.LocalPort();
  NatMapStart(static_cast<uint16_t>(bound));
  // Locked is what the session will enforce: a password of nothing but control bytes opens
  // the room, so it is not called locked either.
  if (a.session.roomHash != 0) a.session.SysChat("Oda şifreli.");
  TraceLog(LOG_INFO, "Kestrune: oda acildi (port %d%s)", bound, a.session.roomHash != 0 ? ", sifreli" : "");
  char text[64];
  std::snprintf(text, sizeof text, "Oda açıldı (port %d)", bound);
  ShowToast(a, text, 4);
  return true;
}

bool NetplayHost(App& a, int port) {
  if (a.screen != kScreenGame || a.net != 0) return false;
  return StartSharing(a, port);
}

std::string PublishRoom(App& a) {
  if (!g_cloud.loggedIn || a.net != 1) return std::string();
  const std::string line = PublishOnline(g_cloud, a.session, a.world, a.settings.relay, a.session.roomHash != 0);
  TraceLog(LOG_INFO, "Kestrune: oda yayini: %s", line.c_str());
  if (!line.empty()) ShowToast(a, line, 4);
  return line;
}

void NetplayHostFrame(App& a, double now) {
  if (a.net == 1) RoomHostFrame(g_cloud, a.session, a.world, now);
}

std::string ConnectPassword() {
  const char* p = std::getenv("KESTRUNE_ROOM_PASSWORD");
  return p ? std::string(p) : std::string();
}

bool NetplayJoin(App& a, const std::string& text, int defaultPort) {
  Addr addr;
  if (!ParseHostPort(text, addr, static_cast<uint16_t>(std::clamp(defaultPort, 1, 65535)))) {
    TraceLog(LOG_WARNING, "Kestrune: adres anlasilamadi");
    ShowToast(a, "Adres anlaşılamadı", 6);
    return false;
  }
  a.session.chat.clear();
  a.session.chatCount = 0;
  const Profile& prof = a.store.prof;
  const std::string name = g_cloud.loggedIn && !g_cloud.user.empty() ? g_cloud.user : a.settings.name;
  const int level = LevelFromXp(prof.xp);
  if (!a.session.Connect(addr, name.c_str(), prof.equippedSkin, level, kDirectTimeout, prof.equippedGun,
                         ConnectPassword())) {
    TraceLog(LOG_WARNING, "Kestrune: baglanilamadi: %s", a.session.status.c_str());
    ShowToast(a, a.session.status, 6);
    return false;
  }
  TraceLog(LOG_INFO, "Kestrune: baglaniliyor %s:%d", IpToString(addr.ip).c_str(), addr.port);
  return true;
}

bool NetplayConnecting(const App& a) { return a.net == 0 && a.session.state == kClientConnecting; }

void NetplayMenuFrame(App& a, double now) {
  if (!NetplayConnecting(a)) return;
  a.session.ClientPump(a.world, now);
  if (a.session.state == kClientConnected) {
    StartClient(a);
  } else if (a.session.state >= kClientFailed) {
    const std::string why = a.session.status;
    TraceLog(LOG_WARNING, "Kestrune: baglanti kurulamadi: %s", why.c_str());
    a.session.ClientDisconnect();
    // The replica is never left behind the menu.
    ResetBgWorld(a);
    ShowToast(a, why, 6);
  }
}

void StartClient(App& a) {
  a.net = 2;
  a.m.viewYaw = 0;
  a.m.viewPitch = 0;
  // The chat was cleared when the join started: lines that came with the accept stay.
  g_chatLogged = 0;
  g_rosterLogged.clear();
  EnterGame(a);
  TraceLog(LOG_INFO, "Kestrune: odaya katildi (%s, oyuncu %d, mod %d, harita %d)", a.session.status.c_str(),
           a.world.localId, a.world.cfg.mode, a.world.cfg.map);
}

bool NetplayClientPump(App& a, double now) {
  a.session.ClientPump(a.world, now);
  if (a.session.state >= kClientFailed) {
    const std::string why = a.session.status;
    TraceLog(LOG_INFO, "Kestrune: oda bitti: %s", why.c_str());
    ExitToMenu(a, why.c_str());
    return false;
  }
  const int id = a.world.localId;
  if (id < 0 || id >= kMaxPlayers || !a.world.players[id].active) {
    // Joined, but the host's first snapshot with the own player is still on its way.
    a.fx.Update(0);
    return false;
  }
  return true;
}

void NetplayClientTick(App& a, const InputCmd& cmd, double now) { a.session.ClientTick(a.world, cmd, now); }

void NetplayAfterSteps(App& a) {
  World& w = a.world;
  if (a.net == 2 && w.localId >= 0 && w.localId < kMaxPlayers) {
    Player& p = w.players[w.localId];
    p.yaw = a.m.viewYaw;
    p.pitch = a.m.viewPitch;
  }
  if (a.net == 0) return;
  // Chat lines and the players present, for whoever reads the log after a session.
  const NetSession& s = a.session;
  const int fresh = std::min(s.chatCount - g_chatLogged, static_cast<int>(s.chat.size()));
  for (int i = static_cast<int>(s.chat.size()) - std::max(fresh, 0); i < static_cast<int>(s.chat.size()); i++) {
    const ChatLine& line = s.chat[static_cast<size_t>(i)];
    TraceLog(LOG_INFO, "Kestrune: sohbet satiri: %s%s%s", line.name.c_str(), line.name.empty() ? "" : ": ",
             line.text.c_str());
  }
  g_chatLogged = s.chatCount;
  const std::string roster = HumanRoster(w);
  if (roster != g_rosterLogged) {
    TraceLog(LOG_INFO, "Kestrune: oyuncular: %s", roster.c_str());
    g_rosterLogged = roster;
  }
  // Once a second where the humans stand.
  const double now = NowSeconds();
  if (now - g_placesLogged >= 1.0) {
    g_placesLogged = now;
    NetplayLogPlaces(a);
  }
}

void NetplayLogPlaces(const App& a) {
  if (a.net == 0) return;
  std::string places;
  for (const Player& p : a.world.players) {
    if (!p.active || p.bot) continue;
    char item[96];
    std::snprintf(item, sizeof item, " | %d %.2f %.2f %.2f %d", p.id, p.curPos.x, p.curPos.y, p.curPos.z,
                  p.alive ? 1 : 0);
    places += item;
  }
  TraceLog(LOG_INFO, "Kestrune: konumlar: yerel %d bakis %.3f atis %d%s", a.world.localId, a.m.viewYaw,
           a.m.shotsFired, places.c_str());
}

void NetplayDrawStatus(const App& a, int width, int height) {
  const float s = std::max(0.6f, height / 720.0f);
  const std::string line = a.session.status.empty() ? std::string("Bağlanılıyor...") : a.session.status;
  const float size = 24 * s;
  const float tw = TxtW(line.c_str(), size);
  DrawRectangleRounded(Rectangle{(width - tw) / 2 - 24 * s, height * 0.5f - 16 * s, tw + 48 * s, size + 32 * s},
                       0.4f, 8, Color{14, 16, 22, 230});
  TxtC(line.c_str(), width / 2.0f, height * 0.5f, size, kWhite);
}

void NetplayShutdown(App& a) {
  // Off the public list before the room closes, so nobody picks a room that is gone.
  g_cloud.RoomClose();
  if (a.net == 1) a.session.StopHost(a.world);
  if (a.session.state == kClientConnecting || a.session.state == kClientConnected) a.session.ClientDisconnect();
  a.net = 0;
  if (g_hosted) {
    NatMapStop();
    NatMapShutdown(5000);
  }
  NetLogSetSink(nullptr);
}
