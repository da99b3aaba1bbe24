// Kestrune shared helpers of the large-map builders: look, bounds, spawn lines and the
// footprints of the models they place.
#pragma once
#include <cmath>
#include <cstdint>

#include "map/builder.h"
#include "map/mapgen.h"

// Attempts and footprint margin of a scatter that names none.
constexpr int kTries = 40;
constexpr float kMargin = 2;

void SetBounds(Map& m, float minX, float maxX, float minZ, float maxZ);
// Eight starts of a team spread evenly from x0 to x1 on the line z, each reserving a
// 6 x 6 m footprint so that scatter keeps the spawn area clear.
void LineSpawns(mapgen::G& g, int team, float x0, float x1, float z, float yaw);
// Places a model through G::bld with its footprint from the model's size (half extents
// at yaw 0; models without an entry reserve 1 x 1 m).
int Place(mapgen::G& g, const char* model, float x, float z, float yawDeg, float scale = 1);
// Half extents of a model's footprint at yaw 0.
void ModelFootprint(const char* model, float& halfX, float& halfZ);
// Is (x, z) within the 6 x 6 m square of a spawn point grown by grow?
bool InSpawnArea(const Map& m, float x, float z, float grow);

void BuildAda(Map& m);
