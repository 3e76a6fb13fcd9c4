// The rewards waiting in the activity hall: an icon in the hall's left column for each.
#pragma once

#include "script/script.h"

namespace qelvo {

// Collects the reward icons of the activity hall's left column, confirming each at (cx, cy).
void ClaimRewardIcons(Script& s, int cx, int cy);

}  // namespace qelvo
