// Fuzz target: the command line. The input's bytes split at zero bytes are the arguments
// after the program name; every option read must lie in what it may index.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cmdline.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"kestrune"};
  std::string arg;
  for (size_t i = 0; i < size; i++) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (!arg.empty()) args.push_back(arg);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  const CmdLine c = ParseCmdLine(static_cast<int>(args.size()), argv.data());
  Check(c.map >= -1 && c.map <= 9 && c.mode >= -1 && c.mode <= 3);
  Check(c.screen >= -1 && c.screen <= 6 && c.hub >= -1 && c.hub <= 4);
  Check(c.port >= 0 && c.port <= 65535);
  Check(c.quality >= -1 && c.quality <= 3 && c.skin >= -1 && c.skin <= 63);
  Check(c.slot >= -1 && c.slot <= 3 && c.keys >= 0 && c.keys <= 15);
  Check(c.width >= kMinSizeW && c.width <= 16384 && c.height >= kMinSizeH && c.height <= 16384);
  Check(c.frames >= 1 && c.rec >= 0 && c.rec <= 100000);
  Check(std::isfinite(c.tp[0]) && std::isfinite(c.tp[1]) && std::isfinite(c.tp[2]));
  Check(std::isfinite(c.spin) && std::isfinite(c.pitch));
  return 0;
}
