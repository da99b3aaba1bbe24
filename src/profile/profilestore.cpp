// Kestrune live profile of the application: loading, saving and the match awards.
#include "profile/profilestore.h"

#include <cstdio>

#include "profile/profilefile.h"
#include "sim/game.h"

const char* const kProfDamagedToast =
    "Profil dosyası bozuk veya değiştirilmiş: yeni profil oluşturuldu";

namespace {

// This is the minimum number of seconds between periodic saves of a dirty profile.
constexpr double kSaveInterval = 20.0;

// Without a notify callback, toasts are dropped silently.
void Notify(ProfileStore& st, std::string text, float seconds, ProfSound sound) {
  if (!st.notify) return;
  ProfNotice n;
  n.text = std::move(text);
  n.seconds = seconds;
  n.sound = sound;
  st.notify(n);
}

}  // namespace

// The coin figure repeats AddXp's 100 coins for each level gained.
std::string LevelUpToast(int level, int gained) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "Seviye atladın! Sv %d (%s)  +%d kasa, +%d jeton", level,
                RankName(level), gained, 100 * gained);
  return buf;
}

std::string AchievementToast(int id) {
  if (id < 0 || id >= kAchCount) return "";
  char buf[160];
  std::snprintf(buf, sizeof buf, "Başarım: %s (+%d jeton)", kAch[id].name, kAch[id].reward);
  return buf;
}

// dirty and keepFile are reset for each load, so a previous account's state does not carry over.
ProfLoad LoadProf(ProfileStore& st) {
  std::string error;
  Profile loaded;
  st.dirty = false;
  st.keepFile = false;
  if (LoadProfile(st.path, loaded, error)) {
    st.prof = loaded;
    // lastSave is set to now, so the first periodic save waits the full interval.
    st.lastSave = NowSeconds();
    return ProfLoad::kLoaded;
  }
  NewProfile(st.prof);
  // The unreadable file is kept and nothing is saved; the fresh profile lives in memory only.
  if (error == kProfErrUnreadable) {
    st.keepFile = true;
    st.lastSave = NowSeconds();
    return ProfLoad::kUnreadable;
  }
  ProfLoad result = ProfLoad::kCreated;
  if (error == kProfErrDamaged) {
    result = ProfLoad::kDamaged;
    // A damaged file that cannot be moved aside is kept rather than written over: it may
    // be a file of a build with other keys.
    if (!MoveProfileAside(st.path, st.badPath)) st.keepFile = true;
    Notify(st, kProfDamagedToast, 8, ProfSound::kNone);
  }
  // A created or damaged load always saves at once; with keepFile, SaveProf writes nothing but
  // still calls onSave.
  st.dirty = true;
  SaveProf(st);
  return result;
}

ProfMerge ProfMergeSignIn(ProfileStore& st, const Profile* cloud, const std::string& guestPath) {
  std::string error;
  Profile local;
  const bool localOk = LoadProfile(st.path, local, error);
  // keepFile is recomputed from this load, so an unreadable account file is never written over.
  st.keepFile = error == kProfErrUnreadable;
  if (error == kProfErrDamaged && !MoveProfileAside(st.path, st.badPath)) st.keepFile = true;

  ProfMerge result = ProfMerge::kKept;
  // The local file wins only with strictly more experience, so a tie keeps the cloud copy.
  if (localOk && (!cloud || local.xp > cloud->xp)) {
    st.prof = local;
    result = ProfMerge::kLocal;
  } else if (cloud) {
    st.prof = *cloud;
    result = ProfMerge::kCloud;
  }
  st.dirty = true;
  const bool saved = SaveProf(st);
  // The guest's progress now lives in the account's file; only then is the guest file gone.
  if (result == ProfMerge::kKept && saved && !guestPath.empty() && guestPath != st.path)
    DeleteProfileFile(guestPath);
  return result;
}

// lastSave is updated even when the write fails, so SaveProfIfDue retries only after another
// interval.
bool SaveProf(ProfileStore& st) {
  st.lastSave = NowSeconds();
  if (st.onSave) st.onSave(st.prof);
  // With keepFile, dirty is cleared so SaveProfIfDue stops retrying, and the changes stay in
  // memory.
  if (st.keepFile) {
    st.dirty = false;
    return false;
  }
  if (!SaveProfile(st.path, st.prof)) return false;
  st.dirty = false;
  return true;
}

bool SaveProfIfDue(ProfileStore& st) {
  if (!st.dirty || NowSeconds() - st.lastSave <= kSaveInterval) return false;
  return SaveProf(st);
}

// dirty is set even when no level was gained.
int AwardXp(ProfileStore& st, Rng& rng, int amount) {
  if (amount <= 0) return 0;
  const int gained = AddXp(st.prof, amount, rng);
  st.dirty = true;
  if (gained > 0) Notify(st, LevelUpToast(LevelFromXp(st.prof.xp), gained), 5, ProfSound::kFanfare);
  return gained;
}

int CheckAch(ProfileStore& st) {
  // At most 8 ids are returned; unlocks beyond that are still paid but get no toast.
  int ids[8];
  const int n = CheckAchievements(st.prof, ids, 8);
  for (int i = 0; i < n; i++) Notify(st, AchievementToast(ids[i]), 5, ProfSound::kChime);
  if (n > 0) st.dirty = true;
  return n;
}

KillCount ProfOnKill(ProfileStore& st, Rng& rng, int& streak, const World& w, const GameEvent& e) {
  const KillCount k = CountKillEvent(st.prof, streak, w, e);
  // Events that change no counter leave dirty unchanged.
  if (k.localDied || k.localKill) st.dirty = true;
  if (k.xp > 0) {
    AwardXp(st, rng, k.xp);
    CheckAch(st);
  }
  return k;
}

MatchReward ProfMatchEnd(ProfileStore& st, Rng& rng, const World& w, uint32_t killXp) {
  // An invalid local id changes nothing and returns an empty reward.
  if (w.localId < 0 || w.localId >= kMaxPlayers) return MatchReward{};
  const bool won = LocalWon(w);
  MatchReward r =
      CountMatchEnd(st.prof, rng, won, w.cfg.mode, w.players[w.localId].place, w.cfg.map);
  r.killXp = killXp;
  st.dirty = true;
  // Match and win counts are already updated here, so CheckAch can see the wins and the experience
  // from this match together.
  AwardXp(st, rng, static_cast<int>(r.matchXp));
  CheckAch(st);
  SaveProf(st);
  return r;
}
