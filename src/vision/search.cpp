#include "vision/search.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vision/scan.h"

namespace qelvo::vision {
namespace {

// The frame pixels where the top-left corner of a w x h thing may lie; empty when x0 > x1.
struct Positions {
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

Positions PositionsFor(const Frame& f, SearchRegion r, int w, int h) {
  const int64_t ox = f.origin_x, oy = f.origin_y;
  Positions p;
  p.x0 = static_cast<int>(std::max<int64_t>(int64_t{r.x1} - ox, 0));
  p.y0 = static_cast<int>(std::max<int64_t>(int64_t{r.y1} - oy, 0));
  p.x1 = static_cast<int>(std::min<int64_t>(int64_t{r.x2} - ox, int64_t{f.width} - w));
  p.y1 = static_cast<int>(std::min<int64_t>(int64_t{r.y2} - oy, int64_t{f.height} - h));
  if (w <= 0 || h <= 0) p = {};
  return p;
}

Spot ToClient(const Frame& f, int x, int y) {
  return {x + f.origin_x, y + f.origin_y};
}

bool Near(uint32_t a, uint32_t b, uint32_t delta) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
    if (std::abs(d) > static_cast<int>((delta >> shift) & 255)) return false;
  }
  return true;
}

// The first x in [x0, x1] of row y where `t` matches with at most `allowed` pixels off; -1.
int FirstPicInRow(const Frame& f, int y, int x0, int x1, const Template& t, uint32_t delta,
                  int allowed) {
  const std::vector<Template::Px>& pts = t.points();
  if (allowed == 0) {
    // Every pixel must agree: look for the first one with the row scan, then check the rest.
    const Template::Px& a = pts[0];
    const Template::Px& b = pts.size() > 1 ? pts[1] : pts[0];
    const ColorRange ra = RangeAround(a.color, delta), rb = RangeAround(b.color, delta);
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

// The pixels of a window of the frame that match the colours, as bytes (1 = the word's colour).
struct Mask {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  std::vector<uint8_t> bits;
  uint8_t At(int x, int y) const { return bits[size_t(y - y0) * width + (x - x0)]; }
};

Mask MaskOf(const Frame& f, int x0, int y0, int x1, int y1, const ColorSpec& wanted) {
  Mask m;
  m.x0 = x0;
  m.y0 = y0;
  m.width = std::max(0, x1 - x0 + 1);
  m.height = std::max(0, y1 - y0 + 1);
  m.bits.assign(size_t(m.width) * m.height, 0);
  for (int y = 0; y < m.height; ++y) {
    const uint32_t* row = f.Row(y0 + y) + x0;
    uint8_t* out = m.bits.data() + size_t(y) * m.width;
    for (const ColorRange& r : wanted.ranges) MarkInRange(row, m.width, r, out);
  }
  return m;
}

bool GlyphAt(const Mask& m, int x, int y, const Glyph& g, int allowed) {
  int off = 0;
  for (int gy = 0; gy < g.height; ++gy) {
    const uint8_t* row = m.bits.data() + size_t(y + gy - m.y0) * m.width + (x - m.x0);
    const uint8_t* bits = g.bits.data() + size_t(gy) * g.width;
    for (int gx = 0; gx < g.width; ++gx)
      if (row[gx] != bits[gx] && ++off > allowed) return false;
  }
  return true;
}

// The mask window covering every glyph position of the region; false when there is none.
bool WindowFor(const Frame& f, SearchRegion r, int max_w, int max_h, Positions& win) {
  Positions p = PositionsFor(f, r, 1, 1);
  if (p.empty()) return false;
  win = p;
  win.x1 = std::min(p.x1 + max_w - 1, f.width - 1);
  win.y1 = std::min(p.y1 + max_h - 1, f.height - 1);
  return true;
}

int FirstSetBit(const Glyph& g) {
  for (size_t i = 0; i < g.bits.size(); ++i)
    if (g.bits[i]) return static_cast<int>(i);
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
  struct Try {
    const Template* t;
    Positions p;
    int allowed;
  };
  std::vector<Try> tries;
  int y_first = INT32_MAX, y_last = -1;
  for (const Template* t : list) {
    if (!t || t->counted() == 0) continue;
    Positions p = PositionsFor(f, r, t->width(), t->height());
    if (p.empty()) continue;
    tries.push_back({t, p, t->counted() - NeededPixels(similarity, t->counted())});
    y_first = std::min(y_first, p.y0);
    y_last = std::max(y_last, p.y1);
  }
  for (int y = y_first; y <= y_last; ++y) {
    int best = -1;
    for (const Try& t : tries) {
      if (y < t.p.y0 || y > t.p.y1) continue;
      const int x1 = best < 0 ? t.p.x1 : std::min(t.p.x1, best - 1);
      const int x = FirstPicInRow(f, y, t.p.x0, x1, *t.t, delta, t.allowed);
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
  const Mask m = MaskOf(f, win.x0, win.y0, win.x1, win.y1, wanted);
  struct Try {
    const Glyph* g;
    Positions p;
    int allowed, ax, ay;
  };
  std::vector<Try> tries;
  for (const Glyph* g : glyphs) {
    Positions p = PositionsFor(f, r, g->width, g->height);
    const int n = g->width * g->height;
    if (p.empty() || n == 0) continue;
    const int first = FirstSetBit(*g);
    tries.push_back({g, p, n - NeededPixels(similarity, n), first < 0 ? -1 : first % g->width,
                     first < 0 ? -1 : first / g->width});
  }
  for (int y = win.y0; y <= win.y1; ++y) {
    int best = -1;
    for (const Try& t : tries) {
      if (y < t.p.y0 || y > t.p.y1) continue;
      const int x1 = best < 0 ? t.p.x1 : std::min(t.p.x1, best - 1);
      for (int x = t.p.x0; x <= x1; ++x) {
        // Every bit must agree: skip to where the first set bit lands on the colour.
        if (t.allowed == 0 && t.ax >= 0) {
          const uint8_t* row = m.bits.data() + size_t(y + t.ay - m.y0) * m.width;
          const void* hit = std::memchr(row + (x + t.ax - m.x0), 1, size_t(x1 - x + 1));
          if (!hit) break;
          x = static_cast<int>(static_cast<const uint8_t*>(hit) - row) + m.x0 - t.ax;
        }
        if (GlyphAt(m, x, y, *t.g, t.allowed)) {
          best = x;
          break;
        }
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
  const Mask m = MaskOf(f, win.x0, win.y0, win.x1, win.y1, wanted);
  std::vector<Positions> spans;
  for (const Glyph* g : order) spans.push_back(PositionsFor(f, r, g->width, g->height));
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
      for (size_t i = 0; i < order.size(); ++i) {
        const Glyph& g = *order[i];
        const Positions& p = spans[i];
        if (x < p.x0 || x > p.x1 || y < p.y0 || y > p.y1) continue;
        const int n = g.width * g.height;
        if (!GlyphAt(m, x, y, g, n - NeededPixels(similarity, n)) || overlaps(x, y, g)) continue;
        const Spot s = ToClient(f, x, y);
        hits.push_back({s.x, s.y, &g});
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

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> out;
  while (true) {
    const size_t bar = list.find('|');
    std::string_view e = list.substr(0, bar);
    while (!e.empty() && (e.front() == ' ' || e.front() == '\t')) e.remove_prefix(1);
    while (!e.empty() && (e.back() == ' ' || e.back() == '\t')) e.remove_suffix(1);
    if (!e.empty()) out.emplace_back(e);
    if (bar == std::string_view::npos) return out;
    list.remove_prefix(bar + 1);
  }
}

}  // namespace qelvo::vision
