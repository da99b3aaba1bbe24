// Kestrune platform layer: text. The built-in 5x7 pixel font (our own design, with
// descenders), TrueType fonts baked into one atlas with stb_truetype after the file has
// been checked table by table, and UTF-8 decoding that never reads past a string's
// terminator.
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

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

struct Glyph {
  int codepoint = 0;
  int x = 0, y = 0, w = 0, h = 0;  // atlas rectangle
  float offX = 0, offY = 0;        // from the pen position (top of the line) to the bitmap
  float advance = 0;
};

struct FontData {
  bool used = false;
  GLuint texture = 0;
  int baseSize = 0;
  int atlasSide = 1;          // the atlas is square
  std::vector<Glyph> glyphs;  // sorted by code point
  int question = -1;          // index of '?', the stand-in for missing code points
};

std::vector<FontData> g_fonts;  // font id n is g_fonts[n - 1]

// Big-endian reads that fail (and remember it) instead of leaving the file.
struct Bytes {
  const uint8_t* d = nullptr;
  size_t n = 0;
  bool ok = true;
  bool Has(size_t off, size_t len) {
    if (off > n || len > n - off) ok = false;
    return ok;
  }
  uint32_t U8(size_t off) { return Has(off, 1) ? d[off] : 0; }
  uint32_t U16(size_t off) { return Has(off, 2) ? (d[off] << 8) | d[off + 1] : 0; }
  int32_t S16(size_t off) { return static_cast<int16_t>(U16(off)); }
  uint32_t U32(size_t off) {
    return Has(off, 4) ? (static_cast<uint32_t>(d[off]) << 24) | (d[off + 1] << 16) |
                             (d[off + 2] << 8) | d[off + 3]
                       : 0;
  }
};

struct Table {
  size_t off = 0, len = 0;
  bool found = false;
};

// What the checks learned about a TrueType file; stb_truetype only ever reads inside the
// parts checked here.
struct SfntCheck {
  Bytes file;
  Table cmap, head, hhea, hmtx, loca, glyf, maxp;
  int numGlyphs = 0;
  bool longLoca = false;
  size_t cmapSub = 0;  // absolute offset of the chosen cmap subtable
  int cmapFormat = 0;

  bool Load();
  int FindGlyph(int cp);
  bool CheckGlyph(int glyph, int depth);
};

bool SfntCheck::Load() {
  uint32_t version = file.U32(0);
  // Plain TrueType outlines only (no collections, no CFF).
  if (!file.ok || (version != 0x00010000u && version != 0x74727565u)) return false;
  uint32_t numTables = file.U16(4);
  if (!file.Has(12, static_cast<size_t>(numTables) * 16)) return false;
  for (uint32_t i = 0; i < numTables; ++i) {
    size_t rec = 12 + i * 16;
    char tag[5] = {static_cast<char>(file.d[rec]), static_cast<char>(file.d[rec + 1]),
                   static_cast<char>(file.d[rec + 2]), static_cast<char>(file.d[rec + 3]), 0};
    Table t{file.U32(rec + 8), file.U32(rec + 12), true};
    if (!file.Has(t.off, t.len)) return false;
    Table* slot = nullptr;
    if (!std::strcmp(tag, "cmap")) slot = &cmap;
    else if (!std::strcmp(tag, "head")) slot = &head;
    else if (!std::strcmp(tag, "hhea")) slot = &hhea;
    else if (!std::strcmp(tag, "hmtx")) slot = &hmtx;
    else if (!std::strcmp(tag, "loca")) slot = &loca;
    else if (!std::strcmp(tag, "glyf")) slot = &glyf;
    else if (!std::strcmp(tag, "maxp")) slot = &maxp;
    if (slot && !slot->found) *slot = t;
  }
  if (!cmap.found || !head.found || !hhea.found || !hmtx.found || !loca.found ||
      !glyf.found || !maxp.found) {
    return false;
  }
  if (head.len < 54 || hhea.len < 36 || maxp.len < 6 || cmap.len < 4) return false;
  uint32_t locFormat = file.U16(head.off + 50);
  if (locFormat > 1) return false;
  longLoca = locFormat == 1;
  numGlyphs = static_cast<int>(file.U16(maxp.off + 4));
  if (numGlyphs <= 0) return false;
  size_t locaNeed = static_cast<size_t>(numGlyphs + 1) * (longLoca ? 4 : 2);
  if (loca.len < locaNeed) return false;
  uint32_t numLong = file.U16(hhea.off + 34);
  if (numLong < 1 || numLong > static_cast<uint32_t>(numGlyphs)) return false;
  if (hmtx.len < 4 * static_cast<size_t>(numLong) + 2 * (numGlyphs - numLong)) return false;
  int ascent = file.S16(hhea.off + 4), descent = file.S16(hhea.off + 6);
  if (ascent - descent <= 0) return false;

  // The Unicode map: a full-range (format 12) or BMP (format 4) subtable.
  uint32_t numMaps = file.U16(cmap.off + 2);
  if (cmap.len < 4 + static_cast<size_t>(numMaps) * 8) return false;
  int best = 0;
  for (uint32_t i = 0; i < numMaps; ++i) {
    size_t rec = cmap.off + 4 + i * 8;
    uint32_t platform = file.U16(rec), encoding = file.U16(rec + 2), off = file.U32(rec + 4);
    bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode || off + 8 > cmap.len) continue;
    int format = static_cast<int>(file.U16(cmap.off + off));
    int rank = format == 12 ? 2 : (format == 4 ? 1 : 0);
    if (rank > best) {
      best = rank;
      cmapSub = cmap.off + off;
      cmapFormat = format;
    }
  }
  return file.ok && best > 0;
}

int SfntCheck::FindGlyph(int cp) {
  // Reads stay inside the cmap table.
  Bytes t{file.d + cmap.off, cmap.len, true};
  size_t sub = cmapSub - cmap.off;
  int glyph = 0;
  if (cmapFormat == 12) {
    uint32_t groups = t.U32(sub + 12);
    if (!t.Has(sub + 16, static_cast<size_t>(groups) * 12)) return 0;
    for (uint32_t i = 0; i < groups; ++i) {
      size_t g = sub + 16 + i * 12;
      uint32_t start = t.U32(g), end = t.U32(g + 4);
      if (static_cast<uint32_t>(cp) >= start && static_cast<uint32_t>(cp) <= end) {
        glyph = static_cast<int>(t.U32(g + 8) + (cp - start));
        break;
      }
    }
  } else if (cmapFormat == 4) {
    if (cp > 0xFFFF) return 0;
    uint32_t segX2 = t.U16(sub + 6);
    size_t ends = sub + 14, starts = ends + segX2 + 2, deltas = starts + segX2,
           ranges = deltas + segX2;
    if (!t.Has(ranges, segX2)) return 0;
    for (uint32_t i = 0; i < segX2 / 2; ++i) {
      uint32_t end = t.U16(ends + 2 * i), start = t.U16(starts + 2 * i);
      if (static_cast<uint32_t>(cp) > end || static_cast<uint32_t>(cp) < start) continue;
      uint32_t delta = t.U16(deltas + 2 * i), range = t.U16(ranges + 2 * i);
      if (range == 0) {
        glyph = static_cast<int>((cp + delta) & 0xFFFF);
      } else {
        uint32_t g = t.U16(ranges + 2 * i + range + 2 * (cp - start));
        glyph = g ? static_cast<int>((g + delta) & 0xFFFF) : 0;
      }
      break;
    }
    if (!t.ok) return 0;
  }
  return glyph > 0 && glyph < numGlyphs ? glyph : 0;
}

// Checks that a glyph's outline (and, for a compound glyph, every part of it, at most
// eight levels deep) lies inside the glyf table.
bool SfntCheck::CheckGlyph(int glyph, int depth) {
  if (glyph < 0 || glyph >= numGlyphs || depth > 8) return false;
  size_t g1 = longLoca ? file.U32(loca.off + 4 * glyph) : 2 * file.U16(loca.off + 2 * glyph);
  size_t g2 = longLoca ? file.U32(loca.off + 4 * (glyph + 1))
                       : 2 * file.U16(loca.off + 2 * (glyph + 1));
  if (g1 == g2) return true;  // an empty glyph (the space)
  if (g1 > g2 || g2 > glyf.len || g2 - g1 < 10) return false;
  Bytes g{file.d + glyf.off + g1, g2 - g1, true};
  int contours = g.S16(0);
  if (contours > 0) {
    size_t p = 10 + 2 * static_cast<size_t>(contours);
    uint32_t points = g.U16(p - 2) + 1;
    p += 2 + g.U16(p);  // instructions
    size_t xBytes = 0, yBytes = 0;
    for (uint32_t i = 0; i < points && g.ok;) {
      uint32_t flag = g.U8(p++);
      uint32_t times = 1;
      if (flag & 8) times += g.U8(p++);
      times = std::min(times, points - i);
      xBytes += times * ((flag & 2) ? 1 : ((flag & 16) ? 0 : 2));
      yBytes += times * ((flag & 4) ? 1 : ((flag & 32) ? 0 : 2));
      i += times;
    }
    return g.ok && g.Has(p, xBytes + yBytes);
  }
  if (contours < 0) {
    size_t p = 10;
    for (;;) {
      uint32_t flags = g.U16(p), part = g.U16(p + 2);
      // Parts placed by matching points are not supported by the rasterizer.
      if (!g.ok || !(flags & 2)) return false;
      p += 4 + ((flags & 1) ? 4 : 2);
      if (flags & 8) p += 2;
      else if (flags & 0x40) p += 4;
      else if (flags & 0x80) p += 8;
      if (!g.Has(p, 0) || !CheckGlyph(static_cast<int>(part), depth + 1)) return false;
      if (!(flags & 0x20)) break;
    }
  }
  return g.ok;
}

const Glyph* FindGlyph(const FontData& f, int cp) {
  auto it = std::lower_bound(f.glyphs.begin(), f.glyphs.end(), cp,
                             [](const Glyph& g, int c) { return g.codepoint < c; });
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
    const Glyph* g = FindGlyph(f, cp);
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

}  // namespace

namespace plat {

void FontsShutdown() {
  for (FontData& f : g_fonts) {
    if (f.used && f.texture) glDeleteTextures(1, &f.texture);
  }
  g_fonts.clear();
}

}  // namespace plat

Font LoadFontEx(const char* path, int baseSize, const int* codepoints, int count) {
  Font fallback = GetFontDefault();
  if (!plat::HasContext() || !path || !codepoints || count <= 0 || baseSize < 4 ||
      baseSize > 256) {
    return fallback;
  }
  std::vector<uint8_t> data;
  if (FILE* fp = std::fopen(path, "rb")) {
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) {
      data.insert(data.end(), buf, buf + got);
      if (data.size() > (64u << 20)) break;  // no font is this large
    }
    std::fclose(fp);
  }
  SfntCheck check;
  check.file = {data.data(), data.size(), true};
  stbtt_fontinfo info;
  if (data.empty() || data.size() > (64u << 20) || !check.Load() ||
      !stbtt_InitFont(&info, data.data(), 0)) {
    TraceLog(LOG_WARNING, "FONT: %s is missing or not a usable TrueType file", path);
    return fallback;
  }
  float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(baseSize));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  float baseline = std::round(ascent * scale);

  // The wanted code points (and '?', the stand-in), sorted, without repeats.
  std::vector<int> wanted(codepoints, codepoints + count);
  wanted.push_back('?');
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

  struct Baked {
    Glyph g;
    std::vector<uint8_t> pixels;
  };
  std::vector<Baked> baked;
  const int pad = 2, maxSide = baseSize * 4;
  for (int cp : wanted) {
    int glyph = check.FindGlyph(cp);
    if (glyph == 0 || !check.CheckGlyph(glyph, 0)) continue;
    Baked b;
    b.g.codepoint = cp;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &adv, &lsb);
    b.g.advance = adv * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    if (w < 0 || h < 0 || w > maxSide || h > maxSide) continue;  // a damaged outline box
    b.g.w = w;
    b.g.h = h;
    b.g.offX = static_cast<float>(x0);
    b.g.offY = baseline + y0;
    if (w > 0 && h > 0) {
      b.pixels.assign(static_cast<size_t>(w) * h, 0);
      stbtt_MakeGlyphBitmap(&info, b.pixels.data(), w, h, w, scale, scale, glyph);
    }
    baked.push_back(std::move(b));
  }
  if (baked.empty()) {
    TraceLog(LOG_WARNING, "FONT: %s holds none of the wanted characters", path);
    return fallback;
  }

  // Shelf packing, tallest first, into the narrowest power-of-two square that fits.
  std::vector<size_t> order(baked.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return baked[a].g.h > baked[b].g.h; });
  int side = 64;
  for (;; side *= 2) {
    if (side > 4096) {
      TraceLog(LOG_WARNING, "FONT: %s does not fit one atlas", path);
      return fallback;
    }
    int x = pad, y = pad, shelf = 0;
    bool fits = true;
    for (size_t i : order) {
      Glyph& g = baked[i].g;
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
    if (fits) break;
  }
  std::vector<uint8_t> atlas(static_cast<size_t>(side) * side, 0);
  FontData f;
  f.used = true;
  f.baseSize = baseSize;
  for (const Baked& b : baked) {
    for (int row = 0; row < b.g.h; ++row) {
      std::memcpy(&atlas[static_cast<size_t>(b.g.y + row) * side + b.g.x],
                  &b.pixels[static_cast<size_t>(row) * b.g.w], b.g.w);
    }
    f.glyphs.push_back(b.g);
  }
  std::sort(f.glyphs.begin(), f.glyphs.end(),
            [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
  for (size_t i = 0; i < f.glyphs.size(); ++i) {
    if (f.glyphs[i].codepoint == '?') f.question = static_cast<int>(i);
  }

  plat::BatchFlush();
  glActiveTexture(GL_TEXTURE0);
  f.texture = UploadCoverageAtlas(atlas.data(), side, GL_LINEAR);
  f.atlasSide = side;

  Font font;
  g_fonts.push_back(std::move(f));
  font.id = static_cast<int>(g_fonts.size());
  font.baseSize = baseSize;
  font.glyphCount = static_cast<int>(g_fonts.back().glyphs.size());
  font.texture = g_fonts.back().texture;
  TraceLog(LOG_INFO, "FONT: %s loaded, %d glyphs at %d px in a %dx%d atlas", path,
           font.glyphCount, baseSize, side, side);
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
