#pragma once

namespace qelvo {

// qelvo-pilot report JOURNAL... [--html FILE]: the summary of run journals on standard output,
// and with --html the same as one self-contained page.
int ReportCommand(int argc, char** argv);

}  // namespace qelvo
