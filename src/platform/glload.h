// Kestrune platform layer: the OpenGL 3.3 core entry points. Linux takes them from libepoxy.
// Windows' opengl32.dll exports only OpenGL 1.1; everything newer is fetched through SDL once
// a context is current (GlLoadFunctions), into pointers that the usual names stand for.
#pragma once
#ifdef _WIN32

// gl.h would pull in all of windows.h for these two, whose macros clash with the layer's names.
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// Every entry point newer than OpenGL 1.1 that the layer calls. One that the driver lacks
// makes the window fail to open, as a missing GL 3.3 context does.
#define KES_GL_FUNCTIONS(X) \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture) \
  X(PFNGLATTACHSHADERPROC, glAttachShader) \
  X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation) \
  X(PFNGLBINDBUFFERPROC, glBindBuffer) \
  X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
  X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
  X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) \
  X(PFNGLBLENDEQUATIONPROC, glBlendEquation) \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) \
  X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
  X(PFNGLBUFFERDATAPROC, glBufferData) \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) \
  X(PFNGLCOMPILESHADERPROC, glCompileShader) \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram) \
  X(PFNGLCREATESHADERPROC, glCreateShader) \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) \
  X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
  X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) \
  X(PFNGLDELETESHADERPROC, glDeleteShader) \
  X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) \
  X(PFNGLDETACHSHADERPROC, glDetachShader) \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer) \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D) \
  X(PFNGLGENBUFFERSPROC, glGenBuffers) \
  X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) \
  X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) \
  X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays) \
  X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog) \
  X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) \
  X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) \
  X(PFNGLGETSHADERIVPROC, glGetShaderiv) \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram) \
  X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage) \
  X(PFNGLSHADERSOURCEPROC, glShaderSource) \
  X(PFNGLUNIFORM1FPROC, glUniform1f) \
  X(PFNGLUNIFORM1IPROC, glUniform1i) \
  X(PFNGLUNIFORM3FPROC, glUniform3f) \
  X(PFNGLUNIFORM3FVPROC, glUniform3fv) \
  X(PFNGLUNIFORM4FPROC, glUniform4f) \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv) \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv) \
  X(PFNGLUSEPROGRAMPROC, glUseProgram) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)

#define KES_GL_DECLARE(type, name) extern type kes_##name;
KES_GL_FUNCTIONS(KES_GL_DECLARE)
#undef KES_GL_DECLARE

#define glActiveTexture kes_glActiveTexture
#define glAttachShader kes_glAttachShader
#define glBindAttribLocation kes_glBindAttribLocation
#define glBindBuffer kes_glBindBuffer
#define glBindFramebuffer kes_glBindFramebuffer
#define glBindRenderbuffer kes_glBindRenderbuffer
#define glBindVertexArray kes_glBindVertexArray
#define glBlendEquation kes_glBlendEquation
#define glBlendFuncSeparate kes_glBlendFuncSeparate
#define glBlitFramebuffer kes_glBlitFramebuffer
#define glBufferData kes_glBufferData
#define glCheckFramebufferStatus kes_glCheckFramebufferStatus
#define glCompileShader kes_glCompileShader
#define glCreateProgram kes_glCreateProgram
#define glCreateShader kes_glCreateShader
#define glDeleteBuffers kes_glDeleteBuffers
#define glDeleteFramebuffers kes_glDeleteFramebuffers
#define glDeleteProgram kes_glDeleteProgram
#define glDeleteRenderbuffers kes_glDeleteRenderbuffers
#define glDeleteShader kes_glDeleteShader
#define glDeleteVertexArrays kes_glDeleteVertexArrays
#define glDetachShader kes_glDetachShader
#define glEnableVertexAttribArray kes_glEnableVertexAttribArray
#define glFramebufferRenderbuffer kes_glFramebufferRenderbuffer
#define glFramebufferTexture2D kes_glFramebufferTexture2D
#define glGenBuffers kes_glGenBuffers
#define glGenFramebuffers kes_glGenFramebuffers
#define glGenRenderbuffers kes_glGenRenderbuffers
#define glGenVertexArrays kes_glGenVertexArrays
#define glGetProgramInfoLog kes_glGetProgramInfoLog
#define glGetProgramiv kes_glGetProgramiv
#define glGetShaderInfoLog kes_glGetShaderInfoLog
#define glGetShaderiv kes_glGetShaderiv
#define glGetUniformLocation kes_glGetUniformLocation
#define glLinkProgram kes_glLinkProgram
#define glRenderbufferStorage kes_glRenderbufferStorage
#define glShaderSource kes_glShaderSource
#define glUniform1f kes_glUniform1f
#define glUniform1i kes_glUniform1i
#define glUniform3f kes_glUniform3f
#define glUniform3fv kes_glUniform3fv
#define glUniform4f kes_glUniform4f
#define glUniform4fv kes_glUniform4fv
#define glUniformMatrix4fv kes_glUniformMatrix4fv
#define glUseProgram kes_glUseProgram
#define glVertexAttribPointer kes_glVertexAttribPointer

#else
#include <epoxy/gl.h>
#endif

namespace plat {
// Fetches the entry points above for the current context (nothing to do on Linux). False,
// with the first missing name in *missing, when the driver lacks one.
bool GlLoadFunctions(const char** missing);
}  // namespace plat
