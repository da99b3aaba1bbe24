// Kestrune model generator, props: barrels, crates, fences, lamps, tanks, trees, rocks and the rest.
#include "modelgen/kit.h"

namespace mkit {

void AddProps(std::vector<Entry>& out) { (void)out; }

}  // namespace mkit
