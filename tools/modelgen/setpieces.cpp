// Kestrune model generator, set pieces of the larger maps: castle, refinery, harbour and wrecks.
#include "modelgen/kit.h"

namespace mkit {

void AddSetPieces(std::vector<Entry>& out) { (void)out; }

}  // namespace mkit
