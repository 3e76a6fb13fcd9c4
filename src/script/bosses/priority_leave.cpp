#include "script/bosses/priority_leave.h"

namespace qelvo {

// Not played yet: each returns at once.
void LeaveTimedEvent(Script&) {}
void LeaveDungeon(Script&) {}
void LeaveBorderMapAndPanels(Script&) {}

}  // namespace qelvo
