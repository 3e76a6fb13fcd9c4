// The pictures and words of a simulated scene as pixels: every template name gets a small
// picture and every word a small glyph, made from the name and checked against all the others so
// that no picture or word is ever taken for another, nor for itself a pixel off.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "vision/frame.h"
#include "vision/search.h"

namespace qelvo::sim {

// Every drawn picture and word is this size: small, so things at nearby points rarely touch, and
// of at least ten pixels, so that one pixel off is still found at similarity 0.9.
inline constexpr int kCellWidth = 4;
inline constexpr int kCellHeight = 3;
// The background of the picture layer: every template pixel differs from it by half the range.
inline constexpr uint32_t kPicBackground = 0xFF808080u;

class PixelAlphabet {
 public:
  // The picture of template `name`, made on first use.
  const vision::Image& Picture(const std::string& name);
  // The glyph of `word`, made on first use.
  const vision::Glyph& Word(const std::string& word);
  bool HasPicture(const std::string& name) const { return pictures_.count(name) > 0; }

  // Templates as the engine wants them, and the dictionary of every word made so far.
  const vision::Template* Template(const std::string& name);
  const std::vector<vision::Glyph>& Dictionary() const { return dictionary_; }
  // Every picture made so far, by template name.
  const std::map<std::string, vision::Image>& Pictures() const { return pictures_; }

 private:
  std::map<std::string, vision::Image> pictures_;
  std::map<std::string, vision::Template> templates_;
  std::map<std::string, size_t> words_;  // index into dictionary_
  std::vector<vision::Glyph> dictionary_;
};

}  // namespace qelvo::sim
