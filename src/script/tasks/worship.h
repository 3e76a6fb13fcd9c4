// The free worship ("膜拜") of the ranked players.
#pragma once

#include "script/script.h"

namespace qelvo {

// Opens the worship panel from the task entry, worships once for free and closes it. Returns into
// the task-list pass.
void RunWorship(Script& s);

}  // namespace qelvo
