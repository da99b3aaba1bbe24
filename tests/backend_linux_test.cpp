// End-to-end tests of the backend: a real PostgreSQL cluster with server/schema.sql and the
// gateway in front of it, started by server/local-backend.sh on this machine's loopback for
// each test program, and called exactly as the game calls it (HttpPostJson with the JSON
// bodies the game sends). Skipped with a message where PostgreSQL cannot run.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "online/http.h"
#include "online/json.h"
#include "profile/profile.h"
#include "profile/profilefile.h"
#include "lab_backend.h"
#include "rpc.h"
#include "testutil.h"

namespace {

const bool g_init = [] {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

std::string Base64(const std::vector<uint8_t>& b) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < b.size(); i += 3) {
    const uint32_t v = b[i] << 16 | b[i + 1] << 8 | b[i + 2];
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  if (i + 1 == b.size()) {
    const uint32_t v = b[i] << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == b.size()) {
    const uint32_t v = b[i] << 16 | b[i + 1] << 8;
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

// The cloud save of a profile with the given totals, as the game encodes it.
std::string ProfileBlob(uint32_t xp, uint32_t kills, uint32_t wins) {
  Profile p;
  p.xp = xp;
  p.kills = kills;
  p.wins = wins;
  return Base64(EncodeProfile(p));
}

// One throw-away backend for the life of a test.
class LocalBackend {
 public:
  // 0 when running; else the helper's exit status (3: this machine cannot run one, and the
  // test skips; anything else is a failure) with its output in `why`.
  int Start(bool tls, std::string& why) {
    dir_ = TempDir("backend");
    const std::string cmd = "KES_GATEWAY=" + LabQuote(std::string(KES_BUILD_DIR) + "/kestrune_gateway") +
                            " bash " + LabQuote(std::string(KES_SOURCE_DIR) + "/server/local-backend.sh") +
                            " start " + LabQuote(dir_) + " --port 0" + (tls ? " --tls" : "") + " 2>&1";
    int status = 0;
    const std::string out = LabShell(cmd, status);
    started_ = true;
    if (status != 0) {
      why = out;
      return status;
    }
    const std::string env = ReadFile(dir_ + "/backend.env");
    url_ = LabEnvValue(env, "URL");
    key_ = LabEnvValue(env, "KEY");
    ca_ = LabEnvValue(env, "CA");
    why = url_.empty() ? "no URL in backend.env:\n" + env : "";
    return url_.empty() ? 1 : 0;
  }

  // Stops the gateway first so that its exit report lands in its log, then everything.
  std::string Stop() {
    if (!started_) return "";
    std::string log;
    std::ifstream pidFile(dir_ + "/gateway.pid");
    pid_t pid = 0;
    if (pidFile >> pid && pid > 0 && kill(pid, SIGTERM) == 0) {
      for (int i = 0; i < 100 && kill(pid, 0) == 0; i++) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    log = ReadFile(dir_ + "/gateway.log");
    int status = 0;
    LabShell("bash " + LabQuote(std::string(KES_SOURCE_DIR) + "/server/local-backend.sh") + " stop " + LabQuote(dir_) + " 2>&1",
        status);
    // A start that failed early leaves a folder the helper does not call its own.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    started_ = false;
    return log;
  }

  HttpResult Call(const std::string& name, const std::string& body, const std::string& key = "") const {
    return HttpPostJson(url_ + "/rest/v1/rpc/" + name, key.empty() ? key_ : key, body, 15000, ca_);
  }
  // The parsed answer of a call that must succeed with 200.
  Json Ok(const std::string& name, const std::string& body) const {
    const HttpResult r = Call(name, body);
    EXPECT_EQ(r.error, "") << name;
    EXPECT_EQ(r.status, 200) << name << " " << body.substr(0, 200) << " -> " << r.body;
    Json j;
    EXPECT_TRUE(JsonParseWhole(r.body, j)) << r.body;
    return j;
  }
  int Status(const std::string& name, const std::string& body) const { return Call(name, body).status; }

  // SQL as the cluster's superuser; the rows as text, one per line.
  std::string Sql(const std::string& sql) const {
    int status = 0;
    const std::string out =
        LabShell("bash " + LabQuote(std::string(KES_SOURCE_DIR) + "/server/local-backend.sh") + " psql " + LabQuote(dir_) +
                " -At -c " + LabQuote(sql) + " 2>&1",
            status);
    EXPECT_EQ(status, 0) << sql << "\n" << out;
    return out.size() && out.back() == '\n' ? out.substr(0, out.size() - 1) : out;
  }

  // Two statements in one session, as the superuser; the exit status and all output.
  int SqlStatus(const std::string& first, const std::string& second, std::string& out) const {
    int status = 0;
    out = LabShell("bash " + LabQuote(std::string(KES_SOURCE_DIR) + "/server/local-backend.sh") + " psql " + LabQuote(dir_) +
                  " -At -c " + LabQuote(first) + " -c " + LabQuote(second) + " 2>&1",
              status);
    return status;
  }

  const std::string& url() const { return url_; }
  const std::string& key() const { return key_; }
  const std::string& ca() const { return ca_; }
  int port() const { return std::atoi(url_.substr(url_.rfind(':') + 1).c_str()); }

 private:
  std::string dir_, url_, key_, ca_;
  bool started_ = false;
};

// Registers (or logs in) a user; the session token.
std::string Token(const LocalBackend& b, const std::string& user, const std::string& pass = "gizli") {
  const std::string body = "{\"p_user\":" + JsonEscape(user) + ",\"p_pass\":" + JsonEscape(pass) + "}";
  Json j = b.Ok("tlm_register", body);
  if (!j["ok"].b) j = b.Ok("tlm_login", body);
  EXPECT_TRUE(j["ok"].b) << user << ": " << j["err"].str;
  return j["token"].str;
}

// The body of RoomPublish, member for member as the game builds it.
std::string PublishBody(const std::string& token, const std::string& name, int map, int humans, int max,
                        int killLimit, const std::string& ip, int port, int mode, bool locked,
                        const std::string& lan = "", const std::string& relay = "", long rid = 0) {
  char mid[256];
  std::snprintf(mid, sizeof mid,
                ",\"p_map\":%d,\"p_humans\":%d,\"p_max\":%d,\"p_kill_limit\":%d,\"p_ip\":\"%s\",\"p_port\":%d",
                map, humans, max, killLimit, ip.c_str(), port);
  std::string b = "{\"p_token\":" + JsonEscape(token) + ",\"p_name\":" + JsonEscape(name) + mid +
                  ",\"p_mode\":" + std::to_string(mode) + ",\"p_locked\":" + (locked ? "true" : "false");
  if (!lan.empty()) b += ",\"p_lan\":\"" + lan + "\"";
  if (!relay.empty()) b += ",\"p_relay\":" + JsonEscape(relay) + ",\"p_rid\":" + std::to_string(rid);
  return b + "}";
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

std::string TokenBody(const std::string& token) { return "{\"p_token\":" + JsonEscape(token) + "}"; }

std::string PollBody(const std::string& token, int humans) {
  return "{\"p_token\":" + JsonEscape(token) + ",\"p_humans\":" + std::to_string(humans) + "}";
}

std::string PunchBody(const std::string& token, const std::string& room, const std::string& ip, int port) {
  return "{\"p_token\":" + JsonEscape(token) + ",\"p_room\":" + JsonEscape(room) + ",\"p_ip\":\"" + ip +
         "\",\"p_port\":" + std::to_string(port) + "}";
}

std::string SaveBody(const std::string& token, const std::string& blob, int level, long long xp, long long kills,
                     long long wins) {
  return "{\"p_token\":" + JsonEscape(token) + ",\"p_blob\":" + JsonEscape(blob) + ",\"p_level\":" +
         std::to_string(level) + ",\"p_xp\":" + std::to_string(xp) + ",\"p_kills\":" + std::to_string(kills) +
         ",\"p_wins\":" + std::to_string(wins) + "}";
}

// The listed room of a host, or null.
const Json& RoomOf(const Json& list, const std::string& host) {
  for (const Json& r : list["rooms"].arr)
    if (r["host"].str == host) return r;
  return kNull;
}

// A raw HTTP exchange, for requests the game's client never makes; the status, or 0.
int RawStatus(int port, const std::string& head, const std::string& body, size_t repeat = 1) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return 0;
  }
  send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  for (size_t i = 0; i < repeat; i++)
    if (send(fd, body.data(), body.size(), MSG_NOSIGNAL) < 0) break;
  std::string in;
  char buf[4096];
  long n;
  while (in.find("\r\n") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0) in.append(buf, static_cast<size_t>(n));
  close(fd);
  return in.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(in.c_str() + 9) : 0;
}

class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    const int status = b.Start(false, why);
    if (status == 3) GTEST_SKIP() << "no local backend on this machine: " << why;
    ASSERT_EQ(status, 0) << why;
  }
  void TearDown() override {
    const std::string log = b.Stop();
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
  }
  LocalBackend b;
};

}  // namespace

TEST_F(Backend, AccountsRegisterLogInResumeAndExpire) {
  Json reg = b.Ok("tlm_register", "{\"p_user\":\"Deniz_7\",\"p_pass\":\"\xC3\xA7ok gizli\"}");
  ASSERT_TRUE(reg["ok"].b) << reg["err"].str;
  EXPECT_EQ(reg["username"].str, "Deniz_7");
  EXPECT_EQ(reg["blob"].str, "");
  const std::string token = reg["token"].str;
  EXPECT_EQ(token.size(), 64u);

  // Names are unique in any letter case; the answer's spelling is the registered one.
  Json again = b.Ok("tlm_register", "{\"p_user\":\"deniz_7\",\"p_pass\":\"baska\"}");
  EXPECT_FALSE(again["ok"].b);
  EXPECT_EQ(again["err"].str, "Bu kullanıcı adı alınmış");
  Json login = b.Ok("tlm_login", "{\"p_user\":\"DENIZ_7\",\"p_pass\":\"\xC3\xA7ok gizli\"}");
  ASSERT_TRUE(login["ok"].b);
  EXPECT_EQ(login["username"].str, "Deniz_7");
  EXPECT_NE(login["token"].str, token);

  // Refused registrations, each with a reason the account screen shows.
  struct Bad {
    std::string user, pass;
    const char* err;
  };
  const char* nameErr = "Kullanıcı adı 3-15 karakter olmalı (harf, rakam, _)";
  const Bad bad[] = {
      {"ab", "gizli", nameErr},
      {"abcdefghijklmnop", "gizli", nameErr},
      {"iki kelime", "gizli", nameErr},
      {"a\xC4\x9F" "a", "gizli", nameErr},
      {"x'--", "gizli", nameErr},
      {"", "gizli", nameErr},
      {"Ali_99", "abc", "Şifre en az 4 karakter olmalı"},
      {"Ali_99", std::string(73, 'p'), "Şifre en fazla 72 bayt olabilir"},
  };
  for (const Bad& c : bad) {
    Json j = b.Ok("tlm_register", "{\"p_user\":" + JsonEscape(c.user) + ",\"p_pass\":" + JsonEscape(c.pass) + "}");
    EXPECT_FALSE(j["ok"].b) << c.user;
    EXPECT_EQ(j["err"].str, c.err) << c.user;
  }
  // Four characters are enough, counted as characters.
  EXPECT_TRUE(b.Ok("tlm_register", "{\"p_user\":\"Ali_99\",\"p_pass\":\"\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7\"}")["ok"].b);

  // A wrong password and an unknown name read the same.
  Json wrong = b.Ok("tlm_login", "{\"p_user\":\"Deniz_7\",\"p_pass\":\"yanlis\"}");
  Json nobody = b.Ok("tlm_login", "{\"p_user\":\"Kimse_yok\",\"p_pass\":\"yanlis\"}");
  EXPECT_FALSE(wrong["ok"].b);
  EXPECT_FALSE(wrong["err"].str.empty());
  EXPECT_EQ(wrong["err"].str, nobody["err"].str);
  EXPECT_TRUE(wrong["token"].IsNull());

  // Resume keeps the token and answers like a log-in.
  Json res = b.Ok("tlm_resume", TokenBody(token));
  ASSERT_TRUE(res["ok"].b);
  EXPECT_EQ(res["token"].str, token);
  EXPECT_EQ(res["username"].str, "Deniz_7");
  for (const char* t : {"", "0000", "x' OR '1'='1"}) {
    Json r = b.Ok("tlm_resume", TokenBody(t));
    EXPECT_FALSE(r["ok"].b);
    EXPECT_EQ(r["err"].str, "oturum");
  }

  // Only hashes are stored: of the token (SHA-256) and of the password (bcrypt).
  EXPECT_EQ(b.Sql("SELECT count(*) FROM tlm.sessions WHERE token_hash = sha256(convert_to('" + token + "','UTF8'))"), "1");
  EXPECT_EQ(b.Sql("SELECT count(*) FROM tlm.sessions WHERE position(convert_to('" + token + "','UTF8') in token_hash) > 0"), "0");
  EXPECT_EQ(b.Sql("SELECT pass_hash LIKE '$2a$10$%' AND position('gizli' in pass_hash) = 0 FROM tlm.users WHERE username = 'Deniz_7'"), "t");

  // An expired session is no session: resume says "oturum", a save is refused.
  b.Sql("UPDATE tlm.sessions SET expires_at = now() - interval '1 second'");
  Json gone = b.Ok("tlm_resume", TokenBody(token));
  EXPECT_FALSE(gone["ok"].b);
  EXPECT_EQ(gone["err"].str, "oturum");
  EXPECT_EQ(b.Status("tlm_save", SaveBody(token, ProfileBlob(10, 0, 0), 1, 10, 0, 0)), 400);
  EXPECT_EQ(b.Status("tlm_room_poll", PollBody(token, 1)), 400);
  EXPECT_FALSE(b.Ok("tlm_rooms_list", TokenBody(token))["ok"].b);
}

TEST_F(Backend, LogInIsThrottledPerNameAndPerAddressWithOneAnswer) {
  Token(b, "Hedef");
  Token(b, "Diger");
  const std::string generic = b.Ok("tlm_login", "{\"p_user\":\"Hedef\",\"p_pass\":\"yanlis\"}")["err"].str;
  for (int i = 0; i < 4; i++) b.Ok("tlm_login", "{\"p_user\":\"hedef\",\"p_pass\":\"yanlis\"}");
  // Five failures for the name: even the right password gets the same answer now.
  Json locked = b.Ok("tlm_login", "{\"p_user\":\"Hedef\",\"p_pass\":\"gizli\"}");
  EXPECT_FALSE(locked["ok"].b);
  EXPECT_EQ(locked["err"].str, generic);
  // Another name from the same address is not held up by that.
  EXPECT_TRUE(b.Ok("tlm_login", "{\"p_user\":\"Diger\",\"p_pass\":\"gizli\"}")["ok"].b);
  // Once the window has passed, the right password works again.
  b.Sql("UPDATE tlm.throttle SET window_start = now() - interval '16 minutes' WHERE kind = 'login_user'");
  EXPECT_TRUE(b.Ok("tlm_login", "{\"p_user\":\"Hedef\",\"p_pass\":\"gizli\"}")["ok"].b);

  // Thirty failures from one address under any names hold up every name from it.
  EXPECT_EQ(b.Sql("SELECT key FROM tlm.throttle WHERE kind = 'login_addr'"), "127.0.0.1");
  b.Sql("UPDATE tlm.throttle SET hits = 30 WHERE kind = 'login_addr'");
  Json addr = b.Ok("tlm_login", "{\"p_user\":\"Diger\",\"p_pass\":\"gizli\"}");
  EXPECT_FALSE(addr["ok"].b);
  EXPECT_EQ(addr["err"].str, generic);
  b.Sql("DELETE FROM tlm.throttle");

  // Registrations: ten an hour from one address.
  b.Sql("INSERT INTO tlm.throttle VALUES ('register', '127.0.0.1', now(), 10)");
  Json reg = b.Ok("tlm_register", "{\"p_user\":\"Yeni_1\",\"p_pass\":\"gizli\"}");
  EXPECT_FALSE(reg["ok"].b);
  EXPECT_EQ(reg["err"].str, "Çok fazla hesap açıldı, biraz sonra tekrar dene");
}

TEST_F(Backend, SavesAreCheckedAndFeedTheLeaderboardAndTheNextLogIn) {
  const std::string a = Token(b, "Birinci"), c = Token(b, "Ikinci");
  Token(b, "Kaydetmeyen");
  const std::string blobA = ProfileBlob(5000, 120, 9);
  // The level sent is ignored: the board shows the level of the experience.
  EXPECT_EQ(b.Status("tlm_save", SaveBody(a, blobA, 99, 5000, 120, 9)), 204);
  EXPECT_EQ(b.Status("tlm_save", SaveBody(c, ProfileBlob(300, 7, 1), 3, 300, 7, 1)), 204);

  Json board = b.Ok("tlm_leaderboard", "{}");
  ASSERT_EQ(board.arr.size(), 2u) << "accounts that never saved are not listed";
  EXPECT_EQ(board[0]["username"].str, "Birinci");
  EXPECT_EQ(board[0]["level"].num, LevelFromXp(5000));
  EXPECT_EQ(board[0]["kills"].num, 120);
  EXPECT_EQ(board[0]["wins"].num, 9);
  EXPECT_EQ(board[1]["username"].str, "Ikinci");
  EXPECT_EQ(board[1]["level"].num, LevelFromXp(300));

  // The server's level curve is the game's.
  for (uint32_t xp : {0u, 99u, 100u, 239u, 240u, 1000u, 123456u, 4294967295u})
    EXPECT_EQ(b.Sql("SELECT tlm.level_from_xp(" + std::to_string(xp) + ")"), std::to_string(LevelFromXp(xp))) << xp;

  // The next log-in carries the saved blob back, byte for byte.
  Json login = b.Ok("tlm_login", "{\"p_user\":\"birinci\",\"p_pass\":\"gizli\"}");
  EXPECT_EQ(login["blob"].str, blobA);

  // Refused saves leave the stored one as it was.
  const std::string tlmp36 = Base64({'T', 'L', 'M', 'P', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<uint8_t> big(4097, 0);
  std::copy_n("TLMP", 4, big.begin());
  std::vector<uint8_t> wrongMagic = EncodeProfile(Profile{});
  wrongMagic[0] = 'X';
  const std::string bad[] = {
      SaveBody(a, "", 1, 10, 0, 0),
      SaveBody(a, blobA.substr(0, 40) + "\n" + blobA.substr(40), 1, 10, 0, 0),
      SaveBody(a, blobA.substr(0, blobA.size() - 1), 1, 10, 0, 0),
      SaveBody(a, "!" + blobA.substr(1), 1, 10, 0, 0),
      SaveBody(a, tlmp36, 1, 10, 0, 0),
      SaveBody(a, Base64(big), 1, 10, 0, 0),
      SaveBody(a, Base64(wrongMagic), 1, 10, 0, 0),
      SaveBody(a, blobA, 1, -1, 0, 0),
      SaveBody(a, blobA, 1, 4294967296LL, 0, 0),
      SaveBody(a, blobA, 1, 10, 4294967296LL, 0),
      SaveBody(a, blobA, 1, 10, 0, -5),
  };
  for (const std::string& body : bad) EXPECT_EQ(b.Status("tlm_save", body), 400) << body.substr(0, 160);
  EXPECT_EQ(b.Sql("SELECT xp || ' ' || (blob = '" + blobA + "') FROM tlm.users WHERE username = 'Birinci'"), "5000 true");
}

TEST_F(Backend, RoomsArePublishedReplacedListedWhileAliveAndClosed) {
  const std::string host = Token(b, "Ev_sahibi"), other = Token(b, "Gezgin");
  ASSERT_EQ(b.Status("tlm_room_publish",
                     PublishBody(host, "Ilk oda", 3, 1, 10, 30, "203.0.113.7", 27015, 0, false, "192.168.1.20")),
            204);
  Json list = b.Ok("tlm_rooms_list", TokenBody(other));
  ASSERT_TRUE(list["ok"].b);
  const Json& r = RoomOf(list, "Ev_sahibi");
  ASSERT_FALSE(r.IsNull()) << "room not listed";
  EXPECT_EQ(r["name"].str, "Ilk oda");
  EXPECT_EQ(r["map"].num, 3);
  EXPECT_EQ(r["humans"].num, 1);
  EXPECT_EQ(r["max"].num, 10);
  EXPECT_EQ(r["kill_limit"].num, 30);
  EXPECT_EQ(r["mode"].num, 0);
  EXPECT_FALSE(r["locked"].b);
  EXPECT_TRUE(r["locked"].IsBool());
  EXPECT_EQ(r["ip"].str, "203.0.113.7");
  EXPECT_EQ(r["port"].num, 27015);
  EXPECT_EQ(r["lan"].str, "192.168.1.20");
  EXPECT_TRUE(r["relay"].IsNull());
  EXPECT_EQ(r["rid"].num, 0);
  const std::string id = r["id"].str;
  EXPECT_EQ(id.size(), 36u);

  // A second publish replaces the first: one room, same id, the new values.
  ASSERT_EQ(b.Status("tlm_room_publish", PublishBody(host, "O'; DELETE FROM tlm.rooms;--", 5, 2, 16, 50,
                                                     "203.0.113.7", 27020, 2, true, "", "relay.example:27099", 77)),
            204);
  list = b.Ok("tlm_rooms_list", TokenBody(other));
  ASSERT_EQ(list["rooms"].arr.size(), 1u);
  const Json& r2 = list["rooms"][0];
  EXPECT_EQ(r2["id"].str, id);
  EXPECT_EQ(r2["name"].str, "O'; DELETE FROM tlm.rooms;--");
  EXPECT_EQ(r2["port"].num, 27020);
  EXPECT_TRUE(r2["locked"].b);
  EXPECT_TRUE(r2["lan"].IsNull());
  EXPECT_EQ(r2["relay"].str, "relay.example:27099");
  EXPECT_EQ(r2["rid"].num, 77);

  // A room whose host stopped polling drops out after about 10 s; a poll brings it back.
  b.Sql("UPDATE tlm.rooms SET last_poll = now() - interval '11 seconds'");
  EXPECT_TRUE(b.Ok("tlm_rooms_list", TokenBody(other))["rooms"].arr.empty());
  Json poll = b.Ok("tlm_room_poll", PollBody(host, 4));
  EXPECT_TRUE(poll["ok"].b);
  EXPECT_TRUE(poll["punch"].IsArray());
  list = b.Ok("tlm_rooms_list", TokenBody(other));
  ASSERT_EQ(list["rooms"].arr.size(), 1u);
  EXPECT_EQ(list["rooms"][0]["humans"].num, 4);

  // A room with only a relay is fine; one with neither address nor relay is not.
  EXPECT_EQ(b.Status("tlm_room_publish", PublishBody(other, "Rol", 0, 1, 2, 10, "0.0.0.0", 0, 1, false, "",
                                                     "relay.example", 9)),
            204);
  struct Bad {
    const char* why;
    std::string body;
  };
  const Bad bad[] = {
      {"no address, no relay", PublishBody(other, "Oda", 0, 1, 2, 10, "0.0.0.0", 0, 1, false)},
      {"map", PublishBody(other, "Oda", 9, 1, 2, 10, "203.0.113.8", 27015, 1, false)},
      {"humans", PublishBody(other, "Oda", 0, 33, 2, 10, "203.0.113.8", 27015, 1, false)},
      {"max", PublishBody(other, "Oda", 0, 1, 0, 10, "203.0.113.8", 27015, 1, false)},
      {"kill limit", PublishBody(other, "Oda", 0, 1, 2, -1, "203.0.113.8", 27015, 1, false)},
      {"mode", PublishBody(other, "Oda", 0, 1, 2, 10, "203.0.113.8", 27015, 4, false)},
      {"port", PublishBody(other, "Oda", 0, 1, 2, 10, "203.0.113.8", 70000, 1, false)},
      {"ip", PublishBody(other, "Oda", 0, 1, 2, 10, "203.0.113", 27015, 1, false)},
      {"ip octet", PublishBody(other, "Oda", 0, 1, 2, 10, "203.0.113.256", 27015, 1, false)},
      {"lan", PublishBody(other, "Oda", 0, 1, 2, 10, "203.0.113.8", 27015, 1, false, "192.168.1")},
      {"name length", PublishBody(other, std::string(33, 'o'), 0, 1, 2, 10, "203.0.113.8", 27015, 1, false)},
      {"name control", PublishBody(other, "a\nb", 0, 1, 2, 10, "203.0.113.8", 27015, 1, false)},
      {"relay text", PublishBody(other, "Oda", 0, 1, 2, 10, "203.0.113.8", 27015, 1, false, "", "a b:1", 3)},
      {"rid", PublishBody(other, "Oda", 0, 1, 2, 10, "203.0.113.8", 27015, 1, false, "", "relay.example", -3)},
  };
  for (const Bad& c : bad) EXPECT_EQ(b.Status("tlm_room_publish", c.body), 400) << c.why;
  EXPECT_EQ(b.Sql("SELECT name FROM tlm.rooms r JOIN tlm.users u ON u.id = r.user_id WHERE u.username = 'Gezgin'"), "Rol");

  // Closing withdraws the room; a poll after that has nothing to keep alive.
  EXPECT_EQ(b.Status("tlm_room_close", TokenBody(host)), 204);
  list = b.Ok("tlm_rooms_list", TokenBody(other));
  EXPECT_TRUE(RoomOf(list, "Ev_sahibi").IsNull());
  EXPECT_FALSE(RoomOf(list, "Gezgin").IsNull());
  Json after = b.Ok("tlm_room_poll", PollBody(host, 1));
  EXPECT_FALSE(after["ok"].b);
  EXPECT_TRUE(after["punch"].arr.empty());
  EXPECT_FALSE(b.Ok("tlm_rooms_list", TokenBody("bozuk"))["ok"].b);
}

TEST_F(Backend, PunchRequestsAreDeliveredOnceFreshAndBounded) {
  const std::string host = Token(b, "Kurucu"), joiner = Token(b, "Katilan");
  ASSERT_EQ(b.Status("tlm_room_publish", PublishBody(host, "Oda", 1, 1, 8, 30, "203.0.113.9", 27015, 0, false)), 204);
  const std::string room = RoomOf(b.Ok("tlm_rooms_list", TokenBody(joiner)), "Kurucu")["id"].str;
  ASSERT_FALSE(room.empty());

  EXPECT_EQ(b.Status("tlm_punch", PunchBody(joiner, room, "198.51.100.2", 40000)), 204);
  // The same address again waits only once.
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(joiner, room, "198.51.100.2", 40000)), 204);
  Json p = b.Ok("tlm_room_poll", PollBody(host, 2));
  ASSERT_EQ(p["punch"].arr.size(), 1u);
  EXPECT_EQ(p["punch"][0]["ip"].str, "198.51.100.2");
  EXPECT_EQ(p["punch"][0]["port"].num, 40000);
  EXPECT_TRUE(b.Ok("tlm_room_poll", PollBody(host, 2))["punch"].arr.empty()) << "delivered twice";

  // A request older than 10 s is not delivered.
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(joiner, room, "198.51.100.3", 40001)), 204);
  b.Sql("UPDATE tlm.punches SET created_at = now() - interval '11 seconds'");
  EXPECT_TRUE(b.Ok("tlm_room_poll", PollBody(host, 2))["punch"].arr.empty());

  // At most 16 wait for a room; a poll hands over at most 16, oldest first.
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(b.Status("tlm_punch", PunchBody(joiner, room, "198.51.100.10", 41000 + i)), 204) << i;
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(joiner, room, "198.51.100.10", 42000)), 400);
  p = b.Ok("tlm_room_poll", PollBody(host, 2));
  ASSERT_EQ(p["punch"].arr.size(), 16u);
  EXPECT_EQ(p["punch"][0]["port"].num, 41000);
  EXPECT_EQ(p["punch"][15]["port"].num, 41015);

  // Twenty a minute per account; a refused request is not counted.
  EXPECT_EQ(b.Sql("SELECT hits FROM tlm.throttle WHERE kind = 'punch'"), "19");
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(joiner, room, "198.51.100.11", 43000)), 204);
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(joiner, room, "198.51.100.11", 43001)), 400);
  b.Sql("DELETE FROM tlm.throttle");

  // Unknown, malformed, stale or closed rooms, and bad addresses, are refused.
  const std::string other = Token(b, "Ucuncu");
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(other, "00000000-0000-0000-0000-000000000000", "198.51.100.4", 1)), 400);
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(other, "x'; DELETE FROM tlm.rooms; --", "198.51.100.4", 1)), 400);
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(other, room, "198.51.100", 1)), 400);
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(other, room, "198.51.100.4", 0)), 400);
  EXPECT_EQ(b.Status("tlm_punch", PunchBody("bozuk", room, "198.51.100.4", 1)), 400);
  b.Sql("UPDATE tlm.rooms SET last_poll = now() - interval '11 seconds'");
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(other, room, "198.51.100.4", 1)), 400);
  b.Ok("tlm_room_poll", PollBody(host, 2));
  EXPECT_EQ(b.Status("tlm_room_close", TokenBody(host)), 204);
  EXPECT_EQ(b.Status("tlm_punch", PunchBody(other, room, "198.51.100.4", 1)), 400);
  EXPECT_EQ(b.Sql("SELECT count(*) FROM tlm.punches"), "0");
}

TEST_F(Backend, HostileRequestsAreRefusedAndChangeNothing) {
  const std::string t = Token(b, "Saglam");
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  const Case cases[] = {
      // The body: one JSON object of the procedure's parameters with their types.
      {"tlm_login", "", 400},
      {"tlm_login", "[]", 400},
      {"tlm_login", "{", 400},
      {"tlm_login", "{\"p_user\":\"Saglam\",\"p_pass\":\"gizli\"} x", 400},
      {"tlm_login", "{\"p_user\":12,\"p_pass\":\"gizli\"}", 400},
      {"tlm_login", "{\"p_user\":\"Saglam\"}", 400},
      {"tlm_login", "{\"p_user\":null,\"p_pass\":\"gizli\"}", 400},
      {"tlm_login", "{\"p_user\":\"Saglam\",\"p_pass\":\"gizli\",\"p_role\":\"admin\"}", 400},
      {"tlm_login", "{\"p_user\":\"Sag\\u0000lam\",\"p_pass\":\"gizli\"}", 400},
      {"tlm_login", "{\"p_user\":\"Sag\xFFlam\",\"p_pass\":\"gizli\"}", 400},
      {"tlm_room_poll", "{\"p_token\":\"" + t + "\",\"p_humans\":\"3\"}", 400},
      {"tlm_room_poll", "{\"p_token\":\"" + t + "\",\"p_humans\":3.5}", 400},
      {"tlm_room_poll", "{\"p_token\":\"" + t + "\",\"p_humans\":1e300}", 400},
      {"tlm_room_poll", "{\"p_token\":\"" + t + "\",\"p_humans\":2147483648}", 400},
      {"tlm_room_poll", "{\"p_token\":\"" + t + "\",\"p_humans\":-1}", 400},
      {"tlm_room_publish", Replace(PublishBody(t, "Oda", 1, 1, 8, 30, "203.0.113.9", 27015, 0, false),
                                   "\"p_locked\":false", "\"p_locked\":0"),
       400},
      {"tlm_save", Replace(SaveBody(t, ProfileBlob(1, 1, 1), 1, 1, 1, 1), "\"p_xp\":1,", "\"p_xp\":\"1\","), 400},
      // Names the gateway does not know, including ones that exist in the database.
      {"tlm_nothing", "{}", 404},
      {"pg_sleep", "{}", 404},
      {"level_from_xp", "{\"p_xp\":1}", 404},
      {"tlm_login;DROP", "{}", 404},
      // SQL in the values is only ever a value.
      {"tlm_login", "{\"p_user\":\"x' OR '1'='1\",\"p_pass\":\"' OR '1'='1\"}", 200},
      {"tlm_resume", "{\"p_token\":\"' OR 1=1; DELETE FROM tlm.users; --\"}", 200},
  };
  for (const Case& c : cases) {
    const HttpResult r = b.Call(c.name, c.body);
    EXPECT_EQ(r.status, c.status) << c.name << " " << c.body.substr(0, 120) << " -> " << r.body;
    if (c.status != 200) {
      Json j;
      EXPECT_TRUE(JsonParseWhole(r.body, j) && j["message"].IsString()) << r.body;
    } else {
      EXPECT_FALSE(b.Ok(c.name, c.body)["ok"].b);
    }
  }

  // Keys: a wrong one, or one the other header does not match, is refused before the body.
  EXPECT_EQ(b.Call("tlm_leaderboard", "{}", "wrong-key").status, 401);
  EXPECT_EQ(b.Call("tlm_leaderboard", "{}", b.key() + "x").status, 401);
  const std::string head = "POST /rest/v1/rpc/tlm_leaderboard HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  EXPECT_EQ(RawStatus(b.port(), head + "apikey: " + b.key() + "\r\nContent-Length: 2\r\n\r\n", "{}"), 401);
  EXPECT_EQ(RawStatus(b.port(), head + "apikey: " + b.key() + "\r\nAuthorization: Bearer " + b.key() +
                                    "\r\nContent-Length: 2\r\n\r\n", "{}"),
            200);
  const std::string keyed = head + "apikey: " + b.key() + "\r\nAuthorization: Bearer " + b.key() + "\r\n";
  // Other paths and other methods.
  EXPECT_EQ(RawStatus(b.port(), "GET /rest/v1/users HTTP/1.1\r\nHost: x\r\napikey: " + b.key() + "\r\n\r\n", ""), 404);
  EXPECT_EQ(RawStatus(b.port(), "GET /rest/v1/rpc/tlm_leaderboard HTTP/1.1\r\nHost: x\r\n\r\n", ""), 405);
  // Bodies: too long by their length, by chunks that never end, or packed.
  EXPECT_EQ(b.Call("tlm_login", "{\"p_user\":\"" + std::string(kRpcMaxBody, 'a') + "\",\"p_pass\":\"x\"}").status, 413);
  EXPECT_EQ(b.Call("tlm_login", "{\"p_user\":\"" + std::string(kRpcMaxBody - 40, 'a') + "\",\"p_pass\":\"x\"}").status, 200);
  EXPECT_EQ(RawStatus(b.port(), keyed + "Content-Length: 100000000\r\n\r\n", "{"), 413);
  const std::string chunk = "2000\r\n" + std::string(0x2000, ' ') + "\r\n";
  const int chunked = RawStatus(b.port(), keyed + "Transfer-Encoding: chunked\r\n\r\n", chunk, 64);
  EXPECT_TRUE(chunked == 413 || chunked == 0) << chunked;
  EXPECT_EQ(RawStatus(b.port(), keyed + "Content-Encoding: gzip\r\nContent-Length: 2\r\n\r\n", "{}"), 415);
  EXPECT_EQ(RawStatus(b.port(), "POST /rest/v1/rpc/tlm_leaderboard HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\napikey: " +
                                    b.key() + "\r\nAuthorization: Bearer " + b.key() + "\r\nContent-Length: 2\r\n\r\n", "{}"),
            415);

  // Nothing was harmed, and the gateway still answers.
  EXPECT_EQ(b.Sql("SELECT count(*) FROM tlm.users"), "1");
  EXPECT_TRUE(b.Ok("tlm_login", "{\"p_user\":\"Saglam\",\"p_pass\":\"gizli\"}")["ok"].b);
}

TEST_F(Backend, TheAnonymousRoleMayOnlyExecuteTheProcedures) {
  const char* denied[] = {
      "SELECT count(*) FROM tlm.users",
      "SELECT count(*) FROM tlm.sessions",
      "UPDATE tlm.rooms SET humans = 0",
      "SELECT tlm.new_session(1)",
      "SELECT extensions.crypt('a', 'b')",
      "CREATE TABLE public.mine (x int)",
  };
  for (const char* sql : denied) {
    std::string out;
    EXPECT_NE(b.SqlStatus("SET ROLE anon", sql, out), 0) << sql;
    EXPECT_NE(out.find("permission denied"), std::string::npos) << sql << ": " << out;
  }
  std::string out;
  EXPECT_EQ(b.SqlStatus("SET ROLE anon", "SELECT public.tlm_leaderboard()", out), 0) << out;
  // Every procedure of the game is open to it, and only those run as their owner.
  EXPECT_EQ(b.Sql("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                  "WHERE n.nspname = 'public' AND p.proname LIKE 'tlm%' "
                  "AND has_function_privilege('anon', p.oid, 'EXECUTE') AND p.prosecdef"),
            std::to_string(RpcProcs().size()));
  EXPECT_EQ(b.Sql("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                  "WHERE n.nspname = 'tlm' AND has_function_privilege('anon', p.oid, 'EXECUTE')"),
            "0");
}

TEST(BackendTls, TheGatewayServesHttpsWithTheGivenCertificate) {
  LocalBackend b;
  std::string why;
  const int status = b.Start(true, why);
  if (status == 3) GTEST_SKIP() << "no local backend on this machine: " << why;
  ASSERT_EQ(status, 0) << why;
  ASSERT_EQ(b.url().rfind("https://127.0.0.1:", 0), 0u) << b.url();
  EXPECT_EQ(b.Ok("tlm_leaderboard", "{}").type, Json::kArray);
  // Without the local authority the certificate is not trusted, and the name must match.
  EXPECT_EQ(HttpPostJson(b.url() + "/rest/v1/rpc/tlm_leaderboard", b.key(), "{}", 10000).error, "baglanti");
  std::string other = b.url();
  other.replace(other.find("127.0.0.1"), 9, "localhost");
  EXPECT_EQ(HttpPostJson(other + "/rest/v1/rpc/tlm_leaderboard", b.key(), "{}", 10000, b.ca()).error, "baglanti");
  const std::string log = b.Stop();
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
}
