// The hundred-weapons task.
#pragma once

#include "script/script.h"

namespace qelvo {

// Plays the hundred-weapons task.
void RunBaibing(Script& s);

}  // namespace qelvo
