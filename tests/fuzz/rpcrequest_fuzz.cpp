// Fuzz target: the gateway's request reader. The input is a procedure name, a line break and
// a request body. Whatever it is, an accepted request must bind exactly the procedure's
// parameters, required ones present, texts without NUL, numbers as plain decimal integers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rpc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  const std::string name = nl == std::string::npos ? in : in.substr(0, nl);
  const std::string body = nl == std::string::npos ? std::string() : in.substr(nl + 1);
  RpcCall call;
  int status = 0;
  std::string message;
  if (!RpcReadRequest(name, body, call, status, message)) {
    if (status != 400 && status != 404 && status != 413) std::abort();
    if (message.empty()) std::abort();
    return 0;
  }
  if (!call.proc || call.args.size() != call.proc->params.size()) std::abort();
  for (size_t i = 0; i < call.args.size(); i++) {
    const RpcParam& p = call.proc->params[i];
    if (!call.args[i]) {
      if (!p.optional) std::abort();
      continue;
    }
    const std::string& v = *call.args[i];
    if (v.find('\0') != std::string::npos) std::abort();
    if (p.type == RpcType::kInt || p.type == RpcType::kBigint) {
      if (v.empty()) std::abort();
      for (size_t k = 0; k < v.size(); k++)
        if (!(v[k] >= '0' && v[k] <= '9') && !(k == 0 && v[k] == '-')) std::abort();
    }
    if (p.type == RpcType::kBool && v != "true" && v != "false") std::abort();
  }
  (void)RpcStatementSql(*call.proc);
  return 0;
}
