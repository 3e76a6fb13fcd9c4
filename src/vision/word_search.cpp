// The word searches, FindStrFast and Ocr: the frame binarised by the words' colours one bit a
// pixel, glyphs tested against it 64 places at once (every bit agreeing) or place by place
// (counting the bits off).
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "vision/positions.h"
#include "vision/scan.h"
#include "vision/scratch_pool.h"
#include "vision/search.h"

namespace qelvo::vision {
namespace {

// The mask window covering every glyph position of the region; false when there is none.
bool WindowFor(const Frame& f, SearchRegion r, int max_w, int max_h, Positions& win) {
  Positions p = PositionsFor(f, r, 1, 1);
  if (p.empty()) return false;
  win = p;
  win.x1 = std::min(p.x1 + max_w - 1, f.width - 1);
  win.y1 = std::min(p.y1 + max_h - 1, f.height - 1);
  return true;
}

// The pixels of a window of the frame in the words' colours, one bit a pixel (1 = the colour).
// Rows are made when a search first reaches them, so a search that stops early reads no further.
class BitMask {
 public:
  void Reset(const Frame& f, const Positions& win, const ColorSpec& wanted) {
    frame_ = &f;
    wanted_ = &wanted;
    x0_ = win.x0;
    y0_ = win.y0;
    width_ = win.x1 - win.x0 + 1;
    height_ = win.y1 - win.y0 + 1;
    stride_ = (width_ + 63) / 64 + 1;  // a word of 0 past each row, for reads across its end
    words_.resize(size_t(stride_) * size_t(height_));
    any_.resize(size_t(height_));
    made_ = 0;
  }
  // Makes every row up to frame row y.
  void MakeUpTo(int y) {
    const int last = std::min(y - y0_, height_ - 1);
    for (; made_ <= last; ++made_) {
      uint64_t* out = words_.data() + size_t(made_) * size_t(stride_);
      any_[size_t(made_)] = MarkBits(frame_->Row(y0_ + made_) + x0_, width_, wanted_->ranges.data(),
                                     static_cast<int>(wanted_->ranges.size()), out);
      out[stride_ - 1] = 0;
    }
  }
  int x0() const { return x0_; }
  int stride() const { return stride_; }
  const uint64_t* Row(int y) const { return words_.data() + size_t(y - y0_) * size_t(stride_); }
  bool Any(int y) const { return any_[size_t(y - y0_)] != 0; }

  // 64 bits of a row from window column `col` on: bit k is column col + k.
  static uint64_t Bits(const uint64_t* row, int col) {
    const uint64_t* w = row + (col >> 6);
    const int s = col & 63;
    return (w[0] >> s) | ((w[1] << 1) << (63 - s));
  }

 private:
  const Frame* frame_ = nullptr;
  const ColorSpec* wanted_ = nullptr;
  int x0_ = 0, y0_ = 0, width_ = 0, height_ = 0, stride_ = 0, made_ = 0;
  std::vector<uint64_t> words_;
  std::vector<uint8_t> any_;
};

// One bit of a glyph to test against the mask, placed for the mask's row length: the words from
// the glyph's top row to its row, its column, and all ones for a clear bit (0 for a set one).
struct Probe {
  int words, dx;
  uint64_t flip;
};

// A glyph of a search: where its corner may lie, how many bits may be off, its rows as 64-bit
// words, and (when none may be off) its bits in the order they are tested.
struct GlyphTry {
  const Glyph* g;
  Positions p;
  int allowed;
  int ink_row;  // a row with a set bit, or -1
  size_t rows_at, probes_at, probes_end;
};

// What the searches keep between calls, so a search allocates nothing once these have grown.
struct Scratch {
  BitMask mask;
  std::vector<GlyphTry> glyphs;
  std::vector<uint64_t> rows;
  std::vector<Probe> probes, set, clear;
};

int RowWords(const Glyph& g) {
  return (g.width + 63) / 64;
}

bool BitOf(const Glyph& g, int x, int y) {
  const size_t i = size_t(y) * size_t(g.width) + size_t(x);
  return i < g.bits.size() && g.bits[i] != 0;
}

// Adds `g` to the glyphs of the search, with its probes when it is to be tested 64 places at once.
void AddGlyph(Scratch& s, const Glyph* g, Positions p, int allowed, bool probes) {
  const int stride = s.mask.stride();
  GlyphTry t{g, p, allowed, -1, s.rows.size(), s.probes.size(), s.probes.size()};
  const int words = RowWords(*g);
  for (int y = 0; y < g->height; ++y)
    for (int k = 0; k < words; ++k) {
      uint64_t word = 0;
      for (int b = 0; b < 64 && 64 * k + b < g->width; ++b)
        if (BitOf(*g, 64 * k + b, y)) word |= uint64_t{1} << b;
      if (word != 0 && t.ink_row < 0) t.ink_row = y;
      s.rows.push_back(word);
    }
  if (probes) {
    // Set and clear bits in turn, the first set bit first: an empty stretch of screen fails on a
    // set bit, a stretch all in the colour on a clear one.
    s.set.clear();
    s.clear.clear();
    for (int y = 0; y < g->height; ++y)
      for (int x = 0; x < g->width; ++x)
        (BitOf(*g, x, y) ? s.set : s.clear).push_back({y * stride, x, BitOf(*g, x, y) ? 0 : ~0ull});
    for (size_t i = 0; i < s.set.size() || i < s.clear.size(); ++i) {
      if (i < s.set.size()) s.probes.push_back(s.set[i]);
      if (i < s.clear.size()) s.probes.push_back(s.clear[i]);
    }
  }
  t.probes_end = s.probes.size();
  s.glyphs.push_back(t);
}

// The first x in [x0, x1] where `t` matches with every bit agreeing, 64 places at once; -1.
int FirstExactInRow(const Scratch& s, const GlyphTry& t, int y, int x0, int x1) {
  const BitMask& m = s.mask;
  if (t.ink_row >= 0 && !m.Any(y + t.ink_row)) return -1;
  const uint64_t* top = m.Row(y);
  const Probe* first = s.probes.data() + t.probes_at;
  const Probe* end = s.probes.data() + t.probes_end;
  for (int x = x0; x <= x1; x += 64) {
    const int n = x1 - x + 1;
    uint64_t places = n >= 64 ? ~0ull : (uint64_t{1} << n) - 1;
    const int col = x - m.x0();
    for (const Probe* p = first; p != end && places != 0; ++p)
      places &= BitMask::Bits(top + p->words, col + p->dx) ^ p->flip;
    if (places != 0) return x + std::countr_zero(places);
  }
  return -1;
}

// Whether `t` matches at x, y with at most its allowed bits off.
bool GlyphAt(const Scratch& s, const GlyphTry& t, int x, int y) {
  const Glyph& g = *t.g;
  const int words = RowWords(g);
  const uint64_t* bits = s.rows.data() + t.rows_at;
  const int col = x - s.mask.x0();
  int off = 0;
  for (int gy = 0; gy < g.height; ++gy) {
    const uint64_t* row = s.mask.Row(y + gy);
    for (int k = 0; k < words; ++k) {
      const int left = g.width - 64 * k;
      const uint64_t keep = left >= 64 ? ~0ull : (uint64_t{1} << left) - 1;
      const uint64_t differ = (BitMask::Bits(row, col + 64 * k) ^ *bits++) & keep;
      if (differ == 0) continue;
      off += std::popcount(differ);
      if (off > t.allowed) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<const Glyph*> GlyphsOf(const std::vector<Glyph>& dictionary,
                                   const std::vector<std::string>& words) {
  std::vector<const Glyph*> out;
  for (const std::string& w : words)
    for (const Glyph& g : dictionary)
      if (g.word == w) out.push_back(&g);
  return out;
}

std::optional<Spot> FindStr(const Frame& f, SearchRegion r, const std::vector<const Glyph*>& glyphs,
                            const ColorSpec& wanted, float similarity) {
  int max_w = 0, max_h = 0;
  for (const Glyph* g : glyphs) {
    max_w = std::max(max_w, g->width);
    max_h = std::max(max_h, g->height);
  }
  Positions win;
  if (glyphs.empty() || wanted.ranges.empty() || !WindowFor(f, r, max_w, max_h, win))
    return std::nullopt;
  ScratchPool<Scratch>::Lease lease = ScratchPool<Scratch>::Take();
  Scratch& s = *lease;
  s.mask.Reset(f, win, wanted);
  s.glyphs.clear();
  s.rows.clear();
  s.probes.clear();
  int y_last = -1;
  for (const Glyph* g : glyphs) {
    Positions p = PositionsFor(f, r, g->width, g->height);
    const int n = g->width * g->height;
    if (p.empty() || n == 0) continue;
    const int allowed = n - NeededPixels(similarity, n);
    AddGlyph(s, g, p, allowed, allowed == 0);
    y_last = std::max(y_last, p.y1);
  }
  for (int y = win.y0; y <= y_last; ++y) {
    s.mask.MakeUpTo(y + max_h - 1);
    int best = -1;
    for (const GlyphTry& t : s.glyphs) {
      if (y < t.p.y0 || y > t.p.y1) continue;
      const int x1 = best < 0 ? t.p.x1 : std::min(t.p.x1, best - 1);
      if (t.allowed == 0) {
        const int x = FirstExactInRow(s, t, y, t.p.x0, x1);
        if (x >= 0) best = x;
        continue;
      }
      for (int x = t.p.x0; x <= x1; ++x)
        if (GlyphAt(s, t, x, y)) {
          best = x;
          break;
        }
    }
    if (best >= 0) return ToClient(f, best, y);
  }
  return std::nullopt;
}

std::vector<OcrHit> Ocr(const Frame& f, SearchRegion r, const std::vector<Glyph>& dictionary,
                        const ColorSpec& wanted, float similarity) {
  std::vector<const Glyph*> order;
  int max_w = 0, max_h = 0;
  for (const Glyph& g : dictionary) {
    if (g.width * g.height == 0) continue;
    order.push_back(&g);
    max_w = std::max(max_w, g.width);
    max_h = std::max(max_h, g.height);
  }
  std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) {
    return a->width * a->height > b->width * b->height;
  });
  std::vector<OcrHit> hits;
  Positions win;
  if (order.empty() || wanted.ranges.empty() || !WindowFor(f, r, max_w, max_h, win)) return hits;
  ScratchPool<Scratch>::Lease lease = ScratchPool<Scratch>::Take();
  Scratch& s = *lease;
  s.mask.Reset(f, win, wanted);
  s.mask.MakeUpTo(win.y1);
  s.glyphs.clear();
  s.rows.clear();
  s.probes.clear();
  for (const Glyph* g : order) {
    const int n = g->width * g->height;
    AddGlyph(s, g, PositionsFor(f, r, g->width, g->height), n - NeededPixels(similarity, n), false);
  }
  auto overlaps = [&](int x, int y, const Glyph& g) {
    for (const OcrHit& h : hits) {
      const int hx = h.x - f.origin_x, hy = h.y - f.origin_y;
      if (x < hx + h.glyph->width && hx < x + g.width && y < hy + h.glyph->height &&
          hy < y + g.height)
        return true;
    }
    return false;
  };
  for (int y = win.y0; y <= win.y1; ++y) {
    for (int x = win.x0; x <= win.x1; ++x) {
      for (const GlyphTry& t : s.glyphs) {
        const Positions& p = t.p;
        if (x < p.x0 || x > p.x1 || y < p.y0 || y > p.y1) continue;
        if (!GlyphAt(s, t, x, y) || overlaps(x, y, *t.g)) continue;
        const Spot spot = ToClient(f, x, y);
        hits.push_back({spot.x, spot.y, t.g});
        break;
      }
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [](const OcrHit& a, const OcrHit& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  return hits;
}

std::string OcrText(const std::vector<OcrHit>& hits) {
  std::string out;
  for (const OcrHit& h : hits) out += h.glyph->word;
  return out;
}

}  // namespace qelvo::vision
