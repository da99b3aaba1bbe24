// Tests of the profile: level curve, rules, match awards, the file format, the file on disk
// and the live profile's load and save.
#include "profile/profile.h"

#include <gtest/gtest.h>

#include "testutil.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "profile/profilefile.h"
#include "profile/profilestore.h"
#include "sim/game.h"
#include "sim/guns.h"

namespace fs = std::filesystem;

namespace {

// Pins the process clock for the length of a test, so nonces and seeds are repeatable.
struct FakeClock {
  // Writes the shared g_fakeClock global that the profile code reads as its clock. The destructor
  // writes -1.0 back, so the pinned time lasts only as long as this object's scope and does not
  // carry into the next test.
  explicit FakeClock(double t) { g_fakeClock = t; }
  ~FakeClock() { g_fakeClock = -1.0; }
};

// Two profiles are the same when they encode to the same bytes under the same clock.
bool Same(const Profile& a, const Profile& b) {
  // Both encodings run under the same pinned time. Any byte difference must then come from the
  // profile fields, not from when each encoding happened.
  FakeClock clock(77.0);
  Profile x = a, y = b;
  // Copying a's xp into y gives the nonce derivation equal inputs. The xp values are compared on
  // their own in the return, so profiles that differ only in xp still count as different.
  y.xp = x.xp;  // the nonce also depends on xp
  return a.xp == b.xp && EncodeProfile(x) == EncodeProfile(y);
}

// Sets a non-default value in many fields so that round trips and offset checks see distinct
// bytes. Equipped items match owned ones: guns 6 and 13 are in the guns mask, and skin 30 has a
// count, so load-time normalisation keeps them. marketSeed is odd, like the seeds NewProfile
// makes.
Profile Sample() {
  Profile p;
  NewProfile(p);
  p.xp = 12345;
  p.coins = 4321;
  p.cases[0] = 7;
  p.cases[3] = 999;
  p.skins[30] = 3;
  p.skins[61] = 1;
  p.equippedSkin[1] = 30;
  p.kills = 501;
  p.deaths = 402;
  p.headshots = 99;
  p.matches = 60;
  p.wins = 31;
  p.casesOpened = 17;
  p.slotKills[0] = 11;
  p.slotKills[1] = 300;
  p.slotKills[2] = 190;
  p.bestStreak = 12;
  p.bestRarity = 4;
  p.achievements = 0x1ABCD;
  p.guns = 7 | (1u << 6) | (1u << 13);
  p.equippedGun[1] = 6;
  p.equippedGun[2] = 13;
  p.marketSeed = 0x12345679;
  p.marketDay = 20435;
  p.marketBought = 0x25;
  return p;
}

// The unscrambled payload of a profile as the file lays it out.
std::vector<uint8_t> PlainPayload(const Profile& p) {
  // Encodes, then strips the 13-byte header and the 8-byte trailing check, then unscrambles. A
  // 163-byte blob leaves a 142-byte payload.
  FakeClock clock(5.0);
  std::vector<uint8_t> blob = EncodeProfile(p);
  uint64_t nonce = 0;
  // Bytes 5 to 12 hold the nonce little-endian, so blob[5] supplies its lowest eight bits.
  for (int i = 0; i < 8; i++) nonce |= static_cast<uint64_t>(blob[5 + i]) << (8 * i);
  // The header is 4 magic bytes, 1 version byte and 8 nonce bytes. The last 8 bytes of the blob
  // are the keyed check.
  std::vector<uint8_t> payload(blob.begin() + 13, blob.end() - 8);
  // Stream with the same nonce undoes itself, as MixingPrimitives shows, so this call turns the
  // scrambled payload back into plain bytes.
  Stream(payload.data(), payload.size(), nonce);
  return payload;
}

// A correctly checked blob of any version around any payload.
std::vector<uint8_t> MakeBlob(uint8_t version, std::vector<uint8_t> payload,
                              uint64_t nonce = 0x1234) {
  // The check is computed over the plain payload before it is scrambled. The order matters:
  // hashing after Stream would produce a blob that DecodeProfile rejects.
  const uint64_t check = KeyedHash(payload.data(), payload.size(), nonce);
  Stream(payload.data(), payload.size(), nonce);
  // Layout matches EncodeProfile: magic, version, nonce, scrambled payload, check. The total is
  // always 21 bytes plus the payload length, so a 15-byte payload gives 36 bytes.
  std::vector<uint8_t> out = {'T', 'L', 'M', 'P', version};
  for (int i = 0; i < 8; i++) out.push_back(static_cast<uint8_t>(nonce >> (8 * i)));
  out.insert(out.end(), payload.begin(), payload.end());
  // The check is appended little-endian, like the nonce.
  for (int i = 0; i < 8; i++) out.push_back(static_cast<uint8_t>(check >> (8 * i)));
  return out;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Truncates first, so a shorter write fully replaces an older, longer file.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A fresh folder per test.
class ProfileFiles : public ::testing::Test {
 protected:
  // Each test gets a new folder from TempDir. An empty name means the folder could not be made,
  // and the test stops there.
  void SetUp() override {
    const std::string made = TempDir("profile");
    ASSERT_FALSE(made.empty());
    dir = fs::u8path(made);
  }
  // Tests chmod files to 0. Owner rights are restored before remove_all so those files can be
  // deleted. Every error goes into ec and is ignored.
  void TearDown() override {
    std::error_code ec;
    // The folder's own rights come first so the recursive iterator can enter it.
    fs::permissions(dir, fs::perms::owner_all, ec);
    for (auto& e : fs::recursive_directory_iterator(dir, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  // Builds a UTF-8 path inside the test folder and returns it as a string, the form the profile
  // functions take.
  std::string P(const char* name) const { return (dir / fs::u8path(name)).u8string(); }
  fs::path dir;
};

}  // namespace

// ---- Level curve, ranks, experience ---------------------------------------------------

TEST(ProfileRules, LevelCurve) {
  // Each row gives xp, the expected level, xp into that level, and xp needed for the level. The
  // need grows by 40 per level from 100. Level 3 therefore starts at 100 + 140 = 240. Level 60
  // starts at 59·100 + 40·(0+…+58) = 74340; from there need is pinned at 1, even at the top of
  // uint32.
  struct Row {
    uint32_t xp;
    int level, into, need;
  };
  const Row rows[] = {
      {0, 1, 0, 100},   {99, 1, 99, 100},        {100, 2, 0, 140},  {239, 2, 139, 140},
      {240, 3, 0, 180}, {74339, 59, 2419, 2420}, {74340, 60, 0, 1}, {0xFFFFFFFFu, 60, 0, 1},
  };
  for (const Row& r : rows) {
    // Both start at -1, so an out-parameter that is never written fails the comparison.
    int into = -1, need = -1;
    EXPECT_EQ(LevelFromXp(r.xp, &into, &need), r.level) << r.xp;
    EXPECT_EQ(into, r.into) << r.xp;
    EXPECT_EQ(need, r.need) << r.xp;
  }
  EXPECT_EQ(LevelFromXp(500), 4);  // the out-parameters are optional
}

TEST(ProfileRules, RankNamesAndColours) {
  struct Row {
    int level;
    const char* name;
    uint8_t r, g, b;
  };
  // Rows sit on both edges of each rank band, so an off-by-one at any threshold shows up.
  const Row rows[] = {
      {1, "Acemi", 176, 184, 196},   {4, "Acemi", 176, 184, 196},    {5, "Er", 176, 184, 196},
      {9, "Er", 176, 184, 196},      {10, "Onbaşı", 64, 140, 255},   {15, "Çavuş", 64, 140, 255},
      {19, "Çavuş", 64, 140, 255},   {20, "Astsubay", 170, 80, 255}, {25, "Teğmen", 170, 80, 255},
      {30, "Yüzbaşı", 255, 60, 120}, {40, "Binbaşı", 255, 60, 120},  {49, "Binbaşı", 255, 60, 120},
      {50, "Albay", 255, 200, 40},   {59, "Albay", 255, 200, 40},    {60, "General", 255, 200, 40},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(RankName(r.level), r.name) << r.level;
    const Rgb c = RankColor(r.level);
    EXPECT_EQ(c.r, r.r) << r.level;
    EXPECT_EQ(c.g, r.g) << r.level;
    EXPECT_EQ(c.b, r.b) << r.level;
  }
}

TEST(ProfileRules, NewProfileDefaults) {
  // Starts from Sample so every field that NewProfile must reset begins non-zero.
  FakeClock clock(12.5);
  Profile p = Sample();
  NewProfile(p);
  EXPECT_EQ(p.xp, 0u);
  EXPECT_EQ(p.coins, 200u);
  EXPECT_EQ(p.cases[0], 2);
  EXPECT_EQ(p.cases[1], 1);
  EXPECT_EQ(p.cases[2] + p.cases[3], 0);
  EXPECT_EQ(OwnedSkinCount(p), 3);
  EXPECT_EQ(p.skins[0] + p.skins[1] + p.skins[2], 3);
  EXPECT_EQ(p.equippedSkin[1], 1);
  EXPECT_EQ(p.guns, 7u);
  EXPECT_EQ(p.equippedGun[2], 2);
  EXPECT_EQ(p.kills + p.achievements + p.marketDay + p.marketBought + p.bestStreak, 0u);
  // The seed comes from the clock in microseconds: 12.5 s gives 12500000. That value is mixed, cut
  // to 32 bits, and forced odd.
  EXPECT_EQ(p.marketSeed, static_cast<uint32_t>(Mix64(12500000ull ^ 0xC0FFEEull)) | 1u);
  EXPECT_EQ(p.marketSeed & 1u, 1u);
}

// Each level gained pays 100 coins and one case whose kind is Next() & 3. Row {99, 141, 2}: 99 +
// 141 = 240 is the start of level 3, so two levels. Row {74000, 100000, 1}: 74000 is level 59 and
// the cap is 60, so one level.
TEST(ProfileRules, AddXpRewardsEveryLevelGained) {
  struct Row {
    uint32_t startXp;
    int amount;
    int gained;
  };
  // Level 1 -> 3 needs 240; level 59 -> 60 and beyond stops at 60.
  const Row rows[] = {{0, 99, 0},         {0, 100, 1},     {0, 240, 2}, {99, 141, 2},
                      {74000, 100000, 1}, {74340, 500, 0}, {0, 0, 0},   {0, -50, 0}};
  for (const Row& r : rows) {
    Profile p;
    NewProfile(p);
    p.xp = r.startXp;
    // Both generators start from the same default state. mirror replays the draws AddXp should
    // have made.
    Rng rng, mirror;
    int last = -1;
    EXPECT_EQ(AddXp(p, r.amount, rng, &last), r.gained) << r.startXp << "+" << r.amount;
    // Each level draws its own case kind from the generator.
    uint16_t cases[4] = {2, 1, 0, 0};
    int expectLast = -1;
    for (int i = 0; i < r.gained; i++) {
      expectLast = static_cast<int>(mirror.Next() & 3u);
      cases[expectLast]++;
    }
    // Equal states prove that AddXp draws exactly once per level gained, and not at all when no
    // level is gained.
    EXPECT_EQ(rng.s, mirror.s);
    EXPECT_EQ(last, expectLast);
    for (int k = 0; k < 4; k++) EXPECT_EQ(p.cases[k], cases[k]);
    // 200 is NewProfile's starting balance.
    EXPECT_EQ(p.coins, 200u + 100u * static_cast<uint32_t>(r.gained));
  }
}

TEST(ProfileRules, AddXpCapsCasesAndExperience) {
  Profile p;
  NewProfile(p);
  for (uint16_t& c : p.cases) c = 999;
  // 0xFFFFFFF0 + 1000 would wrap in 32 bits. AddXp saturates at 0xFFFFFFFF instead.
  p.xp = 0xFFFFFFF0u;
  Rng rng;
  AddXp(p, 1000, rng);
  EXPECT_EQ(p.xp, 0xFFFFFFFFu);
  p.xp = 0;
  // Levels are still counted and paid when every case counter is already at 999. Only the case
  // grants are held at that cap.
  EXPECT_EQ(AddXp(p, 240, rng), 2);
  for (uint16_t c : p.cases) EXPECT_EQ(c, 999);
}

// ---- Achievements ---------------------------------------------------------------------

TEST(ProfileRules, AchievementsUnlockOnceAndPay) {
  Profile p;
  NewProfile(p);
  p.kills = 1;
  int ids[8] = {};
  // A first kill unlocks id 0, sets bit 0 and pays 50 coins (200 to 250). A second check finds the
  // bit already set and neither reports nor pays again.
  ASSERT_EQ(CheckAchievements(p, ids, 8), 1);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(p.coins, 250u);
  EXPECT_EQ(p.achievements, 1u);
  EXPECT_EQ(CheckAchievements(p, ids, 8), 0);
  EXPECT_EQ(p.coins, 250u);
}

TEST(ProfileRules, AchievementConditions) {
  struct Row {
    int id;
    void (*set)(Profile&);
  };
  const Row rows[] = {
      {1, [](Profile& p) { p.kills = 100; }},
      {3, [](Profile& p) { p.headshots = 25; }},
      {5, [](Profile& p) { p.wins = 1; }},
      {7, [](Profile& p) { p.matches = 10; }},
      {8, [](Profile& p) { p.slotKills[2] = 50; }},
      {9, [](Profile& p) { p.slotKills[0] = 50; }},
      {10, [](Profile& p) { p.bestStreak = 5; }},
      {12, [](Profile& p) { p.casesOpened = 10; }},
      {13,
       [](Profile& p) {
         for (int i = 0; i < 20; i++) p.skins[i] = 1;
       }},
      {14, [](Profile& p) { p.bestRarity = 4; }},
      {15, [](Profile& p) { p.xp = 4140; }},  // level 10
  };
  for (const Row& r : rows) {
    Profile p;
    NewProfile(p);
    // Sets every bit below kAchCount except the target's. Only the row's condition can then
    // produce an unlock, and the first check shows a new profile does not meet it.
    p.achievements = ~(1u << r.id) & ((1u << kAchCount) - 1);  // everything else already held
    const uint32_t coins = p.coins;
    int id = -1;
    EXPECT_EQ(CheckAchievements(p, &id, 1), 0) << r.id;
    r.set(p);
    ASSERT_EQ(CheckAchievements(p, &id, 1), 1) << r.id;
    EXPECT_EQ(id, r.id);
    // The amount paid is the reward listed in kAch for that id.
    EXPECT_EQ(p.coins, coins + static_cast<uint32_t>(kAch[r.id].reward));
  }
}

TEST(ProfileRules, AchievementsBeyondRoomStillUnlock) {
  Profile p;
  NewProfile(p);
  p.kills = 1000;
  p.headshots = 250;
  int ids[2] = {};
  // There is room for two ids. The return counts the ids written, yet ids 0 to 4 all unlock and
  // all five rewards are paid.
  EXPECT_EQ(CheckAchievements(p, ids, 2), 2);
  EXPECT_EQ(ids[0], 0);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(p.achievements, 0x1Fu);  // ids 0..4 unlocked, all paid
  EXPECT_EQ(p.coins, 200u + 50 + 150 + 1000 + 150 + 800);
}

// ---- Skins, cases, guns ---------------------------------------------------------------

TEST(ProfileRules, GrantSkinNewAndDuplicate) {
  Profile p;
  NewProfile(p);
  bool was = true;
  int dup = -1;
  // A first copy is not a duplicate: dup is 0 and no coins are paid. Its rarity, 4, is raised into
  // bestRarity.
  ASSERT_TRUE(GrantSkin(p, 14, &was, &dup));  // "Altın Çöl", mythic
  EXPECT_FALSE(was);
  EXPECT_EQ(dup, 0);
  EXPECT_EQ(p.skins[14], 1);
  EXPECT_EQ(p.bestRarity, 4);
  EXPECT_EQ(p.coins, 200u);
  // A second copy pays the dup amount, 1500 here, and raises the count to 2.
  ASSERT_TRUE(GrantSkin(p, 14, &was, &dup));
  EXPECT_TRUE(was);
  EXPECT_EQ(dup, 1500);
  EXPECT_EQ(p.skins[14], 2);
  EXPECT_EQ(p.coins, 1700u);
  p.skins[14] = 99;
  // At a count of 99 the count stays put, but the duplicate payment is still made: 1700 + 1500 =
  // 3200.
  ASSERT_TRUE(GrantSkin(p, 14));
  EXPECT_EQ(p.skins[14], 99);
  EXPECT_EQ(p.coins, 3200u);
  GrantSkin(p, 7);  // a rarer skin seen before keeps the best rarity
  EXPECT_EQ(p.bestRarity, 4);

  // Indices -1 and 64 fall outside the skin table and are refused. Same proves that nothing else
  // changed either.
  const Profile before = p;
  EXPECT_FALSE(GrantSkin(p, -1));
  EXPECT_FALSE(GrantSkin(p, 64));
  EXPECT_TRUE(Same(p, before));
}

TEST(ProfileRules, EquipSkinOnlyTouchesItsSlot) {
  Profile p;
  NewProfile(p);
  // Only owned skins can be equipped, and 64 is outside the table.
  EXPECT_FALSE(EquipSkin(p, 30));  // not owned
  EXPECT_FALSE(EquipSkin(p, 64));
  GrantSkin(p, 30);  // "Çam Ormanı", a primary skin
  ASSERT_TRUE(EquipSkin(p, 30));
  // Slots 0 and 2 keep NewProfile's defaults, skins 0 and 2. Only the slot that skin 30 belongs to
  // changes.
  EXPECT_EQ(p.equippedSkin[0], 0);
  EXPECT_EQ(p.equippedSkin[1], 30);
  EXPECT_EQ(p.equippedSkin[2], 2);
}

TEST(ProfileRules, OpenCase) {
  Profile p;
  NewProfile(p);
  Rng rng;
  // A kind with no cases left, or a kind outside 0 to 3, returns -1 and does not count as an
  // opened case.
  EXPECT_EQ(OpenCase(p, 2, rng), -1);  // none of that kind
  EXPECT_EQ(OpenCase(p, 4, rng), -1);
  EXPECT_EQ(OpenCase(p, -1, rng), -1);
  EXPECT_EQ(p.casesOpened, 0u);
  const int skin = OpenCase(p, 0, rng);
  ASSERT_GE(skin, 0);
  EXPECT_EQ(kSkins[skin].caseKind, 0);
  EXPECT_EQ(p.cases[0], 1);
  EXPECT_EQ(p.casesOpened, 1u);
  // GE rather than EQ, because the drawn skin may be one of the defaults already owned.
  EXPECT_GE(p.skins[skin], 1);
}

TEST(ProfileRules, BuyCase) {
  Profile p;
  NewProfile(p);
  // A kind-0 case costs more than 299. A kind-2 case costs exactly 300, so the balance drops to 0.
  p.coins = 299;
  EXPECT_FALSE(BuyCase(p, 0));
  p.coins = 300;
  ASSERT_TRUE(BuyCase(p, 2));
  EXPECT_EQ(p.coins, 0u);
  EXPECT_EQ(p.cases[2], 1);
  p.coins = 1000;
  // A kind already at 999 cannot be bought, and kind 4 is out of range. Neither refusal charges
  // anything.
  p.cases[3] = 999;
  EXPECT_FALSE(BuyCase(p, 3));
  EXPECT_FALSE(BuyCase(p, 4));
  EXPECT_EQ(p.coins, 1000u);
}

TEST(ProfileRules, BuyAndEquipGuns) {
  Profile p;
  NewProfile(p);
  p.coins = 10000;
  int need = 0;
  uint32_t xp = 0;
  while (LevelFromXp(xp, nullptr, &need) < 17) xp += static_cast<uint32_t>(need);
  p.xp = xp;                    // exactly level 17
  EXPECT_FALSE(BuyGun(p, 14));  // "Ağır Keskin" needs level 18
  EXPECT_EQ(p.coins, 10000u);
  p.xp += static_cast<uint32_t>(need);
  ASSERT_TRUE(BuyGun(p, 14));
  // Gun 14 costs 3000 (10000 to 7000). A refused purchase charges nothing.
  EXPECT_EQ(p.coins, 7000u);
  EXPECT_FALSE(BuyGun(p, 14));  // already owned
  EXPECT_FALSE(BuyGun(p, 16));
  p.coins = 499;
  EXPECT_FALSE(BuyGun(p, 4));  // 500 coins
  p.coins = 500;
  EXPECT_TRUE(BuyGun(p, 4));
  EXPECT_EQ(p.coins, 0u);

  EXPECT_FALSE(EquipGun(p, 5));  // not owned
  EXPECT_FALSE(EquipGun(p, -1));
  ASSERT_TRUE(EquipGun(p, 14));
  ASSERT_TRUE(EquipGun(p, 4));
  // EquipGun chooses the slot from the gun itself: gun 4 fills slot 0 and gun 14 fills slot 2.
  // Slot 1 keeps its default, gun 1.
  EXPECT_EQ(p.equippedGun[0], 4);
  EXPECT_EQ(p.equippedGun[1], 1);
  EXPECT_EQ(p.equippedGun[2], 14);
  p.guns |= 1u << kKnife;
  EXPECT_FALSE(EquipGun(p, kKnife));  // the knife has no equip slot
}

TEST(ProfileRules, StartOptions) {
  struct Row {
    int a, b, c;
    bool applied;
    uint8_t g0, g1, g2;
  };
  // Each row passes one gun id per slot. Ids that fit their slot are applied even when they are
  // not owned (3, 9, 12 with guns = 7). A rejected id leaves its slot at NewProfile's value. The
  // call returns true when at least one of the three is applied.
  const Row rows[] = {
      {3, 9, 12, true, 3, 9, 12},   {4, 2, 2, true, 4, 1, 2},    {1, 0, 2, true, 0, 1, 2},
      {-1, 16, 15, false, 0, 1, 2}, {200, 5, -7, true, 0, 5, 2},
  };
  for (const Row& r : rows) {
    Profile p;
    NewProfile(p);
    EXPECT_EQ(ApplyLoadoutOption(p, r.a, r.b, r.c), r.applied);
    EXPECT_EQ(p.equippedGun[0], r.g0);
    EXPECT_EQ(p.equippedGun[1], r.g1);
    EXPECT_EQ(p.equippedGun[2], r.g2);
  }

  Profile p;
  NewProfile(p);
  p.equippedGun[1] = 6;
  const Profile before = p;
  // Out-of-range skins return false and leave the whole profile unchanged, including the unowned
  // gun 6 in slot 1.
  EXPECT_FALSE(ApplySkinOption(p, -1));
  EXPECT_FALSE(ApplySkinOption(p, 64));
  EXPECT_TRUE(Same(p, before));
  // A valid skin is granted and equipped in one call. After the call, slot 1 reads gun 1 again.
  ASSERT_TRUE(ApplySkinOption(p, 38));  // "Elmas Buz", a sniper skin
  EXPECT_EQ(p.skins[38], 1);
  EXPECT_EQ(p.equippedSkin[2], 38);
  EXPECT_EQ(p.equippedGun[1], 1);
}

TEST(ProfileRules, ProfPathKeepsNamesInsideTheFolder) {
  struct Row {
    bool signedIn;
    const char* user;
    const char* path;
  };
  // Guests always use profile.dat. For signed-in users, every byte other than letters, digits and
  // '_' becomes '-' followed by two uppercase hex digits. '.' becomes -2E and '/' becomes -2F, so
  // no name can leave the folder. Multi-byte UTF-8 characters are escaped byte by byte.
  const Row rows[] = {
      {false, "ali", "profile.dat"},
      {true, "Ali_42", "profile_Ali_42.dat"},
      {true, "../../etc/x", "profile_-2E-2E-2F-2E-2E-2Fetc-2Fx.dat"},
      {true, "a\\b:c", "profile_a-5Cb-3Ac.dat"},
      {true, "a-2F", "profile_a-2D2F.dat"},  // the escape byte is itself escaped
      {true, "ç", "profile_-C3-A7.dat"},
      {true, "", "profile_.dat"},
  };
  for (const Row& r : rows) EXPECT_EQ(ProfPath(r.signedIn, r.user), r.path) << r.user;
  // The length-3 string keeps its embedded NUL, which is escaped like any other byte.
  EXPECT_EQ(ProfPath(true, std::string("a\0b", 3)), "profile_a-00b.dat");
  // '-' is itself escaped to -2D, so two different user names can never share a file.
  EXPECT_NE(ProfPath(true, "a/"), ProfPath(true, "a-2F"));
}

// ---- Kills and match end --------------------------------------------------------------

TEST(ProfileRules, KillEvents) {
  // Player 0 is local on team 0. Player 1 is an enemy and player 2 a team mate. In detail, the low
  // bits carry the weapon or a cause, and 0x20 marks a head-shot.
  World w;
  w.cfg.mode = kModeTdm;
  w.localId = 0;
  w.players[0].team = 0;
  w.players[1].team = 1;
  w.players[2].team = 0;
  struct Row {
    const char* what;
    int mode;
    uint8_t killer, victim, detail;
    bool died, reset, kill;
    int xp, slot;
  };
  // Only a death by an enemy's gun resets the streak. Zone, vehicle, team-mate and invalid-killer
  // deaths count as deaths without a reset. A kill pays 10 xp, or 15 for a head-shot, and only
  // against an enemy; in free-for-all every other player is one. A kill credits the slot of its
  // gun, except the knife, which credits none.
  const Row rows[] = {
      {"enemy shoots me", kModeTdm, 1, 0, 1, true, true, false, 0, -1},
      {"zone kills me", kModeTdm, 0, 0, kCauseZone, true, false, false, 0, -1},
      {"vehicle blast", kModeTdm, 1, 0, kCauseVehicleExplosion, true, false, false, 0, -1},
      {"team mate shoots me", kModeTdm, 2, 0, 1, true, false, false, 0, -1},
      {"I head-shot an enemy", kModeTdm, 0, 1, 2 | 0x20, false, false, true, 15, 2},
      {"I knife an enemy", kModeTdm, 0, 1, 15, false, false, true, 10, -1},
      {"I shoot a team mate", kModeTdm, 0, 2, 1, false, false, false, 0, -1},
      {"anyone is an enemy in ffa", kModeFfa, 0, 2, 3, false, false, true, 10, 0},
      {"I run over an enemy", kModeTdm, 0, 1, kCauseZone, false, false, false, 0, -1},
      {"others fight", kModeTdm, 1, 2, 1, false, false, false, 0, -1},
      {"bad killer id", kModeTdm, 200, 0, 1, true, false, false, 0, -1},
  };
  for (const Row& r : rows) {
    w.cfg.mode = r.mode;
    Profile p;
    NewProfile(p);
    // The streak starts equal to bestStreak. A kill raises both to 4, showing the best is updated
    // as soon as the streak passes it.
    int streak = 3;
    p.bestStreak = 3;
    GameEvent e;
    e.kind = kEvKill;
    e.a = r.killer;
    e.b = r.victim;
    e.c = r.detail;
    const KillCount k = CountKillEvent(p, streak, w, e);
    EXPECT_EQ(k.localDied, r.died) << r.what;
    EXPECT_EQ(k.streakReset, r.reset) << r.what;
    EXPECT_EQ(k.localKill, r.kill) << r.what;
    EXPECT_EQ(k.xp, r.xp) << r.what;
    EXPECT_EQ(p.deaths, r.died ? 1u : 0u) << r.what;
    EXPECT_EQ(p.kills, r.kill ? 1u : 0u) << r.what;
    EXPECT_EQ(p.headshots, r.xp == 15 ? 1u : 0u) << r.what;
    EXPECT_EQ(streak, r.reset ? 0 : (r.kill ? 4 : 3)) << r.what;
    EXPECT_EQ(p.bestStreak, r.kill ? 4 : 3) << r.what;
    for (int s = 0; s < 3; s++) EXPECT_EQ(p.slotKills[s], s == r.slot ? 1u : 0u) << r.what;
  }
}

TEST(ProfileRules, MatchExperience) {
  struct Row {
    bool won;
    int mode, place, xp;
  };
  // A win pays 150 and a loss 50. Battle royale adds 4·(30 − place) for places 1 to 30: place 1
  // gives 50 + 116 = 166 on a loss or 150 + 116 = 266 on a win, and place 10 adds 80. Place 0 or
  // below gives 50 whatever the result.
  const Row rows[] = {
      {true, kModeTdm, 0, 150},
      {false, kModeFfa, 3, 50},
      {true, kModeGg, 1, 150},
      {true, kModeBr, 1, 266},
      {false, kModeBr, 2, 162},
      {false, kModeBr, 10, 130},
      {false, kModeBr, 29, 54},
      {false, kModeBr, 30, 50},
      {true, kModeBr, 30, 150},
      // Never placed: the loser's minimum, never more than the winner.
      {false, kModeBr, 0, 50},
      {true, kModeBr, 0, 50},
      {false, kModeBr, -4, 50},
  };
  for (const Row& r : rows)
    EXPECT_EQ(MatchXp(r.won, r.mode, r.place), r.xp) << r.won << " " << r.mode << " " << r.place;
}

TEST(ProfileRules, MatchEndCountsPaysAndDropsCases) {
  // Find generator states whose first step drops a case for a loss and one that does not.
  auto roll = [](uint32_t s) {
    Rng r;
    r.s = s;
    // Maps the low 24 bits of one generator step into [0, 1). This is the roll the search below
    // compares against the drop odds.
    return (r.Next() & 0xFFFFFFu) / 16777216.0;
  };
  uint32_t dropSeed = 1, noDropSeed = 1;
  while (roll(dropSeed) >= 0.35) dropSeed++;
  while (roll(noDropSeed) < 0.6) noDropSeed++;

  struct Row {
    bool won;
    uint32_t seed;
    int map;
    int kind;
  };
  // With a low roll a case drops on a win or a loss; with a high roll none drops. The kind follows
  // the map: map 1 gives kind 1 and map 7 gives kind 3.
  const Row rows[] = {{false, dropSeed, 1, 1},
                      {true, dropSeed, 7, 3},
                      {true, noDropSeed, 0, -1},
                      {false, noDropSeed, 2, -1}};
  for (const Row& r : rows) {
    Profile p;
    NewProfile(p);
    Rng rng;
    rng.s = r.seed;
    const MatchReward m = CountMatchEnd(p, rng, r.won, kModeTdm, 0, r.map);
    EXPECT_EQ(m.caseKind, r.kind);
    // A win pays 100 coins and a loss 40.
    EXPECT_EQ(m.coins, r.won ? 100u : 40u);
    EXPECT_EQ(p.coins, 200u + m.coins);
    EXPECT_EQ(p.matches, 1u);
    EXPECT_EQ(p.wins, r.won ? 1u : 0u);
    EXPECT_EQ(m.matchXp, r.won ? 150u : 50u);
    uint16_t cases[4] = {2, 1, 0, 0};
    if (r.kind >= 0) cases[r.kind]++;
    for (int k = 0; k < 4; k++) EXPECT_EQ(p.cases[k], cases[k]);
  }

  // The drop is not capped at 999 but stops at the top of its counter instead of wrapping.
  Profile p;
  NewProfile(p);
  p.cases[1] = 999;
  Rng rng;
  rng.s = dropSeed;
  CountMatchEnd(p, rng, false, kModeTdm, 0, 1);
  // Unlike AddXp's 999 cap, a match drop goes to 1000. At 0xFFFF it stays at 0xFFFF.
  EXPECT_EQ(p.cases[1], 1000);
  p.cases[1] = 0xFFFF;
  rng.s = dropSeed;
  CountMatchEnd(p, rng, false, kModeTdm, 0, 1);
  EXPECT_EQ(p.cases[1], 0xFFFF);
}

// ---- File format ----------------------------------------------------------------------

TEST(ProfileFormat, MixingPrimitives) {
  // SplitMix64 seeded with 0 gives 0xE220A8397B1DCDAF first.
  EXPECT_EQ(Next64(0), 0xE220A8397B1DCDAFull);
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<uint8_t> orig = bytes;
  // Two passes with the same nonce restore the original bytes. This is what lets PlainPayload
  // unscramble.
  Stream(bytes.data(), bytes.size(), 42);
  EXPECT_NE(bytes, orig);
  Stream(bytes.data(), bytes.size(), 42);
  EXPECT_EQ(bytes, orig);
  // The hash changes with the key and with the length, so dropping a trailing byte changes the
  // check.
  EXPECT_NE(KeyedHash(orig.data(), orig.size(), 1), KeyedHash(orig.data(), orig.size(), 2));
  EXPECT_NE(KeyedHash(orig.data(), 8, 1), KeyedHash(orig.data(), 9, 1));
}

TEST(ProfileFormat, DefaultKeysKeepTheFormat) {
  // Files written by any build with the default keys must stay readable: this blob was
  // written once by EncodeProfile and must decode, and be written again, byte for byte.
  if (kProfileKeyA != 0x6B3E2F91D04C7A55ull || kProfileKeyB != 0xA7C15E3D92F06B18ull ||
      kProfileStreamStep != 0x5851F42D4C957F2Dull || kProfileRot != 27)
    GTEST_SKIP() << "built with other profile keys";
  const char* hex =
      "544c4d50023282ad421718412613d9d315e5617b2a6730c2d4b33ee24533ddb70c88269227b195b5"
      "30715cf097e217a507cca4a4a300e229b5e646d3e92b5da0c61f90bea12a7115dbdaf15c83bbbe7d"
      "5ea7ed0af49929639b3c81afbfebe3168c359bf5f211f770c04eeebbd4f3b89b926804d33861228a"
      "b1bc5f695dfa78dec7506f96bb6014397e2785e3f9dc7918bcfa5d0326bd9c841ecc8f01d456f338"
      "4192fd";
  std::vector<uint8_t> blob;
  // Parses two hex characters per byte. A trailing odd character would be ignored.
  for (const char* c = hex; c[0] && c[1]; c += 2)
    blob.push_back(static_cast<uint8_t>(std::stoi(std::string(c, 2), nullptr, 16)));
  // 163 bytes: 13 header bytes, a 142-byte version-2 payload, and an 8-byte check.
  ASSERT_EQ(blob.size(), 163u);
  Profile p;
  std::string err;
  ASSERT_TRUE(DecodeProfile(blob, p, err));
  EXPECT_EQ(p.xp, 12345u);
  EXPECT_EQ(p.coins, 4321u);
  EXPECT_EQ(p.kills, 501u);
  EXPECT_EQ(p.cases[0], 2);
  EXPECT_EQ(p.cases[1], 1);
  EXPECT_EQ(p.skins[30], 3);
  EXPECT_EQ(p.guns, 7u | (1u << 13));
  EXPECT_EQ(p.equippedGun[2], 13);
  EXPECT_EQ(p.marketSeed, 0x12345679u);
  // With the clock at 1.0, encoding must reproduce the stored blob exactly, nonce included.
  FakeClock clock(1.0);
  EXPECT_EQ(EncodeProfile(p), blob);
}

TEST(ProfileFormat, RoundTripAndSize) {
  const Profile p = Sample();
  std::vector<uint8_t> a, b;
  {
    FakeClock clock(10.0);
    // Separate scopes give the two encodings different pinned times.
    a = EncodeProfile(p);
  }
  {
    FakeClock clock(10.5);
    b = EncodeProfile(p);
  }
  ASSERT_EQ(a.size(), 163u);
  EXPECT_EQ(std::string(a.begin(), a.begin() + 5), std::string("TLMP\x02", 5));
  // Both blobs still decode to the same profile.
  EXPECT_NE(a, b);  // a new nonce at every encoding
  for (const auto* blob : {&a, &b}) {
    Profile out;
    // err starts as "x", so success must actively clear it.
    std::string err = "x";
    ASSERT_TRUE(DecodeProfile(*blob, out, err));
    EXPECT_EQ(err, "");
    EXPECT_TRUE(Same(out, p));
  }
  const std::vector<uint8_t> plain = PlainPayload(p);
  ASSERT_EQ(plain.size(), 142u);
  // The payload is little-endian. Skins use one byte each from offset 16, so the three equipped
  // skins sit at 80 to 82 and slot 1 is at 81. The equipped guns sit at 130 to 132.
  EXPECT_EQ(plain[0] | plain[1] << 8, 12345);  // xp first
  EXPECT_EQ(plain[16 + 30], 3);                // skins from offset 16
  EXPECT_EQ(plain[81], 30);                    // equipped primary skin
  EXPECT_EQ(plain[119], 12);                   // best streak
  EXPECT_EQ(plain[131], 6);                    // equipped primary gun
  EXPECT_EQ(plain[141], 0x25);                 // market purchases last
}

TEST(ProfileFormat, EverySingleByteChangeIsDamage) {
  FakeClock clock(3.0);
  const Profile p = Sample();
  const std::vector<uint8_t> blob = EncodeProfile(p);
  for (size_t i = 0; i < blob.size(); i++) {
    // Flips a low bit, the high bit and all eight bits at every offset. This covers the magic,
    // version, nonce, payload and check alike.
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bad = blob;
      bad[i] ^= flip;
      Profile out;
      out.coins = 7;
      std::string err;
      EXPECT_FALSE(DecodeProfile(bad, out, err)) << "byte " << i << " ^ " << int(flip);
      EXPECT_EQ(err, "bozuk");
      // A failed decode writes nothing into the output profile.
      EXPECT_EQ(out.coins, 7u);  // untouched
    }
  }
}

TEST(ProfileFormat, VersionOneBlob) {
  const Profile p = Sample();
  std::vector<uint8_t> v1 = PlainPayload(p);
  // A version-1 payload is the first 126 bytes of version 2. Fields stored after it get defaults.
  v1.resize(126);
  Profile out;
  std::string err;
  ASSERT_TRUE(DecodeProfile(MakeBlob(1, v1), out, err));
  EXPECT_EQ(out.xp, p.xp);
  EXPECT_EQ(out.achievements, p.achievements);
  EXPECT_EQ(out.skins[30], 3);
  EXPECT_EQ(out.guns, 7u);
  EXPECT_EQ(out.equippedGun[0], 0);
  EXPECT_EQ(out.equippedGun[1], 1);
  EXPECT_EQ(out.equippedGun[2], 2);
  EXPECT_EQ(out.marketDay, 0u);
  EXPECT_EQ(out.marketBought, 0);
  // With no stored market seed, one is derived from xp and kills (12345 and 501 here), cut to 32
  // bits and forced odd.
  EXPECT_EQ(out.marketSeed, static_cast<uint32_t>(Next64(12345ull * 7919 + 501)) | 1u);

  // A version-1 blob with a longer payload still reads only the version-1 fields.
  Profile out2;
  // The extra bytes past 126 are ignored under version 1, so both decodes agree.
  ASSERT_TRUE(DecodeProfile(MakeBlob(1, PlainPayload(p)), out2, err));
  EXPECT_TRUE(Same(out, out2));
}

TEST(ProfileFormat, PayloadLengths) {
  const Profile p = Sample();
  const std::vector<uint8_t> full = PlainPayload(p);
  struct Row {
    uint8_t version;
    size_t length;
    bool ok;
  };
  // Version 2 needs at least 142 payload bytes and version 1 at least 126. Longer payloads are
  // accepted up to a 4096-byte blob (4075 + 21), and their 0xAB padding is ignored. Versions 0 and
  // 3 are refused.
  const Row rows[] = {{2, 142, true},  {2, 162, true}, {2, 4075, true}, {2, 141, false},
                      {2, 126, false}, {1, 126, true}, {1, 125, false}, {1, 16, false},
                      {0, 142, false}, {3, 142, false}};
  for (const Row& r : rows) {
    std::vector<uint8_t> payload = full;
    payload.resize(r.length, 0xAB);
    const std::vector<uint8_t> blob = MakeBlob(r.version, payload);
    Profile out;
    out.coins = 1;
    std::string err;
    EXPECT_EQ(DecodeProfile(blob, out, err), r.ok) << int(r.version) << " " << r.length;
    EXPECT_EQ(err, r.ok ? "" : "bozuk");
    EXPECT_EQ(out.coins, r.ok ? p.coins : 1u);
  }
  // Sizes outside 37..4096 are refused whatever they hold.
  std::vector<uint8_t> payload = full;
  payload.resize(4076, 0);
  Profile out;
  std::string err;
  // 4076 + 21 = 4097 bytes, one past the limit.
  EXPECT_FALSE(DecodeProfile(MakeBlob(2, payload), out, err));  // 4097 bytes
  // A 15-byte payload makes a 36-byte blob, one below the 37-byte floor.
  const std::vector<uint8_t> tiny = MakeBlob(2, std::vector<uint8_t>(15, 0));
  ASSERT_EQ(tiny.size(), 36u);
  EXPECT_FALSE(DecodeProfile(tiny, out, err));
  // The pointer-and-length overload refuses a null, empty input.
  EXPECT_FALSE(DecodeProfile(nullptr, 0, out, err));
  std::vector<uint8_t> wrongMagic = MakeBlob(2, full);
  wrongMagic[0] = 'X';
  EXPECT_FALSE(DecodeProfile(wrongMagic, out, err));
}

TEST(ProfileFormat, LoadNormalisesGunsAndSkins) {
  struct Row {
    const char* what;
    void (*edit)(Profile&);
    void (*check)(const Profile&);
  };
  // Guns 0 to 2 and skins 0 to 2 are always owned after a load. An equipped gun or skin that is
  // unowned, belongs to another slot, is the knife, or lies outside the table is replaced by its
  // slot's default: gun or skin 0, 1 or 2.
  const Row rows[] = {
      {"guns 0-2 always owned", [](Profile& p) { p.guns = 1u << 6; },
       [](const Profile& p) { EXPECT_EQ(p.guns, 7u | (1u << 6)); }},
      {"pistol gun in the primary slot",
       [](Profile& p) {
         p.guns |= 1u << 3;
         p.equippedGun[1] = 3;
       },
       [](const Profile& p) { EXPECT_EQ(p.equippedGun[1], 1); }},
      {"unowned gun", [](Profile& p) { p.equippedGun[2] = 12; },
       [](const Profile& p) { EXPECT_EQ(p.equippedGun[2], 2); }},
      {"owned gun kept",
       [](Profile& p) {
         p.guns |= 1u << 12;
         p.equippedGun[2] = 12;
       },
       [](const Profile& p) { EXPECT_EQ(p.equippedGun[2], 12); }},
      {"knife or nonsense",
       [](Profile& p) {
         p.guns |= 1u << 15;
         p.equippedGun[0] = 15;
         p.equippedGun[1] = 250;
       },
       [](const Profile& p) {
         EXPECT_EQ(p.equippedGun[0], 0);
         EXPECT_EQ(p.equippedGun[1], 1);
       }},
      {"default skins owned", [](Profile& p) { p.skins[0] = p.skins[2] = 0; },
       [](const Profile& p) {
         EXPECT_EQ(p.skins[0], 1);
         EXPECT_EQ(p.skins[2], 1);
       }},
      {"pistol skin in the primary slot",
       [](Profile& p) {
         p.skins[3] = 1;
         p.equippedSkin[1] = 3;
       },
       [](const Profile& p) { EXPECT_EQ(p.equippedSkin[1], 1); }},
      {"unowned skin", [](Profile& p) { p.equippedSkin[2] = 38; },
       [](const Profile& p) { EXPECT_EQ(p.equippedSkin[2], 2); }},
      {"owned skin kept",
       [](Profile& p) {
         p.skins[38] = 2;
         p.equippedSkin[2] = 38;
       },
       [](const Profile& p) { EXPECT_EQ(p.equippedSkin[2], 38); }},
      {"skin index out of the table",
       [](Profile& p) {
         p.equippedSkin[0] = 64;
         p.equippedSkin[1] = 255;
       },
       [](const Profile& p) {
         EXPECT_EQ(p.equippedSkin[0], 0);
         EXPECT_EQ(p.equippedSkin[1], 1);
       }},
  };
  for (const Row& r : rows) {
    Profile p;
    NewProfile(p);
    r.edit(p);
    Profile out;
    std::string err;
    // Each edited profile is encoded, unscrambled and wrapped in a new blob. The decoded copy
    // shows whether load repaired it.
    ASSERT_TRUE(DecodeProfile(MakeBlob(2, PlainPayload(p)), out, err)) << r.what;
    SCOPED_TRACE(r.what);
    r.check(out);
  }
}

// ---- The file on disk -----------------------------------------------------------------

TEST_F(ProfileFiles, SaveAndLoad) {
  const Profile p = Sample();
  // The saved file has the same 163-byte layout as EncodeProfile's output, and no profile.dat.tmp
  // is left behind.
  ASSERT_TRUE(SaveProfile(P("profile.dat"), p));
  EXPECT_EQ(fs::file_size(P("profile.dat")), 163u);
  EXPECT_FALSE(fs::exists(P("profile.dat.tmp")));
  Profile out;
  std::string err;
  ASSERT_TRUE(LoadProfile(P("profile.dat"), out, err));
  EXPECT_TRUE(Same(out, p));
  // Saving again replaces the file.
  Profile q = p;
  q.coins = 1;
  ASSERT_TRUE(SaveProfile(P("profile.dat"), q));
  ASSERT_TRUE(LoadProfile(P("profile.dat"), out, err));
  EXPECT_EQ(out.coins, 1u);
}

TEST_F(ProfileFiles, LoadFailures) {
  Profile out;
  out.coins = 9;
  std::string err;
  EXPECT_FALSE(LoadProfile(P("nothing.dat"), out, err));
  // A missing file reports "yok", unlike an unreadable or damaged one.
  EXPECT_EQ(err, "yok");

  fs::create_directory(P("folder.dat"));
  EXPECT_FALSE(LoadProfile(P("folder.dat"), out, err));
  EXPECT_EQ(err, kProfErrUnreadable);

#ifndef _WIN32  // named pipes and unreadable modes are POSIX's
  // The named pipe must fail at once. If the load waited on it, this call would block.
  ASSERT_EQ(mkfifo(P("pipe.dat").c_str(), 0600), 0);
  EXPECT_FALSE(LoadProfile(P("pipe.dat"), out, err));  // returns at once
  EXPECT_EQ(err, kProfErrUnreadable);

  WriteBytes(P("locked.dat"), EncodeProfile(Sample()));
  chmod(P("locked.dat").c_str(), 0);
  // Root ignores mode 0, so the unreadable case is checked only for other users.
  if (geteuid() != 0) {  // root reads it anyway
    EXPECT_FALSE(LoadProfile(P("locked.dat"), out, err));
    EXPECT_EQ(err, kProfErrUnreadable);
  }
#endif

  // 36 'T' bytes are one short of the smallest accepted size. They report "bozuk" and leave out
  // untouched.
  WriteBytes(P("short.dat"), std::vector<uint8_t>(36, 'T'));
  EXPECT_FALSE(LoadProfile(P("short.dat"), out, err));
  EXPECT_EQ(err, "bozuk");
  EXPECT_EQ(out.coins, 9u);
}

TEST_F(ProfileFiles, OversizedFilesAreDamagedWithoutReadingThemAll) {
  // A valid blob followed by padding: 4096 bytes load, 4097 do not.
  std::vector<uint8_t> payload = PlainPayload(Sample());
  // 4075 payload bytes plus 21 give exactly 4096 bytes, the largest accepted file. One more byte
  // makes 4097, which is refused.
  payload.resize(4096 - 21, 0);
  WriteBytes(P("edge.dat"), MakeBlob(2, payload));
  Profile out;
  std::string err;
  EXPECT_TRUE(LoadProfile(P("edge.dat"), out, err)) << err;
  payload.push_back(0);
  WriteBytes(P("over.dat"), MakeBlob(2, payload));
  EXPECT_FALSE(LoadProfile(P("over.dat"), out, err));
  EXPECT_EQ(err, "bozuk");

  // A 64 GB sparse file is refused at once: reading it all would take minutes.
  WriteBytes(P("huge.dat"), {});
  std::error_code ec;
  // 64 << 30 bytes is 64 GiB. The load must refuse it by size alone, without reading it.
  fs::resize_file(P("huge.dat"), 64ull << 30, ec);
  if (ec) GTEST_SKIP() << "no sparse files here";
  EXPECT_FALSE(LoadProfile(P("huge.dat"), out, err));
  EXPECT_EQ(err, "bozuk");
}

TEST_F(ProfileFiles, FailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(SaveProfile(P("profile.dat"), Sample()));
  const std::vector<uint8_t> old = ReadBytes(P("profile.dat"));
  Profile other;
  NewProfile(other);

#ifndef _WIN32
  // Every write fails: the temporary file is a device that is always full.
  if (access("/dev/full", W_OK) == 0) {
    // Every write to /dev/full fails. The old file must stay byte for byte, and the temporary link
    // must be removed afterwards.
    fs::create_symlink("/dev/full", P("profile.dat.tmp"));
    EXPECT_FALSE(SaveProfile(P("profile.dat"), other));
    EXPECT_EQ(ReadBytes(P("profile.dat")), old);
    EXPECT_FALSE(fs::exists(fs::symlink_status(P("profile.dat.tmp"))));
  }
#endif
  // The temporary file cannot even be created.
  fs::create_directory(P("profile.dat.tmp"));
  fs::create_directory(P("profile.dat.tmp/keep"));
  EXPECT_FALSE(SaveProfile(P("profile.dat"), other));
  EXPECT_EQ(ReadBytes(P("profile.dat")), old);
  // The folder is gone (no rights to create anything).
  EXPECT_FALSE(SaveProfile(P("missing/profile.dat"), other));
}

TEST_F(ProfileFiles, MoveAsideReplacesAnOlderBadFile) {
  WriteBytes(P("profile.dat"), {1, 2, 3});
  WriteBytes(P("profile.bad"), {9});
  ASSERT_TRUE(MoveProfileAside(P("profile.dat"), P("profile.bad")));
  EXPECT_FALSE(fs::exists(P("profile.dat")));
  EXPECT_EQ(ReadBytes(P("profile.bad")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(MoveProfileAside(P("profile.dat"), P("profile.bad")));
}

// ---- The live profile -----------------------------------------------------------------

class LiveProfile : public ProfileFiles {
 protected:
  // The notify hook records every notice, so tests can check the text, sound and duration shown.
  void SetUp() override {
    ProfileFiles::SetUp();
    st.path = P("profile.dat");
    st.badPath = P("profile.bad");
    st.notify = [this](const ProfNotice& n) { notes.push_back(n); };
  }
  ProfileStore st;
  std::vector<ProfNotice> notes;
};

TEST_F(LiveProfile, MissingFileMakesAndSavesANewProfile) {
  // A missing file yields a new profile that is saved at once, so dirty is false and nothing is
  // shown.
  EXPECT_EQ(LoadProf(st), ProfLoad::kCreated);
  EXPECT_EQ(st.prof.coins, 200u);
  EXPECT_FALSE(st.dirty);
  Profile out;
  std::string err;
  ASSERT_TRUE(LoadProfile(st.path, out, err));
  EXPECT_TRUE(Same(out, st.prof));
  EXPECT_TRUE(notes.empty());

  // The next start reads the same profile back.
  st.prof.coins = 777;
  ASSERT_TRUE(SaveProf(st));
  // A new store on the same path loads what SaveProf wrote.
  ProfileStore again;
  again.path = st.path;
  EXPECT_EQ(LoadProf(again), ProfLoad::kLoaded);
  EXPECT_EQ(again.prof.coins, 777u);
}

TEST_F(LiveProfile, DamagedFileIsMovedAside) {
  WriteBytes(P("profile.bad"), {42});
  ASSERT_TRUE(SaveProfile(st.path, Sample()));
  std::vector<uint8_t> bytes = ReadBytes(st.path);
  // Byte 40 lies inside the scrambled payload, so the check fails.
  bytes[40] ^= 1;
  WriteBytes(st.path, bytes);

  // The damaged bytes replace the older profile.bad. A new profile is saved in their place, and
  // one notice is shown for 8 seconds.
  EXPECT_EQ(LoadProf(st), ProfLoad::kDamaged);
  EXPECT_EQ(ReadBytes(st.badPath), bytes);
  EXPECT_EQ(st.prof.xp, 0u);
  Profile out;
  std::string err;
  ASSERT_TRUE(LoadProfile(st.path, out, err));
  EXPECT_EQ(out.coins, 200u);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].text, "Profil dosyası bozuk veya değiştirilmiş: yeni profil oluşturuldu");
  EXPECT_EQ(notes[0].seconds, 8.0f);
}

TEST_F(LiveProfile, UnreadableFileIsNeverOverwritten) {
  // A folder in the file's place stands for any file that cannot be read.
  fs::create_directory(st.path);
  // An unreadable file still gives a playable new profile in memory. keepFile then blocks every
  // save to that path.
  EXPECT_EQ(LoadProf(st), ProfLoad::kUnreadable);
  EXPECT_TRUE(st.keepFile);
  EXPECT_EQ(st.prof.coins, 200u);  // plays on in memory
  st.dirty = true;
  EXPECT_FALSE(SaveProf(st));
  EXPECT_TRUE(fs::is_directory(st.path));
  // The refused save creates no temporary file either.
  EXPECT_FALSE(fs::exists(st.path + ".tmp"));

#ifdef _WIN32
  return;  // a file's rights on Windows are its folder's; no mode makes it unreadable here
#else
  if (geteuid() == 0) return;  // root reads everything
#endif
  fs::remove(st.path);
  ASSERT_TRUE(SaveProfile(st.path, Sample()));
  const std::vector<uint8_t> old = ReadBytes(st.path);
  // Mode 0 stands in for a real unreadable file. Restoring 0600 before reading back proves the
  // bytes were never replaced.
  chmod(st.path.c_str(), 0);
  ProfileStore locked;
  locked.path = st.path;
  EXPECT_EQ(LoadProf(locked), ProfLoad::kUnreadable);
  locked.prof.coins = 5;
  EXPECT_FALSE(SaveProf(locked));
  chmod(st.path.c_str(), 0600);
  EXPECT_EQ(ReadBytes(st.path), old);
}

TEST_F(LiveProfile, SavesAtMostEveryTwentySeconds) {
  FakeClock clock(100.0);
  // LoadProf creates and saves the profile at time 100.
  LoadProf(st);
  EXPECT_FALSE(SaveProfIfDue(st));  // nothing changed
  st.prof.coins = 5;
  st.dirty = true;
  g_fakeClock = 120.0;
  // At 120.0, only 20 s have passed since that save, and more than 20 are needed.
  EXPECT_FALSE(SaveProfIfDue(st));
  g_fakeClock = 120.5;
  EXPECT_TRUE(SaveProfIfDue(st));
  EXPECT_FALSE(st.dirty);
  // lastSave holds the time of the last successful save.
  EXPECT_EQ(st.lastSave, 120.5);
  Profile out;
  std::string err;
  ASSERT_TRUE(LoadProfile(st.path, out, err));
  EXPECT_EQ(out.coins, 5u);

  // A failed save keeps the changes pending for the next attempt.
  int saves = 0;
  // onSave runs once for the attempt even though writing to a missing folder fails. dirty stays
  // set so the next call tries again.
  st.onSave = [&](const Profile&) { saves++; };
  st.path = P("missing/profile.dat");
  st.dirty = true;
  // 141.0 is 20.5 s after the last save, so the save is due.
  g_fakeClock = 141.0;
  EXPECT_FALSE(SaveProfIfDue(st));
  EXPECT_TRUE(st.dirty);
  EXPECT_EQ(saves, 1);
}

TEST_F(LiveProfile, AwardsShowToasts) {
  FakeClock clock(1.0);
  LoadProf(st);
  Rng rng;
  // Two levels give one combined toast naming the final level and the totals: two cases and 2 ×
  // 100 coins.
  EXPECT_EQ(AwardXp(st, rng, 240), 2);
  EXPECT_TRUE(st.dirty);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].text, "Seviye atladın! Sv 3 (Acemi)  +2 kasa, +200 jeton");
  EXPECT_EQ(notes[0].sound, ProfSound::kFanfare);
  // Xp that gains no level shows nothing.
  EXPECT_EQ(AwardXp(st, rng, 10), 0);
  EXPECT_EQ(notes.size(), 1u);

  st.prof.kills = 1;
  st.prof.wins = 1;
  // Each unlocked achievement gets its own toast, in id order.
  EXPECT_EQ(CheckAch(st), 2);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[1].text, "Başarım: İlk Kan (+50 jeton)");
  EXPECT_EQ(notes[2].text, "Başarım: İlk Zafer (+100 jeton)");
  EXPECT_EQ(notes[2].sound, ProfSound::kChime);
}

TEST_F(LiveProfile, KillAndMatchEnd) {
  FakeClock clock(1.0);
  LoadProf(st);
  World w;
  w.cfg.mode = kModeBr;
  w.cfg.map = 8;
  w.localId = 4;
  w.players[4].place = 1;
  w.winner = 4;
  GameEvent e;
  e.kind = kEvKill;
  e.a = 4;
  e.b = 9;
  // 0x20 marks a head-shot with gun 13, worth 15 xp. ProfOnKill also runs the achievement check,
  // so the first-kill achievement unlocks here.
  e.c = 0x20 | 13;
  Rng rng;
  int streak = 0;
  const KillCount k = ProfOnKill(st, rng, streak, w, e);
  EXPECT_TRUE(k.localKill);
  EXPECT_EQ(st.prof.xp, 15u);
  EXPECT_EQ(st.prof.achievements, 1u);  // "İlk Kan"
  EXPECT_TRUE(st.dirty);

  const MatchReward r = ProfMatchEnd(st, rng, w, 15);
  EXPECT_TRUE(r.won);
  EXPECT_EQ(r.killXp, 15u);
  // First place in battle royale with a win: 150 + 4·29 = 266. Added to the 15 kill xp this gives
  // 281.
  EXPECT_EQ(r.matchXp, 266u);
  EXPECT_EQ(st.prof.xp, 281u);
  EXPECT_EQ(st.prof.wins, 1u);
  // Match end saves at once, so dirty is already cleared.
  EXPECT_FALSE(st.dirty);  // saved at once
  Profile out;
  std::string err;
  ASSERT_TRUE(LoadProfile(st.path, out, err));
  EXPECT_TRUE(Same(out, st.prof));
}

TEST_F(LiveProfile, SignInMerge) {
  Profile small = Sample(), big = Sample();
  small.xp = 100;
  big.xp = 5000;
  struct Row {
    const char* what;
    const Profile* cloud;
    const Profile* local;
    ProfMerge result;
    uint32_t xp;
  };
  // The profile with more xp wins, and a tie goes to the cloud. With neither side present, the
  // in-memory profile (xp 7) is kept.
  const Row rows[] = {
      {"cloud larger", &big, &small, ProfMerge::kCloud, 5000},
      {"local larger", &small, &big, ProfMerge::kLocal, 5000},
      {"tie goes to the cloud", &small, &small, ProfMerge::kCloud, 100},
      {"only cloud", &big, nullptr, ProfMerge::kCloud, 5000},
      {"only local", nullptr, &small, ProfMerge::kLocal, 100},
      {"neither", nullptr, nullptr, ProfMerge::kKept, 7},
  };
  const std::string guest = P("profile.dat");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ProfileStore s;
    s.path = P("profile_ali.dat");
    s.badPath = P("profile.bad");
    // Each row starts without an account file, so rows without a local profile really have none.
    fs::remove(s.path);
    NewProfile(s.prof);
    s.prof.xp = 7;
    // The guest file is recreated each row, because every merge except kKept deletes it.
    ASSERT_TRUE(SaveProfile(guest, s.prof));
    if (r.local) {
      ASSERT_TRUE(SaveProfile(s.path, *r.local));
    }
    EXPECT_EQ(ProfMergeSignIn(s, r.cloud, guest), r.result);
    EXPECT_EQ(s.prof.xp, r.xp);
    Profile out;
    std::string err;
    // Every outcome, kKept included, leaves the result saved under the account path.
    ASSERT_TRUE(LoadProfile(s.path, out, err));
    EXPECT_EQ(out.xp, r.xp);
    EXPECT_EQ(fs::exists(guest), r.result != ProfMerge::kKept);
  }

  // A damaged account file is moved aside; an unreadable one is never written over.
  ProfileStore s;
  s.path = P("profile_ali.dat");
  s.badPath = P("profile.bad");
  WriteBytes(s.path, {1, 2, 3});
  // Three bytes fail to decode, so they are moved to badPath and the cloud profile is used.
  EXPECT_EQ(ProfMergeSignIn(s, &big, guest), ProfMerge::kCloud);
  EXPECT_EQ(ReadBytes(s.badPath), (std::vector<uint8_t>{1, 2, 3}));
  fs::remove(s.path);
  fs::create_directory(s.path);
  // A folder at the account path is unreadable. The cloud profile is still used in memory, but
  // keepFile stops any save from replacing the folder.
  EXPECT_EQ(ProfMergeSignIn(s, &big, guest), ProfMerge::kCloud);
  EXPECT_TRUE(s.keepFile);
  EXPECT_TRUE(fs::is_directory(s.path));
}
