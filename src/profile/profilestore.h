// Kestrune live profile of the application: loading it at start-up, saving it when it has
// changed, and the progression awards of a match with their toasts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "profile/profile.h"

// A message for the player that the shell shows as a toast, with the sound to play (at 0.8).
enum class ProfSound { kNone, kFanfare, kChime };
struct ProfNotice {
  std::string text;
  float seconds = 5;
  ProfSound sound = ProfSound::kNone;
};

struct ProfileStore {
  Profile prof;
  std::string path = "profile.dat";  // ProfPath() of the current account
  std::string badPath = "profile.bad";
  bool dirty = false;
  // The file exists but could not be read (or a damaged one could not be moved aside): the
  // game plays on with the profile in memory and never writes over that file.
  bool keepFile = false;
  double lastSave = 0;  // NowSeconds() of the last save
  // Toasts and sounds; the shell shows them. Unset: nothing is shown.
  std::function<void(const ProfNotice&)> notify;
  // Called by every SaveProf with the live profile (the shell starts the cloud save from it
  // while signed in), whether or not the local file could be written.
  std::function<void(const Profile&)> onSave;
};

enum class ProfLoad {
  kLoaded,      // the file was read
  kCreated,     // there was no file: a new profile was made and saved
  kDamaged,     // the file was damaged: moved to badPath, a new profile made and saved
  kUnreadable,  // the file exists but cannot be read: a new profile in memory, file untouched
};

// Loads st.path into st.prof (see ProfLoad for what happens on failure).
ProfLoad LoadProf(ProfileStore& st);
// Writes the profile and clears the dirty flag; a failed write keeps it set, so the next due
// save tries again. With keepFile nothing is written (the changes stay in memory). Records
// the time and calls onSave either way. True if the file was written.
bool SaveProf(ProfileStore& st);
// The frame loop's save: only when dirty and more than 20 s after the last save.
bool SaveProfIfDue(ProfileStore& st);

// Which profile a sign-in kept.
enum class ProfMerge { kCloud, kLocal, kKept };
// Sign-in merge, with st.path already naming the account's file: the cloud copy (nullptr
// when there is none or it did not decode) and that file; the larger experience wins, the
// cloud copy on a tie. A damaged account file is moved to badPath; an unreadable one is left
// alone (keepFile). When neither exists the live profile becomes the account's, and the
// guest file is deleted only after the account's file was written (an empty guestPath keeps
// every file). Saves with SaveProf.
ProfMerge ProfMergeSignIn(ProfileStore& st, const Profile* cloud, const std::string& guestPath);

// AddXp with the application's generator; a level-up gives the toast
// "Seviye atladın! Sv %d (%s)  +%d kasa, +%d jeton" (5 s, fanfare). Returns levels gained.
int AwardXp(ProfileStore& st, Rng& rng, int amount);
// CheckAchievements with room for 8; each unlock gives "Başarım: %s (+%d jeton)" (5 s, chime).
int CheckAch(ProfileStore& st);
// One Kill event of the match for the local player: counts it, awards the kill experience
// and checks the achievements. The result tells the shell what to show; add its xp to the
// match's kill-experience sum.
KillCount ProfOnKill(ProfileStore& st, Rng& rng, int& streak, const World& w, const GameEvent& e);
// Match end for the local player: counts the match, pays coins, draws the case, awards the
// match experience, checks achievements and saves. killXp is the match's kill experience.
MatchReward ProfMatchEnd(ProfileStore& st, Rng& rng, const World& w, uint32_t killXp);

extern const char* const kProfDamagedToast;
std::string LevelUpToast(int level, int gained);
std::string AchievementToast(int id);
