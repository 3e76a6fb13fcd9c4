#include "script/bosses/field.h"

namespace qelvo {

// Not played yet: both return at once.
void HuntFieldBosses(Script&) {}
void KillFieldBoss(Script&, std::string_view) {}

}  // namespace qelvo
