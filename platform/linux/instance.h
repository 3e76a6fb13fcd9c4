// qelvo-pilot instance --run-dir DIR [--scenario FILE]
#pragma once

namespace qelvo {

// One headless instance in DIR, as the controller starts it: the start-up, the command-file poll
// twice a second and runs against the simulated game of FILE. The log goes to standard output,
// the window's changes to standard error. Ends with status 0 on the controller's destruction
// command, 2 on bad arguments.
int InstanceCommand(int argc, char** argv);

}  // namespace qelvo
