// Our dictionary file: one glyph a line, GBK text on disk,
//   WORD <tab> WIDTH <tab> HEIGHT <tab> BITS
// BITS are the glyph's WIDTH x HEIGHT bits row by row, first bit highest, as hexadecimal digits
// (the last digit padded with 0 bits). Lines that are empty or start with "#" are skipped. A word
// may have several lines (several looks); the searches try them in file order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vision/color_spec.h"
#include "vision/frame.h"
#include "vision/search.h"

namespace qelvo::vision {

inline constexpr int kMaxGlyphSide = 256;

struct DictionaryText {
  std::vector<Glyph> glyphs;
  std::vector<std::string> faults;  // "line N: why", one per line that was skipped
};

// Reads the file's bytes (GBK). Broken lines are skipped and named in `faults`.
DictionaryText ParseDictionary(std::string_view gbk);
// One line (UTF-8, without the line end) of a glyph.
std::string FormatGlyph(const Glyph& g);

// The glyph of the pixels of `crop` (frame pixels, not client points) that match `wanted`, trimmed
// to the box of those pixels; none when no pixel matches.
std::optional<Glyph> GlyphFromCrop(const Frame& f, int x, int y, int w, int h,
                                   const ColorSpec& wanted, std::string word);

}  // namespace qelvo::vision
