// Kestrune background match behind the menu (see standins.h).
#include "app/standins.h"

#include "platform/platform.h"
#include "sim/game.h"

void ResetBgWorld(World& world) {
  // After a client session the World was a replica; the menu's match runs its own rules.
  world.remote = false;
  world.predictLocal = true;
  GameConfig cfg;
  cfg.teamSize = 3;
  cfg.killLimit = 100000;
  cfg.timeLimit = 100000;
  cfg.botSkill = 1;
  cfg.mode = kModeTdm;
  cfg.map = static_cast<int>(NowMillis() % 4);
  world.Init(cfg, 0);
  // Three bots a side and nobody else.
  world.BalanceBots();
  world.localId = 0;
}
