// Kestrune platform layer: GPU resources (shader programs and their uniforms, static
// meshes, RGBA textures and the depth-only framebuffer).
#include <string>
#include <vector>

#include "platform/internal.h"

namespace {

// Indexed by CompileStage: fragment shaders take entry 1 and any other stage type entry 0, so log
// lines only ever name "vertex" or "fragment".
const char* const kStageNames[] = {"vertex", "fragment"};

// Compiles one stage and returns the shader object, or 0 after logging the compiler's message and
// deleting the failed shader, so callers only need to test for 0.
GLuint CompileStage(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The buffer is at least one byte, so &log[0] is valid even when the driver reports a length
    // of 0; a length of 1 holds only the terminator.
    std::string log(len > 1 ? static_cast<size_t>(len) : 1, '\0');
    glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    TraceLog(LOG_WARNING, "SHADER: %s shader failed to compile: %s",
             kStageNames[type == GL_FRAGMENT_SHADER ? 1 : 0], log.c_str());
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The depth framebuffer that BeginDepthTarget bound, or 0 while drawing to the window.
// LoadDepthTarget rebinds it after its completeness check, UnloadDepthTarget compares against it,
// and EndDepthTarget and GpuShutdown clear it.
GLuint g_boundDepthFbo = 0;

}  // namespace

namespace plat {
// Only forgets the remembered binding; no GL object is deleted here.
void GpuShutdown() { g_boundDepthFbo = 0; }
}  // namespace plat

// ---- Shaders ----------------------------------------------------------------------

Shader LoadShaderFromMemory(const char* vertexSource, const char* fragmentSource) {
  Shader sh;
  if (!plat::HasContext() || !vertexSource || !fragmentSource) {
    TraceLog(LOG_WARNING, "SHADER: no context or no source");
    return sh;
  }
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource);
  // The fragment stage is compiled only after the vertex stage succeeded, so a vertex error is
  // logged once and the work stops there.
  GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, fragmentSource) : 0;
  if (!vs || !fs) {
    // Only vs can be nonzero at this point, because CompileStage already deleted any stage that
    // failed.
    if (vs) glDeleteShader(vs);
    return sh;
  }
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vs);
  glAttachShader(prog, fs);
  // Attribute locations take effect only if bound before linking; 0 and 3 match the arrays that
  // UploadMesh enables.
  glBindAttribLocation(prog, 0, "vertexPosition");
  glBindAttribLocation(prog, 3, "vertexColor");
  glLinkProgram(prog);
  // The stages can be freed once linking is done; the program keeps its linked code, and its info
  // log stays readable for the failure branch below.
  glDetachShader(prog, vs);
  glDetachShader(prog, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
    std::string log(len > 1 ? static_cast<size_t>(len) : 1, '\0');
    glGetProgramInfoLog(prog, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    TraceLog(LOG_WARNING, "SHADER: program failed to link: %s", log.c_str());
    glDeleteProgram(prog);
    return sh;
  }
  sh.id = prog;
  // Either location stays -1 when the program has no such active uniform, and DrawMesh then skips
  // it.
  sh.locMvp = glGetUniformLocation(prog, "mvp");
  sh.locModel = glGetUniformLocation(prog, "matModel");
  TraceLog(LOG_DEBUG, "SHADER: program %u ready", prog);
  return sh;
}

bool IsShaderValid(Shader shader) { return shader.id != 0; }

void UnloadShader(Shader shader) {
  // Pending batch vertices are drawn first, and the cached current program is reset so the cache
  // never names a deleted program.
  if (!shader.id || !plat::HasContext()) return;
  plat::BatchFlush();
  plat::UseProgram(0);
  glDeleteProgram(shader.id);
}

int GetShaderLocation(Shader shader, const char* uniformName) {
  if (!shader.id || !uniformName) return -1;
  return glGetUniformLocation(shader.id, uniformName);
}

namespace {
// glUniform* writes into the current program, so the program is bound through the cached
// UseProgram first; it stays bound afterwards.
bool Ready(Shader shader, int loc) {
  if (!shader.id || loc < 0) return false;
  plat::UseProgram(shader.id);
  return true;
}
}  // namespace

void SetShaderFloat(Shader shader, int loc, float value) {
  if (Ready(shader, loc)) glUniform1f(loc, value);
}
void SetShaderInt(Shader shader, int loc, int value) {
  if (Ready(shader, loc)) glUniform1i(loc, value);
}
void SetShaderVec3(Shader shader, int loc, Vector3 v) {
  if (Ready(shader, loc)) glUniform3f(loc, v.x, v.y, v.z);
}
void SetShaderVec4(Shader shader, int loc, Vector4 v) {
  if (Ready(shader, loc)) glUniform4f(loc, v.x, v.y, v.z, v.w);
}
void SetShaderVec3Array(Shader shader, int loc, const Vector3* values, int count) {
  static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 is three packed floats");
  if (values && count > 0 && Ready(shader, loc)) {
    // The static_assert lets the array be read as plain floats; count is in vectors, so count 4
    // sends 12 floats.
    glUniform3fv(loc, count, &values[0].x);
  }
}
void SetShaderVec4Array(Shader shader, int loc, const Vector4* values, int count) {
  static_assert(sizeof(Vector4) == 4 * sizeof(float), "Vector4 is four packed floats");
  if (values && count > 0 && Ready(shader, loc)) {
    glUniform4fv(loc, count, &values[0].x);
  }
}
void SetShaderMatrix(Shader shader, int loc, const Matrix& value) {
  // Matrix is already column-major, so no transpose is asked for.
  if (Ready(shader, loc)) glUniformMatrix4fv(loc, 1, GL_FALSE, value.m);
}

// ---- Meshes -----------------------------------------------------------------------

Mesh UploadMesh(const float* positions, const uint8_t* colors, int vertexCount) {
  Mesh mesh;
  // Null positions or no vertices give a mesh with vao 0, which IsMeshValid rejects.
  if (!plat::HasContext() || !positions || vertexCount <= 0) return mesh;
  glGenVertexArrays(1, &mesh.vao);
  glBindVertexArray(mesh.vao);
  glGenBuffers(1, &mesh.positions);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.positions);
  // Three floats per vertex: 100 vertices upload 1200 bytes, computed in size_t.
  glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 3 * vertexCount, positions, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
  // Without colours, each vertex gets four bytes of 255 (opaque white); the vector outlives the
  // glBufferData call that copies it.
  std::vector<uint8_t> white;
  if (!colors) {
    white.assign(static_cast<size_t>(vertexCount) * 4, 255);
    colors = white.data();
  }
  glGenBuffers(1, &mesh.colors);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.colors);
  glBufferData(GL_ARRAY_BUFFER, 4 * static_cast<size_t>(vertexCount), colors, GL_STATIC_DRAW);
  glEnableVertexAttribArray(3);
  // Normalised bytes reach the shader's vec4 vertexColor as 0..1, so 255 becomes 1.0.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  mesh.vertexCount = vertexCount;
  return mesh;
}

Mesh GenMeshSphere(float radius, int rings, int slices) {
  std::vector<float> pos;
  plat::SphereTriangles(
      {0, 0, 0}, radius, rings, slices,
      [](Vector3 a, Vector3 b, Vector3 c, Vector3 out, void* user) {
        auto* p = static_cast<std::vector<float>*>(user);
        Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        Vector3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                  e1.x * e2.y - e1.y * e2.x};
        // The face normal e1 x e2 is checked against the outward direction; a negative dot means
        // clockwise seen from outside, and swapping b and c fixes that. Example: a=(0,0,0),
        // b=(0,1,0), c=(1,0,0) gives n=(0,0,-1); with out=(0,0,1) the dot is -1, so b and c swap.
        if (n.x * out.x + n.y * out.y + n.z * out.z < 0) std::swap(b, c);
        for (Vector3 v : {a, b, c}) p->insert(p->end(), {v.x, v.y, v.z});
      },
      &pos);
  // Three floats make one vertex; if no triangles were emitted, UploadMesh returns an empty mesh.
  return UploadMesh(pos.data(), nullptr, static_cast<int>(pos.size() / 3));
}

bool IsMeshValid(const Mesh& mesh) { return mesh.vao != 0 && mesh.vertexCount > 0; }

// Only nonzero names are deleted; without a context nothing is freed.
void UnloadMesh(Mesh mesh) {
  if (!plat::HasContext()) return;
  if (mesh.positions) glDeleteBuffers(1, &mesh.positions);
  if (mesh.colors) glDeleteBuffers(1, &mesh.colors);
  if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
}

void DrawMesh(const Mesh& mesh, Shader shader, const Matrix& transform) {
  if (!IsMeshValid(mesh) || !shader.id || !plat::HasContext()) return;
  // Everything batched before this mesh is drawn first, so the order holds.
  plat::BatchFlush();
  plat::UseProgram(shader.id);
  // MatMul applies its second argument first, so the model transform acts first, then the view,
  // then the projection.
  Matrix mvp = plat::MatMul(plat::MatMul(plat::CurrentProjection(), plat::CurrentModelview()),
                            transform);
  if (shader.locMvp >= 0) glUniformMatrix4fv(shader.locMvp, 1, GL_FALSE, mvp.m);
  if (shader.locModel >= 0) glUniformMatrix4fv(shader.locModel, 1, GL_FALSE, transform.m);
  glBindVertexArray(mesh.vao);
  glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
  glBindVertexArray(0);
}

// ---- Textures ---------------------------------------------------------------------

Texture LoadTextureRGBA(const uint8_t* pixels, int width, int height) {
  Texture t;
  if (!plat::HasContext() || !pixels || width <= 0 || height <= 0) return t;
  // Pending batch vertices are drawn before the unit 0 binding changes.
  plat::BatchFlush();
  glGenTextures(1, &t.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  t.width = width;
  t.height = height;
  return t;
}

void UnloadTexture(Texture texture) {
  if (!texture.id || !plat::HasContext()) return;
  plat::BatchFlush();
  glDeleteTextures(1, &texture.id);
}

void BindTexture(Texture texture, int unit) {
  // Units outside 0..15 are ignored, and texture id 0 unbinds the unit; unit 0 is made active
  // again because texture creation here binds on unit 0.
  if (!plat::HasContext() || unit < 0 || unit > 15) return;
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glActiveTexture(GL_TEXTURE0);
}

// ---- Depth-only framebuffer -------------------------------------------------------

DepthTarget LoadDepthTarget(int width, int height) {
  DepthTarget t;
  if (!plat::HasContext() || width <= 0 || height <= 0) return t;
  plat::BatchFlush();
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex);
  // A null pointer reserves 24-bit depth storage without filling it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  // With no colour attachment, both draw and read buffers are set to none, which completeness
  // requires.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  // The binding that was active before (a depth target or the window's 0) is restored, so creating
  // a target in the middle of a pass does not redirect drawing.
  glBindFramebuffer(GL_FRAMEBUFFER, g_boundDepthFbo);
  // On failure both new objects are deleted and a target with fbo 0 is returned.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    TraceLog(LOG_WARNING, "PLATFORM: depth framebuffer %dx%d incomplete (0x%x)", width,
             height, status);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    return t;
  }
  t.fbo = fbo;
  // The depth texture is stored as a Texture so BindTexture can sample it later.
  t.depth = {tex, width, height};
  return t;
}

void UnloadDepthTarget(DepthTarget target) {
  if (!plat::HasContext()) return;
  plat::BatchFlush();
  if (target.fbo) {
    // A target that is still bound is ended first, which returns to the window and its viewport
    // before the framebuffer disappears.
    if (g_boundDepthFbo == target.fbo) EndDepthTarget();
    glDeleteFramebuffers(1, &target.fbo);
  }
  if (target.depth.id) glDeleteTextures(1, &target.depth.id);
}

void BeginDepthTarget(DepthTarget target) {
  if (!target.fbo || !plat::HasContext()) return;
  // Vertices batched for the previous surface are drawn there before the switch; then the viewport
  // and 2D matrices take the target's size.
  plat::BatchFlush();
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  g_boundDepthFbo = target.fbo;
  plat::SetViewportPixels(0, 0, target.depth.width, target.depth.height);
  plat::SetTargetSize(target.depth.width, target.depth.height);
}

void EndDepthTarget() {
  // With no target bound this does nothing, so an unmatched End leaves the current viewport alone.
  if (!plat::HasContext() || !g_boundDepthFbo) return;
  plat::BatchFlush();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  g_boundDepthFbo = 0;
  plat::RestoreWindowViewport();
  plat::SetTargetSize(0, 0);
}
