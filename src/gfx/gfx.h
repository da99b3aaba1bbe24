// Kestrune renderer core: the surface, depth and sky programs, the noise texture, the
// quality levels and the shadow map, the sky, the baked map chunks, the per-model mesh
// cache with its magazine split, and the matrix, frustum and limb-frame helpers that the
// scene code builds on. Everything runs on the main thread inside a frame.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/platform.h"
#include "sim/types.h"

class Map;

// ---- Matrices ------------------------------------------------------------------------
// 16 floats, column-major: element n is the platform matrix's m[n]; 12, 13, 14 hold the
// translation.
struct Mat {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Mat MIdent();
Mat MMul(const Mat& a, const Mat& b);  // a·b: b is applied first
Mat MTrans(Vec3 v);
// Right-handed rotations in radians: MRotY of a quarter turn maps +X to -Z.
Mat MRotX(float a);
Mat MRotY(float a);
Mat MRotZ(float a);
Mat MScale(float s);
Mat MScale3(Vec3 s);
// Columns: the three axes and the origin.
Mat MAxes(Vec3 x, Vec3 y, Vec3 z, Vec3 o);
Vec3 MPoint(const Mat& m, Vec3 p);  // m·(p, 1)
Vec3 MDir(const Mat& m, Vec3 d);    // m·(d, 0)
Matrix ToRay(const Mat& m);
Mat FromRay(const Matrix& m);

// A frame at `joint` whose local -Y axis points at `end`: limb models hang along -Y from
// their joint, so a limb drawn with it spans joint to end.
Mat LimbFrame(Vec3 joint, Vec3 end, Vec3 up);

// Six planes (a, b, c, d); a point is inside a plane when a·x + b·y + c·z + d >= 0.
struct Frustum {
  float p[6][4] = {};
  // False as soon as the box lies wholly outside one plane.
  bool Sees(Vec3 min, Vec3 max) const;
};
// The planes of a view-projection matrix.
Frustum FrustumFrom(const Mat& m);

// ---- Materials -----------------------------------------------------------------------
// Vertex colour of a material: base colour in r, g, b and the material code in a
// (bits 7..3 pattern, bit 2 shiny, bits 1..0 decal layer or skin part).
struct MatColour {
  uint8_t r = 128, g = 128, b = 128, a = 31 << 3;
};
// Models drawn as tintable models take the team, flesh and paint colours per draw; props
// baked into the map get fixed colours instead.
MatColour MatCol(int material, bool tintable);

// ---- Per-frame inputs ------------------------------------------------------------------
// Per-draw colouring of a model.
struct DrawOpts {
  Vec3 teamCol{1, 1, 1};   // multiplies team materials
  Vec3 fleshCol{1, 1, 1};  // multiplies flesh
  Vec3 paintCol{1, 1, 1};  // multiplies vehicle and container paint
  Vec3 tint{1, 1, 1};      // multiplies the whole lit colour
  float emit = 0;          // extra emission of glowing parts
  int skin = -1;           // weapon skin index; outside 0..kSkinCount-1 keeps the last one
};

struct GfxLight {
  Vec3 pos;
  Vec3 col;  // linear RGB, may exceed 1
  float radius = 0;
};

// The look of the current map: sky, fog, sun and ambient light.
struct GfxEnv {
  uint8_t horizon[3] = {152, 186, 220};
  uint8_t zenith[3] = {70, 118, 200};
  Vec3 fogCol{0.596f, 0.729f, 0.863f};
  float fogDen = 1;
  Vec3 sunCol{1, 0.94f, 0.82f};
  Vec3 amb{0.4f, 0.43f, 0.5f};
  float night = 0;
  float clouds = 0.5f;
};
GfxEnv EnvOf(const Map& map);

struct SceneParams {
  const GfxEnv* env = nullptr;  // null when no map is loaded
  Vec3 camPos;
  double time = 0;
  std::vector<GfxLight> lights;  // sorted by importance; the first 8 are used
  Vec3 sunDir;                   // unit vector towards the sun, zero when the map has none
};

// Unit vector of v, zero when v is shorter than 1e-6.
Vec3 SafeNormal(Vec3 v);

// ---- Renderer ----------------------------------------------------------------------------
// Compiles the programs and creates the GPU resources; the lite path (old GPUs, quality
// 0 or forced) uses the cheap shaders and quality 0. Without working shaders every later
// call draws nothing and the game runs without 3D.
void GfxInit(int quality, bool forceLite);
void GfxShutdown();
bool GfxReady();
// True for the renderer strings of GPUs too old for the full shaders.
bool GfxWeakGpu(const char* renderer);
// 0 no shadows, 1..3 growing shadow maps and surface detail; the lite path stays at 0.
void GfxSetQuality(int q);
int GfxQuality();
bool GfxIsLite();
// Horizontal draw distance of map chunks, set per map.
float GfxFarDistance();
// Shadow map texels (0 when shadows are off) and the metres it covers on each side.
int GfxShadowSize();
float GfxShadowExtent();
void GfxSetShadowEnabled(bool on);
// Once per frame before the main view: renders the shadow map around `focus` (the map's
// shadow-casting chunks, then `casters`, which draws dynamic objects with GfxModel) and
// sets the frame's lighting uniforms and the main clip planes.
void GfxPrepare(const SceneParams& params, Vec3 focus, const std::function<void()>& casters);
// Binds the noise and shadow textures for the surface program.
void GfxBindShadow();
// Inside the main camera's 3D mode.
void GfxDrawSky(const SceneParams& params);
void GfxDrawMap(const SceneParams& params, const Frustum& frustum);
// Draws model `model`: part 1 its magazine, anything else its main mesh. Nothing for an
// index outside the model list.
void GfxModel(int model, const Mat& transform, const DrawOpts& opts, int part);
// While on, drawn models are squeezed to the front of the depth range (first-person gun).
void GfxViewmodelMode(bool on);
bool GfxHasMag(int model);
Vec3 GfxMagCenter(int model);
Vec3 GfxMagDir(int model);

// ---- Map baking ------------------------------------------------------------------------
// Turns the map's static content into 40 m chunks; rebuilds only when the map changed.
void GfxBakeMap(const Map& map);
// Releases the baked chunks; the next GfxBakeMap bakes again whatever the map.
void GfxReleaseMap();
// What the last bake produced, and what the last GfxDrawMap drew.
struct GfxMapStats {
  int chunks = 0;
  int triangles = 0;
  int drawnChunks = 0;
  int drawnTriangles = 0;
  int bakes = 0;  // bakes since start
};
GfxMapStats GfxMapInfo();
// Testing and measuring aid: draw every chunk, culled or not.
void GfxSetCulling(bool on);
