// Kestrune model review through the game's own renderer: every model (or a chosen few),
// one gun in all 64 skins, or a swatch of every material, each lit by the sun and
// shadowed on a patch of ground under the default sky, one picture per sheet.
//   modelview --gl [--out file.png] [--only prefix,...] [--cell px] [--cols n] [--quality q]
//                  [--lite] [--skins gun_NN] [--materials]
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/models.h"
#include "platform/platform.h"
#include "profile/skins.h"

namespace {

struct Item {
  std::string label;
  int model = -1;
  DrawOpts opts;
  bool side = false;  // guns: seen from their right side, muzzle to the right
};

// One cell's subject framed by its bounds.
struct Frame {
  Vec3 centre;
  float radius = 1;
  float half = 1;  // half the larger of length (z) and height
  float floorY = 0;
};

Frame FrameOf(const ModelData& m, bool side) {
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const MVert& v : m.verts) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  Frame f;
  f.centre = (lo + hi) * 0.5f;
  f.radius = std::max(0.05f, Length(hi - lo) * 0.5f);
  f.half = std::max(0.05f, std::max(hi.z - lo.z, hi.y - lo.y) * 0.5f);
  // Guns float a little above the ground so their shadow shows.
  f.floorY = side ? lo.y - 0.08f : lo.y - 0.002f;
  return f;
}

// A flat square of ground, appended to the model list.
int AddGround() {
  ModelData g;
  g.name = "review_ground";
  g.valid = true;
  const float s = 400;
  auto v = [&](float x, float z) { return MVert{x, 0, z, 0, 0}; };
  g.verts = {v(-s, -s), v(s, -s), v(s, s), v(-s, -s), v(s, s), v(-s, s)};
  g_models.push_back(g);
  return static_cast<int>(g_models.size()) - 1;
}

// A material swatch: a block with a bevelled top and a sphere-like knob, so the pattern
// shows on flat, slanted and curved faces.
int AddSwatch(int material) {
  ModelData m;
  m.name = "swatch";
  m.valid = true;
  auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    for (Vec3 p : {a, b, c, a, c, d}) m.verts.push_back({p.x, p.y, p.z, static_cast<uint8_t>(material), 0});
  };
  const float w = 0.9f, h = 1.2f, t = 0.3f;
  // Sides.
  quad({-w, 0, -w}, {w, 0, -w}, {w, h, -w}, {-w, h, -w});
  quad({-w, 0, w}, {w, 0, w}, {w, h, w}, {-w, h, w});
  quad({-w, 0, -w}, {-w, 0, w}, {-w, h, w}, {-w, h, -w});
  quad({w, 0, -w}, {w, 0, w}, {w, h, w}, {w, h, -w});
  // Bevel and top.
  const float i = w - t;
  quad({-w, h, -w}, {w, h, -w}, {i, h + t, -i}, {-i, h + t, -i});
  quad({-w, h, w}, {w, h, w}, {i, h + t, i}, {-i, h + t, i});
  quad({-w, h, -w}, {-w, h, w}, {-i, h + t, i}, {-i, h + t, -i});
  quad({w, h, -w}, {w, h, w}, {i, h + t, i}, {i, h + t, -i});
  quad({-i, h + t, -i}, {i, h + t, -i}, {i, h + t, i}, {-i, h + t, i});
  // Knob: a coarse sphere on the top.
  const Vec3 c{0, h + t + 0.35f, 0};
  const float r = 0.35f;
  const int rings = 6, slices = 10;
  auto pt = [&](int ring, int slice) {
    const float lat = 3.14159265f * (static_cast<float>(ring) / rings - 0.5f);
    const float lon = 6.2831853f * static_cast<float>(slice) / slices;
    return Vec3{c.x + r * std::cos(lat) * std::cos(lon), c.y + r * std::sin(lat), c.z + r * std::cos(lat) * std::sin(lon)};
  };
  for (int a = 0; a < rings; a++) {
    for (int b = 0; b < slices; b++) quad(pt(a, b), pt(a + 1, b), pt(a + 1, b + 1), pt(a, b + 1));
  }
  g_models.push_back(m);
  return static_cast<int>(g_models.size()) - 1;
}

const char* SpecialName(int id) {
  switch (id) {
    case kMatGlow: return "glow";
    case kMatTeam: return "team";
    case kMatTeam2: return "team2";
    case kMatFlesh: return "flesh";
    case kMatPaint: return "paint";
    default: return "?";
  }
}

bool Selected(const std::string& name, const std::string& only) {
  if (only.empty()) return true;
  size_t start = 0;
  while (start <= only.size()) {
    size_t end = only.find(',', start);
    if (end == std::string::npos) end = only.size();
    const std::string prefix = only.substr(start, end - start);
    if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The built-in font has ASCII only: Turkish letters lose their marks on the labels.
std::string Ascii(const std::string& s) {
  static const char* const kFrom[] = {"ç", "Ç", "ğ", "Ğ", "ı", "İ", "ö", "Ö", "ş", "Ş", "ü", "Ü"};
  static const char* const kTo[] = {"c", "C", "g", "G", "i", "I", "o", "O", "s", "S", "u", "U"};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    for (int k = 0; k < 12 && !done; k++) {
      const std::string f = kFrom[k];
      if (s.compare(i, f.size(), f) == 0) {
        out += kTo[k];
        i += f.size();
        done = true;
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// Colours a match gives the tintable parts: a blue team, the default flesh and paint.
DrawOpts MatchColours() {
  DrawOpts o;
  o.teamCol = {0.22f, 0.42f, 0.86f};
  o.fleshCol = {0.85f, 0.65f, 0.52f};
  o.paintCol = {0.7f, 0.1f, 0.1f};
  return o;
}

void DrawCell(const Item& it, int ground, const GfxEnv& env, int x, int cell, double time) {
  const ModelData* m = GetModel(it.model);
  if (!m) return;
  const Frame f = FrameOf(*m, it.side);
  const float fov = 40;
  const float halfFov = fov * 0.5f * 3.14159265f / 180;
  // Side views fit the length and height; others the bounding sphere.
  const float dist = it.side ? f.half / std::tan(halfFov) * 1.3f + f.half * 0.3f
                             : f.radius / std::sin(halfFov) * 1.08f;
  Vec3 dir = it.side ? Vec3{1, 0.18f, 0} : Vec3{-0.55f, 0.5f, -0.67f};
  dir = dir * (1.0f / Length(dir));
  Camera3D cam;
  const Vec3 eye = f.centre + dir * dist;
  cam.position = {eye.x, eye.y, eye.z};
  cam.target = {f.centre.x, f.centre.y, f.centre.z};
  cam.fovy = fov;

  SceneParams params;
  params.env = &env;
  params.camPos = eye;
  params.time = time;
  params.sunDir = SafeNormal({0.45f, 0.8f, 0.35f});
  const Mat groundAt = MTrans({0, f.floorY, 0});
  GfxPrepare(params, f.centre, [&] {
    GfxModel(it.model, MIdent(), it.opts, 0);
    GfxModel(it.model, MIdent(), it.opts, 1);
  });
  SetViewport(x, 0, cell, cell);
  BeginMode3D(cam);
  GfxDrawSky(params);
  GfxBindShadow();
  GfxModel(ground, groundAt, DrawOpts{}, 0);
  GfxModel(it.model, MIdent(), it.opts, 0);
  GfxModel(it.model, MIdent(), it.opts, 1);
  EndMode3D();
  ResetViewport();
  DrawRectangle(x, cell - 18, cell, 18, Color{0, 0, 0, 150});
  DrawText(Ascii(it.label).c_str(), x + 4, cell - 14, 10, kWhite);
}

int Fail(const char* what) {
  std::fprintf(stderr, "modelview --gl: %s\n", what);
  return 1;
}

}  // namespace

int GlReview(int argc, char** argv) {
  std::string out = "models_gl.png", only, skinsOf;
  int cell = 240, cols = 8, quality = 2;
  bool lite = false, materials = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--gl") {
    } else if (a == "--out" && more) {
      out = argv[++i];
    } else if (a == "--only" && more) {
      only = argv[++i];
    } else if (a == "--cell" && more) {
      cell = std::max(96, std::atoi(argv[++i]));
    } else if (a == "--cols" && more) {
      cols = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--quality" && more) {
      quality = std::atoi(argv[++i]);
    } else if (a == "--lite") {
      lite = true;
    } else if (a == "--skins" && more) {
      skinsOf = argv[++i];
    } else if (a == "--materials") {
      materials = true;
    } else {
      std::fprintf(stderr,
                   "usage: modelview --gl [--out file.png] [--only prefix,...] [--cell px] [--cols n]\n"
                   "                      [--quality q] [--lite] [--skins gun_NN] [--materials]\n");
      return 2;
    }
  }
  LoadAllModels("/nonexistent-models-folder");
  std::vector<Item> items;
  if (materials) {
    std::vector<int> ids;
    for (int id = 0; id < kMatCount; id++) ids.push_back(id);
    for (int id : {kMatGlow, kMatTeam, kMatTeam2, kMatFlesh, kMatPaint}) ids.push_back(id);
    for (int id : ids) {
      Item it;
      it.label = id < kMatCount ? kMats[id].name : SpecialName(id);
      it.model = AddSwatch(id);
      it.opts = MatchColours();
      items.push_back(it);
    }
    // Two skins on the four skin parts: a patterned one and one with glowing accents.
    for (int skin : {4, 12}) {
      for (int part = 0; part < 4; part++) {
        Item it;
        it.label = std::string("skin") + std::to_string(part) + " " + kSkins[skin].name;
        it.model = AddSwatch(kMatSkin0 + part);
        it.opts = MatchColours();
        it.opts.skin = skin;
        items.push_back(it);
      }
    }
  } else if (!skinsOf.empty()) {
    const int gun = ModelIndex(skinsOf.c_str());
    if (gun < 0) return Fail("no such model");
    for (int s = 0; s < kSkinCount; s++) {
      Item it;
      it.label = std::to_string(s) + " " + kSkins[s].name + " p" + std::to_string(kSkins[s].pattern);
      it.model = gun;
      it.opts = MatchColours();
      it.opts.skin = s;
      it.side = true;
      items.push_back(it);
    }
  } else {
    const int count = ModelCount();
    for (int i = 0; i < count; i++) {
      const ModelData* m = GetModel(i);
      if (!Selected(m->name, only)) continue;
      Item it;
      it.label = m->name;
      it.model = i;
      it.opts = MatchColours();
      it.side = m->name.compare(0, 4, "gun_") == 0;
      // Guns show their default skin.
      if (it.side) it.opts.skin = 1;
      items.push_back(it);
    }
  }
  if (materials || !skinsOf.empty()) {
    std::vector<Item> kept;
    for (const Item& it : items) {
      if (Selected(it.label, only)) kept.push_back(it);
    }
    items.swap(kept);
  }
  if (items.empty()) return Fail("nothing to draw");
  const int ground = AddGround();

  cols = std::min(cols, static_cast<int>(items.size()));
  const int rows = (static_cast<int>(items.size()) + cols - 1) / cols;
  const int width = cols * cell;
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  if (!InitWindow(width, cell, "modelview")) return Fail("no window");
  GfxInit(quality, lite);
  if (!GfxReady()) {
    CloseWindow();
    return Fail("the renderer did not start");
  }
  // The default look with little fog, so tall models seen from afar keep their colours.
  GfxEnv env;
  env.fogDen = 0.15f;
  std::vector<uint8_t> sheet(static_cast<size_t>(width) * cell * rows * 3);
  const std::string rowFile = out + ".row.png";
  for (int r = 0; r < rows; r++) {
    BeginDrawing();
    ClearBackground(Color{44, 50, 60, 255});
    for (int c = 0; c < cols; c++) {
      const size_t i = static_cast<size_t>(r * cols + c);
      if (i < items.size()) DrawCell(items[i], ground, env, c * cell, cell, 12.0);
    }
    const bool saved = TakeScreenshot(rowFile.c_str());
    EndDrawing();
    int w = 0, h = 0, n = 0;
    unsigned char* px = saved ? stbi_load(rowFile.c_str(), &w, &h, &n, 3) : nullptr;
    if (!px || w != width || h != cell) {
      if (px) stbi_image_free(px);
      GfxShutdown();
      CloseWindow();
      return Fail("could not read the drawn row back");
    }
    std::copy(px, px + static_cast<size_t>(w) * h * 3, sheet.begin() + static_cast<std::ptrdiff_t>(r) * w * h * 3);
    stbi_image_free(px);
  }
  std::remove(rowFile.c_str());
  GfxShutdown();
  CloseWindow();
  if (!stbi_write_png(out.c_str(), width, cell * rows, 3, sheet.data(), width * 3)) return Fail("cannot write the picture");
  std::printf("modelview: %zu cells drawn through the renderer into %s (%dx%d)\n", items.size(), out.c_str(), width,
              cell * rows);
  return 0;
}
