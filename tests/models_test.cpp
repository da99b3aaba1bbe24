// Tests of the model text parser, the pack walker, the loaders, RotateBox and the pack
// contents against the catalogue.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"

#include "gfx/modelcheck.h"
#include "gfx/modelpack.h"
#include "gfx/models.h"

namespace {

// Three vertices and no face; each test adds an "f" line to get a one-triangle model, or leaves it
// off to get none.
const char* kTri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// The parsed vertex list holds three entries per kept triangle, so dividing by three gives the
// triangle count; two faces give six entries and 2.
int Triangles(const ModelData& m) { return static_cast<int>(m.verts.size() / 3); }

// ---- Parser ------------------------------------------------------------------------

TEST(ParseModelText, FaceRules) {
  struct Case {
    const char* what;
    std::string text;
    int triangles;
  };
  // With eight vertices, the bad-index rows fail on the index itself and not on a short vertex
  // list; "f 1 2 9" is just one past the eighth.
  const std::string eight = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nv 1 1 0\nv 1 0 1\nv 0 1 1\nv 1 1 1\n";
  const Case cases[] = {
      {"plain face", std::string(kTri) + "f 1 2 3\n", 1},
      {"extra numbers after the third are ignored", std::string(kTri) + "f 1 2 3 4\n", 1},
      {"zero index", eight + "f 0 1 2\n", 0},
      {"index past the vertices read", eight + "f 1 2 9\n", 0},
      {"negative index", eight + "f -1 2 3\n", 0},
      {"slashed face", eight + "f 1/1 2/2 3/3\n", 0},
      {"slash after the third number", eight + "f 1 2 3/3\n", 0},
      {"face before its vertices", "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 0 1 0\n", 0},
      {"face with two numbers", std::string(kTri) + "f 1 2\n", 0},
      {"huge index", std::string(kTri) + "f 1 2 99999999999999999999\n", 0},
      {"leading blanks", std::string("   v 0 0 0\n  v 1 0 0\n v 0 1 0\n   f 1 2 3\n"), 1},
      {"tab is not a leading blank", std::string(kTri) + "\tf 1 2 3\n", 0},
      {"crlf lines", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", 1},
      {"no final newline", std::string(kTri) + "f 1 2 3", 1},
      {"ignored lines", std::string(kTri) + "vn 0 1 0\nvt 0 0\no x\ns 1\n# f 1 2 3\n\nf 3 2 1\n", 1},
  };
  for (const Case& c : cases) {
    ModelData m;
    bool ok = ParseModelText(c.text.c_str(), m);
    EXPECT_EQ(Triangles(m), c.triangles) << c.what;
    // A parse must report success exactly when it kept at least one triangle, and the model's
    // valid flag must agree with that result.
    EXPECT_EQ(ok, c.triangles > 0) << c.what;
    EXPECT_EQ(m.valid, c.triangles > 0) << c.what;
  }
}

TEST(ParseModelText, NumbersNeverComeFromTheNextLine) {
  // The first vertex line has two numbers; the 3 on the next line is not its z, and the
  // face line's missing third index is not taken from the following line either.
  ModelData m;
  // Trace: "v 5 5" has only two numbers and is dropped. The lone "3" is ignored. The next three v
  // lines become indices 1..3. "f 1 2" is dropped, and "f 1 2 3" is kept. verts[0].x is therefore
  // 0, which proves the short line took no index.
  ASSERT_TRUE(ParseModelText("v 5 5\n3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n3\nf 1 2 3\n", m));
  ASSERT_EQ(Triangles(m), 1);
  EXPECT_EQ(m.verts[0].x, 0);
  EXPECT_EQ(m.verts[1].x, 1);
  EXPECT_EQ(m.maxs.x, 1);  // the dropped vertex does not widen the bounds
  // Same for #meta, #pt and #box.
  ASSERT_TRUE(ParseModelText((std::string(kTri) + "f 1 2 3\n#meta a\n1\n#pt p 1 2\n3\n#box 0 0 0 1 1\n1\n").c_str(), m));
  EXPECT_TRUE(m.meta.empty());
  EXPECT_TRUE(m.points.empty());
  EXPECT_TRUE(m.boxes.empty());
}

TEST(ParseModelText, BoundsCoverEveryVertexLine) {
  ModelData m;
  // The vertex -4 7 2.5 is read after the face and is used by no triangle, yet it still sets
  // mins.x, maxs.y and maxs.z.
  ASSERT_TRUE(ParseModelText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv -4 7 2.5\nv 1 2\nv nan 0 0\nv inf 0 0\n", m));
  EXPECT_EQ(m.mins.x, -4);
  EXPECT_EQ(m.maxs.y, 7);
  EXPECT_EQ(m.maxs.z, 2.5f);
  EXPECT_EQ(m.mins.z, 0);
}

TEST(ParseModelText, NoTriangleLeavesAnEmptyModel) {
  ModelData m;
  m.name = "old";
  m.meta.emplace_back("k", 1.0f);
  // No face is kept, so the parse fails. It must also clear the name and meta set before the call
  // and the box read from this text, even though three vertices were read.
  EXPECT_FALSE(ParseModelText("v 0 0 0\nv 1 0 0\nv 0 1 0\n#meta a 1\n#box 0 0 0 1 1 1\n", m));
  EXPECT_TRUE(m.name.empty());
  EXPECT_TRUE(m.meta.empty());
  EXPECT_TRUE(m.boxes.empty());
  EXPECT_FALSE(m.valid);
  // The bounds go back to the inverted pair (mins 1e9, maxs -1e9) even though vertex lines were
  // read.
  EXPECT_EQ(m.mins.x, 1e9f);
  EXPECT_EQ(m.maxs.x, -1e9f);
  EXPECT_FALSE(ParseModelText("", m));
  // A successful parse also starts from a clean model.
  m.name = "old";
  ASSERT_TRUE(ParseModelText((std::string(kTri) + "f 1 2 3\n").c_str(), m));
  EXPECT_TRUE(m.name.empty());
}

TEST(ParseModelText, MaterialsAndMagazineGroups) {
  // usemtl sets the material of later faces and g sets the magazine flag. The trace of expected
  // values follows in the two arrays below.
  std::string text = std::string(kTri) +
                     "f 1 2 3\n"               // metal, no group
                     "usemtl glass\ng magazine\nf 1 2 3\n"
                     "usemtl skin7\ng ma\nf 1 2 3\n"
                     "usemtl skin2x\ng mag\nf 1 2 3\n"
                     "usemtl nosuch\ng body\nf 1 2 3\n"
                     "usemtl team2\ng\nf 1 2 3\n";  // a bare g keeps the flag
  ModelData m;
  ASSERT_TRUE(ParseModelText(text.c_str(), m));
  ASSERT_EQ(Triangles(m), 6);
  // "glass" is entry 25 of kMats. "skin2x" reads as skin2. "skin7" and "nosuch" both fall back to
  // metal.
  const int mats[6] = {kMatMetal, 25, kMatMetal, kMatSkin0 + 2, kMatMetal, kMatTeam2};
  // Only the groups "magazine" and "mag" set the flag; "ma" and "body" clear it, and the bare g
  // after "body" keeps it cleared.
  const int mags[6] = {0, 1, 0, 1, 0, 0};
  for (int t = 0; t < 6; t++) {
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(m.verts[t * 3 + k].mat, mats[t]) << "triangle " << t;
      EXPECT_EQ(m.verts[t * 3 + k].mag, mags[t]) << "triangle " << t;
    }
  }
}

TEST(ParseModelText, MetaPointsAndBoxes) {
  // #meta needs a name and a value, and extra words after the value are ignored. #pt needs a name
  // and three numbers. #box needs six numbers, with an optional seventh taken as the flag.
  std::string text = std::string(kTri) +
                     "f 1 2 3\n"
                     "#meta grip_y -0.1\n#meta nothing\n#meta hands 2 extra\n"
                     "#pt seat0 1 2 3\n#pt bad 1 2\n"
                     "#box 0 0 0 1 1\n"          // five numbers: ignored
                     "#box 0 0 0 1 2 3\n"        // six: flag 0
                     "#box -1 -2 -3 4 5 6 257\n"  // flag is the low byte
                     "#box 0 0 0 1 1 1 -1\n"
                     "#meta " + std::string(45, 'k') + " 7\n";
  ModelData m;
  ASSERT_TRUE(ParseModelText(text.c_str(), m));
  ASSERT_EQ(m.meta.size(), 3u);
  EXPECT_EQ(m.meta[0].first, "grip_y");
  EXPECT_FLOAT_EQ(m.meta[0].second, -0.1f);
  EXPECT_EQ(m.meta[1].first, "hands");
  EXPECT_EQ(m.meta[2].first, std::string(39, 'k'));  // names are cut at 39 characters
  EXPECT_EQ(m.meta[2].second, 7);
  ASSERT_EQ(m.points.size(), 1u);
  EXPECT_EQ(m.points[0].first, "seat0");
  EXPECT_EQ(m.points[0].second.z, 3);
  ASSERT_EQ(m.boxes.size(), 3u);
  // The six-number box defaults its flag to 0. Its sixth number, 3, becomes z1.
  EXPECT_EQ(m.boxes[0].flag, 0);
  EXPECT_EQ(m.boxes[0].z1, 3);
  // The flag keeps only the low byte: 257 becomes 1, and -1 becomes 255 below.
  EXPECT_EQ(m.boxes[1].flag, 1);
  EXPECT_EQ(m.boxes[1].x0, -1);
  EXPECT_EQ(m.boxes[1].y1, 5);
  EXPECT_EQ(m.boxes[2].flag, 255);
}

TEST(MatIdByName, Table) {
  struct Case {
    const char* name;
    int id;
  };
  // Ids 240 + n cover skin0 to skin3, and "skin2x" is read by its prefix. skin4 and up, bare
  // "skin", "Metal", the empty name and unknown names all give 21, the id "metal" has.
  const Case cases[] = {{"ground", 0},       {"metal", 21},  {"lightgray", 40}, {"glow", 200},
                        {"team", 201},       {"team2", 202}, {"flesh", 203},    {"paint", 204},
                        {"skin0", 240},      {"skin3", 243}, {"skin2x", 242},   {"skin4", 21},
                        {"skin7", 21},       {"skin", 21},   {"Metal", 21},     {"", 21},
                        {"nosuchmaterial", 21}};
  for (const Case& c : cases) EXPECT_EQ(MatIdByName(c.name), c.id) << c.name;
  EXPECT_EQ(std::string(kMats[25].name), "glass");
  // Glass, at index 25, must have a gloss of at least 0.45, while entry 22 must stay below that
  // value.
  EXPECT_GE(kMats[25].gloss, 0.45f);
  EXPECT_LT(kMats[22].gloss, 0.45f);
}

TEST(RotateBox, QuarterTurns) {
  MBox b;
  b.x0 = 1;
  b.y0 = 0;
  b.z0 = 2;
  b.x1 = 3;
  b.y1 = 1;
  b.z1 = 4;
  b.flag = 9;
  struct Case {
    int turns;
    float x0, z0, x1, z1;
  };
  // Trace for one turn: x 1..3 and z 2..4 become x 2..4 and z -3..-1, i.e. (x, z) goes to (z, -x),
  // with each pair put back in min-max order. Turns are taken mod 4 both ways: 5 acts as 1, -1 as
  // 3 and -6 as 2.
  const Case cases[] = {{0, 1, 2, 3, 4},    {1, 2, -3, 4, -1},  {2, -3, -4, -1, -2}, {3, -4, 1, -2, 3},
                        {4, 1, 2, 3, 4},    {5, 2, -3, 4, -1},  {-1, -4, 1, -2, 3},  {-6, -3, -4, -1, -2}};
  for (const Case& c : cases) {
    MBox r = RotateBox(b, c.turns, 1);
    EXPECT_EQ(r.x0, c.x0) << c.turns;
    EXPECT_EQ(r.z0, c.z0) << c.turns;
    EXPECT_EQ(r.x1, c.x1) << c.turns;
    EXPECT_EQ(r.z1, c.z1) << c.turns;
    EXPECT_EQ(r.y0, 0) << c.turns;
    EXPECT_EQ(r.y1, 1) << c.turns;
    EXPECT_EQ(r.flag, 9) << c.turns;
  }
  // Scaling about the origin after the turn; the y pair keeps its order.
  b.y0 = 2;
  b.y1 = -1;
  // Turn, then scale by 2: x 2..4 becomes 4..8 and z -3..-1 becomes -6..-2. The y pair 2, -1 is
  // only scaled to 4, -2, so it is not reordered the way x and z are.
  MBox r = RotateBox(b, 1, 2);
  EXPECT_EQ(r.x0, 4);
  EXPECT_EQ(r.x1, 8);
  EXPECT_EQ(r.z0, -6);
  EXPECT_EQ(r.z1, -2);
  EXPECT_EQ(r.y0, 4);
  EXPECT_EQ(r.y1, -2);
}

// ---- Pack walker ---------------------------------------------------------------------

const std::string kGood = std::string(kTri) + "f 1 2 3\n";

// Little-endian, low byte first. Only the low 16 bits of v are written.
void PutU16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& b, uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

struct Entry {
  std::string name, text;
  // -1 is itself a tested length, so the "use the real size" marker is -2; the cast at the write
  // keeps the low 32 bits.
  int64_t textLen = -2;  // -2: the real length; anything else is written as given
};

// Layout: "KRMD", u32 count, then per entry a u16 name length, the name, a u32 text length and the
// text. count is passed apart from entries so a test can make it disagree. Entry "a" with kGood
// spans 2 + 1 + 4 + kGood.size() bytes after the 8-byte header, which is where the truncation rows
// cut.
std::string Pack(const std::vector<Entry>& entries, uint32_t count) {
  std::string b = "KRMD";
  PutU32(b, count);
  for (const Entry& e : entries) {
    PutU16(b, static_cast<uint32_t>(e.name.size()));
    b += e.name;
    PutU32(b, static_cast<uint32_t>(e.textLen == -2 ? static_cast<int64_t>(e.text.size()) : e.textLen));
    b += e.text;
  }
  return b;
}

class ModelsFixture : public ::testing::Test {
 protected:
  // g_models is global and filled by the loaders, so it is emptied before and after each test to
  // keep counts and names from leaking between tests.
  void SetUp() override { g_models.clear(); }
  void TearDown() override { g_models.clear(); }

  static std::vector<std::string> Names() {
    std::vector<std::string> n;
    for (const ModelData& m : g_models) n.push_back(m.name);
    return n;
  }
  static int Load(const std::string& pak) {
    // The string's bytes serve as the pack buffer; the return value is the number of models the
    // walk added.
    return LoadModelPack(reinterpret_cast<const uint8_t*>(pak.data()), pak.size());
  }
};

using PackWalk = ModelsFixture;

TEST_F(PackWalk, Table) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string pak;
    V names;
  };
  const std::string two = Pack({{"a", kGood}, {"b", kGood}}, 2);
  // Expected walk rules: it reads the lesser of the count and the entries actually present.
  // Entries without triangles are skipped and the walk goes on. A negative or overlong text
  // length, or a cut anywhere in the second entry, stops the walk but keeps the entries before it.
  // A wrong magic, or a header with no entries, loads nothing.
  const Case cases[] = {
      {"two entries", two, V{"a", "b"}},
      {"count below the entries", Pack({{"a", kGood}, {"b", kGood}}, 1), V{"a"}},
      {"count above the entries", Pack({{"a", kGood}, {"b", kGood}}, 5), V{"a", "b"}},
      {"huge count", Pack({{"a", kGood}}, 0xFFFFFFFFu), V{"a"}},
      {"entry without triangles is skipped", Pack({{"a", "v 0 0 0\n"}, {"b", kGood}}, 2), V{"b"}},
      {"empty text", Pack({{"a", ""}, {"b", kGood}}, 2), V{"b"}},
      {"empty name", Pack({{"", kGood}}, 1), V{""}},
      {"negative text length ends the walk", Pack({{"a", kGood}, {"b", kGood, -1}, {"c", kGood}}, 3), V{"a"}},
      {"most negative text length", Pack({{"a", kGood}, {"b", kGood, INT32_MIN}}, 2), V{"a"}},
      {"text past the end", Pack({{"a", kGood}, {"b", kGood, static_cast<int64_t>(kGood.size()) + 1}}, 2), V{"a"}},
      {"text length 0x7fffffff", Pack({{"a", kGood}, {"b", kGood, 0x7FFFFFFF}}, 2), V{"a"}},
      {"wrong magic", "KRMX" + two.substr(4), V{}},
      {"header only", "KRMD", V{}},
      {"empty", "", V{}},
      {"cut inside a name length", two.substr(0, 8 + 2 + 1 + 4 + kGood.size() + 1), V{"a"}},
      {"cut inside a name", two.substr(0, 8 + 2 + 1 + 4 + kGood.size() + 2), V{"a"}},
      {"cut inside a text length", two.substr(0, 8 + 2 + 1 + 4 + kGood.size() + 2 + 1 + 3), V{"a"}},
      {"cut inside a text", two.substr(0, two.size() - 1), V{"a"}},
  };
  for (const Case& c : cases) {
    // Cleared per case, since Load appends to whatever the list already holds.
    g_models.clear();
    int added = Load(c.pak);
    EXPECT_EQ(added, static_cast<int>(c.names.size())) << c.what;
    EXPECT_EQ(Names(), c.names) << c.what;
  }
}

TEST_F(PackWalk, LookupsByIndexAndName) {
  // Both entries named "a" are kept, at 0 and 2. Name lookups find the first. "b" carries two
  // faces.
  Load(Pack({{"a", kGood}, {"b", kGood + "f 3 2 1\n"}, {"a", kGood}}, 3));
  ASSERT_EQ(ModelCount(), 3);
  EXPECT_EQ(ModelIndex("b"), 1);
  EXPECT_EQ(ModelIndex("a"), 0);  // the first of equal names
  EXPECT_EQ(ModelIndex("c"), -1);
  EXPECT_EQ(ModelIndex(""), -1);
  EXPECT_EQ(GetModel(2)->name, "a");
  EXPECT_EQ(GetModel(3), nullptr);
  EXPECT_EQ(GetModel(-1), nullptr);
  EXPECT_EQ(Triangles(*GetModelByName("b")), 2);
  EXPECT_EQ(GetModelByName("c"), nullptr);
}

// ---- Loaders over a folder -----------------------------------------------------------

class Folder : public ModelsFixture {
 protected:
  void SetUp() override {
    ModelsFixture::SetUp();
    dir_ = TempDir("models");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    ModelsFixture::TearDown();
    // The error_code overload is used so that a failed removal of the scratch folder does not
    // throw in TearDown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string dir_;
};

TEST_F(Folder, LoadModelFile) {
  Write("good.obj", kGood);
  Write("empty.obj", "");
  Write("notri.obj", "v 0 0 0\n");
  ModelData m;
  EXPECT_TRUE(LoadModelFile((dir_ + "/good.obj").c_str(), m));
  EXPECT_EQ(Triangles(m), 1);
  EXPECT_FALSE(LoadModelFile((dir_ + "/empty.obj").c_str(), m));
  EXPECT_FALSE(LoadModelFile((dir_ + "/notri.obj").c_str(), m));
  EXPECT_FALSE(LoadModelFile((dir_ + "/missing.obj").c_str(), m));
  // Empty text, text without a face, a missing path and a directory must all be refused.
  EXPECT_FALSE(LoadModelFile(dir_.c_str(), m));  // a folder is not a model file
  // A file past the 64 MiB limit is refused before it is read (a sparse file: cheap).
  std::string big = dir_ + "/big.obj";
  Write("big.obj", kGood);
  // resize_file pads kGood with zero bytes. One byte over kMaxModelFile is refused, while the file
  // at exactly the limit still loads.
  std::filesystem::resize_file(big, kMaxModelFile + 1);
  EXPECT_FALSE(LoadModelFile(big.c_str(), m));
  std::filesystem::resize_file(big, kMaxModelFile);
  EXPECT_TRUE(LoadModelFile(big.c_str(), m));
}

TEST_F(Folder, IndexHidesThePackAndIsReadOnce) {
  Write("a.obj", kGood);
  Write("b.obj", kGood + "f 3 2 1\n");
  Write("bad.obj", "v 1 2 3\n");
  Write("t.obj", kGood);
  // Comments, blank lines, CRLF, a missing and a broken file, and an overlong line whose
  // tail ("t") must not be taken as a name of its own.
  const std::string longest(127, 'l');
  Write(longest + ".obj", kGood);
  // When index.txt is present, it alone lists what is loaded, in its order. CR and blank or "#"
  // lines are skipped, and "missing" and "bad" load nothing. "b" has no final newline. This leaves
  // a, the 127-character name and b: three models, and the pack's gun_00 is absent.
  Write("index.txt", "# models\r\na\r\n\nmissing\nbad\n" + std::string(127, 'x') + "t\n" + longest + "\nb");
  EXPECT_EQ(LoadAllModels(dir_.c_str()), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", longest, "b"}));
  EXPECT_EQ(GetModelByName("gun_00"), nullptr);
  // A second call reads nothing, whatever the folder holds now.
  Write("index.txt", "a\nb\nt\n");
  // After the first load, the call returns the count already held, even for a folder that does not
  // exist.
  EXPECT_EQ(LoadAllModels(dir_.c_str()), 3);
  EXPECT_EQ(LoadAllModels("/nonexistent"), 3);
  EXPECT_EQ(ModelCount(), 3);
}

TEST_F(Folder, EmptyIndexStillHidesThePack) {
  Write("index.txt", "");
  // An empty index still replaces the pack, so the count is 0 and not the pack's size.
  EXPECT_EQ(LoadAllModels(dir_.c_str()), 0);
}

TEST_F(Folder, WithoutIndexThePackIsRead) {
  int n = LoadAllModels(dir_.c_str());
  EXPECT_GT(n, 0);
  // Without index.txt, the linked pack is walked. GetModel(n) being null below shows exactly n
  // models were added.
  EXPECT_EQ(ModelIndex("gun_00"), 0);
  EXPECT_EQ(GetModel(n), nullptr);
}

// ---- The linked pack -----------------------------------------------------------------

TEST_F(PackWalk, LinkedPackMatchesTheCatalogue) {
  // g_pak_start..g_pak_end is the linked pack, which must at least hold the 8-byte magic and
  // count.
  ASSERT_GE(g_pak_end - g_pak_start, 8);
  int n = LoadAllModels("/nonexistent-models-folder");
  ASSERT_GT(n, 0);
  std::vector<std::string> fails = CheckModelCatalogue(g_models, false);
  // Each string returned is one fault, and each becomes its own test failure.
  for (const std::string& f : fails) ADD_FAILURE() << f;
  // Every entry of the pack parses, so the model numbering follows the pack.
  std::ifstream index(std::string(KES_SOURCE_DIR) + "/assets/models/index.txt");
  int listed = 0;
  std::string line;
  while (std::getline(index, line)) listed += !line.empty() && line[0] != '#';
  EXPECT_EQ(n, listed);
}

TEST_F(PackWalk, CatalogueCheckReportsFaults) {
  LoadAllModels("/nonexistent-models-folder");
  // The faults are made in a copy, so g_models itself stays as the pack loaded it.
  std::vector<ModelData> models = g_models;
  ASSERT_GE(models.size(), 20u);
  // A wrong number, a moved point, a missing magazine, a swapped order and a stranger.
  for (auto& kv : models[1].meta) {
    if (kv.first == "tip_z") kv.second = -0.5f;
  }
  int jeep = ModelIndex("jeep");
  ASSERT_GE(jeep, 0);
  models[static_cast<size_t>(jeep)].points[0].second.y += 1;
  for (MVert& v : models[2].verts) v.mag = 0;
  std::swap(models[3], models[4]);
  models.push_back(models[0]);
  models.back().name = "stranger";
  std::vector<std::string> fails = CheckModelCatalogue(models, false);
  // The lambda captures fails by reference, so after fails is reassigned it searches the new list.
  auto has = [&](const std::string& part) {
    for (const std::string& f : fails) {
      if (f.find(part) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("gun_01: #meta tip_z"));
  EXPECT_TRUE(has("jeep: #pt wheel_fl"));
  EXPECT_TRUE(has("gun_02: no magazine group"));
  EXPECT_TRUE(has("gun_03: out of catalogue order"));
  EXPECT_TRUE(has("stranger: not in the catalogue"));
  // A sound model is not reported; models left out are.
  EXPECT_FALSE(has("antenna"));
  // gun_00 and the antenna model are dropped, and the check is run again with true; this time the
  // expected reports are "missing" lines for both.
  models.erase(models.begin());
  for (size_t i = 0; i < models.size(); i++) {
    if (models[i].name == "antenna") models.erase(models.begin() + static_cast<long>(i));
  }
  fails = CheckModelCatalogue(models, true);
  EXPECT_TRUE(has("gun_00: missing"));
  EXPECT_TRUE(has("antenna: missing"));
}

// The committed model texts are the generator's output: running it again must give the
// same bytes (skipped when the generator was not built).
TEST(ModelGenerator, RegeneratesTheCommittedModels) {
  namespace fs = std::filesystem;
  const std::string gen = std::string(KES_BUILD_DIR) + "/modelgen" + kExeSuffix;
  if (!Exists(gen)) GTEST_SKIP() << "modelgen not built";
  const std::string out = TempDir("modelgen");
  ASSERT_FALSE(out.empty());
  // modelgen writes its output into out, and the child must exit with 0 before the files are
  // compared.
  Child c = StartChild({gen, out}, {}, out);
  ASSERT_EQ(WaitChild(c, 300), 0);
  // The same files with the same bytes, none missing and none extra.
  const fs::path committed = fs::path(KES_SOURCE_DIR) / "assets" / "models";
  int files = 0;
  // Each committed file must have a byte-equal twin in out.
  for (const auto& e : fs::directory_iterator(committed)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(ReadFile(e.path().string()), ReadFile(out + "/" + name))
        << name << ": run modelgen assets/models and commit the result";
    files++;
  }
  int made = 0;
  // The reverse check: each generated file must exist in the committed folder, and equal counts
  // rule out extras on either side.
  for (const auto& e : fs::directory_iterator(out)) {
    EXPECT_TRUE(fs::exists(committed / e.path().filename())) << e.path().filename();
    made++;
  }
  EXPECT_EQ(made, files);
  std::error_code ec;
  fs::remove_all(out, ec);
}

}  // namespace
