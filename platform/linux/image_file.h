// Screenshots for the tools: PNG (and the other formats stb_image reads) or BMP, as our frames.
#pragma once

#include <string>

#include "core/file_read.h"
#include "vision/frame.h"

namespace qelvo {

// The tools' one line for a file the reader refused: "PATH: not a regular file".
std::string ReadFailure(const std::string& path, const FileRead& file, uint64_t limit);

// False with `error` set when the file cannot be read or is no picture we take.
bool LoadScreenshot(const std::string& path, vision::Image& image, std::string& error);

}  // namespace qelvo
