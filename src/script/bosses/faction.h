// The faction bosses of 飞羽帮: the trip to one boss by its name, taken when its announcement
// shows.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// Travels to the boss named `boss` and fights it.
void HuntFactionBoss(Script& s, std::string_view boss);

}  // namespace qelvo
