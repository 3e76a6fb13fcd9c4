// The daily sign-in in the welfare hall.
#pragma once

#include "script/script.h"

namespace qelvo {

// Claims the day's sign-in, the seven-day reward, the level rewards and the offline experience,
// each on its tab when the hall offers it; then closes the hall and hands back.
void SignIn(Script& s);

}  // namespace qelvo
