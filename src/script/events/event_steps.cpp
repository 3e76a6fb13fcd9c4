#include "script/events/event_steps.h"

namespace qelvo {

// Not played yet.
void EventBossCheck(Script&) {}
void EventRevive(Script&, std::string_view) {}
void ClickEventAutoFarm(Script&) {}

}  // namespace qelvo
