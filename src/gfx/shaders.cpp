// Kestrune shader texts (see shaders.h).
//
// Notes that hold for all of them:
//  - ramp(a, b, x) is smoothstep with its edges in either order (the built-in one is
//    undefined when the first edge is above the second); descending ramps use it.
//  - Odd rows and checker parities use float mod, which is right for negative cells.
//  - n() is value noise from one fetch of the 256 x 256 noise texture whose red channel
//    repeats its green one shifted by (37, 17): the two z-slices of trilinear noise.
#include "gfx/shaders.h"

// Passes world and local positions and the vertex colour on, and reads the alpha byte as code =
// round(a * 255). For example, a byte of 17 gives pattern 17 >> 3 = 2 and layer 17 & 3 = 1. With
// uVM set, clip z is remapped so NDC depth becomes 0.04z - 0.96: z = -1 stays -1 and z = 1 becomes
// -0.92. The gun therefore stays in front of all world geometry. Codes with a nonzero layer and a
// pattern below 26 move NDC depth nearer by 0.0001 per layer, so coplanar marks win the depth test
// in layer order.
const char* const kSurfaceVS = R"(#version 330
in vec3 vertexPosition;
in vec4 vertexColor;
uniform mat4 mvp;
uniform mat4 matModel;
uniform float uVM;
out vec3 vWorld;
out vec3 vLocal;
out vec3 vCol;
flat out int vCode;
void main() {
  vLocal = vertexPosition;
  vWorld = (matModel * vec4(vertexPosition, 1.0)).xyz;
  vCol = vertexColor.rgb;
  int code = int(vertexColor.a * 255.0 + 0.5);
  vCode = code;
  vec4 c = mvp * vec4(vertexPosition, 1.0);
  // The first-person gun lives in the front few percent of the depth range.
  if (uVM > 0.5) c.z = 0.04 * c.z - 0.96 * c.w;
  // Ground marks are pulled towards the camera by their layer.
  int layer = code & 3;
  if (layer > 0 && (code >> 3) < 26) c.z -= 0.0001 * c.w * float(layer);
  gl_Position = c;
}
)";

// Shades surfaces from the flat vertex code: the code shifted right by 3 picks the material, its
// low two bits the layer or skin part, and bit 2 raises gloss to at least 0.6. main() fills the
// nine noise slots (planNoise, then four fbm and five vnoise calls) before surface() reads g_v.
// The faceted normal comes from the derivatives of vWorld, turned toward the camera, and is bumped
// by the screen derivatives of h, fading out by 30 units. The sky term, 9-tap shadow filtering (25
// taps at uQuality 2 and above) and up to eight (1-d/r)^2 point lights follow, then water for
// pattern 23, then fog and col/(col+0.9)*1.75.
const char* const kSurfaceFS = R"(#version 330
in vec3 vWorld;
in vec3 vLocal;
in vec3 vCol;
flat in int vCode;
out vec4 fragColor;

uniform float uVM;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunCol;
uniform vec3 uAmb;
uniform vec3 uFogCol;
uniform float uFogDen;
uniform float uTime;
uniform float uNight;
uniform int uQuality;
uniform mat4 uLightVP;
uniform sampler2D uShadowMap;
uniform sampler2D uNoise;
uniform float uShadowOn;
uniform float uShadowRes;
uniform float uShadowRange;
uniform vec4 uLP[8];
uniform vec3 uLC[8];
uniform int uNL;
uniform vec3 uTeamA;
uniform vec3 uFlesh;
uniform vec3 uPaint;
uniform vec3 uSkinC[4];
uniform int uSkinPat;
uniform float uSkinGlow;
uniform float uSkinSeed;
uniform vec3 uTint;
uniform float uEmit;
uniform float uIsland;
uniform vec3 uSea;

float ramp(float a, float b, float x) {
  float t = clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
vec3 unit(vec3 v) { return v * inversesqrt(max(dot(v, v), 1e-30)); }
bool odd(float k) { return mod(k, 2.0) >= 0.5; }

float h3(vec3 p) {
  vec3 q = fract(0.3183099 * p + vec3(0.1, 0.2, 0.3)) * 17.0;
  return fract(q.x * q.y * q.z * (q.x + q.y + q.z));
}
float h2(vec2 q) { return fract(sin(dot(q, vec2(127.1, 311.7))) * 43758.5453); }

vec3 hsv(float h, float s, float v) {
  vec3 k = clamp(abs(fract(h + vec3(0.0, 0.6667, 0.3333)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
  return v * mix(vec3(1.0), k, s);
}

// Odd rows shift by half a cell.
vec2 brickRows(vec2 q) {
  if (odd(floor(q.y))) q.x += 0.5;
  return q;
}
float edgeDist(vec2 f) { return min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y)); }

// Lines narrower than a pixel shimmer into moire as the camera moves: a line factor v
// fades to its average over a cell once `cells` (cells per pixel) passes the line's width.
float aa(float v, float avg, float cells, float width) {
  return mix(v, avg, smoothstep(0.5 * width, 2.0 * width, cells));
}

// ---- Noise ------------------------------------------------------------------------
// vnoise is the plain value noise n(), fbm the fractal noise F(). Every surface asks for
// at most four fractal and five plain values (planNoise); they are worked out at nine
// fixed call sites in main(). Calling the noise from inside each surface's formulas
// instead would make the driver generate code for some hundred noise sites, which on a
// software rasteriser takes seconds at start-up.
#ifdef LITE
float vnoise(vec3 x) { return h3(floor(x) + floor(2.0 * fract(x)) * 0.37); }
float fbm(vec3 x, int oct) { return vnoise(x); }
#else
float vnoise(vec3 x) {
  vec3 i = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  vec2 uv = i.xy + vec2(37.0, 17.0) * i.z + f.xy;
  vec2 t = textureLod(uNoise, (uv + 0.5) / 256.0, 0.0).yx;
  return mix(t.x, t.y, f.z);
}
// The octave count comes from a uniform, so the loop stays a loop in the driver.
float fbm(vec3 p, int oct) {
  float a = 0.5, s = 0.0;
  for (int i = 0; i < oct; i++) {
    s += a * vnoise(p);
    p = 2.03 * p + vec3(1.7, 9.2, 3.1);
    a *= 0.5;
  }
  return s / (1.0 - pow(0.5, float(oct)));
}
#endif

// Slots 0..3 hold fractal noise (F), 4..8 plain value noise (n); unused slots sample at
// the origin.
vec3 g_q[9];
float g_v[9];

void askF(int k, vec3 p) { g_q[k] = p; }
void askN(int k, vec3 p) { g_q[k + 4] = p; }

// Where surface `pat` (and, for weapon skins, the skin pattern) samples noise.
void planNoise(int pat, int low, vec3 p, vec2 uv) {
  if (pat == 1) {
    askF(0, 0.9 * p);
    askF(1, 0.08 * p);
    askF(2, 0.3 * p + 4.0);
    askN(0, 14.0 * p);
  } else if (pat == 2) {
    askF(0, 5.0 * p);
    askF(1, 3.0 * p);
  } else if (pat == 3) {
    askN(0, vec3(3.0 * uv.x, 40.0 * uv.y, 7.0 * floor(5.0 * uv.x)));
  } else if (pat == 4) {
    askF(0, 2.0 * p);
    askF(1, 3.0 * p);
    askN(0, 30.0 * p);
  } else if (pat == 5) {
    askN(0, vec3(14.0 * p.x + 11.0 * p.z, 1.5 * p.y, 14.0 * p.z - 9.0 * p.x));
    askN(1, vec3(6.0 * p.x, 0.8 * p.y, 6.0 * p.z));
  } else if (pat == 6) {
    askF(0, 5.0 * p);
    askN(0, 22.0 * p);
    askN(1, 3.0 * p + 7.0);
  } else if (pat == 7) {
    askF(0, 4.0 * p);
    askF(1, 6.0 * p);
    askF(2, 8.0 * p);
    askN(0, vec3(2.0 * p.x, 9.0 * p.y, 2.0 * p.z));
  } else if (pat == 8) {
    askF(0, 0.7 * p);
    askN(0, 40.0 * p);
    askN(1, 30.0 * p);
  } else if (pat == 9) {
    askF(0, 0.7 * p);
    askF(1, 7.0 * p);
    askF(2, 3.0 * p);
    askN(0, 50.0 * p);
  } else if (pat == 10) {
    askN(0, 25.0 * p);
  } else if (pat == 11) {
    askF(0, 2.5 * p);
    askF(1, 8.0 * p);
    askF(2, 0.9 * p + 3.0);
    askF(3, 3.0 * p);
  } else if (pat == 12) {
    askF(0, 8.0 * p);
  } else if (pat == 13) {
    askF(0, 1.3 * p);
  } else if (pat == 14 || pat == 15) {
    float board = pat == 15 ? floor(7.0 * uv.x) : 0.0;
    askF(0, vec3(4.0 * uv.x + 3.1 * board, 36.0 * uv.y, 0.5 * p.y + board));
  } else if (pat == 16) {
    askN(0, vec3(40.0 * p.x, 2.0 * p.y, 40.0 * p.z));
    askN(1, 60.0 * p);
  } else if (pat == 17) {
    askF(0, 5.0 * p);
    askF(1, 1.5 * p + 5.0);
    askN(0, 12.0 * p);
  } else if (pat == 18) {
    askN(0, 4.0 * p);
  } else if (pat == 19 || pat == 29) {
    askF(0, 2.0 * p);
    askN(0, 70.0 * p);
  } else if (pat == 20) {
    askF(0, 1.1 * p);
    askN(0, 28.0 * p);
    askN(1, 70.0 * p);
  } else if (pat == 21) {
    askF(0, 0.25 * p);
    askF(1, 0.6 * p + 9.0);
    askN(0, vec3(26.0 * p.x, 3.0 * p.y, 26.0 * p.z));
    askN(1, vec3(60.0 * p.x, 6.0 * p.y, 55.0 * p.z));
  } else if (pat == 22) {
    askF(0, 1.4 * p);
    askF(1, 0.4 * p);
    askF(2, 2.0 * p);
  } else if (pat == 23) {
    vec3 w = vWorld, q = 0.35 * vWorld;
    float t = uTime;
    askF(0, 0.1 * w + 0.02 * t);
    askN(0, vec3(1.3 * q.x + 0.35 * t, 1.3 * q.z + 0.2 * t, 0.3 * t));
    askN(1, vec3(3.1 * q.x - 0.5 * t, 2.7 * q.z + 0.4 * t, 0.5 * t));
    askN(2, vec3(7.0 * q.x + 0.8 * t, 7.0 * q.z - 0.6 * t, t));
    if (uIsland > 0.0) {
      askN(3, 0.8 * w);
      askN(4, 2.0 * w);
    }
  } else if (pat == 24) {
    askN(0, 40.0 * p);
    askN(1, 20.0 * p);
  } else if (pat == 25 || pat == 27) {
    askF(0, 10.0 * p);
  } else if (pat == 26) {
  } else if (pat == 30) {
    askN(0, 55.0 * p);
    float seed = uSkinSeed;
    int sp = uSkinPat;
    if (low < 2) {
      if (sp == 3) {
        askF(0, 16.0 * p + seed);
      } else if (sp == 9) {
        askF(0, 6.0 * p + seed);
        askF(1, 20.0 * p);
      } else if (sp == 10) {
        askF(0, vec3(20.0 * p.x, 20.0 * p.y - 0.7 * uTime, 8.0 * p.z));
      } else if (sp == 11) {
        askF(0, 9.0 * p + seed);
        askF(1, 5.0 * p + 3.0);
      } else if (sp == 12) {
        askF(0, 4.0 * p);
      } else if (sp == 13) {
        askF(0, 9.0 * p + seed);
      } else if (sp == 15) {
        askF(0, 7.0 * p + seed);
      }
    }
  } else {
    askN(0, 9.0 * p);
  }
}

// ---- Weapon skins ---------------------------------------------------------------------
// Colour of skin part 0..3 at model-space p (-z runs along the barrel); fa and fb are the
// fractal values the skin pattern asked for.
vec3 skinColour(int part, vec3 p, float fa, float fb, out float glow) {
  vec3 c1 = uSkinC[0], c2 = uSkinC[1], c3 = uSkinC[2];
  bool g = uSkinGlow > 0.5;
  glow = 0.0;
  if (part == 3) {
    glow = g ? 1.0 : 0.0;
    return c2;
  }
  if (part == 2) return c3;
  float row = part == 1 ? 1.0 : 0.0;
  vec3 c = c1;
  int pat = uSkinPat;
  if (pat == 0) {
    c = part == 1 ? mix(c1, c2, 0.25) : c1;
  } else if (pat == 1) {
    bool o = odd(floor(22.0 * p.z + 6.0 * p.y + row));
    c = o ? c2 : c1;
    if (o && g) glow = 1.0;
  } else if (pat == 2) {
    c = mix(c1, c2, clamp(0.55 - 0.9 * p.z + 0.5 * p.y, 0.0, 1.0));
    if (g) glow = 0.5;
  } else if (pat == 3) {
    c = fa < 0.42 ? c1 : (fa < 0.56 ? c2 : c3);
  } else if (pat == 4) {
    bool o = odd(floor(28.0 * p.z) + floor(28.0 * p.y) + floor(28.0 * p.x) + row);
    c = o ? c2 : c1;
    if (o && g) glow = 0.8;
  } else if (pat == 5) {
    bool o = odd(floor(16.0 * (p.z + 1.3 * p.y)));
    c = o ? c2 : c1;
    if (o && g) glow = 0.8;
  } else if (pat == 6) {
    vec2 f = fract(22.0 * vec2(p.z, p.y)) - 0.5;
    bool inside = length(f) < 0.26;
    c = inside ? c2 : c1;
    if (inside && g) glow = 0.9;
  } else if (pat == 7) {
    float a = mod(floor(70.0 * p.z) + floor(70.0 * p.y + 70.0 * p.x), 2.0);
    c = c1 * (0.55 + 0.45 * a) + c2 * 0.35 * pow(abs(sin(70.0 * 3.14159 * p.z)), 8.0) * a;
  } else if (pat == 8) {
    vec2 q = 26.0 * vec2(p.z, p.y + p.x);
    vec2 r = vec2(1.0, 1.7320508);
    vec2 a = mod(q, r) - r * 0.5;
    vec2 b = mod(q - r * 0.5, r) - r * 0.5;
    vec2 v = dot(a, a) < dot(b, b) ? a : b;
    float d = max(dot(abs(v), normalize(r)), abs(v.x));
    float e = smoothstep(0.42, 0.5, d);
    c = mix(c1, c2, e);
    if (g) glow = e;
  } else if (pat == 9) {
    float v = abs(sin(14.0 * p.z + 7.0 * fa));
    c = mix(c2, c1, smoothstep(0.0, 0.18, v));
    c = mix(c, c3, 0.25 * fb);
  } else if (pat == 10) {
    float t = clamp(0.5 - 0.9 * p.z, 0.0, 1.0);
    float f = smoothstep(0.35, 0.8, 1.2 * t + 0.8 * fa - 0.35);
    c = mix(c1, c2, f);
    if (g) glow = f;
  } else if (pat == 11) {
    c = mix(c1, c3, smoothstep(0.35, 0.75, fa));
    c = mix(c, c2, 0.85 * smoothstep(0.5, 0.8, fb));
    float s = h3(floor(110.0 * p));
    float tw = 0.5 + 0.5 * sin(4.0 * uTime + 60.0 * s);
    float star = smoothstep(0.965, 1.0, s);
    c += star * (0.7 + 0.7 * tw);
    glow = star * tw;
  } else if (pat == 12) {
    float h = fract(1.6 * p.z + 2.0 * p.y + 0.12 * uTime + 0.6 * fa);
    c = mix(c1, hsv(h, 0.7, 1.0), 0.78);
    glow = 0.35;
  } else if (pat == 13) {
    float e = ramp(0.045, 0.0, abs(fa - 0.5));
    float pulse = 0.65 + 0.35 * sin(3.0 * uTime - 10.0 * p.z);
    c = mix(c1, c2, e * pulse);
    glow = e * pulse;
  } else if (pat == 14) {
    vec2 q = brickRows(34.0 * vec2(p.z, p.y + p.x));
    float d = length(fract(q) - vec2(0.5, 0.0));
    c = mix(mix(c1, c2, 0.25 + 0.5 * h2(floor(q))), c3, smoothstep(0.42, 0.55, d));
  } else if (pat == 15) {
    float v = sin(38.0 * p.y + 22.0 * p.x + 9.0 * fa);
    c = v > 0.35 ? c2 : c1;
  } else if (pat == 16) {
    float v = sin(30.0 * p.z + 2.0 * sin(40.0 * p.y + 20.0 * p.x));
    c = mix(c1, c2, smoothstep(-0.2, 0.2, v));
    if (g) glow = 0.4;
  }
  if (part == 1) c *= 0.9;
  return c;
}

// ---- Surfaces -------------------------------------------------------------------------
// Albedo, bump height, gloss and emission of surface `pat` from the noise it asked for.
// uvw is the size of one pixel in uv units.
void surface(int pat, int low, vec3 base, vec3 p, vec2 uv, vec2 uvw, vec3 ln, out vec3 alb, out float h,
             out float gloss, out float emis) {
  float f0 = g_v[0], f1 = g_v[1], f2 = g_v[2], f3 = g_v[3];
  float n0 = g_v[4], n1 = g_v[5];
  h = 0.0;
  gloss = 0.0;
  emis = 0.0;
  if (pat == 27) base *= uTeamA;
  if (pat == 28) base *= uFlesh;
  if (pat == 29) base *= uPaint;
  if (pat == 1) {
    // f0 mid, f1 big, n0 fine.
    vec3 c = base * (0.78 + 0.34 * f0) * (0.9 + 0.2 * f1);
    c = mix(c, c * vec3(0.8, 0.74, 0.66), smoothstep(0.55, 0.8, f2));
    alb = c * (0.93 + 0.14 * n0);
    h = 0.5 * f0 + 0.3 * n0;
  } else if (pat == 2) {
    vec2 q = brickRows(uv * vec2(2.0, 4.0));
    vec2 f = fract(q);
    float line = min(0.5 * min(f.x, 1.0 - f.x), 0.25 * min(f.y, 1.0 - f.y));
    float m = aa(smoothstep(0.012, 0.03, line), 0.85, max(2.0 * uvw.x, 4.0 * uvw.y), 0.1);
    alb = base * (0.93 + (0.2 * h2(floor(q)) - 0.1) + 0.12 * f0) * mix(0.62, 1.0, m);
    h = 0.6 * m + 0.3 * f1;
  } else if (pat == 3) {
    float x = 5.0 * uv.x, board = floor(x), f = fract(x);
    float line = aa(smoothstep(0.0, 0.06, min(f, 1.0 - f)), 0.94, 5.0 * uvw.x, 0.12);
    alb = base * (0.85 + 0.25 * n0 + 0.16 * (h2(vec2(board, 3.0)) - 0.5)) * mix(0.55, 1.0, line);
    h = 0.5 * line + 0.2 * n0;
    gloss = 0.05;
  } else if (pat == 4) {
    float seam = aa(smoothstep(0.0, 0.02, edgeDist(fract(0.5 * uv))), 0.97, 0.5 * max(uvw.x, uvw.y), 0.04);
    alb = base * (0.85 + 0.2 * f0 + 0.07 * n0) * mix(0.6, 1.0, seam);
    h = 0.4 * seam + 0.3 * f1;
  } else if (pat == 5) {
    float cr = abs(n1 - 0.5);
    alb = base * (0.55 + 0.7 * n0) * mix(0.55, 1.0, smoothstep(0.0, 0.12, cr));
    h = n0;
  } else if (pat == 6) {
    vec3 c = base * (0.6 + 0.8 * f0) * (0.85 + 0.3 * n0);
    alb = mix(c, c * vec3(1.15, 1.2, 0.8), smoothstep(0.6, 0.85, n1));
    h = f0 + 0.5 * n0;
  } else if (pat == 7) {
    float c = abs(f0 - 0.5);
    alb = base * (0.7 + 0.5 * f1 + 0.1 * n0) * mix(0.55, 1.0, smoothstep(0.0, 0.05, c));
    h = f2;
    gloss = 0.05;
  } else if (pat == 8) {
    float r = sin(5.0 * (0.9 * p.x + 0.6 * p.z) + 6.0 * f0);
    alb = base * (0.9 + 0.1 * r) * (0.95 + 0.1 * n0);
    h = 0.15 * r + 0.1 * n1;
  } else if (pat == 9) {
    float seam = aa(smoothstep(0.0, 0.015, edgeDist(fract(uv / 1.5))), 0.98, max(uvw.x, uvw.y) / 1.5, 0.03);
    float stain = smoothstep(0.45, 0.8, f0);
    alb = base * (0.88 + 0.25 * f1 + 0.06 * n0) * mix(0.55, 1.0, seam) * (1.0 - 0.28 * stain);
    h = 0.3 * f2 + 0.2 * seam;
  } else if (pat == 10) {
    vec2 q = brickRows(uv * vec2(4.5, 14.0));
    vec2 f = fract(q);
    float e = min(0.25 * min(f.x, 1.0 - f.x), 0.1 * min(f.y, 1.0 - f.y));
    // Joints of about a centimetre: wider ones cover half the wall and it reads as pink.
    float m = aa(smoothstep(0.006, 0.014, e), 0.85, max(4.5 * uvw.x, 14.0 * uvw.y), 0.14);
    vec3 brick = base * (0.8 + 0.4 * h2(floor(q))) * (0.9 + 0.2 * n0);
    alb = mix(vec3(0.72, 0.7, 0.66), brick, m);
    h = m;
  } else if (pat == 11) {
    float c = abs(f0 - 0.5);
    alb = base * (0.9 + 0.14 * f1) * mix(0.75, 1.0, smoothstep(0.0, 0.015, c));
    // Stains run down walls, not across tops.
    alb *= 1.0 - 0.15 * smoothstep(0.5, 0.9, f2) * (1.0 - clamp(ln.y, 0.0, 1.0));
    h = 0.2 * f3;
  } else if (pat == 12) {
    vec2 q = brickRows(vec2(4.0 * uv.x, 5.0 * uv.y));
    vec2 f = fract(q);
    float cells = max(4.0 * uvw.x, 5.0 * uvw.y);
    float shade = 0.65 + 0.35 * aa(smoothstep(0.0, 0.8, f.y), 0.55, cells, 0.15);
    float e = aa(smoothstep(0.0, 0.07, min(f.x, 1.0 - f.x)), 0.93, cells, 0.15);
    alb = base * (0.82 + 0.3 * h2(floor(q))) * shade * mix(0.6, 1.0, e) * (0.9 + 0.2 * f0);
    h = 0.6 * shade;
  } else if (pat == 13) {
    float r = aa(sin(22.0 * uv.x), 0.0, 3.5 * uvw.x, 0.15);
    float rust = smoothstep(0.55, 0.85, f0);
    alb = mix(base, vec3(0.45, 0.25, 0.14), 0.6 * rust) * (0.82 + 0.18 * r);
    h = 0.5 * r;
    gloss = 0.35 * (1.0 - rust);
  } else if (pat == 14 || pat == 15) {
    float line = 1.0, board = 0.0;
    if (pat == 15) {
      float x = 7.0 * uv.x, f = fract(x);
      board = floor(x);
      line = aa(smoothstep(0.0, 0.05, min(f, 1.0 - f)), 0.95, 7.0 * uvw.x, 0.1);
    }
    float ring = 0.5 + 0.5 * sin(3.14159 * (6.0 * f0 + 1.5 * p.y));
    alb = base * (0.72 + 0.4 * f0 + 0.1 * ring) * mix(0.5, 1.0, line) * (0.92 + 0.16 * h2(vec2(board, 5.0)));
    h = 0.4 * f0 + 0.3 * line;
    gloss = 0.08;
  } else if (pat == 16) {
    float sc = smoothstep(0.82, 0.9, n1);
    alb = base * (0.8 + 0.3 * n0 + 0.2 * sc);
    h = 0.1 * n0;
    gloss = 0.7;
  } else if (pat == 17) {
    vec3 rc = mix(vec3(0.5, 0.26, 0.12), vec3(0.28, 0.14, 0.08), f0);
    rc = mix(rc, vec3(0.62, 0.38, 0.16), smoothstep(0.6, 0.85, n0));
    alb = mix(base, rc, smoothstep(0.3, 0.6, f1));
    h = f0;
    gloss = 0.05;
  } else if (pat == 18) {
    alb = base * (0.9 + 0.1 * n0);
    gloss = 1.0;
  } else if (pat == 19 || pat == 29) {
    alb = base * (0.97 + 0.05 * n0) * (0.95 + 0.07 * f0);
    h = 0.05 * n0;
    gloss = 0.85;
  } else if (pat == 20) {
    float crack = ramp(0.012, 0.0, abs(f0 - 0.5));
    alb = base * (0.78 + 0.3 * n0 + 0.12 * n1) * (1.0 - 0.5 * crack) + 0.04 * smoothstep(0.88, 0.95, n1);
    h = 0.5 * n0 + 0.3 * n1 - crack;
    gloss = 0.12;
  } else if (pat == 21) {
    vec3 c = mix(base * vec3(0.78, 0.92, 0.7), base * vec3(1.22, 1.1, 0.75), f0) * (0.7 + 0.45 * n0) *
             (0.9 + 0.2 * n1);
    alb = mix(c, c * vec3(1.25, 1.05, 0.65), 0.5 * smoothstep(0.7, 0.9, f1));
    h = 0.7 * n0 + 0.3 * n1;
  } else if (pat == 22) {
    float s = h3(floor(90.0 * p));
    vec3 toCam = unit(uCamPos - vWorld);
    float sparkle = smoothstep(0.985, 1.0, s) *
                    (0.5 + 0.5 * sin(3.0 * uTime + 80.0 * s + 20.0 * (toCam.x + toCam.y + toCam.z)));
    vec3 c = base * (0.9 + 0.1 * f0) + 0.8 * sparkle;
    alb = mix(c, c * vec3(0.88, 0.94, 1.02), smoothstep(0.5, 0.8, f1));
    h = 0.5 * f2;
    gloss = 0.25;
  } else if (pat == 23) {
    alb = base;
    gloss = 1.0;
  } else if (pat == 24) {
    alb = base * (0.85 + 0.3 * n0);
    h = 0.4 * n1;
  } else if (pat == 25 || pat == 27) {
    float w = aa(sin(120.0 * uv.x) * sin(120.0 * uv.y), 0.0, 19.1 * max(uvw.x, uvw.y), 0.15);
    alb = base * (0.9 + 0.1 * w) * (0.92 + 0.15 * f0);
    h = 0.1 * w;
    if (pat == 27) gloss = 0.25;
  } else if (pat == 26) {
    alb = 1.5 * base;
    emis = 1.0;
  } else if (pat == 30) {
    float glow;
    alb = skinColour(low, p, f0, f1, glow) * (0.94 + 0.08 * n0);
    gloss = 0.55;
    emis = glow;
  } else {
    // 0 plain, 28 flesh, 31 and anything unknown.
    alb = base * (0.97 + 0.06 * n0);
    if (pat == 28) gloss = 0.15;
  }
}

float shadowTerm(vec3 P, vec3 N, float nl) {
  if (uShadowOn < 0.5) return 1.0;
  vec4 c4 = uLightVP * vec4(P + 0.05 * N, 1.0);
  vec3 c = c4.xyz / c4.w * 0.5 + 0.5;
  if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0 || c.z > 1.0) return 1.0;
  float bias = (0.05 + 0.16 * (1.0 - nl)) / uShadowRange;
  float texel = 1.0 / uShadowRes;
  int r = uQuality >= 2 ? 2 : 1;
  int side = 2 * r + 1;
  float lit = 0.0;
  for (int i = 0; i < side * side; i++) {
    vec2 o = vec2(float(i % side - r), float(i / side - r));
    float d = texture(uShadowMap, c.xy + o * texel).r;
    lit += c.z - bias > d ? 0.0 : 1.0;
  }
  vec2 e = 2.0 * abs(c.xy - 0.5);
  float fade = 1.0 - smoothstep(0.82, 1.0, max(e.x, e.y));
  return mix(1.0, lit / float(side * side), fade);
}

void main() {
  int pat = vCode >> 3;
  int low = vCode & 3;
  bool shiny = (vCode & 4) != 0;
  vec3 dpx = dFdx(vWorld), dpy = dFdy(vWorld);
  vec3 N = unit(cross(dpx, dpy));
  vec3 V = uCamPos - vWorld;
  float dist = length(V);
  V = V / max(dist, 1e-6);
  // Every face is two-sided.
  if (dot(N, V) < 0.0) N = -N;
  vec3 ln = unit(cross(dFdx(vLocal), dFdy(vLocal)));
  bool worldSpace = pat == 1 || pat == 8 || pat == 20 || pat == 21 || pat == 22 || pat == 23;
  vec3 p = worldSpace ? vWorld : vLocal;
  vec3 al = abs(ln);
  vec2 uv = (al.y > al.x && al.y > al.z) ? p.xz : (al.x > al.z ? p.zy : p.xy);

  // Noise first: where the surface samples it, then the nine values.
  int octaves = uQuality >= 2 ? 4 : (uQuality == 1 ? 3 : 2);
  for (int k = 0; k < 9; k++) g_q[k] = vec3(0.0);
  planNoise(pat, low, p, uv);
  g_v[0] = fbm(g_q[0], octaves);
  g_v[1] = fbm(g_q[1], octaves);
  g_v[2] = fbm(g_q[2], octaves);
  g_v[3] = fbm(g_q[3], octaves);
  g_v[4] = vnoise(g_q[4]);
  g_v[5] = vnoise(g_q[5]);
  g_v[6] = vnoise(g_q[6]);
  g_v[7] = vnoise(g_q[7]);
  g_v[8] = vnoise(g_q[8]);

  vec3 alb;
  float h, gloss, emis;
  surface(pat, low, vCol, p, uv, fwidth(uv), ln, alb, h, gloss, emis);
  if (shiny) gloss = max(gloss, 0.6);
  float dhx = dFdx(h), dhy = dFdy(h);

  vec3 Nb = N;
  if (pat == 23) {
    float a = g_v[4], b = g_v[5], c = g_v[6];
    float wx = 0.5 * (b - a) + 0.3 * (c - 0.5);
    float wz = 0.5 * (a + b - 1.0) + 0.25 * (c - a);
    Nb = unit(N + 0.45 * vec3(wx, 0.0, wz));
  } else if (uQuality >= 1) {
    vec3 r1 = cross(dpy, N), r2 = cross(N, dpx);
    float det = dot(dpx, r1);
    vec3 grad = sign(det) * (dhx * r1 + dhy * r2);
    float fade = clamp(1.0 - dist / 30.0, 0.0, 1.0);
    Nb = unit(abs(det) * N - 0.35 * 0.03 * fade * grad);
    if (dot(Nb, V) < -0.2) Nb = N;
  }

  vec3 L = unit(uSunDir);
  float ndl = max(dot(Nb, L), 0.0);
  float sh = uVM > 0.5 ? 1.0 : shadowTerm(vWorld, N, max(dot(N, L), 0.0));
  vec3 sky = mix(0.62 * uAmb, 1.2 * uAmb + 0.12 * uFogCol, clamp(0.5 * Nb.y + 0.5, 0.0, 1.0));
  float ao = uVM > 0.5 ? 1.0
                       : mix(0.72, 1.0, clamp(0.5 * vWorld.y + 0.5, 0.0, 1.0)) *
                             mix(0.82, 1.0, clamp(0.5 * N.y + 0.5, 0.0, 1.0));
  vec3 lit = sky * ao + uSunCol * ndl * sh;

  vec3 H = unit(L + V);
  float s = 6.0 + 160.0 * gloss * gloss;
  float glint = pow(max(dot(Nb, H), 0.0), s) * gloss * (0.25 + 0.75 * sh) * (0.35 + 0.65 * s / 166.0);
  vec3 glintCol = uSunCol * glint * (pat == 23 ? 3.0 : 1.2);

  int nl = min(uNL, 8);
  for (int i = 0; i < nl; i++) {
    vec3 lv = uLP[i].xyz - vWorld;
    float d = length(lv), r = uLP[i].w;
    if (d > r) continue;
    float k = 1.0 - d / r;
    float att = k * k;
    vec3 ld = lv / max(d, 1e-4);
    lit += uLC[i] * att * (1.1 * max(dot(Nb, ld), 0.0) + 0.15);
    glintCol += uLC[i] * att * pow(max(dot(Nb, unit(ld + V)), 0.0), s) * gloss * 0.6;
  }

  vec3 col = alb * uTint * lit + glintCol + alb * emis * (1.0 + uEmit);

  if (pat == 23) {
    float f = pow(1.0 - max(dot(Nb, V), 0.0), 3.0);
    vec3 refl = 0.6 * mix(uFogCol, 0.5 * uSea + 0.5 * uFogCol, 0.2);
    float depthTint = 0.55 + 0.45 * g_v[0];
    col = mix(alb * (0.45 + 0.55 * depthTint) * (0.8 * sky + 0.35 * uSunCol * sh),
              refl * (sky + 0.2 * uSunCol), 0.75 * f) +
          uSunCol * pow(max(dot(Nb, H), 0.0), 240.0) * 2.6 * sh;
    if (uIsland > 0.0) {
      float e = length(vWorld.xz) - uIsland;
      float foam = ramp(7.0, 0.0, e) * smoothstep(-2.0, 0.0, e) *
                   (0.35 + 0.65 * (0.5 + 0.5 * sin(1.7 * e - 1.3 * uTime + 5.0 * g_v[7])) * (0.5 + g_v[8]));
      col = mix(col, vec3(0.92, 0.96, 1.0) * (sky + 0.4 * uSunCol * sh), clamp(foam, 0.0, 0.9));
    }
  }

  float fd = dist * uFogDen * 0.0085;
  float fog = uVM > 0.5 ? 0.0 : 1.0 - exp(-fd * fd);
  col = mix(col, uFogCol, clamp(fog, 0.0, 1.0));
  col = col / (col + 0.9) * 1.75;
  col = pow(clamp(col, 0.0, 1.0), vec3(1.0 / 1.12));
  fragColor = vec4(col, 1.0);
}
)";

// Transforms positions only, with no colour or normal. The surface program's shadowTerm later
// reads the red channel of a depth texture through uLightVP, so this pass needs nothing but depth.
const char* const kDepthVS = R"(#version 330
in vec3 vertexPosition;
uniform mat4 mvp;
void main() { gl_Position = mvp * vec4(vertexPosition, 1.0); }
)";

// Declares no output and does nothing; the rasteriser still writes each fragment's depth, which is
// the only result this program is used for.
const char* const kDepthFS = R"(#version 330
void main() {}
)";

// Hands the raw vertex position on as the view direction; the fragment shader normalizes it, so
// the sphere's radius does not matter. Swizzling to xyww makes z equal w, so after the perspective
// divide the depth is always exactly 1. The dome therefore never hides geometry drawn in front of
// it, whatever its scale.
const char* const kSkyVS = R"(#version 330
in vec3 vertexPosition;
uniform mat4 mvp;
out vec3 vDir;
void main() {
  vDir = vertexPosition;
  // On the far plane whatever the sphere's size.
  gl_Position = (mvp * vec4(vertexPosition, 1.0)).xyww;
}
)";

// Colours the sky from the normalized direction. The gradient runs from uHor to uTop with exponent
// 0.55 and fades to 0.85 * uHor as d.y falls to -0.2. By day the sun adds a sharp disc (power 400)
// and two wider halos. At night there is a small disc, and hashed 220-per-unit direction cells
// give twinkling stars fading out at the horizon. Clouds project d by d.xz / (d.y + 0.12) and
// scroll with uTime, and their threshold is mix(0.72, 0.38, uClouds): at 0.5 it is 0.55, with full
// cover at 0.77. Shading compares G with G stepped toward the sun. Lite G is two octaves scaled by
// 1.6.
const char* const kSkyFS = R"(#version 330
in vec3 vDir;
out vec4 fragColor;
uniform vec3 uHor;
uniform vec3 uTop;
uniform vec3 uSunDir;
uniform vec3 uSunCol;
uniform float uTime;
uniform float uNight;
uniform float uClouds;
uniform int uQuality;

float ramp(float a, float b, float x) {
  float t = clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
float h2(vec2 q) { return fract(sin(dot(q, vec2(127.1, 311.7))) * 43758.5453); }
float vn(vec2 x) {
  vec2 i = floor(x), f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  float a = h2(i), b = h2(i + vec2(1.0, 0.0)), c = h2(i + vec2(0.0, 1.0)), d = h2(i + vec2(1.0, 1.0));
  return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}
float G(vec2 p) {
#ifdef LITE
  float s = 0.5 * vn(p);
  s += 0.25 * vn(p * 2.02 + 17.3);
  return s * 1.6;
#else
  // Five octaves; the count is not a constant, so the driver keeps one loop instead of
  // unrolling it into five copies.
  int octaves = uQuality >= 0 ? 5 : 4;
  float a = 0.5, s = 0.0;
  for (int i = 0; i < octaves; i++) {
    s += a * vn(p);
    p = p * 2.02 + 17.3;
    a *= 0.5;
  }
  return s;
#endif
}

void main() {
  vec3 d = normalize(vDir);
  float h = clamp(d.y, -0.2, 1.0);
  vec3 col = mix(uHor, uTop, pow(max(h, 0.0), 0.55));
  col = mix(col, 0.85 * uHor, ramp(0.0, -0.2, d.y));
  vec3 L = uSunDir * inversesqrt(max(dot(uSunDir, uSunDir), 1e-30));
  float sd = max(dot(d, L), 0.0);
  if (uNight < 0.5) {
    col += uSunCol * (3.0 * pow(sd, 400.0) + 0.28 * pow(sd, 12.0) + 0.08 * pow(sd, 3.0));
  } else {
    col += smoothstep(0.999, 0.9996, sd) * 1.6 * vec3(0.85, 0.9, 1.0);
    col += vec3(0.4, 0.5, 0.75) * 0.35 * pow(sd, 30.0);
    vec3 g = floor(220.0 * d);
    float hs = fract(sin(dot(g, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
    float st = smoothstep(0.9935, 1.0, hs) * smoothstep(0.0, 0.15, d.y);
    float tw = 0.6 + 0.4 * sin(3.0 * uTime + 90.0 * hs);
    col += vec3(0.9, 0.95, 1.0) * st * tw * (0.5 + fract(7.0 * hs));
    col += smoothstep(0.55, 1.0, G(3.0 * vec2(d.x, d.z) / (abs(d.y) + 0.4))) * 0.06 *
           smoothstep(0.1, 0.5, d.y) * vec3(0.4, 0.45, 0.7);
  }
  if (d.y > 0.02 && uClouds > 0.02) {
    vec2 q = 0.9 * d.xz / (d.y + 0.12) + vec2(0.012, 0.004) * uTime;
    float v = G(1.2 * q);
    float cover = mix(0.72, 0.38, uClouds);
    float c = smoothstep(cover, cover + 0.22, v);
    float shade = clamp(0.55 + 3.0 * (v - G(1.2 * q + 0.12 * L.xz)), 0.0, 1.0);
    vec3 cc = mix(vec3(0.62, 0.66, 0.74), vec3(1.0), shade);
    cc *= uNight >= 0.5 ? 2.0 * vec3(0.12, 0.14, 0.22) : mix(vec3(1.0), uSunCol, 0.35);
    c *= smoothstep(0.02, 0.22, d.y);
    col = mix(col, cc, 0.92 * c);
  }
  fragColor = vec4(col, 1.0);
}
)";

// Builds the source actually handed to the GLSL compiler. GLSL requires #version to come before
// any other directive, so the LITE define cannot be prepended and goes after the first line
// instead. The pixel shaders use that define to choose cheaper noise: single-hash value noise with
// no fbm octaves in the surface program, and two octaves in the sky program. The caller owns the
// returned string, and the source array is never modified.
std::string ShaderVariant(const char* source, bool lite) {
  // The copy reads source up to its terminating NUL, so a text without one must not be passed.
  std::string s = source;
  // Without lite, the text comes back exactly as given, byte for byte.
  if (!lite) return s;
  // Finds the end of the #version line. For kDepthFS, "#version 330" is 12 characters long, so eol
  // is 12 and the define goes in at index 13.
  const size_t eol = s.find('\n');
  // A one-line source gets a newline first, so the define still starts on a line of its own after
  // the version directive. The trailing newline ends the directive.
  if (eol == std::string::npos) return s + "\n#define LITE 1\n";
  // Inserts at eol + 1, just past the newline, so the version line stays the first line and every
  // later line moves down by one. Line numbers in compiler messages therefore run one higher than
  // in these constants.
  s.insert(eol + 1, "#define LITE 1\n");
  // The result is returned by value, so the caller can keep it after the call ends.
  return s;
}
