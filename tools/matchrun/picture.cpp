// Kestrune match runner: the track picture and a small PNG writer (stored, uncompressed
// deflate blocks), so the runner needs nothing beyond the core library.
#include "matchrun/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Bitwise CRC-32 in the form PNG uses. The mask 0u - (c & 1) is all ones only when the low bit is
// set, so the polynomial is XORed in without a branch. Chunk complements the final value.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t c = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; i++) {
    c ^= p[i];
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c;
}

void Be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Writes one PNG chunk: the big-endian length of the data alone, then the type and data, then a
// CRC over type plus data. That is why `at` is taken before the type is appended.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Be32(out, Crc(&out[at], out.size() - at) ^ 0xFFFFFFFFu);
}

}  // namespace

// The larger world extent maps to longSide pixels; bounds 200 by 100 with longSide 1000 give scale
// 5 and a 1000 by 500 image. The max with 1.0f avoids a zero divisor, and each side is at least
// one pixel.
TrackPicture::TrackPicture(const Map& m, int longSide) : m_(m) {
  const float w = m.maxX - m.minX, d = m.maxZ - m.minZ;
  scale_ = static_cast<float>(longSide) / std::max(1.0f, std::max(w, d));
  w_ = std::max(1, static_cast<int>(w * scale_));
  h_ = std::max(1, static_cast<int>(d * scale_));
  px_.assign(static_cast<size_t>(w_) * static_cast<size_t>(h_) * 3, 0);
  // Ground goes down first at full opacity, because Put blends with what is already there; sea and
  // boxes are then laid over it.
  Fill(m.minX, m.minZ, m.maxX, m.maxZ, 222, 216, 198, 1);
  if (m.islandRadius > 0) {
    // Sea beyond the shore.
    for (int y = 0; y < h_; y++)
      for (int x = 0; x < w_; x++) {
        // Maps the pixel centre back to world space. Image y grows downward while z grows upward,
        // hence maxZ minus. The sea test measures distance from the world origin.
        const float wx = m.minX + (static_cast<float>(x) + 0.5f) / scale_;
        const float wz = m.maxZ - (static_cast<float>(y) + 0.5f) / scale_;
        if (wx * wx + wz * wz > m.islandRadius * m.islandRadius) Put(x, y, 120, 160, 200, 1);
      }
  }
  // Low boxes (walked over) pale, the rest dark.
  for (const Box& b : m.boxes) {
    // A box counts as low when its top is at or below 0.6.
    const bool low = b.max.y <= 0.6f;
    Fill(b.min.x, b.min.z, b.max.x, b.max.z, low ? 190 : 70, low ? 185 : 70, low ? 170 : 78, low ? 0.6f : 0.85f);
  }
}

// Moves each channel toward the colour by a: 1 replaces it, and 0.5 moves it halfway, so 200
// toward 100 gives 150. Pixels outside the image are dropped, so callers need not clip.
void TrackPicture::Put(int x, int y, uint8_t r, uint8_t g, uint8_t b, float a) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  uint8_t* p = &px_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 3];
  p[0] = static_cast<uint8_t>(p[0] + (r - p[0]) * a);
  p[1] = static_cast<uint8_t>(p[1] + (g - p[1]) * a);
  p[2] = static_cast<uint8_t>(p[2] + (b - p[2]) * a);
}

// Floor and ceil cover partly touched pixels, clamped to the image. Because z is flipped, the
// larger z gives the top row b0.
void TrackPicture::Fill(float x0, float z0, float x1, float z1, uint8_t r, uint8_t g, uint8_t b, float a) {
  const int a0 = std::max(0, static_cast<int>(std::floor(X(std::min(x0, x1)))));
  const int a1 = std::min(w_, static_cast<int>(std::ceil(X(std::max(x0, x1)))));
  const int b0 = std::max(0, static_cast<int>(std::floor(Y(std::max(z0, z1)))));
  const int b1 = std::min(h_, static_cast<int>(std::ceil(Y(std::min(z0, z1)))));
  for (int y = b0; y < b1; y++)
    for (int x = a0; x < a1; x++) Put(x, y, r, g, b, a);
}

void TrackPicture::Track(int id, int team, bool teams, Vec3 pos) {
  uint8_t r, g, b;
  // Team 0 is reddish; any nonzero team is bluish.
  if (teams) {
    r = team ? 40 : 220;
    g = team ? 90 : 70;
    b = team ? 230 : 40;
  } else {
    // A hue per player.
    const float h = static_cast<float>(id % 12) / 12.0f * 6.0f;
    // Over twelve ids, h runs from 0 to 5.5 in steps of 0.5. i picks the sextant of the hue wheel
    // and f the place inside it. For id 3, h is 1.5, i is 1 and f is 0.5, giving r 125, g 190, b
    // 30.
    const float f = h - std::floor(h);
    const int i = static_cast<int>(h);
    const float c[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    r = static_cast<uint8_t>(30 + 190 * c[i][0]);
    g = static_cast<uint8_t>(30 + 160 * c[i][1]);
    b = static_cast<uint8_t>(30 + 190 * c[i][2]);
  }
  Put(static_cast<int>(X(pos.x)), static_cast<int>(Y(pos.z)), r, g, b, 0.55f);
}

void TrackPicture::Death(Vec3 pos) {
  const int x = static_cast<int>(X(pos.x)), y = static_cast<int>(Y(pos.z));
  // Two five-pixel diagonals; the centre is drawn twice.
  for (int k = -2; k <= 2; k++) {
    Put(x + k, y + k, 230, 0, 0, 1);
    Put(x + k, y - k, 230, 0, 0, 1);
  }
}

void TrackPicture::Mark(Vec3 pos) {
  const float cx = X(pos.x), cy = Y(pos.z);
  // Draws 48 points on a ring of fixed 6-pixel radius, whatever the map scale.
  for (int k = 0; k < 48; k++) {
    const float a = static_cast<float>(k) * 6.2831853f / 48;
    Put(static_cast<int>(cx + 6 * std::cos(a)), static_cast<int>(cy + 6 * std::sin(a)), 250, 210, 0, 1);
  }
}

void TrackPicture::Circle(float x, float z, float r) {
  // The point count follows the circumference in pixels, 2πr times scale, with at least 16, so the
  // ring stays unbroken as it grows.
  const int n = std::max(16, static_cast<int>(r * scale_ * 6.3f));
  for (int k = 0; k < n; k++) {
    const float a = static_cast<float>(k) * 6.2831853f / static_cast<float>(n);
    Put(static_cast<int>(X(x + r * std::cos(a))), static_cast<int>(Y(z + r * std::sin(a))), 255, 255, 255, 0.5f);
  }
}

bool TrackPicture::Save(const std::string& path) const {
  // The image rows, each led by filter byte 0, in stored deflate blocks of at most 65535.
  std::vector<uint8_t> raw;
  // Each row is one filter byte plus three bytes per pixel.
  raw.reserve(static_cast<size_t>(h_) * (static_cast<size_t>(w_) * 3 + 1));
  for (int y = 0; y < h_; y++) {
    raw.push_back(0);
    const uint8_t* row = &px_[static_cast<size_t>(y) * static_cast<size_t>(w_) * 3];
    raw.insert(raw.end(), row, row + static_cast<size_t>(w_) * 3);
  }
  // zlib header. The Adler-32 sums below run over the uncompressed rows and follow the blocks
  // big-endian.
  std::vector<uint8_t> z = {0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521u;
    b = (b + a) % 65521u;
  }
  // Each stored block has a final-flag byte, then the length and its ones' complement, both
  // little-endian. 70000 bytes give blocks of 65535 and 4465. The at == 0 test, together with the
  // break, emits one empty final block when raw is empty.
  for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    if (raw.empty()) break;
  }
  Be32(z, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> head;
  Be32(head, static_cast<uint32_t>(w_));
  Be32(head, static_cast<uint32_t>(h_));
  // Bit depth 8, colour type 2, then compression, filter and interlace all 0.
  head.insert(head.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(png, "IHDR", head);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // False on a short write or a failed close.
  return std::fclose(f) == 0 && ok;
}
