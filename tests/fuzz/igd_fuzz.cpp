// Fuzz target: a router's device description. Every control point it yields must be on the
// description's own host and carry a path and service type safe to write into a request.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/nat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kHttpMaxReply) return 0;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const uint32_t host = 0xC0A80101u;  // 192.168.1.1
  for (const Igd& igd : IgdsFromDescription(body, host, 5000)) {
    if (igd.ip != host || !SafeToken(igd.path) || !SafeToken(igd.service) || igd.path[0] != '/') std::abort();
    if (igd.service.find("WANIPConnection") == std::string::npos &&
        igd.service.find("WANPPPConnection") == std::string::npos)
      std::abort();
    SoapRequest(igd, "GetExternalIPAddress", "");
  }
  return 0;
}
