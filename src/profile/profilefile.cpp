// Kestrune profile file: the blob's layout, scrambling and check value.
#include "profile/profilefile.h"

#include <cstring>

#include "sim/guns.h"

// DecodeProfile, LoadProfile and the store compare errors against these values, so every failure
// path must assign one of them.
const char* const kProfErrMissing = "yok";
const char* const kProfErrDamaged = "bozuk";
const char* const kProfErrUnreadable = "okunamadı";

namespace {

constexpr uint64_t kGamma = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
// 4 bytes of "TLMP", 1 version byte and an 8-byte little-endian nonce.
constexpr int kHeader = 13;  // magic, version, nonce
constexpr int kTrailer = 8;  // check value

// Only called with kProfileRot, which the header's static_assert keeps in 1..63, so neither shift
// count reaches 64.
uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Writes little-endian; for example, v = 0x0102 with 2 bytes appends 02 then 01.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Little-endian fields read off the unscrambled payload; running past the end sets `bad`.
struct Reader {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  bool bad = false;

  // Because at never exceeds n, the remaining-length test cannot underflow; once bad is set every
  // later read returns 0, so a caller can read all fields and test bad once.
  uint64_t Get(int bytes) {
    if (bad || n - at < static_cast<size_t>(bytes)) {
      bad = true;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++) v |= static_cast<uint64_t>(p[at + i]) << (8 * i);
    at += static_cast<size_t>(bytes);
    return v;
  }
  uint8_t U8() { return static_cast<uint8_t>(Get(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Get(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Get(4)); }
};

uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

// Guns 0..2 and the default skins are always owned; an equipped gun or skin that is not
// owned or belongs to another slot falls back to the slot's default.
void Normalise(Profile& p) {
  p.guns |= 7u;
  for (int k = 0; k < 3; k++) {
    const int g = p.equippedGun[k];
    if (g >= kGunCount || kGuns[g].slot != k || ((p.guns >> g) & 1u) == 0)
      p.equippedGun[k] = static_cast<uint8_t>(k);
  }
  for (int k = 0; k < 3; k++) {
    if (p.skins[k] < 1) p.skins[k] = 1;
  }
  for (int k = 0; k < 3; k++) {
    const int s = p.equippedSkin[k];
    if (s >= kSkinCount || p.skins[s] == 0 || kSkins[s].slot != k)
      p.equippedSkin[k] = static_cast<uint8_t>(k);
  }
}

}  // namespace

uint64_t Mix64(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Called on a fixed seed it gives the same value, which is why Stream and KeyedHash depend only on
// the nonce and keys.
uint64_t Next64(uint64_t x) { return Mix64(x + kGamma); }

// Each byte is mixed with its position, and the length is folded into the final step, so moving,
// swapping or truncating bytes changes the value.
uint64_t KeyedHash(const uint8_t* data, size_t n, uint64_t seed) {
  uint64_t h = seed ^ kProfileKeyA;
  for (size_t i = 0; i < n; i++) {
    const uint64_t c = (h ^ data[i]) * kFnvPrime;
    h = Rotl(c, kProfileRot) ^ (static_cast<uint64_t>(i) * kGamma);
  }
  return Next64(static_cast<uint64_t>(n) ^ h ^ kProfileKeyB);
}

// Each byte is XORed with the low byte of a keystream that depends only on seed, so a second call
// with the same seed restores the input.
void Stream(uint8_t* bytes, size_t n, uint64_t seed) {
  uint64_t s = Next64(seed ^ kProfileKeyB);
  for (size_t i = 0; i < n; i++) {
    s = Mix64(s + kProfileStreamStep);
    bytes[i] = static_cast<uint8_t>(bytes[i] ^ (s & 0xFFu));
  }
}

// The write order here must match the read order in DecodeProfile field for field; the version-2
// fields (guns to marketBought) add 16 bytes, which is the difference between kProfilePayloadV1
// and kProfilePayloadV2.
std::vector<uint8_t> EncodeProfile(const Profile& p) {
  std::vector<uint8_t> payload;
  payload.reserve(kProfilePayloadV2);
  Put(payload, p.xp, 4);
  Put(payload, p.coins, 4);
  for (uint16_t c : p.cases) Put(payload, c, 2);
  for (uint8_t s : p.skins) Put(payload, s, 1);
  for (uint8_t s : p.equippedSkin) Put(payload, s, 1);
  Put(payload, p.kills, 4);
  Put(payload, p.deaths, 4);
  Put(payload, p.headshots, 4);
  Put(payload, p.matches, 4);
  Put(payload, p.wins, 4);
  Put(payload, p.casesOpened, 4);
  for (uint32_t k : p.slotKills) Put(payload, k, 4);
  Put(payload, p.bestStreak, 2);
  Put(payload, p.bestRarity, 1);
  Put(payload, p.achievements, 4);
  Put(payload, p.guns, 4);
  for (uint8_t g : p.equippedGun) Put(payload, g, 1);
  Put(payload, p.marketSeed, 4);
  Put(payload, p.marketDay, 4);
  Put(payload, p.marketBought, 1);

  const uint64_t micros = static_cast<uint64_t>(static_cast<int64_t>(NowSeconds() * 1e6));
  // The clock term makes the nonce differ between saves of the same profile, so the scrambled
  // bytes change on each save.
  const uint64_t nonce = Next64((static_cast<uint64_t>(p.xp) << 20) ^
                                static_cast<uint64_t>(kProfilePayloadV2) ^ micros);
  // The check covers the plain payload and is taken before scrambling, so DecodeProfile must
  // unscramble first and then hash.
  const uint64_t check = KeyedHash(payload.data(), payload.size(), nonce);
  Stream(payload.data(), payload.size(), nonce);

  std::vector<uint8_t> out;
  out.reserve(kProfileBlobSize);
  out.insert(out.end(), {'T', 'L', 'M', 'P', 2});
  Put(out, nonce, 8);
  out.insert(out.end(), payload.begin(), payload.end());
  Put(out, check, 8);
  return out;
}

bool DecodeProfile(const uint8_t* data, size_t n, Profile& out, std::string& error) {
  // The error is set before any check, so every early false return reports a damaged blob.
  error = kProfErrDamaged;
  if (data == nullptr || n < kProfileMinBlob || n > kProfileMaxBlob) return false;
  if (std::memcmp(data, "TLMP", 4) != 0) return false;
  const int version = data[4];
  if (version != 1 && version != 2) return false;

  const uint64_t nonce = Load64(data + 5);
  const uint64_t stored = Load64(data + n - kTrailer);
  std::vector<uint8_t> payload(data + kHeader, data + n - kTrailer);
  Stream(payload.data(), payload.size(), nonce);
  // A wrong nonce, a changed byte or different key values all fail here, before any field is read.
  if (KeyedHash(payload.data(), payload.size(), nonce) != stored) return false;

  Profile p;
  // Fields are read into a local Profile, so out is only assigned after every check passes.
  Reader r{payload.data(), payload.size()};
  p.xp = r.U32();
  p.coins = r.U32();
  for (uint16_t& c : p.cases) c = r.U16();
  for (uint8_t& s : p.skins) s = r.U8();
  for (uint8_t& s : p.equippedSkin) s = r.U8();
  p.kills = r.U32();
  p.deaths = r.U32();
  p.headshots = r.U32();
  p.matches = r.U32();
  p.wins = r.U32();
  p.casesOpened = r.U32();
  for (uint32_t& k : p.slotKills) k = r.U32();
  p.bestStreak = r.U16();
  p.bestRarity = r.U8();
  p.achievements = r.U32();
  if (version >= 2) {
    p.guns = r.U32();
    for (uint8_t& g : p.equippedGun) g = r.U8();
    p.marketSeed = r.U32();
    p.marketDay = r.U32();
    p.marketBought = r.U8();
  } else {
    p.guns = 7;
    p.equippedGun[0] = 0;
    p.equippedGun[1] = 1;
    p.equippedGun[2] = 2;
    // A version-1 blob has no market seed, so one is derived from xp and kills and made odd, the
    // same for each load of that blob.
    p.marketSeed =
        static_cast<uint32_t>(Next64(static_cast<uint64_t>(p.xp) * 7919u + p.kills)) | 1u;
    p.marketDay = 0;
    p.marketBought = 0;
  }
  // A payload shorter than its version's layout sets bad, and this rejects it after all reads are
  // done.
  if (r.bad) return false;

  Normalise(p);
  out = p;
  error.clear();
  return true;
}
