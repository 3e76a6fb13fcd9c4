// A frame written as a PNG file (8-bit RGB, no interlace): the picture the watchdog keeps as
// evidence of a stuck screen.
#pragma once

#include <string>

#include "vision/frame.h"

namespace qelvo::vision {

// The PNG bytes of `frame`; empty for a frame without pixels.
std::string EncodePng(const Frame& frame);

// Writes `frame` to `path` (UTF-8), whole or not at all. False when nothing could be written.
bool WritePng(const Frame& frame, const std::string& path);

}  // namespace qelvo::vision
