// The colour arguments of the searches. A ColorSpec is "rrggbb-tttttt" alternatives joined by "|":
// a pixel matches when every channel lies within the tolerance of one alternative. Blanks around
// an alternative are ignored; an empty or malformed alternative matches nothing; a colour without
// "-tttttt" wants that colour exactly. A delta colour ("222222") is a tolerance alone.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vision/frame.h"

namespace qelvo::vision {

// The pixels within one alternative: each channel between lo and hi, both included. The alpha
// byte of lo is 0 and of hi 255, so it never decides.
struct ColorRange {
  uint32_t lo = 0, hi = 0;
  bool Contains(uint32_t p) const {
    return ((p >> 16) & 255) - ((lo >> 16) & 255) <= ((hi >> 16) & 255) - ((lo >> 16) & 255) &&
           ((p >> 8) & 255) - ((lo >> 8) & 255) <= ((hi >> 8) & 255) - ((lo >> 8) & 255) &&
           (p & 255) - (lo & 255) <= (hi & 255) - (lo & 255);
  }
};

// `color` within `tolerance` per channel, clamped to 0..255.
ColorRange RangeAround(uint32_t color, uint32_t tolerance);

struct ColorSpec {
  std::vector<ColorRange> ranges;
  bool Matches(uint32_t p) const {
    for (const ColorRange& r : ranges)
      if (r.Contains(p)) return true;
    return false;
  }
};

// Six hex digits to 0xFFrrggbb; false when `s` is anything else.
bool ParseHex6(std::string_view s, uint32_t& rgb);
ColorSpec ParseColorSpec(std::string_view wanted);
// The same into `out`, whose room is kept from one search to the next.
void ParseColorSpec(std::string_view wanted, ColorSpec& out);
// A delta colour; a malformed one is no tolerance (0).
uint32_t ParseDelta(std::string_view delta);

}  // namespace qelvo::vision
