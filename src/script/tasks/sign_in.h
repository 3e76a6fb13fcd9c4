// The daily sign-in.
#pragma once

#include "script/script.h"

namespace qelvo {

// Signs in for the day.
void SignIn(Script& s);

}  // namespace qelvo
