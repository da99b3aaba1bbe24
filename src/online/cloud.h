// Kestrune backend client: accounts, the cloud save of the profile, the leaderboard and the
// online rooms (defined in online/rooms.cpp). Each call runs one blocking POST on a
// short-lived worker thread; the frame loop collects the answers with Cloud::Pump and runs
// their callbacks on the main thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "online/http.h"
#include "online/json.h"
#include "online/rooms.h"
#include "profile/profile.h"
#include "profile/profilestore.h"

// Time-outs of one call: every call through Cloud::Call, and the save made when leaving.
constexpr int kCloudCallTimeoutMs = 8000;
constexpr int kCloudSaveSyncTimeoutMs = 5000;

// The texts of the account screen's status line.
extern const char* const kCloudMsgRegistering;  // "Hesap oluşturuluyor..."
extern const char* const kCloudMsgLoggingIn;    // "Giriş yapılıyor..."
extern const char* const kCloudMsgNoServer;     // "Sunucuya ulaşılamadı (internet bağlantını kontrol et)"
extern const char* const kCloudMsgLoginFailed;  // "Giriş başarısız"
extern const char* const kCloudMsgBlobUnreadable;

struct BoardRow {
  std::string username;
  int level = 0;
  int kills = 0;
  int wins = 0;
};

// The blocking POST a call makes (url, API key, JSON body, time-out in ms).
using CloudPost =
    std::function<HttpResult(const std::string&, const std::string&, const std::string&, int)>;
// What a call does with its answer, on the main thread; the JSON is null unless the status
// was 2xx and the body parsed.
using CloudDone = std::function<void(const HttpResult&, const Json&)>;

class Cloud {
 public:
  // Where the calls go: the backend's origin (no trailing '/') and its public key.
  std::string baseUrl;
  std::string apiKey;
  // Unset: HttpPostJson. Tests put a stand-in here; a worker uses the one set when it started.
  CloudPost post;

  bool loggedIn = false;
  std::string user;   // as the backend spells it
  std::string token;  // the session; never written to the log
  std::string msg;    // the account screen's status line; empty when all is well
  bool busy = false;  // a register, log-in or resume call is in flight
  bool gotBlob = false;  // a sign-in just succeeded; CloudMergeSignIn takes it
  std::string blob;      // the cloud profile of that sign-in (Base64, maybe empty)
  // A resume was answered "oturum": the saved token is dead and the shell forgets it
  // (then clears this flag).
  bool tokenGone = false;
  // The cloud holds a profile this build cannot read: nothing is saved over it until the
  // next sign-in.
  bool saveHeld = false;

  std::vector<BoardRow> board;
  bool boardBusy = false;

  bool saveBusy = false;
  double lastSave = -100;

  // Posts body to the procedure `name` on a worker thread; done (may be empty) runs later in
  // Pump with the answer.
  void Call(const char* name, const std::string& body, CloudDone done);
  // Once per frame: runs the callbacks of every finished call, in the order they finished.
  void Pump();

  // Account calls; ignored while another one is in flight.
  void Register(const std::string& userName, const std::string& pass);
  void Login(const std::string& userName, const std::string& pass);
  // Signs in again with a saved token (ignored when it is empty).
  void Resume(const std::string& savedToken);
  void AuthDone(const HttpResult& r, const Json& j, bool resume);
  // Forgets the session; nothing is sent.
  void Logout();

  // Saves the profile to the cloud while signed in, one save in flight at a time; a failed
  // save is not reported (the next one sends the whole profile again).
  void SaveAsync(const Profile& p);
  // The save made when leaving: blocks for at most a few seconds and returns whether the
  // backend took it. An earlier save still in flight is waited for first (briefly), so that
  // it cannot land after this one and put older progress back.
  bool SaveSync(const Profile& p);

  void LoadBoard();
  void BoardDone(const HttpResult& r, const Json& j);

  // ---- Online rooms (online/rooms.cpp) ----
  std::vector<OnlineRoom> rooms;
  bool roomsBusy = false;
  double roomsTime = -100;
  std::string roomsMsg;  // the room screen's error line; empty when the list is fresh
  bool published = false;
  std::vector<Addr> punches;  // clients waiting for the host's probes
  double lastPoll = 0;
  bool pollBusy = false;
  bool publishRetried = false;

  // The public list (signed in, one load at a time).
  void RefreshRooms();
  void RoomsDone(const HttpResult& r, const Json& j);
  // Publishes (or publishes again) this account's room; a first 4xx answer is retried once.
  void RoomPublish(const std::string& name, int map, int humans, int max, int killLimit, const Addr& pub, int mode,
                   bool locked, uint32_t lanIp, const std::string& relayText, uint32_t relayId);
  // The published room's keep-alive, at most every 0.8 s; its answer fills `punches`.
  void RoomPoll(int humans, double now);
  void PollDone(const Json& j);
  // Withdraws the published room: blocks for at most 3 s; the answer is not looked at.
  void RoomClose();
  // Asks the host of room `roomId` to open its NAT towards `me`.
  void SendPunch(const std::string& roomId, const Addr& me);

  // A cloud profile: false when empty, not Base64 or not a valid profile blob.
  static bool DecodeBlob(const std::string& b64, Profile& out);
};

// The one backend client of the game.
extern Cloud g_cloud;

// RFC 4648 Base64 with the standard alphabet and '=' padding.
std::string Base64Encode(const std::vector<uint8_t>& bytes);
// Decoding stops at the first '='; any other character outside the alphabet (white space
// and line breaks included) fails, as does a lone final character.
bool Base64Decode(const std::string& text, std::vector<uint8_t>& out);
// The body of a cloud save: token, Base64 profile blob, level, experience, kills and wins.
std::string SaveBody(const std::string& token, const Profile& p);

// Pump's handling of one finished call: parses a 2xx body and runs done with it.
void CloudDeliver(const HttpResult& r, const CloudDone& done);
// Worker threads still running (their answers not yet queued). A call still running when
// the game leaves is abandoned: the shell then ends the process without the exit handlers.
int CloudCallsRunning();

// The shell's part of a sign-in, run on the frame the answer arrived (gotBlob set; it is
// cleared here). Unsaved changes of the live profile go to its own file first; a profile of
// another account is put away for the guest's (guestPath). Then the cloud copy and the
// account's file are merged (ProfMergeSignIn): the larger experience wins; with neither, the
// guest's profile becomes the account's and the guest file is deleted once the account's
// file is written. A cloud profile that does not decode is never saved over: the cloud save
// stays held and msg says why.
struct CloudSignIn {
  ProfMerge merge = ProfMerge::kKept;
  bool cloudUnreadable = false;
};
CloudSignIn CloudMergeSignIn(Cloud& c, ProfileStore& st, const std::string& guestPath);
// Signing out: saves unsaved changes (to the cloud too), forgets the session and loads the
// guest's profile from guestPath. The shell clears the saved token itself.
void CloudSignOut(Cloud& c, ProfileStore& st, const std::string& guestPath);
