// Steps shared by the handlers of the timed events while they stand inside an event.
#pragma once

#include <string_view>

#include "script/script.h"

namespace qelvo {

// Looks at the bosses from inside an event when the player asked for it.
void EventBossCheck(Script& s);
// Revives inside an event, logging `line`.
void EventRevive(Script& s, std::string_view line = "死亡复活处理");
// Switches the event's auto-fight on through its panel.
void ClickEventAutoFarm(Script& s);

}  // namespace qelvo
