#include "script/tasks/sign_in.h"

namespace qelvo {

void SignIn(Script&) {
  // Not played yet: the task is left as the game shows it.
}

}  // namespace qelvo
