#pragma once

#include "script/script.h"

namespace qelvo {

// Follows the main quest line.
void RunMainQuest(Script& s);

}  // namespace qelvo
