// Fuzz target: a router's HTTP reply: the status, the body with the chunked coding undone,
// and the external address read from a SOAP answer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/nat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kHttpMaxReply) return 0;
  const std::string reply(reinterpret_cast<const char*>(data), size);
  const int status = HttpStatus(reply);
  if (status < 0 || status > 999) std::abort();
  std::string body;
  if (HttpBody(reply, body)) {
    if (body.size() > reply.size()) std::abort();
    Between(body, "<NewExternalIPAddress>", "</NewExternalIPAddress>");
  }
  return 0;
}
