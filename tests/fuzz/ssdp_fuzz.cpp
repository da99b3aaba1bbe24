// Fuzz target: an SSDP answer as the port-mapping worker reads it: the LOCATION header, the
// URL in it, and the checks a location must pass before anything is fetched.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/nat.h"
#include "net/netsock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2047) return 0;  // the worker reads at most 2047 bytes of a datagram
  const std::string reply(reinterpret_cast<const char*>(data), size);
  std::string loc;
  if (!SsdpLocation(reply, loc)) return 0;
  if (loc.empty() || loc.find_first_of("\r\n") != std::string::npos) std::abort();
  UrlParts url;
  if (!ParseUrl(loc, url)) return 0;
  if (url.host.empty() || url.port == 0 || url.path.empty() || url.path[0] != '/') std::abort();
  uint32_t ip = 0;
  if (ParseIPv4(url.host.c_str(), ip) && IsPrivateIPv4(ip) && SafeToken(url.path)) {
    for (char c : url.path)
      if (c == ' ' || c == '"' || c == '\r' || c == '\n') std::abort();
  }
  return 0;
}
