// Kestrune backend client: the worker threads and their answer queue, the account calls,
// the cloud save, the leaderboard, Base64 and the shell's sign-in merge.
#include "online/cloud.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "profile/profilefile.h"

const char* const kCloudMsgRegistering = "Hesap oluşturuluyor...";
const char* const kCloudMsgLoggingIn = "Giriş yapılıyor...";
const char* const kCloudMsgNoServer = "Sunucuya ulaşılamadı (internet bağlantını kontrol et)";
const char* const kCloudMsgLoginFailed = "Giriş başarısız";
const char* const kCloudMsgBlobUnreadable =
    "Buluttaki profil okunamadı: korunması için bu oturumda buluta kaydedilmeyecek";

Cloud g_cloud;

namespace {

struct Finished {
  HttpResult result;
  CloudDone done;
};

// The answers of finished calls and their lock. Never destroyed: a worker still running when
// the game leaves may yet append, so they must outlive every static destructor.
std::mutex* const g_mu = new std::mutex;
std::vector<Finished>* const g_q = new std::vector<Finished>;
std::atomic<int> g_running{0};

// How long the save at exit waits for an earlier save that is still in flight.
constexpr double kSaveSyncWaitSec = 2.0;

HttpResult DefaultPost(const std::string& url, const std::string& key, const std::string& body,
                       int timeoutMs) {
  return HttpPostJson(url, key, body, timeoutMs);
}

void Enqueue(HttpResult&& r, CloudDone&& done) {
  std::lock_guard<std::mutex> lock(*g_mu);
  g_q->push_back(Finished{std::move(r), std::move(done)});
}

struct Job {
  CloudPost post;
  std::string url, key, body;
  CloudDone done;
};

// The whole life of a worker: its own copies in, one entry into the queue out.
void RunJob(Job* raw) {
  {
    Job job = std::move(*raw);
    delete raw;
    HttpResult r = job.post(job.url, job.key, job.body, kCloudCallTimeoutMs);
    Enqueue(std::move(r), std::move(job.done));
  }
  // Last: after this the thread touches nothing of the process.
  g_running.fetch_sub(1);
}

bool Is2xx(int status) { return status >= 200 && status <= 299; }

const std::string& StrOf(const Json& j) {
  static const std::string kEmpty;
  return j.IsString() ? j.str : kEmpty;
}

// A token or user name with control bytes cannot be kept: both end up in the settings file,
// one value per line.
bool PlainText(const std::string& s) {
  for (unsigned char ch : s)
    if (ch < 32 || ch == 127) return false;
  return true;
}

std::string AuthBody(const std::string& userName, const std::string& pass) {
  return "{\"p_user\":" + JsonEscape(userName) + ",\"p_pass\":" + JsonEscape(pass) + "}";
}

std::string TokenBody(const std::string& t) { return "{\"p_token\":" + JsonEscape(t) + "}"; }

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int B64Value(unsigned char ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
  if (ch >= '0' && ch <= '9') return ch - '0' + 52;
  if (ch == '+') return 62;
  if (ch == '/') return 63;
  return -1;
}

}  // namespace

// --- Base64 and the save body ---------------------------------------------------------------

std::string Base64Encode(const std::vector<uint8_t>& b) {
  std::string out;
  out.reserve((b.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < b.size(); i += 3) {
    const uint32_t v = uint32_t(b[i]) << 16 | uint32_t(b[i + 1]) << 8 | b[i + 2];
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  if (i + 1 == b.size()) {
    const uint32_t v = uint32_t(b[i]) << 16;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == b.size()) {
    const uint32_t v = uint32_t(b[i]) << 16 | uint32_t(b[i + 1]) << 8;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

bool Base64Decode(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0, pending = 0;
  for (unsigned char ch : text) {
    if (ch == '=') break;
    const int v = B64Value(ch);
    if (v < 0) return false;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    pending = (pending + 1) & 3;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
    acc &= (1u << bits) - 1;
  }
  // One character alone carries six bits, less than a byte: no encoder ends that way.
  return pending != 1;
}

std::string SaveBody(const std::string& token, const Profile& p) {
  char tail[128];
  std::snprintf(tail, sizeof tail, ",\"p_level\":%d,\"p_xp\":%u,\"p_kills\":%u,\"p_wins\":%u}",
                LevelFromXp(p.xp), static_cast<unsigned>(p.xp), static_cast<unsigned>(p.kills),
                static_cast<unsigned>(p.wins));
  return "{\"p_token\":" + JsonEscape(token) + ",\"p_blob\":" +
         JsonEscape(Base64Encode(EncodeProfile(p))) + tail;
}

// --- Calls and the queue ---------------------------------------------------------------------

void CloudDeliver(const HttpResult& r, const CloudDone& done) {
  if (!done) return;
  Json j;
  if (Is2xx(r.status) && !JsonParse(r.body, j)) j = Json();
  done(r, j);
}

int CloudCallsRunning() { return g_running.load(); }

void Cloud::Call(const char* name, const std::string& body, CloudDone done) {
  Job* job = new Job{post ? post : CloudPost(DefaultPost), baseUrl + "/rest/v1/rpc/" + name,
                     apiKey, body, std::move(done)};
  g_running.fetch_add(1);
  try {
    std::thread(RunJob, job).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the call fails at once as if the server could not be reached, so
    // that its busy flag is still cleared by the next Pump.
    CloudDone d = std::move(job->done);
    delete job;
    Enqueue(HttpResult{}, std::move(d));
    g_running.fetch_sub(1);
  }
}

void Cloud::Pump() {
  std::vector<Finished> taken;
  {
    std::lock_guard<std::mutex> lock(*g_mu);
    taken.swap(*g_q);
  }
  // Outside the lock: a callback may start new calls.
  for (const Finished& f : taken) CloudDeliver(f.result, f.done);
}

// --- Accounts --------------------------------------------------------------------------------

void Cloud::Register(const std::string& userName, const std::string& pass) {
  if (busy) return;
  busy = true;
  msg = kCloudMsgRegistering;
  Call("tlm_register", AuthBody(userName, pass),
       [this](const HttpResult& r, const Json& j) { AuthDone(r, j, false); });
}

void Cloud::Login(const std::string& userName, const std::string& pass) {
  if (busy) return;
  busy = true;
  msg = kCloudMsgLoggingIn;
  Call("tlm_login", AuthBody(userName, pass),
       [this](const HttpResult& r, const Json& j) { AuthDone(r, j, false); });
}

void Cloud::Resume(const std::string& savedToken) {
  if (busy || loggedIn || savedToken.empty()) return;
  busy = true;
  msg.clear();
  // Kept while the answer is awaited, so that a dead session can be forgotten.
  token = savedToken;
  Call("tlm_resume", TokenBody(savedToken),
       [this](const HttpResult& r, const Json& j) { AuthDone(r, j, true); });
}

void Cloud::AuthDone(const HttpResult& r, const Json& j, bool resume) {
  busy = false;
  if (!Is2xx(r.status)) {
    if (r.status != 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Sunucu hatası (%d)", r.status);
      msg = buf;
    } else {
      msg = kCloudMsgNoServer;
    }
    return;
  }
  const std::string& newToken = StrOf(j["token"]);
  const std::string& newUser = StrOf(j["username"]);
  if (j["ok"].IsBool() && j["ok"].b && PlainText(newToken) && PlainText(newUser)) {
    loggedIn = true;
    token = newToken;
    user = newUser;
    blob = StrOf(j["blob"]);
    msg.clear();
    gotBlob = true;
    saveHeld = false;
    return;
  }
  if (!resume) {
    const Json& err = j["err"];
    msg = err.IsString() ? err.str : kCloudMsgLoginFailed;
    return;
  }
  msg.clear();
  if (j["err"].IsString() && j["err"].str == "oturum") {
    // Unless a sign-in has replaced it meanwhile, the saved session is dead.
    if (!loggedIn) {
      token.clear();
      tokenGone = true;
    }
  }
}

void Cloud::Logout() {
  // The room goes with the session that published it.
  if (published) RoomClose();
  rooms.clear();
  loggedIn = false;
  token.clear();
  user.clear();
  blob.clear();
  gotBlob = false;
  saveHeld = false;
}

// --- Cloud save and leaderboard --------------------------------------------------------------

void Cloud::SaveAsync(const Profile& p) {
  if (!loggedIn || saveBusy || saveHeld) return;
  saveBusy = true;
  lastSave = NowSeconds();
  Call("tlm_save", SaveBody(token, p), [this](const HttpResult&, const Json&) { saveBusy = false; });
}

bool Cloud::SaveSync(const Profile& p) {
  if (!loggedIn || saveHeld) return false;
  const std::string url = baseUrl + "/rest/v1/rpc/tlm_save";
  const std::string body = SaveBody(token, p);
  // An older save still on its way could overtake this one at the server.
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(kSaveSyncWaitSec);
  while (saveBusy && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Pump();
  }
  const CloudPost fn = post ? post : CloudPost(DefaultPost);
  const HttpResult r = fn(url, apiKey, body, kCloudSaveSyncTimeoutMs);
  return Is2xx(r.status);
}

void Cloud::LoadBoard() {
  if (boardBusy) return;
  boardBusy = true;
  Call("tlm_leaderboard", "{}", [this](const HttpResult& r, const Json& j) { BoardDone(r, j); });
}

void Cloud::BoardDone(const HttpResult& r, const Json& j) {
  boardBusy = false;
  if (!Is2xx(r.status)) return;
  board.clear();
  for (const Json& e : j.arr) {
    BoardRow row;
    row.username = StrOf(e["username"]);
    row.level = JsonInt<int>(e["level"]);
    row.kills = JsonInt<int>(e["kills"]);
    row.wins = JsonInt<int>(e["wins"]);
    board.push_back(std::move(row));
  }
}

bool Cloud::DecodeBlob(const std::string& b64, Profile& out) {
  if (b64.empty()) return false;
  std::vector<uint8_t> bytes;
  if (!Base64Decode(b64, bytes)) return false;
  std::string error;
  return DecodeProfile(bytes, out, error);
}

// --- The shell's sign-in and sign-out ---------------------------------------------------------

CloudSignIn CloudMergeSignIn(Cloud& c, ProfileStore& st, const std::string& guestPath) {
  CloudSignIn out;
  c.gotBlob = false;
  // Unsaved changes stay with the profile they belong to. Written straight to its file: the
  // cloud session is already the new account's.
  if (st.dirty && !st.keepFile && SaveProfile(st.path, st.prof)) st.dirty = false;
  // A profile of another account is not carried over; the guest's takes its place.
  if (st.path != guestPath) {
    Profile guest;
    std::string error;
    if (LoadProfile(guestPath, guest, error)) st.prof = guest;
    else NewProfile(st.prof);
  }
  Profile cloud;
  const bool hasBlob = !c.blob.empty();
  const bool cloudOk = hasBlob && Cloud::DecodeBlob(c.blob, cloud);
  out.cloudUnreadable = hasBlob && !cloudOk;
  c.saveHeld = out.cloudUnreadable;
  if (out.cloudUnreadable) c.msg = kCloudMsgBlobUnreadable;
  st.path = ProfPath(true, c.user);
  // With an unreadable cloud profile the guest file is not given up either.
  out.merge = ProfMergeSignIn(st, cloudOk ? &cloud : nullptr,
                              out.cloudUnreadable ? std::string() : guestPath);
  return out;
}

void CloudSignOut(Cloud& c, ProfileStore& st, const std::string& guestPath) {
  if (st.dirty) SaveProf(st);
  c.Logout();
  st.path = guestPath;
  LoadProf(st);
}
