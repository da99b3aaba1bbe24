// Kestrune start-up stand-ins (see standins.h).
#include "app/standins.h"

#include "platform/platform.h"
#include "sim/game.h"

void UiInit() {}
void UiShutdown() {}
void UiBeginFrame(float) {}
void SfxInit() {}
void SfxSetMaster(float) {}
void SfxShutdown() {}
void CloudResume(const std::string&) {}
void CloudPump() {}

void ResetBgWorld(World& world) {
  world = World();
  world.cfg.teamSize = 3;
  world.cfg.killLimit = 100000;
  world.cfg.timeLimit = 100000;
  world.cfg.botSkill = 1;
  world.cfg.mode = kModeTdm;
  world.cfg.map = static_cast<int>(NowSeconds() * 1000) % 4;
  world.map.Build(world.cfg.map);
  world.localId = 0;
}
