#include "script/events/timed_events.h"

namespace qelvo {

void CheckTimedEvents(Script&) {
  // The announcements and the event schedule are not looked at yet.
}

}  // namespace qelvo
