// Kestrune player profile: the record, its defaults, the level curve, ranks, achievements
// and every rule that changes it (experience, cases, skins, guns, kills, match rewards).
#pragma once
#include <cstdint>
#include <string>

#include "profile/skins.h"
#include "sim/types.h"

class World;
struct GameEvent;

// Field order and widths are also the order of the saved payload (profilefile.h).
struct Profile {
  uint32_t xp = 0;
  uint32_t coins = 0;
  uint16_t cases[kCaseKinds] = {};
  uint8_t skins[kSkinCount] = {};  // copies owned per skin, 0 = not owned
  uint8_t equippedSkin[3] = {0, 1, 2};
  uint32_t kills = 0;
  uint32_t deaths = 0;
  uint32_t headshots = 0;
  uint32_t matches = 0;
  uint32_t wins = 0;
  uint32_t casesOpened = 0;
  uint32_t slotKills[3] = {};
  uint16_t bestStreak = 0;
  uint8_t bestRarity = 0;
  uint32_t achievements = 0;  // bit j: achievement j unlocked
  uint32_t guns = 7;          // bit g: gun g of kGuns owned
  uint8_t equippedGun[3] = {0, 1, 2};
  uint32_t marketSeed = 1;  // always odd
  uint32_t marketDay = 0;
  uint8_t marketBought = 0;
};

struct AchDef {
  const char* name;
  const char* desc;
  int32_t reward;  // coins
};

constexpr int kAchCount = 17;
constexpr int kMaxLevel = 60;
constexpr int kMaxCasesBought = 999;  // cap of purchases and level rewards
constexpr int kMaxSkinCopies = 99;
extern const AchDef kAch[kAchCount];

// Resets to the starting profile; the market seed comes from the process clock.
void NewProfile(Profile& p);
// Level 1..60 of an experience total; `into` and `need` describe the current level.
int LevelFromXp(uint32_t xp, int* into = nullptr, int* need = nullptr);
const char* RankName(int level);
Rgb RankColor(int level);
// Adds experience; every level gained draws a case kind from rng and gives it and 100 coins.
int AddXp(Profile& p, int amount, Rng& rng, int* lastCase = nullptr);
int OwnedSkinCount(const Profile& p);
// Unlocks every achievement whose condition now holds and pays its reward; writes at most
// `max` new ids to out and returns how many it wrote.
int CheckAchievements(Profile& p, int* out, int max);
bool GrantSkin(Profile& p, int skin, bool* wasOwned = nullptr, int* dupCoins = nullptr);
bool EquipSkin(Profile& p, int skin);
// Opens one case of the kind; the skin index, or -1 when there is none to open.
int OpenCase(Profile& p, int kind, Rng& rng, bool* wasOwned = nullptr, int* dupCoins = nullptr);
bool BuyCase(Profile& p, int kind);
bool BuyGun(Profile& p, int gun);
bool EquipGun(Profile& p, int gun);

// Start options. --loadout a,b,c: each entry that is a gun of its slot is equipped there
// (the others are ignored); returns whether anything was applied. --skin n (0..63): owns
// and equips skin n and makes gun 1 the primary; anything else is ignored (false).
bool ApplyLoadoutOption(Profile& p, int a, int b, int c);
bool ApplySkinOption(Profile& p, int skin);

// The profile file's name in the data directory: "profile.dat" for a guest, else
// "profile_<user>.dat" where only letters, digits and '_' of the user name are kept as they
// are and every other byte becomes '-' and two hex digits, so no name can leave the folder.
std::string ProfPath(bool signedIn, const std::string& userName);

// What one Kill event meant for the local player's profile.
struct KillCount {
  bool localDied = false;    // the local player was the victim (its deaths rose)
  bool streakReset = false;  // ... killed by an opponent's gun or knife
  bool localKill = false;    // the local player killed an opponent with a gun or knife
  bool head = false;
  int xp = 0;  // kill experience still to award (15 head shot, 10 otherwise)
};
// Counts a Kill event (a = killer, b = victim, c = cause + 32 * head) against the profile;
// `streak` is the local kill streak. Awards no experience itself.
KillCount CountKillEvent(Profile& p, int& streak, const World& w, const GameEvent& e);

// Whether the local player won: its team in team deathmatch, its id otherwise.
bool LocalWon(const World& w);
// Match experience: 150 a win, 50 a loss; in battle royale 270 - 4p (win) or 170 - 4p (loss)
// for places 1..29. A place of 0 (never placed) gets the loser's 50.
int MatchXp(bool won, int mode, int place);

struct MatchReward {
  bool won = false;
  uint32_t killXp = 0;
  uint32_t matchXp = 0;
  uint32_t coins = 0;
  int caseKind = -1;  // the dropped case, -1 none
};
// Match end, before the experience: counts the match, pays the coins and draws the case drop
// from rng (one case of kind min(map, 3), saturating). The caller then awards matchXp.
MatchReward CountMatchEnd(Profile& p, Rng& rng, bool won, int mode, int place, int map);
