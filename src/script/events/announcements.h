// The boss announcements that the game writes in yellow in the chat area at the lower left. Both
// the scheduler and the wait inside an event look for the same bosses, each with its own texts.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// The yellow of the announcements in the chat area.
inline constexpr std::string_view kAnnouncementColor = "ffea01-000000";

// The announcement searches take a match on the area's left or top edge as well.
inline bool AtOrPastOrigin(const FindResult& r) {
  return r.x >= 0 && r.y >= 0;
}

// Who is looking: CheckTimedEvents, or CheckBossesDuringEvent inside an event.
enum class AnnouncementCheck { kScheduler, kInEvent };

// Walks the bosses group by group; each enabled boss whose announcement shows is logged, the
// character leaves where it stands and the boss's entry routine runs. The walk goes on after it.
void HuntAnnouncedBosses(Script& s, AnnouncementCheck check);

}  // namespace qelvo
