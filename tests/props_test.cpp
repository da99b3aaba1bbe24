// Tests of the props of the model pack: footprints and heights the map builders reserve,
// triangle budgets of the scattered nature props, collision that matches what a player
// sees, and the sizes and lamp positions the map layouts rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gfx/models.h"

namespace {

// A prop as the maps reserve it: half extents of the footprint along x and z, the stated
// height (0 when only the footprint counts), the box count and, for the props scattered
// by the thousand, the triangle budget.
struct PropRow {
  const char* name;
  float hx, hz, h;
  int boxMin, boxMax;
  int budget;   // 0: no budget
  float cover;  // share of the solid surface that lies at a box
  float reach;  // the share counts the surface below this height (0: all of it)
};

const PropRow kProps[] = {
    {"antenna", 1.5f, 1.5f, 20, 1, 5, 0, 0.85f, 3.75f},
    {"barrel", 0.3f, 0.3f, 0, 1, 5, 0, 0.85f, 0},
    {"barrel_stack", 1.2f, 1.2f, 0, 1, 5, 0, 0.85f, 0},
    {"barrier", 1, 0.3f, 0, 1, 5, 0, 0.85f, 0},
    {"bench", 0.9f, 0.3f, 0, 1, 5, 0, 0.85f, 0},
    {"billboard", 3.2f, 1.0f, 0, 2, 2, 0, 0.85f, 0},
    {"bush", 1.2f, 1.2f, 1.3f, 0, 0, 60, 0.85f, 0},
    {"cactus", 0.4f, 0.4f, 0, 1, 5, 0, 0.85f, 0},
    {"chimney", 2, 2, 24, 1, 5, 0, 0.85f, 0},
    {"container", 1.25f, 3.05f, 2.6f, 1, 5, 0, 0.85f, 0},
    {"crate_mil", 0.6f, 0.5f, 0, 1, 5, 0, 0.85f, 0},
    {"crate_stack", 1.2f, 1.2f, 0, 3, 3, 0, 0.85f, 0},
    {"crate_wood", 0.6f, 0.6f, 0, 1, 5, 0, 0.85f, 0},
    {"fence_wire", 2.1f, 0.2f, 0, 1, 5, 0, 0.85f, 0},
    {"fence_wood", 2.1f, 0.2f, 0, 1, 5, 0, 0.85f, 0},
    {"generator", 1, 0.6f, 0, 1, 5, 0, 0.85f, 0},
    {"hay_bale", 1, 0.6f, 0, 1, 5, 0, 0.85f, 0},
    {"lamp_flood", 0.5f, 0.5f, 0, 1, 5, 0, 0.85f, 0},
    {"lamp_post", 0.3f, 0.3f, 0, 1, 5, 0, 0.85f, 5.2f},
    {"pallet", 0.6f, 0.5f, 0, 1, 5, 0, 0.85f, 0},
    {"pipe_long", 6, 0.6f, 0, 1, 5, 0, 0.85f, 0},
    {"radar_dish", 3, 3, 7, 1, 5, 0, 0.85f, 0},
    {"rock_a", 1.2f, 1.2f, 2, 1, 5, 60, 0.85f, 0},
    {"rock_b", 2.5f, 2.5f, 4.2f, 1, 5, 60, 0.85f, 0},
    {"rock_cliff", 6, 3, 9, 1, 5, 100, 0.85f, 0},
    {"sandbags", 1.5f, 0.5f, 0, 1, 5, 0, 0.85f, 0},
    {"sign_post", 1, 0.5f, 0, 1, 5, 0, 0.85f, 0},
    {"silo", 3, 3, 0, 1, 5, 0, 0.85f, 0},
    {"tank_big", 7.4f, 7.4f, 10.7f, 1, 5, 0, 0.85f, 0},
    {"tank_h", 1.5f, 3, 0, 1, 5, 0, 0.85f, 0},
    {"tent", 1.5f, 2, 0, 1, 5, 0, 0.85f, 0},
    {"tire_stack", 0.5f, 0.5f, 0, 1, 5, 0, 0.85f, 0},
    {"tree_dead", 2.5f, 2.5f, 5, 1, 1, 150, 0.85f, 0},
    {"tree_oak", 4, 4, 9, 1, 1, 150, 0.85f, 0},
    {"tree_palm", 4.5f, 4.5f, 8.2f, 1, 1, 150, 0.85f, 0},
    {"tree_pine", 3, 3, 8.6f, 1, 1, 150, 0.85f, 0},
    {"tree_snow", 3, 3, 8.6f, 1, 1, 150, 0.85f, 0},
    {"watchtower", 2, 2, 11, 5, 5, 0, 0.8f, 0},
    {"water_tower", 2.5f, 2.5f, 15.2f, 4, 4, 0, 0.85f, 0},
    {"well", 1, 1, 0, 1, 5, 0, 0.85f, 0},
};

// Props whose drawing may reach past the footprint: the street lamp's arm and head. The
// open lattice of the antenna above the reach of a player has no box, nor has the lamp's
// arm; their rows count only the surface below.
bool MayOverhang(const std::string& name) { return name == "lamp_post"; }

bool IsFoliage(uint8_t mat) {
  return mat == MatIdByName("leaf") || mat == MatIdByName("leaf2") || mat == MatIdByName("pine") ||
         mat == MatIdByName("snow");
}

const ModelData& Prop(const char* name) {
  static std::map<std::string, ModelData> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  ModelData m;
  std::string path = std::string(KES_SOURCE_DIR) + "/assets/models/" + name + ".obj";
  EXPECT_TRUE(LoadModelFile(path.c_str(), m)) << path;
  m.name = name;
  return cache.emplace(name, m).first->second;
}

bool InBox(const MBox& b, float x, float y, float z, float margin) {
  return x >= b.x0 - margin && x <= b.x1 + margin && y >= b.y0 - margin && y <= b.y1 + margin &&
         z >= b.z0 - margin && z <= b.z1 + margin;
}

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float DotV(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Distance from p to the triangle abc (closest point by the Voronoi regions of the triangle).
float TriDistance(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  Vec3 ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
  float d1 = DotV(ab, ap), d2 = DotV(ac, ap);
  Vec3 q;
  if (d1 <= 0 && d2 <= 0) {
    q = a;
  } else {
    Vec3 bp = Sub(p, b);
    float d3 = DotV(ab, bp), d4 = DotV(ac, bp);
    Vec3 cp = Sub(p, c);
    float d5 = DotV(ab, cp), d6 = DotV(ac, cp);
    float vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
    if (d3 >= 0 && d4 <= d3) {
      q = b;
    } else if (d6 >= 0 && d5 <= d6) {
      q = c;
    } else if (vc <= 0 && d1 >= 0 && d3 <= 0) {
      float t = d1 / (d1 - d3);
      q = {a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
    } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
      float t = d2 / (d2 - d6);
      q = {a.x + ac.x * t, a.y + ac.y * t, a.z + ac.z * t};
    } else if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
      float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
      q = {b.x + (c.x - b.x) * t, b.y + (c.y - b.y) * t, b.z + (c.z - b.z) * t};
    } else {
      float den = 1 / (va + vb + vc);
      float v = vb * den, w = vc * den;
      q = {a.x + ab.x * v + ac.x * w, a.y + ab.y * v + ac.y * w, a.z + ab.z * v + ac.z * w};
    }
  }
  Vec3 d = Sub(p, q);
  return std::sqrt(DotV(d, d));
}

float MeshDistance(const ModelData& m, Vec3 p) {
  float best = 1e9f;
  for (size_t i = 0; i + 2 < m.verts.size(); i += 3) {
    const MVert* v = &m.verts[i];
    best = std::min(best, TriDistance(p, {v[0].x, v[0].y, v[0].z}, {v[1].x, v[1].y, v[1].z},
                                      {v[2].x, v[2].y, v[2].z}));
  }
  return best;
}

// Distance along an axis-aligned ray (axis 0..2, sign +-1) to the first triangle hit, or
// a negative value when none is hit.
float AxisRay(const ModelData& m, Vec3 o, int axis, float sign) {
  float best = -1;
  for (size_t i = 0; i + 2 < m.verts.size(); i += 3) {
    const MVert* v = &m.verts[i];
    // Project onto the plane across the axis and test the 2D point in the triangle.
    int a = (axis + 1) % 3, b = (axis + 2) % 3;
    auto c = [&](const MVert& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };
    auto oc = [&](int k) { return k == 0 ? o.x : k == 1 ? o.y : o.z; };
    float pa = oc(a), pb = oc(b);
    float d0 = (c(v[1], a) - c(v[0], a)) * (pb - c(v[0], b)) - (c(v[1], b) - c(v[0], b)) * (pa - c(v[0], a));
    float d1 = (c(v[2], a) - c(v[1], a)) * (pb - c(v[1], b)) - (c(v[2], b) - c(v[1], b)) * (pa - c(v[1], a));
    float d2 = (c(v[0], a) - c(v[2], a)) * (pb - c(v[2], b)) - (c(v[0], b) - c(v[2], b)) * (pa - c(v[2], a));
    bool in = (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
    if (!in) continue;
    float area = d0 + d1 + d2;
    if (std::fabs(area) < 1e-9f) continue;
    // Barycentric height of the hit along the axis.
    float h = (d1 * c(v[0], axis) + d2 * c(v[1], axis) + d0 * c(v[2], axis)) / area;
    float t = (h - oc(axis)) * sign;
    if (t >= 0 && (best < 0 || t < best)) best = t;
  }
  return best;
}

// A point inside a collision box is backed by something visible when the mesh lies close
// to it, surrounds it (hit in at least five of the six axis directions), or roofs it over
// so low that no body fits under (the space under a bench or a pallet).
bool Backed(const ModelData& m, Vec3 p, float near) {
  if (MeshDistance(m, p) <= near) return true;
  float up = AxisRay(m, p, 1, 1);
  if (up >= 0 && p.y + up <= 0.6f) return true;
  int hits = up >= 0 ? 1 : 0;
  for (int axis = 0; axis < 3; axis++) {
    for (float sign : {-1.0f, 1.0f}) {
      if (axis == 1 && sign > 0) continue;
      hits += AxisRay(m, p, axis, sign) >= 0 ? 1 : 0;
    }
  }
  return hits >= 5;
}

}  // namespace

TEST(Props, FootprintHeightBoxesAndBudget) {
  for (const PropRow& r : kProps) {
    const ModelData& m = Prop(r.name);
    ASSERT_TRUE(m.valid) << r.name;
    int boxes = static_cast<int>(m.boxes.size());
    EXPECT_GE(boxes, r.boxMin) << r.name;
    EXPECT_LE(boxes, r.boxMax) << r.name;
    const float eps = 1e-4f;
    for (const MBox& b : m.boxes) {
      EXPECT_LE(b.x0, b.x1) << r.name;
      EXPECT_LE(b.z0, b.z1) << r.name;
      EXPECT_GE(b.x0, -r.hx - eps) << r.name;
      EXPECT_LE(b.x1, r.hx + eps) << r.name;
      EXPECT_GE(b.z0, -r.hz - eps) << r.name;
      EXPECT_LE(b.z1, r.hz + eps) << r.name;
      EXPECT_GE(b.y0, -eps) << r.name << ": boxes start on the ground";
      EXPECT_GT(b.y1, b.y0 + 0.05f) << r.name;
      EXPECT_LE(b.y1, m.maxs.y + eps) << r.name << ": box above the model";
    }
    // The drawing stays near the reserved footprint (a little overhang for round
    // or tilted parts), and stands on the ground.
    if (!MayOverhang(r.name)) {
      EXPECT_LE(std::max(-m.mins.x, m.maxs.x), r.hx + 0.12f) << r.name;
      EXPECT_LE(std::max(-m.mins.z, m.maxs.z), r.hz + 0.12f) << r.name;
    }
    EXPECT_LE(m.mins.y, 0.01f) << r.name;
    EXPECT_GE(m.mins.y, -0.7f) << r.name;
    if (r.h > 0) {
      EXPECT_NEAR(m.maxs.y, r.h, 0.05f * r.h) << r.name;
    }
    if (r.budget > 0) {
      EXPECT_LE(static_cast<int>(m.verts.size() / 3), r.budget) << r.name;
    }
  }
}

TEST(Props, CollisionCoversTheSolidParts) {
  // Nearly all of the visible solid surface (not foliage) lies in or right next to a box.
  for (const PropRow& r : kProps) {
    const ModelData& m = Prop(r.name);
    if (r.boxMax == 0 || std::string(r.name).rfind("tree_", 0) == 0) continue;
    double all = 0, covered = 0;
    for (size_t i = 0; i + 2 < m.verts.size(); i += 3) {
      const MVert* v = &m.verts[i];
      if (IsFoliage(v[0].mat)) continue;
      Vec3 e1{v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z};
      Vec3 e2{v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z};
      Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
      double area = 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      float cx = (v[0].x + v[1].x + v[2].x) / 3, cy = (v[0].y + v[1].y + v[2].y) / 3,
            cz = (v[0].z + v[1].z + v[2].z) / 3;
      if (cy < 0 || (r.reach > 0 && cy > r.reach)) continue;  // buried, or out of reach
      all += area;
      for (const MBox& b : m.boxes) {
        if (InBox(b, cx, cy, cz, 0.3f)) {
          covered += area;
          break;
        }
      }
    }
    ASSERT_GT(all, 0) << r.name;
    EXPECT_GE(covered / all, r.cover) << r.name;
  }
}

TEST(Props, NoBoxBlocksEmptyAir) {
  // Sample points spread through every box: most must sit inside or next to the mesh.
  for (const PropRow& r : kProps) {
    const ModelData& m = Prop(r.name);
    for (size_t k = 0; k < m.boxes.size(); k++) {
      const MBox& b = m.boxes[k];
      int backed = 0, n = 0;
      for (float fx : {0.17f, 0.5f, 0.83f}) {
        for (float fy : {0.17f, 0.5f, 0.83f}) {
          for (float fz : {0.17f, 0.5f, 0.83f}) {
            Vec3 p{b.x0 + (b.x1 - b.x0) * fx, b.y0 + (b.y1 - b.y0) * fy, b.z0 + (b.z1 - b.z0) * fz};
            backed += Backed(m, p, 0.35f) ? 1 : 0;
            n++;
          }
        }
      }
      EXPECT_GE(backed, n * 3 / 4) << r.name << " box " << k;
    }
  }
}

namespace {

// Centre of the triangles of one material, with their count.
struct MatSpot {
  Vec3 c{0, 0, 0};
  int n = 0;
};
MatSpot Spot(const ModelData& m, int mat) {
  MatSpot s;
  for (const MVert& v : m.verts) {
    if (v.mat != mat) continue;
    s.c = {s.c.x + v.x, s.c.y + v.y, s.c.z + v.z};
    s.n++;
  }
  if (s.n > 0) s.c = {s.c.x / s.n, s.c.y / s.n, s.c.z / s.n};
  return s;
}

const Vec3* Point(const ModelData& m, const char* key) {
  for (const auto& kv : m.points) {
    if (kv.first == key) return &kv.second;
  }
  return nullptr;
}

bool Overlap(const MBox& a, const MBox& b, Vec3 off) {
  const float e = 1e-4f;
  return a.x0 < b.x1 + off.x - e && a.x1 > b.x0 + off.x + e && a.y0 < b.y1 + off.y - e && a.y1 > b.y0 + off.y + e &&
         a.z0 < b.z1 + off.z - e && a.z1 > b.z0 + off.z + e;
}

}  // namespace

TEST(Props, ContainersStackAndStandSideBySide) {
  const ModelData& m = Prop("container");
  ASSERT_EQ(m.boxes.size(), 1u);
  const MBox& b = m.boxes[0];
  EXPECT_FLOAT_EQ(b.x0, -1.25f);
  EXPECT_FLOAT_EQ(b.x1, 1.25f);
  EXPECT_FLOAT_EQ(b.z0, -3.05f);
  EXPECT_FLOAT_EQ(b.z1, 3.05f);
  EXPECT_FLOAT_EQ(b.y0, 0);
  EXPECT_FLOAT_EQ(b.y1, 2.6f);
  // The drawing is exactly as big: a container stacked at 2.6 m rests on the roof, one
  // 3.2 m beside it leaves a gap.
  EXPECT_FLOAT_EQ(m.mins.y, 0);
  EXPECT_FLOAT_EQ(m.maxs.y, 2.6f);
  EXPECT_LE(m.maxs.x, 1.25f + 1e-4f);
  EXPECT_GE(m.mins.x, -1.25f - 1e-4f);
  EXPECT_LE(m.maxs.z, 3.05f + 1e-4f);
  EXPECT_GE(m.mins.z, -3.05f - 1e-4f);
  EXPECT_FALSE(Overlap(b, b, {0, 2.6f, 0}));
  EXPECT_FALSE(Overlap(b, b, {3.2f, 0, 0}));
  EXPECT_GT(Spot(m, kMatPaint).n, 0) << "container walls take the paint colour";
}

TEST(Props, FencePiecesJoinEndToEnd) {
  for (const char* name : {"fence_wire", "fence_wood"}) {
    const ModelData& m = Prop(name);
    float x0 = 1e9f, x1 = -1e9f, top = 0;
    for (const MBox& b : m.boxes) {
      x0 = std::min(x0, b.x0);
      x1 = std::max(x1, b.x1);
      top = std::max(top, b.y1);
    }
    // Pieces 4.2 m apart leave no gap between their boxes and do not overlap.
    EXPECT_FLOAT_EQ(x0, -2.1f) << name;
    EXPECT_FLOAT_EQ(x1, 2.1f) << name;
    EXPECT_GE(top, 1.1f) << name << ": too low to stop a body";
    EXPECT_LE(m.maxs.x, 2.1f + 1e-4f) << name;
    EXPECT_GE(m.mins.x, -2.1f - 1e-4f) << name;
  }
}

TEST(Props, LampsGlowWhereTheMapsPutTheirLights) {
  struct Case {
    const char* name;
    Vec3 light;  // where the maps place the point light of this lamp
    float tol;
  };
  // Street lamps carry their light 1 m out along +x at 5.2 to 5.4 m; flood lights at 8 m
  // over the pole; the antenna's warning light on its top.
  const Case cases[] = {
      {"lamp_post", {1, 5.3f, 0}, 0.15f},
      {"lamp_flood", {0, 8, 0}, 0.4f},
      {"antenna", {0, 19.8f, 0}, 0.3f},
  };
  const int glow = MatIdByName("glow");
  for (const Case& c : cases) {
    const ModelData& m = Prop(c.name);
    MatSpot s = Spot(m, glow);
    ASSERT_GT(s.n, 0) << c.name << ": no glowing lamp";
    EXPECT_NEAR(s.c.x, c.light.x, c.tol) << c.name;
    EXPECT_NEAR(s.c.y, c.light.y, c.tol) << c.name;
    EXPECT_NEAR(s.c.z, c.light.z, c.tol) << c.name;
    const Vec3* p = Point(m, "light");
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_NEAR(p->y, c.light.y, c.tol) << c.name;
  }
}

TEST(Props, WalkableShapes) {
  // A pallet is stepped over.
  for (const MBox& b : Prop("pallet").boxes) EXPECT_LE(b.y1, 0.2f);
  // A tree has one narrow trunk box around its origin, so forests stay walkable.
  for (const char* name : {"tree_dead", "tree_oak", "tree_palm", "tree_pine", "tree_snow"}) {
    const ModelData& m = Prop(name);
    ASSERT_EQ(m.boxes.size(), 1u) << name;
    const MBox& b = m.boxes[0];
    EXPECT_LE(b.x1 - b.x0, 0.6f) << name;
    EXPECT_LE(b.z1 - b.z0, 0.6f) << name;
    EXPECT_TRUE(InBox(b, 0, 1, 0, 0)) << name;
    EXPECT_GE(b.y1, 2.0f) << name;
  }
  // The bush has no box at all.
  EXPECT_TRUE(Prop("bush").boxes.empty());
}

TEST(Props, StorageTankCollisionFollowsItsShell) {
  // The round shell (radius 7) is walled all the way round: a circle just inside it lies
  // in the boxes everywhere, and no box reaches past the reserved 7.4 m.
  const ModelData& m = Prop("tank_big");
  for (int i = 0; i < 360; i += 3) {
    double a = i * 3.14159265358979 / 180;
    float x = static_cast<float>(6.4 * std::cos(a)), z = static_cast<float>(6.4 * std::sin(a));
    bool in = false;
    for (const MBox& b : m.boxes) in = in || InBox(b, x, 2, z, 0);
    EXPECT_TRUE(in) << "angle " << i;
  }
  for (const MBox& b : m.boxes) {
    for (float x : {b.x0, b.x1}) {
      for (float z : {b.z0, b.z1}) EXPECT_LE(std::sqrt(x * x + z * z), 7.4f);
    }
  }
}
