// Kestrune lobby and account screens (see lobby.h).
#include "ui/lobby.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/join.h"
#include "app/netplay.h"
#include "online/cloud.h"
#include "ui/menu.h"
#include "ui/ui.h"

namespace {

// The one lobby state shared by the LAN, online and account screens; Lobby() returns it to the
// rest of the program.
LobbyState g_lobby;

constexpr Color kGrey{170, 180, 196, 255};
constexpr Color kFail{255, 120, 100, 255};
constexpr Color kLockCol{255, 190, 90, 255};
constexpr Color kRelayCol{120, 200, 255, 255};
constexpr Color kModeMapCol{190, 190, 150, 255};
constexpr Color kHintCol{130, 138, 150, 255};
constexpr Color kPanelFill{14, 18, 26, 235};

Rectangle R(float x, float y, float w, float h) { return Rectangle{x, y, w, h}; }

// Half-open test: a point on the right or bottom edge is outside, so two rows drawn edge to edge
// never both claim the same mouse position.
bool Inside(Rectangle r, Vector2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// UiScreenChanged runs only on a real change, so a Go to the screen already shown leaves the UI's
// screen-change handling alone.
void Go(App& a, int screen) {
  if (a.screen != screen) UiScreenChanged();
  a.screen = screen;
}

// `text` cut at a character boundary, with "...", until it is at most maxWidth wide.
std::string Fit(const std::string& text, float size, float maxWidth) {
  // A zero or negative width gives an empty string, not "...".
  if (maxWidth <= 0) return "";
  if (TxtW(text.c_str(), size) <= maxWidth) return text;
  std::string cut = text;
  while (!cut.empty()) {
    // One whole character off the end: its continuation bytes, then its first byte.
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();
    // For a plain ASCII last character the loop above removes nothing and this single pop_back
    // takes it.
    if (!cut.empty()) cut.pop_back();
    // Width is measured with the dots attached, so the returned string fits including them; e.g.
    // "Kestrel" too wide tries "Kestre...", then "Kestr...", and so on.
    const std::string tried = cut + "...";
    if (TxtW(tried.c_str(), size) <= maxWidth) return tried;
  }
  // When no prefix fits, "..." is returned even if it is itself wider than maxWidth.
  return "...";
}

// A list's frame work: the selection kept in range, the arrow keys moving it, the wheel over
// the list scrolling it. Returns the first row to show.
int ListInput(int& sel, int& scroll, int count, int shown, Rectangle area, bool active) {
  // A selection left out of range (the list shrank) becomes -1, no selection.
  sel = LobbyClampSel(sel, count);
  int keep = -1;
  if (active && count > 0) {
    if (IsKeyPressed(KEY_DOWN) || IsKeyPressedRepeat(KEY_DOWN)) {
      // With nothing selected, the first arrow press selects the top visible row, not row 0; e.g.
      // scroll 5, sel -1, Down gives sel 5.
      sel = sel < 0 ? scroll : std::min(sel + 1, count - 1);
      // Only a keyboard move passes the selection to LobbyScroll to be kept in view; the wheel may
      // scroll the selected row out of sight.
      keep = sel;
    } else if (IsKeyPressed(KEY_UP) || IsKeyPressedRepeat(KEY_UP)) {
      sel = sel < 0 ? scroll : std::max(sel - 1, 0);
      keep = sel;
    }
    const float wheel = GetMouseWheelMove();
    // One row per frame whatever the wheel's magnitude; a positive (upward) move scrolls toward
    // row 0.
    if (wheel != 0 && Inside(area, GetMousePosition())) scroll -= wheel > 0 ? 1 : -1;
  }
  // LobbyScroll also clamps the result, so a wheel step past either end has no effect.
  scroll = LobbyScroll(scroll, count, shown, keep);
  return scroll;
}

// The thin bar at the right edge of a list that has more rows than it shows.
void ScrollBar(float x, float y, float height, int first, int count, int shown, float S) {
  // No bar when every row fits; this also keeps count above zero for the division below.
  if (count <= shown) return;
  DrawRectangleRounded(R(x, y, 4 * S, height), 1, 3, Color{255, 255, 255, 26});
  // Thumb length is the shown fraction of the track; e.g. height 300, shown 8, count 20 gives part
  // 120, and first 6 puts it at y + 180·6/12 = y + 90.
  const float part = height * shown / count;
  const float at = y + (height - part) * first / std::max(1, count - shown);
  DrawRectangleRounded(R(x, at, 4 * S, part), 1, 3, Fade(kAccent, 0.8f));
}

// A click on a row: the first selects it, a second on the selected row joins it.
bool RowClicked(Rectangle row, bool active, bool& hovered) {
  // Hover is reported even without a click so the row can be highlighted; an inactive list has
  // neither hover nor click.
  hovered = active && Inside(row, GetMousePosition());
  return hovered && IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
}

// The dark veil with the circling dots, the line and "İptal".
void DrawConnecting(App& a, int w, int h, float S, const char* text, float size) {
  DrawRectangle(0, 0, w, h, Color{0, 0, 0, 170});
  const float t = UiClock();
  for (int k = 0; k < 8; k++) {
    // Eight dots 0.785 rad apart circling at 5 rad/s; k raises both radius (3 to 5.8 S) and alpha
    // (70 to 224), giving a tail.
    const float ang = 0.785f * k + 5 * t;
    const Vector2 c{w / 2.0f + std::cos(ang) * 34 * S, 0.42f * h + std::sin(ang) * 34 * S};
    DrawCircleV(c, (3 + 0.4f * k) * S, Color{kAccent.r, kAccent.g, kAccent.b, static_cast<uint8_t>(70 + 22 * k)});
  }
  TxtC(text, w / 2.0f, h / 2.0f - size / 2, size, kWhite);
  // The button is always enabled; ClientDisconnect changes the session state, and the screens
  // react to that state on later frames.
  if (Button(R(w / 2.0f - 90 * S, h / 2.0f + 60 * S, 180 * S, 44 * S), "İptal", true, false)) {
    TraceLog(LOG_INFO, "Kestrune: baglanti iptal edildi");
    a.session.ClientDisconnect();
  }
}

// The session's join, once per frame on a lobby: connected enters the match.
void PumpJoin(App& a, double now) {
  // Returns at once while a.net is non-zero.
  if (a.net != 0) return;
  // The session is pumped only while an attempt is in progress or has just succeeded.
  if (a.session.state == kClientConnecting || a.session.state == kClientConnected)
    a.session.ClientPump(a.world, now);
  // Discovery is stopped before StartClient so the shared socket is no longer used for searching
  // once the match starts.
  if (a.session.state == kClientConnected) {
    a.session.StopDiscovery();  // the socket stays: the connection runs on it
    StartClient(a);
  } else if (a.session.state == kClientFailed && a.session.clientSock.IsOpen() && a.screen == kScreenOnline) {
    // An online attempt that failed leaves nothing listening (the LAN screen's search
    // keeps the socket).
    a.session.clientSock.Close();
  }
}

// The first frame a screen is drawn after another: an old failure is no longer shown, and
// the log says which screen opened.
// `drawn` holds the UI frame of the last drawing plus one (0: never drawn). True on entry.
bool OnEnter(App& a, uint32_t& drawn, const char* name) {
  const uint32_t frame = UiFrame();
  // Drawn in the frame before (or twice in this one) is no entry.
  const bool entering = drawn != frame && drawn != frame + 1;
  if (entering) {
    TraceLog(LOG_INFO, "Kestrune: lobi: %s ekrani", name);
    // Relies on the state order: kClientFailed and every state after it are reset to idle.
    if (a.session.state >= kClientFailed) a.session.state = kClientIdle;
  }
  drawn = frame + 1;
  return entering;
}

// Frame markers for OnEnter of the LAN and account screens; the online screen keeps its own in
// LobbyState.
uint32_t g_lanFrame = 0, g_accountFrame = 0;

// What a list shows, written to the log when it changes (for whoever reads a session's log;
// names as drawn, so nothing another player sent reaches the log raw).
void LogList(std::string& last, const char* what, const std::string& now) {
  // Unchanged lists are written once, not every frame.
  if (now == last) return;
  last = now;
  TraceLog(LOG_INFO, "Kestrune: lobi: %s:%s", what, now.c_str());
}
// Start as "-", which no built list equals (those begin with a space and a count), so the first
// list seen, even " 0", is always logged.
std::string g_lanLogged = "-", g_roomsLogged = "-", g_boardLogged = "-";

// Keeps player counts to two digits so "%d/%d" stays within its column.
int Clamp99(int v) { return std::clamp(v, 0, 99); }

}  // namespace

LobbyState& Lobby() { return g_lobby; }

// ---- Rules --------------------------------------------------------------------------------------

bool LobbyParseAddr(const char* text, Addr& out) {
  // A null text is rejected; strnlen caps the read at kAddrTextMax, so a buffer without a
  // terminator is not read past that length.
  if (!text) return false;
  const size_t n = strnlen(text, kAddrTextMax);
  std::string s(text, n);
  // Leading and trailing spaces are the typist's, not the address's.
  const size_t b = s.find_first_not_of(' ');
  // Empty or all-space input is no address.
  if (b == std::string::npos) return false;
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  Addr a;
  // kGamePort is passed for input without a port; ip 0 or port 0 is refused, and out is written
  // only on success.
  if (!ParseHostPort(s, a, kGamePort) || a.ip == 0 || a.port == 0) return false;
  out = a;
  return true;
}

// Returns -1 for any index outside [0, count), including every index when count is 0.
int LobbyClampSel(int sel, int count) { return sel >= 0 && sel < count ? sel : -1; }

// A shown of zero or less counts as one row.
int LobbyScroll(int scroll, int count, int shown, int sel) {
  if (shown < 1) shown = 1;
  // A selection in range is brought into view; e.g. count 20, shown 8, scroll 0, sel 10 gives
  // scroll 3.
  if (sel >= 0 && sel < count) {
    if (sel < scroll) scroll = sel;
    if (sel >= scroll + shown) scroll = sel - shown + 1;
  }
  // Clamped to [0, count − shown], so with fewer rows than shown the list always starts at 0.
  return std::clamp(scroll, 0, std::max(0, count - shown));
}

// Counts characters, not bytes: each kept character or '?' counts toward maxChars, while dropped
// ASCII controls do not.
std::string LobbyClean(const std::string& text, int maxChars) {
  std::string out;
  int chars = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n && chars < maxChars;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      // ASCII control characters and DEL are dropped entirely.
      if (c >= 0x20 && c != 0x7F) {
        out += static_cast<char>(c);
        chars++;
      }
      i++;
      continue;
    }
    // One UTF-8 sequence of two to four bytes, shortest form, no surrogates, at most U+10FFFF.
    int len = 0;
    uint32_t cp = 0;
    // Lead bytes C0 and C1 (always overlong) and F5 and above are left with len 0, as are stray
    // continuation bytes, and become '?'.
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    // A sequence cut off by the end of the text fails here.
    bool ok = len > 0 && i + static_cast<size_t>(len) <= n;
    for (int k = 1; ok && k < len; k++) {
      const unsigned char d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      ok = (d & 0xC0) == 0x80;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, code points above U+10FFFF, UTF-16 surrogates
    // and U+0080 to U+009F.
    if (ok) ok = !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                 !(cp >= 0xD800 && cp <= 0xDFFF) && !(cp >= 0x80 && cp < 0xA0);  // C1 controls
    if (ok) {
      out.append(text, i, static_cast<size_t>(len));
      i += static_cast<size_t>(len);
    } else {
      out += '?';
      i++;
    }
    chars++;
  }
  return out;
}

std::string LobbyModeMap(int mode, int map) {
  // An out-of-range mode shows "?", and so does any map index from kMapRandom upward.
  const char* m = mode >= 0 && mode < kModeCount ? kModeShort[mode] : "?";
  const char* p = map >= 0 && map < kMapRandom ? kMapNames[map] : "?";
  return std::string(m) + "  " + p;
}

// ---- Screens ------------------------------------------------------------------------------------

void LobbyRow(Rectangle r, bool selected, bool hovered) {
  // Selection takes precedence over hover; the selected row also gets an accent stripe at its left
  // edge.
  if (selected) {
    DrawRectangleRounded(r, 0.25f, 6, Color{200, 130, 20, 110});
    DrawRectangleRounded(R(r.x, r.y + 4, 4, r.height - 8), 1, 3, kAccent);
  } else if (hovered) {
    DrawRectangleRounded(r, 0.25f, 6, Color{255, 255, 255, 22});
  }
}

void DrawLan(App& a, int w, int h, float S, double now) {
  LobbyState& L = g_lobby;
  JoinPrompt& P = Prompt();
  OnEnter(a, g_lanFrame, "LAN");
  const bool connecting = a.session.state == kClientConnecting;
  // Clicks, keys and most buttons on this screen are off while connecting or while the password
  // prompt is open.
  const bool active = !connecting && !P.open;
  Heading(S, "LAN'a Katıl", "Aynı ağdaki odalar otomatik bulunur");
  // Discovery is not pumped during a connection attempt.
  if (!connecting) a.session.DiscoveryPump(now);
  const std::vector<LanRoom>& rooms = a.session.lanRooms;
  const int n = static_cast<int>(rooms.size());
  {
    // The log line uses the same cleaning as the rows (23 characters), so it matches what is
    // drawn.
    std::string seen = " " + std::to_string(n);
    for (const LanRoom& r : rooms)
      seen += " | " + LobbyClean(std::string(r.name, strnlen(r.name, sizeof r.name)), 23) + " " +
              IpToString(r.addr.ip) + ":" + std::to_string(r.addr.port) + (r.locked ? " sifreli" : "");
    LogList(g_lanLogged, "LAN odalari", seen);
  }

  // Panel is 880 S wide but never closer than 56 S to either window edge.
  const float t = std::min(880 * S, w - 112 * S);
  const float x = (w - t) / 2 + UiSlide(60 * S), y = 112 * S, right = x + t;
  Panel(R(x, y, t, 312 * S), kPanelFill);
  Txt("ODA", x + 16 * S, y + 10 * S, 13 * S, kGrey);
  TxtR("MOD / HARİTA", right - 250 * S, y + 10 * S, 13 * S, kGrey);
  TxtR("OYUNCU", right - 130 * S, y + 10 * S, 13 * S, kGrey);
  TxtR("GECİKME", right - 16 * S, y + 10 * S, 13 * S, kGrey);

  const Rectangle list = R(x, y + 34 * S, t, kLanRowsShown * 31 * S);
  // Arrow keys leave the selection alone while the address box has focus.
  const int first = ListInput(L.selLan, L.scrollLan, n, kLanRowsShown, list, active && !L.addrFocus);
  if (n == 0) {
    const float pulse = 140 + 100 * (0.5f + 0.5f * std::sin(3 * UiClock()));
    TxtC("Ağda oda aranıyor...", x + t / 2, y + 120 * S, 22 * S, Color{190, 196, 208, static_cast<uint8_t>(pulse)});
    TxtC("Aynı ağdaki bir oyuncu 'Oda Kur' ile oda açmalı", x + t / 2, y + 156 * S, 15 * S, kHintCol);
  }
  const float lockW = TxtW("[şifreli]", 13 * S);
  for (int i = 0; i < kLanRowsShown && first + i < n; i++) {
    const int idx = first + i;
    const LanRoom& room = rooms[static_cast<size_t>(idx)];
    const float ry = y + 34 * S + i * 31 * S;
    const Rectangle row = R(x + 6 * S, ry, t - 12 * S, 29 * S);
    bool hovered = false;
    if (RowClicked(row, active, hovered)) {
      // First click selects; a click on the already selected row joins it.
      if (idx == L.selLan) RequestJoinLan(a, idx);
      else L.selLan = idx;
    }
    LobbyRow(row, idx == L.selLan, hovered);
    const std::string modeMap = LobbyModeMap(room.mode, room.map);
    const float modeW = TxtW(modeMap.c_str(), 15 * S);
    // Room left for the name: from its start to the mode/map column minus that text's width and a
    // 16 S gap, minus the lock tag when present.
    const float nameMax = right - 250 * S - modeW - 16 * S - (x + 16 * S) - (room.locked ? lockW + 8 * S : 0);
    const std::string name =
        Fit(LobbyClean(std::string(room.name, strnlen(room.name, sizeof room.name)), 23), 18 * S, nameMax);
    Txt(name.c_str(), x + 16 * S, ry + 5 * S, 18 * S, kWhite);
    if (room.locked) Txt("[şifreli]", x + 16 * S + TxtW(name.c_str(), 18 * S) + 8 * S, ry + 9 * S, 13 * S, kLockCol);
    TxtR(modeMap.c_str(), right - 250 * S, ry + 7 * S, 15 * S, kModeMapCol);
    char count[24];
    std::snprintf(count, sizeof count, "%d/%d", Clamp99(room.humans), Clamp99(room.capacity));
    TxtR(count, right - 130 * S, ry + 5 * S, 18 * S, kWhite);
    char ping[24];
    // Ping is rounded and held to 1–9999 ms, so a sub-millisecond reply shows as 1 ms.
    std::snprintf(ping, sizeof ping, "%d ms", std::clamp(static_cast<int>(std::lround(room.pingMs)), 1, 9999));
    TxtR(ping, right - 20 * S, ry + 5 * S, 18 * S, Color{140, 230, 140, 255});
  }
  ScrollBar(right - 9 * S, list.y, list.height - 2 * S, first, n, kLanRowsShown, S);

  // A typed address.
  Txt("Ya da IP adresi ile bağlan (ip veya ip:port)", x, y + 332 * S, 15 * S, kGrey);
  TextBox(R(x, y + 356 * S, t - 340 * S, 38 * S), L.addr, kAddrTextMax, L.addrFocus, "192.168.1.20", false);
  // Focus is dropped while inactive so typing cannot reach the box under the veil or prompt.
  if (!active) L.addrFocus = false;
  // Enter counts only while the box has focus, and acts like "Bağlan".
  const bool enter = L.addrFocus && IsKeyPressed(KEY_ENTER);
  const bool locked = Button(R(right - 330 * S, y + 356 * S, 160 * S, 38 * S), "Şifreli bağlan", active, false);
  const bool direct = Button(R(right - 160 * S, y + 356 * S, 160 * S, 38 * S), "Bağlan", active, false) ||
                      (active && enter);
  if (locked || direct) {
    Addr to;
    // An unparsable address only shows a toast; a valid one opens the password prompt for "Şifreli
    // bağlan" or joins at once with an empty password.
    if (!LobbyParseAddr(L.addr, to)) {
      ShowToast(a, "Geçersiz IP adresi", 4);
    } else if (locked) {
      OpenPromptAddr(to);
    } else {
      JoinAddr(a, to, "");
    }
  }

  // Discovery is stopped before returning to the menu so the search does not keep running.
  if (Button(R(x, h - 80 * S, 200 * S, 50 * S), "Geri", !connecting && !P.open, false)) {
    a.session.StopDiscovery();
    Go(a, kScreenMenu);
  }
  if (Button(R(right - 260 * S, h - 80 * S, 260 * S, 50 * S), "Seçili Odaya Katıl", active && L.selLan >= 0, true))
    RequestJoinLan(a, L.selLan);
  if (a.session.state == kClientFailed) TxtC(a.session.status.c_str(), w / 2.0f, h - 110 * S, 18 * S, kFail);
  // Drawn after the list and buttons so the veil covers them; the prompt follows, and PumpJoin
  // runs last, after all drawing.
  if (a.session.state == kClientConnecting) DrawConnecting(a, w, h, S, "Bağlanılıyor...", 32 * S);
  DrawPwPrompt(a, w, h, S);
  PumpJoin(a, now);
}

void DrawOnline(App& a, int w, int h, float S, double now) {
  LobbyState& L = g_lobby;
  JoinPrompt& P = Prompt();
  // Setting roomsTime far in the past makes the throttle check below request a fresh list.
  if (OnEnter(a, L.lastOnlineFrame, "online odalar")) g_cloud.roomsTime = -100;  // a fresh list on every visit
  const bool connecting = a.session.state == kClientConnecting;
  const bool active = !connecting && !P.open;
  Heading(S, "Online Odalar", "İnternetteki arkadaşlarının odaları");
  // Room requests are throttled by kRoomsRefreshGap and paused during a connection attempt.
  if (!connecting && now - g_cloud.roomsTime > kRoomsRefreshGap) g_cloud.RefreshRooms();
  const std::vector<OnlineRoom>& rooms = g_cloud.rooms;
  const int n = static_cast<int>(rooms.size());
  {
    std::string seen = " " + std::to_string(n);
    for (const OnlineRoom& r : rooms)
      seen += " | " + LobbyClean(r.name, kRoomNameMax) + " (" + LobbyClean(r.host, 15) + ")" +
              (r.locked ? " sifreli" : "") + (r.rid != 0 ? " rol" : "");
    LogList(g_roomsLogged, "online odalar", seen);
    std::string board;
    for (const BoardRow& b : g_cloud.board) board += " " + LobbyClean(b.username, 15) + "/" + std::to_string(b.level);
    LogList(g_boardLogged, "siralama", board);
  }

  const float u = std::min(1040 * S, w - 112 * S);
  const float x = (w - u) / 2 + UiSlide(60 * S), y = 112 * S;
  // The rooms panel takes 68% of the width; the leaderboard gets the rest less a 14 S gap.
  const float pw = 0.68f * u, right = x + pw;
  Panel(R(x, y, pw, 390 * S), kPanelFill);
  Txt("ODA", x + 16 * S, y + 10 * S, 13 * S, kGrey);
  TxtR("MOD / HARİTA", right - 120 * S, y + 10 * S, 13 * S, kGrey);
  TxtR("OYUNCU", right - 16 * S, y + 10 * S, 13 * S, kGrey);

  const Rectangle list = R(x, y + 34 * S, pw, kOnlineRowsShown * 33 * S);
  const int first = ListInput(L.selOnline, L.scrollOnline, n, kOnlineRowsShown, list, active);
  if (n == 0) {
    // An empty list shows the cloud's message when it has one, otherwise the default line.
    const std::string msg = g_cloud.roomsMsg.empty() ? std::string("Şu an açık oda yok") : g_cloud.roomsMsg;
    TxtC(Fit(msg, 22 * S, pw - 32 * S).c_str(), x + pw / 2, y + 140 * S, 22 * S, Color{180, 186, 198, 255});
    TxtC("Bir arkadaşın 'Oda Kur' ile internette yayınlarsa burada görünür", x + pw / 2, y + 174 * S, 14 * S,
         kHintCol);
  }
  const float tagW = 64 * S;
  for (int i = 0; i < kOnlineRowsShown && first + i < n; i++) {
    const int idx = first + i;
    const OnlineRoom& room = rooms[static_cast<size_t>(idx)];
    const float ry = y + 34 * S + i * 33 * S;
    const Rectangle row = R(x + 6 * S, ry, pw - 12 * S, 30 * S);
    bool hovered = false;
    if (RowClicked(row, active, hovered)) {
      if (idx == L.selOnline) RequestJoinOnline(a, idx);
      else L.selOnline = idx;
    }
    LobbyRow(row, idx == L.selOnline, hovered);
    // The relay tag needs a rid and either a relay IP or a relay host name.
    const bool relay = room.rid != 0 && (room.relay.ip != 0 || !room.relayHost.empty());
    const int tags = (room.locked ? 1 : 0) + (relay ? 1 : 0);
    const std::string modeMap = LobbyModeMap(room.mode, room.map);
    const float modeW = TxtW(modeMap.c_str(), 15 * S);
    // Each tag reserves 64 S from the name's width budget.
    const float nameMax = right - 110 * S - modeW - 16 * S - (x + 16 * S) - (tags > 0 ? tags * tagW : 0);
    const std::string text = LobbyClean(room.name, kRoomNameMax) + "  (" + LobbyClean(room.host, 15) + ")";
    const std::string shown = Fit(text, 17 * S, nameMax);
    Txt(shown.c_str(), x + 16 * S, ry + 6 * S, 17 * S, kWhite);
    // Tags start right after the drawn (possibly cut) name; a second tag is shifted by one tag
    // width.
    float tx = x + 16 * S + TxtW(shown.c_str(), 17 * S) + 8 * S;
    if (room.locked) {
      Txt("[şifreli]", tx, ry + 9 * S, 13 * S, kLockCol);
      tx += tagW;
    }
    if (relay) Txt("[rol]", tx, ry + 9 * S, 13 * S, kRelayCol);
    TxtR(modeMap.c_str(), right - 110 * S, ry + 8 * S, 15 * S, kModeMapCol);
    char count[24];
    std::snprintf(count, sizeof count, "%d/%d", Clamp99(room.humans), Clamp99(room.max));
    TxtR(count, right - 10 * S, ry + 6 * S, 17 * S, kWhite);
  }
  // The track height is a fixed 346 S, independent of list.height.
  ScrollBar(right - 7 * S, list.y, 380 * S - 34 * S, first, n, kOnlineRowsShown, S);

  // The leaderboard.
  const float bx = right + 14 * S, bw = u - pw - 14 * S;
  Panel(R(bx, y, bw, 390 * S), kPanelFill);
  Txt("SIRALAMA (XP)", bx + 16 * S, y + 12 * S, 14 * S, kAccent);
  // At most kBoardRowsShown rows, fewer when the board is shorter.
  const int rows = std::min(kBoardRowsShown, static_cast<int>(g_cloud.board.size()));
  for (int i = 0; i < rows; i++) {
    const BoardRow& b = g_cloud.board[static_cast<size_t>(i)];
    const float ry = y + 40 * S + i * 28 * S;
    // The player's own row is highlighted only while logged in with a non-empty name that matches
    // exactly.
    const bool me = g_cloud.loggedIn && !g_cloud.user.empty() && b.username == g_cloud.user;
    char level[24];
    std::snprintf(level, sizeof level, "Sv %d", std::clamp(b.level, 0, 999));
    const float levelW = TxtW(level, 15 * S);
    char rank[16];
    std::snprintf(rank, sizeof rank, "%d. ", i + 1);
    // The rank prefix is inside the fitted string, so a long name is cut, never the rank.
    const std::string line = Fit(rank + LobbyClean(b.username, 15), 15 * S, bw - 32 * S - levelW - 8 * S);
    Txt(line.c_str(), bx + 16 * S, ry, 15 * S, me ? Color{255, 215, 100, 255} : kWhite);
    TxtR(level, bx + bw - 16 * S, ry, 15 * S, kGrey);
  }

  const float full = x + u;
  TxtC("Bağlantı sırası: LAN -> doğrudan -> NAT delme (port taramalı) -> rol sunucusu (varsa)", w / 2.0f,
       h - 106 * S, 13 * S, kHintCol);
  if (a.session.state == kClientFailed) TxtC(a.session.status.c_str(), w / 2.0f, h - 132 * S, 17 * S, kFail);
  if (Button(R(x, h - 80 * S, 200 * S, 50 * S), "Geri", active, false)) Go(a, kScreenMenu);
  // Forces a room refresh at the next throttle check and reloads the leaderboard.
  if (Button(R(x + 214 * S, h - 80 * S, 160 * S, 50 * S), "Yenile", active, false)) {
    g_cloud.roomsTime = -100;
    g_cloud.LoadBoard();
  }
  if (Button(R(full - 260 * S, h - 80 * S, 260 * S, 50 * S), "Seçili Odaya Katıl", active && L.selOnline >= 0, true))
    RequestJoinOnline(a, L.selOnline);
  if (a.session.state == kClientConnecting)
    DrawConnecting(a, w, h, S,
                   a.session.viaRelay ? "Rol sunucusu üzerinden bağlanılıyor..."
                                      : "Bağlanılıyor (doğrudan + NAT delme + rol)...",
                   28 * S);
  DrawPwPrompt(a, w, h, S);
  PumpJoin(a, now);
}

void DrawPwPrompt(App& a, int w, int h, float S) {
  JoinPrompt& P = Prompt();
  if (!P.open) return;
  if (P.fresh) {
    // The frame of the click (or key) that opened it: drawn from the next one, so that the
    // same press neither takes the password box's focus away nor lands on "Katıl".
    P.fresh = false;
    return;
  }
  DrawRectangle(0, 0, w, h, Color{0, 0, 0, 170});
  const float px = w / 2.0f - 230 * S, py = h / 2.0f - 110 * S;
  Panel(R(px, py, 460 * S, 210 * S), Color{16, 20, 28, 250});
  TxtC("Bu oda şifreli", w / 2.0f, py + 18 * S, 26 * S, kWhite);
  TextBox(R(px + 30 * S, py + 70 * S, 400 * S, 38 * S), P.password, kJoinPasswordMax, P.focus, "şifre", true);
  // Escape cancels too; the return keeps "Katıl" from being handled in the same frame.
  if (Button(R(px + 30 * S, py + 130 * S, 190 * S, 44 * S), "İptal", true, false) || IsKeyPressed(KEY_ESCAPE)) {
    ClosePrompt();
    return;
  }
  // Enter joins whichever field has focus.
  if (Button(R(px + 240 * S, py + 130 * S, 190 * S, 44 * S), "Katıl", true, true) || IsKeyPressed(KEY_ENTER))
    PromptJoin(a);
}

void DrawAccount(App& a, int w, float S) {
  LobbyState& L = g_lobby;
  OnEnter(a, g_accountFrame, "hesap");
  Heading(S, "Hesap", "İlerlemen her bilgisayarda seni bekler");
  // The last account's name is offered again.
  if (L.user[0] == 0 && !L.userFocus && !a.settings.user.empty())
    std::snprintf(L.user, sizeof L.user, "%s", a.settings.user.c_str());
  const float x = (w - 460 * S) / 2;
  const float top = 126 * S + UiSlide(40 * S);
  Panel(R(x - 28 * S, top, 516 * S, 430 * S), kPanelFill);
  float y = top + 28 * S;
  Txt("Kullanıcı adı", x, y, 16 * S, kGrey);
  TextBox(R(x, y + 24 * S, 460 * S, 40 * S), L.user, kAccountUserMax, L.userFocus, "3-15 karakter (harf, rakam, _)",
          false);
  y += 84 * S;
  Txt("Şifre", x, y, 16 * S, kGrey);
  TextBox(R(x, y + 24 * S, 460 * S, 40 * S), L.pass, kAccountPassMax, L.passFocus, "en az 4 karakter", true);
  y += 90 * S + 24 * S;
  const bool busy = g_cloud.busy;
  const bool enter = (L.userFocus || L.passFocus) && IsKeyPressed(KEY_ENTER);
  // strnlen bounds the read to each buffer's size.
  const std::string user(L.user, strnlen(L.user, sizeof L.user));
  const std::string pass(L.pass, strnlen(L.pass, sizeof L.pass));
  // Enter triggers a login, never a registration.
  if (Button(R(x, y, 230 * S - 6 * S, 48 * S), "Giriş Yap", !busy, true) || (enter && !busy)) {
    TraceLog(LOG_INFO, "Kestrune: giris istendi");
    g_cloud.Login(user, pass);
  }
  if (Button(R(x + 236 * S, y, 230 * S - 6 * S, 48 * S), "Hesap Oluştur", !busy, false)) {
    TraceLog(LOG_INFO, "Kestrune: hesap olusturma istendi");
    g_cloud.Register(user, pass);
  }
  y += 62 * S;
  // The cloud's message is grey while a request is running, red otherwise.
  if (!g_cloud.msg.empty())
    TxtC(Fit(g_cloud.msg, 16 * S, 500 * S).c_str(), w / 2.0f, y, 16 * S,
         busy ? Color{200, 200, 200, 255} : Color{255, 130, 110, 255});
  TxtC("Giriş yapmadan da LAN ve botlarla oynayabilirsin.", w / 2.0f, y + 26 * S, 14 * S, Color{140, 146, 156, 255});
  // The same button reads "Geri" when logged in and "Çevrimdışı devam et" otherwise; both go to
  // the menu.
  if (Button(R(x, y + 56 * S, 460 * S, 44 * S), g_cloud.loggedIn ? "Geri" : "Çevrimdışı devam et", true, false))
    Go(a, kScreenMenu);
}

void AccountSignedIn() {
  // Writes through a volatile pointer so the compiler cannot drop the zeroing of the password
  // buffer.
  volatile char* p = g_lobby.pass;
  for (size_t i = 0; i < sizeof g_lobby.pass; i++) p[i] = 0;
  g_lobby.passFocus = false;
  g_lobby.userFocus = false;
}
