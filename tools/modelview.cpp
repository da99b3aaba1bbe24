// Kestrune model review: draws every model of the pack into one picture (flat-shaded in
// its material colours, with its name), or checks the pack against the catalogue, or
// (--gl) draws models, skins and materials through the game's renderer.
//   modelview [--out file.png] [--dir models_folder] [--only prefix,...] [--cell pixels] [--cols n]
//   modelview --check [--all] [--dir models_folder]
//   modelview --gl ... (see modelview/glreview.cpp)
// The first two are drawn by a small software rasteriser, so no window or GPU is needed.
#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/modelcheck.h"
#include "gfx/models.h"

namespace {

struct Rgb {
  float r, g, b;
};

// Review colours: the table colours, and for the special ids the colours a model gets in
// a match (a blue team, the default flesh and paint); the skin parts get distinct greys
// so one can see which parts take a weapon skin.
Rgb MatColour(int id) {
  if (id < kMatCount) return {kMats[id].r / 255.f, kMats[id].g / 255.f, kMats[id].b / 255.f};
  switch (id) {
    case kMatGlow: return {1.0f, 0.925f, 0.667f};
    case kMatTeam: return {0.22f, 0.42f, 0.86f};
    case kMatTeam2: return {0.15f, 0.29f, 0.6f};
    case kMatFlesh: return {0.85f, 0.65f, 0.52f};
    case kMatPaint: return {0.7f, 0.1f, 0.1f};
    case kMatSkin0: return {0.42f, 0.45f, 0.38f};
    case kMatSkin0 + 1: return {0.5f, 0.4f, 0.3f};
    case kMatSkin0 + 2: return {0.36f, 0.4f, 0.47f};
    case kMatSkin0 + 3: return {0.6f, 0.6f, 0.6f};
    default: return {1, 0, 1};
  }
}

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  std::vector<float> depth;

  Image(int width, int height) : w(width), h(height), rgb(static_cast<size_t>(width) * height * 3), depth(static_cast<size_t>(width) * height) {}

  void Fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = std::max(0, y0); y < std::min(h, y1); y++) {
      for (int x = std::max(0, x0); x < std::min(w, x1); x++) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
    }
  }
};

struct P3 {
  float x, y, z;
};

// Fills one screen-space triangle with depth testing (smaller z is nearer), clipped to
// the cell rectangle.
void DrawTri(Image& img, P3 a, P3 b, P3 c, Rgb col, int cx0, int cy0, int cx1, int cy1) {
  float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (std::fabs(area) < 1e-8f) return;
  int x0 = std::max(cx0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
  int x1 = std::min(cx1 - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
  int y0 = std::max(cy0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
  int y1 = std::min(cy1 - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
  uint8_t r = static_cast<uint8_t>(std::min(255.f, col.r * 255)), g = static_cast<uint8_t>(std::min(255.f, col.g * 255)),
          bl = static_cast<uint8_t>(std::min(255.f, col.b * 255));
  for (int y = y0; y <= y1; y++) {
    for (int x = x0; x <= x1; x++) {
      float px = x + 0.5f, py = y + 0.5f;
      float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
      float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
      float w2 = 1 - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      float z = w0 * a.z + w1 * b.z + w2 * c.z;
      size_t i = static_cast<size_t>(y) * img.w + x;
      if (z >= img.depth[i]) continue;
      img.depth[i] = z;
      img.rgb[i * 3] = r;
      img.rgb[i * 3 + 1] = g;
      img.rgb[i * 3 + 2] = bl;
    }
  }
}

// Text through stb_easy_font's quads, scaled up.
void DrawText(Image& img, int x, int y, const char* text, int scale) {
  static char buf[60000];
  std::string s = text;
  int quads = stb_easy_font_print(0, 0, s.data(), nullptr, buf, sizeof buf);
  for (int q = 0; q < quads; q++) {
    const float* v = reinterpret_cast<const float*>(buf + q * 64);
    int qx0 = x + static_cast<int>(v[0] * scale), qy0 = y + static_cast<int>(v[1] * scale);
    int qx1 = x + static_cast<int>(v[8] * scale), qy1 = y + static_cast<int>(v[9] * scale);
    img.Fill(qx0, qy0, qx1, qy1, 235, 235, 235);
  }
}

// Draws triangles into a square cell: weapons from the side, everything else in a
// three-quarter view from the front left and above.
void DrawCell(Image& img, const std::vector<MVert>& verts, const std::string& name, bool side, int cx, int cy,
              int cell) {
  if (verts.empty()) return;
  // Side view: the right side, muzzle to the right. Otherwise from the front left.
  float yaw = side ? -1.5708f : 2.45f, pitch = side ? 0.12f : 0.42f;
  float cyw = std::cos(yaw), syw = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  Vec3 lo3{1e9f, 1e9f, 1e9f}, hi3{-1e9f, -1e9f, -1e9f};
  for (const MVert& v : verts) {
    lo3 = {std::min(lo3.x, v.x), std::min(lo3.y, v.y), std::min(lo3.z, v.z)};
    hi3 = {std::max(hi3.x, v.x), std::max(hi3.y, v.y), std::max(hi3.z, v.z)};
  }
  Vec3 mid = (lo3 + hi3) * 0.5f;
  // View space: x right, y up, z away from the viewer.
  auto view = [&](const MVert& v) -> Vec3 {
    float x = v.x - mid.x, y = v.y - mid.y, z = v.z - mid.z;
    float x1 = cyw * x + syw * z, z1 = -syw * x + cyw * z;
    // The viewer sits on the +z1 side, raised by the pitch angle.
    float y2 = cp * y - sp * z1, z2 = sp * y + cp * z1;
    return {x1, y2, -z2};
  };
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  std::vector<Vec3> vs;
  vs.reserve(verts.size());
  for (const MVert& v : verts) {
    Vec3 p = view(v);
    vs.push_back(p);
    lo[0] = std::min(lo[0], p.x);
    hi[0] = std::max(hi[0], p.x);
    lo[1] = std::min(lo[1], p.y);
    hi[1] = std::max(hi[1], p.y);
  }
  int label = 22;
  float span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-4f});
  float scale = (cell - label - 12) / span;
  float ox = cx + cell * 0.5f - (lo[0] + hi[0]) * 0.5f * scale;
  float oy = cy + (cell - label) * 0.5f + (lo[1] + hi[1]) * 0.5f * scale;
  Vec3 light = {-0.45f, 0.75f, -0.5f};
  light = light * (1.0f / Length(light));
  for (size_t i = 0; i + 2 < vs.size(); i += 3) {
    Vec3 n = Cross(vs[i + 1] - vs[i], vs[i + 2] - vs[i]);
    float len = Length(n);
    if (len < 1e-12f) continue;
    n = n * (1.0f / len);
    // Two-sided light: models carry no consistent winding.
    float d = std::fabs(Dot(n, light));
    float shade = 0.42f + 0.58f * d;
    Rgb c = MatColour(verts[i].mat);
    c = {c.r * shade, c.g * shade, c.b * shade};
    P3 p[3];
    for (int k = 0; k < 3; k++) p[k] = {ox + vs[i + k].x * scale, oy - vs[i + k].y * scale, vs[i + k].z};
    DrawTri(img, p[0], p[1], p[2], c, cx, cy, cx + cell, cy + cell - label);
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s  %zu", name.c_str(), verts.size() / 3);
  DrawText(img, cx + 6, cy + cell - label + 4, text, 2);
}

// --only takes a comma-separated list of name prefixes.
bool Selected(const std::string& name, const std::string& only) {
  size_t start = 0;
  while (start <= only.size()) {
    size_t end = only.find(',', start);
    if (end == std::string::npos) end = only.size();
    std::string prefix = only.substr(start, end - start);
    if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0) return true;
    start = end + 1;
  }
  return false;
}

// ---- Assemblies: parts placed the way a match draws them ------------------------------

// Rotation about one axis (radians) followed by a translation.
struct Place {
  Vec3 at;
  char axis = 'y';
  float angle = 0;
};

Vec3 Rotated(Vec3 p, char axis, float a) {
  float c = std::cos(a), s = std::sin(a);
  if (axis == 'x') return {p.x, c * p.y - s * p.z, s * p.y + c * p.z};
  if (axis == 'z') return {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
  return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

void Add(std::vector<MVert>& out, const char* name, const Place& pl) {
  const ModelData* m = GetModelByName(name);
  if (!m) return;
  for (MVert v : m->verts) {
    Vec3 p = Rotated({v.x, v.y, v.z}, pl.axis, pl.angle) + pl.at;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    out.push_back(v);
  }
}

Vec3 Point(const char* model, const char* key) {
  const ModelData* m = GetModelByName(model);
  if (m) {
    for (const auto& kv : m->points) {
      if (kv.first == key) return kv.second;
    }
  }
  return {};
}

struct Assembly {
  std::string name;
  std::vector<MVert> verts;
};

std::vector<Assembly> Assemblies() {
  std::vector<Assembly> out;
  // A standing character: hips at 0.95, head on the neck, limbs hanging from their joints.
  Assembly fig{"figure", {}};
  const float hip = 0.95f;
  Add(fig.verts, "char_torso", {{0, hip, 0}});
  Add(fig.verts, "char_head", {{0, hip + 0.55f, 0}});
  for (int s = -1; s <= 1; s += 2) {
    const char* side = s < 0 ? "_l" : "_r";
    float spread = 0.12f * s;
    Vec3 shoulder{0.235f * s, hip + 0.55f, 0};
    Vec3 elbow = shoulder + Rotated({0, -0.29f, 0}, 'z', spread);
    Add(fig.verts, ("char_upper" + std::string(side)).c_str(), {shoulder, 'z', spread});
    Add(fig.verts, ("char_fore" + std::string(side)).c_str(), {elbow, 'z', spread * 0.5f});
    Vec3 hipJ{0.1f * s, hip, 0};
    Add(fig.verts, ("char_thigh" + std::string(side)).c_str(), {hipJ});
    Add(fig.verts, ("char_shin" + std::string(side)).c_str(), {hipJ + Vec3{0, -0.46f, 0}});
  }
  out.push_back(fig);
  // The jeep on its wheels.
  Assembly jeep{"jeep assembled", {}};
  Add(jeep.verts, "jeep", {});
  for (const char* w : {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}) Add(jeep.verts, "jeep_wheel", {Point("jeep", w)});
  out.push_back(jeep);
  // The motorbike: fork at the steering pivot, front wheel at the fork's hub.
  Assembly moto{"moto assembled", {}};
  Vec3 steer = Point("moto", "steer");
  Add(moto.verts, "moto", {});
  Add(moto.verts, "moto_fork", {steer});
  Add(moto.verts, "moto_wheel", {steer + Point("moto_fork", "wheel_f")});
  Add(moto.verts, "moto_wheel", {Point("moto", "wheel_r")});
  out.push_back(moto);
  // The aircraft carries propellers on its inner engines.
  Assembly plane{"plane assembled", {}};
  Add(plane.verts, "plane", {});
  Add(plane.verts, "plane_prop", {Point("plane", "prop0_0")});
  Add(plane.verts, "plane_prop", {Point("plane", "prop1_0")});
  out.push_back(plane);
  return out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: modelview [--out file.png] [--dir models] [--only prefix,...] [--cell px] [--cols n]\n"
               "       modelview --check [--all] [--dir models]\n");
  return 2;
}

}  // namespace

// The renderer-driven review (modelview/glreview.cpp).
int GlReview(int argc, char** argv);

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (std::string(argv[i]) == "--gl") return GlReview(argc, argv);
  }
  std::string out = "models.png", dir, only;
  bool check = false, all = false;
  int cell = 240, cols = 8;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--check") {
      check = true;
    } else if (a == "--all") {
      all = true;
    } else if (a == "--out" && more) {
      out = argv[++i];
    } else if (a == "--dir" && more) {
      dir = argv[++i];
    } else if (a == "--only" && more) {
      only = argv[++i];
    } else if (a == "--cell" && more) {
      cell = std::max(64, std::atoi(argv[++i]));
    } else if (a == "--cols" && more) {
      cols = std::max(1, std::atoi(argv[++i]));
    } else {
      return Usage();
    }
  }
  // Without --dir the pack inside this program is read (a folder without index.txt).
  int count = LoadAllModels(dir.empty() ? "/nonexistent-models-folder" : dir.c_str());

  if (check) {
    std::vector<std::string> fails = CheckModelCatalogue(g_models, all);
    for (const std::string& f : fails) std::printf("%s\n", f.c_str());
    std::printf("%d models checked against a catalogue of %d: %zu failures\n", count, ModelCatalogueSize(),
                fails.size());
    return fails.empty() ? 0 : 1;
  }

  std::vector<Assembly> list;
  for (const ModelData& m : g_models) {
    if (only.empty() || Selected(m.name, only)) list.push_back({m.name, m.verts});
  }
  for (Assembly& a : Assemblies()) {
    if (!a.verts.empty() && (only.empty() || Selected(a.name, only))) list.push_back(std::move(a));
  }
  if (list.empty()) {
    std::fprintf(stderr, "modelview: no models to draw\n");
    return 1;
  }
  cols = std::min(cols, static_cast<int>(list.size()));
  int rows = (static_cast<int>(list.size()) + cols - 1) / cols;
  Image img(cols * cell, rows * cell);
  for (int y = 0; y < img.h; y++) {
    for (int x = 0; x < img.w; x++) {
      bool odd = ((x / cell) + (y / cell)) % 2;
      size_t i = (static_cast<size_t>(y) * img.w + x) * 3;
      img.rgb[i] = odd ? 44 : 52;
      img.rgb[i + 1] = odd ? 50 : 58;
      img.rgb[i + 2] = odd ? 60 : 70;
    }
  }
  std::fill(img.depth.begin(), img.depth.end(), 1e30f);
  for (size_t i = 0; i < list.size(); i++) {
    int cx = static_cast<int>(i) % cols * cell, cy = static_cast<int>(i) / cols * cell;
    DrawCell(img, list[i].verts, list[i].name, list[i].name.compare(0, 4, "gun_") == 0, cx, cy, cell);
  }
  if (!stbi_write_png(out.c_str(), img.w, img.h, 3, img.rgb.data(), img.w * 3)) {
    std::fprintf(stderr, "modelview: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("modelview: %zu models drawn into %s (%dx%d)\n", list.size(), out.c_str(), img.w, img.h);
  return 0;
}
