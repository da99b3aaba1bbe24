// Kestrune entry point: start-up, the frame loop and shutdown.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/datadir.h"
#include "app/game.h"
#include "app/log.h"
#include "app/loop.h"
#include "app/netplay.h"
#include "app/settings.h"
#include "audio/audio.h"
#include "gfx/effects.h"
#include "gfx/models.h"
#include "gfx/hud.h"
#include "gfx/render.h"
#include "gfx/scene.h"
#include "online/cloud.h"
#include "online/http.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "profile/profile.h"
#include "profile/profilestore.h"
#include "sim/game.h"
#include "ui/hub.h"
#include "ui/lobby.h"
#include "ui/menu.h"
#include "ui/ui.h"

namespace {

App g;

void LoadingFrame(const char* text) {
  BeginDrawing();
  ClearBackground(Color{11, 14, 20, 255});
  const int w = GetScreenWidth(), h = GetScreenHeight();
  DrawText("KEST", w / 2 - 150, h / 2 - 60, 64, Color{236, 160, 40, 255});
  DrawText("RUNE", w / 2 + 4, h / 2 - 60, 64, kWhite);
  DrawText(text, (w - MeasureText(text, 20)) / 2, h / 2 + 24, 20, Color{190, 196, 208, 255});
  EndDrawing();
  TraceLog(LOG_INFO, "Kestrune: %s", text);
}

// The shell's random generator, seeded from the calendar clock.
void SeedAppRng() {
  uint32_t t = static_cast<uint32_t>(std::time(nullptr));
  uint32_t s = (t * 0x9E3779B1u) ^ 0xA5A5F00Du;
  if (s == 0) s = 7;
  g.appRng.s = s;
  for (int i = 0; i < 6; i++) g.appRng.Next();
}

void ChooseFirstScreen() {
  const CmdLine& c = g.cmd;
  const bool hasToken = !g.settings.tok.empty();
  if (hasToken || c.play || c.screen >= 0 || c.hub >= 0 || c.hubOpen >= 0) {
    g.screen = kScreenMenu;
    if (c.account) g.screen = kScreenAccount;
    if (c.online) g.screen = kScreenOnline;
    if (c.screen >= 0) g.screen = c.screen;
  } else {
    g.screen = c.online ? kScreenOnline : kScreenAccount;
  }
  if (c.hasLoadout && ApplyLoadoutOption(g.store.prof, c.loadout[0], c.loadout[1], c.loadout[2]))
    g.store.dirty = true;
  if (ApplySkinOption(g.store.prof, c.skin)) g.store.dirty = true;
  if (c.map >= 0) g.settings.map = c.map;
  if (c.mode >= 0) g.settings.setup.mode = c.mode;
  if (c.hub >= 0) g.screen = kScreenHub;
  if (c.hubOpen >= 0) g.screen = kScreenHub;
}

// The background match's map from the menu camera circling the map centre.
void DrawMenuBackground(double now) {
  Camera3D cam;
  cam.position = {46 * static_cast<float>(std::cos(0.07 * now)), 15, 52 * static_cast<float>(std::sin(0.07 * now))};
  cam.target = {0, 1.5f, 0};
  cam.fovy = 55;
  SceneView view;
  view.cam = cam;
  view.localId = -1;
  view.slot = 1;
  static const HudState kNoHud;
  DrawScene(g.world, view, g.fx, kNoHud, now);
}

void ShowToast(const std::string& text, float seconds) { ShowToast(g, text, seconds); }

// Loads the profile file; a damaged one is moved aside and a fresh profile saved.
void StartProfile() {
  g.store.path = ProfPath(false, "");
  g.store.notify = [](const ProfNotice& n) {
    ShowToast(n.text, n.seconds);
    if (n.sound == ProfSound::kFanfare) SfxPlay2D(SfxFanfare, 0.8f);
    else if (n.sound == ProfSound::kChime) SfxPlay2D(SfxChime, 0.8f);
  };
  // Every save of the profile also goes to the cloud while signed in.
  g.store.onSave = [](const Profile& p) { g_cloud.SaveAsync(p); };
  switch (LoadProf(g.store)) {
    case ProfLoad::kLoaded: TraceLog(LOG_INFO, "Kestrune: profil yuklendi (%s)", g.store.path.c_str()); break;
    case ProfLoad::kCreated: TraceLog(LOG_INFO, "Kestrune: yeni profil olusturuldu (%s)", g.store.path.c_str()); break;
    case ProfLoad::kDamaged:
      TraceLog(LOG_WARNING, "Kestrune: profil bozuk, %s olarak ayrildi", g.store.badPath.c_str());
      break;
    case ProfLoad::kUnreadable:
      TraceLog(LOG_WARNING, "Kestrune: profil okunamadi, dosyaya dokunulmayacak (%s)", g.store.path.c_str());
      break;
  }
}

// A sign-in has just been answered: the account's profile becomes the live one, and the
// session is kept for the next start.
void OnSignedIn() {
  const CloudSignIn r = CloudMergeSignIn(g_cloud, g.store, ProfPath(false, ""));
  TraceLog(LOG_INFO, "Kestrune: oturum acildi (%s)", g.store.path.c_str());
  g.settings.tok = g_cloud.token.substr(0, 79);
  g.settings.user = g_cloud.user.substr(0, 19);
  if (!g_cloud.user.empty()) g.settings.name = g_cloud.user.substr(0, 15);
  SaveSettings(g.settings);
  AccountSignedIn();
  if (g.screen == kScreenAccount) g.screen = kScreenMenu;
  if (r.cloudUnreadable) ShowToast(g_cloud.msg, 8);
  else ShowToast("Hoş geldin, " + g_cloud.user, 4);
}

void DrawToast(float dt) {
  if (g.toastT <= 0) return;
  const float ui = std::fmax(0.6f, GetScreenHeight() / 720.0f);
  // The UI font: toasts are Turkish text ("Hoş geldin", "Bölge küçülüyor!").
  const float size = 20 * ui;
  const float tw = TxtW(g.toast.c_str(), size) + 40 * ui;
  const float th = size + 24 * ui;
  const float age = g.toastDur - g.toastT;
  const float slide = age < 0.2f ? (1 - age / 0.2f) * 30 * ui : 0;
  const float alpha = std::fmin(g.toastT, 1.0f);
  const float x = (GetScreenWidth() - tw) / 2, y = GetScreenHeight() - 120 * ui - th / 2 + slide;
  DrawRectangleRounded(Rectangle{x, y, tw, th}, 0.4f, 8, Fade(Color{20, 24, 32, 235}, alpha));
  Txt(g.toast.c_str(), x + 20 * ui, y + 12 * ui, size, Fade(kWhite, alpha));
}

void SaveScreenshotKey() {
  for (int n = 1; n < 10000; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "ekran_%04d.png", n);
    if (FileExists(name)) continue;
    if (TakeScreenshot(name)) {
      TraceLog(LOG_INFO, "Kestrune: ekran goruntusu kaydedildi: %s", name);
      ShowToast("Ekran görüntüsü kaydedildi", 2);
    }
    return;
  }
}

// The --act action of a match frame.
void MatchAction(int action) {
  MatchState& m = g.m;
  switch (action) {
    case 1: m.reloads++; break;
    case 2: if (g.hud.inspectT <= 0) g.hud.inspectT = 0.001f; break;
    case 3:
    case 5: m.uses++; break;
    case 4:
      m.paused = true;
      m.wantCursor = false;
      break;
    default: break;
  }
}

// What --slot, --act and --tp set up once the --play match has started.
void ApplyPlayOptions() {
  const CmdLine& c = g.cmd;
  World& w = g.world;
  if (w.localId < 0 || w.localId >= kMaxPlayers) return;
  Player& p = w.players[w.localId];
  if (c.slot >= 0 && c.slot <= 3) {
    g.m.wishSlot = c.slot;
    p.cmd.slot = static_cast<uint8_t>(c.slot);
  }
  if (c.action == 1) p.ammo[1] = std::min(p.ammo[1], 3);
  if (c.action == 5) {
    for (const Vehicle& v : w.vehicles) {
      if (!v.active || v.wreck) continue;
      if (p.vehicle >= 0) w.ExitVehicle(p, true);
      p.air = 0;
      p.pos = v.pos + Vec3{5, 0, 0};
      p.prevPos = p.curPos = p.pos;
      p.vel = Vec3{};
      break;
    }
  }
  if (c.hasTp) {
    if (p.vehicle >= 0) w.ExitVehicle(p, true);
    p.pos = Vec3{c.tp[0], c.tp[1], c.tp[2]};
    p.prevPos = p.curPos = p.pos;
    p.vel = Vec3{};
    if (c.tp[1] > 20) {
      p.air = 2;
      p.onGround = 0;
    }
  }
}

// The front-end screen of this frame over the menu's background.
void DrawFrontEnd(int w, int h) {
  const float S = std::fmax(0.6f, h / 720.0f);
  if (g.screen == kScreenMenu) {
    DrawBackdrop(w, h, UiClock(), 0);
    DrawMenu(g, w, h, S);
  } else {
    DrawBackdrop(w, h, UiClock(), 0.6f);
    if (g.screen == kScreenSetup) DrawSetup(g, w, h, S);
    else if (g.screen == kScreenSettings) DrawSettings(g, w, S);
    else if (g.screen == kScreenLan) DrawLan(g, w, h, S, NowSeconds());
    else if (g.screen == kScreenOnline) DrawOnline(g, w, h, S, NowSeconds());
    else if (g.screen == kScreenAccount) DrawAccount(g, w, S);
    else DrawMissingScreen(g, w, h, S);
  }
  DrawTransitionVeil(w, h);
}

// The hub over the menu's background; "Geri" saves the profile and returns to the menu.
void DrawHubScreen(float dt) {
  const int w = GetScreenWidth(), h = GetScreenHeight();
  const float S = std::fmax(0.6f, h / 720.0f);
  HubCallbacks cb;
  cb.onChange = [] {
    g.store.dirty = true;
    CheckAch(g.store);
    SaveProf(g.store);
  };
  cb.onMessage = [](const char* text) { ShowToast(text, 4); };
  DrawBackdrop(w, h, UiClock(), 0.6f);
  if (HubDraw(g.store.prof, w, h, S, NowSeconds(), dt, cb)) {
    SaveProf(g.store);
    g.screen = kScreenMenu;
    UiScreenChanged();
  }
  DrawTransitionVeil(w, h);
}

void FrameLoop() {
  const CmdLine& c = g.cmd;
  int recorded = 0;
  using Clock = std::chrono::steady_clock;
  while (!WindowShouldClose() && !g.quit) {
    const Clock::time_point frameStart = Clock::now();
    float dt;
    g.recording = c.rec > 0 && g.frame + 1 > c.frames;
    if (c.rec > 0) {
      // A recording runs on its own clock from the first frame, so that every frame of it
      // (warm-up included) is the same on every run.
      dt = 1.0f / 30.0f;
      g_fakeClock = (g.frame + 1) / 30.0 + 100;
    } else {
      dt = std::fmin(GetFrameTime(), 0.1f);
    }
    const double now = NowSeconds();
    UiBeginFrame(dt);
    // A join from a lobby is pumped by the lobby, which shows its own overlay.
    const bool lobbyJoin = g.screen == kScreenLan || g.screen == kScreenOnline;
    if (NetplayConnecting(g) && !lobbyJoin) NetplayMenuFrame(g, now);

    if (g.screen == kScreenGame) {
      UpdateGame(g, dt, now);
      if (g.screen == kScreenGame && g.frame == c.actFrame) MatchAction(c.action);
    } else {
      StepFixed(g.world, g.bgAcc, dt, kBgMaxSteps);
      ProcessEvents(g, false);
      UpdateAnimations(g.world, dt, now);
      g.fx.Update(dt);
      if (IsCursorHidden()) EnableCursor();
    }
    if (g.toastT > 0) g.toastT -= dt;
    g_cloud.Pump();
    NetplayHostFrame(g, now);
    if (g_cloud.gotBlob) OnSignedIn();
    if (g_cloud.tokenGone) {
      // The saved session has ended on the server: it is not offered again.
      g_cloud.tokenGone = false;
      g.settings.tok.clear();
      SaveSettings(g.settings);
    }
    SaveProfIfDue(g.store);

    BeginDrawing();
    ClearBackground(kBlack);
    const int sw = GetScreenWidth(), sh = GetScreenHeight();
    if (g.screen == kScreenGame) {
      if (g.recording) {
        g.m.viewYaw = WrapAngle(g.m.viewYaw + c.spin);
        if (c.pitch < 90) g.m.viewPitch = std::fmax(-1.5f, std::fmin(1.5f, c.pitch));
      }
      DrawGame(g, now);
    } else {
      DrawMenuBackground(now);
      if (g.screen == kScreenHub) DrawHubScreen(dt);
      else if (NetplayConnecting(g) && !lobbyJoin) NetplayDrawStatus(g, sw, sh);
      else DrawFrontEnd(sw, sh);
    }
    DrawToast(dt);
    if (g.settings.fps) {
      char fps[32];
      std::snprintf(fps, sizeof fps, "%d FPS", dt > 0 ? static_cast<int>(1.0f / dt + 0.5f) : 0);
      DrawText(fps, sw - MeasureText(fps, 20) - 10, sh - 30, 20, Color{190, 196, 208, 255});
    }
    // F12: a picture of this frame as "ekran_0001.png", the next free number.
    if (IsKeyPressed(KEY_F12)) {
      // In a room the log tells where everyone stood in the picture.
      if (g.screen == kScreenGame) NetplayLogPlaces(g);
      SaveScreenshotKey();
    }
    EndDrawing();
    g.frame++;
    if (g.frame <= 5) TraceLog(LOG_INFO, "Kestrune: kare %d cizildi", g.frame);

    if (c.rec > 0) {
      if (g.frame > c.frames) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04d.png", g.frame - c.frames);
        TakeScreenshot(name);
        if (++recorded >= c.rec) break;
      }
    } else {
      if (!c.shot.empty() && g.frame == c.frames) {
        if (!TakeScreenshot(c.shot.c_str()))
          TraceLog(LOG_WARNING, "Kestrune: ekran goruntusu yazilamadi: %s", c.shot.c_str());
        break;
      }
      // Vertical sync paces the frames where the driver gives it; otherwise (or with a
      // faster screen) the loop sleeps to the frame cap.
      const double spent = std::chrono::duration<double>(Clock::now() - frameStart).count();
      SleepSeconds(FrameCapWait(spent, g.settings.frameCap));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: the backend's worker threads share libcurl's global state.
  HttpStartup();
  // UTF-8 on every system, so that a --shot path with Turkish letters works on Windows too.
  const std::vector<std::string> args = ProgramArgs(argc, argv);
  std::vector<const char*> argp;
  for (const std::string& a : args) argp.push_back(a.c_str());
  g.cmd = ParseCmdLine(static_cast<int>(argp.size()), argp.data());
  const CmdLine& c = g.cmd;
  if (c.help) {
    std::fputs(CmdLineHelp(), stdout);
    return 0;
  }

  // A recording runs on the loop's clock from the start, so the background match, the
  // match's seeds and every timer come out the same on every run.
  if (c.rec > 0) g_fakeClock = 100;
  g.exeDir = InitDataDir();
  LogOpen("kestrune_log.txt");
  SetTraceLogCallback(LogCb);
  SetTraceLogLevel(LOG_INFO);

  g.lite = c.lite || FileExists("lite.txt") || c.quality == 0 || SettingsFileWantsLite();
  unsigned flags = FLAG_WINDOW_RESIZABLE | FLAG_VSYNC_HINT;
  if (!g.lite) flags |= FLAG_MSAA_4X_HINT;
  SetConfigFlags(flags);
  if (!InitWindow(c.width, c.height, "Kestrune")) {
    TraceLog(LOG_ERROR, "Kestrune: pencere acilamadi");
    LogClose();
    return 1;
  }
  LoadingFrame("Baslatiliyor...");
  // A smaller --size (tests, recordings) stays as asked; dragging never goes below it.
  SetWindowMinSize(c.width < kMinWindowW ? c.width : kMinWindowW,
                   c.height < kMinWindowH ? c.height : kMinWindowH);
  SetExitKey(0);

  LoadSettings(g.settings);
  if (c.quality >= 0) g.settings.quality = c.quality;
  if (c.rec <= 0) SeedAppRng();
  StartProfile();
  g_cloud.baseUrl = g.settings.backendUrl;
  g_cloud.apiKey = g.settings.backendKey;
  if (!g.settings.tok.empty() && !c.play && c.screen < 0) g_cloud.Resume(g.settings.tok);

  LoadingFrame("Yazi tipi yukleniyor...");
  UiInit();
  LoadingFrame("Modeller yukleniyor...");
  const std::string modelDir = g.exeDir + "/models";
  TraceLog(LOG_INFO, "Kestrune: model klasoru %s", modelDir.c_str());
  LoadAllModels(modelDir.c_str());
  TraceLog(LOG_INFO, "Kestrune: %d model", ModelCount());
  LoadingFrame("Grafik hazirlaniyor (shader derleniyor, ilk acilista biraz surebilir)...");
  RenderInit(g.settings.quality, g.lite);
  LoadingFrame("Ses hazirlaniyor...");
  SfxInit();
  SfxSetMaster(g.settings.volume);
  if (g.settings.fullscreen) ToggleBorderlessWindowed();
  LoadingFrame("Harita hazirlaniyor...");
  ResetBgWorld(g);

  ChooseFirstScreen();
  if (c.hub >= 0) HubOpenTab(c.hub);
  if (c.hubOpen >= 0) {
    // A recording rolls the same reel every run: the opening's generator is seeded from the
    // clock the recording runs on.
    const double clock = g_fakeClock;
    if (c.rec > 0) g_fakeClock = 100;
    HubDebugOpen(g.store.prof, c.hubOpen);
    g_fakeClock = clock;
  }
  g.m.heldBits = c.keys;
  g.m.camMode = c.cam;
  NetplayInit(g);
  if (c.play && c.connect.empty()) {
    if (g.settings.setup.teamSize < 3) g.settings.setup.teamSize = 5;
    if (StartLocal(g)) {
      ApplyPlayOptions();
      if (c.host) NetplayHost(g, c.port);
    }
  }
  if (!c.connect.empty()) NetplayJoin(g, c.connect, c.port);

  FrameLoop();
  LogMatchState(g);
  NetplayShutdown(g);

  SaveSettings(g.settings);
  // The cloud gets this last state from the save below, made while waiting.
  g.store.onSave = nullptr;
  SaveProf(g.store);
  if (g_cloud.loggedIn && !g_cloud.SaveSync(g.store.prof))
    TraceLog(LOG_WARNING, "Kestrune: profil buluta kaydedilemedi");
  // A room still on the public list goes off it (blocks 3 s at most; nothing when none).
  g_cloud.RoomClose();
  SfxShutdown();
  RenderShutdown();
  UiShutdown();
  CloseWindow();
  // A backend call still running is abandoned: the exit handlers would tear down what its
  // thread may still be using (the TLS library's state among them).
  const int abandoned = CloudCallsRunning();
  if (abandoned > 0) TraceLog(LOG_INFO, "Kestrune: %d sunucu cagrisi yarida birakildi", abandoned);
  TraceLog(LOG_INFO, "Kestrune: cikis");
  LogClose();
  if (abandoned > 0) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}
