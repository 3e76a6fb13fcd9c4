// The character's map coordinates at the top right of the screen, read as text: a caller that
// has sent the character walking waits here until it stands still.
#pragma once

#include <string>

#include "script/script.h"

namespace qelvo {

// The coordinates as the screen shows them; empty when they cannot be read. They are only ever
// compared as a whole.
std::string ReadPosition(Script& s);

// Reads the position twice, 2.5 s apart, until the readings agree or one is empty; looks at the
// timed events before each pair.
void WaitWhileMoving(Script& s);

// The same with readings 1.5 s apart and no look at the timed events.
void WaitUntilStill(Script& s);

}  // namespace qelvo
