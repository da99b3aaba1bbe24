// Kestrune platform layer: the immediate batch (one vertex stream drawn in order with
// one program), its GL state (matrices, viewport, scissor stack, blending) and the 2D
// shapes built on it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/internal.h"

namespace {

// Sizes both the CPU vertex array and the GPU buffer. BatchReserve flushes when the queued count
// plus a request would pass this, and sends any single request larger than this to a throw-away
// sink.
constexpr int kBatchVertices = 24576;  // a multiple of 2 and 3 so primitives never split
constexpr float kPi = 3.14159265358979f;
// Degrees to radians, as the 2D and 3D shape functions take angles in degrees; for example 90 *
// kDeg is about 1.5708.
constexpr float kDeg = kPi / 180.0f;

// Attribute locations 0, 1 and 3 are fixed by glBindAttribLocation in BatchInit. mvp is proj *
// view, uploaded at each flush, and there is no separate model matrix, so vertices arrive already
// in world or screen coordinates.
const char* const kBatchVS = R"(#version 330 core
in vec3 vertexPosition;
in vec2 vertexTexCoord;
in vec4 vertexColor;
uniform mat4 mvp;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = vertexTexCoord;
  vColor = vertexColor;
  gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

// The output is the texture sample times the vertex colour. Solid shapes point every UV at the
// single texel WhiteTexel names, so a fully white texel leaves the vertex colour as it is.
const char* const kBatchFS = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D tex;
out vec4 fragColor;
void main() { fragColor = texture(tex, vUV) * vColor; }
)";

// All batch and GL-facing state lives in one instance. The vertices verts[0..count) share one
// primitive mode and one texture; any change to either ends the current run with a flush.
struct Batch {
  GLuint program = 0, vao = 0, vbo = 0;
  GLint locMvp = -1, locTex = -1;
  std::vector<plat::BatchVertex> verts;
  // Number of vertices queued in verts since the last flush; reset to 0 by BatchFlush and
  // BatchBeginFrame.
  int count = 0;
  GLenum mode = GL_TRIANGLES;
  GLuint texture = 0;
  // Cache of the program last passed to UseProgram, so repeated binds skip glUseProgram.
  GLuint currentProgram = 0;
  // Read only when a flush happens, so anything that changes them (BeginMode3D, EndMode3D) flushes
  // first, or queued vertices would be drawn with the new matrices.
  Matrix proj, view;
  int viewport[4] = {0, 0, 0, 0};  // GL pixels, bottom-left origin
  std::vector<Rectangle> scissors;  // screen pixels, already intersected
  GLuint whiteTex = 0;
  // UV of the white texel inside whiteTex, written into every vertex Put makes.
  float whiteU = 0, whiteV = 0;
  int targetW = 0, targetH = 0;  // size of an offscreen target being drawn, 0 for the window
};

// The single batch used by every drawing call in this file and by the plat accessors.
Batch g_b;

// Returns the shader name, or 0 after logging and deleting the shader when compilation fails;
// BatchInit treats 0 as failure.
GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = "";
    // The log is cut to 1023 characters plus the terminator.
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    TraceLog(LOG_ERROR, "PLATFORM: batch shader failed: %s", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The 2D projection: top-left origin in screen pixels.
void Set2DMatrices() {
  // A target width of 0 means drawing to the window, so the screen size is used instead.
  int w = g_b.targetW, h = g_b.targetH;
  if (w <= 0) plat::ScreenSize(&w, &h);
  plat::Set2DMatricesFor(w, h);
}

// Converts the top scissor rectangle from screen units with a top-left origin to render pixels
// with a bottom-left origin. With screen 800x600, render 1600x1200 and rect {10,20,100,50}, kx =
// ky = 2, x0 = 20, x1 = 220, y0 = (600-70)*2 = 1060, y1 = (600-20)*2 = 1160, so glScissor gets
// (20, 1060, 200, 100).
void ApplyScissor() {
  if (g_b.scissors.empty()) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  const Rectangle& r = g_b.scissors.back();
  int sw, sh, rw, rh;
  plat::ScreenSize(&sw, &sh);
  plat::RenderSize(&rw, &rh);
  // A zero screen size falls back to a scale of 1 instead of dividing by zero.
  float kx = sw > 0 ? static_cast<float>(rw) / sw : 1.0f;
  float ky = sh > 0 ? static_cast<float>(rh) / sh : 1.0f;
  int x0 = static_cast<int>(std::lround(r.x * kx));
  int x1 = static_cast<int>(std::lround((r.x + r.width) * kx));
  int y0 = static_cast<int>(std::lround((sh - (r.y + r.height)) * ky));
  int y1 = static_cast<int>(std::lround((sh - r.y) * ky));
  glEnable(GL_SCISSOR_TEST);
  // A negative extent is clamped to 0, so an empty scissor clips everything rather than passing a
  // negative size to GL.
  glScissor(x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0);
}

// Every vertex gets the white texel's UV, so Put only suits solid-colour shapes drawn with
// whiteTex.
void Put(plat::BatchVertex* v, float x, float y, float z, Color c) {
  *v = {x, y, z, g_b.whiteU, g_b.whiteV, c.r, c.g, c.b, c.a};
}

// One solid triangle in the 2D plane.
void Tri(Vector2 a, Vector2 b, Vector2 c, Color ca, Color cb, Color cc) {
  // Shares the triangle mode and white texture with the other solid shapes, so runs of them stay
  // in one batch.
  plat::BatchVertex* v = plat::BatchReserve(GL_TRIANGLES, g_b.whiteTex, 3);
  Put(v, a.x, a.y, 0, ca);
  Put(v + 1, b.x, b.y, 0, cb);
  Put(v + 2, c.x, c.y, 0, cc);
}

// A quad a-b-c-d (in order around it) with a colour per corner.
void Quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color ca, Color cb, Color cc,
          Color cd) {
  // The quad is split along the a-c diagonal into a-b-c and a-c-d, which covers it correctly only
  // when the corners are convex and given in order around it.
  plat::BatchVertex* v = plat::BatchReserve(GL_TRIANGLES, g_b.whiteTex, 6);
  Put(v, a.x, a.y, 0, ca);
  Put(v + 1, b.x, b.y, 0, cb);
  Put(v + 2, c.x, c.y, 0, cc);
  Put(v + 3, a.x, a.y, 0, ca);
  Put(v + 4, c.x, c.y, 0, cc);
  Put(v + 5, d.x, d.y, 0, cd);
}

void QuadSolid(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color col) {
  Quad(a, b, c, d, col, col, col, col);
}

// About 0.9 segments per unit of radius, clamped to 16..96: radius 10 gives 16, 50 gives 45, 200
// gives 96.
int CircleSegments(float radius) {
  int n = static_cast<int>(radius * 0.9f);
  return n < 16 ? 16 : (n > 96 ? 96 : n);
}

// The outline of a rounded rectangle pushed outward by `grow`: corner centres stay, the
// corner radius becomes radius + grow. Points run clockwise on screen from the
// top-left corner's arc.
void RoundedOutline(Rectangle rec, float radius, int segments, float grow,
                    std::vector<Vector2>* out) {
  // Each corner adds segments + 1 points, both arc ends included, for 4 * (segments + 1) in all;
  // the straight edges are the gaps between one arc's last point and the next arc's first. With
  // rec {0,0,100,50} and radius 10, the top-left arc runs from (0,10) at 180 degrees to (10,0) at
  // 270. segments must be at least 1, or the angle step divides by zero.
  out->clear();
  const Vector2 centres[4] = {{rec.x + radius, rec.y + radius},
                              {rec.x + rec.width - radius, rec.y + radius},
                              {rec.x + rec.width - radius, rec.y + rec.height - radius},
                              {rec.x + radius, rec.y + rec.height - radius}};
  const float startDeg[4] = {180, 270, 0, 90};
  float r = radius + grow;
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i <= segments; ++i) {
      float a = (startDeg[c] + 90.0f * i / segments) * kDeg;
      out->push_back({centres[c].x + std::cos(a) * r, centres[c].y + std::sin(a) * r});
    }
  }
}

// Half the shorter side times roundness clamped to 0..1: for 100x40 and roundness 0.5 the radius
// is 40 * 0.5 * 0.5 = 10, and roundness 1 makes the short sides full semicircles.
float CornerRadius(Rectangle rec, float roundness) {
  if (roundness > 1) roundness = 1;
  if (roundness < 0) roundness = 0;
  float shorter = rec.width < rec.height ? rec.width : rec.height;
  return shorter > 0 ? shorter * roundness * 0.5f : 0;
}

// A caller count of 1 or more wins, capped at 64. Otherwise the count is half the radius clamped
// to 4..24: radius 10 gives 5 and radius 2 gives 4. The result is never below 1, which
// RoundedOutline needs.
int CornerSegments(float radius, int segments) {
  if (segments >= 1) return segments > 64 ? 64 : segments;
  int n = static_cast<int>(radius * 0.5f);
  return n < 4 ? 4 : (n > 24 ? 24 : n);
}

}  // namespace

namespace plat {

// ---- Matrices ---------------------------------------------------------------------

Matrix MatIdentity() { return Matrix{}; }

// Matrices are column-major (m[col*4 + row]), and the result is a * b, so b acts on a vector
// first. BatchFlush's proj * view therefore applies the view and then the projection.
Matrix MatMul(const Matrix& a, const Matrix& b) {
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

// Standard orthographic matrix in column-major layout. Set2DMatricesFor passes bottom = h and top
// = 0, which flips y so screen y = 0 maps to the top of clip space.
Matrix MatOrtho(double l, double r, double b, double t, double n, double f) {
  Matrix m;
  std::memset(m.m, 0, sizeof m.m);
  m.m[0] = static_cast<float>(2 / (r - l));
  m.m[5] = static_cast<float>(2 / (t - b));
  m.m[10] = static_cast<float>(-2 / (f - n));
  m.m[12] = static_cast<float>(-(r + l) / (r - l));
  m.m[13] = static_cast<float>(-(t + b) / (t - b));
  m.m[14] = static_cast<float>(-(f + n) / (f - n));
  m.m[15] = 1;
  return m;
}

// Perspective matrix whose m[11] = -1 copies -z into w. m[15] stays 0, so w depends only on
// view-space depth.
Matrix MatPerspective(double fovyRad, double aspect, double n, double f) {
  Matrix m;
  std::memset(m.m, 0, sizeof m.m);
  double t = 1.0 / std::tan(fovyRad * 0.5);
  m.m[0] = static_cast<float>(t / aspect);
  m.m[5] = static_cast<float>(t);
  m.m[10] = static_cast<float>(-(f + n) / (f - n));
  m.m[11] = -1;
  m.m[14] = static_cast<float>(-2 * f * n / (f - n));
  return m;
}

// The rotation rows are the side, up and negated forward axes, and the translation takes the eye
// to the origin. norm returns a zero vector instead of dividing when a length is under 1e-12,
// which happens when target equals eye or up is parallel to the view direction.
Matrix MatLookAt(Vector3 eye, Vector3 target, Vector3 up) {
  auto norm = [](Vector3 v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l < 1e-12f) return Vector3{0, 0, 0};
    return Vector3{v.x / l, v.y / l, v.z / l};
  };
  auto cross = [](Vector3 a, Vector3 b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  };
  auto dot = [](Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  Vector3 f = norm({target.x - eye.x, target.y - eye.y, target.z - eye.z});
  Vector3 s = norm(cross(f, up));
  Vector3 u = cross(s, f);
  Matrix m;
  m.m[0] = s.x, m.m[4] = s.y, m.m[8] = s.z;
  m.m[1] = u.x, m.m[5] = u.y, m.m[9] = u.z;
  m.m[2] = -f.x, m.m[6] = -f.y, m.m[10] = -f.z;
  m.m[3] = 0, m.m[7] = 0, m.m[11] = 0;
  m.m[12] = -dot(s, eye);
  m.m[13] = -dot(u, eye);
  m.m[14] = dot(f, eye);
  m.m[15] = 1;
  return m;
}

// ---- Batch ------------------------------------------------------------------------

void Set2DMatricesFor(int w, int h) {
  // Sizes of 0 or less become 1 so MatOrtho never divides by zero. For 800x600, x 0..800 maps to
  // -1..1, y 0 maps to +1 and y 600 to -1.
  g_b.proj = MatOrtho(0, w > 0 ? w : 1, h > 0 ? h : 1, 0, -1, 1);
  g_b.view = MatIdentity();
}

// Passing 0 switches back to the window size. This does not flush, so vertices still queued are
// drawn with the new projection when the batch next flushes.
void SetTargetSize(int w, int h) {
  g_b.targetW = w;
  g_b.targetH = h;
  Set2DMatrices();
}

// Order matters: attribute locations are bound before linking, the sampler uniform is set while
// the program is current, and verts is only filled after every shader step has succeeded. A failed
// init therefore leaves verts empty, and BatchReserve then routes all drawing to its sink.
bool BatchInit() {
  GLuint vs = Compile(GL_VERTEX_SHADER, kBatchVS);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, kBatchFS);
  if (!vs || !fs) return false;
  g_b.program = glCreateProgram();
  glAttachShader(g_b.program, vs);
  glAttachShader(g_b.program, fs);
  // These indices must match the glVertexAttribPointer calls below; location 2 is left unused.
  glBindAttribLocation(g_b.program, 0, "vertexPosition");
  glBindAttribLocation(g_b.program, 1, "vertexTexCoord");
  glBindAttribLocation(g_b.program, 3, "vertexColor");
  glLinkProgram(g_b.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(g_b.program, GL_LINK_STATUS, &ok);
  if (!ok) return false;
  g_b.locMvp = glGetUniformLocation(g_b.program, "mvp");
  g_b.locTex = glGetUniformLocation(g_b.program, "tex");
  // glUniform1i acts on the current program, so the program is bound first; the sampler then reads
  // texture unit 0, which BatchFlush activates.
  UseProgram(g_b.program);
  glUniform1i(g_b.locTex, 0);

  // verts is sized once and never resized, so pointers from BatchReserve stay valid. A caller must
  // still finish writing one reservation before asking for the next, because a flush inside that
  // next call uploads this memory and reuses it from index 0.
  g_b.verts.assign(kBatchVertices, BatchVertex{});
  glGenVertexArrays(1, &g_b.vao);
  glGenBuffers(1, &g_b.vbo);
  glBindVertexArray(g_b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_b.vbo);
  // Only allocates storage; BatchFlush re-specifies the buffer with real data at every flush.
  glBufferData(GL_ARRAY_BUFFER, sizeof(BatchVertex) * kBatchVertices, nullptr,
               GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                        reinterpret_cast<void*>(offsetof(BatchVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                        reinterpret_cast<void*>(offsetof(BatchVertex, u)));
  glEnableVertexAttribArray(3);
  // Colours are four unsigned bytes normalised to 0..1 for the shader.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex),
                        reinterpret_cast<void*>(offsetof(BatchVertex, r)));
  glBindVertexArray(0);

  // Solid shapes bind the default font texture and sample one texel of it, so switching between
  // them and other triangle drawing from the same texture does not force a flush.
  g_b.whiteTex = DefaultFontTexture();
  DefaultFontWhiteUV(&g_b.whiteU, &g_b.whiteV);
  g_b.count = 0;
  g_b.scissors.clear();
  // Leaves GL state at the same 2D defaults every new frame starts from.
  BatchBeginFrame();
  return true;
}

// Resetting to a default Batch empties verts, so later drawing falls through to the sink instead
// of touching deleted GL objects. whiteTex is not deleted here.
void BatchShutdown() {
  if (g_b.vbo) glDeleteBuffers(1, &g_b.vbo);
  if (g_b.vao) glDeleteVertexArrays(1, &g_b.vao);
  if (g_b.program) glDeleteProgram(g_b.program);
  g_b = Batch{};
}

// Vertices still queued are dropped, not drawn. Depth function, depth mask, clear depth and cull
// face are preset here so that BeginMode3D only has to enable the depth test and culling.
void BatchBeginFrame() {
  g_b.count = 0;
  g_b.scissors.clear();
  glDisable(GL_SCISSOR_TEST);
  RestoreWindowViewport();
  Set2DMatrices();
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Colour blends with straight alpha, while destination alpha becomes a + dstA * (1 - a): a
  // source alpha of 0.5 over 0.5 leaves 0.75, so target alpha only grows.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void BatchFlush() {
  // Nothing is drawn when the batch is empty or init failed and there is no program.
  if (g_b.count == 0 || !g_b.program) return;
  UseProgram(g_b.program);
  Matrix mvp = MatMul(g_b.proj, g_b.view);
  glUniformMatrix4fv(g_b.locMvp, 1, GL_FALSE, mvp.m);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g_b.texture);
  glBindVertexArray(g_b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_b.vbo);
  // Fresh storage of just the used size: the driver never waits for the previous draw of
  // this buffer, and a software driver does not clear a whole batch's worth per flush.
  glBufferData(GL_ARRAY_BUFFER, sizeof(BatchVertex) * g_b.count, g_b.verts.data(),
               GL_STREAM_DRAW);
  glDrawArrays(g_b.mode, 0, g_b.count);
  glBindVertexArray(0);
  // Resetting count makes the next reservation reuse verts from the start.
  g_b.count = 0;
}

// Returns room for count vertices that the caller fills in. The batch flushes first when the mode
// or texture changes or the request would overflow: with 24570 queued, a request for 12 gives
// 24582 > 24576, so the queue is flushed and the new vertices start at index 0.
BatchVertex* BatchReserve(GLenum mode, GLuint texture, int count) {
  if (g_b.verts.empty() || count > kBatchVertices) {
    // Drawing without a window (or a shape larger than the whole batch) goes nowhere.
    static std::vector<BatchVertex> sink;
    if (static_cast<int>(sink.size()) < count) sink.resize(count);
    return sink.data();
  }
  if (g_b.count > 0 &&
      (mode != g_b.mode || texture != g_b.texture || g_b.count + count > kBatchVertices)) {
    BatchFlush();
  }
  // Set after any flush, so they describe the run the new vertices belong to.
  g_b.mode = mode;
  g_b.texture = texture;
  BatchVertex* v = &g_b.verts[g_b.count];
  g_b.count += count;
  return v;
}

// Gives other drawing code the texture and UV that make solid colour, so it can join the same
// batches.
void WhiteTexel(GLuint* texture, float* u, float* v) {
  *texture = g_b.whiteTex;
  *u = g_b.whiteU;
  *v = g_b.whiteV;
}

// References to the live matrices; what they hold changes with BeginMode3D, EndMode3D and
// SetTargetSize.
const Matrix& CurrentProjection() { return g_b.proj; }
const Matrix& CurrentModelview() { return g_b.view; }

// Kept so BeginMode3D can derive its aspect ratio; values are GL pixels with a bottom-left origin.
void SetViewportPixels(int x, int y, int w, int h) {
  g_b.viewport[0] = x, g_b.viewport[1] = y, g_b.viewport[2] = w, g_b.viewport[3] = h;
  glViewport(x, y, w, h);
}

void RestoreWindowViewport() {
  int w, h;
  RenderSize(&w, &h);
  SetViewportPixels(0, 0, w, h);
}

// The cache only stays correct if every glUseProgram call goes through here.
void UseProgram(GLuint program) {
  if (program == g_b.currentProgram) return;
  glUseProgram(program);
  g_b.currentProgram = program;
}

}  // namespace plat

// ---- 2D drawing -------------------------------------------------------------------

void ClearBackground(Color c) {
  // No GL call is made without a context.
  if (!plat::HasContext()) return;
  // Queued shapes are drawn before the clear, otherwise they would land on top of it.
  plat::BatchFlush();
  glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  // The depth mask is forced on because glClear does not clear depth while writes are masked; the
  // saved mask is restored afterwards so a DisableDepthMask set by the caller survives.
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthMask(mask);
}

void DrawRectangle(int x, int y, int width, int height, Color color) {
  DrawRectangleRec({static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                    static_cast<float>(height)},
                   color);
}

void DrawRectangleRec(Rectangle r, Color color) {
  QuadSolid({r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height},
            {r.x, r.y + r.height}, color);
}

// When two borders would meet or overlap, for example 10x10 with thick 5, a filled rectangle is
// drawn instead. Otherwise the side strips fit between the top and bottom ones without
// overlapping, so a translucent colour is not doubled at the corners.
void DrawRectangleLinesEx(Rectangle r, float thick, Color color) {
  if (thick <= 0) return;
  if (thick * 2 >= r.width || thick * 2 >= r.height) {
    DrawRectangleRec(r, color);
    return;
  }
  DrawRectangleRec({r.x, r.y, r.width, thick}, color);
  DrawRectangleRec({r.x, r.y + r.height - thick, r.width, thick}, color);
  DrawRectangleRec({r.x, r.y + thick, thick, r.height - 2 * thick}, color);
  DrawRectangleRec({r.x + r.width - thick, r.y + thick, thick, r.height - 2 * thick}, color);
}

// Each corner is taken relative to origin, rotated by rotation degrees and moved to (r.x, r.y), so
// origin is both the pivot and the point placed at r.x, r.y. With rotation 0 and origin (5,5),
// corner (0,0) lands at (r.x-5, r.y-5).
void DrawRectanglePro(Rectangle r, Vector2 origin, float rotation, Color color) {
  float s = std::sin(rotation * kDeg), c = std::cos(rotation * kDeg);
  auto corner = [&](float lx, float ly) {
    lx -= origin.x;
    ly -= origin.y;
    return Vector2{r.x + lx * c - ly * s, r.y + lx * s + ly * c};
  };
  QuadSolid(corner(0, 0), corner(r.width, 0), corner(r.width, r.height), corner(0, r.height),
            color);
}

// Top gets the two upper corners and bottom the two lower, and the colours interpolate across both
// triangles.
void DrawRectangleGradientV(int x, int y, int width, int height, Color top, Color bottom) {
  float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
  float x1 = x0 + width, y1 = y0 + height;
  Quad({x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, top, top, bottom, bottom);
}

void DrawRectangleGradientH(int x, int y, int width, int height, Color left, Color right) {
  float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
  float x1 = x0 + width, y1 = y0 + height;
  Quad({x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, left, right, right, left);
}

// Radii under a quarter unit draw a plain rectangle. pts is static and reused, so nothing is
// allocated per call once it has grown. With 5 corner segments the outline has 4 * 6 = 24 points
// and the fan reserves 72 vertices in one block.
void DrawRectangleRounded(Rectangle rec, float roundness, int segments, Color color) {
  if (rec.width <= 0 || rec.height <= 0) return;
  float radius = CornerRadius(rec, roundness);
  if (radius < 0.25f) {
    DrawRectangleRec(rec, color);
    return;
  }
  static std::vector<Vector2> pts;
  RoundedOutline(rec, radius, CornerSegments(radius, segments), 0, &pts);
  // The shape is convex, so a fan around its centre fills it.
  Vector2 centre{rec.x + rec.width * 0.5f, rec.y + rec.height * 0.5f};
  int n = static_cast<int>(pts.size());
  plat::BatchVertex* v = plat::BatchReserve(GL_TRIANGLES, g_b.whiteTex, 3 * n);
  for (int i = 0; i < n; ++i, v += 3) {
    const Vector2& a = pts[i];
    // Wrapping the last point back to the first closes the left straight edge.
    const Vector2& b = pts[(i + 1) % n];
    Put(v, centre.x, centre.y, 0, color);
    Put(v + 1, a.x, a.y, 0, color);
    Put(v + 2, b.x, b.y, 0, color);
  }
}

// The border is the band between the outline and the same outline grown by thick, so it lies
// outside rec. With radius 0 the inner arcs shrink to the four corners and the outer corners
// become arcs of radius thick; the segment count then comes from thick.
void DrawRectangleRoundedLinesEx(Rectangle rec, float roundness, int segments, float thick,
                                 Color color) {
  if (rec.width <= 0 || rec.height <= 0 || thick <= 0) return;
  float radius = CornerRadius(rec, roundness);
  int seg = CornerSegments(radius > 1 ? radius : thick, segments);
  static std::vector<Vector2> inner, outer;
  RoundedOutline(rec, radius, seg, 0, &inner);
  RoundedOutline(rec, radius, seg, thick, &outer);
  int n = static_cast<int>(inner.size());
  plat::BatchVertex* v = plat::BatchReserve(GL_TRIANGLES, g_b.whiteTex, 6 * n);
  for (int i = 0; i < n; ++i, v += 6) {
    int j = (i + 1) % n;
    Put(v, inner[i].x, inner[i].y, 0, color);
    Put(v + 1, outer[i].x, outer[i].y, 0, color);
    Put(v + 2, outer[j].x, outer[j].y, 0, color);
    // Copies complete the second triangle, inner[i], outer[j], inner[j], without recomputing the
    // vertices.
    v[3] = v[0];
    v[4] = v[2];
    Put(v + 5, inner[j].x, inner[j].y, 0, color);
  }
}

// The quad is offset half the thickness each side along the unit normal, with flat, uncapped ends.
// For a (0,0), b (10,0) and thick 4, the normal offset is (0,2), giving corners (0,2), (10,2),
// (10,-2), (0,-2).
void DrawLineEx(Vector2 a, Vector2 b, float thick, Color color) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-6f || thick <= 0) return;
  float nx = -dy / len * thick * 0.5f, ny = dx / len * thick * 0.5f;
  QuadSolid({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny},
            {a.x - nx, a.y - ny}, color);
}

// A fan of n triangles starting at angle 0; each Tri makes its own small reservation, and they all
// join one batch run.
void DrawCircleV(Vector2 center, float radius, Color color) {
  if (radius <= 0) return;
  int n = CircleSegments(radius);
  Vector2 prev{center.x + radius, center.y};
  for (int i = 1; i <= n; ++i) {
    float a = 2 * kPi * i / n;
    Vector2 p{center.x + std::cos(a) * radius, center.y + std::sin(a) * radius};
    Tri(center, prev, p, color, color, color);
    prev = p;
  }
}

// A one-unit-wide ring centred on radius; for radii under 0.5 the inner edge goes negative and
// DrawRing clamps it to 0.
void DrawCircleLinesV(Vector2 center, float radius, Color color) {
  DrawRing(center, radius - 0.5f, radius + 0.5f, 0, 360, CircleSegments(radius), color);
}

// Angles are in degrees and either order works. Segments of 0 or less come from the outer radius,
// and the count is capped at 512. With inner 0, one triangle of each quad collapses and the ring
// draws as a filled sector.
void DrawRing(Vector2 center, float inner, float outer, float startAngle, float endAngle,
              int segments, Color color) {
  if (inner > outer) std::swap(inner, outer);
  if (inner < 0) inner = 0;
  if (outer <= 0 || startAngle == endAngle) return;
  if (segments < 1) segments = CircleSegments(outer);
  if (segments > 512) segments = 512;
  // Negative when endAngle < startAngle, so the arc is swept the other way.
  float step = (endAngle - startAngle) / segments;
  for (int i = 0; i < segments; ++i) {
    float a0 = (startAngle + step * i) * kDeg, a1 = (startAngle + step * (i + 1)) * kDeg;
    float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    QuadSolid({center.x + c0 * inner, center.y + s0 * inner},
              {center.x + c0 * outer, center.y + s0 * outer},
              {center.x + c1 * outer, center.y + s1 * outer},
              {center.x + c1 * inner, center.y + s1 * inner}, color);
  }
}

void DrawTriangle(Vector2 a, Vector2 b, Vector2 c, Color color) {
  Tri(a, b, c, color, color, color);
}

// Flushes first so shapes already queued are not clipped. A nested rectangle is intersected with
// the current top: {0,0,100,100} then {50,50,100,100} gives {50,50,50,50}, and disjoint rectangles
// give a zero size that clips everything.
void BeginScissorMode(int x, int y, int width, int height) {
  if (!plat::HasContext()) return;
  plat::BatchFlush();
  Rectangle r{static_cast<float>(x), static_cast<float>(y),
              static_cast<float>(width > 0 ? width : 0),
              static_cast<float>(height > 0 ? height : 0)};
  if (!g_b.scissors.empty()) {
    const Rectangle& o = g_b.scissors.back();
    float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
    float x1 = std::min(r.x + r.width, o.x + o.width);
    float y1 = std::min(r.y + r.height, o.y + o.height);
    r = {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
  }
  g_b.scissors.push_back(r);
  ApplyScissor();
}

void EndScissorMode() {
  // An end with nothing pushed is ignored; otherwise the previous rectangle is applied again, or
  // scissoring is turned off once the stack is empty.
  if (!plat::HasContext() || g_b.scissors.empty()) return;
  plat::BatchFlush();
  g_b.scissors.pop_back();
  ApplyScissor();
}

// Any mode other than BLEND_ADDITIVE selects the default alpha blend. Additive adds src * alpha to
// the colour and adds alphas.
void BeginBlendMode(int mode) {
  if (!plat::HasContext()) return;
  plat::BatchFlush();
  if (mode == BLEND_ADDITIVE) {
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
  } else {
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                        GL_ONE_MINUS_SRC_ALPHA);
  }
}

// Restores the blend BatchBeginFrame sets.
void EndBlendMode() { BeginBlendMode(BLEND_ALPHA); }

Color Fade(Color color, float alpha) {
  if (!(alpha > 0)) alpha = 0;  // NaN counts as transparent
  if (alpha > 1) alpha = 1;
  // The value is truncated, not rounded: alpha 0.5 gives 127.
  color.a = static_cast<uint8_t>(alpha * 255.0f);
  return color;
}

// ---- 3D immediate drawing ---------------------------------------------------------

namespace {

// Read whenever a 3D projection is built, so SetClipPlanes affects the next BeginMode3D or
// GetWorldToScreen and leaves the current projection alone.
double g_near = 0.05, g_far = 1000.0;
bool g_in3D = false;

Vector3 Sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Scale(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Returns a zero vector rather than dividing for lengths under 1e-12.
Vector3 Normalize(Vector3 a) {
  float l = std::sqrt(Dot(a, a));
  return l > 1e-12f ? Scale(a, 1.0f / l) : Vector3{0, 0, 0};
}

// In orthographic mode fovy is the full visible height in world units: fovy 10 and aspect 2 give
// top 5 and right 10. In perspective mode it is the vertical angle in degrees.
Matrix CameraProjectionFor(const Camera3D& cam, double aspect) {
  if (cam.projection == CAMERA_ORTHOGRAPHIC) {
    double top = cam.fovy * 0.5, right = top * aspect;
    return plat::MatOrtho(-right, right, -top, top, g_near, g_far);
  }
  return plat::MatPerspective(cam.fovy * kDeg, aspect, g_near, g_far);
}

// A triangle wound counter-clockwise when seen from the side `outward` points to.
void Tri3(Vector3 a, Vector3 b, Vector3 c, Vector3 outward, Color col) {
  // If the normal of a-b-c points away from outward, swapping b and c reverses the winding, so
  // callers may list vertices in any order and only the sign of outward matters. A zero outward
  // gives a dot of 0 and no swap.
  if (Dot(Cross(Sub(b, a), Sub(c, a)), outward) < 0) std::swap(b, c);
  plat::BatchVertex* v = plat::BatchReserve(GL_TRIANGLES, g_b.whiteTex, 3);
  Put(v, a.x, a.y, a.z, col);
  Put(v + 1, b.x, b.y, b.z, col);
  Put(v + 2, c.x, c.y, c.z, col);
}

// Each half is corrected on its own, so the quad comes out with one consistent facing.
void Quad3(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Color col) {
  Tri3(a, b, c, outward, col);
  Tri3(a, c, d, outward, col);
}

}  // namespace

namespace plat {

// Emits the sphere's triangles, each wound counter-clockwise outside.
void SphereTriangles(Vector3 c, float r, int rings, int slices,
                     void (*emit)(Vector3, Vector3, Vector3, Vector3, void*), void* user) {
  // Latitude runs from -pi/2 at ring 0 to +pi/2 at ring rings. mid, from the centre to the quad's
  // middle, is the outward hint emit receives. With 12 rings and 16 slices this gives 2*12*16 -
  // 2*16 = 352 triangles.
  if (rings < 2) rings = 2;
  if (slices < 3) slices = 3;
  auto point = [&](int ring, int slice) {
    float lat = kPi * (static_cast<float>(ring) / rings - 0.5f);
    float lon = 2 * kPi * static_cast<float>(slice) / slices;
    return Vector3{c.x + r * std::cos(lat) * std::cos(lon), c.y + r * std::sin(lat),
                   c.z + r * std::cos(lat) * std::sin(lon)};
  };
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < slices; ++j) {
      // At j = slices - 1, point(i, j+1) has longitude 2*pi, the same as slice 0, which closes the
      // seam.
      Vector3 a = point(i, j), b = point(i + 1, j), d = point(i + 1, j + 1), e = point(i, j + 1);
      Vector3 mid = Sub(Scale(Add(Add(a, b), Add(d, e)), 0.25f), c);
      // At the poles one triangle of each quad collapses to a line and is left out.
      if (i < rings - 1) emit(a, b, d, mid, user);
      if (i > 0) emit(a, d, e, mid, user);
    }
  }
}

}  // namespace plat

// Flushes so queued 2D shapes keep their 2D matrices. The aspect comes from the stored viewport,
// so SetViewport must come before this call to affect it. The depth buffer is not cleared here;
// ClearBackground clears it.
void BeginMode3D(Camera3D camera) {
  if (!plat::HasContext()) return;
  plat::BatchFlush();
  double aspect = g_b.viewport[3] > 0 ? static_cast<double>(g_b.viewport[2]) / g_b.viewport[3]
                                      : 1.0;
  g_b.proj = CameraProjectionFor(camera, aspect);
  g_b.view = plat::MatLookAt(camera.position, camera.target, camera.up);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  g_in3D = true;
}

// Goes back to the 2D projection for the window or the current target size; the depth mask is left
// as it was.
void EndMode3D() {
  if (!plat::HasContext()) return;
  plat::BatchFlush();
  Set2DMatrices();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  g_in3D = false;
}

void SetClipPlanes(double nearPlane, double farPlane) {
  g_near = nearPlane;
  g_far = farPlane;
}
double GetClipPlaneNear() { return g_near; }
double GetClipPlaneFar() { return g_far; }

Matrix GetMatrixProjection() { return g_b.proj; }
Matrix GetMatrixModelview() { return g_b.view; }

// Converts from screen units with a top-left origin to render pixels with a bottom-left origin, as
// ApplyScissor does: with screen and render both 800x600, SetViewport(0,0,400,300) becomes GL
// (0,300,400,300), the top-left quarter. The matrices are not changed.
void SetViewport(int x, int y, int width, int height) {
  if (!plat::HasContext()) return;
  plat::BatchFlush();
  int sw, sh, rw, rh;
  plat::ScreenSize(&sw, &sh);
  plat::RenderSize(&rw, &rh);
  float kx = sw > 0 ? static_cast<float>(rw) / sw : 1.0f;
  float ky = sh > 0 ? static_cast<float>(rh) / sh : 1.0f;
  plat::SetViewportPixels(static_cast<int>(std::lround(x * kx)),
                          static_cast<int>(std::lround((sh - y - height) * ky)),
                          static_cast<int>(std::lround(width * kx)),
                          static_cast<int>(std::lround(height * ky)));
}

void ResetViewport() {
  if (!plat::HasContext()) return;
  plat::BatchFlush();
  plat::RestoreWindowViewport();
}

void DrawFlush() { plat::BatchFlush(); }

// Each of these toggles flushes first because GL state applies when the draw call is issued, so
// queued vertices would otherwise be drawn under the new setting.
void EnableBackfaceCulling() {
  plat::BatchFlush();
  glEnable(GL_CULL_FACE);
}
void DisableBackfaceCulling() {
  plat::BatchFlush();
  glDisable(GL_CULL_FACE);
}
void EnableDepthMask() {
  plat::BatchFlush();
  glDepthMask(GL_TRUE);
}
void DisableDepthMask() {
  plat::BatchFlush();
  glDepthMask(GL_FALSE);
}
void EnableDepthTest() {
  plat::BatchFlush();
  glEnable(GL_DEPTH_TEST);
}
void DisableDepthTest() {
  plat::BatchFlush();
  glDisable(GL_DEPTH_TEST);
}

void DrawSphere(Vector3 center, float radius, Color color) {
  DrawSphereEx(center, radius, 12, 16, color);
}

// The callback captures nothing, so it converts to a plain function pointer, and the colour
// travels through the user pointer; the pointer stays valid because SphereTriangles calls it
// before returning.
void DrawSphereEx(Vector3 center, float radius, int rings, int slices, Color color) {
  if (radius <= 0) return;
  if (rings > 64) rings = 64;
  if (slices > 128) slices = 128;
  plat::SphereTriangles(
      center, radius, rings, slices,
      [](Vector3 a, Vector3 b, Vector3 c, Vector3 out, void* user) {
        Tri3(a, b, c, out, *static_cast<Color*>(user));
      },
      &color);
}

// A box centred on p. Each face carries its outward axis, and Tri3 sets the winding, so the corner
// order listed here does not decide which faces culling removes.
void DrawCube(Vector3 p, float width, float height, float length, Color color) {
  float x0 = p.x - width / 2, x1 = p.x + width / 2;
  float y0 = p.y - height / 2, y1 = p.y + height / 2;
  float z0 = p.z - length / 2, z1 = p.z + length / 2;
  Quad3({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, color);
  Quad3({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1}, color);
  Quad3({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0}, color);
  Quad3({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, color);
  Quad3({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, color);
  Quad3({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0}, color);
}

void DrawCylinderEx(Vector3 start, Vector3 end, float startRadius, float endRadius, int sides,
                    Color color) {
  Vector3 axis = Sub(end, start);
  // A zero-length axis has no direction to build a ring around, so nothing is drawn.
  if (Dot(axis, axis) < 1e-12f) return;
  if (sides < 3) sides = 3;
  if (sides > 128) sides = 128;
  Vector3 dir = Normalize(axis);
  // Two unit vectors across the axis.
  Vector3 helper = std::fabs(dir.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
  Vector3 u = Normalize(Cross(dir, helper));
  Vector3 w = Cross(dir, u);
  auto ringPoint = [&](Vector3 base, float r, int i) {
    float a = 2 * kPi * i / sides;
    return Add(base, Add(Scale(u, std::cos(a) * r), Scale(w, std::sin(a) * r)));
  };
  Vector3 mid = Scale(Add(start, end), 0.5f);
  for (int i = 0; i < sides; ++i) {
    Vector3 a = ringPoint(start, startRadius, i), b = ringPoint(start, startRadius, i + 1);
    Vector3 c = ringPoint(end, endRadius, i + 1), d = ringPoint(end, endRadius, i);
    Vector3 out = Sub(Scale(Add(Add(a, b), Add(c, d)), 0.25f), mid);
    // The outward direction of a face is away from the axis.
    out = Sub(out, Scale(dir, Dot(out, dir)));
    // A side with both radii 0 would be a line, so it is skipped; a single zero radius gives a
    // cone and drops that cap.
    if (startRadius > 0 || endRadius > 0) Quad3(a, b, c, d, out, color);
    if (startRadius > 0) Tri3(start, a, b, Scale(dir, -1), color);
    if (endRadius > 0) Tri3(end, d, c, dir, color);
  }
}

void DrawLine3D(Vector3 a, Vector3 b, Color color) {
  // Line mode differs from the triangle shapes, so alternating lines and triangles flushes at
  // every switch.
  plat::BatchVertex* v = plat::BatchReserve(GL_LINES, g_b.whiteTex, 2);
  Put(v, a.x, a.y, a.z, color);
  Put(v + 1, b.x, b.y, b.z, color);
}

void DrawTriangle3D(Vector3 a, Vector3 b, Vector3 c, Color color) {
  // Unlike Tri3 there is no winding correction, so while BeginMode3D has culling on, the triangle
  // shows only when a-b-c is counter-clockwise as seen.
  plat::BatchVertex* v = plat::BatchReserve(GL_TRIANGLES, g_b.whiteTex, 3);
  Put(v, a.x, a.y, a.z, color);
  Put(v + 1, b.x, b.y, b.z, color);
  Put(v + 2, c.x, c.y, c.z, color);
}

Vector2 GetWorldToScreen(Vector3 p, Camera3D camera) {
  int w, h;
  plat::ScreenSize(&w, &h);
  return GetWorldToScreenEx(p, camera, w, h);
}

// Builds the camera's own projection from w / h and the clip planes, without using the current
// matrices, then maps NDC to pixels with y flipped, so a point on the view axis lands at (w/2,
// h/2). An empty size, or w at or behind the eye in perspective, gives the (-100000, -100000)
// sentinel; an orthographic w is always 1.
Vector2 GetWorldToScreenEx(Vector3 p, Camera3D camera, int w, int h) {
  if (w <= 0 || h <= 0) return {-100000, -100000};
  Matrix vp = plat::MatMul(CameraProjectionFor(camera, static_cast<double>(w) / h),
                           plat::MatLookAt(camera.position, camera.target, camera.up));
  const float* m = vp.m;
  float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
  if (cw <= 1e-6f) return {-100000, -100000};
  return {(cx / cw + 1) * 0.5f * w, (1 - cy / cw) * 0.5f * h};
}
