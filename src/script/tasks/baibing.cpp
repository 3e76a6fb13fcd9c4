#include "script/tasks/baibing.h"

namespace qelvo {

void RunBaibing(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
