// Pixel checks shared by the platform tests: a frame read back through TakeScreenshot and
// colour comparisons with a small tolerance.
#pragma once
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  Color At(int x, int y) const {
    const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Saves the frame drawn so far under the build folder, ends the frame and loads the
// picture back.
inline Image ShootFrame(const std::string& path) {
  EXPECT_TRUE(TakeScreenshot(path.c_str()));
  EndDrawing();
  Image img;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 4);
  if (data) {
    img.px.assign(data, data + static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 4);
    stbi_image_free(data);
  }
  std::remove(path.c_str());
  return img;
}

inline bool Near(Color a, Color b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

#define EXPECT_COLOR(img, x, y, expected)                                                \
  do {                                                                                   \
    Color got_ = (img).At((x), (y));                                                     \
    EXPECT_TRUE(Near(got_, (expected)))                                                  \
        << "at (" << (x) << ", " << (y) << ") got " << int(got_.r) << "," << int(got_.g) \
        << "," << int(got_.b);                                                           \
  } while (0)

constexpr Color kBg{10, 20, 30, 255};
constexpr Color kRed{220, 30, 30, 255};
constexpr Color kGreen{30, 200, 60, 255};
constexpr Color kBlue{40, 60, 230, 255};
