// Kestrune gateway: procedure table, request reader and statements.
#include "rpc.h"

#include <cmath>
#include <cstdio>

#include "online/json.h"

namespace {

using T = RpcType;

// The procedures and their parameters exactly as the game sends them.
const std::vector<RpcProc> kProcs = {
    {"tlm_register", true, {{"p_user", T::kText, false}, {"p_pass", T::kText, false}}},
    {"tlm_login", true, {{"p_user", T::kText, false}, {"p_pass", T::kText, false}}},
    {"tlm_resume", true, {{"p_token", T::kText, false}}},
    {"tlm_save",
     false,
     {{"p_token", T::kText, false},
      {"p_blob", T::kText, false},
      {"p_level", T::kInt, false},
      {"p_xp", T::kBigint, false},
      {"p_kills", T::kBigint, false},
      {"p_wins", T::kBigint, false}}},
    {"tlm_leaderboard", true, {}},
    {"tlm_rooms_list", true, {{"p_token", T::kText, false}}},
    {"tlm_room_publish",
     false,
     {{"p_token", T::kText, false},
      {"p_name", T::kText, false},
      {"p_map", T::kInt, false},
      {"p_humans", T::kInt, false},
      {"p_max", T::kInt, false},
      {"p_kill_limit", T::kInt, false},
      {"p_ip", T::kText, false},
      {"p_port", T::kInt, false},
      {"p_mode", T::kInt, false},
      {"p_locked", T::kBool, false},
      {"p_lan", T::kText, true},
      {"p_relay", T::kText, true},
      {"p_rid", T::kBigint, true}}},
    {"tlm_room_poll", true, {{"p_token", T::kText, false}, {"p_humans", T::kInt, false}}},
    {"tlm_room_close", false, {{"p_token", T::kText, false}}},
    {"tlm_punch",
     false,
     {{"p_token", T::kText, false},
      {"p_room", T::kText, false},
      {"p_ip", T::kText, false},
      {"p_port", T::kInt, false}}},
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, and no NUL (a
// bound text parameter ends at the first NUL byte).
bool ValidText(const std::string& s) {
  // Walks the text once. Each lead byte sets need, the count of continuation bytes, and the range
  // [lo, hi] its first continuation byte must fall in. Later continuation bytes only need 80..BF.
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0) return false;
    if (c < 0x80) {
      i++;
      continue;
    }
    // The narrowed ranges do the real checking. After E0 the second byte must be at least A0, so
    // E0 9F BF, a three-byte form of U+07FF, fails. ED stops at 9F to keep out D800..DFFF, and F4
    // stops at 8F to stay below U+110000. Bytes 80..C1 and F5..FF reach the final else.
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) need = 2, lo = 0xA0;
    else if (c == 0xED) need = 2, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) need = 2;
    else if (c == 0xF0) need = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) need = 3, hi = 0x8F;
    else return false;
    // i + need is the index of the character's last byte, so it must be below n. A lone C3 at the
    // end gives 0 + 1 >= 1 and fails.
    if (i + static_cast<size_t>(need) >= n) return false;  // cut short
    const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    if (c1 < lo || c1 > hi) return false;
    for (int k = 2; k <= need; k++) {
      const unsigned char ck = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if (ck < 0x80 || ck > 0xBF) return false;
    }
    i += static_cast<size_t>(need) + 1;
  }
  return true;
}

// An integral number within [lo, hi], as decimal text.
bool IntegerText(const Json& v, double lo, double hi, std::string& out) {
  // NaN and infinities are refused first. trunc then refuses fractions such as 2.5, while 3.0
  // passes.
  if (!v.IsNumber() || !std::isfinite(v.num) || std::trunc(v.num) != v.num) return false;
  if (v.num < lo || v.num > hi) return false;
  char buf[32];
  // The bounds are checked on the double before this cast, so the cast only sees values in range.
  // %lld writes plain decimal, so a JSON 1e3 becomes "1000".
  std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.num));
  out = buf;
  return true;
}

// The PostgreSQL type name, used in the casts of RpcStatementSql and in the reader's error
// messages.
const char* TypeName(RpcType t) {
  switch (t) {
    case RpcType::kText: return "text";
    case RpcType::kInt: return "integer";
    case RpcType::kBigint: return "bigint";
    case RpcType::kBool: return "boolean";
  }
  return "text";
}

}  // namespace

const std::vector<RpcProc>& RpcProcs() { return kProcs; }

// Linear search of the ten entries. The pointer it returns stays valid for the whole run because
// kProcs has static storage.
const RpcProc* RpcFind(const std::string& name) {
  for (const RpcProc& p : kProcs)
    if (name == p.name) return &p;
  return nullptr;
}

bool RpcReadRequest(const std::string& name, const std::string& body, RpcCall& out, int& status,
                    std::string& message) {
  // Resetting out means a failed read never leaves arguments from an earlier call behind. status
  // stays 400 unless it is set to 404 or 413 below.
  out = RpcCall();
  status = 400;
  const RpcProc* proc = RpcFind(name);
  if (!proc) {
    status = 404;
    message = "unknown procedure";
    return false;
  }
  if (body.size() > kRpcMaxBody) {
    status = 413;
    message = "body too long";
    return false;
  }
  Json j;
  if (!JsonParseWhole(body, j) || !j.IsObject()) {
    message = "the body must be one JSON object";
    return false;
  }
  // Every member must name one of the procedure's parameters, and this is checked before any
  // value. A body {"p_user":"a","x":1} for tlm_login fails on x.
  for (const auto& kv : j.obj) {
    bool known = false;
    for (const RpcParam& p : proc->params) known = known || kv.first == p.name;
    if (!known) {
      message = "unknown parameter";
      return false;
    }
  }
  out.proc = proc;
  // Arguments are pushed in the table's parameter order, not the body's, because RpcStatementSql
  // binds them as $2, $3 and so on in that same order.
  for (const RpcParam& p : proc->params) {
    const Json& v = j[p.name];
    if (v.IsNull()) {
      if (!p.optional) {
        message = std::string("missing parameter ") + p.name;
        return false;
      }
      // An empty optional, which the gateway binds as a null pointer, that is, SQL NULL.
      out.args.emplace_back();
      continue;
    }
    std::string text;
    bool ok = false;
    switch (p.type) {
      case RpcType::kText:
        ok = v.IsString() && ValidText(v.str);
        if (ok) text = v.str;
        break;
      // The range of a PostgreSQL integer: 2147483648 is refused and 2147483647 passes.
      case RpcType::kInt: ok = IntegerText(v, -2147483648.0, 2147483647.0, text); break;
      // Integers beyond 2^53 are no longer exact in a JSON number.
      case RpcType::kBigint: ok = IntegerText(v, -9007199254740992.0, 9007199254740992.0, text); break;
      case RpcType::kBool:
        ok = v.IsBool();
        text = v.b ? "true" : "false";
        break;
    }
    if (!ok) {
      // For example, p_level sent as the string "3" gives "parameter p_level must be integer".
      message = std::string("parameter ") + p.name + " must be " + TypeName(p.type);
      return false;
    }
    out.args.emplace_back(std::move(text));
  }
  return true;
}

// Parameters are numbered from $2 because $1 is the headers, and each gets an explicit cast. For
// tlm_resume this gives SELECT public.tlm_resume(p_token => $2::text)::text FROM (...) AS h, with
// two parameters, the count the gateway prepares.
std::string RpcStatementSql(const RpcProc& p) {
  std::string call = std::string("public.") + p.name + "(";
  for (size_t i = 0; i < p.params.size(); i++) {
    if (i) call += ", ";
    call += std::string(p.params[i].name) + " => $" + std::to_string(i + 2) + "::" + TypeName(p.params[i].type);
  }
  call += ")";
  if (p.returnsJson) call += "::text";
  // OFFSET 0 keeps the sub-select from being folded into the outer one, so the headers are
  // set before the function runs; "true" limits the setting to this statement's transaction.
  return "SELECT " + call + " FROM (SELECT set_config('request.headers', $1::text, true) OFFSET 0) AS h";
}

std::string RpcHeadersJson(const std::string& clientAddr) {
  return "{\"x-forwarded-for\":" + JsonEscape(clientAddr) + "}";
}

// Tests run top to bottom, exact codes and prefixes alike. 23505 matches the 23 prefix and gives
// 409, 57P01 gives 503, and an unlisted code such as 42P01 gives 500.
int RpcStatusForSqlState(const std::string& s) {
  if (s == "P0001") return 400;               // raised by a procedure: a refused request
  if (s.rfind("22", 0) == 0) return 400;      // data exception (bad value, bad encoding)
  if (s.rfind("23", 0) == 0) return 409;      // constraint violation
  if (s == "42501") return 403;               // insufficient privilege
  if (s == "42883") return 404;               // no such function
  if (s == "57014") return 504;               // statement time-out
  if (s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0 || s == "53300") return 503;  // connection
  return 500;
}

std::string RpcErrorJson(const std::string& code, const std::string& message) {
  return "{\"code\":" + JsonEscape(code) + ",\"message\":" + JsonEscape(message) + "}";
}

// diff starts at 1 when the lengths differ, so a got that equals a prefix of want still fails.
// Positions past the end of got compare as zero, and the loop always runs want.size() times.
bool RpcSameSecret(const std::string& got, const std::string& want) {
  // Time depends on the expected length only, never on where the first difference is.
  unsigned char diff = got.size() != want.size();
  for (size_t i = 0; i < want.size(); i++) {
    const unsigned char g = i < got.size() ? static_cast<unsigned char>(got[i]) : 0;
    diff |= g ^ static_cast<unsigned char>(want[i]);
  }
  return diff == 0;
}
