// Tests of the HTTP POST client against real servers on this machine's loopback: a small
// HTTP/1.1 server whose paths answer with chosen statuses, sizes, delays and broken
// connections, and the same server behind TLS with a certificate authority made by the test
// (handed to libcurl as its CA file, never installed anywhere). The TLS server is built on
// OpenSSL, which the Windows build does not carry: there the HTTPS case skips.
#include "online/http.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <unistd.h>
#else
// The server side of the test has no TLS on Windows.
struct SSL;
struct SSL_CTX;
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testutil.h"

namespace {

// libcurl's global state before any thread; writes to closed sockets must not kill the test.
const bool g_init = [] {
  HttpStartup();
#ifndef _WIN32
  signal(SIGPIPE, SIG_IGN);
#endif
  return true;
}();

double Millis(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Request {
  std::string head;  // request line and header lines as received
  std::string body;
};

// One accepted connection, plain or TLS.
struct Conn {
  TestSock fd = kNoTestSock;
  SSL* ssl = nullptr;

  bool Write(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      const size_t n = s.size() - done;
      const int chunk = static_cast<int>(n > 65536 ? 65536 : n);
#ifndef _WIN32
      const long w = ssl ? SSL_write(ssl, s.data() + done, chunk)
                         : TestSockSend(fd, s.data() + done, static_cast<size_t>(chunk));
#else
      const long w = TestSockSend(fd, s.data() + done, static_cast<size_t>(chunk));
#endif
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    return true;
  }
  long Read(char* buf, size_t n) {
#ifndef _WIN32
    if (ssl) return SSL_read(ssl, buf, static_cast<int>(n));
#endif
    return TestSockRecv(fd, buf, n);
  }
};

// A loopback HTTP/1.1 server on a port of its own; every connection is served on a thread
// and answered by its path:
//   /echo            200 with the request body
//   /status/N        status N with the body {"status":N}
//   /big             200 announcing and sending 3 MiB
//   /hang            reads the request and never answers
//   /drop            closes without answering
//   /dropmid         announces 1000 bytes, sends 10 and closes
//   /redirect        302 to /echo
class LoopServer {
 public:
  explicit LoopServer(SSL_CTX* tls = nullptr) : tls_(tls) {
    fd_ = TestTcpListen(&port_);
    if (fd_ == kNoTestSock) return;
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~LoopServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> ws;
    {
      std::lock_guard<std::mutex> l(mu_);
      ws.swap(workers_);
    }
    for (std::thread& t : ws) t.join();
    TestSockClose(fd_);
  }

  int port() const { return port_; }
  std::string Url(const std::string& path, const char* host = "127.0.0.1") const {
    return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(port_) + path;
  }
  int accepted() const { return accepted_; }
  std::vector<Request> requests() {
    std::lock_guard<std::mutex> l(mu_);
    return requests_;
  }

 private:
  void AcceptLoop() {
    while (!stop_) {
      const TestSock c = TestTcpAccept(fd_, 20);
      if (c == kNoTestSock) continue;
      accepted_++;
      std::lock_guard<std::mutex> l(mu_);
      workers_.emplace_back([this, c] { Serve(c); });
    }
  }

  void Serve(TestSock fd) {
    TestSockRecvTimeout(fd, 5000);
    Conn conn;
    conn.fd = fd;
#ifndef _WIN32
    if (tls_) {
      conn.ssl = SSL_new(tls_);
      SSL_set_fd(conn.ssl, static_cast<int>(fd));
      if (SSL_accept(conn.ssl) != 1) {
        SSL_free(conn.ssl);
        TestSockClose(fd);
        return;
      }
    }
#endif
    Request req;
    if (ReadRequest(conn, req)) {
      {
        std::lock_guard<std::mutex> l(mu_);
        requests_.push_back(req);
      }
      Answer(conn, req);
    }
#ifndef _WIN32
    if (conn.ssl) {
      SSL_shutdown(conn.ssl);
      SSL_free(conn.ssl);
    }
#endif
    TestSockClose(fd);
  }

  static bool ReadRequest(Conn& conn, Request& req) {
    std::string data;
    char buf[4096];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      const long n = conn.Read(buf, sizeof buf);
      if (n <= 0 || data.size() > 65536) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    req.head = data.substr(0, headEnd + 2);
    size_t length = 0;
    std::string lower = req.head;
    for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    const size_t cl = lower.find("\r\ncontent-length:");
    if (cl != std::string::npos) length = std::strtoul(req.head.c_str() + cl + 17, nullptr, 10);
    req.body = data.substr(headEnd + 4);
    while (req.body.size() < length) {
      const long n = conn.Read(buf, sizeof buf);
      if (n <= 0) return false;
      req.body.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  static std::string Reply(int status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

  void Answer(Conn& conn, const Request& req) {
    const size_t sp = req.head.find(' ');
    const std::string path = req.head.substr(sp + 1, req.head.find(' ', sp + 1) - sp - 1);
    if (path == "/echo" || path.rfind("/rest/", 0) == 0) {
      conn.Write(Reply(200, req.body));
    } else if (path.rfind("/status/", 0) == 0) {
      const int code = std::atoi(path.c_str() + 8);
      conn.Write(Reply(code, "{\"status\":" + std::to_string(code) + "}"));
    } else if (path == "/big") {
      const size_t total = 3u << 20;
      conn.Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n");
      std::string chunk(65536, 0);
      for (size_t i = 0; i < chunk.size(); i++) chunk[i] = static_cast<char>('a' + i % 26);
      for (size_t sent = 0; sent < total && conn.Write(chunk); sent += chunk.size()) {
      }
    } else if (path == "/hang") {
      for (int i = 0; i < 500 && !stop_; i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else if (path == "/dropmid") {
      conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
    } else if (path == "/redirect") {
      conn.Write(Reply(302, "", "Location: /echo\r\n"));
    }
    // "/drop" and anything else: closed without a word.
  }

  SSL_CTX* tls_;
  TestSock fd_ = kNoTestSock;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
  std::vector<Request> requests_;
};

int ClosedPort() { return TestClosedPort(); }

// Sets environment variables for the life of a test and restores them after (an empty
// value stands for an unset variable, which Windows does not tell apart).
class EnvOverride {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? old : "", old != nullptr});
    SetEnv(name, value);
  }
  ~EnvOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetEnv(it->name, it->had ? it->value : "");
  }

 private:
  struct Saved {
    std::string name, value;
    bool had;
  };
  std::vector<Saved> saved_;
};

constexpr char kKey[] = "test-anon-key";

}  // namespace

TEST(Http, PostsTheBodyWithTheExactHeadersAndPath) {
  LoopServer srv;
  ASSERT_GT(srv.port(), 0);
  const std::string body = "{\"p_user\":\"Deniz\",\"p_pass\":\"\xC3\xA7ok gizli\"}";
  HttpResult r = HttpPostJson(srv.Url("/rest/v1/rpc/tlm_login?drop=1#frag"), kKey, body, 3000);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, body);
  const std::vector<Request> reqs = srv.requests();
  ASSERT_EQ(reqs.size(), 1u);
  const std::string& h = reqs[0].head;
  EXPECT_EQ(h.rfind("POST /rest/v1/rpc/tlm_login HTTP/1.1\r\n", 0), 0u) << h;
  const size_t ct = h.find("\r\nContent-Type: application/json\r\n");
  const size_t key = h.find("\r\napikey: test-anon-key\r\n");
  const size_t auth = h.find("\r\nAuthorization: Bearer test-anon-key\r\n");
  ASSERT_NE(ct, std::string::npos) << h;
  ASSERT_NE(key, std::string::npos) << h;
  ASSERT_NE(auth, std::string::npos) << h;
  EXPECT_LT(ct, key);
  EXPECT_LT(key, auth);
  EXPECT_NE(h.find("\r\nUser-Agent: Kestrune/2\r\n"), std::string::npos) << h;
  EXPECT_EQ(h.find("Expect:"), std::string::npos) << h;
  EXPECT_NE(h.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
}

TEST(Http, AnyStatusIsACompletedExchangeAndRedirectsAreNotFollowed) {
  LoopServer srv;
  for (int code : {200, 204, 400, 401, 404, 409, 500, 503}) {
    HttpResult r = HttpPostJson(srv.Url("/status/" + std::to_string(code)), kKey, "{}", 3000);
    EXPECT_EQ(r.error, "") << code;
    EXPECT_EQ(r.status, code);
    // A 204 answer has no body, whatever the server writes after it.
    EXPECT_EQ(r.body, code == 204 ? "" : "{\"status\":" + std::to_string(code) + "}");
  }
  HttpResult r = HttpPostJson(srv.Url("/redirect"), kKey, "{}", 3000);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(srv.requests().size(), 9u);  // the redirect was not followed
}

TEST(Http, UnusableUrlsAndKeysAreRefusedBeforeAnyTraffic) {
  LoopServer srv;
  const std::string port = std::to_string(srv.port());
  const std::string bad[] = {
      "127.0.0.1:" + port + "/rest/v1/rpc/tlm_login",  // no scheme
      "/rest/v1/rpc/tlm_login",
      "",
      "https://",
      "ftp://127.0.0.1:" + port + "/x",
      "file:///etc/passwd",
      "http://online.kestrune.example/rest/v1/rpc/tlm_login",  // plain http off this machine
      "http://10.0.0.1:" + port + "/x",
      "http://127.0.0.1.example:" + port + "/x",
      "https://" + std::string(300, 'a') + ".example/x",
      "https://a.example/" + std::string(1100, 'p'),
      "http://127.0.0.1:" + port + "/a b",
  };
  for (const std::string& u : bad) {
    HttpResult r = HttpPostJson(u, kKey, "{}", 1000);
    EXPECT_EQ(r.error, "url") << u;
    EXPECT_EQ(r.status, 0) << u;
  }
  // A key that would start a header line of its own.
  HttpResult r = HttpPostJson(srv.Url("/echo"), "k\r\nX-Injected: 1", "{}", 1000);
  EXPECT_EQ(r.error, "url");
  EXPECT_EQ(srv.accepted(), 0);

  // Plain http is fine on loopback, under any of its names.
  for (const char* host : {"127.0.0.1", "localhost", "LOCALHOST"}) {
    r = HttpPostJson(srv.Url("/echo", host), kKey, "{\"a\":1}", 3000);
    EXPECT_EQ(r.error, "") << host;
    EXPECT_EQ(r.body, "{\"a\":1}") << host;
  }
  EXPECT_TRUE(HttpIsLoopbackHost("127.1.2.3"));
  EXPECT_TRUE(HttpIsLoopbackHost("[::1]"));
  EXPECT_FALSE(HttpIsLoopbackHost("128.0.0.1"));
  EXPECT_FALSE(HttpIsLoopbackHost("127.0.0.1.example"));
  EXPECT_FALSE(HttpIsLoopbackHost("127.0.0.256"));
  EXPECT_FALSE(HttpIsLoopbackHost("localhost.example"));
}

TEST(Http, NoAnswerIsBaglantiWithinTheTimeOut) {
  LoopServer srv;
  // Nobody listening: refused at once.
  auto t0 = std::chrono::steady_clock::now();
  HttpResult r = HttpPostJson("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", kKey, "{}", 2000);
  EXPECT_EQ(r.error, "baglanti");
  EXPECT_EQ(r.status, 0);
  EXPECT_LT(Millis(t0), 2000);

  // A server that takes the request and never answers: given up after the time-out.
  t0 = std::chrono::steady_clock::now();
  r = HttpPostJson(srv.Url("/hang"), kKey, "{}", 400);
  const double took = Millis(t0);
  EXPECT_EQ(r.error, "baglanti");
  EXPECT_EQ(r.status, 0);
  EXPECT_GE(took, 350);
  EXPECT_LT(took, 2000);

  // Closed without an answer, or in the middle of one.
  for (const char* path : {"/drop", "/dropmid"}) {
    r = HttpPostJson(srv.Url(path), kKey, "{}", 3000);
    EXPECT_EQ(r.error, "baglanti") << path;
    EXPECT_EQ(r.status, 0) << path;
    EXPECT_EQ(r.body, "") << path;
  }
}

TEST(Http, AThreeMebibyteAnswerIsCutJustPastOneMebibyte) {
  LoopServer srv;
  HttpResult r = HttpPostJson(srv.Url("/big"), kKey, "{}", 5000);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.status, 200);
  EXPECT_GT(r.body.size(), kHttpBodyCap);
  EXPECT_LE(r.body.size(), kHttpBodyCap + CURL_MAX_WRITE_SIZE);
  bool pattern = true;
  for (size_t i = 0; i < r.body.size() && pattern; i++) pattern = r.body[i] == static_cast<char>('a' + (i % 65536) % 26);
  EXPECT_TRUE(pattern);
}

TEST(Http, ProxiesFromTheEnvironmentAreNotUsedForLoopback) {
  LoopServer srv;
  EnvOverride env;
  const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort());
  for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) env.Set(v, dead);
  env.Set("no_proxy", "");
  env.Set("NO_PROXY", "");
  HttpResult r = HttpPostJson(srv.Url("/echo"), kKey, "{\"via\":\"direct\"}", 3000);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.body, "{\"via\":\"direct\"}");
}

TEST(Http, ParallelPostsKeepTheirOwnAnswers) {
  LoopServer srv;
  std::atomic<int> good{0};
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; t++) {
    ts.emplace_back([&, t] {
      for (int i = 0; i < 5; i++) {
        const std::string body = "{\"t\":" + std::to_string(t) + ",\"i\":" + std::to_string(i) + "}";
        HttpResult r = HttpPostJson(srv.Url("/echo"), kKey, body, 5000);
        if (r.error.empty() && r.status == 200 && r.body == body) good++;
      }
    });
  }
  for (std::thread& t : ts) t.join();
  EXPECT_EQ(good, 40);
}

#ifndef _WIN32

namespace {

// A certificate authority and a server certificate for the IP address 127.0.0.1 only,
// made afresh for the test run.
class TestPki {
 public:
  TestPki() {
    caKey_ = EVP_EC_gen("P-256");
    serverKey_ = EVP_EC_gen("P-256");
    ca_ = Make(caKey_, "Kestrune Test CA", nullptr, caKey_, true, nullptr);
    server_ = Make(serverKey_, "127.0.0.1", ca_, caKey_, false, "IP:127.0.0.1");
    dir_ = TempDir("pki");
    caFile_ = dir_ + "/ca.pem";
    FILE* f = std::fopen(caFile_.c_str(), "w");
    if (f) {
      PEM_write_X509(f, ca_);
      std::fclose(f);
    }
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, server_);
    SSL_CTX_use_PrivateKey(ctx_, serverKey_);
  }
  ~TestPki() {
    SSL_CTX_free(ctx_);
    X509_free(server_);
    X509_free(ca_);
    EVP_PKEY_free(serverKey_);
    EVP_PKEY_free(caKey_);
    std::remove(caFile_.c_str());
    rmdir(dir_.c_str());
  }
  bool ok() const { return ca_ && server_ && ctx_ && SSL_CTX_check_private_key(ctx_) == 1; }
  SSL_CTX* ctx() const { return ctx_; }
  const std::string& caFile() const { return caFile_; }

 private:
  static void Ext(X509* x, X509* issuer, int nid, const char* value) {
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, issuer ? issuer : x, x, nullptr, nullptr, 0);
    X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    if (e) {
      X509_add_ext(x, e, -1);
      X509_EXTENSION_free(e);
    }
  }
  static X509* Make(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* signer, bool ca,
                    const char* san) {
    static long serial = 1;
    X509* x = X509_new();
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    Ext(x, issuer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    Ext(x, issuer, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    Ext(x, issuer, NID_subject_key_identifier, "hash");
    if (issuer) Ext(x, issuer, NID_authority_key_identifier, "keyid:always");
    if (san) Ext(x, issuer, NID_subject_alt_name, san);
    if (!ca) Ext(x, issuer, NID_ext_key_usage, "serverAuth");
    X509_sign(x, signer, EVP_sha256());
    return x;
  }

  EVP_PKEY* caKey_ = nullptr;
  EVP_PKEY* serverKey_ = nullptr;
  X509* ca_ = nullptr;
  X509* server_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  std::string dir_, caFile_;
};

}  // namespace

#endif  // _WIN32

TEST(Https, TrustedCertificateWorksAndAnyOtherHostOrAuthorityIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "the test's TLS server is built on OpenSSL, which the Windows build does not carry";
#else
  TestPki pki;
  ASSERT_TRUE(pki.ok());
  LoopServer srv(pki.ctx());
  ASSERT_GT(srv.port(), 0);

  HttpResult r = HttpPostJson(srv.Url("/rest/v1/rpc/tlm_save"), kKey, "{\"p_token\":\"t\"}", 5000, pki.caFile());
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "{\"p_token\":\"t\"}");
  ASSERT_EQ(srv.requests().size(), 1u);
  EXPECT_NE(srv.requests()[0].head.find("\r\napikey: test-anon-key\r\n"), std::string::npos);

  r = HttpPostJson(srv.Url("/status/404"), kKey, "{}", 5000, pki.caFile());
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "{\"status\":404}");

  // The certificate names 127.0.0.1, not "localhost": the same server under another name is
  // refused, and so is a certificate from an authority the client was not given.
  r = HttpPostJson(srv.Url("/echo", "localhost"), kKey, "{}", 5000, pki.caFile());
  EXPECT_EQ(r.error, "baglanti");
  EXPECT_EQ(r.status, 0);
  r = HttpPostJson(srv.Url("/echo"), kKey, "{}", 5000);
  EXPECT_EQ(r.error, "baglanti");
  EXPECT_EQ(r.status, 0);
  // Neither refused handshake got as far as sending the request.
  EXPECT_EQ(srv.requests().size(), 2u);
#endif
}
