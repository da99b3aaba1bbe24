// Review pictures of the match view in states that are slow to reach by playing: the
// results panel after a match, the chat box open over a few lines, the pause overlay,
// the third-person camera, the death camera and a kill banner. Usage:
//   gameview [--size W H] [--out DIR] [--map N]
// writes DIR/game_<state>.png for each state.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/game.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "platform/platform.h"
#include "profile/profile.h"
#include "ui/ui.h"

namespace {

void Shoot(App& a, const std::string& path, double now) {
  // A few frames, so that the UI's entry animations and the first-person weapon settle.
  for (int i = 0; i < 12; i++) {
    UiBeginFrame(1.0f / 30);
    BeginDrawing();
    DrawGame(a, now + i / 30.0);
    if (i == 11 && !TakeScreenshot(path.c_str())) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    EndDrawing();
  }
  std::printf("%s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  int w = 960, h = 540, map = 2;
  std::string out = ".";
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--size") && i + 2 < argc) {
      w = std::atoi(argv[i + 1]);
      h = std::atoi(argv[i + 2]);
      i += 2;
    } else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
      out = argv[++i];
    } else if (!std::strcmp(argv[i], "--map") && i + 1 < argc) {
      map = std::atoi(argv[++i]);
    }
  }
  SetTraceLogLevel(LOG_WARNING);
  if (!InitWindow(w, h, "gameview")) return 1;
  UiInit();
  LoadAllModels("models");
  RenderInit(2, false);
  g_fakeClock = 100;

  auto app = std::make_unique<App>();
  App& a = *app;
  NewProfile(a.store.prof);
  a.store.keepFile = true;
  a.settings.map = map;
  a.settings.setup.teamSize = 4;
  if (!StartLocal(a)) return 1;
  double now = 100;
  for (int i = 0; i < 60; i++) {
    UpdateGameWith(a, FrameInput{}, 1.0f / 30, now);
    now += 1.0 / 30;
  }
  g_fakeClock = now;

  // Chat open over a system line and two players' lines.
  a.session.SysChat("Oda LAN'a paylaşıldı");
  a.session.PushChat("Deniz", "sağ taraftan geliyorlar", 0, false);
  a.session.PushChat("Bot Kaan", "tamam", 1, true);
  for (ChatLine& l : a.session.chat) l.time = now;
  a.m.chatOpen = true;
  a.m.chatText = "hemen geliyorum";
  Shoot(a, out + "/game_chat.png", now);
  a.m.chatOpen = false;

  // A triple kill with a streak.
  a.hud.bannerT = 2.0f;
  std::snprintf(a.hud.banner, sizeof a.hud.banner, "%s", MultiText(3));
  std::snprintf(a.hud.banner2, sizeof a.hud.banner2, "%s", StreakText(3));
  a.hud.hitT = 0.3f;
  a.hud.killMark = true;
  Shoot(a, out + "/game_banner.png", now);
  a.hud.bannerT = 0;

  a.m.paused = true;
  Shoot(a, out + "/game_pause.png", now);
  a.m.paused = false;

  a.m.camMode = 1;
  Shoot(a, out + "/game_orbit.png", now);
  a.m.camMode = 0;

  // The match is over: the results panel over the end banner.
  a.world.matchOver = true;
  a.world.winner = a.world.players[a.world.localId].team;
  a.world.restartT = 8;
  a.m.rewards.shown = true;
  a.m.rewards.won = true;
  a.m.rewards.killXp = 45;
  a.m.rewards.matchXp = 150;
  a.m.rewards.coins = 100;
  a.m.rewards.caseKind = 2;
  Shoot(a, out + "/game_results.png", now);
  a.world.matchOver = false;

  // Killed: the death camera a second later.
  Player& p = a.world.players[a.world.localId];
  p.alive = 0;
  p.deathT = 1.0f;
  p.respawnT = 2.0f;
  Shoot(a, out + "/game_dead.png", now);

  RenderShutdown();
  UiShutdown();
  CloseWindow();
  return 0;
}
