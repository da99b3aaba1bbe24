// Kestrune renderer math: the column-major matrices, the limb frame and the view frustum.
#include <cmath>
#include <cstring>

#include "gfx/gfx.h"

// A default-constructed Mat already holds the identity, so this only names it.
Mat MIdent() { return Mat{}; }

// Element (row, col) sits at m[col * 4 + row], so the sum is row `row` of a times column c of b.
// MPoint(MMul(a, b), p) therefore equals MPoint(a, MPoint(b, p)).
Mat MMul(const Mat& a, const Mat& b) {
  Mat r;
  for (int c = 0; c < 4; c++) {
    for (int row = 0; row < 4; row++) {
      float s = 0;
      for (int k = 0; k < 4; k++) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  }
  return r;
}

Mat MTrans(Vec3 v) {
  Mat r;
  r.m[12] = v.x;
  r.m[13] = v.y;
  r.m[14] = v.z;
  return r;
}

// Column 1 becomes (0, c, s), so a positive angle turns +Y towards +Z.
Mat MRotX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Mat r;
  r.m[5] = c;
  r.m[6] = s;
  r.m[9] = -s;
  r.m[10] = c;
  return r;
}

// Column 0 becomes (c, 0, -s). At a quarter turn, c = 0 and s = 1, so +X lands on (0, 0, -1).
Mat MRotY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Mat r;
  r.m[0] = c;
  r.m[2] = -s;
  r.m[8] = s;
  r.m[10] = c;
  return r;
}

// Column 0 becomes (c, s, 0), so a positive angle turns +X towards +Y.
Mat MRotZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Mat r;
  r.m[0] = c;
  r.m[1] = s;
  r.m[4] = -s;
  r.m[5] = c;
  return r;
}

Mat MScale(float s) { return MScale3({s, s, s}); }

Mat MScale3(Vec3 s) {
  Mat r;
  r.m[0] = s.x;
  r.m[5] = s.y;
  r.m[10] = s.z;
  return r;
}

// Only the origin column gets w = 1, which makes the result an affine transform whose columns are
// exactly the given vectors.
Mat MAxes(Vec3 x, Vec3 y, Vec3 z, Vec3 o) {
  Mat r;
  const Vec3 cols[4] = {x, y, z, o};
  for (int c = 0; c < 4; c++) {
    r.m[c * 4] = cols[c].x;
    r.m[c * 4 + 1] = cols[c].y;
    r.m[c * 4 + 2] = cols[c].z;
    r.m[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
  }
  return r;
}

// Row 3 is never read and nothing is divided by w, so a projection matrix gives undivided x, y and
// z here.
Vec3 MPoint(const Mat& m, Vec3 p) {
  return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
          m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
          m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

Vec3 MDir(const Mat& m, Vec3 d) {
  return {m.m[0] * d.x + m.m[4] * d.y + m.m[8] * d.z, m.m[1] * d.x + m.m[5] * d.y + m.m[9] * d.z,
          m.m[2] * d.x + m.m[6] * d.y + m.m[10] * d.z};
}

// ToRay and FromRay are straight byte copies of the 16 floats, since both types keep the same
// element order.
Matrix ToRay(const Mat& m) {
  Matrix r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

Mat FromRay(const Matrix& m) {
  Mat r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

Vec3 SafeNormal(Vec3 v) {
  const float l = Length(v);
  return l < 1e-6f ? Vec3{} : v * (1.0f / l);
}

// y points from end back to joint, so -Y runs from joint to end. For example, joint (0, 2, 0) and
// end (0, 0, 0) give y = (0, 1, 0). If the two points coincide, the frame falls back to +Y.
Mat LimbFrame(Vec3 joint, Vec3 end, Vec3 up) {
  const Vec3 d = joint - end;
  const float len = Length(d);
  const Vec3 y = len < 1e-5f ? Vec3{0, 1, 0} : d * (1.0f / len);
  // The up vector must not run along the limb; two fixed fall-backs cover every case.
  Vec3 z = Cross(up, y);
  // If up is parallel to the limb, the cross product vanishes, and X and then Z are tried in turn.
  // A limb along X still gets a usable z from the Z fall-back.
  if (Length(z) < 1e-4f) z = Cross(Vec3{1, 0, 0}, y);
  if (Length(z) < 1e-4f) z = Cross(Vec3{0, 0, 1}, y);
  z = z * (1.0f / Length(z));
  // x = y × z completes a right-handed orthonormal basis, because y and z are both unit vectors
  // and perpendicular.
  Vec3 x = Cross(y, z);
  x = x * (1.0f / Length(x));
  return MAxes(x, y, z, joint);
}

// Each plane is row 3 plus or minus row k, for k = 0, 1, 2. That gives left/right, bottom/top and
// near/far pairs at indices 0..5. Dividing by the normal's length makes the plane value a
// distance; a degenerate plane is left unscaled.
Frustum FrustumFrom(const Mat& m) {
  // Row i of the column-major matrix is (m[i], m[4 + i], m[8 + i], m[12 + i]).
  auto row = [&](int i, float out[4]) {
    out[0] = m.m[i];
    out[1] = m.m[4 + i];
    out[2] = m.m[8 + i];
    out[3] = m.m[12 + i];
  };
  float r[4][4];
  for (int i = 0; i < 4; i++) row(i, r[i]);
  Frustum f;
  for (int k = 0; k < 3; k++) {
    for (int sign = 0; sign < 2; sign++) {
      float* p = f.p[k * 2 + sign];
      for (int j = 0; j < 4; j++) p[j] = sign == 0 ? r[3][j] + r[k][j] : r[3][j] - r[k][j];
      const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (len > 1e-8f) {
        for (int j = 0; j < 4; j++) p[j] /= len;
      }
    }
  }
  return f;
}

bool Frustum::Sees(Vec3 min, Vec3 max) const {
  for (const auto& pl : p) {
    // The box corner farthest along the plane's normal.
    const float x = pl[0] > 0 ? max.x : min.x;
    const float y = pl[1] > 0 ? max.y : min.y;
    const float z = pl[2] > 0 ? max.z : min.z;
    // Only the most favourable corner is tested. A box beyond a frustum corner can still pass
    // every plane, so the test errs towards drawing.
    if (pl[0] * x + pl[1] * y + pl[2] * z + pl[3] < 0) return false;
  }
  return true;
}
