// Kestrune platform layer: state shared between the layer's own files (never included by
// the game). The window file owns the window; the batch file owns the GL drawing state.
#pragma once
#include "platform/glload.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

// One vertex of the immediate batch: position, texture coordinate, byte colour.
struct BatchVertex {
  float x, y, z;
  float u, v;
  uint8_t r, g, b, a;
};

// ---- window.cpp
bool HasContext();
// Size of the window in screen pixels and in framebuffer pixels.
void ScreenSize(int* w, int* h);
void RenderSize(int* w, int* h);

// ---- batch.cpp
bool BatchInit();
void BatchShutdown();
// Called by BeginDrawing: full-window viewport, 2D matrices, default state.
void BatchBeginFrame();
void BatchFlush();
// Room for `count` vertices of the given primitive and texture; flushes first when the
// primitive, the texture or the room changes. Never returns null.
BatchVertex* BatchReserve(GLenum mode, GLuint texture, int count);
// The texture coordinate of a fully white texel of the default font atlas, used by shapes.
void WhiteTexel(GLuint* texture, float* u, float* v);
// The current matrices (column-major) used by the batch and by mesh drawing.
const Matrix& CurrentProjection();
const Matrix& CurrentModelview();
// Restores the full-window viewport (after a depth target or a custom viewport).
void RestoreWindowViewport();
void SetViewportPixels(int x, int y, int w, int h);
// Makes `program` current (cached) so uniform setters and draws can share one bind.
void UseProgram(GLuint program);

// Emits a sphere's triangles (each with an outward direction) for the batch and meshes.
void SphereTriangles(Vector3 center, float radius, int rings, int slices,
                     void (*emit)(Vector3, Vector3, Vector3, Vector3, void*), void* user);
// Sets the 2D matrices for a drawing surface of the given size (top-left origin).
void Set2DMatricesFor(int width, int height);
// An offscreen target of this size is drawn into (0, 0: the window again); resets the
// 2D matrices to it.
void SetTargetSize(int width, int height);

// ---- text.cpp
// Builds the atlas of the built-in font (with a white texel for shapes).
bool DefaultFontInit();
void DefaultFontShutdown();
void FontsShutdown();
GLuint DefaultFontTexture();
void DefaultFontWhiteUV(float* u, float* v);
// One code point from NUL-terminated UTF-8; `bytes` gets its length. A broken sequence
// gives '?' and one byte; bytes past a terminator are never read.
int DecodeUtf8(const char* text, int* bytes);

// A TrueType file's glyphs rasterized into one coverage atlas, before any GL upload.
struct FontGlyph {
  int codepoint = 0;
  int x = 0, y = 0, w = 0, h = 0;  // atlas rectangle
  float offX = 0, offY = 0;        // from the pen position (top of the line) to the bitmap
  float advance = 0;
};
struct FontBake {
  int side = 0;                   // the atlas is side x side bytes
  std::vector<uint8_t> atlas;
  std::vector<FontGlyph> glyphs;  // sorted by code point
  size_t peakBytes = 0;           // bound of the memory the bake held, the file's bytes aside
};
// Largest font file read.
constexpr size_t kMaxFontFile = 24u << 20;
// Rasterizes the listed code points (and '?') of a TrueType file held in memory, at
// `baseSize` pixels from the top of the ascent to the bottom of the descent; characters the
// file lacks are left out. False, with a reason for the log, when the file is no usable
// TrueType font, one of its glyphs for these characters is damaged or breaks the loader's
// limits, or it holds none of them. Needs no window.
bool BakeFont(const uint8_t* data, size_t size, int baseSize, const int* codepoints, int count,
              FontBake* out, std::string* reason);

// ---- gpu.cpp
void GpuShutdown();

// ---- audio.cpp
void AudioShutdownAll();

// Small matrix helpers shared by the batch and the mesh drawing.
Matrix MatIdentity();
Matrix MatMul(const Matrix& a, const Matrix& b);  // a * b, b applied first
Matrix MatOrtho(double l, double r, double b, double t, double n, double f);
Matrix MatPerspective(double fovyRad, double aspect, double n, double f);
Matrix MatLookAt(Vector3 eye, Vector3 target, Vector3 up);

}  // namespace plat
