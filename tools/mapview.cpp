// Kestrune map view: draws a map through the game's renderer from a chosen viewpoint and
// saves the picture, or (--all) a high view and a player's-eye view of each of the nine
// maps. Prints the bake line and what the frame drew.
//   mapview [--map n] [--cam x,y,z --at x,y,z] [--eye] [--size w h] [--fov deg]
//           [--quality q] [--lite] [--nocull] [--time s] [--fx] [--out file.png]
// --fx stages effects in front of the camera: tracers in flight, dust and blood from hits,
// a burning wreck's smoke and fire, and another player's muzzle flash.
//   mapview --all [--outdir folder] [--size w h] [--quality q]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/effects.h"
#include "gfx/gfx.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "map/map.h"
#include "platform/platform.h"
#include "sim/game.h"

namespace {

bool ParseVec(const char* s, Vector3& v) { return std::sscanf(s, "%f,%f,%f", &v.x, &v.y, &v.z) == 3; }

// From above one corner, looking at the middle of the playable area; on foggy maps no
// farther than the fog lets one see.
Camera3D HighView(const Map& m) {
  GfxBakeMap(m);
  const float cx = (m.minX + m.maxX) * 0.5f, cz = (m.minZ + m.maxZ) * 0.5f;
  const float r = std::fmax(m.maxX - m.minX, m.maxZ - m.minZ) * 0.5f;
  const float dist = std::fmin(1.1f * r + 12, 0.3f * GfxFarDistance());
  const Vec3 dir = SafeNormal({-0.55f, 0.55f, 0.8f});
  Camera3D cam;
  cam.position = {cx + dir.x * dist, dir.y * dist, cz + dir.z * dist};
  cam.target = {cx, 0, cz};
  cam.fovy = 55;
  return cam;
}

// Standing on the first spawn of team 0 at eye height, looking towards the map's middle.
Camera3D EyeView(const Map& m) {
  Vec3 at{0, 0, 0};
  if (!m.spawns[0].empty()) at = m.spawns[0][0].pos;
  const float cx = (m.minX + m.maxX) * 0.5f, cz = (m.minZ + m.maxZ) * 0.5f;
  Vec3 d{cx - at.x, 0, cz - at.z};
  const float len = HLength(d);
  d = len > 1 ? d * (1.0f / len) : Vec3{0, 0, -1};
  Camera3D cam;
  cam.position = {at.x, at.y + 1.62f, at.z};
  cam.target = {at.x + d.x * 10, at.y + 1.62f - 0.5f, at.z + d.z * 10};
  cam.fovy = 60;
  return cam;
}

Vec3 V(Vector3 v) { return {v.x, v.y, v.z}; }

// Shots, hits, a wreck and a muzzle flash in front of the camera, aged to mid-flight.
void StageEffects(World& w, Effects& fx, const Camera3D& cam) {
  const Vec3 eye = V(cam.position);
  Vec3 f = V(cam.target) - eye;
  f.y = 0;
  f = SafeNormal(f);
  const Vec3 r{-f.z, 0, f.x};
  const Vec3 ground{eye.x, 0, eye.z};
  // Another player, ten metres ahead, facing the camera, just fired.
  Player& p = w.players[1];
  p.active = p.alive = 1;
  p.id = 1;
  p.pos = p.prevPos = p.curPos = ground + f * 6 + r * 2.5f;
  p.yaw = std::atan2(f.x, f.z);
  w.localId = 0;
  // A burning wreck further on.
  Vehicle& v = w.vehicles[0];
  v.active = v.wreck = 1;
  v.pos = ground + f * 9 - r * 3;
  for (int i = 0; i < 150; i++) {
    SpawnWreckSmoke(fx, w, eye, 1 / 60.0f);
    fx.Update(1 / 60.0f);
  }
  // Five shots from beside the camera, 17 ms apart: three into the ground, two into a body.
  for (int k = 0; k < 5; k++) {
    GameEvent e;
    e.kind = 1;
    e.a = 2;
    e.b = 1;
    e.c = k >= 3 ? 1 : 0;
    e.p0 = eye + r * 0.3f - Vec3{0, 0.25f, 0} + f * 0.8f;
    e.p1 = ground + f * (5.0f + 1.5f * k) + r * (1.2f * k - 2) + Vec3{0, k >= 3 ? 1.2f : 0.0f, 0};
    fx.AddShot(e);
    fx.Update(1 / 60.0f);
  }
  fx.flash[1] = 0.05f;
}

bool Shoot(World& w, const Camera3D& cam, double time, bool effects, const std::string& out) {
  Effects fx;
  if (effects) StageEffects(w, fx, cam);
  BeginDrawing();
  DrawMapView(w, cam, time, effects ? &fx : nullptr);
  const GfxMapStats st = GfxMapInfo();
  const bool ok = TakeScreenshot(out.c_str());
  EndDrawing();
  std::printf("mapview: %s: %d of %d chunks drawn, %d of %d triangles -> %s\n", w.map.key, st.drawnChunks,
              st.chunks, st.drawnTriangles, st.triangles, ok ? out.c_str() : "(not saved)");
  return ok;
}

int Usage() {
  std::fprintf(stderr,
               "usage: mapview [--map n] [--cam x,y,z --at x,y,z] [--eye] [--size w h] [--fov deg]\n"
               "               [--quality q] [--lite] [--nocull] [--time s] [--fx] [--out file.png]\n"
               "       mapview --all [--outdir folder] [--size w h] [--quality q]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int mapId = 0, width = 960, height = 540, quality = 2;
  float fov = 0;
  double time = 12;
  bool all = false, eye = false, lite = false, cull = true, hasCam = false, hasAt = false, effects = false;
  Vector3 camPos, camAt;
  std::string out = "map.png", outdir = ".";
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--map" && more) {
      mapId = std::atoi(argv[++i]);
    } else if (a == "--cam" && more) {
      hasCam = ParseVec(argv[++i], camPos);
    } else if (a == "--at" && more) {
      hasAt = ParseVec(argv[++i], camAt);
    } else if (a == "--eye") {
      eye = true;
    } else if (a == "--size" && i + 2 < argc) {
      width = std::atoi(argv[++i]);
      height = std::atoi(argv[++i]);
    } else if (a == "--fov" && more) {
      fov = static_cast<float>(std::atof(argv[++i]));
    } else if (a == "--quality" && more) {
      quality = std::atoi(argv[++i]);
    } else if (a == "--lite") {
      lite = true;
    } else if (a == "--nocull") {
      cull = false;
    } else if (a == "--time" && more) {
      time = std::atof(argv[++i]);
    } else if (a == "--out" && more) {
      out = argv[++i];
    } else if (a == "--fx") {
      effects = true;
    } else if (a == "--all") {
      all = true;
    } else if (a == "--outdir" && more) {
      outdir = argv[++i];
    } else {
      return Usage();
    }
  }
  if (width < 64 || height < 64 || width > 4096 || height > 4096) return Usage();
  LoadAllModels("/nonexistent-models-folder");
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  if (!InitWindow(width, height, "mapview")) return 1;
  RenderInit(quality, lite);
  if (!GfxReady()) {
    CloseWindow();
    std::fprintf(stderr, "mapview: the renderer did not start\n");
    return 1;
  }
  GfxSetCulling(cull);
  bool ok = true;
  static World world;
  if (all) {
    for (int id = 0; id < 9; id++) {
      world.map.Build(id);
      char name[64];
      std::snprintf(name, sizeof name, "/map%d_%s_high.png", id, world.map.key);
      ok &= Shoot(world, HighView(world.map), time, false, outdir + name);
      std::snprintf(name, sizeof name, "/map%d_%s_eye.png", id, world.map.key);
      ok &= Shoot(world, EyeView(world.map), time, false, outdir + name);
    }
  } else {
    world.map.Build(mapId);
    Camera3D cam = eye ? EyeView(world.map) : HighView(world.map);
    if (hasCam) cam.position = camPos;
    if (hasAt) cam.target = camAt;
    if (fov > 0) cam.fovy = fov;
    ok = Shoot(world, cam, time, effects, out);
  }
  RenderShutdown();
  CloseWindow();
  return ok ? 0 : 1;
}
