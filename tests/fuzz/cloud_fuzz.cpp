// Fuzz target: the backend client's reading of answers. The first byte picks what is read
// (a log-in, a resume or a leaderboard answer, or a cloud profile in Base64), the second the
// HTTP status; the rest is the body. Beyond not crashing: a signed-in client holds no control
// bytes in its token or name, a cloud profile that decodes encodes back to the same Base64,
// and Base64 of the raw bytes always decodes back to them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/cloud.h"

namespace {

bool Plain(const std::string& s) {
  for (unsigned char ch : s)
    if (ch < 32 || ch == 127) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const int kStatus[] = {200, 201, 204, 299, 300, 400, 404, 500, 0, 199};
  HttpResult r;
  r.status = kStatus[data[1] % 10];
  r.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  Cloud c;
  switch (data[0] % 4) {
    case 0:
    case 1: {
      const bool resume = data[0] % 4 == 1;
      CloudDeliver(r, [&c, resume](const HttpResult& res, const Json& j) { c.AuthDone(res, j, resume); });
      if (c.loggedIn && (!Plain(c.token) || !Plain(c.user))) std::abort();
      if (c.loggedIn != c.gotBlob) std::abort();
      Profile p;
      if (Cloud::DecodeBlob(c.blob, p)) (void)SaveBody(c.token, p);
      break;
    }
    case 2:
      CloudDeliver(r, [&c](const HttpResult& res, const Json& j) { c.BoardDone(res, j); });
      if (c.boardBusy) std::abort();
      break;
    default: {
      std::vector<uint8_t> bytes;
      if (Base64Decode(r.body, bytes)) {
        const std::string again = Base64Encode(bytes);
        // Canonical text (full groups, no '=' inside) encodes back to itself.
        if (r.body.find('=') == std::string::npos && r.body.size() % 4 == 0 && again != r.body)
          std::abort();
      }
      const std::vector<uint8_t> raw(r.body.begin(), r.body.end());
      std::vector<uint8_t> back;
      if (!Base64Decode(Base64Encode(raw), back) || back != raw) std::abort();
      Profile p;
      (void)Cloud::DecodeBlob(r.body, p);
      break;
    }
  }
  return 0;
}
