// Tests of map baking: the chunks of all nine maps, what each kind of map content turns
// into (triangles and material codes), the prop brightness, the draw distance, the bake
// signature, one bake per map change with its line on standard output, and culling.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/mapbake.h"
#include "gfx/models.h"
#include "gfx/render.h"
#include "map/map.h"
#include "platform/platform.h"
#include "sim/game.h"

namespace {

// Ground cells from 150 m outside the bounds on every side.
int GridCells(const Map& m) {
  auto span = [](float lo, float hi) {
    return static_cast<int>(std::floor((hi + 150) / 40)) - static_cast<int>(std::floor((lo - 150) / 40)) + 1;
  };
  return span(m.minX, m.maxX) * span(m.minZ, m.maxZ);
}

int Triangles(const std::vector<BakedChunk>& chunks) {
  int n = 0;
  for (const BakedChunk& c : chunks) n += c.geometry.Triangles();
  return n;
}

class MapBake : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadAllModels("/nonexistent-models-folder"); }
};

TEST_F(MapBake, EveryMapBakesIntoItsCells) {
  // Chunks per map: the eight grid maps have one per ground cell (all their content lies
  // on the grid); the island has one per cell with content plus the island itself.
  const int expected[9] = {100, 100, 100, 100, 196, 196, 182, 196, 152};
  for (int id = 0; id < 9; id++) {
    Map m;
    m.Build(id);
    const std::vector<BakedChunk> chunks = BakeMapChunks(m);
    EXPECT_EQ(static_cast<int>(chunks.size()), expected[id]) << m.key;
    int always = 0, noShadow = 0;
    for (const BakedChunk& c : chunks) {
      EXPECT_FALSE(c.geometry.Empty()) << m.key;
      always += c.alwaysDraw;
      noShadow += c.noShadow;
    }
    if (m.islandRadius > 0) {
      // Only the island, beach and sea are always drawn and cast no shadow.
      EXPECT_EQ(always, 1) << m.key;
      EXPECT_EQ(noShadow, 1) << m.key;
      EXPECT_TRUE(chunks.back().alwaysDraw);
      EXPECT_FLOAT_EQ(chunks.back().geometry.min.x, -4000);
    } else {
      // Every chunk starts with ground, so none casts a shadow.
      EXPECT_EQ(static_cast<int>(chunks.size()), GridCells(m)) << m.key;
      EXPECT_EQ(always, 0) << m.key;
      EXPECT_EQ(noShadow, static_cast<int>(chunks.size())) << m.key;
    }
  }
}

TEST_F(MapBake, EmptyMapStillGetsGroundAroundItsBounds) {
  Map m;  // bounds -34..34 x -38..38
  const std::vector<BakedChunk> chunks = BakeMapChunks(m);
  ASSERT_EQ(chunks.size(), 100u);
  float lo = 1e9f, hi = -1e9f;
  for (const BakedChunk& c : chunks) {
    EXPECT_EQ(c.geometry.Triangles(), 2);
    EXPECT_TRUE(c.noShadow);
    EXPECT_FLOAT_EQ(c.geometry.min.y, 0);
    EXPECT_FLOAT_EQ(c.geometry.max.y, 0);
    lo = std::fmin(lo, c.geometry.min.x);
    hi = std::fmax(hi, c.geometry.max.x);
  }
  EXPECT_FLOAT_EQ(lo, -200);
  EXPECT_FLOAT_EQ(hi, 200);
}

TEST_F(MapBake, EachKindOfContentBecomesItsTriangles) {
  const int rock = ModelIndex("rock_a");
  ASSERT_GE(rock, 0);
  const int rockTris = static_cast<int>(GetModel(rock)->verts.size() / 3);
  struct Case {
    const char* what;
    void (*add)(Map&, int);
    int triangles;  // beyond the 200 of the ground
  };
  const Case cases[] = {
      {"box on the ground, no bottom", [](Map& m, int) { m.boxes.push_back({{0, 0, 0}, {2, 2, 2}}); }, 10},
      {"raised box, with bottom", [](Map& m, int) { m.boxes.push_back({{0, 0.2f, 0}, {2, 2, 2}}); }, 12},
      {"invisible box", [](Map& m, int) { m.boxes.push_back({{0, 0, 0}, {2, 2, 2}, 0, {0, 0, 0}, 0}); }, 0},
      {"decoration", [](Map& m, int) { m.decor.push_back({{0, 0, 0}, {1, 1, 1}, 14, 255, 200, 90}); }, 12},
      {"rectangle patch", [](Map& m, int) { m.patches.push_back({-5, -5, 5, 5}); }, 2},
      {"ellipse patch 4 x 4", [](Map& m, int) { m.patches.push_back({0, 0, 4, 4, 0, 255, 1}); }, 12},
      {"ellipse patch 100 x 60", [](Map& m, int) { m.patches.push_back({-50, -30, 50, 30, 0, 255, 1}); }, 40},
      {"prop", [](Map& m, int model) { m.props.push_back({model, {3, 0, 3}, 0.5f, 1}); }, -1},
      {"prop of no model", [](Map& m, int) { m.props.push_back({-1, {3, 0, 3}, 0, 1}); }, 0},
      {"prop past the list", [](Map& m, int) { m.props.push_back({ModelCount(), {3, 0, 3}, 0, 1}); }, 0},
  };
  for (const Case& c : cases) {
    Map m;
    c.add(m, rock);
    const int want = c.triangles < 0 ? rockTris : c.triangles;
    EXPECT_EQ(Triangles(BakeMapChunks(m)), 200 + want) << c.what;
  }
}

// The colours of everything after the ground in the chunk of cell (x, z).
std::vector<Col4> ContentOf(const Map& m, float x, float z) {
  for (const BakedChunk& c : BakeMapChunks(m)) {
    const CB& g = c.geometry;
    if (x >= g.min.x && x < g.max.x && z >= g.min.z && z < g.max.z && g.col.size() > 6) {
      return std::vector<Col4>(g.col.begin() + 6, g.col.end());
    }
  }
  return {};
}

TEST_F(MapBake, MaterialCodesOfPatchesBoxesAndDecoration) {
  Map base;  // palette pattern kinds 1, 2, 3, 4
  base.paletteVar[1] = 10;
  base.paletteVar[2] = 12;
  struct Case {
    const char* what;
    void (*add)(Map&);
    Col4 want;
  };
  const Case cases[] = {
      // Water always gets the shiny water code on layer 2, whatever the palette byte.
      {"water patch, palette 2", [](Map& m) { m.patches.push_back({1, 1, 3, 3, 2, 23, 0, 255, 255, 255}); },
       {158, 108, 56, 190}},
      {"water patch, palette 15", [](Map& m) { m.patches.push_back({1, 1, 3, 3, 15, 23, 0, 10, 20, 30}); },
       {10, 20, 30, 190}},
      // The palette decides: brick (10) is on layer 1; its colour is tinted by half.
      {"palette patch", [](Map& m) { m.patches.push_back({1, 1, 3, 3, 1, 255, 0, 128, 128, 128}); },
       {105, 94, 68, 10 * 8 + 1}},
      // Roof tiles (12) lie on layer 2, plain colour (palette 15) on layer 3.
      {"palette 2 patch", [](Map& m) { m.patches.push_back({1, 1, 3, 3, 2, 255, 0, 255, 255, 255}); },
       {158, 108, 56, 12 * 8 + 2}},
      {"plain patch", [](Map& m) { m.patches.push_back({1, 1, 3, 3, 15, 255, 0, 1, 2, 3}); }, {1, 2, 3, 3}},
      // Box kind 0 takes palette entry 1 (brick here).
      {"box of kind 0", [](Map& m) { m.boxes.push_back({{1, 0, 1}, {3, 2, 3}, 0, {255, 255, 255}, 1}); },
       {210, 188, 136, 10 * 8}},
      {"box of kind 3", [](Map& m) { m.boxes.push_back({{1, 0, 1}, {3, 2, 3}, 3, {255, 255, 255}, 1}); },
       {200, 175, 124, 1 * 8}},
      {"light decoration", [](Map& m) { m.decor.push_back({{1, 0, 1}, {3, 2, 3}, 14, 250, 240, 200}); },
       {250, 240, 200, 208}},
      {"plain decoration", [](Map& m) { m.decor.push_back({{1, 0, 1}, {3, 2, 3}, 15, 9, 8, 7}); }, {9, 8, 7, 248}},
  };
  for (const Case& c : cases) {
    Map m = base;
    c.add(m);
    const std::vector<Col4> cols = ContentOf(m, 2, 2);
    ASSERT_FALSE(cols.empty()) << c.what;
    for (const Col4& k : cols) {
      EXPECT_EQ(k.r, c.want.r) << c.what;
      EXPECT_EQ(k.g, c.want.g) << c.what;
      EXPECT_EQ(k.b, c.want.b) << c.what;
      EXPECT_EQ(k.a, c.want.a) << c.what;
    }
  }
}

TEST_F(MapBake, PropBrightnessStaysInRangeAnywhere) {
  // Positions far out must not overflow the hash (the sanitizers watch this run).
  const float spots[][2] = {{0, 0},     {12.5f, -7},      {-300, 299},  {1e6f, -1e6f},
                            {-3e9f, 3e9f}, {3.4e38f, -3.4e38f}, {0.01f, 0.02f}, {59, 61}};
  std::set<float> seen;
  for (const auto& s : spots) {
    const float f = PropBrightness(s[0], s[1]);
    EXPECT_GE(f, 0.9f) << s[0];
    EXPECT_LE(f, 1.1f) << s[0];
    EXPECT_EQ(f, PropBrightness(s[0], s[1]));
    seen.insert(f);
  }
  EXPECT_GT(seen.size(), 4u);
  // Baked prop colours carry the factor; glowing parts keep theirs.
  Map m;
  const int lamp = ModelIndex("lamp_flood");
  ASSERT_GE(lamp, 0);
  m.props.push_back({lamp, {2, 0, 2}, 0, 1});
  const float f = PropBrightness(2, 2);
  const ModelData* md = GetModel(lamp);
  const std::vector<Col4> cols = ContentOf(m, 2, 2);
  ASSERT_EQ(cols.size(), md->verts.size());
  for (size_t i = 0; i < cols.size(); i++) {
    const MatColour mc = MatCol(md->verts[i].mat, false);
    const bool glows = (mc.a >> 3) >= 26;
    EXPECT_EQ(cols[i].r, glows ? mc.r : static_cast<uint8_t>(std::fmin(255.0f, mc.r * f))) << i;
    EXPECT_EQ(cols[i].a, mc.a) << i;
  }
}

TEST_F(MapBake, DrawDistanceAndSignature) {
  const struct {
    float fog, far;
  } fogs[] = {{1.0f, 2.8f / 0.0085f}, {0.55f, 2.8f / (0.55f * 0.0085f)}, {0.05f, 900}, {0.02f, 900}, {0, 900},
              {3, 2.8f / (3 * 0.0085f)}};
  for (const auto& f : fogs) EXPECT_NEAR(MapFarDistance(f.fog), f.far, 0.01f) << f.fog;

  Map m;
  EXPECT_EQ(MapSignature(m), 0u);
  m.props.push_back({});
  EXPECT_EQ(MapSignature(m), 17u);
  m.boxes.push_back({});
  m.decor.push_back({});
  m.patches.push_back({});
  EXPECT_EQ(MapSignature(m), 17u + 31u + 1u + 7u);
}

// ---- On a GL context -------------------------------------------------------------------

class MapBakeGL : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    ASSERT_TRUE(InitWindow(320, 180, "mapbake test"));
    LoadAllModels("/nonexistent-models-folder");
    RenderInit(1, false);
  }
  static void TearDownTestSuite() {
    RenderShutdown();
    CloseWindow();
  }
};

TEST_F(MapBakeGL, OneBakePerMapChangeWithItsLine) {
  ASSERT_TRUE(GfxReady());
  Map dust, ada;
  dust.Build(0);
  ada.Build(8);
  Map dustMore = dust;
  dustMore.props.push_back({ModelIndex("rock_a"), {5, 0, 5}, 0, 1});
  const int before = GfxMapInfo().bakes;
  testing::internal::CaptureStdout();
  GfxBakeMap(dust);
  GfxBakeMap(dust);
  GfxBakeMap(ada);
  GfxBakeMap(ada);
  GfxBakeMap(dustMore);
  GfxBakeMap(dustMore);
  GfxBakeMap(dust);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(GfxMapInfo().bakes - before, 4);
  std::istringstream in(out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 4u) << out;
  const int dustTris = Triangles(BakeMapChunks(dust));
  EXPECT_EQ(lines[0], "[gfx] harita 0: 100 parca, ~" + std::to_string(dustTris) + " ucgen");
  EXPECT_EQ(lines[1].rfind("[gfx] harita 8: 152 parca, ~", 0), 0u) << lines[1];
  EXPECT_EQ(GfxMapInfo().chunks, 100);
  EXPECT_EQ(GfxMapInfo().triangles, dustTris);
}

TEST_F(MapBakeGL, DrawDistanceOfThreeMaps) {
  for (int id : {0, 7, 8}) {
    Map m;
    m.Build(id);
    testing::internal::CaptureStdout();
    GfxBakeMap(m);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(GfxFarDistance(), MapFarDistance(m.fogDen)) << m.key;
  }
  Map dust;
  dust.Build(0);
  EXPECT_NEAR(MapFarDistance(dust.fogDen), 329.41f, 0.01f);
}

TEST_F(MapBakeGL, CullingKeepsWhatTheCameraCanSee) {
  static World world;
  world.map.Build(4);
  testing::internal::CaptureStdout();
  Camera3D cam;
  cam.position = {0, 1.7f, 0};
  cam.target = {0, 1.7f, -10};
  cam.fovy = 60;
  int drawn[2];
  for (int cull = 1; cull >= 0; cull--) {
    GfxSetCulling(cull != 0);
    BeginDrawing();
    DrawMapView(world, cam, 1, nullptr);
    EndDrawing();
    drawn[cull] = GfxMapInfo().drawnChunks;
  }
  GfxSetCulling(true);
  testing::internal::GetCapturedStdout();
  // Looking north from the middle leaves out everything behind and beside the camera.
  EXPECT_EQ(drawn[0], GfxMapInfo().chunks);
  EXPECT_GT(drawn[1], 10);
  EXPECT_LT(drawn[1], drawn[0] * 2 / 3);
}

}  // namespace
