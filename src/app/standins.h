// Kestrune's background match behind the menu, until the match flow takes it over.
#pragma once

class World;

// The menu's background match: three bots a side on one of the four small arenas.
void ResetBgWorld(World& world);
