// Tests of the renderer core on a real GL context (Mesa's software rasteriser under the
// test command's X server): the programs compile with and without the lite define, the
// tone curve, the sky's colours and the shadow term read back as pixels, the quality
// levels and their shadow maps, the matrix and frustum helpers, and the magazine split.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/models.h"
#include "gfx/shaders.h"
#include "pixeltest.h"
#include "profile/skins.h"
#include "platform/platform.h"

namespace {

constexpr int kW = 320, kH = 240;

std::vector<std::string> g_log;
void Capture(int level, const char* format, va_list args) {
  char buf[2048];
  std::vsnprintf(buf, sizeof buf, format, args);
  g_log.push_back(buf);
}
bool Logged(const std::string& prefix) {
  for (const std::string& l : g_log) {
    if (l.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

Image Shoot(const char* name) { return ShootFrame(std::string(KES_BUILD_DIR) + "/render_test_" + name + ".png"); }

// Appends a test model to the model list and returns its index.
int AddModel(const char* name, const std::vector<MVert>& verts) {
  ModelData m;
  m.name = name;
  m.valid = true;
  m.verts = verts;
  g_models.push_back(m);
  return static_cast<int>(g_models.size()) - 1;
}

// A flat square of half-size s at height y, facing up.
std::vector<MVert> Square(float s, float y, uint8_t mat) {
  auto v = [&](float x, float z) { return MVert{x, y, z, mat, 0}; };
  return {v(-s, -s), v(s, -s), v(s, s), v(-s, -s), v(s, s), v(-s, s)};
}

// A box from lo to hi, each face a fan of four triangles around its centre, so every
// corner appears equally often; mag marks the corners as magazine.
std::vector<MVert> Block(Vec3 lo, Vec3 hi, uint8_t mat, uint8_t mag) {
  const Vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                     {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}, {3, 2, 6, 7}, {0, 1, 5, 4}};
  std::vector<MVert> out;
  for (const auto& f : faces) {
    const Vec3 c = (p[f[0]] + p[f[1]] + p[f[2]] + p[f[3]]) * 0.25f;
    for (int i = 0; i < 4; i++) {
      for (Vec3 v : {c, p[f[i]], p[f[(i + 1) % 4]]}) out.push_back({v.x, v.y, v.z, mat, mag});
    }
  }
  return out;
}

// The surface program's tone curve on one channel, as a byte.
int Tone(float c) {
  float t = c / (c + 0.9f) * 1.75f;
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  return static_cast<int>(std::lround(std::pow(t, 1.0f / 1.12f) * 255));
}

class Render : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetTraceLogCallback(Capture);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "render test"));
    LoadAllModels("/nonexistent-models-folder");
    GfxInit(2, false);
  }
  static void TearDownTestSuite() {
    GfxShutdown();
    CloseWindow();
    SetTraceLogCallback(nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(GfxReady());
    GfxSetQuality(2);
    GfxSetShadowEnabled(true);
  }

  // A dark world: no ambient light, no fog; the sun's colour as given.
  static GfxEnv Dark(Vec3 sun) {
    GfxEnv e;
    e.fogCol = {0, 0, 0};
    e.fogDen = 0;
    e.sunCol = sun;
    e.amb = {0, 0, 0};
    e.clouds = 0;
    return e;
  }

  // Camera 10 m above the origin looking straight down (+x right, -z up on screen).
  static Camera3D TopDown() {
    Camera3D cam;
    cam.position = {0, 10, 0};
    cam.target = {0, 0, 0};
    cam.up = {0, 0, -1};
    cam.fovy = 60;
    return cam;
  }
};

TEST_F(Render, EveryProgramCompilesWithAndWithoutTheLiteDefine) {
  struct Program {
    const char* name;
    const char* vs;
    const char* fs;
  };
  const Program programs[] = {
      {"surface", kSurfaceVS, kSurfaceFS}, {"depth", kDepthVS, kDepthFS}, {"sky", kSkyVS, kSkyFS}};
  for (const Program& p : programs) {
    for (bool lite : {false, true}) {
      const std::string fs = ShaderVariant(p.fs, lite);
      Shader s = LoadShaderFromMemory(p.vs, fs.c_str());
      EXPECT_TRUE(IsShaderValid(s)) << p.name << (lite ? " lite" : "");
      UnloadShader(s);
    }
  }
  // The define goes right after the version line.
  EXPECT_EQ(ShaderVariant("#version 330\nvoid main() {}\n", true),
            "#version 330\n#define LITE 1\nvoid main() {}\n");
  EXPECT_TRUE(Logged("Kestrune: GL_RENDERER = llvmpipe"));
  EXPECT_TRUE(Logged("Kestrune: shader derleme+baglama suresi "));
  EXPECT_FALSE(Logged("Kestrune: shader derlenemedi"));
}

TEST_F(Render, OldGpusAreRecognisedByTheirRendererString) {
  const struct {
    const char* renderer;
    bool weak;
  } cases[] = {{"Intel GMA 950", true},
               {"GeForce 9600 GT/PCIe/SSE2", true},
               {"ATI Radeon HD 4850", true},
               {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
               {"NVIDIA GeForce RTX 2060", false},
               {"AMD Radeon RX 580", false},
               {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(GfxWeakGpu(c.renderer), c.weak) << c.renderer;
}

TEST_F(Render, QualityLevelsPickTheShadowMap) {
  const struct {
    int request, quality, texels;
    float extent;
  } cases[] = {{-1, 0, 0, 44}, {0, 0, 0, 44}, {1, 1, 1024, 44}, {2, 2, 2048, 52},
               {3, 3, 4096, 62}, {5, 3, 4096, 62}, {2, 2, 2048, 52}};
  for (const auto& c : cases) {
    GfxSetQuality(c.request);
    EXPECT_EQ(GfxQuality(), c.quality) << c.request;
    EXPECT_EQ(GfxShadowSize(), c.texels) << c.request;
    EXPECT_FLOAT_EQ(GfxShadowExtent(), c.extent) << c.request;
  }
}

TEST_F(Render, TheLitePathStaysAtQualityZero) {
  GfxShutdown();
  g_log.clear();
  GfxInit(3, true);
  ASSERT_TRUE(GfxReady());
  EXPECT_TRUE(GfxIsLite());
  EXPECT_TRUE(Logged("Kestrune: HAFIF cizim modu (eski ekran karti)"));
  EXPECT_EQ(GfxQuality(), 0);
  EXPECT_EQ(GfxShadowSize(), 0);
  GfxSetQuality(3);
  EXPECT_EQ(GfxQuality(), 0);
  EXPECT_EQ(GfxShadowSize(), 0);
  GfxShutdown();
  GfxInit(2, false);
  EXPECT_FALSE(GfxIsLite());
  EXPECT_EQ(GfxShadowSize(), 2048);
}

TEST_F(Render, ToneCurveOnAnEmissiveSurface) {
  // A glowing square lit by nothing: its colour is 1.5 x base x (1 + emit), then the curve.
  const int quad = AddModel("test_glow", Square(3, 0, kMatGlow));
  const GfxEnv env = Dark({0, 0, 0});
  const float base[3] = {1.0f, 236 / 255.0f, 170 / 255.0f};
  for (float emit : {-0.8f, -0.5f, 0.0f}) {
    SceneParams params;
    params.env = &env;
    params.camPos = {0, 10, 0};
    params.sunDir = {0, 1, 0};
    BeginDrawing();
    ClearBackground(kBg);
    GfxPrepare(params, params.camPos, nullptr);
    BeginMode3D(TopDown());
    GfxBindShadow();
    DrawOpts opts;
    opts.emit = emit;
    GfxModel(quad, MIdent(), opts, 0);
    EndMode3D();
    Image img = Shoot("tone");
    const Color got = img.At(kW / 2, kH / 2);
    const Color want{static_cast<uint8_t>(Tone(1.5f * base[0] * (1 + emit))),
                     static_cast<uint8_t>(Tone(1.5f * base[1] * (1 + emit))),
                     static_cast<uint8_t>(Tone(1.5f * base[2] * (1 + emit))), 255};
    EXPECT_TRUE(Near(got, want, 2)) << "emit " << emit << ": got " << int(got.r) << "," << int(got.g) << ","
                                    << int(got.b) << " want " << int(want.r) << "," << int(want.g) << ","
                                    << int(want.b);
  }
}

TEST_F(Render, SkyShowsItsZenithAndHorizonColours) {
  GfxEnv env = Dark({0, 0, 0});
  env.horizon[0] = 200, env.horizon[1] = 120, env.horizon[2] = 40;
  env.zenith[0] = 20, env.zenith[1] = 60, env.zenith[2] = 180;
  SceneParams params;
  params.env = &env;
  params.sunDir = {0, 1, 0};
  Camera3D up;
  up.position = {0, 0, 0};
  up.target = {0, 1, 0};
  up.up = {0, 0, -1};
  up.fovy = 60;
  Camera3D level;
  level.position = {0, 0, 0};
  level.target = {0, 0, -1};
  level.fovy = 60;
  for (int shot = 0; shot < 2; shot++) {
    BeginDrawing();
    ClearBackground(kBg);
    GfxPrepare(params, params.camPos, nullptr);
    BeginMode3D(shot == 0 ? up : level);
    GfxDrawSky(params);
    EndMode3D();
    Image img = Shoot("sky");
    if (shot == 0) {
      EXPECT_COLOR(img, kW / 2, kH / 2, (Color{20, 60, 180, 255}));
    } else {
      // Just under the horizon the sky is the horizon colour; far below it darkens to 85 %.
      EXPECT_COLOR(img, kW / 2, kH / 2 + 1, (Color{200, 120, 40, 255}));
      EXPECT_COLOR(img, kW / 2, kH - 2, (Color{170, 102, 34, 255}));
      // Above it the colour moves towards the zenith.
      EXPECT_LT(img.At(kW / 2, 10).r, 150);
    }
  }
}

TEST_F(Render, ShadowTermIsExactlyOneWithShadowsOff) {
  // A glowing floor lit by a sun straight above, and a caster 3 m over its middle that is
  // only drawn into the shadow map. Lit: 1.5 base (0.5 + 0.2) ; shadowed: 1.5 base 0.5.
  const int floor = AddModel("test_floor", Square(8, 0, kMatGlow));
  const int caster = AddModel("test_caster", Block({-2, 3, -2}, {2, 3.5f, 2}, 12, 0));
  const GfxEnv env = Dark({0.2f, 0.2f, 0.2f});
  const float blue = 170 / 255.0f;
  const int lit = Tone(1.5f * blue * 0.7f), shade = Tone(1.5f * blue * 0.5f);
  ASSERT_GT(lit - shade, 20);
  for (bool shadows : {true, false}) {
    GfxSetShadowEnabled(shadows);
    SceneParams params;
    params.env = &env;
    params.camPos = {0, 10, 0};
    params.sunDir = {0, 1, 0};
    BeginDrawing();
    ClearBackground(kBg);
    GfxPrepare(params, params.camPos, [&] { GfxModel(caster, MIdent(), DrawOpts{}, 0); });
    BeginMode3D(TopDown());
    GfxBindShadow();
    DrawOpts opts;
    opts.emit = -0.5f;
    GfxModel(floor, MIdent(), opts, 0);
    EndMode3D();
    Image img = Shoot("shadow");
    const Color under = img.At(kW / 2, kH / 2);
    const Color open = img.At(kW / 2 + 100, kH / 2 + 80);
    EXPECT_NEAR(open.b, lit, 2) << "shadows " << shadows;
    EXPECT_NEAR(under.b, shadows ? shade : lit, 2) << "shadows " << shadows;
  }
}

TEST_F(Render, FramePreparationSetsTheMainClipPlanes) {
  GfxSetShadowEnabled(false);
  SetClipPlanes(5, 175);
  SceneParams params;
  BeginDrawing();
  GfxPrepare(params, params.camPos, nullptr);
  EndDrawing();
  EXPECT_DOUBLE_EQ(GetClipPlaneNear(), 0.08);
  EXPECT_NEAR(GetClipPlaneFar(), GfxFarDistance() + 80, 1e-4);
}

TEST_F(Render, ModelIndexesOutsideTheListDrawNothing) {
  const int quad = AddModel("test_glow2", Square(3, 0, kMatGlow));
  const GfxEnv env = Dark({0, 0, 0});
  SceneParams params;
  params.env = &env;
  for (int model : {-1, ModelCount(), ModelCount() + 5, quad}) {
    BeginDrawing();
    ClearBackground(kBg);
    GfxPrepare(params, params.camPos, nullptr);
    BeginMode3D(TopDown());
    GfxBindShadow();
    GfxModel(model, MIdent(), DrawOpts{}, 0);
    GfxModel(model, MIdent(), DrawOpts{}, 1);
    EndMode3D();
    Image img = Shoot("range");
    EXPECT_EQ(Near(img.At(kW / 2, kH / 2), kBg), model != quad) << model;
  }
}

TEST_F(Render, SkinOutsideTheTableKeepsThePreviousSkin) {
  // A square of skin part 0 under plain ambient light: "Altın Çöl" (14) is gold, the
  // standard pistol skin (0) nearly black.
  const int quad = AddModel("test_skin", Square(3, 0, kMatSkin0));
  GfxEnv env = Dark({0, 0, 0});
  env.amb = {1, 1, 1};
  SceneParams params;
  params.env = &env;
  params.camPos = {0, 10, 0};
  auto shade = [&](int skin) {
    BeginDrawing();
    ClearBackground(kBg);
    GfxPrepare(params, params.camPos, nullptr);
    BeginMode3D(TopDown());
    GfxBindShadow();
    DrawOpts opts;
    opts.skin = skin;
    GfxModel(quad, MIdent(), opts, 0);
    EndMode3D();
    return Shoot("skin").At(kW / 2, kH / 2);
  };
  const Color gold = shade(14);
  const Color kept = shade(-1);
  const Color dark = shade(0);
  EXPECT_GT(gold.r, dark.r + 60);
  EXPECT_TRUE(Near(kept, gold, 1));
  EXPECT_TRUE(Near(shade(kSkinCount), dark, 1));
}

// ---- Magazines ---------------------------------------------------------------------------

TEST_F(Render, MagazineDirectionComesFromTheModelOrItsShape) {
  const int gun08 = ModelIndex("gun_08");
  ASSERT_GE(gun08, 0);
  // A vertical box below the grip, and one whose bottom leans forward (towards -z).
  std::vector<MVert> upright = Block({-0.2f, 0, -0.2f}, {0.2f, 0.1f, 0.2f}, kMatMetal, 0);
  for (const MVert& v : Block({-0.02f, -0.2f, -0.05f}, {0.02f, 0, 0.05f}, kMatMetal, 1)) upright.push_back(v);
  const int box = AddModel("test_mag_box", upright);
  std::vector<MVert> leaning = Block({-0.02f, 0, -0.05f}, {0.02f, 0.1f, 0.05f}, kMatMetal, 1);
  for (MVert& v : leaning) {
    if (v.y < 0.05f) v.z -= 0.1f;
  }
  const int lean = AddModel("test_mag_lean", leaning);
  const int bare = AddModel("test_no_mag", Block({0, 0, 0}, {1, 1, 1}, kMatMetal, 0));
  const float r = 1 / std::sqrt(2.0f);
  const struct {
    int model;
    bool has;
    Vec3 dir;
  } cases[] = {{gun08, true, {0, 1, 0}},      {box, true, {0, -1, 0}}, {lean, true, {0, -r, -r}},
               {bare, false, {0, -1, 0}},     {-1, false, {0, -1, 0}}, {ModelCount(), false, {0, -1, 0}},
               {ModelCount() + 3, false, {0, -1, 0}}};
  for (const auto& c : cases) {
    EXPECT_EQ(GfxHasMag(c.model), c.has) << c.model;
    const Vec3 d = GfxMagDir(c.model);
    EXPECT_NEAR(d.x, c.dir.x, 1e-5f) << c.model;
    EXPECT_NEAR(d.y, c.dir.y, 1e-5f) << c.model;
    EXPECT_NEAR(d.z, c.dir.z, 1e-5f) << c.model;
  }
  const Vec3 centre = GfxMagCenter(box);
  EXPECT_NEAR(centre.y, -0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(GfxMagCenter(-1).y, 0);
}

TEST_F(Render, CargoShipStandsWithinItsCatalogueHeight) {
  const ModelData* ship = GetModelByName("ship");
  ASSERT_NE(ship, nullptr);
  EXPECT_LE(ship->maxs.y - ship->mins.y, 18.0f);
  EXPECT_GE(ship->mins.y, 0.0f);
}

// ---- Matrices and the frustum -------------------------------------------------------------

void ExpectVec(Vec3 got, Vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(RenderMath, RotationsTranslationsAndOrder) {
  const float q = 1.5707963f;
  ExpectVec(MPoint(MRotY(q), {1, 0, 0}), {0, 0, -1}, "quarter turn about y");
  ExpectVec(MPoint(MRotX(q), {0, 1, 0}), {0, 0, 1}, "quarter turn about x");
  ExpectVec(MPoint(MRotZ(q), {1, 0, 0}), {0, 1, 0}, "quarter turn about z");
  // b is applied first: scale, then move.
  ExpectVec(MPoint(MMul(MTrans({1, 2, 3}), MScale(2)), {1, 1, 1}), {3, 4, 5}, "scale then move");
  ExpectVec(MPoint(MMul(MScale(2), MTrans({1, 2, 3})), {1, 1, 1}), {4, 6, 8}, "move then scale");
  ExpectVec(MDir(MTrans({5, 5, 5}), {0, 1, 0}), {0, 1, 0}, "directions ignore translation");
  ExpectVec(MPoint(MScale3({1, 2, 3}), {1, 1, 1}), {1, 2, 3}, "per-axis scale");
  ExpectVec(MPoint(MAxes({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {7, 0, 0}), {1, 0, 0}), {7, 0, -1}, "axes");
  const Mat back = FromRay(ToRay(MTrans({1, 2, 3})));
  EXPECT_FLOAT_EQ(back.m[12], 1);
  EXPECT_FLOAT_EQ(back.m[14], 3);
}

TEST(RenderMath, LimbFrameHangsTheLimbFromItsJoint) {
  // Straight down with an up vector along the limb: falls back to (1, 0, 0).
  const Mat f = LimbFrame({0, 1, 0}, {0, 0, 0}, {0, 1, 0});
  ExpectVec(MDir(f, {1, 0, 0}), {1, 0, 0}, "X");
  ExpectVec(MDir(f, {0, 1, 0}), {0, 1, 0}, "Y");
  ExpectVec(MDir(f, {0, 0, 1}), {0, 0, 1}, "Z");
  // A limb of length 0.5 reaching sideways ends at its end point.
  const Mat g = LimbFrame({0, 1, 0}, {0.5f, 1, 0}, {1, 0, 0});
  ExpectVec(MPoint(g, {0, -0.5f, 0}), {0.5f, 1, 0}, "end");
  // Joint and end together: hangs straight.
  ExpectVec(MDir(LimbFrame({2, 2, 2}, {2, 2, 2}, {1, 0, 0}), {0, 1, 0}), {0, 1, 0}, "degenerate");
}

TEST(RenderMath, FrustumSeesWhatTheCameraSees) {
  Matrix proj;
  {
    // 90 degrees vertical, square, near 1, far 100.
    const float n = 1, fr = 100;
    proj.m[0] = 1, proj.m[5] = 1, proj.m[10] = -(fr + n) / (fr - n), proj.m[11] = -1;
    proj.m[14] = -2 * fr * n / (fr - n), proj.m[15] = 0;
  }
  const Frustum f = FrustumFrom(MMul(FromRay(proj), MIdent()));  // camera at the origin looking at -z
  const struct {
    Vec3 lo, hi;
    bool seen;
  } cases[] = {{{-1, -1, -11}, {1, 1, -9}, true},        // ahead
               {{-1, -1, 9}, {1, 1, 11}, false},         // behind
               {{30, -1, -11}, {32, 1, -9}, false},      // far to the right
               {{9, -1, -11}, {12, 1, -9}, true},        // straddles the right edge
               {{-1, -1, -300}, {1, 1, -200}, false},    // past the far plane
               {{-100, -100, -50}, {100, 100, 50}, true}};  // around the camera
  for (const auto& c : cases) EXPECT_EQ(f.Sees(c.lo, c.hi), c.seen) << c.lo.x << "," << c.lo.z;
}

}  // namespace
