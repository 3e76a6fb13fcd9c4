/*
 * Turns the text of colour arguments into numeric bounds that pixels can be tested against.
 * ParseColorSpec cuts the text at each "|", reads colour and tolerance with ParseHex6, and stores
 * the bounds that RangeAround computes. Bad input raises no error: the alternative is left out, or
 * the delta becomes 0.
 */
#include "vision/color_spec.h"

#include <algorithm>

namespace qelvo::vision {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// `rgb` is written only on success, so a caller's preset value survives a failure.
bool ParseHex6(std::string_view s, uint32_t& rgb) {
  if (s.size() != 6) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  rgb = 0xFF000000u | v;
  return true;
}

ColorRange RangeAround(uint32_t color, uint32_t tolerance) {
  uint32_t lo = 0, hi = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = static_cast<int>((color >> shift) & 255);
    const int t = static_cast<int>((tolerance >> shift) & 255);
    // Clamping keeps a channel from borrowing from its neighbour: 0x10 with tolerance 0x20 gives
    // 0x00..0x30.
    lo |= static_cast<uint32_t>(std::max(0, c - t)) << shift;
    hi |= static_cast<uint32_t>(std::min(255, c + t)) << shift;
  }
  return {lo, hi};
}

ColorSpec ParseColorSpec(std::string_view wanted) {
  ColorSpec out;
  ParseColorSpec(wanted, out);
  return out;
}

void ParseColorSpec(std::string_view wanted, ColorSpec& out) {
  out.ranges.clear();
  std::string_view rest = wanted;
  while (true) {
    const size_t bar = rest.find('|');
    const std::string_view alt = Trim(rest.substr(0, bar));
    if (!alt.empty()) {
      uint32_t color = 0, tol = 0;
      const size_t dash = alt.find('-');
      // Without a dash `tol` stays 0. Blanks next to the dash are not trimmed, so "ff0000 -101010"
      // is dropped for its seven-character colour.
      if (ParseHex6(alt.substr(0, dash), color) &&
          (dash == std::string_view::npos || ParseHex6(alt.substr(dash + 1), tol)))
        out.ranges.push_back(RangeAround(color, tol));
    }
    // Must come before the next step: `npos + 1` wraps to 0, which would remove nothing and loop
    // forever.
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
}

uint32_t ParseDelta(std::string_view delta) {
  uint32_t v = 0;
  return ParseHex6(Trim(delta), v) ? v & 0xFFFFFFu : 0;
}

}  // namespace qelvo::vision
