#pragma once

namespace qelvo {

// qelvo-pilot resources list | resources check DIR [--dict FILE]
int ResourcesCommand(int argc, char** argv);

}  // namespace qelvo
