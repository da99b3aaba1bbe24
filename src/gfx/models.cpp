// Kestrune models: material table, model text parser, pack walker and loaders.
#include "gfx/models.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/modelpack.h"
#include "platform/files.h"

// Each row gives a name, an RGB colour, a surface pattern number and a gloss. A row's position is
// the material id that MatIdByName returns and MVert::mat stores, so reordering rows changes every
// model's materials. Row 21 is "metal", which must stay in step with kMatMetal = 21. Only metal
// (0.55), brass (0.7), glass and water (0.9) reach the 0.45 gloss that header describes as shiny.
const MatDef kMats[kMatCount] = {
    {"ground", 200, 175, 124, 1, 0.0f},     {"wall", 210, 188, 136, 2, 0.0f},
    {"crate", 158, 108, 56, 3, 0.0f},       {"platform", 142, 136, 124, 4, 0.0f},
    {"bark", 92, 66, 42, 5, 0.0f},          {"leaf", 62, 112, 52, 6, 0.0f},
    {"leaf2", 88, 134, 58, 6, 0.0f},        {"pine", 38, 84, 60, 6, 0.0f},
    {"dead", 112, 98, 82, 5, 0.0f},         {"stone", 128, 124, 118, 7, 0.05f},
    {"stone2", 152, 142, 126, 7, 0.05f},    {"sand", 208, 182, 130, 8, 0.0f},
    {"concrete", 152, 152, 148, 9, 0.02f},  {"brick", 152, 86, 66, 10, 0.02f},
    {"plaster", 216, 202, 172, 11, 0.02f},  {"plaster2", 182, 196, 202, 11, 0.02f},
    {"roofred", 150, 60, 44, 12, 0.1f},     {"roofgray", 92, 98, 106, 13, 0.3f},
    {"wood", 152, 110, 66, 14, 0.05f},      {"wood2", 112, 80, 48, 14, 0.05f},
    {"planks", 172, 132, 84, 15, 0.05f},    {"metal", 128, 134, 146, 16, 0.55f},
    {"dark", 58, 60, 68, 16, 0.35f},        {"black", 24, 24, 28, 0, 0.2f},
    {"rust", 132, 70, 42, 17, 0.1f},        {"glass", 96, 160, 214, 18, 0.9f},
    {"brass", 196, 156, 74, 16, 0.7f},      {"red", 200, 40, 34, 19, 0.4f},
    {"white", 232, 232, 232, 19, 0.4f},     {"yellow", 224, 184, 44, 19, 0.4f},
    {"greenmil", 74, 88, 56, 19, 0.2f},     {"tanmil", 164, 142, 102, 19, 0.2f},
    {"blue", 50, 90, 170, 19, 0.4f},        {"asphalt", 60, 62, 66, 20, 0.0f},
    {"grass", 86, 130, 60, 21, 0.0f},       {"snow", 232, 238, 244, 22, 0.1f},
    {"water", 50, 110, 160, 23, 0.9f},      {"tire", 28, 28, 30, 24, 0.05f},
    {"fabric", 150, 140, 110, 25, 0.0f},    {"orange", 226, 120, 30, 19, 0.4f},
    {"lightgray", 190, 192, 196, 19, 0.4f},
};

// The loaders only append to this vector. Models stay at the position they were appended at, and
// the scene re-resolves its cached ids whenever the count changes.
std::vector<ModelData> g_models;

namespace {

// Names in usemtl, #meta and #pt are cut to this many characters.
constexpr size_t kMaxName = 39;

// Number readers over one line. Each skips blanks, reads one number and advances; a
// missing or non-finite number is "not read". The line buffer ends at its own zero
// byte, so a number is never taken from the following line.
bool ReadFloat(const char*& p, float& v) {
  // strtof skips leading blanks itself. When nothing parses, end equals p and p is left where it
  // was. An overflowing value such as "1e50" becomes infinity, and that and "nan" are both refused
  // by the isfinite test.
  char* end = nullptr;
  float f = std::strtof(p, &end);
  if (end == p || !std::isfinite(f)) return false;
  p = end;
  v = f;
  return true;
}

bool ReadInt(const char*& p, int& v) {
  char* end = nullptr;
  // errno is cleared first so that an ERANGE left over from an earlier call is not taken as this
  // number's overflow.
  errno = 0;
  long n = std::strtol(p, &end, 10);
  if (end == p) return false;
  p = end;
  // Out-of-range numbers saturate instead of wrapping.
  if (errno == ERANGE || n > INT_MAX) n = n < 0 ? INT_MIN : INT_MAX;
  // With a 64-bit long, "-3000000000" fits in long without setting ERANGE, so this clamp is what
  // brings it to INT_MIN.
  if (n < INT_MIN) n = INT_MIN;
  v = static_cast<int>(n);
  return true;
}

// Reads one blank-separated word of at most kMaxName characters (longer words are cut).
bool ReadName(const char*& p, std::string& name) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\v' || *p == '\f') p++;
  // The scan also stops at the line's zero byte. A newline never appears here because
  // ParseModelText splits lines on it beforehand.
  const char* start = p;
  while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\v' && *p != '\f') p++;
  if (p == start) return false;
  // A 50-character word keeps only its first 39 characters. p still moves past the whole word.
  name.assign(start, std::min(static_cast<size_t>(p - start), kMaxName));
  return true;
}

// strncmp compares at most strlen(prefix) characters. A shorter s differs at its terminator, so it
// does not match.
bool StartsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Holds the state that carries from line to line. The current material and magazine flag apply to
// every following face until a usemtl or g line changes them, and faces before any usemtl get
// metal.
struct ParseState {
  std::vector<Vec3> pos;  // vertex positions in file order (vertex n is pos[n - 1])
  uint8_t mat = kMatMetal;
  uint8_t mag = 0;
};

// Each recognised line either takes effect whole or is dropped: every early return comes before
// any push. Other lines, such as "vn", "vt" or "o", match no prefix and are ignored. Only leading
// spaces are skipped, so a line indented with a tab matches nothing.
void ParseLine(const char* line, ParseState& st, ModelData& out) {
  while (*line == ' ') line++;
  const char* p = nullptr;
  if (StartsWith(line, "v ")) {
    p = line + 2;
    Vec3 v;
    if (!ReadFloat(p, v.x) || !ReadFloat(p, v.y) || !ReadFloat(p, v.z)) return;
    st.pos.push_back(v);
    // The bounds grow with every parsed vertex line, whether or not a face uses it. The ±1e9
    // starting values mean the first vertex sets both the minimum and the maximum.
    out.mins = {std::min(out.mins.x, v.x), std::min(out.mins.y, v.y), std::min(out.mins.z, v.z)};
    out.maxs = {std::max(out.maxs.x, v.x), std::max(out.maxs.y, v.y), std::max(out.maxs.z, v.z)};
  } else if (StartsWith(line, "f ")) {
    // Only plain "f a b c": texture or normal references make the line invalid.
    if (std::strchr(line, '/')) return;
    p = line + 2;
    int idx[3];
    // All three indices are checked before any corner is appended, so a bad third index leaves no
    // partial triangle. For example, with 4 vertices read, "f 1 2 5" adds nothing. Indices are
    // 1-based, and negative ones are refused. Only the first three numbers are read.
    for (int& i : idx) {
      if (!ReadInt(p, i)) return;
      // A face may only use vertices read before it.
      if (i < 1 || static_cast<size_t>(i) > st.pos.size()) return;
    }
    for (int i : idx) {
      const Vec3& v = st.pos[static_cast<size_t>(i) - 1];
      MVert mv;
      mv.x = v.x;
      mv.y = v.y;
      mv.z = v.z;
      mv.mat = st.mat;
      mv.mag = st.mag;
      out.verts.push_back(mv);
    }
  } else if (StartsWith(line, "usemtl ")) {
    p = line + 7;
    std::string name;
    // The name is cut to 39 characters before the lookup. An unknown name selects metal, and the
    // uint8_t cast holds every id MatIdByName returns (at most 243).
    if (ReadName(p, name)) st.mat = static_cast<uint8_t>(MatIdByName(name.c_str()));
  } else if (StartsWith(line, "g ")) {
    p = line + 2;
    std::string name;
    // A group whose name begins with "mag" marks the following faces as magazine. Any other group
    // name clears the flag, and a bare "g" leaves it unchanged.
    if (ReadName(p, name)) st.mag = StartsWith(name.c_str(), "mag") ? 1 : 0;
  } else if (StartsWith(line, "#meta ")) {
    p = line + 6;
    std::string name;
    float v = 0;
    // A meta line needs both a name and a number. Duplicate names are all kept in file order; the
    // scene's ModelMeta returns the first one.
    if (ReadName(p, name) && ReadFloat(p, v)) out.meta.emplace_back(name, v);
  } else if (StartsWith(line, "#pt ")) {
    p = line + 4;
    std::string name;
    Vec3 v;
    if (ReadName(p, name) && ReadFloat(p, v.x) && ReadFloat(p, v.y) && ReadFloat(p, v.z))
      out.points.emplace_back(name, v);
  } else if (StartsWith(line, "#box ")) {
    p = line + 5;
    // All six corner values are required. The corners are stored exactly as written, without being
    // put in ascending order.
    float c[6];
    for (float& f : c) {
      if (!ReadFloat(p, f)) return;
    }
    MBox b;
    b.x0 = c[0];
    b.y0 = c[1];
    b.z0 = c[2];
    b.x1 = c[3];
    b.y1 = c[4];
    b.z1 = c[5];
    int flag = 0;
    // The optional seventh number keeps only its low 8 bits: 257 gives 1 and -1 gives 255. Without
    // it the flag stays 0.
    if (ReadInt(p, flag)) b.flag = static_cast<uint8_t>(static_cast<unsigned>(flag) & 0xFFu);
    out.boxes.push_back(b);
  }
}

}  // namespace

bool ParseModelText(const char* text, ModelData& out) {
  // Resetting first means a failed parse never leaves data from an earlier model in out.
  out = ModelData();
  if (!text) return false;
  ParseState st;
  std::string line;
  const char* p = text;
  while (*p) {
    const char* eol = std::strchr(p, '\n');
    size_t len = eol ? static_cast<size_t>(eol - p) : std::strlen(p);
    // Each line is parsed from its own zero-terminated copy.
    line.assign(p, len);
    ParseLine(line.c_str(), st, out);
    // The last line may lack a newline. A text ending in "\n" leaves p at the zero byte, and the
    // loop then ends.
    if (!eol) break;
    p = eol + 1;
  }
  // Boxes, points and meta from a text without any triangle are discarded along with the rest.
  if (out.verts.empty()) {
    out = ModelData();
    return false;
  }
  out.valid = true;
  return true;
}

bool LoadModelFile(const char* path, ModelData& out) {
  FILE* f = FileOpen(path, "rb");
  if (!f) return false;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // A failed ftell (-1), an empty file or one over kMaxModelFile (64 MiB) is refused before
  // anything is allocated.
  if (size <= 0 || size > kMaxModelFile || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return false;
  }
  // The extra zeroed byte terminates the text for ParseModelText. A zero byte inside the file ends
  // the text early.
  std::vector<char> buf(static_cast<size_t>(size) + 1, 0);
  size_t got = std::fread(buf.data(), 1, static_cast<size_t>(size), f);
  std::fclose(f);
  if (got != static_cast<size_t>(size)) return false;
  return ParseModelText(buf.data(), out);
}

int LoadModelPack(const uint8_t* data, size_t size) {
  if (!data || size < 8 || std::memcmp(data, "KRMD", 4) != 0) return 0;
  // The count is read little-endian, and the header is not counted against it.
  uint32_t count = static_cast<uint32_t>(data[4]) | static_cast<uint32_t>(data[5]) << 8 |
                   static_cast<uint32_t>(data[6]) << 16 | static_cast<uint32_t>(data[7]) << 24;
  size_t at = 8;
  int added = 0;
  std::vector<char> text;
  // Every entry is at least 6 bytes long, so the walk ends with the bytes even when the
  // count is huge.
  for (uint32_t i = 0; i < count; i++) {
    // `at` never passes `size`, because every advance is checked first, so `size - at` cannot
    // wrap.
    if (size - at < 2) break;
    size_t nameLen = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    // nameLen is at most 65535, so nameLen + 4 cannot overflow. This one check covers both the
    // name and the 4-byte text length.
    if (size - at < nameLen + 4) break;
    std::string name(reinterpret_cast<const char*>(data + at), nameLen);
    at += nameLen;
    uint32_t raw = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                   static_cast<uint32_t>(data[at + 2]) << 16 |
                   static_cast<uint32_t>(data[at + 3]) << 24;
    at += 4;
    // The text length is signed: a negative one, or one past the end, ends the walk.
    int32_t textLen = static_cast<int32_t>(raw);
    if (textLen < 0 || static_cast<size_t>(textLen) > size - at) break;
    // Pack texts are not zero-terminated, so each one is copied into a buffer one byte longer that
    // ends in zero.
    text.assign(static_cast<size_t>(textLen) + 1, 0);
    std::memcpy(text.data(), data + at, static_cast<size_t>(textLen));
    at += static_cast<size_t>(textLen);
    ModelData m;
    // A text without triangles skips only this entry, while damaged lengths end the whole walk.
    // Example: name "a" with text length 0 takes 7 bytes and is skipped.
    if (!ParseModelText(text.data(), m)) continue;
    m.name = name;
    // Duplicate names are all appended, and ModelIndex then finds the earliest one.
    g_models.push_back(std::move(m));
    added++;
  }
  return added;
}

int LoadAllModels(const char* folder) {
  // Only the first call loads, so a different folder passed later is ignored.
  if (!g_models.empty()) return ModelCount();
  if (!folder) folder = ".";
  char path[256];
  int n = std::snprintf(path, sizeof path, "%s/index.txt", folder);
  // A path that does not fit is not opened (a cut path could name another file).
  FILE* index = (n > 0 && n < static_cast<int>(sizeof path)) ? FileOpen(path, "rb") : nullptr;
  if (index) {
    std::string line;
    bool more = true;
    while (more) {
      line.clear();
      int c = 0;
      // Only the first 128 characters are kept: enough to tell an overlong line.
      while ((c = std::fgetc(index)) != EOF && c != '\n') {
        // Up to 128 characters are kept, one more than a valid name, so that the length test below
        // can tell an overlong line.
        if (line.size() <= 127) line += static_cast<char>(c);
      }
      more = c != EOF;
      // find returns npos when there is no '\r' or zero byte, and the min then keeps the full
      // length. For example, "gun_00\r" becomes "gun_00".
      line.resize(std::min({line.size(), line.find('\r'), line.find('\0')}));
      // Names longer than 127 characters are skipped whole.
      if (line.empty() || line[0] == '#' || line.size() > 127) continue;
      char file[256];
      n = std::snprintf(file, sizeof file, "%s/%s.obj", folder, line.c_str());
      if (n <= 0 || n >= static_cast<int>(sizeof file)) continue;
      ModelData m;
      // A file that fails to load is skipped, so the models after it take lower positions.
      if (!LoadModelFile(file, m)) continue;
      m.name = line;
      g_models.push_back(std::move(m));
    }
    std::fclose(index);
    // When index.txt opens, the linked pack is not read, even if no model loads.
    return ModelCount();
  }
  LoadModelPack(g_pak_start, static_cast<size_t>(g_pak_end - g_pak_start));
  return ModelCount();
}

int ModelCount() { return static_cast<int>(g_models.size()); }

// The pointer aims into g_models and is invalidated when a later load grows the vector.
const ModelData* GetModel(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_models.size()) return nullptr;
  return &g_models[static_cast<size_t>(index)];
}

int ModelIndex(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_models.size(); i++) {
    // Exact, case-sensitive comparison; the first match wins.
    if (g_models[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

const ModelData* GetModelByName(const char* name) { return GetModel(ModelIndex(name)); }

int MatIdByName(const char* name) {
  if (!name) return kMatMetal;
  // Table names are checked first, then glow, team, team2, flesh and paint, which map to 200..204
  // in that order.
  for (int i = 0; i < kMatCount; i++) {
    if (std::strcmp(kMats[i].name, name) == 0) return i;
  }
  static const char* const kSpecial[] = {"glow", "team", "team2", "flesh", "paint"};
  for (int i = 0; i < 5; i++) {
    if (std::strcmp(kSpecial[i], name) == 0) return kMatGlow + i;
  }
  // name[4] is readable because the prefix check guarantees four characters. Only that fifth
  // character is tested: "skin2" gives 242, while "skin" alone or "skin7" gives metal.
  if (StartsWith(name, "skin") && name[4] >= '0' && name[4] <= '3') return kMatSkin0 + (name[4] - '0');
  return kMatMetal;
}

MBox RotateBox(const MBox& box, int quarterTurns, float scale) {
  // The double modulo maps negative turns into 0..3. For example, -1 gives ((-1 % 4) + 4) % 4 = 3.
  int q = ((quarterTurns % 4) + 4) % 4;
  float xs[2] = {box.x0, box.x1}, zs[2] = {box.z0, box.z1};
  float rx[2], rz[2];
  for (int i = 0; i < 2; i++) {
    float x = xs[i], z = zs[i];
    switch (q) {
      case 0: rx[i] = x; rz[i] = z; break;
      // Example with q = 1: a box with x in 0..2 and z in 1..3 gives rx {1, 3} and rz {0, -2}, so
      // x becomes 1..3 and z becomes -2..0.
      case 1: rx[i] = z; rz[i] = -x; break;
      case 2: rx[i] = -x; rz[i] = -z; break;
      default: rx[i] = -z; rz[i] = x; break;
    }
  }
  MBox r;
  r.x0 = std::min(rx[0], rx[1]) * scale;
  r.x1 = std::max(rx[0], rx[1]) * scale;
  r.z0 = std::min(rz[0], rz[1]) * scale;
  r.z1 = std::max(rz[0], rz[1]) * scale;
  // Y is unaffected by a turn about Y and is only scaled.
  r.y0 = box.y0 * scale;
  r.y1 = box.y1 * scale;
  r.flag = box.flag;
  return r;
}
