// Fuzz target: the profile decoder. An input whose first byte is even is a blob as it would
// be read from a file; an odd one is sealed first (the rest is a version byte and a payload
// that get a valid check value), so the field reading and the normalising are reached too.
// Whatever decodes must be normalised and come back the same through an encode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "profile/profilefile.h"
#include "sim/guns.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool Same(const Profile& a, const Profile& b) {
  return a.xp == b.xp && a.coins == b.coins && !std::memcmp(a.cases, b.cases, sizeof a.cases) &&
         !std::memcmp(a.skins, b.skins, sizeof a.skins) &&
         !std::memcmp(a.equippedSkin, b.equippedSkin, sizeof a.equippedSkin) &&
         a.kills == b.kills && a.deaths == b.deaths && a.headshots == b.headshots &&
         a.matches == b.matches && a.wins == b.wins && a.casesOpened == b.casesOpened &&
         !std::memcmp(a.slotKills, b.slotKills, sizeof a.slotKills) &&
         a.bestStreak == b.bestStreak && a.bestRarity == b.bestRarity &&
         a.achievements == b.achievements && a.guns == b.guns &&
         !std::memcmp(a.equippedGun, b.equippedGun, sizeof a.equippedGun) &&
         a.marketSeed == b.marketSeed && a.marketDay == b.marketDay &&
         a.marketBought == b.marketBought;
}

std::vector<uint8_t> Seal(const uint8_t* data, size_t size) {
  const uint8_t version = size > 0 ? data[0] : 2;
  std::vector<uint8_t> payload(data + (size > 0 ? 1 : 0), data + size);
  const uint64_t nonce = 0x0123456789ABCDEFull;
  const uint64_t check = KeyedHash(payload.data(), payload.size(), nonce);
  Stream(payload.data(), payload.size(), nonce);
  std::vector<uint8_t> blob = {'T', 'L', 'M', 'P', version};
  for (int i = 0; i < 8; i++) blob.push_back(static_cast<uint8_t>(nonce >> (8 * i)));
  blob.insert(blob.end(), payload.begin(), payload.end());
  for (int i = 0; i < 8; i++) blob.push_back(static_cast<uint8_t>(check >> (8 * i)));
  return blob;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool sealed = data[0] & 1;
  std::vector<uint8_t> blob =
      sealed ? Seal(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  Profile p;
  p.xp = 12345;  // must stay untouched when decoding fails
  std::string error;
  if (!DecodeProfile(blob, p, error)) {
    Check(error == kProfErrDamaged && p.xp == 12345);
    // A sealed blob of a known version, in the size limits and with the whole payload of
    // its version, carries a valid check value: it must decode.
    if (sealed) {
      const int version = blob[4];
      const size_t need = version == 1 ? kProfilePayloadV1 : kProfilePayloadV2;
      Check((version != 1 && version != 2) || blob.size() > kProfileMaxBlob ||
            blob.size() - 21 < need);
    }
    return 0;
  }
  Check(error.empty());
  Check((p.guns & 7u) == 7u);
  for (int k = 0; k < 3; k++) {
    const int g = p.equippedGun[k];
    Check(g < kGunCount && kGuns[g].slot == k && ((p.guns >> g) & 1u));
    Check(p.skins[k] >= 1);
    const int s = p.equippedSkin[k];
    Check(s < kSkinCount && p.skins[s] > 0 && kSkins[s].slot == k);
  }
  Profile again;
  Check(DecodeProfile(EncodeProfile(p), again, error) && Same(p, again));
  return 0;
}
