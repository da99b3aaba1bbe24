// Kestrune map: static level geometry, its records and the collision and ray queries.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/types.h"

struct Box {
  Vec3 min, max;
  uint8_t style = 0;  // low two bits pick a palette colour
  uint8_t tint[3] = {0, 0, 0};
  uint8_t visible = 1;  // 0 for the invisible collision boxes of props
};

// Drawn, never collides. Style 14 draws with alpha 208, 15 with alpha 248.
struct Decor {
  Vec3 min, max;
  uint8_t style = 0;
  uint8_t r = 0, g = 0, b = 0;
};

// A flat coloured area on the ground.
struct Patch {
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  uint8_t palette = 0;
  uint8_t pattern = 255;  // 255 lets the palette entry decide
  uint8_t ellipse = 0;
  uint8_t r = 0, g = 0, b = 0;
};

struct Prop {
  int32_t model = 0;
  Vec3 pos;
  float yaw = 0;
  float scale = 1;
};

struct SpawnPt {
  Vec3 pos;
  float yaw = 0;
};

struct VehSpawn {
  Vec3 pos;
  float yaw = 0;
  uint8_t kind = 0;  // 0 car, 1 motorbike
};

struct MapLight {
  Vec3 pos;
  Vec3 col;
  float radius = 0;
};

struct LootSpot {
  Vec3 pos;
  uint8_t tier = 0;
};

// Ray against an axis-aligned box (slab method). On a hit, t is the entry distance
// (0 when the origin is inside).
bool RayAABB(Vec3 o, Vec3 d, Vec3 bmin, Vec3 bmax, float maxT, float& t);

// Largest distance between the two ends of Map::FindPathNear.
constexpr float kNearRouteSpan = 30;

class Map {
 public:
  static const char* Name(int id);

  // Resets the map, runs the builder of the map id (0..8; anything else builds Dust) and
  // derives both grids.
  void Build(int id);
  // Places a model as a prop, with its collision boxes turned to the nearest quarter turn
  // and scaled; the new prop's index, or -1 (and nothing added) for an unknown model.
  int AddProp(const char* model, float x, float z, float yawDeg, float scale, float y);

  void BuildGrid();
  // Does a body of half-width r and height h standing at feet intersect any box?
  bool AABBOverlap(Vec3 feet, float r, float h) const;
  // Distance along the unit direction to the first box or the ground, or maxDist.
  float RayCast(Vec3 origin, Vec3 dir, float maxDist) const;
  bool LineOfSight(Vec3 a, Vec3 b) const;

  // Navigation grid for bots (nav.cpp). A cell is blocked when a box taller than knee
  // height covers its neighbourhood.
  void BuildNav();
  // No box taller than 0.6 m intersects the square [x - r, x + r] x [z - r, z + r].
  bool NavPointClear(float x, float z, float r) const;
  // The free navigation cell nearest to p within 6 cells; false when there is none.
  bool NearestFree(const Vec3& p, int& cx, int& cz) const;
  // Can a bot walk the straight line from a to b (the start point itself not tested)?
  bool WalkLine(const Vec3& a, const Vec3& b) const;
  // A* over the navigation grid, straightened into few waypoints on the ground plane.
  bool FindPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& path) const;
  // A route for a standing body between two points at most kNearRouteSpan apart, on a fine
  // grid (half-metre cells) over the square around them: it walks under roofs and through
  // doors that the coarse grid counts as blocked, to reach items inside buildings and to
  // leave them. False when no route lies within that square.
  bool FindPathNear(const Vec3& from, const Vec3& to, std::vector<Vec3>& path) const;
  // The way out for a standing body from a place the coarse grid counts blocked (inside a
  // building) to the nearest free cell of the main region, on the fine grid within
  // kNearRouteSpan; false when there is none that near.
  bool FindPathOut(const Vec3& from, std::vector<Vec3>& path) const;
  // No box that a standing body can neither step onto nor walk under intersects the square
  // [x - r, x + r] x [z - r, z + r].
  bool BodyClear(float x, float z, float r) const;
  // Can a standing body walk the straight line from a to b (the start not tested)?
  bool BodyLine(const Vec3& a, const Vec3& b) const;
  // Centre of a random free navigation cell of the main region (every route can reach
  // it), (0, 0, 0) when 200 picks found none.
  Vec3 RandomNavPoint(Rng& rng) const;
  // The connected region of the free cell nearest to p (NearestFree), -1 when none.
  int NavRegion(const Vec3& p) const;

  // Broad-phase cell range of a query rectangle; false when it touches no cell.
  bool CellRange(float x0, float z0, float x1, float z1, int& cx0, int& cz0, int& cx1,
                 int& cz1) const;
  // Calls visit(box) for the boxes of the broad-phase cells under the rectangle: cells in
  // row order, and within a cell the boxes in the order they were added (a box spanning
  // several cells comes once per cell). The order is fixed, so movement built on it gives
  // the same bits everywhere. Stops and returns true as soon as visit returns true.
  template <typename Visit>
  bool VisitBoxes(float x0, float z0, float x1, float z1, Visit&& visit) const {
    int cx0, cz0, cx1, cz1;
    if (!CellRange(x0, z0, x1, z1, cx0, cz0, cx1, cz1)) return false;
    for (int cz = cz0; cz <= cz1; cz++) {
      for (int cx = cx0; cx <= cx1; cx++) {
        const int c = cx + cz * cols;
        for (int i = cellStart[c]; i < cellStart[c + 1]; i++)
          if (visit(boxes[cellBoxes[i]])) return true;
      }
    }
    return false;
  }

  int32_t id = 0;
  const char* key = "dust";
  const char* name = "Dust";
  uint8_t horizon[3] = {152, 186, 220};
  uint8_t zenith[3] = {70, 118, 200};
  Vec3 fogCol{0.596f, 0.729f, 0.863f};
  float fogDen = 1.0f;
  Vec3 sunCol{1.0f, 0.94f, 0.82f};
  Vec3 amb{0.4f, 0.43f, 0.5f};
  Vec3 sunDir{0.45f, 0.8f, 0.35f};
  float night = 0;
  float clouds = 0.5f;
  uint8_t paletteVar[4] = {1, 2, 3, 4};
  float islandRadius = 0;
  uint8_t sea[3] = {30, 90, 140};
  uint8_t palette[4][3] = {{200, 175, 124}, {210, 188, 136}, {158, 108, 56}, {142, 136, 124}};
  std::vector<Box> boxes;
  std::vector<Patch> patches;
  std::vector<Decor> decor;
  std::vector<Prop> props;
  std::vector<LootSpot> lootSpots;
  std::vector<VehSpawn> vehicleSpawns;
  std::vector<MapLight> lights;
  std::vector<SpawnPt> spawns[2];
  float minX = -34, maxX = 34, minZ = -38, maxZ = 38;
  float cell = 8;
  int32_t cols = 0, rows = 0;
  std::vector<int32_t> cellStart;
  std::vector<int32_t> cellBoxes;
  int32_t navCols = 0, navRows = 0;
  float navCell = 1;
  std::vector<uint8_t> navBlocked;
  // Derived with navBlocked: per cell, bit k set when a route may step to neighbour k of
  // FindPath's order; the connected region of each free cell (-1 blocked), and the
  // largest region, the one where bots roam.
  std::vector<uint8_t> navMoves;
  std::vector<int32_t> navRegion;
  int32_t navMainRegion = -1;
  // Route lengths (in cells) from a few landmark cells spread over the main region to
  // every cell of it, landmark-minor (cell * navLandmarks + landmark); -1 elsewhere. They
  // sharpen the search's estimate around walls, fences and other long detours.
  int32_t navLandmarks = 0;
  std::vector<float> navLandmarkDist;
};

// Floor of v converted to a cell index, clamped to [lo, hi] in floating point first so
// that a NaN or a huge coordinate (from a file or the network) cannot index outside.
inline int CellIndex(float v, int lo, int hi) {
  float f = std::floor(v);
  if (!(f >= static_cast<float>(lo))) return lo;  // also catches NaN
  if (f > static_cast<float>(hi)) return hi;
  return static_cast<int>(f);
}
