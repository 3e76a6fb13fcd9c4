#include "script/farming/main_quest.h"

namespace qelvo {

void RunMainQuest(Script&) {
  // The main quest is not played yet.
}

}  // namespace qelvo
