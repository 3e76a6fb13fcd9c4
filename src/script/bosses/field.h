// The field bosses (野外首领), which spawn at fixed hours in the open maps.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// Looks for the field bosses that can be killed now and hunts them.
void HuntFieldBosses(Script& s);

// Goes straight to the field boss named `boss` and kills it.
void KillFieldBoss(Script& s, std::string_view boss);

}  // namespace qelvo
