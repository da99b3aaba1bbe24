// Kestrune gateway: the table of remote procedures it answers, the reader that turns one
// request body into the procedure's bound parameters, and the SQL each procedure runs as.
// No HTTP and no database here, so the reader can be tested and fuzzed on its own.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Largest request body the gateway reads.
constexpr size_t kRpcMaxBody = 64u << 10;

enum class RpcType { kText, kInt, kBigint, kBool };

struct RpcParam {
  const char* name;
  RpcType type;
  bool optional;  // may be left out or null: the function's default (NULL) applies
};

struct RpcProc {
  const char* name;
  bool returnsJson;  // false: the answer is 204 with no body
  std::vector<RpcParam> params;
};

// Every procedure the game calls, in no particular order.
const std::vector<RpcProc>& RpcProcs();
const RpcProc* RpcFind(const std::string& name);

// One request, ready to bind: the values in the procedure's parameter order, each as the
// text form PostgreSQL reads for its type, or nothing for NULL.
struct RpcCall {
  const RpcProc* proc = nullptr;
  std::vector<std::optional<std::string>> args;
};

// Reads the body of a call to `name`. The body must be one JSON object (white space around
// it only) of at most kRpcMaxBody bytes whose members are parameters of the procedure with
// values of their types: strings of valid UTF-8 without NUL for text, integral numbers within
// the type's range for integers, true or false for booleans. Required parameters must be
// present and not null. On failure, `status` is the HTTP status to answer (404 for an unknown
// procedure, 413 for a body too long, 400 otherwise) and `message` says why.
bool RpcReadRequest(const std::string& name, const std::string& body, RpcCall& out, int& status,
                    std::string& message);

// The statement a procedure runs as: parameter $1 is the request's headers as JSON (made
// visible to the function as the setting "request.headers", the way the hosted service
// passes them), then the call's values in order, bound by name.
std::string RpcStatementSql(const RpcProc& p);

// The request headers handed to the procedures: the client's address as x-forwarded-for.
std::string RpcHeadersJson(const std::string& clientAddr);

// HTTP status for a PostgreSQL error code (SQLSTATE).
int RpcStatusForSqlState(const std::string& sqlstate);

// The JSON error body: {"code":...,"message":...}.
std::string RpcErrorJson(const std::string& code, const std::string& message);

// Constant-time comparison of a header value with the expected one.
bool RpcSameSecret(const std::string& got, const std::string& want);
