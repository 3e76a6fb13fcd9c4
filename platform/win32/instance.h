// One instance of the program on Windows: the core's window model, run control and start-up,
// wired to the real window, browsers, COM plugin, registry and WinINet.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace qelvo {

// Runs the instance whose run directory is `run_dir` until its window is closed or destroyed by
// the controller; returns the program's exit code.
int RunInstance(HINSTANCE instance, const std::filesystem::path& run_dir);

}  // namespace qelvo
