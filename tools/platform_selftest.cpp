// Kestrune platform self-test: draws every facility of the platform layer into one frame
// (2D shapes, rounded rectangles, rings, scissor, blending, both fonts, lit 3D meshes
// with a custom shader and a shadow from the depth framebuffer, immediate 3D primitives,
// world-to-screen labels) so a person can check the layer at a glance.
//   platform_selftest [--shot PATH]   (with --shot: one frame saved as PNG, then exit)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

// Absolute path of the TrueType file that main loads at 48 px into the ui font, which every
// caption and DrawTextEx call in this file uses.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Lit surface: sun with a 3x3 filtered shadow lookup, flat normals from the screen
// derivatives of the world position.
const char* const kLitVS = R"(#version 330
in vec3 vertexPosition;
in vec4 vertexColor;
uniform mat4 mvp;
uniform mat4 matModel;
uniform mat4 uLightVP;
out vec3 vWorld;
out vec4 vColor;
out vec4 vLight;
void main() {
  vec4 world = matModel * vec4(vertexPosition, 1.0);
  vWorld = world.xyz;
  vColor = vertexColor;
  vLight = uLightVP * world;
  gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

// The fragment's light-space position is divided by w and mapped from the -1..1 range to 0..1,
// giving texture coordinates and a depth to compare. Each of the nine samples at one-texel offsets
// counts as lit when that depth, less a 0.004 bias, is no greater than the stored depth, so lit
// moves in ninths: 6 of 9 lit samples give 0.667 of the sun term. The ambient term is never
// shadowed.
const char* const kLitFS = R"(#version 330
in vec3 vWorld;
in vec4 vColor;
in vec4 vLight;
uniform vec3 uSunDir;
uniform vec3 uSunCol;
uniform vec3 uAmb;
uniform sampler2D uShadowMap;
out vec4 fragColor;
void main() {
  vec3 n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
  float lambert = max(dot(n, normalize(uSunDir)), 0.0);
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  float lit = 0.0;
  vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      float d = texture(uShadowMap, p.xy + vec2(x, y) * texel).r;
      lit += p.z - 0.004 <= d ? 1.0 : 0.0;
    }
  }
  lit /= 9.0;
  vec3 c = vColor.rgb * (uAmb + uSunCol * lambert * lit);
  fragColor = vec4(pow(c, vec3(1.0 / 1.1)), 1.0);
}
)";

// The shadow pass needs only depth, so this shader takes only positions and mvp, and its fragment
// stage writes no colour.
const char* const kDepthVS = R"(#version 330
in vec3 vertexPosition;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(vertexPosition, 1.0); }
)";
const char* const kDepthFS = R"(#version 330
void main() {}
)";

// Builds unindexed triangle lists: each vertex adds three floats to pos and four bytes to col, so
// the two arrays always describe the same number of vertices. No normals are stored, because the
// lit shader derives them per pixel.
struct MeshBuilder {
  std::vector<float> pos;
  std::vector<uint8_t> col;
  // Winding is kept exactly as given, which matters because backface culling is enabled for the
  // main pass.
  void Tri(Vector3 a, Vector3 b, Vector3 c, Color k) {
    for (Vector3 v : {a, b, c}) {
      pos.insert(pos.end(), {v.x, v.y, v.z});
      col.insert(col.end(), {k.r, k.g, k.b, k.a});
    }
  }
  // Splits along the a-c diagonal into a-b-c and a-c-d, six vertices per quad, so the four corners
  // must come in order around the quad.
  void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color k) {
    Tri(a, b, c, k);
    Tri(a, c, d, k);
  }
  // The vertex count is floats divided by three: a box is 6 quads of 6 vertices, 36 vertices from
  // 108 floats.
  Mesh Upload() const {
    return UploadMesh(pos.data(), col.data(), static_cast<int>(pos.size() / 3));
  }
};

// Centred on the origin with half extents, so a tower 2.5 high spans y -1.25..1.25 and must be
// translated up 1.25 to stand on the ground, as the 1.2 box is raised 0.6.
Mesh BoxMesh(float sx, float sy, float sz, Color k) {
  MeshBuilder b;
  float x = sx / 2, y = sy / 2, z = sz / 2;
  b.Quad({-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}, k);
  b.Quad({x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, k);
  b.Quad({-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}, k);
  b.Quad({-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}, k);
  b.Quad({x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}, k);
  b.Quad({-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}, k);
  return b.Upload();
}

// A checkered ground square of 2n x 2n tiles of one metre.
Mesh GroundMesh(int n) {
  // With n = 3, i and j run -3..2, giving 36 tiles over -3..3 in x and z at y 0. The (i+j)&1 test
  // also holds for negative sums, since -1 & 1 is 1, so the checker does not break at zero.
  MeshBuilder b;
  for (int i = -n; i < n; ++i) {
    for (int j = -n; j < n; ++j) {
      Color k = ((i + j) & 1) ? Color{92, 120, 80, 255} : Color{110, 138, 92, 255};
      float x0 = static_cast<float>(i), z0 = static_cast<float>(j);
      b.Quad({x0, 0, z0 + 1}, {x0 + 1, 0, z0 + 1}, {x0 + 1, 0, z0}, {x0, 0, z0}, k);
    }
  }
  return b.Upload();
}

// Column-major layout, the same as MulM's m[col*4+row] indexing: the translation sits in the
// fourth column, elements 12-14.
Matrix Translate(float x, float y, float z) {
  Matrix m;
  m.m[12] = x, m.m[13] = y, m.m[14] = z;
  return m;
}

// Returns a*b for column vectors, so MulM(Translate, RotY) rotates first and then translates.
Matrix MulM(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  }
  return r;
}

// Rotation about Y by a radians; 0.5 turns the box about 28.6 degrees.
Matrix RotY(float a) {
  Matrix m;
  m.m[0] = std::cos(a), m.m[2] = -std::sin(a);
  m.m[8] = std::sin(a), m.m[10] = std::cos(a);
  return m;
}

// The five uniform locations stay -1 unless main found both shaders and the depth target valid.
struct Scene {
  Shader lit, depth;
  Mesh ground, box, tower, ball;
  DepthTarget shadow;
  int locLightVP = -1, locSunDir = -1, locSunCol = -1, locAmb = -1, locShadow = -1;
};

// The mesh pointer points into a Scene and is not owned; the list is rebuilt each frame from the
// Scene passed in.
struct Placed {
  const Mesh* mesh;
  Matrix transform;
};

// The shadow copy is drawn one pixel down-right at 60% black first, so the orange text lands on
// top of it.
void Caption(Font font, const char* text, float x, float y) {
  DrawTextEx(font, text, {x + 1, y + 1}, 18, 0.5f, Fade(kBlack, 0.6f));
  DrawTextEx(font, text, {x, y}, 18, 0.5f, Color{236, 160, 40, 255});
}

void DrawShapes(Font ui) {
  Caption(ui, "2D: dikdörtgen, degrade, döndürme, çizgi", 20, 16);
  DrawRectangle(20, 44, 70, 46, Color{200, 60, 50, 255});
  DrawRectangleLinesEx({100, 44, 70, 46}, 3, Color{240, 240, 240, 255});
  DrawRectanglePro({215, 67, 50, 30}, {25, 15}, 30, Color{80, 140, 240, 255});
  DrawRectangleGradientV(260, 44, 60, 46, Color{236, 160, 40, 255}, Color{120, 30, 140, 255});
  DrawRectangleGradientH(330, 44, 80, 46, Color{20, 200, 200, 255}, Color{20, 40, 90, 255});
  DrawLineEx({420, 48}, {500, 86}, 5, Color{250, 220, 90, 255});
  DrawLineEx({420, 86}, {500, 48}, 1.5f, Color{250, 250, 250, 255});
  DrawTriangle({520, 88}, {560, 44}, {600, 88}, Color{120, 220, 90, 255});

  Caption(ui, "Yuvarlatılmış kutular, daire, halka, karışım", 20, 104);
  DrawRectangleRounded({20, 132, 120, 44}, 0.5f, 8, Color{196, 120, 18, 255});
  DrawRectangleRoundedLinesEx({20, 132, 120, 44}, 0.5f, 8, 2, Color{255, 255, 255, 90});
  DrawTextEx(ui, "Oyna", {56, 142}, 22, 0.6f, kWhite);
  DrawRectangleRounded({152, 132, 120, 44}, 1.0f, 12, Color{40, 46, 58, 255});
  DrawRectangleRoundedLinesEx({152, 132, 120, 44}, 1.0f, 12, 3, Color{80, 140, 240, 255});
  DrawCircleV({310, 154}, 22, Color{200, 60, 50, 255});
  DrawCircleLinesV({310, 154}, 28, Color{240, 240, 240, 255});
  // The two arcs, -90..180 with 32 segments and 180..270 faint with 8, together close the full
  // circle.
  DrawRing({380, 154}, 14, 24, -90, 180, 32, Color{80, 255, 120, 235});
  DrawRing({380, 154}, 14, 24, 180, 270, 8, Color{255, 255, 255, 60});
  // Additive light blobs beside alpha-blended ones.
  BeginBlendMode(BLEND_ADDITIVE);
  DrawCircleV({440, 148}, 18, Color{255, 60, 60, 200});
  DrawCircleV({458, 148}, 18, Color{60, 255, 60, 200});
  DrawCircleV({449, 164}, 18, Color{60, 60, 255, 200});
  EndBlendMode();
  // The same three colours at 0.6 alpha with normal blending, for comparison with the additive
  // trio.
  DrawCircleV({510, 148}, 18, Fade(Color{255, 60, 60, 255}, 0.6f));
  DrawCircleV({528, 148}, 18, Fade(Color{60, 255, 60, 255}, 0.6f));
  DrawCircleV({519, 164}, 18, Fade(Color{60, 60, 255, 255}, 0.6f));

  Caption(ui, "İç içe kırpma (scissor)", 20, 196);
  // The outline is one pixel larger on every side than the scissor box below, so the clear and the
  // clipping stay inside it.
  DrawRectangleLinesEx({19, 223, 302, 82}, 1, Color{255, 255, 255, 80});
  BeginScissorMode(20, 224, 300, 80);
  ClearBackground(Color{24, 28, 40, 255});  // clears only inside the box
  // The stripes are 22 px apart and run far past x 320 on the right; the scissor cuts them off.
  for (int i = 0; i < 30; ++i) {
    DrawLineEx({20.0f + i * 22, 300}, {80.0f + i * 22, 210}, 8, Color{236, 160, 40, 120});
  }
  // Intersecting x 120..240, y 200..400 with the outer x 20..320, y 224..304 leaves x 120..240, y
  // 224..304, so the 2000 px rectangle fills only that.
  BeginScissorMode(120, 200, 120, 200);  // intersected with the outer box
  DrawRectangle(0, 0, 2000, 2000, Color{80, 140, 240, 110});
  DrawTextEx(ui, "kırpıldı", {100, 250}, 30, 0, kWhite);
  // Two EndScissorMode calls pair with the two Begin calls, inner first.
  EndScissorMode();
  EndScissorMode();
}

void DrawTexts(Font ui) {
  Caption(ui, "Yerleşik bitmap yazı tipi (ASCII 32..126)", 20, 320);
  // Index 0..94 holds codes 32..126 and index 95 the terminator.
  char ascii[96];
  for (int c = 32; c <= 126; ++c) ascii[c - 32] = static_cast<char>(c);
  ascii[95] = 0;
  // 47 + 48 = 95: half1 takes codes 32..78 and half2 codes 79..126, each with its own terminator.
  char half1[48], half2[49];
  std::memcpy(half1, ascii, 47);
  half1[47] = 0;
  std::memcpy(half2, ascii + 47, 48);
  half2[48] = 0;
  DrawText(half1, 20, 346, 20, kWhite);
  DrawText(half2, 20, 370, 20, kWhite);
  DrawText("Kestrune 60 FPS", 20, 396, 10, Color{160, 220, 255, 255});
  DrawText("Buyuk yazi 30 px", 130, 392, 30, Color{250, 220, 90, 255});
  // The escaped bytes are above 126, outside the range the caption names, so the picture shows
  // what the built-in font draws for them.
  DrawText("yok: \xC3\x87\xC3\xA7 \x80", 450, 396, 20, Color{255, 140, 140, 255});

  Caption(ui, "TrueType (DejaVu Sans) ve Türkçe harfler", 20, 432);
  DrawTextEx(ui, "Pijamalı hasta yağız şoföre çabucak güvendi.", {20, 458}, 28, 0.5f, kWhite);
  DrawTextEx(ui, "PİJAMALI HASTA YAĞIZ ŞOFÖRE ÇABUCAK GÜVENDİ.", {20, 492}, 24, 0.5f,
             Color{250, 220, 90, 255});
  DrawTextEx(ui, "ç ğ ı İ ö ş ü Ç Ğ Ö Ş Ü  \xE2\x80\xA2 \xE2\x86\x92  eksik: \xE4\xB8\xAD", {20, 524},
             24, 1.0f, Color{160, 220, 255, 255});
  DrawTextEx(ui, "küçük 14 px: Sıralaman #3 - Yeniden doğuş: 5", {20, 556}, 14, 0.4f,
             Color{210, 210, 210, 255});
  // The outline uses the measured size one pixel outside the text drawn with the same size and
  // spacing, so any mismatch between measuring and drawing shows as text crossing the box.
  Vector2 m = MeasureTextEx(ui, "Ölçüm kutusu", 26, 0.5f);
  DrawRectangleLinesEx({19, 579, m.x + 2, m.y + 2}, 1, Color{236, 160, 40, 255});
  DrawTextEx(ui, "Ölçüm kutusu", {20, 580}, 26, 0.5f, kWhite);
}

// The shadow pass must run first, since the main pass samples s.shadow.depth. With ready false
// only a dark red panel and a message are drawn.
void DrawScene3D(Scene& s, Font ui, Rectangle area, bool ready) {
  Caption(ui, "3D: gölgeli örgü, özel shader, anlık çizim", area.x, area.y - 26);
  DrawRectangleLinesEx({area.x - 1, area.y - 1, area.width + 2, area.height + 2}, 1,
                       Color{255, 255, 255, 80});
  if (!ready) {
    DrawRectangleRec(area, Color{60, 20, 20, 255});
    DrawTextEx(ui, "shader derlenemedi", {area.x + 20, area.y + 20}, 24, 0, kWhite);
    return;
  }
  // The same vector places the light camera and feeds uSunDir, so shading and shadow direction
  // agree.
  const Vector3 sun{0.45f, 0.8f, 0.35f};
  std::vector<Placed> placed = {
      {&s.ground, Matrix{}},
      {&s.box, MulM(Translate(-1.6f, 0.6f, 0.4f), RotY(0.5f))},
      {&s.tower, Translate(1.5f, 1.25f, -1.0f)},
      {&s.ball, Translate(0.2f, 0.8f, 1.4f)},
  };

  // Shadow pass: an orthographic sun camera into the depth-only framebuffer.
  Camera3D light;
  // The light sits at sun times 20, about 19.6 units from the origin, well inside the 1..40 clip
  // range set just below.
  light.position = {sun.x * 20, sun.y * 20, sun.z * 20};
  light.target = {0, 0, 0};
  light.fovy = 14;
  light.projection = CAMERA_ORTHOGRAPHIC;
  // Set before BeginMode3D and restored after the pass, so only the light camera uses this range.
  SetClipPlanes(1, 40);
  BeginDepthTarget(s.shadow);
  ClearBackground(kWhite);
  BeginMode3D(light);
  // Read while the light camera is active: projection times modelview is what uLightVP multiplies
  // world positions by in the lit shader.
  Matrix lightVP = MulM(GetMatrixProjection(), GetMatrixModelview());
  // Both faces write depth in the shadow pass; culling comes back on before the main pass.
  DisableBackfaceCulling();
  for (const Placed& p : placed) DrawMesh(*p.mesh, s.depth, p.transform);
  EnableBackfaceCulling();
  EndMode3D();
  EndDepthTarget();
  SetClipPlanes(0.05, 200);

  // Main pass inside the panel's viewport.
  Camera3D cam;
  cam.position = {5.5f, 4.2f, 6.5f};
  cam.target = {0, 0.6f, 0};
  cam.fovy = 45;
  // The sky colour is cleared only inside the panel; the viewport then maps the 3D camera onto the
  // panel alone.
  BeginScissorMode(static_cast<int>(area.x), static_cast<int>(area.y),
                   static_cast<int>(area.width), static_cast<int>(area.height));
  ClearBackground(Color{120, 160, 205, 255});
  EndScissorMode();
  SetViewport(static_cast<int>(area.x), static_cast<int>(area.y),
              static_cast<int>(area.width), static_cast<int>(area.height));
  BeginMode3D(cam);
  SetShaderMatrix(s.lit, s.locLightVP, lightVP);
  SetShaderVec3(s.lit, s.locSunDir, sun);
  SetShaderVec3(s.lit, s.locSunCol, {1.0f, 0.94f, 0.82f});
  SetShaderVec3(s.lit, s.locAmb, {0.32f, 0.36f, 0.45f});
  // The sampler value 10 must match the unit the depth texture is bound to on the next line.
  SetShaderInt(s.lit, s.locShadow, 10);
  BindTexture(s.shadow.depth, 10);
  for (const Placed& p : placed) DrawMesh(*p.mesh, s.lit, p.transform);
  // Immediate primitives from the batch: axes, a tracer, a cone, little cubes, spheres.
  DrawLine3D({0, 0.02f, 0}, {1.2f, 0.02f, 0}, Color{255, 60, 60, 255});
  DrawLine3D({0, 0.02f, 0}, {0, 1.2f, 0}, Color{60, 255, 60, 255});
  DrawLine3D({0, 0.02f, 0}, {0, 0.02f, 1.2f}, Color{60, 120, 255, 255});
  // A four-sided cylinder 0.02 thick serves as a tracer line; the next call's top radius of 0
  // makes a cone.
  DrawCylinderEx({-2.8f, 1.6f, -2}, {2.5f, 1.9f, 2.5f}, 0.02f, 0.02f, 4,
                 Color{255, 236, 160, 255});
  DrawCylinderEx({-0.6f, 0, -2.2f}, {-0.6f, 1.3f, -2.2f}, 0.45f, 0.0f, 16,
                 Color{200, 80, 200, 255});
  // The red channel runs 190 to 238 over the five cubes, staying below 255.
  for (int i = 0; i < 5; ++i) {
    DrawCube({-2.5f + i * 0.35f, 0.1f, 2.4f}, 0.2f, 0.2f, 0.2f,
             Color{static_cast<uint8_t>(190 + i * 12), 40, 30, 255});
  }
  DrawSphere({2.4f, 0.35f, 1.8f}, 0.35f, Color{250, 220, 90, 255});
  // The glow sphere draws with depth writes off so it hides nothing drawn after it; both states
  // are undone in reverse order.
  BeginBlendMode(BLEND_ADDITIVE);
  DisableDepthMask();
  DrawSphere({1.5f, 2.9f, -1.0f}, 0.28f, Color{255, 190, 80, 200});
  EnableDepthMask();
  EndBlendMode();
  DrawTriangle3D({-2.9f, 0.01f, 1.0f}, {-2.2f, 0.01f, 1.6f}, {-2.2f, 0.8f, 1.0f},
                 Color{80, 220, 220, 255});
  EndMode3D();
  // Unit 10 is given an empty texture after the pass so the depth texture does not stay bound
  // there.
  BindTexture(Texture{}, 10);
  ResetViewport();

  // A label placed with world-to-screen projection (of the viewport's camera).
  Vector2 p = GetWorldToScreenEx({0.2f, 1.7f, 1.4f}, cam, static_cast<int>(area.width),
                                 static_cast<int>(area.height));
  float sx = area.x + p.x, sy = area.y + p.y;
  DrawCircleV({sx, sy + 14}, 3, kWhite);
  const char* label = "küre (örgü)";
  // The backing box is w + 12 wide and starts 6 px left of the centred text, leaving 6 px of
  // padding on each side.
  float w = MeasureTextEx(ui, label, 18, 0.5f).x;
  DrawRectangleRounded({sx - w / 2 - 6, sy - 14, w + 12, 22}, 0.4f, 6, Fade(kBlack, 0.55f));
  DrawTextEx(ui, label, {sx - w / 2, sy - 12}, 18, 0.5f, kWhite);
}

}  // namespace

int main(int argc, char** argv) {
  const char* shot = nullptr;
  // A trailing --shot with no path after it is ignored.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--shot") && i + 1 < argc) shot = argv[++i];
  }
  SetConfigFlags(FLAG_MSAA_4X_HINT | FLAG_WINDOW_RESIZABLE | (shot ? 0u : FLAG_VSYNC_HINT));
  if (!InitWindow(1280, 720, "Kestrune platform self-test")) return 1;
  SetWindowMinSize(640, 360);
  bool audio = InitAudioDevice();

  // Only ASCII 32..126 and the extra code points listed below are requested from LoadFontEx; the
  // status line reports the resulting glyph count.
  std::vector<int> cps;
  for (int c = 32; c <= 126; ++c) cps.push_back(c);
  for (int c : {0xC7, 0xE7, 0x11E, 0x11F, 0x130, 0x131, 0xD6, 0xF6, 0x15E, 0x15F, 0xDC, 0xFC,
                0x2022, 0x2192}) {
    cps.push_back(c);
  }
  Font ui = LoadFontEx(kFontPath, 48, cps.data(), static_cast<int>(cps.size()));

  Scene s;
  s.lit = LoadShaderFromMemory(kLitVS, kLitFS);
  s.depth = LoadShaderFromMemory(kDepthVS, kDepthFS);
  s.shadow = LoadDepthTarget(1024, 1024);
  // The meshes and uniform locations are set up only when both shaders and the depth framebuffer
  // came up.
  bool ready = IsShaderValid(s.lit) && IsShaderValid(s.depth) && s.shadow.fbo != 0;
  if (ready) {
    s.locLightVP = GetShaderLocation(s.lit, "uLightVP");
    s.locSunDir = GetShaderLocation(s.lit, "uSunDir");
    s.locSunCol = GetShaderLocation(s.lit, "uSunCol");
    s.locAmb = GetShaderLocation(s.lit, "uAmb");
    s.locShadow = GetShaderLocation(s.lit, "uShadowMap");
    s.ground = GroundMesh(3);
    s.box = BoxMesh(1.2f, 1.2f, 1.2f, Color{170, 120, 80, 255});
    s.tower = BoxMesh(0.8f, 2.5f, 0.8f, Color{150, 150, 160, 255});
    // A sphere of radius 0.8 placed at y 0.8 rests on the ground plane.
    s.ball = GenMeshSphere(0.8f, 16, 24);
  }

  while (!WindowShouldClose()) {
    BeginDrawing();
    int w = GetScreenWidth(), h = GetScreenHeight();
    DrawRectangleGradientV(0, 0, w, h, Color{14, 18, 28, 255}, Color{30, 38, 56, 255});
    DrawShapes(ui);
    DrawTexts(ui);
    // At 1280x720 the panel is 600x600 at x 660, leaving room for its caption above and the status
    // line at h - 30.
    Rectangle area{660, 44, static_cast<float>(w - 680), static_cast<float>(h - 120)};
    DrawScene3D(s, ui, area, ready);
    char status[256];
    std::snprintf(status, sizeof status, "GL: %s   ses: %s   font: %d glyf   kare: %.1f ms",
                  GetGLRenderer(), audio ? "açık" : "yok", ui.glyphCount,
                  GetFrameTime() * 1000.0f);
    DrawTextEx(ui, status, {20, static_cast<float>(h - 30)}, 16, 0.3f,
               Color{160, 170, 190, 255});
    // The screenshot is taken before EndDrawing, and the loop ends after this first frame; a
    // failed save returns 1 at once.
    if (shot) {
      bool ok = TakeScreenshot(shot);
      EndDrawing();
      if (!ok) return 1;
      break;
    }
    EndDrawing();
  }

  UnloadMesh(s.ground);
  UnloadMesh(s.box);
  UnloadMesh(s.tower);
  UnloadMesh(s.ball);
  UnloadDepthTarget(s.shadow);
  UnloadShader(s.lit);
  UnloadShader(s.depth);
  UnloadFont(ui);
  CloseAudioDevice();
  CloseWindow();
  return 0;
}
