// Kestrune model generator kit: the geometry builder every generator part composes its
// models with (boxes, cylinders, cones, extruded profiles, ellipsoids, tori, mirrored
// parts, named points, numbers and collision boxes), and the catalogue entry type.
#pragma once
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mkit {

constexpr double kPi = 3.14159265358979323846;


struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 Norm(V3 a) {
  double l = std::sqrt(Dot(a, a));
  return l > 1e-12 ? a * (1.0 / l) : V3{0, 0, 0};
}

struct P2 {
  double u = 0, v = 0;
};
using Poly = std::vector<P2>;

// Affine transform, rows of [3x3 | t].
struct Xf {
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  V3 Apply(V3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
  double Det() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  Xf operator*(const Xf& b) const {
    Xf r;
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 4; j++) {
        double s = j == 3 ? m[i][3] : 0;
        for (int k = 0; k < 3; k++) s += m[i][k] * b.m[k][j];
        r.m[i][j] = s;
      }
    }
    return r;
  }
};

inline double Area(const Poly& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const P2& q = p[i];
    const P2& r = p[(i + 1) % p.size()];
    a += q.u * r.v - r.u * q.v;
  }
  return a * 0.5;
}

// Ear clipping of a simple polygon given counter-clockwise; returns index triples.
inline std::vector<int> Triangulate(const Poly& p) {
  std::vector<int> idx(p.size());
  for (size_t i = 0; i < p.size(); i++) idx[i] = static_cast<int>(i);
  std::vector<int> out;
  auto cross = [&](int a, int b, int c) {
    return (p[b].u - p[a].u) * (p[c].v - p[a].v) - (p[b].v - p[a].v) * (p[c].u - p[a].u);
  };
  int guard = 0;
  while (idx.size() > 3 && guard++ < 10000) {
    bool cut = false;
    for (size_t i = 0; i < idx.size(); i++) {
      int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
      if (cross(a, b, c) <= 1e-12) continue;
      bool inside = false;
      for (int j : idx) {
        if (j == a || j == b || j == c) continue;
        if (cross(a, b, j) >= 0 && cross(b, c, j) >= 0 && cross(c, a, j) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.insert(out.end(), {a, b, c});
      idx.erase(idx.begin() + static_cast<long>(i));
      cut = true;
      break;
    }
    if (!cut) break;
  }
  if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  return out;
}

inline std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

class Model {
 public:
  Model(std::string name, std::string title, bool weapon) : name_(std::move(name)) {
    head_ = "# " + title + "\n";
    head_ += weapon ? "# Birimler oyun-ici silah olcegi; -z = namlu yonu, +y = yukari\n"
                    : "# Birimler metre; -z = ileri, +y = yukari\n";
  }
  const std::string& Name() const { return name_; }

  void Mat(const char* m) { mat_ = m; }
  void Group(const char* g) { group_ = g; }
  void Meta(const char* key, double v) { tags_ += "#meta " + std::string(key) + " " + Num(v) + "\n"; }
  void Pt(const char* key, double x, double y, double z) {
    tags_ += "#pt " + std::string(key) + " " + Num(x) + " " + Num(y) + " " + Num(z) + "\n";
  }

  // A collision box in model space (not transformed by the stack: collision is written
  // as the map will use it). flag is carried into the placed prop's map boxes.
  void CollBox(double x0, double y0, double z0, double x1, double y1, double z1, int flag = 0) {
    tags_ += "#box " + Num(std::fmin(x0, x1)) + " " + Num(std::fmin(y0, y1)) + " " + Num(std::fmin(z0, z1)) +
             " " + Num(std::fmax(x0, x1)) + " " + Num(std::fmax(y0, y1)) + " " + Num(std::fmax(z0, z1)) +
             " " + std::to_string(flag) + "\n";
  }

  // Transform stack; each call changes the frame of everything drawn after it.
  void Push() { stack_.push_back(xf_); }
  void Pop() {
    xf_ = stack_.back();
    stack_.pop_back();
  }
  void Move(double x, double y, double z) {
    Xf t;
    t.m[0][3] = x;
    t.m[1][3] = y;
    t.m[2][3] = z;
    xf_ = xf_ * t;
  }
  void Rot(char axis, double deg) {
    double a = deg * kPi / 180, c = std::cos(a), s = std::sin(a);
    Xf r;
    int i = axis == 'x' ? 1 : 0, j = axis == 'z' ? 1 : 2;
    r.m[i][i] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    r.m[j][j] = c;
    // Rotation about Y runs z towards x, the right-handed sense.
    if (axis == 'y') {
      r.m[0][2] = s;
      r.m[2][0] = -s;
    }
    xf_ = xf_ * r;
  }
  void Scale(double x, double y, double z) {
    Xf s;
    s.m[0][0] = x;
    s.m[1][1] = y;
    s.m[2][2] = z;
    xf_ = xf_ * s;
  }
  // Draws part() and its copy mirrored across x = 0.
  void Mirrored(const std::function<void()>& part) {
    part();
    Push();
    Scale(-1, 1, 1);
    part();
    Pop();
  }

  // One triangle in local space, turned so that its front faces `out`.
  void Tri(V3 a, V3 b, V3 c, V3 out) {
    V3 n = Cross(b - a, c - a);
    if (Dot(n, n) < 1e-16) return;  // degenerate
    if (Dot(n, out) < 0) std::swap(b, c);
    if (xf_.Det() < 0) std::swap(b, c);
    Face f;
    f.v[0] = Vert(xf_.Apply(a));
    f.v[1] = Vert(xf_.Apply(b));
    f.v[2] = Vert(xf_.Apply(c));
    f.mat = mat_;
    f.group = group_;
    faces_.push_back(f);
  }
  void Quad(V3 a, V3 b, V3 c, V3 d, V3 out) {
    Tri(a, b, c, out);
    Tri(a, c, d, out);
  }

  void Box(double x0, double y0, double z0, double x1, double y1, double z1) {
    V3 c[8];
    for (int i = 0; i < 8; i++) c[i] = {i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0};
    Quad(c[0], c[2], c[6], c[4], {-1, 0, 0});
    Quad(c[1], c[3], c[7], c[5], {1, 0, 0});
    Quad(c[0], c[1], c[5], c[4], {0, -1, 0});
    Quad(c[2], c[3], c[7], c[6], {0, 1, 0});
    Quad(c[0], c[1], c[3], c[2], {0, 0, -1});
    Quad(c[4], c[5], c[7], c[6], {0, 0, 1});
  }
  // Box by centre and full size.
  void BoxC(double cx, double cy, double cz, double sx, double sy, double sz) {
    Box(cx - sx / 2, cy - sy / 2, cz - sz / 2, cx + sx / 2, cy + sy / 2, cz + sz / 2);
  }

  // Cylinder or cone frustum from a (radius ra) to b (radius rb), with end caps. The
  // default phase puts a flat side at the top, which suits barrels and tubes.
  void Cyl(V3 a, V3 b, double ra, double rb, int seg, bool caps = true, double phase = -1) {
    V3 d = Norm(b - a);
    V3 helper = std::fabs(d.y) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0};
    V3 u = Norm(Cross(helper, d));
    V3 v = Cross(d, u);
    if (phase < 0) phase = kPi / seg;
    std::vector<V3> ra_(seg), rb_(seg), dir(seg);
    for (int i = 0; i < seg; i++) {
      double t = phase + 2 * kPi * i / seg;
      dir[i] = u * std::cos(t) + v * std::sin(t);
      ra_[i] = a + dir[i] * ra;
      rb_[i] = b + dir[i] * rb;
    }
    for (int i = 0; i < seg; i++) {
      int j = (i + 1) % seg;
      V3 out = Norm(dir[i] + dir[j]);
      if (ra > 0) Tri(ra_[i], ra_[j], rb_[j], out);
      if (rb > 0) Tri(ra_[i], rb_[j], rb_[i], out);
      if (caps && ra > 0 && i > 0 && j > 0) Tri(ra_[0], ra_[i], ra_[j], d * -1);
      if (caps && rb > 0 && i > 0 && j > 0) Tri(rb_[0], rb_[i], rb_[j], d);
    }
  }

  // A profile in the (u, v) plane extruded from w0 to w1 along one axis:
  // 'x': (u, v) = (z, y); 'z': (u, v) = (x, y); 'y': (u, v) = (x, z).
  void Extrude(char axis, Poly p, double w0, double w1) {
    if (Area(p) < 0) p = Poly(p.rbegin(), p.rend());
    auto at = [&](P2 q, double w) -> V3 {
      if (axis == 'x') return {w, q.v, q.u};
      if (axis == 'z') return {q.u, q.v, w};
      return {q.u, w, q.v};
    };
    V3 ax = axis == 'x' ? V3{1, 0, 0} : axis == 'z' ? V3{0, 0, 1} : V3{0, 1, 0};
    for (size_t i = 0; i < p.size(); i++) {
      P2 q = p[i], r = p[(i + 1) % p.size()];
      // Outward normal of a counter-clockwise edge in the profile plane.
      V3 out = at({r.v - q.v, -(r.u - q.u)}, 0);
      Quad(at(q, w0), at(r, w0), at(r, w1), at(q, w1), out);
    }
    std::vector<int> tri = Triangulate(p);
    for (size_t i = 0; i + 2 < tri.size(); i += 3) {
      Tri(at(p[tri[i]], w0), at(p[tri[i + 1]], w0), at(p[tri[i + 2]], w0), ax * -1);
      Tri(at(p[tri[i]], w1), at(p[tri[i + 1]], w1), at(p[tri[i + 2]], w1), ax);
    }
  }
  // Side profile (z, y) of width w centred on x = 0.
  void Side(const Poly& p, double w) { Extrude('x', p, -w / 2, w / 2); }

  // Ellipsoid, or the band of it between two latitudes (degrees, -90 .. 90).
  void Ellipsoid(V3 c, V3 r, int seg, int rings, double lat0 = -90, double lat1 = 90) {
    auto pt = [&](int i, int k) -> V3 {
      double lat = (lat0 + (lat1 - lat0) * k / rings) * kPi / 180;
      double lon = 2 * kPi * i / seg + kPi / seg;
      return {c.x + r.x * std::cos(lat) * std::cos(lon), c.y + r.y * std::sin(lat),
              c.z + r.z * std::cos(lat) * std::sin(lon)};
    };
    for (int k = 0; k < rings; k++) {
      for (int i = 0; i < seg; i++) {
        int j = (i + 1) % seg;
        V3 a = pt(i, k), b = pt(j, k), cc = pt(j, k + 1), d = pt(i, k + 1);
        V3 out = (a + cc) * 0.5 - c;
        if (k > 0 || lat0 > -89.9) Tri(a, b, cc, out);
        if (k < rings - 1 || lat1 < 89.9) Tri(a, cc, d, out);
      }
    }
    // Close a cut band with flat discs.
    if (lat0 > -89.9) {
      for (int i = 1; i + 1 < seg; i++) Tri(pt(0, 0), pt(i, 0), pt(i + 1, 0), {0, -1, 0});
    }
    if (lat1 < 89.9) {
      for (int i = 1; i + 1 < seg; i++) Tri(pt(0, rings), pt(i, rings), pt(i + 1, rings), {0, 1, 0});
    }
  }

  // Torus around the local z axis through the origin.
  void Torus(double big, double small, int seg, int sides) {
    auto pt = [&](int i, int k) -> V3 {
      double a = 2 * kPi * i / seg, b = 2 * kPi * k / sides;
      double rr = big + small * std::cos(b);
      return {rr * std::cos(a), rr * std::sin(a), small * std::sin(b)};
    };
    for (int i = 0; i < seg; i++) {
      for (int k = 0; k < sides; k++) {
        V3 a = pt(i, k), b = pt(i + 1, k), c = pt(i + 1, k + 1), d = pt(i, k + 1);
        double ang = 2 * kPi * (i + 0.5) / seg;
        V3 ring{big * std::cos(ang), big * std::sin(ang), 0};
        Quad(a, b, c, d, (a + c) * 0.5 - ring);
      }
    }
  }

  int Triangles() const { return static_cast<int>(faces_.size()); }

  std::string Text() const {
    std::string s = head_ + tags_;
    for (const std::string& v : vertLines_) s += v;
    std::string mat, group;
    for (const Face& f : faces_) {
      if (f.group != group) {
        group = f.group;
        s += "g " + group + "\n";
      }
      if (f.mat != mat) {
        mat = f.mat;
        s += "usemtl " + mat + "\n";
      }
      s += "f " + std::to_string(f.v[0]) + " " + std::to_string(f.v[1]) + " " +
           std::to_string(f.v[2]) + "\n";
    }
    return s;
  }

 private:
  struct Face {
    int v[3] = {0, 0, 0};
    std::string mat, group;
  };

  // Vertices are shared by their printed text, which also keeps the text short.
  int Vert(V3 p) {
    std::string line = "v " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + "\n";
    auto it = index_.find(line);
    if (it != index_.end()) return it->second;
    vertLines_.push_back(line);
    int n = static_cast<int>(vertLines_.size());
    index_[line] = n;
    return n;
  }

  std::string name_, head_, tags_;
  std::string mat_ = "metal", group_ = "body";
  Xf xf_;
  std::vector<Xf> stack_;
  std::vector<std::string> vertLines_;
  std::map<std::string, int> index_;
  std::vector<Face> faces_;
};

using Builder = std::function<void(Model&)>;

struct Entry {
  const char* name;
  const char* title;  // Turkish display name for the first comment line
  Builder build;
  bool weapon;
};

// The parts of the catalogue written in their own files, each appending its models in
// catalogue order.
void AddProps(std::vector<Entry>& out);
void AddBuildings(std::vector<Entry>& out);
void AddSetPieces(std::vector<Entry>& out);

}  // namespace mkit
