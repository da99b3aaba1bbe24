// Kestrune scene review tool: draws each state of sceneview.h through the game's DrawScene
// (first person with every weapon stage, third person, poses, team tints, free fall, the
// parachute, riders on a car and a motorbike, the aircraft, the zone wall, loot) and the
// menus' weapon preview and icons, one picture per state, so they can be looked at
// without playing.
//   sceneview [--size W H] [--out DIR] [--scene NAME]... [--quality Q] [--list]
//             [--reload-frames N]
// Pictures are DIR/scene_<name>.png; the preview sheet is "preview". --reload-frames
// draws only a whole reload of the rifle in N steps (DIR/reload_NN.png), like a recording.
#include "sceneview.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "gfx/render.h"
#include "platform/platform.h"
#include "profile/skins.h"

namespace {

struct Options {
  int width = 1280, height = 720;
  int quality = 2;
  std::string out = ".";
  std::vector<std::string> scenes;
  bool list = false;
  int reloadFrames = 0;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 2 < argc) {
      o.width = std::atoi(argv[++i]);
      o.height = std::atoi(argv[++i]);
    } else if (a == "--out" && i + 1 < argc) {
      o.out = argv[++i];
    } else if (a == "--scene" && i + 1 < argc) {
      o.scenes.push_back(argv[++i]);
    } else if (a == "--quality" && i + 1 < argc) {
      o.quality = std::atoi(argv[++i]);
    } else if (a == "--reload-frames" && i + 1 < argc) {
      o.reloadFrames = std::atoi(argv[++i]);
      if (o.reloadFrames < 1 || o.reloadFrames > 200) return false;
    } else if (a == "--list") {
      o.list = true;
    } else {
      return false;
    }
  }
  return o.width >= 320 && o.height >= 180 && o.width <= 4096 && o.height <= 4096;
}

bool Wanted(const Options& o, const char* name) {
  if (o.scenes.empty()) return true;
  for (const std::string& s : o.scenes) {
    if (s == name) return true;
  }
  return false;
}

bool Save(const std::string& path) {
  const bool ok = TakeScreenshot(path.c_str());
  EndDrawing();
  std::printf("sceneview: %s\n", ok ? path.c_str() : "(not saved)");
  return ok;
}

// First-person views get the game's field of view: 90 degrees across the window (76.5
// when aimed), so a taller window shows more below the weapon.
void FitFov(SceneShot& sc, const Options& o) {
  if (!sc.view.viewmodel) return;
  const float across = sc.view.ads > 0.5f ? 76.5f : 90.0f;
  const float aspect = static_cast<float>(o.width) / static_cast<float>(o.height);
  sc.view.cam.fovy = 2 * std::atan(std::tan(across * 3.14159265f / 360) / aspect) * 180 / 3.14159265f;
}

// The hub's uses side by side: a wide turning preview, a tall one (its own aspect, not
// stretched), and a row of icons in several skins, one faded as a locked one.
bool ShootPreview(const Options& o) {
  BeginDrawing();
  ClearBackground({22, 25, 31, 255});
  const float w = static_cast<float>(o.width), h = static_cast<float>(o.height);
  DrawGunPreview3D({0.04f * w, 0.06f * h, 0.5f * w, 0.42f * h}, 1, 17, 1.3f, 1);
  DrawGunPreview3D({0.6f * w, 0.06f * h, 0.18f * w, 0.42f * h}, 2, 33, 0, 0);
  DrawGunPreview3D({0.8f * w, 0.06f * h, 0.16f * w, 0.2f * h}, 40, 0, 0, 0);  // no model: nothing
  const int skins[6] = {0, 5, 20, 41, 63, 200};
  for (int i = 0; i < 6; i++) {
    const Rectangle r{0.04f * w + i * 0.155f * w, 0.56f * h, 0.14f * w, 0.17f * h};
    DrawGunIcon(r, skins[i], i == 4 ? 0.5f : 1.0f, -1);
  }
  for (int g = 0; g < 6; g++) {
    const Rectangle r{0.04f * w + g * 0.155f * w, 0.77f * h, 0.14f * w, 0.17f * h};
    DrawGunIcon(r, 0, 1, 10 + g);
  }
  return Save(o.out + "/scene_preview.png");
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr, "usage: sceneview [--size W H] [--out DIR] [--scene NAME]... [--quality Q] [--list]\n");
    return 2;
  }
  if (o.list) {
    for (int i = 0; i < kShotReviewCount; i++) std::printf("%s\n", SceneShotName(i));
    std::printf("preview\n");
    return 0;
  }
  LoadAllModels("/nonexistent-models-folder");
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN);
  if (!InitWindow(o.width, o.height, "sceneview")) return 1;
  RenderInit(o.quality, false);
  if (!GfxReady()) {
    CloseWindow();
    std::fprintf(stderr, "sceneview: the renderer did not start\n");
    return 1;
  }
  bool ok = true;
  for (int k = 0; k < o.reloadFrames; k++) {
    auto sc = std::make_unique<SceneShot>();
    ShotReload(*sc, (static_cast<float>(k) + 0.5f) / static_cast<float>(o.reloadFrames));
    FitFov(*sc, o);
    SceneResetViewmodel();
    BeginDrawing();
    DrawScene(sc->world, sc->view, sc->fx, sc->hud, sc->now);
    char name[32];
    std::snprintf(name, sizeof name, "/reload_%02d.png", k);
    ok &= Save(o.out + name);
  }
  for (int i = 0; i < kShotReviewCount && o.reloadFrames == 0; i++) {
    if (!Wanted(o, SceneShotName(i))) continue;
    auto sc = std::make_unique<SceneShot>();
    BuildSceneShot(i, *sc);
    FitFov(*sc, o);
    UpdateAnimations(sc->world, 0, sc->now);
    SceneResetViewmodel();
    BeginDrawing();
    DrawScene(sc->world, sc->view, sc->fx, sc->hud, sc->now);
    ok &= Save(o.out + "/scene_" + SceneShotName(i) + ".png");
  }
  if (o.reloadFrames == 0 && Wanted(o, "preview")) ok &= ShootPreview(o);
  RenderShutdown();
  CloseWindow();
  return ok ? 0 : 1;
}
