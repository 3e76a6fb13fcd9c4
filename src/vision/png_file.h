// Frames written as picture files through stb_image_write: the PNG the watchdog keeps as evidence
// of a stuck screen, and the 24-bit bitmaps of templates cut from screenshots.
#pragma once

#include <string>

#include "vision/frame.h"

namespace qelvo::vision {

// The PNG bytes of `frame`; empty for a frame without pixels.
std::string EncodePng(const Frame& frame);

// The 24-bit Windows bitmap of `frame` (a template as the plugin reads it); empty for a frame
// without pixels.
std::string EncodeBmp24(const Frame& frame);
// Writes `frame` to `path` (UTF-8), whole or not at all. False when nothing could be written.
bool WritePng(const Frame& frame, const std::string& path);

}  // namespace qelvo::vision
