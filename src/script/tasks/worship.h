// Worship.
#pragma once

#include "script/script.h"

namespace qelvo {

// Worships the ranked players.
void RunWorship(Script& s);

}  // namespace qelvo
