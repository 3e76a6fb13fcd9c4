/*
 * Converts glyphs between dictionary lines and bit arrays, and makes new ones from frame pixels.
 * ParseDictionary takes the text line by line and hands each candidate to ParseLine, whose
 * returned reason decides between `glyphs` and `faults`. In memory a glyph has one byte per bit,
 * row by row, and its word in UTF-8. FormatGlyph packs those bits into hexadecimal digits again.
 */
#include "vision/dictionary.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"

namespace qelvo::vision {
namespace {

bool ParseSide(std::string_view s, int& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole field must be consumed, so "12x" fails, and the range is looked at only after a
  // successful conversion.
  return ec == std::errc() && end == s.data() + s.size() && v >= 1 && v <= kMaxGlyphSide;
}

int HexDigit(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

// Empty when the line is a glyph; else why not.
std::string ParseLine(std::string_view line, Glyph& g) {
  std::vector<std::string_view> f;
  while (true) {
    const size_t tab = line.find('\t');
    f.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  // Splitting the raw GBK bytes is sound because the second byte of a GBK character is never a
  // tab.
  if (f.size() != 4) return "expected word, width, height and bits separated by tabs";
  if (f[0].empty()) return "empty word";
  if (!ParseSide(f[1], g.width) || !ParseSide(f[2], g.height))
    return "width and height must be 1 to 256";
  const size_t n = size_t(g.width) * g.height;
  // Rounded up to whole digits: 5 x 3 is 15 bits, so 4 digits.
  if (f[3].size() != (n + 3) / 4) return "bits do not fit width x height";
  g.bits.assign(n, 0);
  for (size_t i = 0; i < f[3].size(); ++i) {
    const int d = HexDigit(f[3][i]);
    if (d < 0) return "bits are not hexadecimal";
    for (int k = 0; k < 4; ++k) {
      const size_t bit = i * 4 + size_t(k);
      // The first bit is the digit's highest. Padding past `n` is ignored, whatever its value: for
      // 15 bits, the lowest bit of the fourth digit.
      if (bit < n) g.bits[bit] = static_cast<uint8_t>((d >> (3 - k)) & 1);
    }
  }
  g.word = GbkToUtf8(f[0]);
  return {};
}

}  // namespace

DictionaryText ParseDictionary(std::string_view text) {
  DictionaryText out;
  int number = 0;
  while (!text.empty()) {
    // Counts skipped lines too, so a fault gives the line's true place in the file.
    ++number;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    Glyph g;
    std::string why = ParseLine(line, g);
    if (why.empty())
      out.glyphs.push_back(std::move(g));
    else
      out.faults.push_back("line " + std::to_string(number) + ": " + why);
  }
  return out;
}

std::string FormatGlyph(const Glyph& g) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string bits;
  for (size_t i = 0; i < g.bits.size(); i += 4) {
    int d = 0;
    // Missing bits count as 0: 101101 becomes 1011 and 0100, written "b4".
    for (size_t k = 0; k < 4; ++k) d = d * 2 + (i + k < g.bits.size() ? g.bits[i + k] : 0);
    bits.push_back(kHex[d]);
  }
  // The word goes out in UTF-8 while ParseLine expects GBK, so the line needs converting before it
  // joins a dictionary file.
  return g.word + "\t" + std::to_string(g.width) + "\t" + std::to_string(g.height) + "\t" + bits;
}

std::optional<Glyph> GlyphFromCrop(const Frame& f, int x, int y, int w, int h,
                                   const ColorSpec& wanted, std::string word) {
  // The crop is clipped to the frame, with both ends inclusive: x = -3 and w = 10 leave columns 0
  // to 6.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(f.width, x + w) - 1, y1 = std::min(f.height, y + h) - 1;
  int bx0 = INT32_MAX, by0 = INT32_MAX, bx1 = -1, by1 = -1;
  for (int yy = y0; yy <= y1; ++yy)
    for (int xx = x0; xx <= x1; ++xx)
      if (wanted.Matches(f.At(xx, yy))) {
        bx0 = std::min(bx0, xx);
        by0 = std::min(by0, yy);
        bx1 = std::max(bx1, xx);
        by1 = std::max(by1, yy);
      }
  // `bx1` is still -1 when no pixel matched. A box of more than 256 pixels a side also gives no
  // glyph, since ParseSide would refuse it.
  if (bx1 < 0 || bx1 - bx0 >= kMaxGlyphSide || by1 - by0 >= kMaxGlyphSide) return std::nullopt;
  Glyph g;
  g.word = std::move(word);
  g.width = bx1 - bx0 + 1;
  g.height = by1 - by0 + 1;
  // A second pass is needed because the box is known only after every pixel of the crop has been
  // tested.
  for (int yy = by0; yy <= by1; ++yy)
    for (int xx = bx0; xx <= bx1; ++xx) g.bits.push_back(wanted.Matches(f.At(xx, yy)) ? 1 : 0);
  return g;
}

}  // namespace qelvo::vision
