// Tests of the platform layer's 3D drawing, GPU resources and TrueType text. One small
// hidden window (no MSAA, so every pixel is exact) is shared by every test; pictures are
// read back through TakeScreenshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pixeltest.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

constexpr int kW = 320, kH = 240;
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Image Shoot(const char* name) {
  return ShootFrame(std::string(KES_BUILD_DIR) + "/platform_3d_test_" + name + ".png");
}

std::vector<std::string> g_log;
void Capture(int level, const char* format, va_list args) {
  char buf[2048];
  std::vsnprintf(buf, sizeof buf, format, args);
  g_log.push_back(buf);
}

class Platform3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(kW, kH, "platform 3d test"));
  }
  static void TearDownTestSuite() { CloseWindow(); }
  void SetUp() override { SetClipPlanes(0.05, 1000); }
};

Camera3D FrontCamera() {
  Camera3D cam;
  cam.position = {0, 0, 5};
  cam.target = {0, 0, 0};
  cam.fovy = 60;
  return cam;
}

TEST_F(Platform3D, NearerSurfacesWinWhateverTheDrawingOrder) {
  BeginDrawing();
  ClearBackground(kBg);
  BeginMode3D(FrontCamera());
  DrawCube({-1, 0, 1}, 1, 1, 1, kGreen);   // near, drawn first
  DrawCube({-1, 0, -1}, 3, 3, 1, kRed);    // far, drawn later, larger
  DrawCube({1.2f, 0, -1}, 1, 1, 1, kRed);  // far, drawn first
  DrawCube({1.2f, 0, 1}, 1, 1, 1, kBlue);  // near, drawn later
  EndMode3D();
  DrawRectangle(0, 0, 10, 10, kGreen);  // 2D again after the 3D pass
  Image img = Shoot("depth");
  Vector2 left = GetWorldToScreen({-1, 0, 1}, FrontCamera());
  Vector2 right = GetWorldToScreen({1.2f, 0, 1}, FrontCamera());
  EXPECT_COLOR(img, static_cast<int>(left.x), static_cast<int>(left.y), kGreen);
  EXPECT_COLOR(img, static_cast<int>(right.x), static_cast<int>(right.y), kBlue);
  EXPECT_COLOR(img, 5, 5, kGreen);
}

TEST_F(Platform3D, WorldToScreenMatchesWhatIsDrawn) {
  Camera3D cam;
  cam.position = {3, 4, 6};
  cam.target = {0, 1, 0};
  cam.fovy = 50;
  const Vector3 points[] = {{0, 1, 0}, {1.5f, 0.5f, -1}, {-2, 2, 1}};
  BeginDrawing();
  ClearBackground(kBg);
  BeginMode3D(cam);
  for (Vector3 p : points) DrawSphere(p, 0.08f, kRed);
  EndMode3D();
  Image img = Shoot("w2s");
  Vector2 centre = GetWorldToScreen(cam.target, cam);
  EXPECT_NEAR(centre.x, kW / 2.0f, 0.01f);
  EXPECT_NEAR(centre.y, kH / 2.0f, 0.01f);
  for (Vector3 p : points) {
    Vector2 s = GetWorldToScreen(p, cam);
    EXPECT_COLOR(img, static_cast<int>(s.x), static_cast<int>(s.y), kRed);
  }
  Vector2 behind = GetWorldToScreen({6, 7, 12}, cam);
  EXPECT_FLOAT_EQ(behind.x, -100000);
  // y grows downwards on screen: a higher point lies higher up.
  EXPECT_LT(GetWorldToScreen({0, 2, 0}, cam).y, centre.y);
}

TEST_F(Platform3D, OrthographicCameraKeepsSizesAndUsesViewHeight) {
  Camera3D cam;
  cam.position = {0, 10, 0};
  cam.target = {0, 0, 0};
  cam.up = {0, 0, -1};
  cam.fovy = 20;  // 20 m across the window's height: 12 px per metre
  cam.projection = CAMERA_ORTHOGRAPHIC;
  BeginDrawing();
  ClearBackground(kBg);
  BeginMode3D(cam);
  DrawCube({5, 0, 0}, 2, 2, 2, kRed);     // +x is right on screen
  DrawCube({0, -3, 4}, 2, 2, 2, kGreen);  // +z is down; its height changes nothing
  EndMode3D();
  Image img = Shoot("ortho");
  const float ppm = kH / 20.0f;
  EXPECT_COLOR(img, static_cast<int>(kW / 2 + 5 * ppm), kH / 2, kRed);
  EXPECT_COLOR(img, static_cast<int>(kW / 2 + 5.8f * ppm), kH / 2, kRed);
  EXPECT_COLOR(img, static_cast<int>(kW / 2 + 6.2f * ppm), kH / 2, kBg);
  EXPECT_COLOR(img, kW / 2, static_cast<int>(kH / 2 + 4 * ppm), kGreen);
  EXPECT_COLOR(img, kW / 2, static_cast<int>(kH / 2 + 5.2f * ppm), kBg);
  Vector2 s = GetWorldToScreen({5, 0, 0}, cam);
  EXPECT_NEAR(s.x, kW / 2 + 5 * ppm, 0.01f);
}

TEST_F(Platform3D, ClipPlanesCutAndMatricesReportTheCamera) {
  SetClipPlanes(1, 4.5);
  BeginDrawing();
  ClearBackground(kBg);
  BeginMode3D(FrontCamera());
  Matrix proj = GetMatrixProjection(), view = GetMatrixModelview();
  DrawCube({-1.5f, 0, 0}, 1, 1, 0.2f, kRed);    // 5 m away: past the far plane
  DrawCube({1.5f, 0, 2}, 1, 1, 0.2f, kGreen);   // 3 m away: drawn
  EndMode3D();
  Image img = Shoot("clip");
  EXPECT_DOUBLE_EQ(GetClipPlaneFar(), 4.5);
  EXPECT_COLOR(img, static_cast<int>(GetWorldToScreen({-1.5f, 0, 0}, FrontCamera()).x),
               kH / 2, kBg);
  EXPECT_COLOR(img, static_cast<int>(GetWorldToScreen({1.5f, 0, 2}, FrontCamera()).x),
               kH / 2, kGreen);
  // The view moves the camera to the origin; the projection maps the far plane to +1.
  EXPECT_FLOAT_EQ(view.m[14], -5);
  float zFar = -4.5f;
  float clipZ = proj.m[10] * zFar + proj.m[14], clipW = proj.m[11] * zFar + proj.m[15];
  EXPECT_NEAR(clipZ / clipW, 1.0f, 1e-5f);
  // Back in 2D after EndMode3D.
  EXPECT_FLOAT_EQ(GetMatrixModelview().m[14], 0);
}

TEST_F(Platform3D, BackFacesAreCulledOnlyWhileCullingIsOn) {
  BeginDrawing();
  ClearBackground(kBg);
  BeginMode3D(FrontCamera());
  // Clockwise seen from the camera: a back face.
  DrawTriangle3D({-2, -1, 0}, {-2, 1, 0}, {-1, -1, 0}, kRed);
  DisableBackfaceCulling();
  DrawTriangle3D({1, -1, 0}, {1, 1, 0}, {2, -1, 0}, kRed);
  EnableBackfaceCulling();
  // Counter-clockwise: drawn.
  DrawTriangle3D({-0.5f, 1, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, kGreen);
  EndMode3D();
  Image img = Shoot("cull");
  auto at = [&](Vector3 p) {
    Vector2 s = GetWorldToScreen(p, FrontCamera());
    return img.At(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  EXPECT_TRUE(Near(at({-1.8f, -0.7f, 0}), kBg));
  EXPECT_TRUE(Near(at({1.2f, -0.7f, 0}), kRed));
  EXPECT_TRUE(Near(at({-0.3f, 0.6f, 0}), kGreen));
}

TEST_F(Platform3D, SpheresCubesAndCylindersFaceOutwards) {
  // With culling on, a primitive wound inside out would vanish.
  Camera3D cam;
  cam.position = {0, 3, 8};
  cam.target = {0, 0, 0};
  cam.fovy = 45;
  BeginDrawing();
  ClearBackground(kBg);
  BeginMode3D(cam);
  DrawSphere({-2, 0, 0}, 0.8f, kRed);
  DrawCylinderEx({0, -1, 0}, {0, 1, 0}, 0.5f, 0.5f, 8, kGreen);
  DrawCylinderEx({1.5f, 0, 0}, {3, 0, 0}, 0.3f, 0.3f, 4, kBlue);  // lying on its side
  DrawLine3D({-3, -2, 0}, {3, -2, 0}, kRed);
  EndMode3D();
  Image img = Shoot("prims");
  auto at = [&](Vector3 p) {
    Vector2 s = GetWorldToScreen(p, cam);
    return img.At(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  EXPECT_TRUE(Near(at({-2, 0, 0}), kRed));
  EXPECT_TRUE(Near(at({0, 1, 0}), kGreen));  // the top cap
  EXPECT_TRUE(Near(at({0, 0, 0.5f}), kGreen));
  EXPECT_TRUE(Near(at({2.25f, 0, 0}), kBlue));
  EXPECT_TRUE(Near(at({0, 1.8f, 0}), kBg));
}

// ---- GPU resources --------------------------------------------------------------

const char* const kVS = R"(#version 330
in vec3 vertexPosition;
in vec4 vertexColor;
uniform mat4 mvp;
uniform mat4 matModel;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vColor = vertexColor;
  vWorld = (matModel * vec4(vertexPosition, 1.0)).xyz;
  gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

// Colour = vertex colour x uTint x uArr[1]; pixels left of world x = 0 use uArr3[2].
const char* const kFS = R"(#version 330
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uTint;
uniform vec4 uArr[2];
uniform vec3 uArr3[3];
uniform float uGain;
uniform int uMode;
out vec4 fragColor;
void main() {
  vec3 c = vColor.rgb * uTint * uArr[1].rgb * uGain;
  if (uMode == 1 && vWorld.x < 0.0) c = uArr3[2];
  fragColor = vec4(c, 1.0);
}
)";

TEST_F(Platform3D, ShaderFailureIsDetectedAndLogged) {
  g_log.clear();
  SetTraceLogCallback(Capture);
  Shader bad = LoadShaderFromMemory(kVS, "#version 330\nvoid main() { this is not glsl }\n");
  Shader badVs = LoadShaderFromMemory("#version 330\nvoid main() { gl_Position = 1; }", kFS);
  SetTraceLogCallback(nullptr);
  EXPECT_FALSE(IsShaderValid(bad));
  EXPECT_FALSE(IsShaderValid(badVs));
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_NE(g_log[0].find("fragment"), std::string::npos) << g_log[0];
  EXPECT_NE(g_log[1].find("vertex"), std::string::npos) << g_log[1];
  EXPECT_EQ(GetShaderLocation(bad, "uTint"), -1);
  SetShaderFloat(bad, 0, 1.0f);  // harmless on a failed program

  Shader good = LoadShaderFromMemory(kVS, kFS);
  ASSERT_TRUE(IsShaderValid(good));
  EXPECT_GE(good.locMvp, 0);
  EXPECT_GE(good.locModel, 0);
  EXPECT_GE(GetShaderLocation(good, "uTint"), 0);
  EXPECT_EQ(GetShaderLocation(good, "uNotThere"), -1);
  SetShaderVec3(good, -1, {1, 2, 3});  // an absent uniform is skipped
  UnloadShader(good);
}

TEST_F(Platform3D, MeshesDrawWithTheirProgramUniformsAndModelMatrix) {
  Shader sh = LoadShaderFromMemory(kVS, kFS);
  ASSERT_TRUE(IsShaderValid(sh));
  // A unit square in the x-y plane (two counter-clockwise triangles), coloured white.
  const float pos[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0,
                       -0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
  std::vector<uint8_t> col(6 * 4, 255);
  Mesh quad = UploadMesh(pos, col.data(), 6);
  ASSERT_TRUE(IsMeshValid(quad));
  EXPECT_FALSE(IsMeshValid(UploadMesh(pos, nullptr, 0)));

  SetShaderVec3(sh, GetShaderLocation(sh, "uTint"), {1, 0.5f, 1});
  const Vector4 arr[2] = {{0, 0, 0, 0}, {0.8f, 0.8f, 0.4f, 1}};
  SetShaderVec4Array(sh, GetShaderLocation(sh, "uArr"), arr, 2);
  const Vector3 arr3[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}};
  SetShaderVec3Array(sh, GetShaderLocation(sh, "uArr3"), arr3, 3);
  SetShaderFloat(sh, GetShaderLocation(sh, "uGain"), 1.0f);
  SetShaderInt(sh, GetShaderLocation(sh, "uMode"), 1);

  BeginDrawing();
  ClearBackground(kBg);
  BeginMode3D(FrontCamera());
  Matrix right;  // translation by (1.5, 0, 0): world x > 0, the tinted colour
  right.m[12] = 1.5f;
  Matrix left;  // translation by (-1.5, 0, 0): world x < 0, uArr3[2]
  left.m[12] = -1.5f;
  DrawMesh(quad, sh, right);
  DrawMesh(quad, sh, left);
  DrawCube({0, 0, 0}, 0.5f, 0.5f, 0.5f, kRed);  // batch drawing between meshes still works
  EndMode3D();
  Image img = Shoot("mesh");
  auto at = [&](Vector3 p) {
    Vector2 s = GetWorldToScreen(p, FrontCamera());
    return img.At(static_cast<int>(s.x), static_cast<int>(s.y));
  };
  EXPECT_TRUE(Near(at({1.5f, 0, 0}), (Color{204, 102, 102, 255}))) << int(at({1.5f, 0, 0}).r);
  EXPECT_TRUE(Near(at({-1.5f, 0, 0}), (Color{0, 0, 255, 255})));
  EXPECT_TRUE(Near(at({0, 0, 0.25f}), kRed));
  EXPECT_TRUE(Near(at({3, 0, 0}), kBg));
  UnloadMesh(quad);
  UnloadShader(sh);
}

// A screen-filling mesh that shows the depth texture on unit 10 and an RGBA texture on
// unit 5 side by side.
const char* const kShowVS = R"(#version 330
in vec3 vertexPosition;
out vec2 vUV;
void main() {
  vUV = vertexPosition.xy * 0.5 + 0.5;
  gl_Position = vec4(vertexPosition.xy, 0.0, 1.0);
}
)";
const char* const kShowFS = R"(#version 330
in vec2 vUV;
uniform sampler2D uDepth;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() {
  if (vUV.x < 0.5) fragColor = vec4(vec3(texture(uDepth, vec2(vUV.x * 2.0, vUV.y)).r), 1.0);
  else fragColor = texture(uPicture, vec2(0.25, 0.25));
}
)";

TEST_F(Platform3D, DepthTargetRecordsDepthForSampling) {
  DepthTarget target = LoadDepthTarget(128, 128);
  ASSERT_NE(target.fbo, 0u);
  EXPECT_EQ(target.depth.width, 128);
  const uint8_t pixels[] = {200, 100, 50, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  Texture picture = LoadTextureRGBA(pixels, 2, 2);
  ASSERT_NE(picture.id, 0u);
  Shader show = LoadShaderFromMemory(kShowVS, kShowFS);
  ASSERT_TRUE(IsShaderValid(show));
  const float full[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, -1, 1, 0};
  Mesh screen = UploadMesh(full, nullptr, 6);

  // A light looking straight down on one box, as a shadow pass would.
  Camera3D light;
  light.position = {0, 10, 0};
  light.target = {0, 0, 0};
  light.up = {0, 0, -1};
  light.fovy = 8;
  light.projection = CAMERA_ORTHOGRAPHIC;
  SetClipPlanes(1, 20);
  BeginDrawing();
  BeginDepthTarget(target);
  ClearBackground(kWhite);
  BeginMode3D(light);
  DrawCube({0, 2, 0}, 2, 1, 2, kWhite);  // top face 7.5 m from the light
  EndMode3D();
  EndDepthTarget();

  ClearBackground(kBg);
  BindTexture(target.depth, 10);
  BindTexture(picture, 5);
  SetShaderInt(show, GetShaderLocation(show, "uDepth"), 10);
  SetShaderInt(show, GetShaderLocation(show, "uPicture"), 5);
  DrawMesh(screen, show, Matrix{});
  Image img = Shoot("depthtarget");
  // Left half: the depth map stretched over 160x240. The box's centre is at depth
  // (7.5 - 1) / 19 of the range; the open ground keeps the cleared 1.0.
  float expected = (7.5f - 1.0f) / 19.0f * 255.0f;
  EXPECT_NEAR(img.At(80, 120).r, expected, 2.0);
  EXPECT_EQ(img.At(5, 5).r, 255);
  EXPECT_COLOR(img, 240, 120, (Color{200, 100, 50, 255}));
  EXPECT_EQ(GetRenderWidth(), kW);  // the window's viewport came back

  BindTexture(Texture{}, 10);
  BindTexture(Texture{}, 5);
  UnloadMesh(screen);
  UnloadShader(show);
  UnloadTexture(picture);
  UnloadDepthTarget(target);
}

TEST_F(Platform3D, ViewportConfinesThe3DPicture) {
  BeginDrawing();
  ClearBackground(kBg);
  SetViewport(160, 0, 160, 120);  // the top-right quarter
  BeginMode3D(FrontCamera());
  DrawCube({0, 0, 0}, 20, 20, 1, kGreen);  // would fill the whole window
  EndMode3D();
  ResetViewport();
  Image img = Shoot("viewport");
  EXPECT_COLOR(img, 240, 60, kGreen);
  EXPECT_COLOR(img, 80, 60, kBg);
  EXPECT_COLOR(img, 240, 180, kBg);
}

// ---- TrueType text ----------------------------------------------------------------

std::vector<int> GameCodepoints() {
  std::vector<int> cps;
  for (int c = 32; c <= 126; ++c) cps.push_back(c);
  const int turkish[] = {0xC7, 0xE7, 0x11E, 0x11F, 0x130, 0x131, 0xD6, 0xF6,
                         0x15E, 0x15F, 0xDC, 0xFC, 0x2022, 0x2192};
  cps.insert(cps.end(), std::begin(turkish), std::end(turkish));
  return cps;
}

// Number of pixels brighter than the background in a box.
int Ink(const Image& img, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) n += img.At(x, y).r > 128;
  }
  return n;
}

TEST_F(Platform3D, TrueTypeFontHoldsTurkishLettersAndMeasuresThem) {
  std::vector<int> cps = GameCodepoints();
  Font font = LoadFontEx(kFontPath, 48, cps.data(), static_cast<int>(cps.size()));
  ASSERT_TRUE(IsFontValid(font));
  EXPECT_EQ(font.glyphCount, 109);
  EXPECT_NE(font.texture, 0u);
  EXPECT_EQ(font.baseSize, 48);

  // Width scales with the size; spacing adds between glyphs only.
  Vector2 a = MeasureTextEx(font, "Kestrune", 48, 0);
  Vector2 b = MeasureTextEx(font, "Kestrune", 24, 0);
  Vector2 c = MeasureTextEx(font, "Kestrune", 24, 2);
  EXPECT_GT(a.x, 100);
  EXPECT_NEAR(b.x, a.x / 2, 0.01);
  EXPECT_NEAR(c.x, b.x + 7 * 2, 0.01);
  EXPECT_FLOAT_EQ(b.y, 24);
  // A letter the atlas lacks measures (and draws) as '?'.
  EXPECT_FLOAT_EQ(MeasureTextEx(font, "\xE4\xB8\xAD", 24, 0).x,
                  MeasureTextEx(font, "?", 24, 0).x);
  EXPECT_GT(MeasureTextEx(font, "\xC4\xB0", 24, 0).x, 0);  // İ

  // Each Turkish letter has ink of its own: dotted capital I over I, dotless i under i,
  // and the cedilla and breve letters differ from their plain forms.
  struct Pair {
    const char* marked;
    const char* plain;
    bool more;  // the marked letter has more ink
  };
  const Pair pairs[] = {{"\xC4\xB0", "I", true},  {"\xC4\xB1", "i", false},
                        {"\xC3\x87", "C", true},  {"\xC3\xA7", "c", true},
                        {"\xC4\x9E", "G", true},  {"\xC4\x9F", "g", true},
                        {"\xC3\x96", "O", true},  {"\xC3\xB6", "o", true},
                        {"\xC5\x9E", "S", true},  {"\xC5\x9F", "s", true},
                        {"\xC3\x9C", "U", true},  {"\xC3\xBC", "u", true}};
  BeginDrawing();
  ClearBackground(kBlack);
  for (int i = 0; i < 12; ++i) {
    float x = 10.0f + (i % 6) * 50, y = 10.0f + (i / 6) * 110;
    DrawTextEx(font, pairs[i].marked, {x, y}, 48, 0, kWhite);
    DrawTextEx(font, pairs[i].plain, {x, y + 55}, 48, 0, kWhite);
  }
  Image img = Shoot("turkish");
  for (int i = 0; i < 12; ++i) {
    int x = 10 + (i % 6) * 50, y = 10 + (i / 6) * 110;
    int marked = Ink(img, x, y, 45, 55), plain = Ink(img, x, y + 55, 45, 55);
    EXPECT_GT(plain, 20) << pairs[i].plain;
    if (pairs[i].more) {
      EXPECT_GT(marked, plain + 5) << pairs[i].marked;
    } else {
      EXPECT_LT(marked, plain - 5) << pairs[i].marked;
    }
  }
  UnloadFont(font);
  EXPECT_FALSE(IsFontValid(font));
}

TEST_F(Platform3D, MissingCodePointDrawsTheQuestionMark) {
  const int cps[] = {'?', 'A'};
  Font font = LoadFontEx(kFontPath, 32, cps, 2);
  ASSERT_TRUE(IsFontValid(font));
  EXPECT_EQ(font.glyphCount, 2);
  BeginDrawing();
  ClearBackground(kBlack);
  DrawTextEx(font, "?", {20, 20}, 32, 0, kWhite);
  DrawTextEx(font, "\xC5\x9F", {120, 20}, 32, 0, kWhite);  // ş: not loaded
  DrawTextEx(font, "\xC5", {220, 20}, 32, 0, kWhite);      // a cut sequence
  Image img = Shoot("missing");
  int differing = 0;
  for (int y = 20; y < 60; ++y) {
    for (int x = 0; x < 40; ++x) {
      Color q = img.At(20 + x, y);
      differing += !Near(q, img.At(120 + x, y), 8) || !Near(q, img.At(220 + x, y), 8);
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(Ink(img, 20, 20, 40, 40), 20);
  UnloadFont(font);
}

std::vector<char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<char>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

TEST_F(Platform3D, DamagedFontFilesFailCleanlyAndKeepTheDefault) {
  std::vector<char> good = ReadFile(kFontPath);
  ASSERT_GT(good.size(), 100000u);
  std::vector<int> cps = GameCodepoints();
  const std::string path = std::string(KES_BUILD_DIR) + "/platform_3d_test_damaged.ttf";

  // Cut files: the table directory points past the end.
  const size_t cuts[] = {0, 3, 11, 12, 100, 1000, good.size() / 2};
  for (size_t cut : cuts) {
    WriteFile(path, std::vector<char>(good.begin(), good.begin() + cut));
    Font f = LoadFontEx(path.c_str(), 48, cps.data(), static_cast<int>(cps.size()));
    EXPECT_EQ(f.id, 0) << "cut at " << cut;
    EXPECT_EQ(f.texture, 0u);
  }
  // Without its last byte only the last table is short; FreeType still draws the letters.
  WriteFile(path, std::vector<char>(good.begin(), good.end() - 1));
  Font shortFont = LoadFontEx(path.c_str(), 48, cps.data(), static_cast<int>(cps.size()));
  EXPECT_TRUE(shortFont.id == 0 || shortFont.glyphCount > 0);
  UnloadFont(shortFont);
  Font none = LoadFontEx("/nonexistent/font.ttf", 48, cps.data(), static_cast<int>(cps.size()));
  EXPECT_EQ(none.id, 0);
  // A failed font draws and measures as the built-in one.
  EXPECT_FLOAT_EQ(MeasureTextEx(none, "abc", 10, 1).x, 17);

  // Scrambled bytes across the file: a load either fails or gives a usable font, and
  // nothing reads outside the file (the address sanitizer watches).
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<char> bad = good;
    // Early rounds hit the table directory and the small tables at the front.
    size_t span = round < 20 ? 4096 : bad.size();
    for (int k = 0; k < 24; ++k) bad[next() % span] = static_cast<char>(next());
    WriteFile(path, bad);
    Font f = LoadFontEx(path.c_str(), 24, cps.data(), static_cast<int>(cps.size()));
    BeginDrawing();
    DrawTextEx(f, "Kestrune \xC5\x9F\xC4\xB1", {0, 0}, 24, 1, kWhite);
    EndDrawing();
    UnloadFont(f);
  }
  std::remove(path.c_str());
}

}  // namespace

namespace {

// The self-test program draws every facility into one picture; here it must at least
// run to the end and save a full-size picture with its known corners in place.
TEST(PlatformSelfTest, SavesItsPicture) {
  const std::string exe = std::string(KES_BUILD_DIR) + "/platform_selftest" + kExeSuffix;
  if (!std::ifstream(exe).good()) GTEST_SKIP() << "platform_selftest is not built";
  const std::string png = std::string(KES_BUILD_DIR) + "/platform_selftest_test.png";
  std::remove(png.c_str());
  // The child's own leak report is not what this test is about (StartChild turns it off).
  Child c = StartChild({exe, "--shot", png}, {}, KES_BUILD_DIR);
  ASSERT_EQ(WaitChild(c, 300), 0);
  Image img;
  int n = 0;
  unsigned char* data = stbi_load(png.c_str(), &img.w, &img.h, &n, 4);
  ASSERT_NE(data, nullptr);
  img.px.assign(data, data + static_cast<size_t>(img.w) * img.h * 4);
  stbi_image_free(data);
  std::remove(png.c_str());
  EXPECT_EQ(img.w, 1280);
  EXPECT_EQ(img.h, 720);
  EXPECT_COLOR(img, 30, 60, (Color{200, 60, 50, 255}));     // the first red rectangle
  EXPECT_COLOR(img, 664, 48, (Color{120, 160, 205, 255}));  // the 3D panel's sky
}

}  // namespace
