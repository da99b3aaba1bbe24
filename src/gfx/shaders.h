// Kestrune shader texts: the surface program (every procedural material, the weapon skin
// patterns, water, sun, shadow, point lights, fog and the tone curve), the depth program
// of the shadow pass and the sky program. All are GLSL 330; the lite path inserts
// "#define LITE 1" after the version line of the two pixel shaders.
#pragma once
#include <string>

extern const char* const kSurfaceVS;
extern const char* const kSurfaceFS;
extern const char* const kDepthVS;
extern const char* const kDepthFS;
extern const char* const kSkyVS;
extern const char* const kSkyFS;

// The source with "#define LITE 1" as its second line when lite is set.
std::string ShaderVariant(const char* source, bool lite);
