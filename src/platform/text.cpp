// Kestrune platform layer: text. The built-in 5x7 pixel font (our own design, with
// descenders), TrueType fonts rasterized by FreeType within fixed memory and work bounds
// and packed into one atlas, and UTF-8 decoding that never reads past a string's
// terminator.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/internal.h"

namespace {

// ASCII 32..126, nine rows each (top to bottom; bit 4 is the leftmost column). Rows 0..6
// hold capitals, rows 7..8 the descenders; the cell is 10 rows with one empty row above.
constexpr int kFirst = 32, kLast = 126;
constexpr int kRows = 9;
const uint8_t kGlyphs[kLast - kFirst + 1][kRows] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  //  
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04, 0x00, 0x00},  // !
    {0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // "
    {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A, 0x00, 0x00},  // #
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04, 0x00, 0x00},  // $
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03, 0x00, 0x00},  // %
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D, 0x00, 0x00},  // &
    {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // '
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02, 0x00, 0x00},  // (
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08, 0x00, 0x00},  // )
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00, 0x00, 0x00},  // *
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00, 0x00, 0x00},  // +
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x04, 0x08},  // ,
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00},  // -
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00, 0x00},  // .
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00, 0x00, 0x00},  // /
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E, 0x00, 0x00},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F, 0x00, 0x00},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E, 0x00, 0x00},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02, 0x00, 0x00},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E, 0x00, 0x00},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E, 0x00, 0x00},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08, 0x00, 0x00},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E, 0x00, 0x00},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C, 0x00, 0x00},  // 9
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00, 0x00, 0x00},  // :
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x04, 0x08, 0x00},  // ;
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02, 0x00, 0x00},  // <
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00},  // =
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00},  // >
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04, 0x00, 0x00},  // ?
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E, 0x00, 0x00},  // @
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00, 0x00},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E, 0x00, 0x00},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E, 0x00, 0x00},  // C
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C, 0x00, 0x00},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F, 0x00, 0x00},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10, 0x00, 0x00},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F, 0x00, 0x00},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x00, 0x00},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C, 0x00, 0x00},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11, 0x00, 0x00},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F, 0x00, 0x00},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11, 0x00, 0x00},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x00, 0x00},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E, 0x00, 0x00},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10, 0x00, 0x00},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D, 0x00, 0x00},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11, 0x00, 0x00},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E, 0x00, 0x00},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x00},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E, 0x00, 0x00},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04, 0x00, 0x00},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A, 0x00, 0x00},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11, 0x00, 0x00},  // X
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04, 0x00, 0x00},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F, 0x00, 0x00},  // Z
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E, 0x00, 0x00},  // [
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00, 0x00, 0x00},  // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E, 0x00, 0x00},  // ]
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // ^
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x00},  // _
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // `
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F, 0x00, 0x00},  // a
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E, 0x00, 0x00},  // b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E, 0x00, 0x00},  // c
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F, 0x00, 0x00},  // d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E, 0x00, 0x00},  // e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08, 0x00, 0x00},  // f
    {0x00, 0x00, 0x0F, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00, 0x00},  // h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00},  // i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12, 0x00, 0x00},  // k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00},  // l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x15, 0x15, 0x00, 0x00},  // m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00, 0x00},  // n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E, 0x00, 0x00},  // o
    {0x00, 0x00, 0x1E, 0x11, 0x11, 0x11, 0x1E, 0x10, 0x10},  // p
    {0x00, 0x00, 0x0F, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x01},  // q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10, 0x00, 0x00},  // r
    {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E, 0x00, 0x00},  // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06, 0x00, 0x00},  // t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D, 0x00, 0x00},  // u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04, 0x00, 0x00},  // v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A, 0x00, 0x00},  // w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x00, 0x00},  // x
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F, 0x00, 0x00},  // z
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02, 0x00, 0x00},  // {
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x00},  // |
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08, 0x00, 0x00},  // }
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00, 0x00, 0x00},  // ~
};

constexpr int kCellW = 8, kCellH = 12, kAtlasCols = 16, kAtlasSize = 128;
constexpr int kWhiteX = 120, kWhiteY = 120;  // a 4x4 white block for solid shapes

GLuint g_defaultTex = 0;

// A square single-channel glyph atlas as a texture that reads as white with the coverage as
// alpha; unbinds it again.
GLuint UploadCoverageAtlas(const unsigned char* coverage, int side, GLint filter) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, side, side, 0, GL_RED, GL_UNSIGNED_BYTE, coverage);
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

}  // namespace

namespace plat {

bool DefaultFontInit() {
  std::vector<uint8_t> pixels(kAtlasSize * kAtlasSize, 0);
  for (int c = kFirst; c <= kLast; ++c) {
    int i = c - kFirst;
    int cx = (i % kAtlasCols) * kCellW + 1, cy = (i / kAtlasCols) * kCellH + 1;
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (kGlyphs[i][row] & (0x10 >> col)) pixels[(cy + row) * kAtlasSize + cx + col] = 255;
      }
    }
  }
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) pixels[(kWhiteY + y) * kAtlasSize + kWhiteX + x] = 255;
  }
  g_defaultTex = UploadCoverageAtlas(pixels.data(), kAtlasSize, GL_NEAREST);
  return g_defaultTex != 0;
}

void DefaultFontShutdown() {
  if (g_defaultTex) glDeleteTextures(1, &g_defaultTex);
  g_defaultTex = 0;
}

GLuint DefaultFontTexture() { return g_defaultTex; }

void DefaultFontWhiteUV(float* u, float* v) {
  *u = (kWhiteX + 2.0f) / kAtlasSize;
  *v = (kWhiteY + 2.0f) / kAtlasSize;
}

int DecodeUtf8(const char* text, int* bytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  *bytes = 1;
  if (p[0] < 0x80) return p[0];
  int extra = 0, cp = 0, min = 0;
  if ((p[0] & 0xE0) == 0xC0) {
    extra = 1, cp = p[0] & 0x1F, min = 0x80;
  } else if ((p[0] & 0xF0) == 0xE0) {
    extra = 2, cp = p[0] & 0x0F, min = 0x800;
  } else if ((p[0] & 0xF8) == 0xF0) {
    extra = 3, cp = p[0] & 0x07, min = 0x10000;
  } else {
    return '?';
  }
  // Each continuation byte is checked before the next is read; the terminator is not a
  // continuation byte, so a cut sequence stops at it.
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return '?';
  *bytes = extra + 1;
  return cp;
}

}  // namespace plat

namespace {

// Lays out `text` with the built-in font; draws when `draw` is set. Returns the size.
Vector2 DefaultText(const char* text, Vector2 pos, float size, float spacing, Color tint,
                    bool draw) {
  if (!text || size <= 0) return {0, 0};
  float k = size / 10.0f;
  float x = pos.x, y = pos.y, widest = 0, lineW = 0;
  int lines = 1;
  bool lineStarted = false;
  const float inv = 1.0f / kAtlasSize;
  for (const char* p = text; *p;) {
    int n = 1;
    int cp = plat::DecodeUtf8(p, &n);
    p += n;
    if (cp == '\n') {
      widest = lineW > widest ? lineW : widest;
      lineW = 0;
      lineStarted = false;
      x = pos.x;
      y += size * 1.2f;
      ++lines;
      continue;
    }
    if (cp < kFirst || cp > kLast) cp = '?';
    if (lineStarted) lineW += spacing, x += spacing;
    lineStarted = true;
    if (draw && cp != ' ') {
      int i = cp - kFirst;
      float u0 = ((i % kAtlasCols) * kCellW + 1) * inv;
      float v0 = ((i / kAtlasCols) * kCellH + 1) * inv;
      float u1 = u0 + 5 * inv, v1 = v0 + kRows * inv;
      float x0 = x, y0 = y + k, x1 = x + 5 * k, y1 = y0 + kRows * k;
      plat::BatchVertex* v = plat::BatchReserve(GL_TRIANGLES, g_defaultTex, 6);
      v[0] = {x0, y0, 0, u0, v0, tint.r, tint.g, tint.b, tint.a};
      v[1] = {x1, y0, 0, u1, v0, tint.r, tint.g, tint.b, tint.a};
      v[2] = {x1, y1, 0, u1, v1, tint.r, tint.g, tint.b, tint.a};
      v[3] = v[0];
      v[4] = v[2];
      v[5] = {x0, y1, 0, u0, v1, tint.r, tint.g, tint.b, tint.a};
    }
    x += 5 * k;
    lineW += 5 * k;
  }
  widest = lineW > widest ? lineW : widest;
  return {widest, size + (lines - 1) * size * 1.2f};
}

}  // namespace

Font GetFontDefault() { return Font{}; }

void DrawText(const char* text, int x, int y, int fontSize, Color color) {
  float size = static_cast<float>(fontSize);
  DrawTextEx(GetFontDefault(), text, {static_cast<float>(x), static_cast<float>(y)}, size,
             size / 10.0f, color);
}

int MeasureText(const char* text, int fontSize) {
  float size = static_cast<float>(fontSize);
  return static_cast<int>(MeasureTextEx(GetFontDefault(), text, size, size / 10.0f).x);
}


// ---- TrueType fonts ---------------------------------------------------------------

namespace {

// What one load may take. Memory: the file, FreeType's own heap, the glyph bitmaps and the
// atlas together stay within 64 MiB. Work: a damaged file can nest compound glyphs so that
// one letter takes K^8 part loads, give every glyph tens of thousands of points, or pile
// hundreds of overlapping contours into one glyph, which FreeType's rasterizer pays for once
// per cell an edge crosses times the cells already in that row. Each is counted and capped per
// load, in proportion to the number of characters asked for; a file whose glyphs break a
// limit is refused as damaged.
constexpr size_t kMaxFreeTypeHeap = 16u << 20;
constexpr size_t kMaxGlyphPixels = 8u << 20;
constexpr int kMaxAtlasSide = 4096;
constexpr int kMaxPartDepth = 8;
constexpr int kMaxParts = 64;          // outlines one compound glyph may expand to
constexpr int kPartLoadsPerChar = 32;  // glyph loads spent counting parts
constexpr long kPointsPerChar = 1024;  // outline points loaded
// Rasterizer work (see GlyphWork) per character at 48 pixels; a real typeface needs about
// 4000 on average and 21000 for its most intricate letter, and the rasterizer does a unit
// in 1 to 5 ns.
constexpr double kWorkPerChar = 32768;

// What is left of one load's budgets.
struct Budget {
  long partLoads = 0;
  long points = 0;
  double work = 0;
};

struct FontData {
  bool used = false;
  GLuint texture = 0;
  int baseSize = 0;
  int atlasSide = 1;                    // the atlas is square
  std::vector<plat::FontGlyph> glyphs;  // sorted by code point
  int question = -1;                    // index of '?', the stand-in for missing code points
};

std::vector<FontData> g_fonts;  // font id n is g_fonts[n - 1]

// FreeType's allocations go through a counted heap that refuses to grow past its limit,
// so a file cannot make one load take more memory than that.
struct FtHeap {
  size_t used = 0, peak = 0, limit = 0;
};

// Each block remembers its size in front of it, because FreeType frees without one.
struct alignas(alignof(std::max_align_t)) FtBlock {
  size_t size;
};

void* FtAlloc(FT_Memory memory, long size) {
  FtHeap* heap = static_cast<FtHeap*>(memory->user);
  if (size <= 0 || static_cast<size_t>(size) > heap->limit - heap->used) return nullptr;
  FtBlock* b = static_cast<FtBlock*>(std::malloc(sizeof(FtBlock) + static_cast<size_t>(size)));
  if (!b) return nullptr;
  b->size = static_cast<size_t>(size);
  heap->used += b->size;
  heap->peak = std::max(heap->peak, heap->used);
  return b + 1;
}

void FtFree(FT_Memory memory, void* block) {
  if (!block) return;
  FtHeap* heap = static_cast<FtHeap*>(memory->user);
  FtBlock* b = static_cast<FtBlock*>(block) - 1;
  heap->used -= b->size;
  std::free(b);
}

void* FtRealloc(FT_Memory memory, long, long size, void* block) {
  if (!block) return FtAlloc(memory, size);
  FtHeap* heap = static_cast<FtHeap*>(memory->user);
  FtBlock* b = static_cast<FtBlock*>(block) - 1;
  const size_t old = b->size;
  if (size <= 0) return nullptr;
  const size_t want = static_cast<size_t>(size);
  if (want > old && want - old > heap->limit - heap->used) return nullptr;
  FtBlock* nb = static_cast<FtBlock*>(std::realloc(b, sizeof(FtBlock) + want));
  if (!nb) return nullptr;
  nb->size = want;
  heap->used = heap->used - old + want;
  heap->peak = std::max(heap->peak, heap->used);
  return nb + 1;
}

// FreeType's error texts (the library is built without its own table of them).
const char* FtErrorText(FT_Error e) {
#undef FTERRORS_H_
#define FT_ERRORDEF(code, value, text) {value, text},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
  static const struct {
    int code;
    const char* text;
  } kErrors[] =
#include FT_ERRORS_H
  for (int i = 0; kErrors[i].text; ++i) {
    if (kErrors[i].code == FT_ERROR_BASE(e)) return kErrors[i].text;
  }
  return "unknown error";
}

// One FreeType library and face for one load, closed again whatever happens.
struct FtSession {
  FtHeap heap;
  FT_MemoryRec_ memory{};
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  FtSession() {
    heap.limit = kMaxFreeTypeHeap;
    memory.user = &heap;
    memory.alloc = FtAlloc;
    memory.free = FtFree;
    memory.realloc = FtRealloc;
  }
  ~FtSession() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_Library(lib);
  }
};

// How many simple outlines a glyph expands to, loading one level of parts at a time so that
// FreeType never expands a compound glyph we have not counted. Parts nested deeper than
// kMaxPartDepth (a loop among parts too) count as too many, as does running out of budget.
constexpr int kTooManyParts = kMaxParts + 1;

int CountOutlines(FT_Face face, FT_UInt glyph, int depth, Budget& budget) {
  if (depth > kMaxPartDepth || budget.partLoads <= 0 || budget.points <= 0) return kTooManyParts;
  --budget.partLoads;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_RECURSE | FT_LOAD_NO_SCALE)) {
    return 1;  // a glyph that fails here fails again when it is really loaded
  }
  budget.points -= face->glyph->outline.n_points;
  if (face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) return 1;
  // The slot is reused by the loads below, so the part list is copied out first.
  std::vector<FT_UInt> parts;
  for (FT_UInt i = 0; i < face->glyph->num_subglyphs; ++i) {
    FT_Int index = 0, arg1 = 0, arg2 = 0;
    FT_UInt flags = 0;
    FT_Matrix transform;
    if (FT_Get_SubGlyph_Info(face->glyph, i, &index, &flags, &arg1, &arg2, &transform)) break;
    parts.push_back(static_cast<FT_UInt>(index));
  }
  int outlines = 0;
  for (FT_UInt part : parts) {
    outlines += CountOutlines(face, part, depth + 1, budget);
    if (outlines > kMaxParts) return kTooManyParts;
  }
  return outlines;
}

// Rasterizer work for a scaled outline (coordinates in 1/64 pixel): each cell an edge
// crosses is looked up in a row list up to the bitmap's width long, and every time the
// cells outgrow the rasterizer's pool (about 500 of them) it walks the whole outline again.
double GlyphWork(const FT_Outline& o) {
  double length = 0;
  int start = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    const int end = o.contours[c];
    if (end < start || end >= o.n_points) break;
    for (int i = start; i <= end; ++i) {
      const FT_Vector& a = o.points[i];
      const FT_Vector& b = o.points[i == end ? start : i + 1];
      length += std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y)) / 64;
    }
    start = end + 1;
  }
  FT_BBox box;
  FT_Outline_Get_CBox(&o, &box);
  const double width = static_cast<double>(box.xMax - box.xMin) / 64 + 2;
  return (length + o.n_points) * (width + 1) + o.n_points * (length / 512 + 1);
}

const plat::FontGlyph* FindGlyph(const FontData& f, int cp) {
  auto it = std::lower_bound(f.glyphs.begin(), f.glyphs.end(), cp,
                             [](const plat::FontGlyph& g, int c) { return g.codepoint < c; });
  if (it != f.glyphs.end() && it->codepoint == cp) return &*it;
  return f.question >= 0 ? &f.glyphs[f.question] : nullptr;
}
const FontData* FontOf(Font font) {
  if (font.id <= 0 || font.id > static_cast<int>(g_fonts.size())) return nullptr;
  const FontData& f = g_fonts[font.id - 1];
  return f.used ? &f : nullptr;
}

Vector2 TrueTypeText(const FontData& f, const char* text, Vector2 pos, float size,
                     float spacing, Color tint, bool draw) {
  if (!text || size <= 0) return {0, 0};
  float k = size / f.baseSize;
  float x = pos.x, y = pos.y, widest = 0, lineW = 0;
  int lines = 1;
  bool lineStarted = false;
  for (const char* p = text; *p;) {
    int n = 1;
    int cp = plat::DecodeUtf8(p, &n);
    p += n;
    if (cp == '\n') {
      widest = std::max(widest, lineW);
      lineW = 0;
      lineStarted = false;
      x = pos.x;
      y += size * 1.2f;
      ++lines;
      continue;
    }
    const plat::FontGlyph* g = FindGlyph(f, cp);
    if (!g) continue;
    if (lineStarted) lineW += spacing, x += spacing;
    lineStarted = true;
    if (draw && g->w > 0 && g->h > 0) {
      const float inv = 1.0f / f.atlasSide;
      float x0 = x + g->offX * k, y0 = y + g->offY * k;
      float x1 = x0 + g->w * k, y1 = y0 + g->h * k;
      float u0 = g->x * inv, v0 = g->y * inv;
      float u1 = (g->x + g->w) * inv, v1 = (g->y + g->h) * inv;
      plat::BatchVertex* v = plat::BatchReserve(GL_TRIANGLES, f.texture, 6);
      v[0] = {x0, y0, 0, u0, v0, tint.r, tint.g, tint.b, tint.a};
      v[1] = {x1, y0, 0, u1, v0, tint.r, tint.g, tint.b, tint.a};
      v[2] = {x1, y1, 0, u1, v1, tint.r, tint.g, tint.b, tint.a};
      v[3] = v[0];
      v[4] = v[2];
      v[5] = {x0, y1, 0, u0, v1, tint.r, tint.g, tint.b, tint.a};
    }
    x += g->advance * k;
    lineW += g->advance * k;
  }
  widest = std::max(widest, lineW);
  return {widest, size + (lines - 1) * size * 1.2f};
}

// One rasterized glyph before packing.
struct Baked {
  plat::FontGlyph g;
  std::vector<uint8_t> pixels;  // g.w x g.h coverage, empty for a glyph without ink
};

// Shelf packing, tallest first, into the narrowest power-of-two square that fits; 0 when
// even the largest atlas is too small.
int PackGlyphs(std::vector<Baked>& baked, int pad) {
  std::vector<size_t> order(baked.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return baked[a].g.h > baked[b].g.h; });
  for (int side = 64; side <= kMaxAtlasSide; side *= 2) {
    int x = pad, y = pad, shelf = 0;
    bool fits = true;
    for (size_t i : order) {
      plat::FontGlyph& g = baked[i].g;
      if (x + g.w + pad > side) x = pad, y += shelf + pad, shelf = 0;
      if (g.w + 2 * pad > side || y + g.h + pad > side) {
        fits = false;
        break;
      }
      g.x = x;
      g.y = y;
      x += g.w + pad;
      shelf = std::max(shelf, g.h);
    }
    if (fits) return side;
  }
  return 0;
}

}  // namespace

namespace plat {

void FontsShutdown() {
  for (FontData& f : g_fonts) {
    if (f.used && f.texture) glDeleteTextures(1, &f.texture);
  }
  g_fonts.clear();
}

bool BakeFont(const uint8_t* data, size_t size, int baseSize, const int* codepoints, int count,
              FontBake* out, std::string* reason) {
  *out = FontBake{};
  FtSession ft;
  size_t pixelBytes = 0;
  auto fail = [&](std::string why) {
    *reason = std::move(why);
    out->peakBytes = ft.heap.peak + pixelBytes;
    return false;
  };
  if (!data || size == 0) return fail("the file is empty");
  if (size > kMaxFontFile) return fail("the file is larger than 24 MiB");
  if (!codepoints || count <= 0 || baseSize < 4 || baseSize > 256)
    return fail("no characters were asked for");

  FT_Error e = FT_New_Library(&ft.memory, &ft.lib);
  if (e) return fail(std::string("FreeType did not start: ") + FtErrorText(e));
  FT_Add_Default_Modules(ft.lib);
  e = FT_New_Memory_Face(ft.lib, data, static_cast<FT_Long>(size), 0, &ft.face);
  if (e) return fail(std::string("not a font FreeType can read: ") + FtErrorText(e));
  FT_Face face = ft.face;
  // TrueType outlines only: the part check below and the game's own fonts are TrueType.
  const char* format = FT_Get_Font_Format(face);
  if (!FT_IS_SCALABLE(face) || !format || std::strcmp(format, "TrueType") != 0)
    return fail(std::string("not a TrueType font but ") + (format ? format : "unknown"));
  if (!face->charmap && FT_Select_Charmap(face, FT_ENCODING_UNICODE))
    return fail("no Unicode character map");
  // As tall as the ascent and descent together, as the built-in font's size is.
  const int ascent = face->ascender, descent = face->descender;
  if (face->units_per_EM == 0 || ascent - descent <= 0) return fail("broken line metrics");
  const double scale = static_cast<double>(baseSize) / (ascent - descent);
  const double em = scale * face->units_per_EM;
  if (em < 1 || em > 8.0 * baseSize) return fail("broken line metrics");
  e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
  if (e) return fail(std::string("no usable size: ") + FtErrorText(e));
  const float baseline = static_cast<float>(std::round(ascent * scale));

  // The wanted code points (and '?', the stand-in), sorted, without repeats.
  std::vector<int> wanted(codepoints, codepoints + count);
  wanted.push_back('?');
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

  std::vector<Baked> baked;
  const int maxSide = baseSize * 4;
  const long chars = static_cast<long>(std::min<size_t>(wanted.size(), 1u << 20));
  Budget budget;
  budget.partLoads = chars * kPartLoadsPerChar;
  budget.points = chars * kPointsPerChar;
  budget.work = static_cast<double>(chars) * kWorkPerChar * (baseSize / 48.0) * (baseSize / 48.0);
  // A glyph the file maps but that cannot be drawn within the limits makes the whole file
  // damaged: the caller then tries its next font rather than show a half-lettered one.
  char what[96];
  for (int cp : wanted) {
    if (cp < 0) continue;
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(cp));
    if (glyph == 0) continue;
    std::snprintf(what, sizeof what, "the glyph of U+%04X", static_cast<unsigned>(cp));
    if (CountOutlines(face, glyph, 0, budget) > kMaxParts) {
      return fail(budget.points <= 0 || budget.partLoads <= 0
                      ? std::string("its compound glyphs are too costly to load")
                      : std::string(what) + " nests too many parts");
    }
    if (budget.points <= 0) return fail("its outlines have too many points");
    FT_Fixed advance = 0;
    e = FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
    if (!e) e = FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    if (e) return fail(std::string(what) + " cannot be loaded: " + FtErrorText(e));
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return fail(std::string(what) + " is no outline");
    Baked b;
    b.g.codepoint = cp;
    b.g.advance = static_cast<float>(advance * scale);
    budget.points -= slot->outline.n_points;
    if (slot->outline.n_points > 0) {
      // The outline's box and the rasterizer's work are checked before FreeType draws it.
      FT_BBox box;
      FT_Outline_Get_CBox(&slot->outline, &box);
      if ((box.xMax - box.xMin) / 64 > maxSide || (box.yMax - box.yMin) / 64 > maxSide)
        return fail(std::string(what) + " is many times larger than the line");
      const double work = GlyphWork(slot->outline);
      if (work > budget.work) return fail("its outlines are too costly to draw");
      budget.work -= work;
      e = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
      if (e) return fail(std::string(what) + " cannot be drawn: " + FtErrorText(e));
      const FT_Bitmap& bm = slot->bitmap;
      const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
      const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h);
      if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || w > maxSide || h > maxSide || bm.pitch < w)
        return fail(std::string(what) + " gives an unusable bitmap");
      if (bytes > kMaxGlyphPixels - pixelBytes) return fail("its glyphs take too much memory");
      // A bitmap with no width or no height has nothing to copy.
      if (w > 0 && h > 0) {
        b.g.w = w;
        b.g.h = h;
        b.g.offX = static_cast<float>(slot->bitmap_left);
        b.g.offY = baseline - static_cast<float>(slot->bitmap_top);
        b.pixels.resize(bytes);
        for (int row = 0; row < h; ++row) {
          std::memcpy(&b.pixels[static_cast<size_t>(row) * w],
                      bm.buffer + static_cast<size_t>(row) * static_cast<size_t>(bm.pitch),
                      static_cast<size_t>(w));
        }
        pixelBytes += bytes;
      }
    }
    baked.push_back(std::move(b));
  }
  if (baked.empty()) return fail("holds none of the wanted characters");

  const int side = PackGlyphs(baked, 2);
  if (side == 0) return fail("its glyphs do not fit one atlas");
  out->side = side;
  out->atlas.assign(static_cast<size_t>(side) * side, 0);
  for (const Baked& b : baked) {
    // Rows are copied only from glyphs that have pixels: an inkless glyph may still come
    // with a height and no width.
    if (b.pixels.empty()) continue;
    for (int row = 0; row < b.g.h; ++row) {
      std::memcpy(&out->atlas[static_cast<size_t>(b.g.y + row) * side + b.g.x],
                  &b.pixels[static_cast<size_t>(row) * b.g.w], static_cast<size_t>(b.g.w));
    }
  }
  for (const Baked& b : baked) out->glyphs.push_back(b.g);
  std::sort(out->glyphs.begin(), out->glyphs.end(),
            [](const FontGlyph& a, const FontGlyph& b) { return a.codepoint < b.codepoint; });
  out->peakBytes = ft.heap.peak + pixelBytes + out->atlas.size();
  return true;
}

}  // namespace plat

Font LoadFontEx(const char* path, int baseSize, const int* codepoints, int count) {
  Font fallback = GetFontDefault();
  if (!plat::HasContext() || !path || !codepoints || count <= 0 || baseSize < 4 ||
      baseSize > 256) {
    return fallback;
  }
  // One line per failed file, with the reason; the caller falls back to the default font.
  std::string data;
  std::string reason;
  switch (FileReadSmall(path, plat::kMaxFontFile, data)) {
    case FileRead::kOk: break;
    case FileRead::kMissing: reason = "it cannot be opened"; break;
    case FileRead::kUnreadable: reason = "it cannot be read"; break;
    case FileRead::kTooLarge: reason = "the file is larger than 24 MiB"; break;
  }
  plat::FontBake bake;
  const bool baked = reason.empty() &&
                     plat::BakeFont(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                    baseSize, codepoints, count, &bake, &reason);
  if (!baked) {
    TraceLog(LOG_WARNING, "FONT: %s not loaded: %s", path, reason.c_str());
    return fallback;
  }

  FontData f;
  f.used = true;
  f.baseSize = baseSize;
  f.glyphs = std::move(bake.glyphs);
  for (size_t i = 0; i < f.glyphs.size(); ++i) {
    if (f.glyphs[i].codepoint == '?') f.question = static_cast<int>(i);
  }
  plat::BatchFlush();
  glActiveTexture(GL_TEXTURE0);
  f.texture = UploadCoverageAtlas(bake.atlas.data(), bake.side, GL_LINEAR);
  f.atlasSide = bake.side;

  Font font;
  g_fonts.push_back(std::move(f));
  font.id = static_cast<int>(g_fonts.size());
  font.baseSize = baseSize;
  font.glyphCount = static_cast<int>(g_fonts.back().glyphs.size());
  font.texture = g_fonts.back().texture;
  TraceLog(LOG_INFO, "FONT: %s loaded, %d glyphs at %d px in a %dx%d atlas", path,
           font.glyphCount, baseSize, bake.side, bake.side);
  return font;
}

bool IsFontValid(Font font) { return FontOf(font) != nullptr; }

void UnloadFont(Font font) {
  if (font.id <= 0 || font.id > static_cast<int>(g_fonts.size())) return;
  FontData& f = g_fonts[font.id - 1];
  if (!f.used) return;
  plat::BatchFlush();
  if (f.texture && plat::HasContext()) glDeleteTextures(1, &f.texture);
  f = FontData{};
}

void DrawTextEx(Font font, const char* text, Vector2 position, float fontSize, float spacing,
                Color tint) {
  if (const FontData* f = FontOf(font)) {
    TrueTypeText(*f, text, position, fontSize, spacing, tint, true);
  } else {
    DefaultText(text, position, fontSize, spacing, tint, true);
  }
}

Vector2 MeasureTextEx(Font font, const char* text, float fontSize, float spacing) {
  if (const FontData* f = FontOf(font)) {
    return TrueTypeText(*f, text, {0, 0}, fontSize, spacing, kBlank, false);
  }
  return DefaultText(text, {0, 0}, fontSize, spacing, kBlank, false);
}
