// Kestrune player profile: defaults, level curve, ranks, achievements and the rules.
#include "profile/profile.h"

#include <cstdio>

#include "profile/profilefile.h"
#include "sim/game.h"
#include "sim/guns.h"

// Entry j pairs with case j of AchHolds and with bit j of Profile::achievements; the third value
// is the coin reward CheckAchievements pays once on unlock.
const AchDef kAch[kAchCount] = {
    {"İlk Kan", "İlk öldürmeni yap", 50},
    {"Avcı", "100 öldürme", 150},
    {"Kıyamet", "1000 öldürme", 1000},
    {"Kafa Avcısı", "25 kafadan vuruş", 150},
    {"Nişancı", "250 kafadan vuruş", 800},
    {"İlk Zafer", "Bir maç kazan", 100},
    {"Şampiyon", "25 maç kazan", 600},
    {"Tecrübeli", "10 maç oyna", 150},
    {"Keskin Göz", "Keskin ile 50 öldürme", 300},
    {"Tabancacı", "Tabanca ile 50 öldürme", 300},
    {"Seri Katil", "Ölmeden 5 öldürme", 200},
    {"Efsane", "Ölmeden 10 öldürme", 600},
    {"Şanslı", "10 kasa aç", 200},
    {"Koleksiyoncu", "20 farklı skin topla", 500},
    {"Mitik Avcı", "Mitik bir skin çıkar", 1000},
    {"Onbaşı", "Seviye 10'a ulaş", 300},
    {"Komutan", "Seviye 30'a ulaş", 1500},
};

namespace {

// Coin and experience totals stop at the top of their range instead of wrapping.
uint32_t AddSat(uint32_t a, uint64_t b) {
  // The sum is taken in 64 bits so it cannot wrap; for example, 0xFFFFFFF0 + 0x20 exceeds the
  // 32-bit range and returns 0xFFFFFFFF.
  const uint64_t sum = static_cast<uint64_t>(a) + b;
  return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

// A counter already at 0xFFFFFFFF stays there instead of wrapping to 0.
uint32_t Inc(uint32_t v) { return v == 0xFFFFFFFFu ? v : v + 1; }

// Case id is tested against the profile as it is now, so conditions based on level or owned skins
// can hold without any new kill or match; unknown ids never hold.
bool AchHolds(const Profile& p, int id) {
  switch (id) {
    case 0:
      return p.kills >= 1;
    case 1:
      return p.kills >= 100;
    case 2:
      return p.kills >= 1000;
    case 3:
      return p.headshots >= 25;
    case 4:
      return p.headshots >= 250;
    case 5:
      return p.wins >= 1;
    case 6:
      return p.wins >= 25;
    case 7:
      return p.matches >= 10;
    case 8:
      return p.slotKills[2] >= 50;
    case 9:
      return p.slotKills[0] >= 50;
    case 10:
      return p.bestStreak >= 5;
    case 11:
      return p.bestStreak >= 10;
    case 12:
      return p.casesOpened >= 10;
    case 13:
      return OwnedSkinCount(p) >= 20;
    case 14:
      return p.bestRarity >= 4;
    case 15:
      return LevelFromXp(p.xp) >= 10;
    case 16:
      return LevelFromXp(p.xp) >= 30;
    default:
      return false;
  }
}

// Player ids index World::players, so every id taken from an event or from localId is checked
// before use.
bool ValidPlayer(int id) { return id >= 0 && id < kMaxPlayers; }

}  // namespace

// Skins 0..2 start owned so the default equippedSkin entries {0, 1, 2} point at owned skins.
void NewProfile(Profile& p) {
  p = Profile{};
  p.coins = 200;
  p.cases[0] = 2;
  p.cases[1] = 1;
  p.skins[0] = p.skins[1] = p.skins[2] = 1;
  const uint64_t micros = static_cast<uint64_t>(static_cast<int64_t>(NowSeconds() * 1e6));
  // OR-ing 1 keeps the seed odd, as the marketSeed field requires.
  p.marketSeed = static_cast<uint32_t>(Mix64(micros ^ 0xC0FFEEull)) | 1u;
}

// Level L costs 60 + 40*L experience to leave, starting at 100 for level 1; for example, xp 250
// pays 100 (level 2) and 140 (level 3), leaving into = 10 and need = 180.
int LevelFromXp(uint32_t xp, int* into, int* need) {
  int level = 1;
  uint32_t step = 100;
  // The level stops at kMaxLevel however much experience remains.
  while (level < kMaxLevel && xp >= step) {
    xp -= step;
    step += 40;
    level++;
  }
  // At the top level, into/need of 0/1 give a progress fraction of 0 with no division by zero.
  if (level >= kMaxLevel) {
    if (into) *into = 0;
    if (need) *need = 1;
  } else {
    if (into) *into = static_cast<int>(xp);
    // This equals the step the loop would charge next, so into stays below need.
    if (need) *need = 60 + 40 * level;
  }
  return level;
}

// The first threshold the level reaches wins, so the checks must stay in descending order.
const char* RankName(int level) {
  if (level >= 60) return "General";
  if (level >= 50) return "Albay";
  if (level >= 40) return "Binbaşı";
  if (level >= 30) return "Yüzbaşı";
  if (level >= 25) return "Teğmen";
  if (level >= 20) return "Astsubay";
  if (level >= 15) return "Çavuş";
  if (level >= 10) return "Onbaşı";
  if (level >= 5) return "Er";
  return "Acemi";
}

Rgb RankColor(int level) {
  if (level >= 50) return {255, 200, 40};
  if (level >= 30) return {255, 60, 120};
  if (level >= 20) return {170, 80, 255};
  if (level >= 10) return {64, 140, 255};
  return {176, 184, 196};
}

// Returns the number of levels crossed; experience adds with saturation, so a huge amount cannot
// wrap back to a lower level.
int AddXp(Profile& p, int amount, Rng& rng, int* lastCase) {
  if (amount <= 0) return 0;
  const int before = LevelFromXp(p.xp);
  p.xp = AddSat(p.xp, static_cast<uint64_t>(amount));
  const int after = LevelFromXp(p.xp);
  // Each level crossed gives one draw, so a single large award crossing three levels draws three
  // cases and 300 coins.
  for (int i = before; i < after; i++) {
    // The low two bits pick a kind 0..3; a kind already at kMaxCasesBought still pays the coins
    // but gives no case.
    const int kind = static_cast<int>(rng.Next() & 3u);
    if (p.cases[kind] < kMaxCasesBought) p.cases[kind]++;
    p.coins = AddSat(p.coins, 100);
    // Only the last level's kind is reported when several levels were gained.
    if (lastCase) *lastCase = kind;
  }
  return after - before;
}

int OwnedSkinCount(const Profile& p) {
  int n = 0;
  for (uint8_t c : p.skins) n += c != 0;
  return n;
}

// Rewards are paid for every new unlock even after out is full, so the return value can be smaller
// than the number of unlocks.
int CheckAchievements(Profile& p, int* out, int max) {
  int written = 0;
  for (int id = 0; id < kAchCount; id++) {
    const uint32_t bit = 1u << id;
    // An unlocked bit is never cleared, so each achievement pays at most once.
    if ((p.achievements & bit) != 0 || !AchHolds(p, id)) continue;
    p.achievements |= bit;
    p.coins = AddSat(p.coins, static_cast<uint64_t>(kAch[id].reward));
    if (out && written < max) out[written++] = id;
  }
  return written;
}

// A duplicate pays RarityDupCoins of its rarity and adds a copy up to kMaxSkinCopies; bestRarity
// rises on first copies and duplicates alike.
bool GrantSkin(Profile& p, int skin, bool* wasOwned, int* dupCoins) {
  if (skin < 0 || skin >= kSkinCount) return false;
  const SkinDef& s = kSkins[skin];
  const bool owned = p.skins[skin] != 0;
  int coins = 0;
  if (owned) {
    coins = RarityDupCoins(s.rarity);
    p.coins = AddSat(p.coins, static_cast<uint64_t>(coins));
    if (p.skins[skin] < kMaxSkinCopies) p.skins[skin]++;
  } else {
    p.skins[skin] = 1;
  }
  if (s.rarity > p.bestRarity) p.bestRarity = s.rarity;
  if (wasOwned) *wasOwned = owned;
  if (dupCoins) *dupCoins = coins;
  return true;
}

// The skin goes into the slot that kSkins gives for it, so equipping never puts a skin in another
// slot.
bool EquipSkin(Profile& p, int skin) {
  if (skin < 0 || skin >= kSkinCount || p.skins[skin] == 0) return false;
  p.equippedSkin[kSkins[skin].slot] = static_cast<uint8_t>(skin);
  return true;
}

// The case is spent and counted before the roll, so the result always consumes one case.
int OpenCase(Profile& p, int kind, Rng& rng, bool* wasOwned, int* dupCoins) {
  if (kind < 0 || kind >= kCaseKinds || p.cases[kind] == 0) return -1;
  p.cases[kind]--;
  p.casesOpened = Inc(p.casesOpened);
  const int skin = RollCase(kind, rng);
  GrantSkin(p, skin, wasOwned, dupCoins);
  return skin;
}

bool BuyCase(Profile& p, int kind) {
  if (kind < 0 || kind >= kCaseKinds) return false;
  // Both checks come before any change, so a refusal leaves coins and cases untouched.
  if (p.coins < static_cast<uint32_t>(kCasePrice) || p.cases[kind] >= kMaxCasesBought) return false;
  p.coins -= kCasePrice;
  p.cases[kind]++;
  return true;
}

// Refuses guns already owned, guns above the player's level and guns the player cannot afford, in
// that order, changing nothing on refusal.
bool BuyGun(Profile& p, int gun) {
  if (gun < 0 || gun >= kGunCount) return false;
  const GunDef& g = kGuns[gun];
  if ((p.guns >> gun) & 1u) return false;
  if (LevelFromXp(p.xp) < g.level) return false;
  if (p.coins < static_cast<uint32_t>(g.price)) return false;
  p.coins -= static_cast<uint32_t>(g.price);
  p.guns |= 1u << gun;
  return true;
}

bool EquipGun(Profile& p, int gun) {
  if (gun < 0 || gun >= kGunCount || ((p.guns >> gun) & 1u) == 0) return false;
  const int slot = kGuns[gun].slot;
  // Only slots 0..2 have an equippedGun entry.
  if (slot > 2) return false;
  p.equippedGun[slot] = static_cast<uint8_t>(gun);
  return true;
}

// Ownership is not checked here; a gun is accepted only when its kGuns slot matches its position,
// so, for example, a slot-0 gun given as b is skipped.
bool ApplyLoadoutOption(Profile& p, int a, int b, int c) {
  const int want[3] = {a, b, c};
  bool any = false;
  for (int slot = 0; slot < 3; slot++) {
    const int gun = want[slot];
    if (gun < 0 || gun >= kGunCount || kGuns[gun].slot != slot) continue;
    p.equippedGun[slot] = static_cast<uint8_t>(gun);
    any = true;
  }
  return any;
}

// Unlike EquipSkin, this grants the skin when it is missing, and it also sets gun 1 as the slot-1
// gun.
bool ApplySkinOption(Profile& p, int skin) {
  if (skin < 0 || skin >= kSkinCount) return false;
  if (p.skins[skin] == 0) p.skins[skin] = 1;
  p.equippedSkin[kSkins[skin].slot] = static_cast<uint8_t>(skin);
  p.equippedGun[1] = 1;
  return true;
}

// The escaping is one-to-one and adds no path separators; for example, "a.b" becomes
// "profile_a-2Eb.dat".
std::string ProfPath(bool signedIn, const std::string& userName) {
  if (!signedIn) return "profile.dat";
  std::string path = "profile_";
  for (unsigned char ch : userName) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '_';
    if (plain) {
      path += static_cast<char>(ch);
    } else {
      char esc[4];
      // A 4-byte buffer exactly fits '-', two hex digits and the terminator.
      std::snprintf(esc, sizeof esc, "-%02X", ch);
      path += esc;
    }
  }
  return path + ".dat";
}

// A death is counted for any valid Kill event on the local player, before the killer is checked;
// the streak and kills rules below apply only to opponent kills.
KillCount CountKillEvent(Profile& p, int& streak, const World& w, const GameEvent& e) {
  KillCount k;
  const int local = w.localId;
  const int killer = e.a;
  const int victim = e.b;
  // Bits 0..4 carry the cause and bit 5 carries the head-shot flag.
  const int cause = e.c & 0x1F;
  if (e.kind != kEvKill || !ValidPlayer(local) || !ValidPlayer(victim)) return k;
  if (victim == local) {
    k.localDied = true;
    p.deaths = Inc(p.deaths);
  }
  if (!ValidPlayer(killer)) return k;
  const bool teamPlay = w.cfg.mode == kModeTdm;
  const bool opponent =
      killer != victim && (!teamPlay || w.players[killer].team != w.players[victim].team);
  // Self-kills, team kills in team deathmatch and causes of 30 or more end here, after the death
  // count but before the streak reset.
  if (cause >= 30 || !opponent) return k;
  if (victim == local) {
    streak = 0;
    k.streakReset = true;
  }
  if (killer != local) return k;
  k.localKill = true;
  k.head = (e.c & 0x20) != 0;
  p.kills = Inc(p.kills);
  if (k.head) p.headshots = Inc(p.headshots);
  // Causes above kKnife are counted as the knife's slot.
  const int slot = kGuns[cause > kKnife ? kKnife : cause].slot;
  if (slot <= 2) p.slotKills[slot] = Inc(p.slotKills[slot]);
  // The streak is capped at 0xFFFF so it always fits bestStreak's 16 bits.
  if (streak < 0xFFFF) streak++;
  if (streak > p.bestStreak) p.bestStreak = static_cast<uint16_t>(streak);
  k.xp = k.head ? 15 : 10;
  return k;
}

bool LocalWon(const World& w) {
  if (w.winner < 0 || !ValidPlayer(w.localId)) return false;
  if (w.cfg.mode == kModeTdm) return w.winner == w.players[w.localId].team;
  return w.winner == w.localId;
}

// In battle royale, place 1 gives 266 on a win or 166 on a loss, and place 29 gives 154 or 54;
// places of 30 or more fall through to 150 or 50.
int MatchXp(bool won, int mode, int place) {
  if (mode == kModeBr) {
    if (place < 1) return 50;
    if (place <= 29) return won ? 270 - 4 * place : 170 - 4 * place;
  }
  return won ? 150 : 50;
}

MatchReward CountMatchEnd(Profile& p, Rng& rng, bool won, int mode, int place, int map) {
  MatchReward r;
  r.won = won;
  r.matchXp = static_cast<uint32_t>(MatchXp(won, mode, place));
  p.matches = Inc(p.matches);
  if (won) p.wins = Inc(p.wins);
  r.coins = won ? 100 : 40;
  p.coins = AddSat(p.coins, r.coins);
  // The low 24 bits divided by 2^24 give a fraction in [0, 1); the drop chance is 60 % after a win
  // and 35 % after a loss.
  const double roll = (rng.Next() & 0xFFFFFFu) / 16777216.0;
  if (roll < (won ? 0.6 : 0.35)) {
    // The map index is clamped to 0..3, and this drop caps at 0xFFFF rather than kMaxCasesBought.
    r.caseKind = map < 0 ? 0 : (map > 3 ? 3 : map);
    if (p.cases[r.caseKind] < 0xFFFF) p.cases[r.caseKind]++;
  }
  return r;
}
