// Kestrune rendering entry points (see render.h).
#include "gfx/render.h"

#include <algorithm>
#include <cmath>

#include "gfx/effects.h"
#include "gfx/scene.h"
#include "map/map.h"
#include "sim/game.h"

namespace {
// Holds 0..3. It is 2 until RenderInit or RenderSetQuality stores a clamped value.
int g_renderQuality = 2;
}  // namespace

void RenderInit(int quality, bool forceLite) {
  g_renderQuality = std::clamp(quality, 0, 3);
  GfxInit(quality, forceLite);
  // This resolves the scene's model ids against whatever models are loaded now. The scene resolves
  // them again once the model count changes.
  SceneEnsureIds();
}

void RenderShutdown() { GfxShutdown(); }

void RenderSetQuality(int q) {
  g_renderQuality = std::clamp(q, 0, 3);
  GfxSetQuality(g_renderQuality);
}

int RenderQuality() { return g_renderQuality; }

std::vector<GfxLight> MapLightsNear(const Map& map, Vec3 camPos) {
  struct Candidate {
    float key;
    GfxLight light;
  };
  std::vector<Candidate> c;
  for (const MapLight& l : map.lights) {
    // Only horizontal distance counts, so height above the lamp does not matter.
    const float d = HLength(l.pos - camPos);
    if (d > l.radius + 90) continue;
    // Example: a lamp of radius 10 is kept at 95 m and dropped at 101 m. The key d² + 1 sorts by
    // distance, and stable_sort keeps map order among equal keys.
    c.push_back({d * d + 1, {l.pos, l.col, l.radius}});
  }
  std::stable_sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
  std::vector<GfxLight> out;
  for (size_t i = 0; i < c.size() && i < 8; i++) out.push_back(c[i].light);
  return out;
}

void DrawMapView(const World& world, const Camera3D& cam, double now, const Effects* fx) {
  const Map& map = world.map;
  GfxBakeMap(map);
  const GfxEnv env = EnvOf(map);
  SceneParams params;
  params.env = &env;
  params.camPos = {cam.position.x, cam.position.y, cam.position.z};
  params.time = now;
  params.sunDir = SafeNormal(map.sunDir);
  params.lights = MapLightsNear(map, params.camPos);
  // No callback is given, whereas DrawScene passes its dynamic drawing for the shadow pass here.
  GfxPrepare(params, params.camPos, nullptr);
  ClearBackground(Color{map.horizon[0], map.horizon[1], map.horizon[2], 255});
  BeginMode3D(cam);
  // The frustum is built from the matrices BeginMode3D has just set, so it must follow that call.
  const Frustum frustum = FrustumFrom(MMul(FromRay(GetMatrixProjection()), FromRay(GetMatrixModelview())));
  GfxBindShadow();
  GfxDrawMap(params, frustum);
  // The sky lies on the far plane: drawn after the map it only shades what the map leaves
  // uncovered.
  GfxDrawSky(params);
  if (fx) {
    DrawEffects(*fx);
    DrawMuzzleFlashes(*fx, world, world.localId, now);
  }
  EndMode3D();
}
