// Fuzz target: the relay program's options, as the service's options line hands them over
// (here split at NUL bytes). Accepted options must leave every limit in its range; refused
// ones must say why.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/relay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; i++) {
    if (data[i] == 0) args.emplace_back();
    else args.back().push_back(static_cast<char>(data[i]));
  }
  RelayConfig cfg;
  std::string err;
  const bool ok = RelayParseArgs(args, cfg, err);
  if (ok != err.empty()) std::abort();
  if (ok && (cfg.maxRooms < 1 || cfg.maxClients < 1 || cfg.roomsPerIp < 1 || cfg.clientsPerIp < 1 ||
             !(cfg.clientRate >= 1) || !(cfg.clientBytes >= 1024) || !(cfg.roomSilence >= 1) ||
             !(cfg.clientSilence >= 1) || !(cfg.statsEvery >= 0)))
    std::abort();
  return 0;
}
