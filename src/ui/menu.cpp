// Kestrune main menu, match setup, settings and pause overlay.
#include "ui/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/netplay.h"
#include "audio/audio.h"
#include "gfx/render.h"
#include "gfx/scene.h"
#include "net/nat.h"
#include "online/cloud.h"
#include "online/rooms.h"
#include "profile/profile.h"
#include "profile/skins.h"
#include "sim/guns.h"
#include "ui/hub.h"
#include "ui/ui.h"

// Full mode names, indexed by cfg.mode. The setup screen draws one card per entry in this order,
// so the order has to follow the mode numbers the rest of the code tests, such as mode 0 for the
// team game and kModeBr.
const char* const kModeNames[kModeCount] = {"Takım Ölüm Maçı", "Herkes Tek", "Gungame",
                                            "Battle Royale"};
// Short mode labels, indexed the same way as kModeNames.
const char* const kModeShort[kModeCount] = {"TDM", "FFA", "GG", "BR"};
// One description per mode, shown under the mode's name on its setup card, in the same order as
// kModeNames.
const char* const kModeDesc[kModeCount] = {
    "İki takım, hedef skora ilk ulaşan kazanır. Botlarla veya arkadaşlarınla.",
    "Herkes herkese karşı. En çok öldüren kazanır.",
    "Her öldürmede silahın değişir. 13 silahlık merdiveni ilk bitiren kazanır.",
    "Uçaktan atla, silah topla, araç sür. Daralan bölgede son kalan kazanır. Ada haritası."};
// Map names, indexed by the map choice that SetupMapEnabled checks and that DrawSetup lays out
// five to a row. Each index also selects a tint in kMapCol.
const char* const kMapNames[kMapChoices] = {"Dust",     "Vaha",  "Buzul",       "Şehir", "Kale",
                                            "Rafineri", "Liman", "Orman Kampı", "Ada",   "Rastgele"};
// The tint of each map card, by the same index as kMapNames. A map the current mode does not allow
// is drawn in a fixed grey instead.
const Color kMapCol[kMapChoices] = {{200, 170, 110, 255}, {96, 170, 90, 255},  {150, 200, 230, 255},
                                    {130, 134, 146, 255}, {150, 130, 110, 255}, {170, 110, 70, 255},
                                    {90, 130, 170, 255},  {70, 120, 70, 255},   {60, 170, 160, 255},
                                    {200, 200, 210, 255}};

namespace {

// Shared text colours for labels, status lines and body text.
constexpr Color kGrey{170, 180, 196, 255};
constexpr Color kGreen{140, 230, 140, 255};
constexpr Color kBody{210, 216, 226, 255};
// Quality names, indexed by settings.quality (0..3). Both the settings screen and the pause
// settings tab use them.
const char* const kQuality[4] = {"Düşük", "Orta", "Yüksek", "Ultra"};
// Crosshair style names, indexed by settings.cross (0..2) on both settings screens.
const char* const kCross[3] = {"Artı", "Nokta", "Halka"};

// Turns an Rgb into a drawable Color. The alpha is clamped into 0..255 before narrowing, so 300
// becomes 255 and -5 becomes 0 instead of wrapping.
Color Rgba(Rgb c, int alpha = 255) {
  return Color{c.r, c.g, c.b, static_cast<uint8_t>(std::clamp(alpha, 0, 255))};
}
// Returns a copy of c with its alpha replaced, clamped into 0..255 the same way as in Rgba.
Color WithAlpha(Color c, int alpha) {
  c.a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
  return c;
}
// Short form of a Rectangle literal, used for all the layout below.
Rectangle R(float x, float y, float w, float h) { return Rectangle{x, y, w, h}; }

// Switches the screen. UiScreenChanged is only called when the screen really changes, so calling
// Go with the current screen does not signal a change.
void Go(App& a, int screen) {
  if (a.screen != screen) UiScreenChanged();
  a.screen = screen;
}

// Copies a std::string into a fixed buffer for a text box and back.
void ToBuf(char* buf, int cap, const std::string& s) { std::snprintf(buf, cap, "%s", s.c_str()); }

// Vertical gradient over a float rectangle. The edges are cut to whole pixels by truncation,
// because the draw call takes ints.
void Gradient(Rectangle r, Color top, Color bottom) {
  DrawRectangleGradientV(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                         static_cast<int>(r.height), top, bottom);
}

// Total number of cases across every kind in the profile. The main menu uses it to relabel and
// highlight the hub button and to pick the hub tab it opens.
int CasesHeld(const Profile& p) {
  int n = 0;
  for (int k = 0; k < kCaseKinds; k++) n += p.cases[k];
  return n;
}

}  // namespace

// The one MenuState, a function-local static made on the first call. Every screen in this file,
// and the callers of Menu(), read and write this same object between frames.
MenuState& Menu() {
  static MenuState s;
  return s;
}

// ---- Rules ----------------------------------------------------------------------------------

void SetupChooseMode(GameConfig& cfg, int& mapChoice, int mode) {
  // A mode outside the known range is clamped, so 7 picks the last mode and -1 picks mode 0.
  mode = std::clamp(mode, 0, kModeCount - 1);
  cfg.mode = mode;
  // Battle royale always plays on the island and needs at least 6 per side. The other modes swap
  // the island for a random map and cap the size at 8, the non-BR slider's maximum. For example,
  // teamSize 12 in BR becomes 8 on switching to mode 0.
  if (mode == kModeBr) {
    mapChoice = kMapIsland;
    cfg.teamSize = std::max(cfg.teamSize, 6);
  } else {
    if (mapChoice == kMapIsland) mapChoice = kMapRandom;
    cfg.teamSize = std::min(cfg.teamSize, 8);
  }
}

// The random choice is allowed in every mode except BR. Indices beyond the island are refused, and
// the island is the only map BR accepts. For example, mode BR with choice 2 gives false, and mode
// 0 with the island gives false.
bool SetupMapEnabled(int mode, int choice) {
  if (choice == kMapRandom) return mode != kModeBr;
  if (choice < 0 || choice > kMapIsland) return false;
  return (mode == kModeBr) == (choice == kMapIsland);
}

// NaN or infinity falls back to 30. Otherwise the value is clamped to 10..100 and rounded to the
// nearest multiple of 5. For example, 37.4 gives lround(7.48)=7, so 35, while 37.5 gives
// lround(7.5)=8, so 40. The last clamp keeps the result in 10..100.
int SetupKillLimit(float value) {
  if (!std::isfinite(value)) value = 30;
  const int v = static_cast<int>(std::lround(std::clamp(value, 10.0f, 100.0f) / 5.0f)) * 5;
  return std::clamp(v, 10, 100);
}

// A non-finite value counts as 10 minutes. Minutes are clamped to 2..20, rounded, and returned in
// seconds, so 7.6 gives 8 and then 480.
int SetupTimeLimit(float minutes) {
  if (!std::isfinite(minutes)) minutes = 10;
  return static_cast<int>(std::lround(std::clamp(minutes, 2.0f, 20.0f))) * 60;
}

// find_first_not_of returns npos both for an empty name and for one made only of spaces. Either
// case gets the default player name.
void SettingsFinish(Settings& s) {
  if (s.name.find_first_not_of(' ') == std::string::npos) s.name = "Oyuncu";
}

// ---- Heading and the main menu --------------------------------------------------------------

void Heading(float S, const char* title, const char* subtitle) {
  // While the screen slides in, off shifts the title, the accent bar and the subtitle left
  // together. A null or empty subtitle draws nothing.
  const float off = UiSlide(60 * S);
  Txt(title, 64 * S - off, 34 * S, 42 * S, kWhite);
  DrawRectangleRounded(R(64 * S - off, 86 * S, 70 * S, 4 * S), 1, 4, kAccent);
  if (subtitle && *subtitle) Txt(subtitle, 148 * S - off, 78 * S, 16 * S, kGrey);
}

// When already hosting (net 1) this reports success without sharing again, and when joined (net 2)
// it reports failure. A local match starts sharing on the command-line port and publishes only
// when signed in. The publish result does not affect the return value.
bool MenuShareRoom(App& a) {
  if (a.net != 0) return a.net == 1;
  if (!StartSharing(a, a.cmd.port)) return false;
  ShowToast(a, "Oda LAN'a paylaşıldı", 4);
  if (g_cloud.loggedIn) PublishRoom(a);
  return true;
}

// The local match has to start first; sharing is only tried afterwards. Because of the && chain,
// StartSharing runs only when hosting, and publishing also needs the publish toggle and a
// signed-in account.
bool MenuStartMatch(App& a) {
  const MenuState& ms = Menu();
  if (!StartLocal(a)) return false;
  // A room that cannot open leaves the match local; the toast said why.
  if (ms.hosting && StartSharing(a, a.cmd.port) && ms.publish && g_cloud.loggedIn) PublishRoom(a);
  return true;
}

// Only the host can change the room password. The new value is typed into the pause tab's buffer.
void MenuApplyPassword(App& a) {
  if (a.net != 1) return;
  MenuState& ms = Menu();
  static_assert(sizeof ms.password == sizeof ms.pausePassword, "same size");
  // The pause buffer is copied into the setup buffer and then terminated by force. SetPassword
  // therefore always gets a terminated string, even if the pause buffer was full.
  std::memcpy(ms.password, ms.pausePassword, sizeof ms.password);
  ms.password[sizeof ms.password - 1] = 0;
  a.session.SetPassword(ms.password);
  // Read after SetPassword: a non-zero roomHash means a password is now set, and zero means the
  // room is open. That choice selects both the chat notice and the toast.
  const bool locked = a.session.roomHash != 0;
  a.session.HostSysChat(a.world, locked ? "Oda şifresi değiştirildi." : "Oda şifresi kaldırıldı.");
  // The public list shows the lock: a published room is offered again with it. A refusal
  // (no address any more) is what the player needs to read; otherwise the password's line.
  if (g_cloud.published) {
    const std::string line = PublishRoom(a);
    if (line != kRoomMsgPublished && line != kRoomMsgPublishedRelay) return;
  }
  ShowToast(a, locked ? "Şifre uygulandı" : "Şifre kaldırıldı", 4);
}

// Main menu, drawn once per frame. It holds the logo, seven menu buttons, the account button, the
// player card, the gun showcase, statistics, rotating tips and a footer.
void DrawMenu(App& a, int w, int h, float S) {
  MenuState& ms = Menu();
  Profile& p = a.store.prof;
  // The slide offset, scaled per element further down, so the parts arrive one after another.
  const float o = UiSlide(90 * S);
  // Logo.
  Txt("KEST", 64 * S - o, 102 * S, 66 * S, kAccent);
  // "RUNE" starts where the measured width of "KEST" ends, plus a 10*S gap, so the two halves join
  // at any scale.
  Txt("RUNE", 64 * S - o + TxtW("KEST", 66 * S) + 10 * S, 102 * S, 66 * S, kWhite);
  Txt("Takım Savaşı  •  Battle Royale  •  Online", 68 * S - o, 180 * S, 18 * S, kGrey);

  // The number of held cases changes the hub button's label and primary highlight, and it also
  // decides which hub tab that button opens.
  const int cases = CasesHeld(p);
  char hubLabel[64];
  if (cases > 0) std::snprintf(hubLabel, sizeof hubLabel, "Envanter, Pazar  (%d kasa)", cases);
  else std::snprintf(hubLabel, sizeof hubLabel, "Envanter, Silah, Pazar");
  // The label order must match the case numbers in the switch below. Index 4 is the hub button,
  // and the last index quits.
  const char* labels[7] = {"Hızlı Maç (Botlar)", "Oda Kur (LAN / İnternet)", "LAN'a Katıl",
                           "Online Odalar",      hubLabel,                    "Ayarlar",
                           "Çıkış"};
  for (int i = 0; i < 7; i++) {
    // Button i slides in with offset (120 + 40*i)*S, so lower buttons arrive later, and the rows
    // are 58*S apart.
    const Rectangle r{64 * S - UiSlide((120 + 40.0f * i) * S), 232 * S + 58 * S * i, 360 * S, 48 * S};
    const bool primary = i == 0 || (i == 4 && cases > 0);
    if (!Button(r, labels[i], true, primary)) continue;
    switch (i) {
      case 0: ms.hosting = false; Go(a, kScreenSetup); break;
      case 1: ms.hosting = true; Go(a, kScreenSetup); break;
      case 2: Go(a, kScreenLan); break;
      // The online list needs an account. A signed-in player gets the board loaded before the
      // switch; anyone else is sent to the account screen with a toast.
      case 3:
        if (g_cloud.loggedIn) {
          g_cloud.LoadBoard();
          Go(a, kScreenOnline);
        } else {
          Go(a, kScreenAccount);
          ShowToast(a, "Online oynamak için giriş yap", 4);
        }
        break;
      // With cases held, the hub opens on tab 3, otherwise on tab 0.
      case 4: HubOpenTab(cases > 0 ? 3 : 0); Go(a, kScreenHub); break;
      case 5: Go(a, kScreenSettings); break;
      // Only index 6 reaches the default case, which quits.
      default: a.quit = true; break;
    }
  }

  // Account button.
  if (Button(R(w - 226 * S, 24 * S + 0.3f * o, 202 * S, 38 * S),
             g_cloud.loggedIn ? "Hesaptan çık" : "Giriş / Kayıt", true, false)) {
    // Signing out first writes a changed profile to the account's file. It then drops the token
    // from the saved settings, points the store at the guest file, resets the profile and loads
    // the guest data into it.
    if (g_cloud.loggedIn) {
      if (a.store.dirty) SaveProf(a.store);
      g_cloud.Logout();
      a.settings.tok.clear();
      SaveSettings(a.settings);
      // The guest's own file comes back, not the account's.
      a.store.path = ProfPath(false, "");
      NewProfile(a.store.prof);
      LoadProf(a.store);
      ShowToast(a, "Hesaptan çıkıldı", 4);
    } else {
      Go(a, kScreenAccount);
    }
  }

  // Player card.
  const int level = LevelFromXp(p.xp);
  // LevelFromXp is called a second time for the progress within the current level. need starts at
  // 1, and the need > 0 check below still guards the division.
  int into = 0, need = 1;
  LevelFromXp(p.xp, &into, &need);
  const Color rank = Rgba(RankColor(level));
  const Rectangle card{64 * S - o, 20 * S, 330 * S, 62 * S};
  Panel(card, Color{18, 20, 24, 235});
  DrawRectangleRounded(R(card.x + 8 * S, card.y + 9 * S, 44 * S, 44 * S), 0.3f, 6, rank);
  char line[96];
  std::snprintf(line, sizeof line, "%d", level);
  TxtC(line, card.x + 30 * S, card.y + 9 * S + 7 * S, 26 * S, Color{10, 12, 16, 255});
  // The account's user name is shown when signed in with a non-empty name; otherwise the local
  // player name is shown.
  const std::string who = g_cloud.loggedIn && !g_cloud.user.empty() ? g_cloud.user : a.settings.name;
  Txt(who.c_str(), card.x + 64 * S, card.y + 7 * S, 20 * S, kWhite);
  std::snprintf(line, sizeof line, "%s  •  %u jeton", RankName(level), p.coins);
  Txt(line, card.x + 64 * S, card.y + 31 * S, 14 * S, rank);
  // The bar is full at the maximum level, otherwise into/need clamped to 0..1, and 0 when need is
  // not positive. For example, 150 of 600 gives 0.25.
  const float progress = level >= kMaxLevel ? 1.0f : need > 0 ? std::clamp(into / static_cast<float>(need), 0.0f, 1.0f) : 0.0f;
  ProgressBar(R(card.x + 64 * S, card.y + 51 * S, 252 * S, 5 * S), progress, rank);

  // Gun showcase.
  const float m = std::min(0.36f * w, 440 * S);
  // The showcase is 36% of the window width, at most 440*S, anchored to the right edge, and it
  // slides in from the right.
  const Rectangle show{w - m - 56 * S + UiSlide(140 * S), 120 * S, m, 290 * S};
  DrawShadowRect(show, 0.05f, 10, 80);
  // The equipped gun of slot 1 is shown. An index past kGunCount, or a gun whose slot is not 1,
  // falls back to gun 1.
  int gun = p.equippedGun[1];
  if (gun >= kGunCount || kGuns[gun].slot != 1) gun = 1;
  // A skin index past kSkinCount falls back to skin 1.
  int skin = p.equippedSkin[1];
  if (skin >= kSkinCount) skin = 1;
  DrawGunPreview3D(R(show.x + 2, show.y + 2, show.width - 4, show.height - 4), gun, skin, UiClock(), 1);
  DrawRectangleRoundedLinesEx(show, 0.05f, 6, 1.5f, Color{255, 255, 255, 50});
  const float bottom = show.y + show.height;
  // Darkens the bottom 62*S of the preview, from clear to alpha 190, so the name and skin lines
  // are readable over the 3D model.
  Gradient(R(show.x, bottom - 62 * S, show.width, 62 * S), Color{0, 0, 0, 0}, Color{0, 0, 0, 190});
  Txt(kGuns[gun].name, show.x + 16 * S, bottom - 50 * S, 24 * S, kWhite);
  std::snprintf(line, sizeof line, "%s  •  %s", kSkins[skin].name, RarityName(kSkins[skin].rarity));
  Txt(line, show.x + 16 * S, bottom - 24 * S, 15 * S, Rgba(RarityColor(kSkins[skin].rarity)));
  // "Değiştir" opens the hub on tab 2.
  if (Button(R(show.x + show.width - 150 * S, bottom - 46 * S, 134 * S, 34 * S), "Değiştir", true, false)) {
    HubOpenTab(2);
    Go(a, kScreenHub);
  }

  // Statistics.
  const Rectangle st{show.x, bottom + 16 * S, m, 120 * S};
  Panel(st, Color{18, 20, 24, 235});
  // With no deaths the ratio is simply the kill count. Otherwise it is rounded to two decimals: 7
  // kills and 3 deaths give round(233.33)/100 = 2.33.
  const float kd = p.deaths == 0 ? static_cast<float>(p.kills) : std::round(100.0f * p.kills / p.deaths) / 100;
  char vals[4][24];
  std::snprintf(vals[0], sizeof vals[0], "%u", p.kills);
  std::snprintf(vals[1], sizeof vals[1], "%u", p.matches);
  std::snprintf(vals[2], sizeof vals[2], "%u", p.wins);
  std::snprintf(vals[3], sizeof vals[3], "%.2f", kd);
  const char* names[4] = {"Öldürme", "Maç", "Galibiyet", "K/D"};
  for (int k = 0; k < 4; k++) {
    // The four values are centred at 1/8, 3/8, 5/8 and 7/8 of the panel width.
    const float cx = st.x + (0.125f + 0.25f * k) * m;
    TxtC(vals[k], cx, st.y + 22 * S, 30 * S, kWhite);
    TxtC(names[k], cx, st.y + 62 * S, 14 * S, kGrey);
  }
  std::snprintf(line, sizeof line, "En iyi seri: %d", p.bestStreak);
  TxtC(line, st.x + m / 2, st.y + 92 * S, 14 * S, kAccent);

  // Tips, fading in and out every six seconds.
  static const char* const kTips[6] = {
      "Battle Royale: uçaktan SPACE ile atla, E ile silah topla, jip ve motosiklete bin.",
      "Ctrl ile eğil, Shift ile koş. F tuşu silahı inceler.",
      "Oda sahibi oyuncuları atabilir, şifre koyabilir ve sohbeti yönetebilir.",
      "Router'ın UPnP desteği varsa port otomatik açılır; olmazsa kendi rol sunucunu kurabilirsin.",
      "T ile herkese, Y ile takıma yaz. TAB skor tablosu, M harita (BR).",
      "Kasalardan çıkan skinler silahı gerçek 3B modelde değiştirir."};
  const float clock = UiClock();
  // The tip changes every 6 seconds and cycles through all six.
  const int tip = static_cast<int>(clock / 6) % 6;
  // d is the distance in seconds to the nearest multiple of 6. The alpha of 255*min(1, 1.5*d)
  // fades the text out and back in over 2/3 s around each switch. For example, clock 12.2 gives
  // tip 2, d 0.2 and alpha 76.
  const float d = std::fabs(clock - 6 * std::round(clock / 6));
  TxtC(kTips[tip], w / 2.0f, h - 44 * S, 16 * S,
       Color{190, 198, 212, static_cast<uint8_t>(255 * std::min(1.0f, 1.5f * d))});

  // Footer.
  if (g_cloud.loggedIn) std::snprintf(line, sizeof line, "Hesap: %s (çevrimiçi)", g_cloud.user.c_str());
  else std::snprintf(line, sizeof line, "Çevrimdışı oyuncu: %s", a.settings.name.c_str());
  // Right-aligned status line: the account name when signed in, otherwise the offline player name.
  TxtR(line, w - 24 * S, h - 22 * S, 13 * S, Color{120, 128, 140, 255});
}

// ---- Match setup ----------------------------------------------------------------------------

void DrawSetup(App& a, int w, int h, float S) {
  // Match setup for a quick bot match or a hosted room; MenuState.hosting selects which. The
  // choices are written straight into a.settings.setup and a.settings.map.
  MenuState& ms = Menu();
  GameConfig& cfg = a.settings.setup;
  int& mapChoice = a.settings.map;
  // Stored settings are repaired before drawing. An unknown mode becomes 0, and a map the mode
  // does not allow becomes the island for BR or random for the other modes.
  if (cfg.mode < 0 || cfg.mode >= kModeCount) cfg.mode = 0;
  if (!SetupMapEnabled(cfg.mode, mapChoice)) mapChoice = cfg.mode == kModeBr ? kMapIsland : kMapRandom;
  const bool br = cfg.mode == kModeBr;
  if (ms.hosting) Heading(S, "Oda Kur", "LAN ve internette arkadaşlarınla oyna");
  else Heading(S, "Hızlı Maç", "Botlara karşı çevrimdışı oyna");

  const Rectangle panel{56 * S + UiSlide(60 * S), 110 * S, w - 112 * S, h - 200 * S};
  Panel(panel, Color{14, 18, 26, 235});
  const float mx = panel.x + 20 * S, mw = 330 * S;
  const float gx = mx + mw + 24 * S, gw = panel.x + panel.width - 20 * S - gx;
  Txt("OYUN MODU", mx, 124 * S, 14 * S, kAccent);
  Txt("HARİTA", gx, 124 * S, 14 * S, kAccent);

  // Modes.
  const float c = std::min(84 * S, (panel.height - 60 * S) / 4 - 8 * S);
  for (int i = 0; i < kModeCount; i++) {
    const Color col = i == kModeBr ? Color{90, 200, 255, 255} : kAccent;
    if (Card(R(mx, 150 * S + (c + 8 * S) * i, mw, c), kModeNames[i], kModeDesc[i], cfg.mode == i, col))
      SetupChooseMode(cfg, mapChoice, i);
  }

  // Maps.
  const float e = (gw - 32 * S) / 5;
  for (int i = 0; i < kMapChoices; i++) {
    // Column is i%5 and row is i/5, with rows 82*S apart. For example, i=7 lands in column 2 of
    // row 1.
    const Rectangle r{gx + (e + 8 * S) * (i % 5), 150 * S + (74 * S + 8 * S) * (i / 5), e, 74 * S};
    const bool on = SetupMapEnabled(cfg.mode, i);
    const Color col = on ? kMapCol[i] : Color{70, 74, 82, 255};
    // Maps the mode does not allow are drawn as plain frames with no Card, so they cannot be
    // clicked.
    if (on) {
      if (Card(r, "", "", mapChoice == i, col)) mapChoice = i;
    } else {
      DrawRectangleRounded(r, 0.12f, 6, Color{30, 33, 40, 230});
      DrawRectangleRoundedLinesEx(r, 0.12f, 6, 1, col);
    }
    Gradient(R(r.x + 4 * S, r.y + 6 * S, r.width - 8 * S, r.height * 0.62f - 6 * S),
             WithAlpha(col, on ? 150 : 40), WithAlpha(col, 20));
    TxtC(kMapNames[i], r.x + r.width / 2, r.y + r.height - 26 * S, 14 * S,
         on ? kWhite : Color{110, 114, 124, 255});
    // The size tag appears only on cards wider than 90*S and never on the random choice. Indices
    // up to 3 are tagged as small, the rest as big.
    if (e > 90 * S && i < kMapRandom)
      TxtC(i <= 3 ? "Küçük" : "BÜYÜK", r.x + r.width / 2, r.y + 6 * S, 11 * S, Color{255, 255, 255, 190});
  }

  // Options.
  const float cw = (gw - 20 * S) / 2, lx = gx, rx = gx + cw + 20 * S;
  // The options start below the two rows of map cards.
  float y = 150 * S + 2 * (74 * S + 8 * S) + 14 * S;
  // The slider's meaning depends on the mode: players per team for mode 0, half the total for BR,
  // and half the opponents otherwise.
  const char* sizeLabel = cfg.mode == 0 ? "Takım başına oyuncu"
                          : br          ? "Toplam oyuncu (bot dahil) / 2"
                                        : "Toplam rakip / 2";
  // The slider runs 1..16 in BR and 1..8 otherwise, rounded to a whole player count.
  cfg.teamSize = static_cast<int>(std::lround(
      Slider(R(lx, y, cw, 46 * S), sizeLabel, static_cast<float>(cfg.teamSize), 1, br ? 16.0f : 8.0f, "%.0f")));
  // A kill limit is set only for modes 0 and 1. The other modes show their win condition instead,
  // and cfg.killLimit keeps its value.
  if (cfg.mode <= 1) {
    cfg.killLimit = SetupKillLimit(Slider(R(rx, y, cw, 46 * S), "Hedef skor",
                                          static_cast<float>(cfg.killLimit), 10, 100, "%.0f"));
  } else {
    Txt(cfg.mode == 2 ? "13 silahlık merdiveni ilk bitiren kazanır" : "Son hayatta kalan kazanır", rx,
        y + 16 * S, 15 * S, kAccent);
  }
  y += 56 * S;
  // BR has no time limit slider. The limit is stored in seconds but edited in minutes.
  if (!br)
    cfg.timeLimit = SetupTimeLimit(Slider(R(lx, y, cw, 46 * S), "Maç süresi (dk)",
                                          cfg.timeLimit / 60.0f, 2, 20, "%.0f"));
  static const char* const kSkill[3] = {"Kolay", "Orta", "Zor"};
  Txt("Bot zorluğu", rx, y, 14 * S, kGrey);
  // The stored skill is clamped into 0..2 before it is handed to the control.
  cfg.botSkill = Segmented(R(rx, y + 16 * S, cw, 30 * S), kSkill, 3, std::clamp(cfg.botSkill, 0, 2));
  y += 62 * S;
  // A team choice is only offered in mode 0.
  if (cfg.mode == 0) {
    static const char* const kTeams[3] = {"Turuncu", "Mavi", "Otomatik"};
    Txt("Takımın", lx, y, 14 * S, kGrey);
    a.teamChoice = Segmented(R(lx, y + 16 * S, cw, 30 * S), kTeams, 3, std::clamp(a.teamChoice, 0, 2));
  }
  // Only a hosted room gets a name and a password. Publishing can only be turned on while signed
  // in.
  if (ms.hosting) {
    Txt("Oda adı", rx, y, 14 * S, kGrey);
    TextBox(R(rx, y + 16 * S, cw, 30 * S), cfg.roomName, sizeof cfg.roomName, ms.roomFocus, "Oda adı", false);
    y += 62 * S;
    Txt("Oda şifresi (boş = şifresiz)", lx, y, 14 * S, kGrey);
    // Masked: the password is never shown, and it stays in memory only.
    TextBox(R(lx, y + 16 * S, cw, 30 * S), ms.password, sizeof ms.password, ms.passFocus, "şifre", true);
    if (g_cloud.loggedIn) Toggle(R(rx, y + 16 * S, cw, 30 * S), "İnternette yayınla", ms.publish);
    else Txt("İnternet için giriş yap", rx, y + 22 * S, 14 * S, Color{140, 146, 156, 255});
  } else {
    TxtR("Bot maçı: internet gerekmez", panel.x + panel.width - 20 * S, panel.y + panel.height - 28 * S,
         14 * S, Color{130, 138, 150, 255});
  }

  // Buttons.
  const float by = panel.y + panel.height + 18 * S;
  // The setup lives in the settings, so going back saves them.
  if (Button(R(panel.x, by, 200 * S, 50 * S), "Geri", true, false)) {
    SaveSettings(a.settings);
    Go(a, kScreenMenu);
  }
  // MenuStartMatch reports its own failures; its return value is not used here.
  if (Button(R(panel.x + panel.width - 280 * S, by, 280 * S, 50 * S),
             ms.hosting ? "Odayı Aç ve Başla" : "Başlat", true, true)) {
    MenuStartMatch(a);
  }
}

// ---- Settings -------------------------------------------------------------------------------

void DrawSettings(App& a, int w, float S) {
  // Settings screen with four tabs. Most changes go straight into a.settings, and the bottom
  // button finishes, saves and returns to the menu.
  MenuState& ms = Menu();
  Settings& s = a.settings;
  Heading(S, "Ayarlar", "");
  const float x = (w - 640 * S) / 2;
  static const char* const kTabs[4] = {"Oyun", "Grafik", "Ses", "Ağ ve Tuşlar"};
  ms.settingsTab = Segmented(R(x, 124 * S + UiSlide(40 * S), 640 * S, 38 * S), kTabs, 4, ms.settingsTab);
  const Rectangle panel{x - 20 * S, 180 * S + UiSlide(40 * S), 680 * S, 400 * S};
  Panel(panel, Color{14, 18, 26, 240});
  float y = panel.y + 24 * S;
  switch (ms.settingsTab) {
    case 0: {
      // A 16-byte edit buffer: a longer name is shown cut to 15 characters. s.name is only
      // replaced when TextBox reports an edit, so an untouched long name stays whole.
      char name[16];
      ToBuf(name, sizeof name, s.name);
      Txt("Oyuncu adı", x, y, 15 * S, kGrey);
      if (TextBox(R(x, y + 20 * S, 640 * S, 34 * S), name, sizeof name, ms.nameFocus, "Oyuncu", false))
        s.name = name;
      y += 70 * S;
      s.sens = Slider(R(x, y, 640 * S, 46 * S), "Fare hassasiyeti", s.sens, 0.2f, 5, "%.2f");
      y += 52 * S;
      s.fov = Slider(R(x, y, 640 * S, 46 * S), "Görüş açısı (FOV)", s.fov, 70, 110, "%.0f");
      y += 56 * S;
      Txt("Nişangâh", x, y + 20 * S, 15 * S, kGrey);
      s.cross = Segmented(R(x + 110 * S, y + 16 * S, 640 * S - 310 * S, 30 * S), kCross, 3, std::clamp(s.cross, 0, 2));
      s.crossScale = Slider(R(x + 450 * S, y, 190 * S, 46 * S), "Boyut", s.crossScale, 0.5f, 2, "%.1f");
      y += 52 * S;
      // The toggles work on local bools mirrored into the int settings. The window is switched
      // only when the wanted state differs from the window's actual state.
      bool full = s.fullscreen != 0, fps = s.fps != 0;
      if (Toggle(R(x, y + 10 * S, 300 * S, 30 * S), "Tam ekran", full)) {
        s.fullscreen = full ? 1 : 0;
        if (full != IsWindowFullscreen()) ToggleBorderlessWindowed();
      }
      if (Toggle(R(x + 340 * S, y + 10 * S, 300 * S, 30 * S), "FPS göster", fps)) s.fps = fps ? 1 : 0;
      break;
    }
    case 1: {
      static const char* const kDesc[4] = {
          "Düşük: gölge yok, basit gökyüzü, kısa görüş mesafesi. En yüksek FPS.",
          "Orta: 1024 gölge haritası, hafif bulutlar, dinamik ışıklar.",
          "Yüksek: 2048 gölge, su yansıması, bulut + yıldız, uzun görüş.",
          "Ultra: 4096 keskin gölge, tüm efektler, en uzun görüş mesafesi."};
      Txt("Görüntü kalitesi", x, y, 15 * S, kGrey);
      // A quality change is applied to the renderer once, in the frame it happens. Because q is
      // already clamped, s.quality indexes kDesc within 0..3 afterwards.
      const int q = Segmented(R(x, y + 20 * S, 640 * S, 34 * S), kQuality, 4, std::clamp(s.quality, 0, 3));
      if (q != s.quality) {
        s.quality = q;
        RenderSetQuality(q);
      }
      Txt(kDesc[s.quality], x, y + 70 * S, 15 * S, kBody);
      Txt("Yüzeyler PNG doku değil, 3B model + prosedürel malzeme (beton, tuğla, ahşap, metal...) ile çizilir.",
          x, y + 110 * S, 14 * S, kGrey);
      Txt("Silah skinleri modelin üstüne desen olarak uygulanır (karbon, alev, galaksi, mermer...).", x,
          y + 134 * S, 14 * S, kGrey);
      break;
    }
    case 2: {
      // The master volume is only pushed to the audio code when the slider actually moved.
      const float v = Slider(R(x, y, 640 * S, 46 * S), "Ana ses seviyesi", s.volume, 0, 1, "%.2f");
      if (v != s.volume) {
        s.volume = v;
        SfxSetMaster(v);
      }
      break;
    }
    default: {
      // The relay address uses a 48-byte edit buffer, with the same truncation rule as the player
      // name.
      char relay[48];
      ToBuf(relay, sizeof relay, s.relay);
      Txt("Rol sunucusu (CGNAT / simetrik NAT için, isteğe bağlı)  ip:port", x, y, 15 * S, kGrey);
      if (TextBox(R(x, y + 20 * S, 640 * S, 34 * S), relay, sizeof relay, ms.relayFocus,
                  "örn. 203.0.113.5:27099", false))
        s.relay = relay;
      const Color note{140, 148, 160, 255};
      Txt("tools/relay_server.js dosyasını ucuz bir sunucuda 'node relay_server.js 27099' ile çalıştır.", x,
          y + 64 * S, 13 * S, note);
      Txt("Oda sahibi ve oyuncular aynı adresi kullanır; doğrudan bağlantı olmazsa trafik oradan geçer.", x,
          y + 84 * S, 13 * S, note);
      static const char* const kKeys[12] = {
          "WASD  yürü",        "Shift  koş",        "Ctrl / C  eğil",     "Boşluk  zıpla / uçaktan atla",
          "R  şarjör değiştir", "F  silahı incele",  "E  al / araca bin",  "H  iyileş",
          "G  silahı bırak",    "T / Y  sohbet / takım", "TAB  skor",    "M  harita (BR)"};
      // The twelve key hints are laid out in two columns of six rows: column i%2 and row i/2.
      for (int i = 0; i < 12; i++)
        Txt(kKeys[i], x + (i % 2) * 320 * S, y + 120 * S + (i / 2) * 22 * S, 14 * S, kBody);
      break;
    }
  }
  // A blank name is replaced before saving, so it never reaches the settings file.
  if (Button(R(x, panel.y + panel.height + 16 * S, 640 * S, 48 * S), "Kaydet ve Geri", true, true)) {
    SettingsFinish(s);
    SaveSettings(s);
    Go(a, kScreenMenu);
  }
}

// Placeholder for the LAN, online and account screens, with only a heading and a Back button. Any
// screen other than LAN or online gets the account title.
void DrawMissingScreen(App& a, int w, int h, float S) {
  (void)w;
  const char* title = a.screen == kScreenLan ? "LAN'a Katıl" : a.screen == kScreenOnline ? "Online Odalar" : "Giriş / Kayıt";
  Heading(S, title, "");
  if (Button(R(56 * S, h - 90 * S, 200 * S, 50 * S), "Geri", true, false)) Go(a, kScreenMenu);
}

// ---- Pause ----------------------------------------------------------------------------------

namespace {

// Leaves the pause overlay and flags the cursor and mouse state for the game loop.
void Resume(App& a) {
  TraceLog(LOG_INFO, "Kestrune: devam");
  a.m.paused = false;
  a.m.wantCursor = true;
  a.m.ignoreMouse = true;
}

// The host broadcasts under its own player id, and a joined client sends to the host. A local
// match, or a host without a valid local player, only adds the line to its own chat, under the
// settings name and team -1 when there is no player.
void SendChatLine(App& a, const std::string& text) {
  World& w = a.world;
  const Player* me = w.localId >= 0 && w.localId < kMaxPlayers ? &w.players[w.localId] : nullptr;
  if (a.net == 1 && me) a.session.BroadcastChat(w, me->id, text, false);
  else if (a.net == 2) a.session.SendChat(w, text, false);
  else a.session.PushChat(me ? me->name : a.settings.name, text, me ? me->team : -1, false);
}

void PauseGameTab(App& a, float x0, float y, float width, float S) {
  const float bx = x0 + (width - 380 * S) / 2;
  if (Button(R(bx, y, 380 * S, 48 * S), "Devam", true, true)) Resume(a);
  y += 58 * S;
  // Settings opens pause tab 3 instead of leaving the match.
  if (Button(R(bx, y, 380 * S, 48 * S), "Ayarlar", true, false)) Menu().pauseTab = 3;
  y += 58 * S;
  const float cx = x0 + width / 2;
  char line[160];
  if (a.net == 1) {
    std::snprintf(line, sizeof line, "Bağlı oyuncu: %d   •   Port %d", static_cast<int>(a.session.peers.size()),
                  a.session.hostSock.LocalPort());
    TxtC(line, cx, y, 16 * S, kGreen);
    const NatStatus n = NatMapGet();
    const char* nat = nullptr;
    std::string mapped;
    // The external IPv4 address is printed high byte first, so 0xC0A80001 prints as 192.168.0.1.
    if (n.state == kNatMapped) {
      char ip[24];
      std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", n.extIp >> 24, (n.extIp >> 16) & 255, (n.extIp >> 8) & 255,
                    n.extIp & 255);
      // The method is named in the mapping's own status line; the detail is for errors.
      const char* how = n.message.find("NAT-PMP") != std::string::npos ? "NAT-PMP"
                        : n.message.find("UPnP") != std::string::npos  ? "UPnP"
                                                                       : "";
      std::snprintf(line, sizeof line, "Ağ: port otomatik açıldı (%s)  %s:%d", how, ip, n.extPort);
      nat = line;
    } else if (n.state == kNatWorking) {
      nat = "Ağ: router'da port açılıyor (UPnP / NAT-PMP)...";
    } else if (n.state == kNatFailed) {
      nat = "Ağ: router otomatik port açmadı - STUN / NAT delme / rol sunucusu kullanılacak";
    } else {
      nat = "Ağ: hazır";
    }
    if (nat) TxtC(nat, cx, y + 24 * S, 13 * S, kGrey);
    y += 48 * S;
    // A signed-in host sees either that the room is published or a button to publish it.
    if (g_cloud.loggedIn) {
      if (g_cloud.published) {
        TxtC("Oda internette yayında", cx, y + 8 * S, 16 * S, Color{120, 200, 255, 255});
        y += 40 * S;
      } else {
        if (Button(R(bx, y, 380 * S, 48 * S), "İnternette yayınla", true, false)) PublishRoom(a);
        y += 58 * S;
      }
    }
  } else if (a.net == 2) {
    // The ping is rounded to the nearest millisecond, with a note when traffic goes through the
    // relay.
    std::snprintf(line, sizeof line, "Gecikme: %d ms%s", static_cast<int>(a.session.myPing + 0.5f), a.session.viaRelay ? "   (rol sunucusu)" : "");
    TxtC(line, cx, y, 16 * S, kGreen);
    y += 32 * S;
  } else {
    // A local match can be opened to others from the pause menu.
    if (Button(R(bx, y, 380 * S, 48 * S), "Odayı LAN / internete aç", true, false)) MenuShareRoom(a);
    y += 58 * S;
  }
  // Leaving saves the settings and sets a.m.leave. The label changes when there is a room to
  // leave.
  if (Button(R(bx, y, 380 * S, 48 * S), a.net != 0 ? "Odadan Ayrıl" : "Ana Menüye Dön", true, false)) {
    SaveSettings(a.settings);
    a.m.leave = true;
  }
}

// The room's owner among the players: this player when hosting, the host's own player when
// joined (none for a dedicated host); -1 in a local match.
int HostPlayerId(const App& a) {
  // Hosting uses this player's id and joined play uses the host's id. Any other case stays -1.
  int id = -1;
  if (a.net == 1) id = a.world.localId;
  else if (a.net == 2) id = a.session.hostId;
  if (id < 0 || id >= kMaxPlayers) return -1;
  const Player& p = a.world.players[id];
  // A bot or an empty slot is not an owner.
  return p.active && !p.bot ? id : -1;
}

// Scoreboard pause tab: name, level, kills/deaths and ping. Kick and ban buttons appear only for
// the host.
void PausePlayersTab(App& a, float x0, float y, float width, float S) {
  World& w = a.world;
  const float right = x0 + width;
  Txt("OYUNCU", x0, y, 13 * S, kGrey);
  TxtR("SV", right - 330 * S, y, 13 * S, kGrey);
  TxtR("Ö / Ol", right - 250 * S, y, 13 * S, kGrey);
  TxtR("MS", right - 170 * S, y, 13 * S, kGrey);
  y += 24 * S;
  int row = 0;
  char line[64];
  // At most 11 rows are drawn. Inactive slots are skipped without using a row.
  for (int i = 0; i < kMaxPlayers && row < 11; i++) {
    const Player& p = w.players[i];
    if (!p.active) continue;
    const float ry = y + row * 30 * S;
    // Every second row gets a faint stripe.
    if (row % 2 == 1) DrawRectangleRounded(R(x0 - 6 * S, ry - 3 * S, width + 12 * S, 28 * S), 0.2f, 4, Color{255, 255, 255, 10});
    const bool me = i == w.localId;
    std::snprintf(line, sizeof line, "%s%s", p.name, p.bot ? "  (bot)" : me ? "  (sen)" : "");
    // Team colours are used only in mode 0, where team&1 picks one of the two.
    const Color col = w.cfg.mode == 0 ? kTeamCol[p.team & 1] : Color{225, 228, 235, 255};
    Txt(line, x0, ry, 16 * S, col);
    if (i == HostPlayerId(a)) Txt("[sahip]", x0 + TxtW(line, 16 * S) + 8 * S, ry + 3 * S, 12 * S, kAccent);
    std::snprintf(line, sizeof line, "%d", p.level);
    TxtR(line, right - 330 * S, ry, 16 * S, kWhite);
    std::snprintf(line, sizeof line, "%d / %d", p.kills, p.deaths);
    TxtR(line, right - 250 * S, ry, 16 * S, kWhite);
    if (!p.bot) {
      // The own row shows the measured ping when joined and 0 otherwise. Other rows show the ping
      // stored on the player.
      std::snprintf(line, sizeof line, "%d", me ? (a.net == 2 ? static_cast<int>(a.session.myPing + 0.5f) : 0) : p.ping);
      TxtR(line, right - 170 * S, ry, 16 * S, kGreen);
    }
    // Only the host gets the buttons, and only on rows of connected peers: never its own row and
    // never a bot.
    if (a.net == 1 && !me && !p.bot && a.session.IsPeerPid(i)) {
      const std::string name = p.name;
      // The ban button is evaluated only when the kick did not succeed, so at most one action
      // happens per row per frame.
      if (Button(R(right - 150 * S, ry - 2 * S, 70 * S, 26 * S), "At", true, false) &&
          a.session.HostKick(w, i, false))
        ShowToast(a, name + " odadan atıldı", 4);
      else if (Button(R(right - 74 * S, ry - 2 * S, 74 * S, 26 * S), "Yasakla", true, false) &&
               a.session.HostKick(w, i, true))
        ShowToast(a, name + " yasaklandı", 4);
    }
    row++;
  }
  // A client is told that only the room's owner can remove players. The note sits below the space
  // for 11 rows.
  if (a.net == 2)
    TxtC("Oyuncuları yalnızca oda sahibi atabilir", x0 + width / 2, y + 11 * 30 * S + 6 * S, 14 * S, kGrey);
}

// "Room and chat" pause tab: chat history, a chat input and the room password controls.
void PauseRoomTab(App& a, float x0, float y, float width, float S) {
  MenuState& ms = Menu();
  const Rectangle box{x0, y, width, 230 * S};
  DrawRectangleRounded(box, 0.04f, 6, Color{6, 8, 14, 220});
  // The scissor clips chat lines to the box.
  BeginScissorMode(static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                   static_cast<int>(box.height));
  // Walks the chat from the newest entry, drawing upward 22*S at a time until the top of the box.
  // The newest line therefore sits at the bottom.
  float ly = box.y + box.height - 30 * S;
  for (auto it = a.session.chat.rbegin(); it != a.session.chat.rend() && ly > box.y; ++it, ly -= 22 * S) {
    // A line with no name is a system message and is drawn in yellow without a prefix.
    if (it->name.empty()) {
      Txt(it->text.c_str(), box.x + 12 * S, ly, 15 * S, Color{255, 220, 120, 255});
    } else {
      const std::string l = std::string(it->teamOnly ? "[Takım] " : "") + it->name + ": " + it->text;
      Txt(l.c_str(), box.x + 12 * S, ly, 15 * S, Color{225, 228, 235, 255});
    }
  }
  EndScissorMode();
  y += 230 * S + 12 * S;
  TextBox(R(x0, y, width - 150 * S, 34 * S), ms.chat, sizeof ms.chat, ms.chatFocus, "mesaj yaz ve Enter'a bas", false);
  const bool send = Button(R(x0 + width - 140 * S, y, 140 * S, 34 * S), "Gönder", true, true) ||
                    (ms.chatFocus && IsKeyPressed(KEY_ENTER));
  // The Send button or Enter while the box has focus sends the line. An empty line is not sent,
  // and the buffer is cleared after sending.
  if (send && ms.chat[0]) {
    SendChatLine(a, ms.chat);
    ms.chat[0] = 0;
  }
  y += 48 * S;
  // A joined player only sees whether the room is locked; the password controls below are for the
  // host.
  if (a.net == 2) {
    TxtC(a.session.roomLocked ? "Bu oda şifreli" : "Bu oda herkese açık", x0 + width / 2, y + 8 * S, 15 * S, kGrey);
    return;
  }
  Txt("Oda şifresi", x0, y + 8 * S, 15 * S, kGrey);
  TextBox(R(x0 + 120 * S, y, 260 * S, 34 * S), ms.pausePassword, sizeof ms.pausePassword, ms.pausePassFocus,
          "boş = şifresiz", true);
  // Apply is enabled only while hosting. In a local match the hint asks to share the room first.
  if (Button(R(x0 + 392 * S, y, 120 * S, 34 * S), "Uygula", a.net == 1, false)) MenuApplyPassword(a);
  if (a.net == 1) {
    // The lock state comes from roomHash, non-zero meaning a password is set.
    if (a.session.roomHash != 0) TxtR("Oda kilitli", x0 + width, y + 8 * S, 15 * S, Color{255, 190, 90, 255});
    else TxtR("Oda herkese açık", x0 + width, y + 8 * S, 15 * S, kGreen);
  } else {
    TxtR("(Önce odayı paylaş)", x0 + width, y + 8 * S, 15 * S, kGrey);
  }
}

// Pause settings tab, a short form of the main settings screen that applies its changes at once.
void PauseSettingsTab(App& a, float x0, float y, float width, float S) {
  Settings& s = a.settings;
  const Settings before = s;
  s.sens = Slider(R(x0, y, width, 46 * S), "Fare hassasiyeti", s.sens, 0.2f, 5, "%.2f");
  y += 54 * S;
  s.fov = Slider(R(x0, y, width, 46 * S), "Görüş açısı (FOV)", s.fov, 70, 110, "%.0f");
  y += 54 * S;
  const float v = Slider(R(x0, y, width, 46 * S), "Ses seviyesi", s.volume, 0, 1, "%.2f");
  if (v != s.volume) {
    s.volume = v;
    SfxSetMaster(v);
  }
  y += 58 * S;
  Txt("Kalite", x0, y + 6 * S, 15 * S, kGrey);
  // As on the settings screen, quality is clamped and pushed to the renderer only when it changes.
  const int q = Segmented(R(x0 + 110 * S, y, width - 110 * S, 30 * S), kQuality, 4, std::clamp(s.quality, 0, 3));
  if (q != s.quality) {
    s.quality = q;
    RenderSetQuality(q);
  }
  y += 44 * S;
  Txt("Nişangâh", x0, y + 6 * S, 15 * S, kGrey);
  s.cross = Segmented(R(x0 + 110 * S, y, width - 330 * S, 30 * S), kCross, 3, std::clamp(s.cross, 0, 2));
  s.crossScale = Slider(R(x0 + width - 200 * S, y - 14 * S, 200 * S, 46 * S), "Boyut", s.crossScale, 0.5f, 2, "%.1f");
  // The crosshair choices are copied to the HUD every frame, so a change shows in the running
  // match at once.
  a.hud.crossStyle = s.cross;
  a.hud.crossSize = s.crossScale;
  y += 52 * S;
  // Back saves the settings and returns to pause tab 0.
  if (Button(R(x0, y, 160 * S, 40 * S), "← Geri", true, false)) {
    SaveSettings(s);
    Menu().pauseTab = 0;
  }
  Txt("Değişiklikler anında uygulanır ve kaydedilir.", x0 + 176 * S, y + 12 * S, 13 * S, kGrey);
  (void)before;
}

}  // namespace

// Pause overlay: dims the game, draws an 800x540*S panel in the centre and dispatches to one of
// four tabs.
void DrawPause(App& a, int w, int h, float S) {
  MenuState& ms = Menu();
  DrawRectangle(0, 0, w, h, Color{0, 0, 0, 160});
  const Rectangle p{w / 2.0f - 400 * S, h / 2.0f - 270 * S, 800 * S, 540 * S};
  PanelGlass(p, 1);
  TxtC("Duraklatıldı", w / 2.0f, p.y + 14 * S, 30 * S, kWhite);
  // The room name, plus who owns the room: this player when hosting, or the host's player when
  // joined and one exists.
  std::string room = a.world.cfg.roomName;
  if (a.net == 1) {
    room += "   (oda sahibi sensin)";
  } else if (a.net == 2) {
    // A dedicated host has no player of its own, and then no name to give.
    const int host = HostPlayerId(a);
    if (host >= 0) room += "   (oda sahibi: " + PlayerName(a.world.players[host]) + ")";
  }
  TxtC(room.c_str(), w / 2.0f, p.y + 50 * S, 14 * S, kGrey);
  static const char* const kTabs[4] = {"Oyun", "Oyuncular", "Oda ve Sohbet", "Ayarlar"};
  // A stored tab outside 0..3 is clamped first. Tab 3, and any value the switch does not list,
  // draws the settings tab.
  ms.pauseTab = Segmented(R(p.x + 24 * S, p.y + 78 * S, 752 * S, 34 * S), kTabs, 4, std::clamp(ms.pauseTab, 0, 3));
  const float x0 = p.x + 36 * S, y0 = p.y + 134 * S, width = 728 * S;
  switch (ms.pauseTab) {
    case 0: PauseGameTab(a, x0, y0, width, S); break;
    case 1: PausePlayersTab(a, x0, y0, width, S); break;
    case 2: PauseRoomTab(a, x0, y0, width, S); break;
    default: PauseSettingsTab(a, x0, y0, width, S); break;
  }
}
