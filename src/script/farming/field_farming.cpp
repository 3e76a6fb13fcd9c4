#include "script/farming/field_farming.h"

namespace qelvo {

void FieldFarming(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
