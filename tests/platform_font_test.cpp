// Tests of TrueType fonts through FreeType: damaged files are refused or drawn within
// bounded time and memory with the default font kept, a failure is logged once with its
// path and reason, and the game starts with a damaged assets/font.ttf.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pixeltest.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "testutil.h"

namespace {

const std::string kFonts = std::string(KES_SOURCE_DIR) + "/tests/fonts/";

std::vector<int> GameCodepoints() {
  std::vector<int> cps;
  for (int c = 32; c <= 126; ++c) cps.push_back(c);
  const int turkish[] = {0xC7, 0xE7, 0x11E, 0x11F, 0x130, 0x131, 0xD6, 0xF6,
                         0x15E, 0x15F, 0xDC, 0xFC, 0x2022, 0x2192};
  cps.insert(cps.end(), std::begin(turkish), std::end(turkish));
  return cps;
}

std::vector<std::string> g_log;
void Capture(int level, const char* format, va_list args) {
  char buf[2048];
  std::vsnprintf(buf, sizeof buf, format, args);
  g_log.push_back(buf);
}

class Fonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(480, 240, "font test"));
  }
  static void TearDownTestSuite() {
    SetTraceLogCallback(nullptr);
    CloseWindow();
  }
};

// Every damaged file: refused, or drawn with exactly these glyphs when the damage cannot
// harm (an inkless glyph, an off-curve last point), each bake within a generous time and
// the 64 MiB the loader allows itself.
TEST_F(Fonts, DamagedFilesAreRefusedOrDrawnWithinBounds) {
  struct Case {
    const char* file;
    int glyphs;          // -1: refused
    const char* reason;  // the start of the reason logged for a refused file
  };
  const Case cases[] = {
      {"font-stb-lastpoint-offcurve.ttf", 6, ""},
      {"font-stb-lastpoint-offcurve-fuzzer.ttf", -1, "not a font FreeType can read"},
      {"font-zero-width-glyph-ubsan.ttf", -1, "not a font FreeType can read"},
      {"zero-width-glyph.ttf", 2, ""},
      {"font-stb-compound-float-to-short.ttf", -1, "the glyph of U+003F is many times larger"},
      // 'A' nests eight levels of K parts, '?' three: K^3 outlines are already too many.
      {"font-compound-fanout-k6.ttf", -1, "the glyph of U+003F nests too many parts"},
      {"font-compound-fanout-k8.ttf", -1, "the glyph of U+003F nests too many parts"},
      {"compound-fanout-empty-k8.ttf", -1, "the glyph of U+0041 nests too many parts"},
      {"compound-loop.ttf", -1, "the glyph of U+0041 nests too many parts"},
      // Every character is one glyph too costly to rasterize.
      {"overlapping-contours.ttf", -1, "its outlines are too costly to draw"},
  };
  const std::vector<int> cps = GameCodepoints();
  const Font good = LoadFontEx((kFonts + "small.ttf").c_str(), 48, cps.data(),
                               static_cast<int>(cps.size()));
  ASSERT_TRUE(IsFontValid(good));
  const float goodWidth = MeasureTextEx(good, "AOS", 48, 0).x;
  for (const Case& c : cases) {
    const std::string path = kFonts + "damaged/" + c.file;
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path;

    plat::FontBake bake;
    std::string reason;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = plat::BakeFont(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   48, cps.data(), static_cast<int>(cps.size()), &bake, &reason);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%-40s %-8s %3d glyphs %7.1f ms %6zu KiB  %s\n", c.file,
                ok ? "drawn" : "refused", static_cast<int>(bake.glyphs.size()), ms,
                (bake.peakBytes + bytes.size()) / 1024, reason.c_str());
    // Generous for a loaded two-core machine under the sanitizers; the unbounded fan-outs
    // took seconds to minutes.
    EXPECT_LT(ms, 1500) << c.file;
    EXPECT_LE(bake.peakBytes + bytes.size(), size_t{64} << 20) << c.file;
    EXPECT_EQ(ok, c.glyphs >= 0) << c.file << ": " << reason;
    if (ok) {
      EXPECT_EQ(static_cast<int>(bake.glyphs.size()), c.glyphs) << c.file;
    } else {
      EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.file << ": " << reason;
    }

    // Through the public call: a refused file gives the built-in font, a drawn one draws,
    // and the font loaded before is untouched either way.
    Font f = LoadFontEx(path.c_str(), 48, cps.data(), static_cast<int>(cps.size()));
    EXPECT_EQ(IsFontValid(f), ok) << c.file;
    if (!ok) {
      EXPECT_EQ(f.id, 0);
    }
    BeginDrawing();
    ClearBackground(kBlack);
    DrawTextEx(f, "AI?\xC5\x9E", {10, 10}, 48, 1, kWhite);
    DrawTextEx(good, "AOS", {10, 80}, 48, 1, kWhite);
    EndDrawing();
    EXPECT_FLOAT_EQ(MeasureTextEx(good, "AOS", 48, 0).x, goodWidth);
    UnloadFont(f);
  }
  UnloadFont(good);
}

// The built-in font (8 px wide letters at size 10 with spacing 1) measures as before a
// failed load, and each failed load leaves one warning naming the file and the reason.
TEST_F(Fonts, FailedLoadLogsOnceWithPathAndReason) {
  g_log.clear();
  SetTraceLogCallback(Capture);
  const std::vector<int> cps = GameCodepoints();
  const std::string bad = kFonts + "damaged/font-zero-width-glyph-ubsan.ttf";
  const std::string missing = kFonts + "no-such-font.ttf";
  Font a = LoadFontEx(bad.c_str(), 48, cps.data(), static_cast<int>(cps.size()));
  Font b = LoadFontEx(missing.c_str(), 48, cps.data(), static_cast<int>(cps.size()));
  for (int frame = 0; frame < 3; ++frame) {
    BeginDrawing();
    DrawTextEx(a, "Kestrune \xC5\x9F", {0, 0}, 20, 2, kWhite);
    DrawTextEx(b, "Kestrune \xC5\x9F", {0, 30}, 20, 2, kWhite);
    EndDrawing();
  }
  SetTraceLogCallback(nullptr);
  EXPECT_EQ(a.id, 0);
  EXPECT_EQ(b.id, 0);
  EXPECT_FLOAT_EQ(MeasureTextEx(a, "abc", 10, 1).x, 17);
  std::vector<std::string> fontLines;
  for (const std::string& line : g_log) {
    if (line.find("FONT:") != std::string::npos) fontLines.push_back(line);
  }
  ASSERT_EQ(fontLines.size(), 2u);
  EXPECT_NE(fontLines[0].find(bad + " not loaded: not a font FreeType can read"), std::string::npos)
      << fontLines[0];
  EXPECT_NE(fontLines[1].find(missing + " not loaded: it cannot be opened"), std::string::npos)
      << fontLines[1];
}

// A Turkish line through FreeType, kept as a picture to look at; each letter leaves ink.
TEST_F(Fonts, TurkishTextDrawsThroughFreeType) {
  const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::vector<int> cps = GameCodepoints();
  Font font = LoadFontEx(kDejaVu, 48, cps.data(), static_cast<int>(cps.size()));
  ASSERT_TRUE(IsFontValid(font));
  EXPECT_EQ(font.glyphCount, 109);
  BeginDrawing();
  ClearBackground(kBlack);
  DrawTextEx(font, "\xC3\x87\xC4\x9E\xC4\xB0\xC3\x96\xC5\x9E\xC3\x9C \xE2\x80\xA2 \xE2\x86\x92",
             {8, 8}, 40, 1, kWhite);
  DrawTextEx(font, "\xC3\xA7\xC4\x9F\xC4\xB1\xC3\xB6\xC5\x9F\xC3\xBC i", {8, 64}, 40, 1, kWhite);
  const Color accent{236, 160, 40, 255};
  DrawTextEx(font, "Sava\xC5\x9F ba\xC5\x9Fl\xC4\xB1yor!", {8, 120}, 28, 1, accent);
  DrawTextEx(font, "Ay\xC5\x9F" "e \xC4\xB0stanbul'da", {8, 160}, 20, 0.6f, kWhite);
  // The picture stays in the build folder to be looked at.
  const std::string kept = std::string(KES_BUILD_DIR) + "/platform_font_test_turkish.png";
  EXPECT_TRUE(TakeScreenshot(kept.c_str()));
  Image img = ShootFrame(std::string(KES_BUILD_DIR) + "/platform_font_test_shot.png");
  // Ink in every letter cell of the capitals' line.
  int x = 8;
  const char* const caps[] = {"\xC3\x87", "\xC4\x9E", "\xC4\xB0",
                              "\xC3\x96", "\xC5\x9E", "\xC3\x9C"};
  for (const char* c : caps) {
    const int w = static_cast<int>(MeasureTextEx(font, c, 40, 0).x);
    int ink = 0;
    for (int y = 8; y < 56; ++y) {
      for (int i = x; i < x + w; ++i) ink += img.At(i, y).r > 128;
    }
    EXPECT_GT(ink, 40) << c;
    x += w + 1;
  }
  UnloadFont(font);
}

// The game itself starts, draws and exits normally with a damaged font where it looks for
// its own, reports the refused file once per place it looked, and takes another font.
TEST(FontsInGame, DamagedAssetsFontDoesNotStopTheGame) {
  const std::string dir = TempDir("font");
  ASSERT_FALSE(dir.empty());
  namespace fs = std::filesystem;
  const std::string exe = CopyProgram(KES_GAME_EXE, dir, "kestrune");
  const std::string damaged = kFonts + "damaged/font-compound-fanout-k8.ttf";
  fs::create_directories(fs::u8path(dir + "/assets"));
  fs::copy_file(fs::u8path(damaged), fs::u8path(dir + "/assets/font.ttf"));
  Child game = StartChild({exe, "--size", "640", "360", "--frames", "5", "--shot", "out.png"},
                          {"SDL_AUDIODRIVER=dummy"}, dir);
  ASSERT_EQ(WaitChild(game, 300), 0);
  EXPECT_FALSE(ReadFile(dir + "/out.png").empty());
  const std::string log = ReadFile(dir + "/kestrune_log.txt");
  EXPECT_NE(log.find("kare 5 cizildi"), std::string::npos);
  // The game looks in its working folder and beside the executable, here the same file:
  // one line for each place, none per frame.
  size_t failures = 0;
  for (size_t at = log.find("font.ttf not loaded"); at != std::string::npos;
       at = log.find("font.ttf not loaded", at + 1)) {
    failures++;
  }
  EXPECT_LE(failures, 2u);
  // Whatever font the menus took, it is not the damaged one.
  const size_t chosen = log.find("Kestrune: yazi tipi ");
  if (chosen != std::string::npos) {
    EXPECT_EQ(log.substr(chosen, log.find('\n', chosen) - chosen).find("assets/font.ttf"),
              std::string::npos);
  }
  std::error_code ec;
  fs::remove_all(fs::u8path(dir), ec);
}

}  // namespace
