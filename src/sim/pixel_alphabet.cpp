#include "sim/pixel_alphabet.h"

#include <cstdint>

namespace qelvo::sim {
namespace {

constexpr int kCells = kCellWidth * kCellHeight;
// Matches at other offsets must be at least this many pixels off: similarity 0.9 forgives one,
// a drawn thing of similarity below 1 has one more.
constexpr int kMinOff = 3;

uint64_t Hash(const std::string& s, uint64_t salt) {
  uint64_t h = 1469598103934665603ull ^ salt;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Cell values: 0 is background, anything else a colour (pictures) or the word's ink (glyphs).
using Cell = std::vector<int>;

// Pixels off when `a` is laid at (dx, dy) over `b` drawn alone on background.
int Off(const Cell& a, const Cell& b, int dx, int dy) {
  int off = 0;
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < kCellWidth; ++x) {
      const int bx = x + dx, by = y + dy;
      const int under =
          bx >= 0 && bx < kCellWidth && by >= 0 && by < kCellHeight ? b[by * kCellWidth + bx] : 0;
      off += a[y * kCellWidth + x] != under;
    }
  return off;
}

bool FarFromAll(const Cell& c, const std::vector<Cell>& others) {
  for (int dy = -(kCellHeight - 1); dy < kCellHeight; ++dy)
    for (int dx = -(kCellWidth - 1); dx < kCellWidth; ++dx) {
      if ((dx || dy) && (Off(c, c, dx, dy) < kMinOff || Off(c, Cell(kCells, 0), 0, 0) < kMinOff))
        return false;
      for (const Cell& o : others)
        if (Off(c, o, dx, dy) < kMinOff || Off(o, c, dx, dy) < kMinOff) return false;
    }
  return true;
}

// A cell for `name` with values 0..kinds-1 (0 allowed only when `with_zero`), far from `others`.
Cell MakeCell(const std::string& name, int kinds, bool with_zero, const std::vector<Cell>& others) {
  for (uint64_t attempt = 0;; ++attempt) {
    uint64_t h = Hash(name, attempt);
    Cell c(kCells);
    for (int& v : c) {
      h = h * 6364136223846793005ull + 1442695040888963407ull;
      const int r = static_cast<int>((h >> 33) % static_cast<uint64_t>(kinds));
      v = with_zero ? r : r + 1;
    }
    if (FarFromAll(c, others) || attempt > 100000) return c;
  }
}

}  // namespace

const vision::Image& PixelAlphabet::Picture(const std::string& name) {
  auto it = pictures_.find(name);
  if (it != pictures_.end()) return it->second;
  std::vector<Cell> others;
  for (const auto& [n, img] : pictures_) {
    Cell c(kCells);
    for (int i = 0; i < kCells; ++i) {
      const uint32_t p = img.pixels[size_t(i)];
      c[i] = 1 + (vision::Red(p) ? 1 : 0) + (vision::Green(p) ? 2 : 0) + (vision::Blue(p) ? 4 : 0);
    }
    others.push_back(c);
  }
  // Eight colours, each channel 0 or 255; a cell holds colour + 1 so 0 stays the background.
  const Cell c = MakeCell(name, 8, false, others);
  vision::Image img(kCellWidth, kCellHeight);
  for (int i = 0; i < kCells; ++i) {
    const int k = c[i] - 1;
    img.pixels[size_t(i)] = vision::Rgb(k & 1 ? 255 : 0, k & 2 ? 255 : 0, k & 4 ? 255 : 0);
  }
  return pictures_.emplace(name, std::move(img)).first->second;
}

const vision::Template* PixelAlphabet::Template(const std::string& name) {
  auto it = templates_.find(name);
  if (it != templates_.end()) return &it->second;
  if (!HasPicture(name)) return nullptr;
  return &templates_.emplace(name, vision::Template(pictures_.at(name))).first->second;
}

const vision::Glyph& PixelAlphabet::Word(const std::string& word) {
  auto it = words_.find(word);
  if (it != words_.end()) return dictionary_[it->second];
  std::vector<Cell> others;
  for (const vision::Glyph& g : dictionary_) others.emplace_back(g.bits.begin(), g.bits.end());
  const Cell c = MakeCell(word, 2, true, others);
  vision::Glyph g;
  g.word = word;
  g.width = kCellWidth;
  g.height = kCellHeight;
  g.bits.assign(c.begin(), c.end());
  words_[word] = dictionary_.size();
  dictionary_.push_back(std::move(g));
  return dictionary_.back();
}

}  // namespace qelvo::sim
