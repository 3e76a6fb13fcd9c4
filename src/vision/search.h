// The four searches over a frame. Every search finds a thing only where its top-left corner lies
// inside the region x1,y1,x2,y2 (client points, edges included) and the whole thing lies inside
// the frame; of several matches the first in reading order wins (smallest y, then smallest x), and
// at one point the earlier picture or word of the list. Similarity q asks that at least
// ceil(q * n) of the n pixels that count agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vision/color_spec.h"
#include "vision/frame.h"

namespace qelvo::vision {

struct Spot {
  int x = 0, y = 0;
  bool operator==(const Spot&) const = default;
};

struct SearchRegion {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// How many of `n` pixels must agree at similarity `q` (clamped to 0..1).
int NeededPixels(float q, int n);

// A template bitmap, ready to match. Transparent pixels (alpha 0 in a picture that has an alpha
// channel) do not count.
class Template {
 public:
  explicit Template(Image image);
  const Image& image() const { return image_; }
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  int counted() const { return static_cast<int>(points_.size()); }

  struct Px {
    int dx, dy;
    uint32_t color;
  };
  // The counted pixels; the first is where a search looks first.
  const std::vector<Px>& points() const { return points_; }

 private:
  Image image_;
  std::vector<Px> points_;
};

std::optional<Spot> FindPic(const Frame& f, SearchRegion r,
                            const std::vector<const Template*>& list, uint32_t delta,
                            float similarity);

std::optional<Spot> FindColor(const Frame& f, SearchRegion r, const ColorSpec& wanted);

// A word's shape: bits row by row, 1 where the word's colour is.
struct Glyph {
  std::string word;  // UTF-8
  int width = 0, height = 0;
  std::vector<uint8_t> bits;
  bool operator==(const Glyph&) const = default;
};

// The words of `words` in order, each with every glyph the dictionary has for it.
std::vector<const Glyph*> GlyphsOf(const std::vector<Glyph>& dictionary,
                                   const std::vector<std::string>& words);

// The frame's pixels are 1 where they match `wanted`, 0 elsewhere; a glyph matches where enough of
// its bits (both kinds count) agree.
std::optional<Spot> FindStr(const Frame& f, SearchRegion r, const std::vector<const Glyph*>& glyphs,
                            const ColorSpec& wanted, float similarity);

struct OcrHit {
  int x = 0, y = 0;
  const Glyph* glyph = nullptr;
};
// Every glyph of the dictionary read in the region: taken in reading order, the larger glyph
// first at one point, none overlapping one taken before; then left to right (x, then y).
std::vector<OcrHit> Ocr(const Frame& f, SearchRegion r, const std::vector<Glyph>& dictionary,
                        const ColorSpec& wanted, float similarity);
std::string OcrText(const std::vector<OcrHit>& hits);

// Calls `each` with every entry of a list "a|b| c" in order: blanks around entries dropped, empty
// entries left out.
template <class Each>
void ForEachEntry(std::string_view list, Each&& each) {
  while (true) {
    const size_t bar = list.find('|');
    std::string_view e = list.substr(0, bar);
    while (!e.empty() && (e.front() == ' ' || e.front() == '\t')) e.remove_prefix(1);
    while (!e.empty() && (e.back() == ' ' || e.back() == '\t')) e.remove_suffix(1);
    if (!e.empty()) each(e);
    if (bar == std::string_view::npos) return;
    list.remove_prefix(bar + 1);
  }
}

// "a|b| c" as {"a", "b", "c"}.
std::vector<std::string> SplitList(std::string_view list);

}  // namespace qelvo::vision
