// Screenshots for the tools: PNG (and the other formats stb_image reads) or BMP, as our frames.
#pragma once

#include <string>

#include "vision/frame.h"

namespace qelvo {

// False with `error` set when the file cannot be read or is no picture we take.
bool LoadScreenshot(const std::string& path, vision::Image& image, std::string& error);

}  // namespace qelvo
