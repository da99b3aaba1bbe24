// Kestrune model pack: the bytes of assets/models, packed at build time and linked into
// the program. Layout: "KRMD", u32 count, then per model u16 name length, name, i32 text
// length, text (little-endian, no padding).
#pragma once

// The generated pack source defines both; g_pak_end points one past the last byte.
extern const unsigned char g_pak_start[];
extern const unsigned char* const g_pak_end;
