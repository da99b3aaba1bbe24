// Kestrune profile file: the scrambled, checked blob shared by the local file and the cloud
// save, its mixing primitives, and the file's load and save.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "profile/profile.h"

// The profile keys are build settings (-DKES_PROFILE_KEY_A=... or the CMake cache variables
// of the same names). Profile files and cloud saves can only be exchanged between builds
// that use the same four values; the defaults below are the ones every released build uses,
// so change them only for a build that must never read the others' files.
#ifndef KES_PROFILE_KEY_A
#define KES_PROFILE_KEY_A 0x6B3E2F91D04C7A55ull
#endif
#ifndef KES_PROFILE_KEY_B
#define KES_PROFILE_KEY_B 0xA7C15E3D92F06B18ull
#endif
#ifndef KES_PROFILE_STREAM_STEP
#define KES_PROFILE_STREAM_STEP 0x5851F42D4C957F2Dull
#endif
#ifndef KES_PROFILE_ROT
#define KES_PROFILE_ROT 27
#endif

constexpr uint64_t kProfileKeyA = KES_PROFILE_KEY_A;
constexpr uint64_t kProfileKeyB = KES_PROFILE_KEY_B;
constexpr uint64_t kProfileStreamStep = KES_PROFILE_STREAM_STEP;
constexpr int kProfileRot = KES_PROFILE_ROT;
static_assert(kProfileRot >= 1 && kProfileRot <= 63, "the profile rotation count is 1..63");

constexpr int kProfilePayloadV1 = 126;
constexpr int kProfilePayloadV2 = 142;
constexpr int kProfileBlobSize = 4 + 1 + 8 + kProfilePayloadV2 + 8;  // 163
constexpr int kProfileMinBlob = 37;
constexpr int kProfileMaxBlob = 4096;

// Why a load failed: a file that does not exist, a damaged blob, or a file that exists but
// could not be read (it must then be left alone).
extern const char* const kProfErrMissing;     // "yok"
extern const char* const kProfErrDamaged;     // "bozuk"
extern const char* const kProfErrUnreadable;  // "okunamadı"

// SplitMix64's finaliser and step.
uint64_t Mix64(uint64_t z);
uint64_t Next64(uint64_t x);
// The keyed check value of n bytes.
uint64_t KeyedHash(const uint8_t* data, size_t n, uint64_t seed);
// Scrambles or unscrambles (the same call both ways) n bytes in place.
void Stream(uint8_t* bytes, size_t n, uint64_t seed);

std::vector<uint8_t> EncodeProfile(const Profile& p);
// Reads a version 1 or 2 blob. On failure the profile is untouched and error is "bozuk".
bool DecodeProfile(const uint8_t* data, size_t n, Profile& p, std::string& error);
inline bool DecodeProfile(const std::vector<uint8_t>& blob, Profile& p, std::string& error) {
  return DecodeProfile(blob.data(), blob.size(), p, error);
}

// Writes the profile to path without ever losing the old file: the blob goes to path+".tmp",
// is flushed to disk and renamed over path in one step. False leaves path as it was.
bool SaveProfile(const std::string& path, const Profile& p);
// Reads at most 4096 bytes of the file; error is "yok" only when it does not exist,
// "okunamadı" when it exists but cannot be read, else as for DecodeProfile.
bool LoadProfile(const std::string& path, Profile& p, std::string& error);
// Moves a damaged file aside to `bad`, replacing an older one; false if it stayed.
bool MoveProfileAside(const std::string& path, const std::string& bad);
// Deletes a profile file (the guest's, once its progress went to an account).
bool DeleteProfileFile(const std::string& path);
