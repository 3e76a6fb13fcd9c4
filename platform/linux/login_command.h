// qelvo-pilot login --run-dir DIR --instance NAME [--ca-file FILE]
#pragma once

namespace qelvo {

// Signs in as the instance would at start-up and prints each request, its status and the game
// page it would open. Exit status 0 signed in, 1 the platform did not confirm the sign-in,
// 2 bad arguments or settings.
int LoginCommand(int argc, char** argv);

}  // namespace qelvo
