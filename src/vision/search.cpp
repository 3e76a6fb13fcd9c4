// FindPic and FindColor, the numbers of pixels a similarity asks for, and the lists of the
// searches.
#include "vision/search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "vision/positions.h"
#include "vision/scan.h"
#include "vision/scratch_pool.h"

namespace qelvo::vision {
namespace {

bool Near(uint32_t a, uint32_t b, uint32_t delta) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    if (std::abs(d) > static_cast<int>((delta >> shift) & 255)) return false;
  }
  return true;
}

// A template of a search: where its corner may lie, how many pixels may be off and, when none may,
// the colour ranges of the two pixels looked at first.
struct PicTry {
  const Template* t;
  Positions p;
  int allowed;
  ColorRange ra, rb;
  // The pixels looked at: the template's, or those left after the ones no pixel of the searched
  // area is near (off at every position, so taken from `allowed` already).
  const std::vector<Template::Px>* pts;
};

// Which colours the searched area has, 4 bits a channel: a pixel near a template pixel lies in
// the box of cells around that pixel's colour, so a colour whose box is empty is near no pixel.
class ColorCells {
 public:
  void Mark(const Frame& f, int x0, int y0, int x1, int y1) {
    seen_.fill(0);
    for (int y = y0; y <= y1; ++y) {
      const uint32_t* row = f.Row(y);
#pragma GCC unroll 4
      for (int x = x0; x <= x1; ++x) {
        // The high nibbles of blue, green and red side by side.
        const uint32_t n = (row[x] >> 4) & 0x0F0F0Fu;
        const uint32_t m = n | (n >> 4);
        seen_[(m & 0xFF) | ((m >> 4) & 0xF00)] = 1;
      }
    }
  }
  // Whether some marked colour may be within `delta` of `c`.
  bool MayHave(uint32_t c, uint32_t delta) const {
    int lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
      const int shift = 16 - 8 * i;
      const int v = static_cast<int>((c >> shift) & 255),
                d = static_cast<int>((delta >> shift) & 255);
      lo[i] = std::max(0, v - d) >> 4;
      hi[i] = std::min(255, v + d) >> 4;
    }
    for (int r = lo[0]; r <= hi[0]; ++r)
      for (int g = lo[1]; g <= hi[1]; ++g)
        for (int b = lo[2]; b <= hi[2]; ++b)
          if (seen_[(r << 8) | (g << 4) | b]) return true;
    return false;
  }

 private:
  std::array<uint8_t, 4096> seen_{};
};

// What a picture search keeps between calls.
struct PicScratch {
  std::vector<PicTry> tries;
  std::vector<std::vector<Template::Px>> left;
  ColorCells cells;
};

// The first x in [x0, x1] of row y where `t` matches with at most `allowed` pixels off; -1.
int FirstPicInRow(const Frame& f, int y, int x0, int x1, const PicTry& pt, uint32_t delta) {
  const std::vector<Template::Px>& pts = *pt.pts;
  const int allowed = pt.allowed;
  if (allowed == 0) {
    // Every pixel must agree: look for the first one with the row scan, then check the rest.
    const Template::Px& a = pts[0];
    const Template::Px& b = pts.size() > 1 ? pts[1] : pts[0];
    const ColorRange &ra = pt.ra, &rb = pt.rb;
    const uint32_t* row_a = f.Row(y + a.dy) + a.dx;
    const uint32_t* row_b = f.Row(y + b.dy) + b.dx;
    int x = x0;
    while (x <= x1) {
      const int i = FirstInBoth(row_a + x, row_b + x, x1 - x + 1, ra, rb);
      if (i < 0) return -1;
      x += i;
      bool ok = true;
      for (size_t k = 2; k < pts.size() && ok; ++k)
        ok = Near(f.At(x + pts[k].dx, y + pts[k].dy), pts[k].color, delta);
      if (ok) return x;
      ++x;
    }
    return -1;
  }
  for (int x = x0; x <= x1; ++x) {
    int off = 0;
    for (const Template::Px& p : pts) {
      if (!Near(f.At(x + p.dx, y + p.dy), p.color, delta) && ++off > allowed) break;
    }
    if (off <= allowed) return x;
  }
  return -1;
}

}  // namespace

int NeededPixels(float q, int n) {
  const double qq = std::clamp(static_cast<double>(q), 0.0, 1.0);
  const int need = static_cast<int>(std::ceil(qq * n - 1e-4));
  return std::clamp(need, 0, n);
}

Template::Template(Image image) : image_(std::move(image)) {
  bool has_alpha = false;
  for (uint32_t p : image_.pixels) has_alpha |= (p >> 24) != 0;
  for (int y = 0; y < image_.height; ++y)
    for (int x = 0; x < image_.width; ++x) {
      const uint32_t p = image_.At(x, y);
      if (has_alpha && (p >> 24) == 0) continue;
      points_.push_back({x, y, p | 0xFF000000u});
    }
  // Look first where the picture differs most from its first pixel: a border or backdrop colour
  // shared with the screen would let through many false starts.
  if (points_.size() > 1) {
    auto far = [&](const Px& p) {
      const uint32_t a = points_[0].color, b = p.color;
      return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) +
             std::abs(Blue(a) - Blue(b));
    };
    auto best = std::max_element(points_.begin(), points_.end(),
                                 [&](const Px& a, const Px& b) { return far(a) < far(b); });
    std::iter_swap(points_.begin(), best);
    // The second pixel looked at first is the one most unlike the first of them.
    auto far2 = [&](const Px& p) {
      const uint32_t a = points_[0].color, b = p.color;
      return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) +
             std::abs(Blue(a) - Blue(b));
    };
    auto second = std::max_element(points_.begin() + 1, points_.end(),
                                   [&](const Px& a, const Px& b) { return far2(a) < far2(b); });
    std::iter_swap(points_.begin() + 1, second);
  }
}

std::optional<Spot> FindPic(const Frame& f, SearchRegion r,
                            const std::vector<const Template*>& list, uint32_t delta,
                            float similarity) {
  // Kept between calls, so a search allocates nothing once it has grown.
  ScratchPool<PicScratch>::Lease scratch = ScratchPool<PicScratch>::Take();
  std::vector<PicTry>& tries = scratch->tries;
  std::vector<std::vector<Template::Px>>& left = scratch->left;
  ColorCells& cells = scratch->cells;
  tries.clear();
  int y_first = INT32_MAX, y_last = -1;
  // The pixels any position reads.
  int ax0 = INT32_MAX, ay0 = INT32_MAX, ax1 = -1, ay1 = -1;
  for (const Template* t : list) {
    if (!t || t->counted() == 0) continue;
    Positions p = PositionsFor(f, r, t->width(), t->height());
    if (p.empty()) continue;
    tries.push_back(
        {t, p, t->counted() - NeededPixels(similarity, t->counted()), {}, {}, &t->points()});
    y_first = std::min(y_first, p.y0);
    y_last = std::max(y_last, p.y1);
    ax0 = std::min(ax0, p.x0);
    ay0 = std::min(ay0, p.y0);
    ax1 = std::max(ax1, p.x1 + t->width() - 1);
    ay1 = std::max(ay1, p.y1 + t->height() - 1);
  }
  // Below similarity 1 a position may have some pixels off, and looking at each position costs as
  // many pixels as may be off. A template pixel that no pixel of the area is near is off at every
  // position: counted once here, it leaves fewer to allow, often none (then the fast scan of
  // similarity 1 runs on the rest) or fewer than none (then no position matches).
  bool marked = false;
  if (left.size() < tries.size()) left.resize(tries.size());
  for (size_t i = 0; i < tries.size(); ++i) {
    PicTry& t = tries[i];
    if (t.allowed > 0) {
      if (!marked) {
        cells.Mark(f, ax0, ay0, ax1, ay1);
        marked = true;
      }
      std::vector<Template::Px>& rest = left[i];
      rest.clear();
      int off = 0;
      for (const Template::Px& px : t.t->points()) {
        if (cells.MayHave(px.color, delta))
          rest.push_back(px);
        else
          ++off;
      }
      if (t.allowed < off) {
        t.p.y0 = 1;
        t.p.y1 = 0;  // no row: no position has few enough off
        continue;
      }
      // With every pixel off and that allowed, every position matches: the template as it is.
      if (!rest.empty()) {
        t.allowed -= off;
        t.pts = &rest;
      }
    }
    const std::vector<Template::Px>& pts = *t.pts;
    t.ra = RangeAround(pts[0].color, delta);
    t.rb = RangeAround(pts[pts.size() > 1 ? 1 : 0].color, delta);
  }
  for (int y = y_first; y <= y_last; ++y) {
    int best = -1;
    for (const PicTry& t : tries) {
      if (y < t.p.y0 || y > t.p.y1) continue;
      const int x1 = best < 0 ? t.p.x1 : std::min(t.p.x1, best - 1);
      const int x = FirstPicInRow(f, y, t.p.x0, x1, t, delta);
      if (x >= 0) best = x;
    }
    if (best >= 0) return ToClient(f, best, y);
  }
  return std::nullopt;
}

std::optional<Spot> FindColor(const Frame& f, SearchRegion r, const ColorSpec& wanted) {
  const Positions p = PositionsFor(f, r, 1, 1);
  if (p.empty()) return std::nullopt;
  for (int y = p.y0; y <= p.y1; ++y) {
    const uint32_t* row = f.Row(y) + p.x0;
    int best = -1;
    for (const ColorRange& range : wanted.ranges) {
      const int n = best < 0 ? p.x1 - p.x0 + 1 : best;
      const int i = FirstInRange(row, n, range);
      if (i >= 0) best = i;
    }
    if (best >= 0) return ToClient(f, p.x0 + best, y);
  }
  return std::nullopt;
}

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> out;
  ForEachEntry(list, [&](std::string_view e) { out.emplace_back(e); });
  return out;
}

}  // namespace qelvo::vision
