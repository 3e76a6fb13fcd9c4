// Farming on the ice-fire island.
#pragma once

#include "script/script.h"

namespace qelvo {

// Farms on the ice-fire island until it hands back.
void IceFireIsland(Script& s);

}  // namespace qelvo
