#pragma once

#include "script/script.h"

namespace qelvo {

// Looks at every enabled boss before anything else and hunts the first that can be killed.
void CheckPriorityBosses(Script& s);

}  // namespace qelvo
