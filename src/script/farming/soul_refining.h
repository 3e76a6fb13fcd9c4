// Soul refining.
#pragma once

#include "script/script.h"

namespace qelvo {

// Farms in the soul-refining map until it hands back.
void SoulRefining(Script& s);

}  // namespace qelvo
