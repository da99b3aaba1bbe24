// Kestrune rendering entry points for the shell: start-up and shutdown of the renderer,
// the quality setting, and the map view drawn behind the menus.
#pragma once
#include <vector>

#include "gfx/gfx.h"
#include "platform/platform.h"

class Map;
class World;
struct Effects;

void RenderInit(int quality, bool forceLite);
void RenderShutdown();
// Clamps q to 0..3 and remembers it.
void RenderSetQuality(int q);
int RenderQuality();

// The frame's point lights from the map's own lamps: those within their radius + 90 m of
// the camera, nearest first, at most 8.
std::vector<GfxLight> MapLightsNear(const Map& map, Vec3 camPos);

// The world's map from `cam`: shadow map, sky, the baked map and, when given, the
// effects with every other player's muzzle flash. Characters, vehicles and the HUD are
// not drawn here. Clears the screen to the sky's horizon colour first; leaves 2D drawing
// on.
void DrawMapView(const World& world, const Camera3D& cam, double now, const Effects* fx);
