// Kestrune model generator, buildings: houses, barns, warehouses and the other enterable buildings.
#include "modelgen/kit.h"

namespace mkit {

void AddBuildings(std::vector<Entry>& out) { (void)out; }

}  // namespace mkit
