// Where a thing's corner may lie in a frame for a search region, and the way back to client
// points: shared by the searches.
#pragma once

#include <algorithm>
#include <cstdint>

#include "vision/frame.h"
#include "vision/search.h"

namespace qelvo::vision {

// The frame pixels where the top-left corner of a w x h thing may lie; empty when x0 > x1.
struct Positions {
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  bool empty() const { return x0 > x1 || y0 > y1; }
};

inline Positions PositionsFor(const Frame& f, SearchRegion r, int w, int h) {
  const int64_t ox = f.origin_x, oy = f.origin_y;
  Positions p;
  p.x0 = static_cast<int>(std::max<int64_t>(int64_t{r.x1} - ox, 0));
  p.y0 = static_cast<int>(std::max<int64_t>(int64_t{r.y1} - oy, 0));
  p.x1 = static_cast<int>(std::min<int64_t>(int64_t{r.x2} - ox, int64_t{f.width} - w));
  p.y1 = static_cast<int>(std::min<int64_t>(int64_t{r.y2} - oy, int64_t{f.height} - h));
  if (w <= 0 || h <= 0) p = {};
  return p;
}

inline Spot ToClient(const Frame& f, int x, int y) {
  return {x + f.origin_x, y + f.origin_y};
}

}  // namespace qelvo::vision
