// Kestrune's four small arenas, built from plain boxes: Dust, Vaha, Buzul and Şehir.
#include <cstdint>

#include "map/builder.h"

namespace {

// This is team 1's starting yaw, a half turn from team 0's yaw of 0, so the two teams start facing
// opposite ways.
constexpr float kPi = 3.14159265358979f;

// Copies the sky, fog, light and palette values into m entry by entry. The display name comes from
// Map::Name(m.id), so m.id must already be set when this runs.
void SetLook(Map& m, const char* key, const uint8_t horizon[3], const uint8_t zenith[3], Vec3 fog,
             float fogDen, Vec3 sun, Vec3 amb, const uint8_t palette[4][3]) {
  m.key = key;
  m.name = Map::Name(m.id);
  for (int i = 0; i < 3; i++) {
    m.horizon[i] = horizon[i];
    m.zenith[i] = zenith[i];
  }
  m.fogCol = fog;
  m.fogDen = fogDen;
  m.sunCol = sun;
  m.amb = amb;
  for (int p = 0; p < 4; p++)
    for (int i = 0; i < 3; i++) m.palette[p][i] = palette[p][i];
}

// Eight starts per team: team 0 at the north end facing into the map, team 1 at the south.
void SmallSpawns(Map& m) {
  for (int i = 0; i < 8; i++) {
    // i % 4 picks the column and i / 4 the row, giving two rows of four. Team 0 stands at x = -7,
    // -2.3, 2.4 and 7.1 on z = 31 and 34.5. Team 1 stands at x = -5, -1.6, 1.8 and 5.2 on z = -36
    // and -32.5. Unlike LineSpawns, nothing is reserved.
    m.spawns[0].push_back({{-7 + 4.7f * static_cast<float>(i % 4), 0, 31 + 3.5f * static_cast<float>(i / 4)}, 0});
    m.spawns[1].push_back({{-5 + 3.4f * static_cast<float>(i % 4), 0, -36 + 3.5f * static_cast<float>(i / 4)}, kPi});
  }
}

// A box footprint with a height, style and optional tint.
struct Row {
  // The fields are stored x0, x1, z0, z1, but Builder::box takes x0, z0, x1, z1. Boxes does the
  // reordering, so the tables list both x bounds first.
  float x0, x1, z0, z1, h;
  uint8_t style;
  uint8_t r = 255, g = 255, b = 255;
};

void Boxes(Builder& b, const Row* rows, int n) {
  for (int i = 0; i < n; i++) {
    const Row& w = rows[i];
    b.box(w.x0, w.z0, w.x1, w.z1, w.h, w.style, w.r, w.g, w.b);
  }
}

// N is deduced from the array, so adding or removing a row cannot leave a stale count.
template <int N>
void Boxes(Builder& b, const Row (&rows)[N]) {
  Boxes(b, rows, N);
}

}  // namespace

// Sand-coloured three-lane arena.
void BuildDust(Map& m) {
  static const uint8_t hor[3] = {152, 186, 220}, zen[3] = {70, 118, 200};
  static const uint8_t pal[4][3] = {{200, 175, 124}, {210, 188, 136}, {158, 108, 56}, {142, 136, 124}};
  // The fog colour is the horizon colour scaled to 0..1: 152 / 255 = 0.596, 186 / 255 = 0.729 and
  // 220 / 255 = 0.863.
  SetLook(m, "dust", hor, zen, {0.596f, 0.729f, 0.863f}, 1.0f, {1.0f, 0.94f, 0.82f},
          {0.4f, 0.43f, 0.5f}, pal);
  Builder b(m);
  b.outerWalls(8);
  // Style 0 walls, 1 crates, 2 low platforms.
  static const Row rows[] = {
      {-34, -26, -12, 24, 5, 0},   {-18, -8, -12, 22, 5, 0},    {8, 20, -12, 22, 5, 0},
      {-18, -6, 22, 24, 5, 0},     {6, 20, 22, 24, 5, 0},       {-26, -21, 4, 6, 3, 0},
      {-23, -18, -4, -2, 3, 0},    {-25, -22, 14, 16, 1.2f, 1}, {-21, -19, -8, -6, 1.2f, 1},
      {-8, -3, 10, 12, 3, 0},      {3, 8, 10, 12, 3, 0},        {-5, -2, 16, 18, 1.2f, 1},
      {2, 5, 4, 6, 1.2f, 1},       {-6, -3, -4, -2, 1.2f, 1},   {0, 2, -7, -5, 2.4f, 1},
      {20, 26, 8, 10, 3, 0},       {30, 34, 8, 10, 3, 0},       {24, 27, 16, 18, 1.2f, 1},
      {28, 31, 0, 2, 1.2f, 1},     {22, 24, -6, -3, 2.4f, 1},   {-20, -17, 28, 30, 1.2f, 1},
      {14, 17, 30, 32, 1.2f, 1},   {-1, 1, 26, 28, 2.4f, 1},    {-12, -10, 34, 38, 3, 0},
      {10, 12, 34, 38, 3, 0},      {-10, -8, -38, -30, 5, 0},   {8, 10, -38, -30, 5, 0},
      {14, 17, -26, -23, 1.2f, 1}, {24, 26, -20, -18, 2.4f, 1}, {26, 28, -20, -18, 1.2f, 1},
      {28, 34, -34, -28, 1.0f, 2}, {20, 23, -32, -30, 1.2f, 1}, {12, 15, -20, -18, 3, 0},
      {-20, -17, -26, -23, 2.4f, 1}, {-30, -28, -20, -17, 1.2f, 1}, {-14, -12, -30, -28, 1.2f, 1},
      {-34, -28, -34, -28, 1.0f, 2}, {-14, -12, -22, -16, 5, 0},  {-24, -21, -32, -30, 1.2f, 1},
      {-1, 1, -22, -20, 3, 0},
  };
  Boxes(b, rows);
  // Light sand on the two southern flanks.
  Patch east{10, -36, 34, -14, 0, 255, 0, 255, 250, 225};
  Patch west{-34, -36, -10, -14, 0, 255, 0, 250, 245, 225};
  m.patches.push_back(east);
  m.patches.push_back(west);
  SmallSpawns(m);
}

// Desert oasis with four mud-brick houses.
void BuildVaha(Map& m) {
  static const uint8_t hor[3] = {238, 206, 152}, zen[3] = {90, 150, 210};
  static const uint8_t pal[4][3] = {{222, 192, 134}, {226, 188, 132}, {150, 100, 55}, {192, 170, 128}};
  SetLook(m, "desert", hor, zen, {0.93f, 0.8f, 0.6f}, 0.9f, {1.0f, 0.9f, 0.72f},
          {0.46f, 0.42f, 0.4f}, pal);
  Builder b(m);
  b.outerWalls(8);
  // The oasis: basin, pillar and four palm trunks.
  b.box(-1.5f, -1.5f, 1.5f, 1.5f, 1, 2);
  b.box(-0.6f, -0.6f, 0.6f, 0.6f, 3, 0);
  // sx and sz each take -1 and 1, which places the four trunks at (±8, ±8). Each trunk is 0.6 m
  // square and 3.6 m tall, with tint 150, 120, 80.
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sz = -1; sz <= 1; sz += 2)
      b.box(8.0f * sx - 0.3f, 8.0f * sz - 0.3f, 8.0f * sx + 0.3f, 8.0f * sz + 0.3f, 3.6f, 2, 150, 120, 80);
  // Houses: 4.5 m, 1.2 m walls, 3.4 m doors.
  b.hollow(-30, -4, -20, 10, 4.5f, 1.2f, {{3, 3, 3.4f}, {1, -25, 3.4f}}, 0);
  b.hollow(-30, -24, -20, -10, 4.5f, 1.2f, {{3, -17, 3.4f}, {1, -25, 3.4f}}, 0);
  b.hollow(20, -6, 30, 8, 4.5f, 1.2f, {{2, 1, 3.4f}, {1, 25, 3.4f}}, 0);
  b.hollow(20, -26, 30, -12, 4.5f, 1.2f, {{2, -19, 3.4f}, {1, 25, 3.4f}}, 0);
  // The south wall's gaps run from -22.5 to -17.5, from -2.5 to 2.5 and from 17.5 to 22.5, so they
  // are centred on x = -20, 0 and 20.
  static const Row rows[] = {
      // Solid blocks.
      {-16, -12, -6, 6, 4.5f, 0}, {12, 16, -6, 6, 4.5f, 0}, {-16, -12, -22, -14, 4.5f, 0},
      {12, 16, -22, -14, 4.5f, 0}, {-9, -6, 24, 26, 4.5f, 0}, {6, 9, 24, 26, 4.5f, 0},
      // The south wall with three 5 m passages.
      {-34, -22.5f, -28, -26, 5, 0}, {-17.5f, -2.5f, -28, -26, 5, 0}, {2.5f, 17.5f, -28, -26, 5, 0},
      {22.5f, 34, -28, -26, 5, 0},
      // Low platforms.
      {-30, -22, 20, 24, 0.5f, 3}, {22, 30, 20, 24, 0.5f, 3}, {-12, -6, -23, -20, 0.5f, 3},
      {6, 12, -23, -20, 0.5f, 3}, {-33, -31, -6, 2, 0.5f, 3},
      // Crates.
      {-11, -9.4f, 12, 13.6f, 1.2f, 1}, {8, 9.6f, 14, 15.6f, 1.2f, 1, 235, 160, 90},
      {-4, -2.4f, -16, -14.4f, 1.2f, 1, 160, 210, 230}, {2, 3.6f, 17, 18.6f, 1.2f, 1},
      {-19, -17.4f, -34, -32.4f, 1.2f, 1, 235, 160, 90}, {25, 26.6f, 21, 22.6f, 1.2f, 1, 160, 210, 230},
      // South platforms, posts and palms.
      {-30, -24, -36, -32, 1.0f, 2}, {24, 30, -36, -32, 1.0f, 2}, {-20, -18, -37, -35, 3, 0},
      {18, 20, -37, -35, 3, 0}, {-12.3f, -11.7f, -34.3f, -33.7f, 3.6f, 2, 150, 120, 80},
      {11.7f, 12.3f, -34.3f, -33.7f, 3.6f, 2, 150, 120, 80},
  };
  Boxes(b, rows);
  SmallSpawns(m);
}

// Snow base: two barracks, two huts and an icy middle.
void BuildBuzul(Map& m) {
  static const uint8_t hor[3] = {196, 212, 232}, zen[3] = {120, 150, 200};
  static const uint8_t pal[4][3] = {{236, 242, 248}, {150, 158, 172}, {126, 92, 60}, {170, 205, 232}};
  SetLook(m, "snow", hor, zen, {0.8f, 0.86f, 0.93f}, 1.6f, {0.92f, 0.96f, 1.0f},
          {0.52f, 0.56f, 0.64f}, pal);
  Builder b(m);
  b.outerWalls(8);
  // Each barracks is 14 m by 20 m with three 3.6 m doors. -23 is the midpoint of x from -30 to
  // -16, and -2 is the midpoint of z from -12 to 8.
  b.hollow(-30, -12, -16, 8, 4.5f, 1.2f, {{0, -23, 3.6f}, {1, -23, 3.6f}, {3, -2, 3.6f}}, 0);
  b.hollow(16, -12, 30, 8, 4.5f, 1.2f, {{0, 23, 3.6f}, {1, 23, 3.6f}, {2, -2, 3.6f}}, 0);
  // The huts are lower (3.5 m) with 1 m walls. Their second door is 3.2 m wide, centred on -33.5,
  // the midpoint of z from -37 to -30.
  b.hollow(-24, -37, -14, -30, 3.5f, 1.0f, {{1, -19, 3.6f}, {3, -33.5f, 3.2f}}, 0);
  b.hollow(14, -37, 24, -30, 3.5f, 1.0f, {{1, 19, 3.6f}, {2, -33.5f, 3.2f}}, 0);
  // The centre block is 2 m square and 2.6 m tall. The four 1 m blocks have their inner edges 2.5
  // m from the centre, which leaves 1.5 m gaps between them and the centre block.
  static const Row rows[] = {
      // Ice cluster around the tall centre block.
      {-1, 1, -1, 1, 2.6f, 2}, {-4.5f, -2.5f, -1, 1, 1, 2}, {2.5f, 4.5f, -1, 1, 1, 2},
      {-1, 1, -4.5f, -2.5f, 1, 2}, {-1, 1, 2.5f, 4.5f, 1, 2},
      // Walls before the huts and the low block in front of them.
      {-12, -4, -24, -22, 3, 0}, {4, 12, -24, -22, 3, 0}, {-4, 4, -19, -15, 1, 2},
      // Crates.
      {-28, -25, -9, -7, 1.2f, 1}, {25, 28, -9, -7, 1.2f, 1}, {-21, -18, 2, 4, 1.2f, 1},
      {18, 21, 2, 4, 1.2f, 1}, {-20, -16, -22, -20, 1.2f, 1}, {16, 20, -22, -20, 1.2f, 1},
      {-12, -6, 22, 23.5f, 1.2f, 1}, {6, 12, 22, 23.5f, 1.2f, 1}, {-24, -18, 20, 21.5f, 1.2f, 1},
      {18, 24, 20, 21.5f, 1.2f, 1}, {-1.5f, 1.5f, 15, 17, 2.4f, 1},
      // Low ice slabs.
      {-30, -22, 24, 27, 0.5f, 3}, {22, 30, 24, 27, 0.5f, 3}, {-17, -11, -29, -26, 0.5f, 3},
      {11, 17, -29, -26, 0.5f, 3}, {-3, 3, 11, 13.5f, 0.5f, 3},
  };
  Boxes(b, rows);
  SmallSpawns(m);
}

// City block: towers, two shops, a hall and parked cars.
void BuildSehir(Map& m) {
  static const uint8_t hor[3] = {150, 166, 194}, zen[3] = {70, 118, 200};
  static const uint8_t pal[4][3] = {{72, 74, 80}, {156, 100, 84}, {70, 102, 132}, {150, 150, 152}};
  SetLook(m, "city", hor, zen, {0.6f, 0.66f, 0.77f}, 1.2f, {0.98f, 0.84f, 0.68f},
          {0.38f, 0.42f, 0.54f}, pal);
  Builder b(m);
  b.outerWalls(9);
  // The corner towers alternate 9 m and 8 m in height along each diagonal. The central block is 16
  // m by 10 m and 8 m tall.
  static const Row solids[] = {
      {-31, -20, -24, -10, 9, 1}, {-31, -20, 14, 22, 8, 3}, {20, 31, -24, -10, 8, 3},
      {20, 31, 14, 22, 9, 1},     {-8, 8, -18, -8, 8, 2},
  };
  Boxes(b, solids);
  // Both shops have doors at sides 0 and 1 that share the midpoint -25.5 (or 25.5), plus one door
  // at z = 2, the middle of -6 to 10.
  b.hollow(-31, -6, -20, 10, 6, 1.2f, {{3, 2, 3.6f}, {0, -25.5f, 3.6f}, {1, -25.5f, 3.6f}}, 0);
  b.hollow(20, -6, 31, 10, 6, 1.2f, {{2, 2, 3.6f}, {0, 25.5f, 3.6f}, {1, 25.5f, 3.6f}}, 0);
  // The hall is 16 m by 14 m and 5 m high, with 4 m doors at sides 0 and 1, both centred on x = 0.
  b.hollow(-8, -4, 8, 10, 5, 1.2f, {{0, 0, 4}, {1, 0, 4}}, 0);
  // The cars are 2 m by 4.2 m and 1.4 m high, with centres on x = -18, -12, 12 and 18. The vans
  // are 2.6 m by 6 m and 2.6 m high.
  static const Row rows[] = {
      // Parked cars along the streets at x = ±12 and ±18.
      {-19, -17, -3.1f, 1.1f, 1.4f, 1, 230, 90, 80}, {-13, -11, 10.5f, 14.7f, 1.4f, 1, 90, 130, 235},
      {11, 13, -3.1f, 1.1f, 1.4f, 1, 240, 210, 80},  {17, 19, 10.5f, 14.7f, 1.4f, 1, 90, 200, 140},
      {-13, -11, -30.1f, -25.9f, 1.4f, 1, 230, 230, 235}, {17, 19, -30.1f, -25.9f, 1.4f, 1, 200, 90, 220},
      // Two vans.
      {-14, -11.4f, 22, 28, 2.6f, 1, 235, 140, 80}, {11.4f, 14, 22, 28, 2.6f, 1, 90, 150, 230},
      // Barriers.
      {-6, -2, 16, 17, 1, 2}, {2, 6, 16, 17, 1, 2}, {-2, 2, 19.5f, 20.5f, 1, 2},
      // The monument.
      {-3, 3, -27, -21, 1, 3}, {-0.6f, 0.6f, -24.6f, -23.4f, 3, 3},
      // Crates.
      {-16, -13, -33, -30, 1.2f, 1, 220, 130, 70}, {13, 16, -33, -30, 1.2f, 1, 80, 150, 210},
      {-24, -21, -37, -34, 2.6f, 1, 120, 190, 120}, {21, 24, -37, -34, 2.6f, 1, 220, 190, 90},
      // Hedges.
      {-33, -32, -9, -5, 1.2f, 2, 70, 120, 80}, {32, 33, -9, -5, 1.2f, 2, 70, 120, 80},
      {-22, -18, 11.5f, 12.5f, 1.2f, 2, 70, 120, 80},
  };
  Boxes(b, rows);
  SmallSpawns(m);
}
