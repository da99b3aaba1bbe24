// Kestrune HUD review tool: draws each scripted match state of hudview.h (team deathmatch
// with its feedback, the battle royale's panel, map, zone and prompts, death screens, end
// banners, the scoreboard of every mode) over a plain block rendering of the scene's map
// and saves one picture per state, so the overlay can be looked at without playing.
//   hudview [--size W H] [--out DIR] [--scene NAME]... [--font auto|none|PATH] [--list]
// Pictures are DIR/hud_<scene>_<W>x<H>.png (DIR defaults to the working folder); without
// --scene every scene is drawn, --list names them.
#include "hudview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/hud.h"
#include "gfx/models.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace {

struct Options {
  int width = 1280, height = 720;
  std::string out = ".";
  std::vector<std::string> scenes;  // empty: all
  std::string font = "auto";
  bool list = false;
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
    } else if (a == "--font" && i + 1 < argc) {
      o.font = argv[++i];
    } else if (a == "--list") {
      o.list = true;
    } else {
      return false;
    }
  }
  return o.width >= 320 && o.height >= 180 && o.width <= 8192 && o.height <= 8192;
}

Color Shade(const uint8_t* rgb, float f) {
  auto ch = [f](uint8_t v) { return static_cast<uint8_t>(v * f > 255 ? 255 : v * f); };
  return {ch(rgb[0]), ch(rgb[1]), ch(rgb[2]), 255};
}

// Sky, ground and the map's boxes as plain blocks: enough to judge the overlay over
// bright and dark parts of a picture while the real renderer is elsewhere.
void DrawBackdrop3D(const HudScene& sc, int w, int h) {
  const Map& m = sc.world.map;
  ClearBackground(Shade(m.horizon, 1));
  DrawRectangleGradientV(0, 0, w, h / 2, Shade(m.zenith, 1), Shade(m.horizon, 1));
  BeginMode3D(sc.cam);
  const float sx = m.maxX - m.minX, sz = m.maxZ - m.minZ;
  if (m.islandRadius > 0) {
    DrawCube({0, -0.2f, 0}, 4 * sx, 0.2f, 4 * sz, Shade(m.sea, 1));
    DrawCylinderEx({0, -0.2f, 0}, {0, 0, 0}, m.islandRadius, m.islandRadius, 48,
                   {96, 124, 74, 255});
  } else {
    DrawCube({(m.minX + m.maxX) / 2, -0.1f, (m.minZ + m.maxZ) / 2}, sx, 0.2f, sz,
             Shade(m.palette[0], 1));
  }
  for (const Box& b : m.boxes) {
    if (!b.visible) continue;
    const Vec3 c = (b.min + b.max) * 0.5f, d = b.max - b.min;
    DrawCube({c.x, c.y, c.z}, d.x, d.y, d.z,
             Shade(m.palette[b.style & 3], 0.75f + 0.08f * (b.style & 3)));
  }
  EndMode3D();
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: hudview [--size W H] [--out DIR] [--scene NAME] [--font auto|none|PATH] "
                 "[--list]\n");
    return 2;
  }
  if (opt.list) {
    for (int i = 0; i < kHudSceneCount; ++i) std::printf("%s\n", HudSceneName(i));
    return 0;
  }
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_MSAA_4X_HINT);
  if (!InitWindow(opt.width, opt.height, "Kestrune HUD")) return 1;
  if (opt.font == "auto") {
    UiInit();
  } else if (opt.font == "none") {
    UiInitFrom(nullptr, 0);
  } else {
    const char* one = opt.font.c_str();
    UiInitFrom(&one, 1);
  }
  // The island's props take their collision boxes from the models.
  LoadAllModels("models");
  int status = 0, shots = 0;
  for (int id = 0; id < kHudSceneCount; ++id) {
    if (!opt.scenes.empty() &&
        std::find(opt.scenes.begin(), opt.scenes.end(), HudSceneName(id)) == opt.scenes.end())
      continue;
    auto sc = std::make_unique<HudScene>();
    BuildHudScene(id, *sc);
    const std::string path = opt.out + "/hud_" + HudSceneName(id) + "_" +
                             std::to_string(opt.width) + "x" + std::to_string(opt.height) + ".png";
    UiBeginFrame(1.0f / 30);
    BeginDrawing();
    DrawBackdrop3D(*sc, opt.width, opt.height);
    DrawHudSized(sc->world, sc->hud, sc->localId, sc->now, sc->cam, sc->scoped, opt.width,
                 opt.height);
    if (TakeScreenshot(path.c_str())) {
      std::printf("%s\n", path.c_str());
      ++shots;
    } else {
      status = 1;
    }
    EndDrawing();
  }
  if (shots == 0) status = 1;
  UiShutdown();
  CloseWindow();
  return status;
}
