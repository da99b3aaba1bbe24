// Tests of the backend client: the queue and its pump, the account answers, the cloud save,
// the leaderboard and Base64 over a stand-in POST; the sign-in merge on files; and, end to
// end, the real client and the real game against a throw-away backend on loopback
// (PostgreSQL and the gateway: Linux only, so those cases skip on Windows), and the real
// game leaving while a call hangs on a loopback server that never answers (both systems).
#include "online/cloud.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "profile/profilefile.h"
#include "profile/profilestore.h"
#include "fakebackend.h"
#include "testutil.h"

#include <sstream>

#include "online/http.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>

#include "lab_backend.h"
#endif

namespace fs = std::filesystem;

namespace {

struct FakeClock {
  explicit FakeClock(double t) { g_fakeClock = t; }
  ~FakeClock() { g_fakeClock = -1.0; }
};

// Two profiles are the same when they encode to the same bytes under the same clock.
bool Same(const Profile& a, const Profile& b) {
  FakeClock clock(77.0);
  return a.xp == b.xp && EncodeProfile(a) == EncodeProfile(b);
}

Profile WithXp(uint32_t xp) {
  FakeClock clock(5.0);
  Profile p;
  NewProfile(p);
  p.xp = xp;
  p.kills = xp / 10;
  p.wins = xp / 100;
  p.coins = 1000 + xp;
  return p;
}

std::string BlobOf(const Profile& p) { return Base64Encode(EncodeProfile(p)); }

// The experience in a profile file, or -1 when it does not load.
int FileXp(const std::string& path) {
  Profile p;
  std::string err;
  return LoadProfile(path, p, err) ? static_cast<int>(p.xp) : -1;
}

class CloudCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    c.baseUrl = "http://127.0.0.1:9";
    c.apiKey = "anahtar";
    c.post = server.Post();
    server.answer = [](const FakeBackend::Request&) { return FakeBackend::Answer(200, "{}"); };
  }
  void TearDown() override { server.Open(); Settle(c); }
  FakeBackend server;
  Cloud c;
};

}  // namespace

TEST_F(CloudCalls, TwoSignInsInOneFrameSendOneRequest) {
  server.answer = [](const FakeBackend::Request&) {
    return FakeBackend::Answer(200, R"({"ok":true,"token":"t-1","username":"Ali_1","blob":"QUJD"})");
  };
  server.Hold();
  c.Login("ali_1", "gi\"zli");
  EXPECT_TRUE(c.busy);
  EXPECT_EQ(c.msg, "Giriş yapılıyor...");
  c.Login("ali_1", "baska");
  c.Register("veli", "gizli");
  c.Resume("eski");
  server.Open();
  Settle(c);

  const auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].url, "http://127.0.0.1:9/rest/v1/rpc/tlm_login");
  EXPECT_EQ(seen[0].key, "anahtar");
  EXPECT_EQ(seen[0].body, R"({"p_user":"ali_1","p_pass":"gi\"zli"})");
  EXPECT_EQ(seen[0].timeoutMs, 8000);
  EXPECT_FALSE(c.busy);
  EXPECT_TRUE(c.loggedIn);
  EXPECT_TRUE(c.gotBlob);
  EXPECT_EQ(c.token, "t-1");
  EXPECT_EQ(c.user, "Ali_1");
  EXPECT_EQ(c.blob, "QUJD");
  EXPECT_EQ(c.msg, "");

  // Registration goes to its own procedure with its own progress text.
  c.Logout();
  EXPECT_FALSE(c.loggedIn);
  EXPECT_EQ(c.token, "");
  c.Register("veli", "gizli");
  EXPECT_EQ(c.msg, "Hesap oluşturuluyor...");
  Settle(c);
  EXPECT_EQ(server.To("tlm_register").size(), 1u);
}

TEST_F(CloudCalls, AccountAnswers) {
  struct Row {
    const char* what;
    bool resume;
    int status;
    const char* body;
    bool loggedIn;
    const char* msg;
    const char* token;  // afterwards
    bool tokenGone;
  };
  const Row rows[] = {
      {"server error", false, 500, R"({"ok":true,"token":"x","username":"a"})", false, "Sunucu hatası (500)", "", false},
      {"no answer", false, 0, "", false, "Sunucuya ulaşılamadı (internet bağlantını kontrol et)", "", false},
      {"refused with a reason", false, 200, R"({"ok":false,"err":"Bu kullanıcı adı alınmış"})", false,
       "Bu kullanıcı adı alınmış", "", false},
      {"refused without one", false, 200, R"({"ok":false})", false, "Giriş başarısız", "", false},
      {"not JSON", false, 200, "<html>", false, "Giriş başarısız", "", false},
      {"ok as a string", false, 200, R"({"ok":"true","token":"x","username":"a"})", false, "Giriş başarısız", "", false},
      {"line break in the name", false, 200, R"({"ok":true,"token":"x","username":"a\nbackendUrl=x"})", false,
       "Giriş başarısız", "", false},
      {"missing members read as empty", false, 200, R"({"ok":true,"token":5})", true, "", "", false},
      {"resume: session over", true, 200, R"({"ok":false,"err":"oturum"})", false, "", "", true},
      {"resume: other refusal keeps the token", true, 200, R"({"ok":false,"err":"yavas"})", false, "", "kayitli", false},
      {"resume: server error", true, 503, "", false, "Sunucu hatası (503)", "kayitli", false},
      {"resume: no answer", true, 0, "", false, "Sunucuya ulaşılamadı (internet bağlantını kontrol et)", "kayitli", false},
      {"resume: signed in", true, 200, R"({"ok":true,"token":"kayitli","username":"Ali","blob":""})", true, "",
       "kayitli", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    c.Logout();
    c.tokenGone = false;
    server.answer = [&r](const FakeBackend::Request&) { return FakeBackend::Answer(r.status, r.body); };
    if (r.resume) c.Resume("kayitli");
    else c.Login("ali", "gizli");
    Settle(c);
    EXPECT_FALSE(c.busy);
    EXPECT_EQ(c.loggedIn, r.loggedIn);
    EXPECT_EQ(c.gotBlob, r.loggedIn);
    EXPECT_EQ(c.msg, r.msg);
    EXPECT_EQ(c.token, r.token);
    EXPECT_EQ(c.tokenGone, r.tokenGone);
  }
  EXPECT_EQ(server.To("tlm_resume").back().body, R"({"p_token":"kayitli"})");
}

TEST_F(CloudCalls, QueueDeliversInOrderAndCountsRunningWorkers) {
  server.Hold();
  std::vector<int> order;
  for (int i = 0; i < 3; i++)
    c.Call("tlm_x", "{}", [&order, i](const HttpResult& r, const Json& j) {
      EXPECT_EQ(r.status, 200);
      EXPECT_TRUE(j.IsObject());
      order.push_back(i);
    });
  c.Call("tlm_y", "{}", nullptr);  // fire and forget
  for (int i = 0; i < 1000 && server.Seen().size() < 4; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(CloudCallsRunning(), 4);
  c.Pump();
  EXPECT_TRUE(order.empty());
  server.Open();
  Settle(c);
  ASSERT_EQ(order.size(), 3u);

  // A 4xx body is never parsed: the callback sees null.
  server.answer = [](const FakeBackend::Request&) { return FakeBackend::Answer(404, R"({"ok":true})"); };
  bool ran = false;
  c.Call("tlm_x", "{}", [&ran](const HttpResult& r, const Json& j) {
    ran = true;
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(j.IsNull());
  });
  Settle(c);
  EXPECT_TRUE(ran);
}

TEST_F(CloudCalls, CloudSave) {
  const Profile p = WithXp(1234);
  c.SaveAsync(p);
  EXPECT_FALSE(c.saveBusy) << "signed out: nothing is sent";
  EXPECT_FALSE(c.SaveSync(p));
  c.loggedIn = true;
  c.token = "t\"1";

  server.Hold();
  c.SaveAsync(p);
  EXPECT_TRUE(c.saveBusy);
  EXPECT_GT(c.lastSave, -100);
  c.SaveAsync(WithXp(99));  // one save in flight at a time
  server.Open();
  Settle(c);
  EXPECT_FALSE(c.saveBusy);
  auto saves = server.To("tlm_save");
  ASSERT_EQ(saves.size(), 1u);

  // The body: the escaped token, the profile file as Base64, then level, xp, kills, wins.
  const std::string& body = saves[0].body;
  ASSERT_EQ(body.rfind("{\"p_token\":\"t\\\"1\",\"p_blob\":\"", 0), 0u) << body;
  char tail[128];
  std::snprintf(tail, sizeof tail, "\",\"p_level\":%d,\"p_xp\":1234,\"p_kills\":123,\"p_wins\":12}",
                LevelFromXp(1234));
  ASSERT_GT(body.size(), std::string(tail).size());
  EXPECT_EQ(body.substr(body.size() - std::string(tail).size()), tail);
  Json j;
  ASSERT_TRUE(JsonParse(body, j));
  Profile back;
  ASSERT_TRUE(Cloud::DecodeBlob(j["p_blob"].str, back));
  EXPECT_TRUE(Same(back, p));

  // A failed save is not reported; the next one is sent whole.
  server.answer = [](const FakeBackend::Request&) { return FakeBackend::Answer(500, ""); };
  c.SaveAsync(p);
  Settle(c);
  EXPECT_FALSE(c.saveBusy);
  EXPECT_EQ(c.msg, "");

  // The save at exit: 2xx only, with its own time-out.
  struct Row {
    int status;
    bool ok;
  };
  for (const Row& r : {Row{200, true}, Row{204, true}, Row{500, false}, Row{0, false}}) {
    server.answer = [&r](const FakeBackend::Request&) { return FakeBackend::Answer(r.status, ""); };
    EXPECT_EQ(c.SaveSync(p), r.ok) << r.status;
  }
  EXPECT_EQ(server.To("tlm_save").back().timeoutMs, 5000);
  EXPECT_EQ(CloudCallsRunning(), 0) << "the save at exit runs on the calling thread";

  // Held while the cloud holds a profile this build cannot read.
  const size_t before = server.Seen().size();
  c.saveHeld = true;
  c.SaveAsync(p);
  EXPECT_FALSE(c.SaveSync(p));
  EXPECT_EQ(server.Seen().size(), before);
}

TEST_F(CloudCalls, SaveAtExitWaitsForTheSaveInFlight) {
  c.loggedIn = true;
  c.token = "t";
  std::atomic<int> landed{0};
  std::vector<uint32_t> order;
  std::mutex orderMu;
  server.answer = [&](const FakeBackend::Request& q) {
    // The earlier save is slow on the way; it must still land first.
    Json j;
    JsonParse(q.body, j);
    if (landed.fetch_add(1) == 0 && q.timeoutMs == 8000)
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard<std::mutex> lock(orderMu);
    order.push_back(JsonInt<uint32_t>(j["p_xp"]));
    return FakeBackend::Answer(200, "");
  };
  c.SaveAsync(WithXp(100));
  EXPECT_TRUE(c.SaveSync(WithXp(200)));
  Settle(c);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], 100u);
  EXPECT_EQ(order[1], 200u);
}

TEST_F(CloudCalls, Leaderboard) {
  struct Row {
    const char* what;
    int status;
    const char* body;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"rows in order", 200,
       R"([{"username":"Ece","level":12,"kills":340,"wins":20},{"username":"Ali","level":3.9,"kills":-1,"wins":1e30}])",
       {"Ece", "Ali"}},
      {"server error keeps the board", 500, "[]", {"Ece", "Ali"}},
      {"no answer keeps the board", 0, "", {"Ece", "Ali"}},
      {"not an array empties it", 200, R"({"username":"X","level":5})", {}},
      {"elements without members", 200, R"([{},7])", {"", ""}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    server.answer = [&r](const FakeBackend::Request&) { return FakeBackend::Answer(r.status, r.body); };
    c.LoadBoard();
    EXPECT_TRUE(c.boardBusy);
    c.LoadBoard();
    Settle(c);
    EXPECT_FALSE(c.boardBusy);
    std::vector<std::string> names;
    for (const BoardRow& b : c.board) names.push_back(b.username);
    EXPECT_EQ(names, r.names);
  }
  EXPECT_EQ(server.To("tlm_leaderboard").size(), 5u);
  EXPECT_EQ(server.To("tlm_leaderboard")[0].body, "{}");
  ASSERT_EQ(c.board.size(), 2u);
  EXPECT_EQ(c.board[0].level, 0);
  EXPECT_EQ(c.board[0].kills, 0);

  // Numbers are truncated and clamped into int.
  server.answer = [&rows](const FakeBackend::Request&) { return FakeBackend::Answer(200, rows[0].body); };
  c.LoadBoard();
  Settle(c);
  ASSERT_EQ(c.board.size(), 2u);
  EXPECT_EQ(c.board[0].level, 12);
  EXPECT_EQ(c.board[0].kills, 340);
  EXPECT_EQ(c.board[0].wins, 20);
  EXPECT_EQ(c.board[1].level, 3);
  EXPECT_EQ(c.board[1].kills, -1);
  EXPECT_EQ(c.board[1].wins, 2147483647);
}

TEST(Base64, KnownTextsRoundTripsAndRefusals) {
  // RFC 4648's examples.
  const std::pair<const char*, const char*> known[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& k : known) {
    const std::string plain = k.first;
    EXPECT_EQ(Base64Encode(std::vector<uint8_t>(plain.begin(), plain.end())), k.second);
    std::vector<uint8_t> out;
    ASSERT_TRUE(Base64Decode(k.second, out)) << k.second;
    EXPECT_EQ(std::string(out.begin(), out.end()), plain);
  }
  std::vector<uint8_t> all;
  for (int i = 0; i < 256; i++) all.push_back(static_cast<uint8_t>(255 - i));
  for (size_t n = 0; n <= all.size(); n += 37) {
    std::vector<uint8_t> part(all.begin(), all.begin() + n), back;
    const std::string text = Base64Encode(part);
    ASSERT_TRUE(Base64Decode(text, back));
    EXPECT_EQ(back, part);
  }

  struct Case {
    const char* text;
    bool ok;
    const char* plain;
  };
  const Case cases[] = {
      {"Zm9v\nYmFy", false, ""},   {"Zm9vYmFy\n", false, ""}, {"Zm9v YmFy", false, ""},
      {"Zm9v-_", false, ""},       {"Zm9vY", false, ""},      {"Zg==", true, "f"},
      {"Zg==Zm9v", true, "f"},     {"Zg", true, "f"},         {"=", true, ""},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(Base64Decode(k.text, out), k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(std::string(out.begin(), out.end()), k.plain) << k.text;
    }
  }

  // The cloud profile: a line break anywhere, an empty blob or a blob of other bytes do not
  // decode.
  const Profile p = WithXp(4000);
  Profile out;
  std::string blob = BlobOf(p);
  ASSERT_TRUE(Cloud::DecodeBlob(blob, out));
  EXPECT_TRUE(Same(out, p));
  EXPECT_FALSE(Cloud::DecodeBlob(blob.substr(0, 60) + "\n" + blob.substr(60), out));
  EXPECT_FALSE(Cloud::DecodeBlob("", out));
  EXPECT_FALSE(Cloud::DecodeBlob(Base64Encode(std::vector<uint8_t>(163, 7)), out));
}

namespace {

// Runs each case in a folder of its own, which is the working directory (as the game's data
// directory is).
class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    root_ = TempDir("signin");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    // Every answer is delivered while its client still exists.
    if (cloud) Settle(*cloud);
    fs::current_path(home_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // A fresh working folder and a client signed in as `user` with `blob`.
  void Fresh(const std::string& name) {
    const fs::path dir = fs::path(root_) / name;
    fs::create_directories(dir);
    fs::current_path(dir);
    server = std::make_unique<FakeBackend>();
    server->answer = [](const FakeBackend::Request&) { return FakeBackend::Answer(200, "{}"); };
    cloud = std::make_unique<Cloud>();
    cloud->baseUrl = "http://127.0.0.1:9";
    cloud->post = server->Post();
    st = ProfileStore();
    st.onSave = [this](const Profile& p) { cloud->SaveAsync(p); };
  }
  void SignedIn(const std::string& user, const std::string& blob) {
    cloud->loggedIn = true;
    cloud->token = "tok";
    cloud->user = user;
    cloud->blob = blob;
    cloud->gotBlob = true;
  }
  // The experience of each cloud save sent so far.
  std::vector<uint32_t> CloudSaves() {
    Settle(*cloud);
    std::vector<uint32_t> xs;
    for (const auto& q : server->To("tlm_save")) {
      Json j;
      JsonParse(q.body, j);
      xs.push_back(JsonInt<uint32_t>(j["p_xp"]));
    }
    return xs;
  }
  fs::path home_;
  std::string root_;
  std::unique_ptr<FakeBackend> server;
  std::unique_ptr<Cloud> cloud;
  ProfileStore st;
};

}  // namespace

TEST_F(SignIn, MergeCases) {
  constexpr int kNone = -1, kUnreadable = -2;
  struct Row {
    const char* what;
    int guestXp;    // the guest's file and live profile; kNone: no file, a new profile live
    int cloudXp;    // kNone: empty blob
    int accountXp;  // the account's own file on this machine
    bool failSave;  // the account's file cannot be written
    ProfMerge merge;
    uint32_t liveXp;
    bool guestFileAfter;
    int accountFileAfter;
    std::vector<uint32_t> saves;
  };
  const Row rows[] = {
      {"guest only: the guest's progress moves to the account", 300, kNone, kNone, false,
       ProfMerge::kKept, 300, false, 300, {300}},
      {"account only: the cloud copy, the guest file stays", 0, 900, kNone, false, ProfMerge::kCloud,
       900, true, 900, {900}},
      {"both, the account's file ahead", 300, 900, 1200, false, ProfMerge::kLocal, 1200, true, 1200,
       {1200}},
      {"both, the cloud ahead", 300, 900, 500, false, ProfMerge::kCloud, 900, true, 900, {900}},
      {"a tie goes to the cloud", 300, 900, 900, false, ProfMerge::kCloud, 900, true, 900, {900}},
      {"neither", kNone, kNone, kNone, false, ProfMerge::kKept, 0, false, 0, {0}},
      {"the account's file cannot be written: the guest file stays", 300, kNone, kNone, true,
       ProfMerge::kKept, 300, true, kNone, {300}},
      {"unreadable cloud profile: never saved over, guest file kept", 300, kUnreadable, kNone, false,
       ProfMerge::kKept, 300, true, 300, {}},
      {"unreadable cloud profile, the account's file used", 300, kUnreadable, 1200, false,
       ProfMerge::kLocal, 1200, true, 1200, {}},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (cloud) Settle(*cloud);
    Fresh("case" + std::to_string(n++));
    const std::string account = "profile_Ali_1.dat";
    if (r.guestXp != kNone) {
      st.prof = WithXp(r.guestXp);
      ASSERT_TRUE(SaveProfile("profile.dat", st.prof));
    } else {
      NewProfile(st.prof);
    }
    if (r.accountXp != kNone) {
      ASSERT_TRUE(SaveProfile(account, WithXp(r.accountXp)));
    }
    if (r.failSave) fs::create_directory(account + ".tmp");
    std::string blob;
    if (r.cloudXp >= 0) blob = BlobOf(WithXp(r.cloudXp));
    if (r.cloudXp == kUnreadable) blob = Base64Encode(std::vector<uint8_t>(163, 7));
    SignedIn("Ali_1", blob);

    const CloudSignIn got = CloudMergeSignIn(*cloud, st, "profile.dat");
    EXPECT_FALSE(cloud->gotBlob);
    EXPECT_EQ(got.merge, r.merge);
    EXPECT_EQ(st.path, account);
    EXPECT_EQ(st.prof.xp, r.liveXp);
    EXPECT_EQ(fs::exists("profile.dat"), r.guestFileAfter);
    EXPECT_EQ(FileXp(account), r.accountFileAfter);
    EXPECT_EQ(CloudSaves(), r.saves);
    EXPECT_EQ(got.cloudUnreadable, r.cloudXp == kUnreadable);
    EXPECT_EQ(cloud->saveHeld, r.cloudXp == kUnreadable);
    EXPECT_EQ(cloud->msg, r.cloudXp == kUnreadable ? kCloudMsgBlobUnreadable : "");
    if (r.guestXp != kNone && r.guestFileAfter) {
      EXPECT_EQ(FileXp("profile.dat"), r.guestXp);
    }
  }
}

TEST_F(SignIn, NamesFromTheServerStayInsideTheFolder) {
  Fresh("names");
  NewProfile(st.prof);
  SignedIn("../../x/y", "");
  CloudMergeSignIn(*cloud, st, "profile.dat");
  EXPECT_EQ(st.path, "profile_-2E-2E-2F-2E-2E-2Fx-2Fy.dat");
  EXPECT_TRUE(fs::exists(st.path));
}

TEST_F(SignIn, AnotherAccountsProfileIsNotCarriedOver) {
  Fresh("switch");
  // Signed in as Bob with unsaved progress; the guest has a file of its own.
  ASSERT_TRUE(SaveProfile("profile.dat", WithXp(300)));
  ASSERT_TRUE(SaveProfile("profile_Bob.dat", WithXp(20)));
  st.path = "profile_Bob.dat";
  st.prof = WithXp(50);
  st.dirty = true;
  SignedIn("Ali_1", "");
  EXPECT_EQ(CloudMergeSignIn(*cloud, st, "profile.dat").merge, ProfMerge::kKept);
  EXPECT_EQ(FileXp("profile_Bob.dat"), 50) << "Bob's progress went to Bob's file";
  EXPECT_EQ(st.prof.xp, 300u) << "Ali starts from the guest's profile";
  EXPECT_EQ(CloudSaves(), std::vector<uint32_t>{300}) << "Bob's profile never reaches Ali's cloud";

  // Signing out saves what changed, to the cloud too, and goes back to the guest's profile.
  st.prof.xp = 777;
  st.dirty = true;
  ASSERT_TRUE(SaveProfile("profile.dat", WithXp(5)));
  CloudSignOut(*cloud, st, "profile.dat");
  EXPECT_FALSE(cloud->loggedIn);
  EXPECT_EQ(cloud->token, "");
  EXPECT_EQ(FileXp("profile_Ali_1.dat"), 777);
  EXPECT_EQ(CloudSaves(), (std::vector<uint32_t>{300, 777}));
  EXPECT_EQ(st.path, "profile.dat");
  EXPECT_EQ(st.prof.xp, 5u);
}

namespace {

const bool g_curlReady = [] {
  HttpStartup();
#ifndef _WIN32
  signal(SIGPIPE, SIG_IGN);
#endif
  return true;
}();

#ifndef _WIN32
const std::string kHelper = std::string(KES_SOURCE_DIR) + "/server/local-backend.sh";
#endif

// A throw-away backend (PostgreSQL with the schema, and the gateway on loopback) for one test.
class Backend : public ::testing::Test {
 protected:
#ifdef _WIN32
  void SetUp() override { GTEST_SKIP() << "the throw-away backend (PostgreSQL and its gateway) runs on Linux only"; }
  std::string Sql(const std::string&) { return ""; }
#else
  void SetUp() override {
    dir_ = TempDir("cloudbackend");
    // The cluster runs as an unprivileged user when we are root: it must reach the folder.
    chmod(dir_.c_str(), 0755);
    int status = 0;
    const std::string out = LabShell("KES_GATEWAY=" + LabQuote(std::string(KES_BUILD_DIR) + "/kestrune_gateway") +
                                    " bash " + LabQuote(kHelper) + " start " + LabQuote(dir_) + " --port 0 2>&1",
                                status);
    started_ = true;
    if (status == 3) GTEST_SKIP() << "no local backend on this machine: " << out;
    ASSERT_EQ(status, 0) << out;
    const std::string env = ReadFile(dir_ + "/backend.env");
    url = LabEnvValue(env, "URL");
    key = LabEnvValue(env, "KEY");
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << env;
  }
  void TearDown() override {
    if (!started_) return;
    int status = 0;
    LabShell("bash " + LabQuote(kHelper) + " stop " + LabQuote(dir_) + " 2>&1", status);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Sql(const std::string& sql) {
    int status = 0;
    std::string out = LabShell("cd / && bash " + LabQuote(kHelper) + " psql " + LabQuote(dir_) + " -At -c " + LabQuote(sql) + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
#endif
  // A client of the real HTTP code pointed at this backend.
  void Point(Cloud& c) {
    c.baseUrl = url;
    c.apiKey = key;
  }

  std::string url, key;

 private:
  std::string dir_;
  bool started_ = false;
};

// Pumps until pred holds (or the seconds run out), as the frame loop would.
bool PumpUntil(Cloud& c, const std::function<bool()>& pred, double seconds = 30) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    c.Pump();
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// One data folder of the game: its working directory, its live profile, its client.
struct Folder {
  std::string path;
  Cloud cloud;
  ProfileStore st;
};

}  // namespace

TEST_F(Backend, RegisterPlaySaveAndSignInElsewhere) {
  const fs::path home = fs::current_path();
  const std::string root = TempDir("cloude2e");
  Folder a, b;
  a.path = root + "/a";
  b.path = root + "/b";
  fs::create_directories(a.path);
  fs::create_directories(b.path);
  for (Folder* f : {&a, &b}) {
    Point(f->cloud);
    Cloud* c = &f->cloud;
    f->st.onSave = [c](const Profile& p) { c->SaveAsync(p); };
  }

  // First machine: a guest with some progress registers.
  fs::current_path(a.path);
  ASSERT_EQ(LoadProf(a.st), ProfLoad::kCreated);
  Rng rng{0x1234567u};
  AwardXp(a.st, rng, 150);
  a.st.prof.kills = 4;
  ASSERT_TRUE(SaveProf(a.st));
  a.cloud.Register("Ece_42", "çok gizli");
  EXPECT_EQ(a.cloud.msg, "Hesap oluşturuluyor...");
  ASSERT_TRUE(PumpUntil(a.cloud, [&] { return !a.cloud.busy; }));
  ASSERT_TRUE(a.cloud.loggedIn) << a.cloud.msg;
  ASSERT_TRUE(a.cloud.gotBlob);
  EXPECT_EQ(a.cloud.blob, "");
  EXPECT_EQ(CloudMergeSignIn(a.cloud, a.st, "profile.dat").merge, ProfMerge::kKept);
  EXPECT_FALSE(fs::exists("profile.dat"));
  EXPECT_TRUE(fs::exists("profile_Ece_42.dat"));
  ASSERT_TRUE(PumpUntil(a.cloud, [&] { return !a.cloud.saveBusy; }));

  // A match later: experience, a kill and a win, saved locally and to the cloud.
  AwardXp(a.st, rng, 420);
  a.st.prof.kills += 9;
  a.st.prof.wins += 1;
  ASSERT_TRUE(SaveProf(a.st));
  EXPECT_TRUE(a.cloud.saveBusy);
  ASSERT_TRUE(PumpUntil(a.cloud, [&] { return !a.cloud.saveBusy; }));
  EXPECT_EQ(Sql("SELECT xp || ' ' || kills || ' ' || wins FROM tlm.users WHERE username = 'Ece_42'"),
            std::to_string(a.st.prof.xp) + " 13 1");

  // Second machine, its own guest: a wrong password first, then the right one in other
  // letter case.
  fs::current_path(b.path);
  ASSERT_EQ(LoadProf(b.st), ProfLoad::kCreated);
  b.cloud.Login("ece_42", "yanlis");
  ASSERT_TRUE(PumpUntil(b.cloud, [&] { return !b.cloud.busy; }));
  EXPECT_FALSE(b.cloud.loggedIn);
  EXPECT_FALSE(b.cloud.msg.empty());
  EXPECT_NE(b.cloud.msg, "Giriş başarısız") << "the server's reason is shown";
  b.cloud.Login("ece_42", "çok gizli");
  ASSERT_TRUE(PumpUntil(b.cloud, [&] { return !b.cloud.busy; }));
  ASSERT_TRUE(b.cloud.loggedIn) << b.cloud.msg;
  EXPECT_EQ(b.cloud.user, "Ece_42");
  EXPECT_EQ(CloudMergeSignIn(b.cloud, b.st, "profile.dat").merge, ProfMerge::kCloud);
  EXPECT_TRUE(Same(b.st.prof, a.st.prof)) << b.st.prof.xp << " vs " << a.st.prof.xp;
  EXPECT_TRUE(fs::exists("profile.dat")) << "the guest here had nothing to give up";
  EXPECT_EQ(FileXp("profile.dat"), 0);

  // The leaderboard shows the player.
  b.cloud.LoadBoard();
  ASSERT_TRUE(PumpUntil(b.cloud, [&] { return !b.cloud.boardBusy && !b.cloud.saveBusy; }));
  bool listed = false;
  for (const BoardRow& r : b.cloud.board) {
    if (r.username != "Ece_42") continue;
    listed = true;
    EXPECT_EQ(r.level, LevelFromXp(a.st.prof.xp));
    EXPECT_EQ(r.kills, 13);
    EXPECT_EQ(r.wins, 1);
  }
  EXPECT_TRUE(listed);

  // The save at exit from the second machine; the first one's session resumes and gets it.
  b.st.prof.coins = 4242;
  ASSERT_TRUE(b.cloud.SaveSync(b.st.prof));
  Cloud again;
  Point(again);
  again.Resume(a.cloud.token);
  ASSERT_TRUE(PumpUntil(again, [&] { return !again.busy; }));
  ASSERT_TRUE(again.loggedIn) << again.msg;
  Profile got;
  ASSERT_TRUE(Cloud::DecodeBlob(again.blob, got));
  EXPECT_EQ(got.coins, 4242u);

  // A session the server no longer knows is forgotten without a word.
  Cloud stale;
  Point(stale);
  stale.Resume(std::string(64, 'a'));
  ASSERT_TRUE(PumpUntil(stale, [&] { return !stale.busy; }));
  EXPECT_FALSE(stale.loggedIn);
  EXPECT_TRUE(stale.tokenGone);
  EXPECT_EQ(stale.token, "");
  EXPECT_EQ(stale.msg, "");

  fs::current_path(home);
  ASSERT_TRUE(PumpUntil(b.cloud, [] { return CloudCallsRunning() == 0; }));
  std::error_code ec;
  fs::remove_all(root, ec);
}

namespace {

// Starts the game in dir (its own copy, as a player unpacks it). The whole game's leak
// report is the system libraries'; its own modules are checked by their unit tests
// (StartChild turns it off).
Child StartGame(const std::string& dir) {
  const std::string exe = CopyProgram(KES_GAME_EXE, dir, "kestrune");
  return StartChild({exe, "--size", "640", "360"}, {"SDL_AUDIODRIVER=dummy"}, dir);
}

// The exit status, or -1 when it had to be killed.
int WaitGame(Child& game, double seconds) { return WaitChild(game, seconds); }

bool WaitForFile(const std::string& path, const std::string& text, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

TEST(CloudExit, AGameLeavingWhileACallRunsEndsAtOnceAndCleanly) {
  // A "server" that takes connections and never answers: the start-up resume hangs on it.
  int port = 0;
  const TestSock fd = TestTcpListen(&port);
  ASSERT_NE(fd, kNoTestSock);

  const std::string dir = TempDir("cloudexit");
  {
    std::FILE* f = std::fopen((dir + "/settings.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "tok=%s\nbackendUrl=http://127.0.0.1:%d\n", std::string(64, 'b').c_str(), port);
    std::fclose(f);
  }
  Child game = StartGame(dir);
  const bool drawing = WaitForFile(dir + "/kestrune_log.txt", "kare 5 cizildi", 180);
  AskChildToClose(game);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitGame(game, 60), 0);
  TestSockClose(fd);
  ASSERT_TRUE(drawing);
  const std::string log = ReadFile(dir + "/kestrune_log.txt");
  // Only meaningful while the call was still running; under a very slow start it may not be.
  if (log.find("sunucu cagrisi yarida birakildi") != std::string::npos) {
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 6.0)
        << "leaving does not wait for the call";
  }
  EXPECT_NE(log.find("Kestrune: cikis"), std::string::npos);
  // The call never answered: the saved session stays for the next start.
  EXPECT_NE(ReadFile(dir + "/settings.ini").find("\ntok=" + std::string(64, 'b') + "\n"), std::string::npos);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST_F(Backend, GameResumesMergesTheGuestAndSavesAtExit) {
  // An account made elsewhere, still empty; this machine's guest has played before.
  const HttpResult reg = HttpPostJson(url + "/rest/v1/rpc/tlm_register", key,
                                      R"({"p_user":"Oyuncu_7","p_pass":"gizli1"})", 15000);
  Json j;
  ASSERT_TRUE(JsonParse(reg.body, j)) << reg.body;
  ASSERT_TRUE(j["ok"].b) << reg.body;
  const std::string token = j["token"].str;
  ASSERT_EQ(token.size(), 64u);

  const std::string dir = TempDir("cloudgame");
  ASSERT_TRUE(SaveProfile(dir + "/profile.dat", WithXp(777)));
  {
    std::FILE* f = std::fopen((dir + "/settings.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "tok=%s\nbackendUrl=%s\nbackendKey=%s\n", token.c_str(), url.c_str(), key.c_str());
    std::fclose(f);
  }

  // The start-up resume signs in; the frame loop merges the guest into the account.
  Child game = StartGame(dir);
  const bool merged = WaitForFile(dir + "/kestrune_log.txt", "oturum acildi", 180);
  if (!merged) AskChildToClose(game);
  ASSERT_TRUE(merged) << ReadFile(dir + "/kestrune_log.txt");
  // The merge's own save reaches the cloud; the save at exit comes after it.
  std::string first;
  for (int i = 0; i < 300 && first.empty(); i++) {
    first = Sql("SELECT saved_at FROM tlm.users WHERE username = 'Oyuncu_7' AND saved_at IS NOT NULL");
    if (first.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(first.empty());
  AskChildToClose(game);
  ASSERT_EQ(WaitGame(game, 120), 0);

  EXPECT_EQ(Sql("SELECT xp FROM tlm.users WHERE username = 'Oyuncu_7'"), "777");
  EXPECT_EQ(Sql("SELECT saved_at > '" + first + "' FROM tlm.users WHERE username = 'Oyuncu_7'"), "t");
  EXPECT_EQ(FileXp(dir + "/profile_Oyuncu_7.dat"), 777);
  EXPECT_FALSE(fs::exists(dir + "/profile.dat"));
  const std::string settings = ReadFile(dir + "/settings.ini");
  EXPECT_NE(settings.find("\ntok=" + token + "\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\nuser=Oyuncu_7\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.rfind("name=Oyuncu_7\n", 0), 0u) << settings;
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(stat((dir + "/settings.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
#endif
  const std::string log = ReadFile(dir + "/kestrune_log.txt");
  EXPECT_EQ(log.find(token), std::string::npos) << "the token never reaches the log";
  EXPECT_NE(log.find("Kestrune: cikis"), std::string::npos);

  // Once the server has ended the session, the next start forgets the saved token.
  Sql("DELETE FROM tlm.sessions");
  game = StartGame(dir);
  const bool forgot = WaitForFile(dir + "/settings.ini", "\ntok=\n", 180);
  AskChildToClose(game);
  EXPECT_EQ(WaitGame(game, 120), 0);
  EXPECT_TRUE(forgot) << ReadFile(dir + "/settings.ini");
  EXPECT_EQ(FileXp(dir + "/profile_Oyuncu_7.dat"), 777);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

