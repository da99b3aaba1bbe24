// Kestrune gateway: answers POST /rest/v1/rpc/<name> for the game's backend procedures by
// calling the SQL function of that name in PostgreSQL, the way the hosted service's REST
// layer does, so anyone can run the backend. Linux only.
//
//   kestrune_gateway --db CONNINFO --key-file FILE [--listen HOST:PORT] [--threads N]
//                    [--role ROLE] [--cert PEM --cert-key PEM] [--port-file FILE]
//
// Every request must carry the key in "apikey: KEY" and "Authorization: Bearer KEY"; the
// body is one JSON object of at most 64 KiB; values are bound as parameters of a prepared
// statement, never pasted into SQL. 200 with the function's JSON, 204 for functions without
// an answer, 4xx/5xx with {"code","message"}. Without --cert it speaks plain HTTP, and then
// only on a loopback address. Bodies and headers are never logged.
#include <httplib.h>
#include <libpq-fe.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "rpc.h"

namespace {

struct Options {
  std::string listen = "127.0.0.1:8787";
  std::string db;
  std::string keyFile;
  std::string role = "anon";
  std::string cert, certKey;
  std::string portFile;
  int threads = 16;
};

void Usage() {
  std::fprintf(stderr,
               "usage: kestrune_gateway --db CONNINFO --key-file FILE [--listen HOST:PORT]\n"
               "       [--threads N] [--role ROLE] [--cert PEM --cert-key PEM] [--port-file FILE]\n");
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    if (a == "--listen") o.listen = v;
    else if (a == "--db") o.db = v;
    else if (a == "--key-file") o.keyFile = v;
    else if (a == "--role") o.role = v;
    else if (a == "--cert") o.cert = v;
    else if (a == "--cert-key") o.certKey = v;
    else if (a == "--port-file") o.portFile = v;
    else if (a == "--threads") o.threads = std::atoi(v.c_str());
    else return false;
  }
  return !o.db.empty() && !o.keyFile.empty() && o.threads >= 1 && o.threads <= 256 &&
         o.cert.empty() == o.certKey.empty();
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// One database connection per worker thread, made on first use and remade after it breaks:
// the role switched to the anonymous one, a statement time-out, and every procedure's
// statement prepared under the procedure's name.
class Db {
 public:
  static void Configure(const std::string& conninfo, const std::string& role) {
    conninfo_ = conninfo;
    role_ = role;
  }

  ~Db() {
    if (conn_) PQfinish(conn_);
  }

  PGconn* Get() {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return conn_;
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdb(conninfo_.c_str());
    if (PQstatus(conn_) != CONNECTION_OK || !Setup()) {
      std::fprintf(stderr, "gateway: database connection failed: %s", PQerrorMessage(conn_));
      PQfinish(conn_);
      conn_ = nullptr;
    }
    return conn_;
  }

 private:
  bool Exec(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return ok;
  }

  bool Setup() {
    if (!role_.empty()) {
      char* quoted = PQescapeIdentifier(conn_, role_.c_str(), role_.size());
      if (!quoted) return false;
      const bool ok = Exec(std::string("SET ROLE ") + quoted);
      PQfreemem(quoted);
      if (!ok) return false;
    }
    if (!Exec("SET statement_timeout = '5s'")) return false;
    for (const RpcProc& p : RpcProcs()) {
      PGresult* r = PQprepare(conn_, p.name, RpcStatementSql(p).c_str(),
                              static_cast<int>(p.params.size()) + 1, nullptr);
      const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      if (!ok) return false;
    }
    return true;
  }

  static std::string conninfo_, role_;
  PGconn* conn_ = nullptr;
};

std::string Db::conninfo_, Db::role_;
thread_local Db t_db;

std::string g_key;
std::string g_bearer;
std::unique_ptr<httplib::Server> g_server;

void Reply(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  res.status = status;
  res.set_content(RpcErrorJson(code, message), "application/json");
}

// Checks made before the body is read: the path, the key, what the body claims to be.
httplib::Server::HandlerResponse PreRoute(const httplib::Request& req, httplib::Response& res) {
  if (req.path.rfind("/rest/v1/rpc/", 0) != 0) {
    Reply(res, 404, "not_found", "no such path");
  } else if (req.method != "POST") {
    Reply(res, 405, "method", "POST only");
  } else if (!RpcSameSecret(req.get_header_value("apikey"), g_key) ||
             !RpcSameSecret(req.get_header_value("Authorization"), g_bearer)) {
    Reply(res, 401, "key", "missing or wrong API key");
  } else if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
    Reply(res, 415, "content_type", "the body must be application/json");
  } else if (req.has_header("Content-Encoding") &&
             req.get_header_value("Content-Encoding") != "identity") {
    // An encoded body could unpack to far more than the limit before anything checks it.
    Reply(res, 415, "content_encoding", "encoded bodies are not accepted");
  } else if (req.has_header("Content-Length") &&
             std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > kRpcMaxBody) {
    Reply(res, 413, "too_long", "body too long");
  } else {
    return httplib::Server::HandlerResponse::Unhandled;
  }
  // The body stays unread: the connection cannot carry another request.
  res.set_header("Connection", "close");
  return httplib::Server::HandlerResponse::Handled;
}

void Call(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
  // The body is read here, up to the limit, whatever framing the client chose.
  std::string body;
  bool tooLong = false;
  read([&](const char* data, size_t n) {
    if (body.size() + n > kRpcMaxBody) {
      tooLong = true;
      return false;
    }
    body.append(data, n);
    return true;
  });
  if (tooLong) {
    res.set_header("Connection", "close");
    Reply(res, 413, "too_long", "body too long");
    return;
  }

  const std::string name = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  RpcCall call;
  int status = 400;
  std::string message;
  if (!RpcReadRequest(name, body, call, status, message)) {
    Reply(res, status, status == 404 ? "not_found" : "bad_request", message);
    return;
  }

  PGconn* conn = t_db.Get();
  if (!conn) {
    Reply(res, 503, "database", "database unavailable");
    return;
  }
  const std::string headers = RpcHeadersJson(req.remote_addr);
  std::vector<const char*> values;
  values.push_back(headers.c_str());
  for (const auto& a : call.args) values.push_back(a ? a->c_str() : nullptr);
  PGresult* r = PQexecPrepared(conn, call.proc->name, static_cast<int>(values.size()), values.data(),
                               nullptr, nullptr, 0);
  if (PQresultStatus(r) == PGRES_TUPLES_OK) {
    if (!call.proc->returnsJson) {
      res.status = 204;
    } else {
      const bool null = PQntuples(r) < 1 || PQgetisnull(r, 0, 0);
      res.status = 200;
      res.set_content(null ? std::string("null") : std::string(PQgetvalue(r, 0, 0)), "application/json");
    }
  } else {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const std::string sqlstate = state ? state : "";
    const int code = sqlstate.empty() ? 503 : RpcStatusForSqlState(sqlstate);
    // A procedure's own refusal is meant for the caller; anything else stays in the log.
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const std::string msg = sqlstate == "P0001" && primary ? primary : "request failed";
    std::fprintf(stderr, "gateway: %s -> %d %s\n", call.proc->name, code, sqlstate.c_str());
    Reply(res, code, sqlstate.empty() ? "database" : sqlstate, msg);
  }
  PQclear(r);
}

bool ReadKey(const std::string& path, std::string& key) {
  std::ifstream f(path);
  if (!f) return false;
  std::getline(f, key);
  while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
  for (unsigned char c : key)
    if (c < 33 || c > 126) return false;
  return !key.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    Usage();
    return 2;
  }
  if (!ReadKey(o.keyFile, g_key)) {
    std::fprintf(stderr, "gateway: no usable key in %s\n", o.keyFile.c_str());
    return 2;
  }
  g_bearer = "Bearer " + g_key;
  const size_t colon = o.listen.rfind(':');
  if (colon == std::string::npos) {
    Usage();
    return 2;
  }
  std::string host = o.listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const int port = std::atoi(o.listen.c_str() + colon + 1);
  if (o.cert.empty() && !IsLoopback(host)) {
    std::fprintf(stderr, "gateway: plain HTTP only on a loopback address; give --cert and --cert-key\n");
    return 2;
  }
  Db::Configure(o.db, o.role);
  {
    // Fail early when the database cannot be reached or the schema is missing.
    Db probe;
    if (!probe.Get()) return 1;
  }

  // Signals go to one thread that stops the server; the others never see them.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGTERM);
  sigaddset(&sigs, SIGINT);
  sigaddset(&sigs, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

  if (o.cert.empty()) {
    g_server = std::make_unique<httplib::Server>();
  } else {
    g_server = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.certKey.c_str());
  }
  httplib::Server& svr = *g_server;
  if (!svr.is_valid()) {
    std::fprintf(stderr, "gateway: cannot use the certificate or its key\n");
    return 2;
  }
  const int threads = o.threads;
  svr.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  svr.set_payload_max_length(kRpcMaxBody);
  svr.set_read_timeout(5, 0);
  svr.set_write_timeout(5, 0);
  // The game opens one connection per call; idle kept-alive connections hold a worker.
  svr.set_keep_alive_timeout(2);
  svr.set_keep_alive_max_count(1000);
  svr.set_tcp_nodelay(true);
  svr.set_pre_routing_handler(PreRoute);
  svr.Post(R"(/rest/v1/rpc/([A-Za-z0-9_]{1,63}))", Call);
  svr.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) Reply(res, res.status, "error", "request refused");
  });

  int bound = port;
  if (port == 0) {
    bound = svr.bind_to_any_port(host);
  } else if (!svr.bind_to_port(host, port)) {
    bound = -1;
  }
  if (bound <= 0) {
    std::fprintf(stderr, "gateway: cannot listen on %s\n", o.listen.c_str());
    return 1;
  }
  if (!o.portFile.empty()) {
    const std::string tmp = o.portFile + ".tmp";
    std::ofstream(tmp) << bound << "\n";
    std::rename(tmp.c_str(), o.portFile.c_str());
  }
  std::printf("gateway: listening on %s://%s:%d\n", o.cert.empty() ? "http" : "https",
              host.find(':') != std::string::npos ? ("[" + host + "]").c_str() : host.c_str(), bound);
  std::fflush(stdout);

  // SIGTERM or SIGINT stops the server; stop() is repeated until listening has ended, in
  // case the signal came before the listening loop was running.
  std::atomic<bool> done{false};
  std::thread stopper([&svr, &done, sigs] {
    const timespec tick{0, 100 * 1000 * 1000};
    while (!done) {
      const int sig = sigtimedwait(&sigs, nullptr, &tick);
      if (sig != SIGTERM && sig != SIGINT) continue;
      while (!done) {
        svr.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  });
  svr.listen_after_bind();
  done = true;
  stopper.join();
  g_server.reset();
  std::printf("gateway: stopped\n");
  return 0;
}
