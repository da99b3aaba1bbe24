// Kestrune renderer core: programs, noise texture, quality and shadow map, the frame's
// lighting uniforms, sky, map chunks and the per-model mesh cache (see gfx.h).
#include "gfx/gfx.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfxinternal.h"
#include "gfx/models.h"
#include "gfx/shaders.h"
#include "map/map.h"
#include "profile/skins.h"

namespace {

// Uniform locations; below 0 means the program lacks the uniform and setting it is skipped.
struct Locs {
  int vm = -1, camPos = -1, sunDir = -1, sunCol = -1, amb = -1, fogCol = -1, fogDen = -1;
  int time = -1, night = -1, quality = -1, lightVP = -1, shadowMap = -1, noise = -1;
  int shadowOn = -1, shadowRes = -1, shadowRange = -1, lp = -1, lc = -1, nl = -1;
  int teamA = -1, flesh = -1, paint = -1, skinC = -1, skinPat = -1, skinGlow = -1;
  int skinSeed = -1, tint = -1, emit = -1, island = -1, sea = -1;
  // Sky program.
  int hor = -1, top = -1, skySunDir = -1, skySunCol = -1, skyTime = -1, skyNight = -1;
  int clouds = -1, skyQuality = -1;
};

// One model's GPU meshes: everything, and the magazine apart so it can move on reload.
struct ModelMeshes {
  // Set on the first build attempt, so a model that is missing or has no valid meshes is not
  // rebuilt on every draw.
  bool tried = false;
  Mesh main;
  bool hasMain = false;
  Mesh mag;
  bool hasMag = false;
  // Average of the magazine's vertices in model space; magDir is always unit length.
  Vec3 magCenter;
  Vec3 magDir{0, -1, 0};
};

// The surface and sky programs compiled and linked. Every GPU entry point returns early while this
// is false.
bool g_ok = false;
bool g_lite = false;
int g_quality = 2;
// Resolution of the current shadow target, 0 when there is none.
int g_shRes = 0;
// Half the width, in metres, of the orthographic box the shadow map covers.
float g_shExtent = 50;
// Passed to the surface shader; each shadow pass sets it to 170.
float g_shRange = 160;
DepthTarget g_shadow;
bool g_shadowEnabled = true;
// True only after a shadow pass completed this frame. GfxPrepare clears it first and tells the
// shader from it whether to shade.
bool g_shadowReady = false;
// Nonzero while the shadow pass runs its casters, so GfxModel draws depth only.
int g_shadowOnly = 0;
// The light's projection times modelview from the last shadow pass, handed to the surface shader.
Mat g_lightVP;
// View distance for chunk culling; the main far clip plane is 80 m beyond it.
float g_far = 330;
float g_island = 0;
uint8_t g_sea[3] = {30, 90, 140};
Texture g_noiseTex;
Shader g_shader, g_depthShader, g_skyShader;
Mesh g_skyMesh;
Locs L;
// One record per model index, sized to ModelCount; meshes are built lazily by EnsureModel.
std::vector<ModelMeshes> g_cache;
std::vector<gfxcore::Chunk> g_chunks;
bool g_culling = true;
GfxMapStats g_stats;

// Names that mark GPUs too old for the full shaders.
const char* const kWeakGpus[] = {"GTS 2",      "GT 2",        "GT 1",        "GTX 2",
                                 "GeForce 8",  "GeForce 9",   "GMA",         "Radeon HD 2",
                                 "Radeon HD 3", "Radeon HD 4", "Radeon X"};

Vector3 V3(Vec3 v) { return {v.x, v.y, v.z}; }

// Locations are looked up once after linking. The sky program needs its own lookups even for names
// it shares with the surface program (uSunDir, uTime...), because each program numbers its
// uniforms separately.
void LocateUniforms() {
  auto m = [](const char* name) { return GetShaderLocation(g_shader, name); };
  L.vm = m("uVM");
  L.camPos = m("uCamPos");
  L.sunDir = m("uSunDir");
  L.sunCol = m("uSunCol");
  L.amb = m("uAmb");
  L.fogCol = m("uFogCol");
  L.fogDen = m("uFogDen");
  L.time = m("uTime");
  L.night = m("uNight");
  L.quality = m("uQuality");
  L.lightVP = m("uLightVP");
  L.shadowMap = m("uShadowMap");
  L.noise = m("uNoise");
  L.shadowOn = m("uShadowOn");
  L.shadowRes = m("uShadowRes");
  L.shadowRange = m("uShadowRange");
  L.lp = m("uLP");
  L.lc = m("uLC");
  L.nl = m("uNL");
  L.teamA = m("uTeamA");
  L.flesh = m("uFlesh");
  L.paint = m("uPaint");
  L.skinC = m("uSkinC");
  L.skinPat = m("uSkinPat");
  L.skinGlow = m("uSkinGlow");
  L.skinSeed = m("uSkinSeed");
  L.tint = m("uTint");
  L.emit = m("uEmit");
  L.island = m("uIsland");
  L.sea = m("uSea");
  auto s = [](const char* name) { return GetShaderLocation(g_skyShader, name); };
  L.hor = s("uHor");
  L.top = s("uTop");
  L.skySunDir = s("uSunDir");
  L.skySunCol = s("uSunCol");
  L.skyTime = s("uTime");
  L.skyNight = s("uNight");
  L.clouds = s("uClouds");
  L.skyQuality = s("uQuality");
}

// 256 x 256 value-noise table from a fixed LCG; red repeats green shifted by (37, 17) so
// one bilinear fetch gives two neighbouring z-slices.
Texture MakeNoiseTexture() {
  // The high byte of each LCG step fills the table, so the texture is the same on every run.
  std::vector<uint8_t> table(256 * 256);
  uint32_t state = 0x1234567u;
  for (uint8_t& t : table) {
    state = state * 1664525u + 1013904223u;
    t = static_cast<uint8_t>(state >> 24);
  }
  std::vector<uint8_t> px(256 * 256 * 4);
  for (int i = 0; i < 256; i++) {
    for (int j = 0; j < 256; j++) {
      uint8_t* p = &px[(static_cast<size_t>(i) * 256 + j) * 4];
      p[0] = table[((i + 17) & 255) * 256 + ((j + 37) & 255)];
      p[1] = table[i * 256 + j];
      p[2] = 0;
      p[3] = 255;
    }
  }
  return LoadTextureRGBA(px.data(), 256, 256);
}

// Only meshes that uploaded validly are unloaded; afterwards the cache is empty and every model is
// rebuilt on demand.
void ReleaseModelMeshes() {
  for (ModelMeshes& r : g_cache) {
    if (r.hasMain) UnloadMesh(r.main);
    if (r.hasMag) UnloadMesh(r.mag);
  }
  g_cache.clear();
}

// Linear scan of the model's key/value pairs. `found` is only ever set to true, so the caller must
// start it false; an absent key returns 0.
float MetaOr(const ModelData& m, const char* key, bool* found) {
  for (const auto& kv : m.meta) {
    if (kv.first == key) {
      *found = true;
      return kv.second;
    }
  }
  return 0;
}

// Collects three floats of position and four bytes of colour per vertex; Count is derived from the
// positions.
struct MeshBuilder {
  std::vector<float> pos;
  std::vector<uint8_t> col;
  void Add(const MVert& v, MatColour c) {
    pos.insert(pos.end(), {v.x, v.y, v.z});
    col.insert(col.end(), {c.r, c.g, c.b, c.a});
  }
  int Count() const { return static_cast<int>(pos.size() / 3); }
};

// The cache record of a model index that is known to be in range; built on first use.
ModelMeshes& EnsureModel(int index) {
  // When the model count changes, the whole cache is dropped and resized, and every model rebuilds
  // on its next use.
  if (static_cast<int>(g_cache.size()) != ModelCount()) {
    ReleaseModelMeshes();
    g_cache.resize(static_cast<size_t>(ModelCount()));
  }
  ModelMeshes& r = g_cache[static_cast<size_t>(index)];
  if (r.tried) return r;
  r.tried = true;
  const ModelData* m = GetModel(index);
  // A missing model leaves the record tried with neither mesh, so every draw of it is skipped.
  if (!m) return r;
  MeshBuilder mainB, magB;
  std::vector<Vec3> magPts;
  for (const MVert& v : m->verts) {
    // Tintable colours give team, flesh and paint materials a white or grey base, which the shader
    // then colours from the DrawOpts colours.
    const MatColour c = MatCol(v.mat, true);
    // Magazine vertices go into a mesh of their own, so reload animation can move it apart from
    // the gun.
    if (v.mag) {
      magB.Add(v, c);
      magPts.push_back({v.x, v.y, v.z});
    } else {
      mainB.Add(v, c);
    }
  }
  if (mainB.Count() > 0) {
    r.main = UploadMesh(mainB.pos.data(), mainB.col.data(), mainB.Count());
    r.hasMain = IsMeshValid(r.main);
  }
  if (magB.Count() > 0) {
    r.mag = UploadMesh(magB.pos.data(), magB.col.data(), magB.Count());
    r.hasMag = IsMeshValid(r.mag);
  }
  // Centre and the way the magazine leaves the gun: its bottom end minus its top end,
  // unless the model says otherwise.
  Vec3 top, bottom;
  int nTop = 0, nBottom = 0;
  if (!magPts.empty()) {
    float minY = 1e9f, maxY = -1e9f;
    Vec3 sum;
    for (Vec3 p : magPts) {
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
      sum += p;
    }
    r.magCenter = sum * (1.0f / static_cast<float>(magPts.size()));
    // The band is a quarter of the magazine's height and at least 4 mm. A magazine spanning y
    // 0..0.2 gives a band of 0.05: the top points lie above 0.15, the bottom points below 0.05.
    const float band = std::max(0.004f, (maxY - minY) * 0.25f);
    for (Vec3 p : magPts) {
      if (p.y > maxY - band) top += p, nTop++;
      if (p.y < minY + band) bottom += p, nBottom++;
    }
  }
  bool fx = false, fy = false, fz = false;
  const Vec3 meta{MetaOr(*m, "mag_dx", &fx), MetaOr(*m, "mag_dy", &fy), MetaOr(*m, "mag_dz", &fz)};
  Vec3 dir{0, -1, 0};
  // The model's mag_dx/dy/dz win when at least one key is present and the vector is nonzero.
  // Otherwise the measured bottom minus top is used, and failing that straight down.
  if ((fx || fy || fz) && (meta.x != 0 || meta.y != 0 || meta.z != 0)) {
    dir = meta;
  } else if (nTop > 0 && nBottom > 0) {
    dir = bottom * (1.0f / nBottom) - top * (1.0f / nTop);
  }
  const float len = Length(dir);
  // A direction shorter than 1e-4 cannot be normalised reliably, so it falls back to straight
  // down.
  r.magDir = len < 1e-4f ? Vec3{0, -1, 0} : dir * (1.0f / len);
  return r;
}

// The index must be in range and the renderer ready, since EnsureModel uploads meshes.
bool ModelInRange(int model) { return g_ok && model >= 0 && model < ModelCount(); }

// Horizontal distance from a point to a chunk's rectangle.
float RectDistance(const gfxcore::Chunk& c, Vec3 p) {
  // Zero when the point is over the rectangle. Example: a chunk spanning x 0..10 and a point at x
  // 15 gives dx 5.
  const float cx = (c.min.x + c.max.x) * 0.5f, cz = (c.min.z + c.max.z) * 0.5f;
  const float dx = std::max(0.0f, std::fabs(cx - p.x) - (c.max.x - c.min.x) * 0.5f);
  const float dz = std::max(0.0f, std::fabs(cz - p.z) - (c.max.z - c.min.z) * 0.5f);
  return std::sqrt(dx * dx + dz * dz);
}

void SetVec3(Shader s, int loc, Vec3 v) { SetShaderVec3(s, loc, V3(v)); }

void RenderShadowMap(const SceneParams& params, Vec3 focus, const std::function<void()>& casters) {
  const Vec3 s = SafeNormal(params.sunDir);
  // Without a sun there is nothing to shade.
  if (Length(s) < 0.5f) return;
  // With the sun almost straight up, the cross product with +Y degenerates, so +Z serves as the up
  // vector instead.
  const Vec3 up = std::fabs(s.y) > 0.97f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  // a and b span the plane across the light, the two axes along which the focus is snapped.
  Vec3 a = Cross(up, s), b;
  if (Length(a) < 1e-6f) {
    a = {};
  } else {
    a = a * (1.0f / Length(a));
    b = Cross(s, a);
  }
  // Move the focus in whole texels across the light, so the map does not shimmer.
  const float texel = 2 * g_shExtent / static_cast<float>(g_shRes);
  Vec3 target = focus;
  for (Vec3 axis : {a, b}) {
    const float d = Dot(focus, axis);
    // The remainder of the focus's coordinate on each axis after whole texels. Subtracting it puts
    // the target on the texel grid.
    const float r = d - std::round(d / texel) * texel;
    target -= axis * r;
  }
  Camera3D cam;
  // The camera sits 80 m back along the sun from the target. With clip planes 5..175, depth covers
  // 75 m in front of the target to 95 m behind it; fovy here is the box's full width, 2 × extent.
  cam.position = V3(target + s * 80.0f);
  cam.target = V3(target);
  cam.up = V3(up);
  cam.fovy = 2 * g_shExtent;
  cam.projection = CAMERA_ORTHOGRAPHIC;
  SetClipPlanes(5, 175);
  g_shRange = 170;

  BeginDepthTarget(g_shadow);
  ClearBackground(kWhite);
  BeginMode3D(cam);
  // Read after BeginMode3D has set both matrices, so the surface shader projects with exactly what
  // the depth pass used.
  g_lightVP = MMul(FromRay(GetMatrixProjection()), FromRay(GetMatrixModelview()));
  // Both faces of every surface cast shadows.
  DisableBackfaceCulling();
  // Routes GfxModel calls made by the casters callback to the depth program.
  g_shadowOnly = 1;
  const Matrix ident;
  for (const gfxcore::Chunk& c : g_chunks) {
    // Chunks marked noShadow, and those more than 1.5 × extent from the snapped target
    // horizontally, are left out of the map.
    if (c.noShadow || RectDistance(c, target) > 1.5f * g_shExtent) continue;
    DrawMesh(c.mesh, g_depthShader, ident);
  }
  if (casters) casters();
  DrawFlush();
  g_shadowOnly = 0;
  EndMode3D();
  EndDepthTarget();
  g_shadowReady = true;
}

// Draws one empty triangle with each program in the state the frame uses, so a driver
// that generates shader code lazily does it now, under the loading text, and not in the
// middle of the first frame.
void WarmUp() {
  // All three positions are zero, so the triangle covers no pixels but still runs each program.
  const float pos[9] = {};
  const uint8_t col[12] = {128, 128, 128, 248, 128, 128, 128, 248, 128, 128, 128, 248};
  const Mesh m = UploadMesh(pos, col, 3);
  const Matrix ident;
  Camera3D cam;
  cam.position = {0, 10, 10};
  // The depth program is warmed only when a shadow target exists to draw into.
  if (g_shadow.fbo) {
    BeginDepthTarget(g_shadow);
    BeginMode3D(cam);
    DisableBackfaceCulling();
    DrawMesh(m, g_depthShader, ident);
    EndMode3D();
    EndDepthTarget();
  }
  // Binds the textures and samplers first, so the surface program warms in the state the frame
  // uses.
  GfxBindShadow();
  BeginMode3D(cam);
  DisableBackfaceCulling();
  DrawMesh(m, g_skyShader, ident);
  DrawMesh(m, g_shader, ident);
  EndMode3D();
  UnloadMesh(m);
}

}  // namespace

// ---- Materials -----------------------------------------------------------------------

MatColour MatCol(int material, bool tintable) {
  // Packs the pattern into the top five bits, the shiny flag into bit 2 and a two-bit index into
  // the low bits. Pattern 27, not shiny, index 0 gives 27 << 3 = 216.
  auto code = [](int pattern, bool shiny, int low) {
    return static_cast<uint8_t>(((pattern & 31) << 3) | (shiny ? 4 : 0) | (low & 3));
  };
  MatColour c;
  // Table materials count as shiny from a gloss of 0.45 up.
  if (material >= 0 && material < kMatCount) {
    const MatDef& d = kMats[material];
    return {d.r, d.g, d.b, code(d.kind, d.gloss >= 0.45f, 0)};
  }
  switch (material) {
    case kMatGlow: return {255, 236, 170, code(26, false, 0)};
    // Tintable team materials carry pattern 27 on a white or grey base; otherwise they get fixed
    // greys with pattern 25.
    case kMatTeam: return tintable ? MatColour{255, 255, 255, code(27, false, 0)} : MatColour{150, 150, 150, code(25, false, 0)};
    case kMatTeam2: return tintable ? MatColour{175, 175, 175, code(27, false, 0)} : MatColour{110, 110, 110, code(25, false, 0)};
    case kMatFlesh: return tintable ? MatColour{255, 255, 255, code(28, false, 0)} : MatColour{225, 185, 150, code(0, false, 0)};
    case kMatPaint: return tintable ? MatColour{255, 255, 255, code(29, false, 0)} : MatColour{170, 40, 40, code(19, false, 0)};
    default: break;
  }
  // The four skin materials are shiny and keep their index 0..3 in the low bits.
  if (material >= kMatSkin0 && material < kMatSkin0 + 4) {
    return {255, 255, 255, code(30, true, material - kMatSkin0)};
  }
  // Any other material keeps c's default colour with pattern 31.
  c.a = code(31, false, 0);
  return c;
}

GfxEnv EnvOf(const Map& map) {
  GfxEnv e;
  std::memcpy(e.horizon, map.horizon, 3);
  std::memcpy(e.zenith, map.zenith, 3);
  e.fogCol = map.fogCol;
  e.fogDen = map.fogDen;
  e.sunCol = map.sunCol;
  e.amb = map.amb;
  e.night = map.night;
  e.clouds = map.clouds;
  return e;
}

// ---- Lifecycle and quality -----------------------------------------------------------

void GfxInit(int quality, bool forceLite) {
  // A second call while ready does nothing; GfxShutdown must come first.
  if (g_ok) return;
  g_quality = std::clamp(quality, 0, 3);
  const char* renderer = GetGLRenderer();
  TraceLog(LOG_INFO, "Kestrune: GL_RENDERER = %s", renderer);
  // The lite path is taken when forced, when quality 0 or below is asked, or when the renderer
  // string matches the old-GPU list.
  g_lite = forceLite || quality <= 0 || GfxWeakGpu(renderer);
  if (g_lite) TraceLog(LOG_INFO, "Kestrune: HAFIF cizim modu (eski ekran karti)");

  // The time covers compiling and linking and, for drivers that generate code at the
  // first draw, the warm-up draw that makes them do it now.
  const auto t0 = std::chrono::steady_clock::now();
  g_shader = LoadShaderFromMemory(kSurfaceVS, ShaderVariant(kSurfaceFS, g_lite).c_str());
  g_depthShader = LoadShaderFromMemory(kDepthVS, kDepthFS);
  g_skyShader = LoadShaderFromMemory(kSkyVS, ShaderVariant(kSkyFS, g_lite).c_str());
  const bool ok = IsShaderValid(g_shader) && IsShaderValid(g_skyShader);
  if (ok) {
    g_ok = true;
    g_noiseTex = MakeNoiseTexture();
    g_skyMesh = GenMeshSphere(1, 24, 48);
    LocateUniforms();
    // The samplers read units 10 (shadow depth) and 11 (noise), the units GfxBindShadow binds.
    SetShaderInt(g_shader, L.shadowMap, 10);
    SetShaderInt(g_shader, L.noise, 11);
    g_cache.clear();
    // Zeroing the resolution makes the GfxSetQuality call below create a fresh shadow target.
    g_shRes = 0;
    GfxSetQuality(g_lite ? 0 : quality);
    WarmUp();
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  TraceLog(LOG_INFO, "Kestrune: shader derleme+baglama suresi %.2f sn", secs);
  // On failure every program is unloaded and g_ok stays false, so all later Gfx calls return
  // early.
  if (!ok) {
    TraceLog(LOG_ERROR, "Kestrune: shader derlenemedi");
    UnloadShader(g_shader);
    UnloadShader(g_depthShader);
    UnloadShader(g_skyShader);
    g_shader = g_depthShader = g_skyShader = Shader{};
  }
}

void GfxShutdown() {
  if (!g_ok) return;
  UnloadTexture(g_noiseTex);
  g_noiseTex = Texture{};
  gfxcore::ReleaseChunks();
  ReleaseModelMeshes();
  // fbo is nonzero only when a shadow target was created.
  if (g_shadow.fbo) UnloadDepthTarget(g_shadow);
  g_shadow = DepthTarget{};
  g_shRes = 0;
  UnloadMesh(g_skyMesh);
  g_skyMesh = Mesh{};
  UnloadShader(g_shader);
  UnloadShader(g_depthShader);
  UnloadShader(g_skyShader);
  g_shader = g_depthShader = g_skyShader = Shader{};
  g_ok = false;
}

bool GfxReady() { return g_ok; }

bool GfxWeakGpu(const char* renderer) {
  for (const char* weak : kWeakGpus) {
    // Case-sensitive substring match; a null renderer string never counts as weak. Example:
    // "GeForce 9600 GT" matches "GeForce 9".
    if (renderer && std::strstr(renderer, weak)) return true;
  }
  return false;
}

void GfxSetQuality(int q) {
  // The lite path keeps quality 0 whatever is asked: old GPUs get neither shadows nor
  // the heavier surface detail.
  const int request = g_lite ? std::min(q, 0) : q;
  g_quality = std::clamp(request, 0, 3);
  if (!g_ok) return;
  int res = 0;
  float extent = 44;
  // Quality 3 gives 4096 texels over 62 m, 2 gives 2048 over 52 m, 1 gives 1024 over 44 m, and 0
  // or below no shadow map.
  if (request >= 3) {
    res = 4096, extent = 62;
  } else if (request == 2) {
    res = 2048, extent = 52;
  } else if (request == 1) {
    res = 1024, extent = 44;
  }
  g_shExtent = extent;
  // Same resolution, with either no shadow wanted or a target already in place, means nothing to
  // reallocate. The extent above is still updated.
  if (res == g_shRes && (res == 0 || g_shadow.fbo)) return;
  if (g_shadow.fbo) UnloadDepthTarget(g_shadow);
  g_shadow = DepthTarget{};
  g_shRes = 0;
  // If the target cannot be created, g_shRes stays 0 and GfxPrepare skips the shadow pass.
  if (res > 0) {
    g_shadow = LoadDepthTarget(res, res);
    if (g_shadow.fbo) {
      g_shRes = res;
    } else {
      TraceLog(LOG_WARNING, "Kestrune: golge FBO eksik, golgeler kapatildi");
    }
  }
}

int GfxQuality() { return g_quality; }
bool GfxIsLite() { return g_lite; }
float GfxFarDistance() { return g_far; }
int GfxShadowSize() { return g_shRes; }
float GfxShadowExtent() { return g_shExtent; }
void GfxSetShadowEnabled(bool on) { g_shadowEnabled = on; }

// ---- The frame ---------------------------------------------------------------------------

void GfxPrepare(const SceneParams& params, Vec3 focus, const std::function<void()>& casters) {
  g_shadowReady = false;
  if (!g_ok) return;
  // A pass needs a target, an environment with a sun and shadows switched on.
  if (g_shadow.fbo && g_shRes > 0 && params.env && g_shadowEnabled) {
    RenderShadowMap(params, focus, casters);
  }
  // The main view's clip planes, whether or not a shadow pass changed them.
  SetClipPlanes(0.08, g_far + 80);

  const Shader s = g_shader;
  SetVec3(s, L.camPos, params.camPos);
  SetVec3(s, L.sunDir, params.sunDir);
  // Without an environment, the sun colour, ambient, fog and night uniforms keep their previous
  // values.
  if (params.env) {
    const GfxEnv& e = *params.env;
    SetVec3(s, L.sunCol, e.sunCol);
    SetVec3(s, L.amb, e.amb);
    SetVec3(s, L.fogCol, e.fogCol);
    SetShaderFloat(s, L.fogDen, e.fogDen);
    SetShaderFloat(s, L.night, e.night);
  }
  // Time wraps every hour so the float sent to the shader keeps its precision.
  SetShaderFloat(s, L.time, static_cast<float>(std::fmod(params.time, 3600.0)));
  // The shader sees at most quality 2; quality 3 only buys the larger shadow map.
  SetShaderInt(s, L.quality, std::min(g_quality, 2));
  // At least 1, even when no shadow map exists.
  SetShaderFloat(s, L.shadowRes, static_cast<float>(std::max(g_shRes, 1)));
  SetShaderFloat(s, L.shadowRange, g_shRange);
  SetShaderFloat(s, L.island, g_island);
  SetVec3(s, L.sea, Vec3{g_sea[0] / 255.0f, g_sea[1] / 255.0f, g_sea[2] / 255.0f});
  Vector4 lp[8] = {};
  Vector3 lc[8] = {};
  // At most eight lights reach the shader; unused slots stay zero and uNL tells it how many count.
  const int n = static_cast<int>(std::min<size_t>(8, params.lights.size()));
  for (int i = 0; i < n; i++) {
    const GfxLight& l = params.lights[static_cast<size_t>(i)];
    lp[i] = {l.pos.x, l.pos.y, l.pos.z, l.radius};
    lc[i] = V3(l.col);
  }
  SetShaderVec4Array(s, L.lp, lp, 8);
  SetShaderVec3Array(s, L.lc, lc, 8);
  SetShaderInt(s, L.nl, n);
  // Neutral tint and no emission for the map chunks; GfxModel sets both again for each model.
  SetVec3(s, L.tint, Vec3{1, 1, 1});
  SetShaderFloat(s, L.emit, 0);
  SetShaderFloat(s, L.shadowOn, g_shadowReady ? 1.0f : 0.0f);
  SetShaderMatrix(s, L.lightVP, ToRay(g_lightVP));
}

void GfxBindShadow() {
  if (!g_ok) return;
  // The units match the sampler values set in GfxInit; without a shadow target only the noise is
  // bound.
  BindTexture(g_noiseTex, 11);
  if (g_shadow.fbo) BindTexture(g_shadow.depth, 10);
  SetShaderInt(g_shader, L.shadowMap, 10);
  SetShaderInt(g_shader, L.noise, 11);
}

void GfxDrawSky(const SceneParams& params) {
  if (!g_ok || !params.env) return;
  const GfxEnv& e = *params.env;
  const Shader s = g_skyShader;
  SetVec3(s, L.hor, Vec3{e.horizon[0] / 255.0f, e.horizon[1] / 255.0f, e.horizon[2] / 255.0f});
  SetVec3(s, L.top, Vec3{e.zenith[0] / 255.0f, e.zenith[1] / 255.0f, e.zenith[2] / 255.0f});
  SetVec3(s, L.skySunDir, params.sunDir);
  SetVec3(s, L.skySunCol, e.sunCol);
  SetShaderFloat(s, L.skyTime, static_cast<float>(std::fmod(params.time, 3600.0)));
  SetShaderFloat(s, L.skyNight, e.night);
  SetShaderFloat(s, L.clouds, e.clouds);
  SetShaderInt(s, L.skyQuality, std::min(g_quality, 2));
  DisableBackfaceCulling();
  // A sphere of radius 500 centred on the camera, so it moves with the view and is never reached.
  // Culling is off because it is seen from inside.
  DrawMesh(g_skyMesh, s, ToRay(MMul(MTrans(params.camPos), MScale(500))));
}

void GfxDrawMap(const SceneParams& params, const Frustum& frustum) {
  // The counters are reset even when the renderer is not ready, so the stats never show a stale
  // frame.
  g_stats.drawnChunks = g_stats.drawnTriangles = 0;
  if (!g_ok) return;
  DisableBackfaceCulling();
  // Nearest first, so hidden surfaces fail the depth test before they are shaded.
  static std::vector<std::pair<float, const gfxcore::Chunk*>> order;
  order.clear();
  for (const gfxcore::Chunk& c : g_chunks) {
    const float d = RectDistance(c, params.camPos);
    // alwaysDraw chunks, or every chunk with culling off, skip both the frustum and the distance
    // test.
    const bool visible = c.alwaysDraw || !g_culling || (frustum.Sees(c.min, c.max) && d <= g_far);
    // alwaysDraw chunks get the key 1e9 and are drawn last. The stable sort keeps chunks with
    // equal distances in their stored order.
    if (visible) order.push_back({c.alwaysDraw ? 1e9f : d, &c});
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const Matrix ident;
  for (const auto& o : order) {
    DrawMesh(o.second->mesh, g_shader, ident);
    g_stats.drawnChunks++;
    g_stats.drawnTriangles += o.second->mesh.vertexCount / 3;
  }
}

void GfxModel(int model, const Mat& transform, const DrawOpts& opts, int part) {
  if (!ModelInRange(model)) return;
  const ModelMeshes& r = EnsureModel(model);
  // Part 1 selects the magazine mesh; any other value selects the main mesh.
  const bool wantMag = part == 1;
  if (wantMag ? !r.hasMag : !r.hasMain) return;
  const Mesh& mesh = wantMag ? r.mag : r.main;
  // Models carry no consistent winding: both sides of every face are drawn.
  DisableBackfaceCulling();
  // Inside the shadow pass only depth is drawn, so the colour uniforms are skipped.
  if (g_shadowOnly) {
    DrawMesh(mesh, g_depthShader, ToRay(transform));
    return;
  }
  const Shader s = g_shader;
  SetVec3(s, L.teamA, opts.teamCol);
  SetVec3(s, L.flesh, opts.fleshCol);
  SetVec3(s, L.paint, opts.paintCol);
  SetVec3(s, L.tint, opts.tint);
  SetShaderFloat(s, L.emit, opts.emit);
  // Skin uniforms are set only for a skin index inside the table.
  if (opts.skin >= 0 && opts.skin < kSkinCount) {
    const SkinDef& k = kSkins[opts.skin];
    auto rgb = [](uint32_t c) {
      // Unpacks 0xRRGGBB into three channels in 0..1.
      return Vector3{((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f};
    };
    const Vector3 cols[4] = {rgb(k.colA), rgb(k.colB), rgb(k.colC), {0, 0, 0}};
    SetShaderVec3Array(s, L.skinC, cols, 4);
    SetShaderInt(s, L.skinPat, k.pattern);
    SetShaderFloat(s, L.skinGlow, k.glow ? 1.0f : 0.0f);
    SetShaderFloat(s, L.skinSeed, static_cast<float>(opts.skin) * 3.7f);
  }
  DrawMesh(mesh, s, ToRay(transform));
}

void GfxViewmodelMode(bool on) {
  if (g_ok) SetShaderFloat(g_shader, L.vm, on ? 1.0f : 0.0f);
}

// Like GfxMagCenter and GfxMagDir, this builds the model's meshes on first use.
bool GfxHasMag(int model) { return ModelInRange(model) && EnsureModel(model).hasMag; }

Vec3 GfxMagCenter(int model) { return ModelInRange(model) ? EnsureModel(model).magCenter : Vec3{}; }

Vec3 GfxMagDir(int model) {
  return ModelInRange(model) ? EnsureModel(model).magDir : Vec3{0, -1, 0};
}

GfxMapStats GfxMapInfo() { return g_stats; }
void GfxSetCulling(bool on) { g_culling = on; }

// ---- Shared with the map baker -----------------------------------------------------------

namespace gfxcore {

bool Ready() { return g_ok; }
std::vector<Chunk>& Chunks() { return g_chunks; }

// Frees every chunk mesh and zeroes the map counts; GfxShutdown calls this too.
void ReleaseChunks() {
  for (Chunk& c : g_chunks) UnloadMesh(c.mesh);
  g_chunks.clear();
  g_stats.chunks = g_stats.triangles = 0;
}

// Recomputes the chunk and triangle counts from the current chunks, so it belongs after the chunks
// are filled.
void SetMapLook(float farDistance, float islandRadius, const uint8_t sea[3]) {
  g_far = farDistance;
  g_island = islandRadius;
  std::memcpy(g_sea, sea, 3);
  g_stats.chunks = static_cast<int>(g_chunks.size());
  g_stats.triangles = 0;
  for (const Chunk& c : g_chunks) g_stats.triangles += c.mesh.vertexCount / 3;
}

// Counts the map bakes in the stats that GfxMapInfo reports.
void CountBake() { g_stats.bakes++; }

}  // namespace gfxcore
