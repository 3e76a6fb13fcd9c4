// Finding the browser's rendering window and laying the game page out in it. Every search region
// of the script is a fixed pixel rectangle, so the page must sit at the same place on every start:
// the clean-up script removes the site's bar, the body's top padding and sizes the game's frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ports/ports.h"

namespace qelvo {

// The class of the window in which the browser renders a document.
inline constexpr std::string_view kIeServerClass = "Internet Explorer_Server";

// `hwnd` itself when it is a rendering window, else the first one below it, depth-first in the
// system's order of children; 0 when there is none.
int64_t FindIeServerWindow(WindowTree& tree, int64_t hwnd);

// The four lines of the page clean-up, joined by CR LF, with none after the last.
const std::string& PageCleanupScript();

// Lays the game page out in the browser control `browser`: the clean-up script runs in its
// rendering window, or with window 0 when it has none (then nothing on the page changes).
// The platforms' RunPlatform::CleanUpPage calls this.
void CleanUpPage(WindowTree& tree, PageScriptHost& host, int64_t browser);

}  // namespace qelvo
