// Kestrune start-up stand-ins: small placeholders for modules that are not written yet
// (fonts and menus, sound, backend). Each is replaced by the
// real module's function of the same name when that module lands.
#pragma once
#include <string>

class World;

void UiInit();
void UiShutdown();
void UiBeginFrame(float dt);
void SfxInit();
void SfxSetMaster(float volume);
void SfxShutdown();
void CloudResume(const std::string& token);
void CloudPump();
// The menu's background match: a plain arena with nobody in it yet.
void ResetBgWorld(World& world);
