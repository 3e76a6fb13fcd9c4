// The template files of the resource directory: Windows bitmaps, 24 or 32 bits a pixel,
// uncompressed (or BI_BITFIELDS with the usual masks), rows bottom-up or top-down. Anything else
// is refused with one message that says why.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "vision/frame.h"

namespace qelvo::vision {

struct Decoded {
  Image image;        // empty when refused
  std::string error;  // why, when refused
  bool ok() const { return error.empty(); }
};

Decoded DecodeBmp(std::span<const uint8_t> bytes);
// A top-down 32-bit bitmap of `image` (alpha kept), for tests and the tools.
std::string EncodeBmp(const Image& image);

}  // namespace qelvo::vision
