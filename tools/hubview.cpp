// Kestrune hub review tool: draws each tab of the hub for the review profile of hubview.h
// over the menu's backdrop and saves one picture per tab, or records a case opening frame by
// frame at 30 frames a second, so the screens can be looked at without playing.
//   hubview [--size W H] [--out DIR] [--tab N]... [--open KIND [--frames N]] [--font
//   auto|none|PATH]
// Pictures are DIR/hub_<tab>_<W>x<H>.png; a recording is DIR/hub_open_<W>x<H>_<NNNN>.png.
#include "hubview.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/models.h"
#include "gfx/render.h"
#include "platform/platform.h"
#include "ui/hub.h"
#include "ui/ui.h"

namespace {

const char* const kTabNames[5] = {"profil", "skinler", "silahlar", "kasalar", "pazar"};

struct Options {
  int width = 1280, height = 720;
  std::string out = ".";
  std::vector<int> tabs;  // empty: all
  int open = -1;
  int frames = 210;
  std::string font = "auto";
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 2 < argc) {
      o.width = std::atoi(argv[++i]);
      o.height = std::atoi(argv[++i]);
    } else if (a == "--out" && i + 1 < argc) {
      o.out = argv[++i];
    } else if (a == "--tab" && i + 1 < argc) {
      const int t = std::atoi(argv[++i]);
      if (t < 0 || t > 4) return false;
      o.tabs.push_back(t);
    } else if (a == "--open" && i + 1 < argc) {
      o.open = std::atoi(argv[++i]);
    } else if (a == "--frames" && i + 1 < argc) {
      o.frames = std::atoi(argv[++i]);
      if (o.frames < 1 || o.frames > 2000) return false;
    } else if (a == "--font" && i + 1 < argc) {
      o.font = argv[++i];
    } else {
      return false;
    }
  }
  return o.width >= 320 && o.height >= 180 && o.width <= 8192 && o.height <= 8192;
}

float Scale(int h) { return h / 720.0f > 0.6f ? h / 720.0f : 0.6f; }

bool Frame(Profile& p, const Options& o, float dt, const std::string& path) {
  UiBeginFrame(dt);
  BeginDrawing();
  ClearBackground({20, 26, 36, 255});
  DrawBackdrop(o.width, o.height, 12.0f, 0.6f);
  HubDraw(p, o.width, o.height, Scale(o.height), 0, dt, HubCallbacks{});
  const bool ok = path.empty() || TakeScreenshot(path.c_str());
  EndDrawing();
  if (ok && !path.empty()) std::printf("%s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: hubview [--size W H] [--out DIR] [--tab N]... [--open KIND [--frames N]] "
                 "[--font auto|none|PATH]\n");
    return 2;
  }
  SetTraceLogLevel(LOG_WARNING);
  SetConfigFlags(FLAG_WINDOW_HIDDEN | FLAG_MSAA_4X_HINT);
  // The built-in models (the gun icons), with the renderer that draws them.
  LoadAllModels("/nonexistent-models-folder");
  if (!InitWindow(opt.width, opt.height, "Kestrune Cephanelik")) return 1;
  RenderInit(2, false);
  if (opt.font == "auto") {
    UiInit();
  } else if (opt.font == "none") {
    UiInitFrom(nullptr, 0);
  } else {
    const char* one = opt.font.c_str();
    UiInitFrom(&one, 1);
  }
  // A fixed process clock seeds the reel, and a fixed night shows the same market.
  g_fakeClock = 100;
  HubSetMarketClock(kHubReviewClock);
  Profile p = HubReviewProfile();
  const std::string size = std::to_string(opt.width) + "x" + std::to_string(opt.height);
  int status = 0;
  if (opt.open >= 0) {
    HubDebugOpen(p, opt.open);
    if (!HubOpeningPeek().active) {
      std::fprintf(stderr, "hubview: no case of kind %d to open\n", opt.open);
      status = 1;
    }
    for (int f = 0; f < opt.frames && status == 0; f++) {
      char name[32];
      std::snprintf(name, sizeof name, "_%04d.png", f);
      if (!Frame(p, opt, 1.0f / 30, opt.out + "/hub_open_" + size + name)) status = 1;
    }
  } else {
    std::vector<int> tabs = opt.tabs;
    if (tabs.empty()) tabs = {0, 1, 2, 3, 4};
    for (int t : tabs) {
      HubOpenTab(t);
      // A few frames first, so the widgets' hover and slide animations settle.
      for (int i = 0; i < 3; i++) Frame(p, opt, 1.0f / 30, "");
      if (!Frame(p, opt, 1.0f / 30, opt.out + "/hub_" + kTabNames[t] + "_" + size + ".png"))
        status = 1;
    }
  }
  UiShutdown();
  RenderShutdown();
  CloseWindow();
  return status;
}
