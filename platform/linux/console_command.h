// qelvo-pilot console --run-dir DIR [--port N] [--scenario FILE]
#pragma once

namespace qelvo {

// The console over the run directory DIR, on 127.0.0.1 (port N, or any free port), until SIGINT
// or SIGTERM. Prints the address to open, with its token, on standard output; new instances are
// headless `qelvo-pilot instance` processes (playing FILE's simulated game when given).
int ConsoleCommand(int argc, char** argv);

}  // namespace qelvo
