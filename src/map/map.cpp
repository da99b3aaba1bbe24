// Kestrune map geometry: the broad-phase grid and the collision and ray queries.
#include "map/map.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kMapNames[9] = {"Dust",     "Vaha",  "Buzul",       "Şehir", "Kale",
                                  "Rafineri", "Liman", "Orman Kampı", "Ada"};

// Bound for cell numbers of a ray's walk: far beyond any map, small enough that
// stepping never overflows an int.
constexpr int kFarCell = 1 << 20;

}  // namespace

const char* Map::Name(int id) {
  if (id < 0 || id > 8) return kMapNames[0];
  return kMapNames[id];
}

// Slab method: each axis narrows the interval [tNear, tFar]. tNear starts at 0, so an origin
// inside the box reports t = 0. tFar starts at maxT, so hits beyond the limit are rejected.
// Example: o.x = 0, d.x = 1 and a box spanning x 2..5 give t1 = 2 and t2 = 5, so the interval
// becomes [2, min(maxT, 5)].
bool RayAABB(Vec3 o, Vec3 d, Vec3 bmin, Vec3 bmax, float maxT, float& t) {
  float tNear = 0, tFar = maxT;
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  const float lo[3] = {bmin.x, bmin.y, bmin.z}, hi[3] = {bmax.x, bmax.y, bmax.z};
  for (int a = 0; a < 3; a++) {
    // A near-zero component means the ray runs parallel to that slab. It can then only hit if the
    // origin already lies between the two planes. Dividing by that component would produce
    // infinities.
    if (std::fabs(ds[a]) < 1e-8f) {
      if (os[a] < lo[a] || os[a] > hi[a]) return false;
      continue;
    }
    float t1 = (lo[a] - os[a]) / ds[a];
    float t2 = (hi[a] - os[a]) / ds[a];
    tNear = std::max(tNear, std::min(t1, t2));
    tFar = std::min(tFar, std::max(t1, t2));
    if (tNear > tFar) return false;
  }
  // A NaN anywhere leaves the comparisons false; never report such a hit.
  if (!(tNear <= tFar)) return false;
  t = tNear;
  return true;
}

void Map::BuildGrid() {
  // The grid covers the bounds in square cells, with at least one column and one row. With the
  // default bounds -34..34 by -38..38 and cell 8: cols = ceil(68 / 8) = 9 and rows = ceil(76 / 8)
  // = 10.
  cols = std::max(1, static_cast<int>(std::ceil((maxX - minX) / cell)));
  rows = std::max(1, static_cast<int>(std::ceil((maxZ - minZ) / cell)));
  const size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  // Compressed layout: the boxes of cell c are cellBoxes[cellStart[c]] up to, but not including,
  // cellBoxes[cellStart[c + 1]]. The extra last entry holds the total count.
  cellStart.assign(cells + 1, 0);
  cellBoxes.clear();

  // Box extents are clamped to the edge cells, so a box lying partly or wholly outside the bounds
  // still lands in at least one cell.
  auto span = [&](const Box& b, int& x0, int& z0, int& x1, int& z1) {
    x0 = CellIndex((b.min.x - minX) / cell, 0, cols - 1);
    x1 = CellIndex((b.max.x - minX) / cell, 0, cols - 1);
    z0 = CellIndex((b.min.z - minZ) / cell, 0, rows - 1);
    z1 = CellIndex((b.max.z - minZ) / cell, 0, rows - 1);
  };
  // Count per cell, then running offsets, then fill in ascending box order.
  std::vector<int32_t> counts(cells, 0);
  for (const Box& b : boxes) {
    int x0, z0, x1, z1;
    span(b, x0, z0, x1, z1);
    for (int cz = z0; cz <= z1; cz++)
      for (int cx = x0; cx <= x1; cx++) counts[cx + cz * cols]++;
  }
  for (size_t i = 0; i < cells; i++) cellStart[i + 1] = cellStart[i] + counts[i];
  cellBoxes.assign(cellStart[cells], 0);
  // Each cell's write cursor starts at its offset. Boxes are written in index order, so every cell
  // lists ascending box indices, which is the order VisitBoxes promises.
  std::vector<int32_t> fill(cellStart.begin(), cellStart.end() - 1);
  for (size_t bi = 0; bi < boxes.size(); bi++) {
    int x0, z0, x1, z1;
    span(boxes[bi], x0, z0, x1, z1);
    for (int cz = z0; cz <= z1; cz++)
      for (int cx = x0; cx <= x1; cx++) cellBoxes[fill[cx + cz * cols]++] = static_cast<int32_t>(bi);
  }
}

bool Map::CellRange(float x0, float z0, float x1, float z1, int& cx0, int& cz0, int& cx1,
                    int& cz1) const {
  // Before BuildGrid runs there are no cells, so every query rectangle reports nothing.
  if (cols <= 0 || rows <= 0 || cellStart.empty()) return false;
  // Clamped one cell beyond the grid so an all-outside rectangle stays empty.
  cx0 = std::max(0, CellIndex((x0 - minX) / cell, -1, cols));
  cx1 = std::min(CellIndex((x1 - minX) / cell, -1, cols), cols - 1);
  cz0 = std::max(0, CellIndex((z0 - minZ) / cell, -1, rows));
  cz1 = std::min(CellIndex((z1 - minZ) / cell, -1, rows), rows - 1);
  return cx0 <= cx1 && cz0 <= cz1;
}

// The broad-phase rectangle is the body's square footprint. Strict comparisons mean touching sides
// do not overlap. The 0.001 margins let a body stand exactly on a box top, or fit exactly under a
// box bottom.
bool Map::AABBOverlap(Vec3 feet, float r, float h) const {
  return VisitBoxes(feet.x - r, feet.z - r, feet.x + r, feet.z + r, [&](const Box& b) {
    return b.min.x < feet.x + r && b.max.x > feet.x - r && b.min.z < feet.z + r &&
           b.max.z > feet.z - r && feet.y < b.max.y - 0.001f && feet.y + h > b.min.y + 0.001f;
  });
}

float Map::RayCast(Vec3 o, Vec3 d, float maxDist) const {
  // Downward rays are first cut at the ground plane y = 0. Example: o.y = 1.6 and d.y = -0.5 give
  // t = 3.2, which becomes maxDist if it is shorter.
  if (d.y < -1e-6f) {
    float t = -o.y / d.y;
    if (t >= 0 && t < maxDist) maxDist = t;
  }
  if (cols <= 0 || rows <= 0 || cellStart.empty()) return maxDist;
  float best = maxDist;
  // The origin cell may lie outside the grid. It is clamped only to ±kFarCell, so a ray starting
  // outside can still walk into the grid.
  int cx = CellIndex((o.x - minX) / cell, -kFarCell, kFarCell);
  int cz = CellIndex((o.z - minZ) / cell, -kFarCell, kFarCell);

  auto testCell = [&](int x, int z) {
    if (x < 0 || x >= cols || z < 0 || z >= rows) return;
    const int c = x + z * cols;
    for (int i = cellStart[c]; i < cellStart[c + 1]; i++) {
      const Box& b = boxes[cellBoxes[i]];
      float t;
      // Passing best as maxT keeps only nearer hits. A box listed in several cells is tested again
      // but can never raise best.
      if (RayAABB(o, d, b.min, b.max, best, t) && t < best) best = t;
    }
  };

  // A ray that is nearly vertical never leaves its column, so only the origin cell is tested.
  if (std::sqrt(d.x * d.x + d.z * d.z) < 1e-5f) {
    testCell(cx, cz);
    return best;
  }

  // Grid walk: nextX is the ray distance to the next vertical cell line and deltaX the distance
  // between successive lines. Example: minX = -34, cell 8, o.x = 0 gives cx = 4; with d.x = 1 the
  // next line is at x = 6, so nextX = 6 and deltaX = 8.
  const int stepX = d.x > 0 ? 1 : -1;
  const int stepZ = d.z > 0 ? 1 : -1;
  float nextX = 1e30f, deltaX = 1e30f, nextZ = 1e30f, deltaZ = 1e30f;
  if (std::fabs(d.x) > 1e-9f) {
    nextX = (minX + static_cast<float>(stepX > 0 ? cx + 1 : cx) * cell - o.x) / d.x;
    deltaX = cell / std::fabs(d.x);
  }
  if (std::fabs(d.z) > 1e-9f) {
    nextZ = (minZ + static_cast<float>(stepZ > 0 ? cz + 1 : cz) * cell - o.z) / d.z;
    deltaZ = cell / std::fabs(d.z);
  }
  for (int n = 0; n < 4096; n++) {
    testCell(cx, cz);
    // Every box is listed in each cell it covers, so any hit in a later cell lies beyond this
    // cell's exit distance. Once best is within that distance, the answer is final.
    if (best <= std::min(nextX, nextZ)) break;
    // The walk ends one cell past the grid edge in the direction of travel, or after 4096 steps.
    if ((stepX < 0 && cx < -1) || (stepX > 0 && cx > cols) || (stepZ < 0 && cz < -1) ||
        (stepZ > 0 && cz > rows))
      break;
    // On a tie the walk steps in z.
    if (nextX < nextZ) {
      cx += stepX;
      nextX += deltaX;
    } else {
      cz += stepZ;
      nextZ += deltaZ;
    }
  }
  return best;
}

bool Map::LineOfSight(Vec3 a, Vec3 b) const {
  Vec3 v = b - a;
  float d = Length(v);
  if (d < 0.001f) return true;
  // The direction is normalised so that distances match d. A hit within 1 cm of b, such as a box b
  // rests against, does not block the view.
  return RayCast(a, v * (1.0f / d), d) >= d - 0.01f;
}
