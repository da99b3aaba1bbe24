// Kestrune start-up stand-ins: small placeholders for modules that are not written yet
// (renderer). Each is replaced by the
// real module's function of the same name when that module lands.
#pragma once
#include <string>

class World;

void RenderInit(int quality, bool lite);
void RenderShutdown();
// The menu's background match: three bots a side on one of the four small arenas.
void ResetBgWorld(World& world);
