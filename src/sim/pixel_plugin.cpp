/*
 * Answers picture, word, colour and OCR searches by drawing the current scene into small images
 * and running the recognition engine on them. Each search first calls BySymbols, which brings
 * Layers up to date with the screen and tells whether the symbolic answer is wanted instead.
 * Otherwise Build draws the layer concerned, and First or Ocr runs the engine over the parts that
 * meet the search rectangle. The layers share one alphabet and one copy of the screen, and a drawn
 * layer is kept until the screen, the similarity or a clashing search colour makes it stale.
 */
#include "sim/pixel_plugin.h"

#include <algorithm>
#include <iostream>
#include <numeric>
#include <optional>

#include "vision/color_spec.h"
#include "vision/search.h"

namespace qelvo::sim {
namespace {

using vision::Image;
using vision::Spot;

// Things further out than this are not drawn (a frame edge would overflow).
constexpr int64_t kFarthest = int64_t{1} << 30;
// The similarities the script passes; a thing's pixels off are chosen against these.
constexpr float kSearchSimilarities[] = {0.9f, 1.0f};

// Edges are 64-bit so that padding and the +1 tests cannot overflow. A picture at x 10 spans 10 to
// 13, so a width is x1 - x0 + 1.
struct Box {
  int64_t x0, y0, x1, y1;  // edges included
};

Box BoxOf(const Thing& t) {
  const int w = t.kind == Thing::Kind::kColor ? 1 : kCellWidth;
  const int h = t.kind == Thing::Kind::kColor ? 1 : kCellHeight;
  return {t.at.x, t.at.y, int64_t{t.at.x} + w - 1, int64_t{t.at.y} + h - 1};
}

// A difference in any of these fields makes Update redraw; the id counts too, because overlap
// lines print it.
bool SameThing(const Thing& a, const Thing& b) {
  return a.kind == b.kind && a.id == b.id && a.value == b.value && a.color == b.color &&
         a.at.x == b.at.x && a.at.y == b.at.y && a.similarity == b.similarity;
}

// How many of `n` pixels to draw wrong so that the script's searches at or below `s` find the
// thing and those above miss it.
int PixelsOff(double s, int n) {
  // With 12 pixels, a thing of 0.9 gets one off: 11 right pixels already fail a search at 1.0. A
  // thing of 0.8 gets two, because 11 right pixels would still satisfy a search at 0.9.
  if (s >= 1.0 - 1e-6) return 0;
  int k = 1;
  for (bool more = true; more && k < n;) {
    more = false;
    // The 1e-6 absorbs float rounding, so a search at the thing's own similarity is not counted as
    // one above it.
    for (float q : kSearchSimilarities)
      if (static_cast<double>(q) > s + 1e-6 && n - k >= vision::NeededPixels(q, n)) more = true;
    if (more) ++k;
  }
  return k;
}

std::string Describe(const Thing& t) {
  std::string kind = t.kind == Thing::Kind::kPic    ? "pic " + t.value
                     : t.kind == Thing::Kind::kText ? "text " + t.value
                                                    : "color " + t.color;
  std::string out = kind + " at " + std::to_string(t.at.x) + "," + std::to_string(t.at.y);
  if (!t.id.empty()) out += " (" + t.id + ")";
  return out;
}

// Backgrounds tried in turn until one matches none of the colours the layer was searched for.
uint32_t BackgroundFor(const std::vector<vision::ColorSpec>& searched) {
  // The sum wraps within 24 bits and alpha stays FF. The cap on tries ends the loop even when the
  // searched colours leave no match-free candidate; the last one is then returned as it is.
  for (uint32_t i = 0;; ++i) {
    const uint32_t c = 0xFF000000u | ((0x2B5F17u + i * 0x3D1A9Bu) & 0xFFFFFFu);
    bool clear = true;
    for (const vision::ColorSpec& s : searched) clear = clear && !s.Matches(c);
    if (clear || i > 100000) return c;
  }
}

// Row first, then column: (50, 3) comes before (2, 4).
bool Before(const Spot& a, const Spot& b) {
  return a.y != b.y ? a.y < b.y : a.x < b.x;
}

}  // namespace

// Must hold before DrawThing is called, which ignores whether the colour parsed. The distance
// limit also keeps padded edges within int when Build turns them into image origins.
bool Drawable(const Thing& t) {
  uint32_t c;
  if (t.at.x < -kFarthest || t.at.x > kFarthest || t.at.y < -kFarthest || t.at.y > kFarthest)
    return false;
  switch (t.kind) {
    case Thing::Kind::kPic:
      return !t.value.empty();
    case Thing::Kind::kText:
      return !t.value.empty() && vision::ParseHex6(t.color, c);
    case Thing::Kind::kColor:
      return vision::ParseHex6(t.color, c);
  }
  return false;
}

void DrawThing(PixelAlphabet& alphabet, Image& img, const Thing& t, uint32_t background) {
  // Screen to image coordinates: in an image whose origin is x 97, a thing at x 100 starts at
  // column 3.
  const int ox = static_cast<int>(t.at.x - img.origin_x),
            oy = static_cast<int>(t.at.y - img.origin_y);
  if (t.kind == Thing::Kind::kColor) {
    uint32_t c = 0;
    vision::ParseHex6(t.color, c);
    img.At(ox, oy) = c;
    return;
  }
  const int n = kCellWidth * kCellHeight;
  int off = PixelsOff(t.similarity, n);
  if (t.kind == Thing::Kind::kPic) {
    const Image& pic = alphabet.Picture(t.value);
    // Pixels are spoiled from the end: with two off, indexes 10 and 11, the right end of the
    // bottom row. Picture channels are 0 or 255, so the grey picture background is a real mismatch
    // at each of them.
    for (int i = 0; i < n; ++i)
      img.At(ox + i % kCellWidth, oy + i / kCellWidth) =
          i >= n - off ? background : pic.pixels[size_t(i)];
    return;
  }
  uint32_t ink = 0;
  vision::ParseHex6(t.color, ink);
  // Works on a copy: the alphabet's own glyph is what the engine matches against and must stay
  // whole.
  std::vector<uint8_t> bits = alphabet.Word(t.value).bits;
  // Ink taken away from the end first; when there is too little, ink added where there is none.
  for (int i = n - 1; i >= 0 && off > 0; --i)
    if (bits[size_t(i)]) bits[size_t(i)] = 0, --off;
  for (int i = n - 1; i >= 0 && off > 0; --i)
    if (!bits[size_t(i)]) bits[size_t(i)] = 1, --off;
  for (int i = 0; i < n; ++i)
    if (bits[size_t(i)]) img.At(ox + i % kCellWidth, oy + i / kCellWidth) = ink;
}

void PrintOverlapToStderr(std::string_view line) {
  std::cerr << line << '\n';
}

struct PixelPlugin::Layers {
  struct Part {
    Image image;
    Box box;
  };
  struct Layer {
    explicit Layer(Thing::Kind k) : kind(k) {}
    Thing::Kind kind;
    std::vector<Part> parts;
    bool built = false;
    // Only the colour layer is built at varying similarities; pictures and words are built at 1.0
    // and carry their similarity as wrong pixels.
    float built_q = 1.0f;
    uint32_t background = 0;
    std::vector<vision::ColorSpec> searched;  // colours searched for on this layer
  };

  PixelAlphabet alphabet;
  std::function<void(std::string_view)> overlap;
  // Kept across screen changes, so a pair that comes back at the same places is not reported
  // twice.
  std::set<std::string> told;
  std::vector<Thing> screen;
  bool touching = false;  // some things on screen now touch
  Layer pics{Thing::Kind::kPic};
  Layer texts{Thing::Kind::kText};
  Layer colors{Thing::Kind::kColor};

  // Order matters: the alphabet makes each new picture or word to differ from those already made,
  // so another order can give other pixels.
  void Learn(const std::vector<Thing>& things) {
    for (const Thing& t : things) {
      if (!Drawable(t)) continue;
      if (t.kind == Thing::Kind::kPic) alphabet.Picture(t.value);
      if (t.kind == Thing::Kind::kText) alphabet.Word(t.value);
    }
  }

  void Update(std::vector<Thing> now) {
    const bool same = now.size() == screen.size() &&
                      std::equal(now.begin(), now.end(), screen.begin(), SameThing);
    // An unchanged screen keeps its drawn layers, which makes repeated searches cheap. After a
    // change, new names are learnt and all three layers are marked stale, but each is redrawn only
    // when a search needs it.
    if (same) return;
    screen = std::move(now);
    Learn(screen);
    pics.built = texts.built = colors.built = false;
    ReportOverlaps();
  }

  void ReportOverlaps() {
    touching = false;
    std::vector<size_t> idx;
    for (size_t i = 0; i < screen.size(); ++i)
      if (Drawable(screen[i])) idx.push_back(i);
    // Sorting indexes by left edge lets the inner loop stop early while `screen` keeps its own
    // order.
    std::sort(idx.begin(), idx.end(),
              [&](size_t a, size_t b) { return screen[a].at.x < screen[b].at.x; });
    for (size_t i = 0; i < idx.size(); ++i) {
      const Box a = BoxOf(screen[idx[i]]);
      for (size_t j = i + 1; j < idx.size(); ++j) {
        const Box b = BoxOf(screen[idx[j]]);
        // Neighbouring pixels count as touching: a picture at x 10 ends at 13, so a thing at 14
        // touches and one at 15 does not. Later things start no further left, so the scan can stop
        // here.
        if (b.x0 > a.x1 + 1) break;
        if (b.y0 > a.y1 + 1 || a.y0 > b.y1 + 1) continue;
        // Names the pair in screen order, so the line does not depend on how the sort placed equal
        // x values.
        const size_t first = std::min(idx[i], idx[j]), second = std::max(idx[i], idx[j]);
        std::string line =
            "overlap " + Describe(screen[first]) + " and " + Describe(screen[second]);
        touching = true;
        if (told.insert(line).second && overlap) overlap(line);
      }
    }
  }

  void Draw(Image& img, const Thing& t, uint32_t background) {
    DrawThing(alphabet, img, t, background);
  }

  // Draws the layer's things in groups: things within a picture's size of each other share a
  // part, so every place a picture or word could lie over a thing is inside one part.
  void Build(Layer& layer, float q) {
    // A colour layer drawn for 0.9 may hold pixels that a search at 1.0 must not see, so another
    // similarity forces a redraw.
    if (layer.built && layer.built_q == q) return;
    layer.parts.clear();
    layer.built = true;
    layer.built_q = q;
    std::vector<size_t> items;
    for (size_t i = 0; i < screen.size(); ++i) {
      const Thing& t = screen[i];
      if (t.kind != layer.kind || !Drawable(t)) continue;
      // A coloured pixel has no pixels to draw wrong: below the search's similarity it is not
      // drawn at all.
      if (t.kind == Thing::Kind::kColor && static_cast<double>(q) > t.similarity + 1e-6) continue;
      items.push_back(i);
    }
    // Pads each thing by a cell less one pixel: a picture at (100, 50) gets the box 97..106 by
    // 48..54.
    std::vector<Box> boxes;
    for (size_t i : items) {
      Box b = BoxOf(screen[i]);
      boxes.push_back({b.x0 - (kCellWidth - 1), b.y0 - (kCellHeight - 1), b.x1 + kCellWidth - 1,
                       b.y1 + kCellHeight - 1});
    }
    std::vector<size_t> group(items.size());
    std::iota(group.begin(), group.end(), 0);
    // Follows links to the group's representative, shortening the path on the way.
    auto root = [&](size_t i) {
      while (group[i] != i) i = group[i] = group[group[i]];
      return i;
    };
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const Box &a = boxes[i], &b = boxes[j];
        // Overlapping boxes merge their groups, and chains merge too: if A meets B and B meets C,
        // all three share a part.
        if (a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1) group[root(j)] = root(i);
      }
    layer.background =
        layer.kind == Thing::Kind::kPic ? kPicBackground : BackgroundFor(layer.searched);
    // Only representatives produce a part, so each group is drawn once.
    for (size_t g = 0; g < items.size(); ++g) {
      if (root(g) != g) continue;
      Box box = boxes[g];
      for (size_t i = 0; i < items.size(); ++i)
        if (root(i) == g) {
          box.x0 = std::min(box.x0, boxes[i].x0);
          box.y0 = std::min(box.y0, boxes[i].y0);
          box.x1 = std::max(box.x1, boxes[i].x1);
          box.y1 = std::max(box.y1, boxes[i].y1);
        }
      Part part{Image(static_cast<int>(box.x1 - box.x0 + 1), static_cast<int>(box.y1 - box.y0 + 1),
                      layer.background),
                box};
      part.image.origin_x = static_cast<int>(box.x0);
      part.image.origin_y = static_cast<int>(box.y0);
      // The merged box may also cover ground of another group; drawing only its own members keeps
      // each thing in exactly one part.
      for (size_t i = 0; i < items.size(); ++i)
        if (root(i) == g) Draw(part.image, screen[items[i]], layer.background);
      layer.parts.push_back(std::move(part));
    }
  }

  // A colour searched for must not be the layer's background; if it is, the layer is drawn again
  // on another.
  void Searching(Layer& layer, const vision::ColorSpec& wanted) {
    // Must run before Build, which picks the background from this list.
    layer.searched.push_back(wanted);
    if (layer.built && wanted.Matches(layer.background)) layer.built = false;
    // Drops the oldest colour, never the one just added. A dropped colour is checked against the
    // background again when it is next searched for.
    if (layer.searched.size() > 64) layer.searched.erase(layer.searched.begin());
  }

  template <typename Search>
  std::optional<Spot> First(Layer& layer, float q, int x1, int y1, int x2, int y2, Search search) {
    Build(layer, q);
    std::optional<Spot> best;
    for (const Part& p : layer.parts) {
      if (p.box.x0 > x2 || p.box.x1 < x1 || p.box.y0 > y2 || p.box.y1 < y1) continue;
      std::optional<Spot> s = search(p.image.View());
      // Parts follow the order of things, not their places, so the spots found are compared to
      // keep the topmost, then leftmost.
      if (s && (!best || Before(*s, *best))) best = s;
    }
    return best;
  }
};

// `screen` and `rules` go to the base class without a move because the body reads them again.
PixelPlugin::PixelPlugin(VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules,
                         Recorder recorder, std::function<void(std::string_view)> overlap)
    : SimPlugin(clock, screen, rules, std::move(recorder)), layers_(std::make_unique<Layers>()) {
  layers_->overlap = std::move(overlap);
  // Every picture and word the scenario can show is made up front, in the scenario's order, so
  // the same scenario always draws the same pixels.
  layers_->Learn(screen);
  for (const Rule& r : rules) layers_->Learn(r.add);
}

// Defined here because destroying the unique_ptr needs the complete Layers type.
PixelPlugin::~PixelPlugin() = default;

// Each search calls this first, as it is also what refreshes the layers. The update runs even when
// symbols are not wanted, so overlaps are still reported.
bool PixelPlugin::BySymbols() {
  layers_->Update(Screen());
  return symbols_when_touching_ && layers_->touching;
}

int PixelPlugin::FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
                         const std::string& delta_color, float similarity, int, int& x, int& y) {
  if (BySymbols())
    return SimPlugin::FindPic(x1, y1, x2, y2, pictures, delta_color, similarity, 0, x, y);
  CountSearch();
  std::vector<const vision::Template*> list;
  // A name with no picture made so far adds a null entry.
  for (const std::string& name : vision::SplitList(pictures))
    list.push_back(layers_->alphabet.Template(name));
  const uint32_t delta = vision::ParseDelta(delta_color);
  // The layer is built at 1.0 whatever the search asks; the engine applies `similarity` to the
  // drawn pixels.
  auto s = layers_->First(layers_->pics, 1.0f, x1, y1, x2, y2, [&](const vision::Frame& f) {
    return vision::FindPic(f, {x1, y1, x2, y2}, list, delta, similarity);
  });
  x = s ? s->x : -1;
  y = s ? s->y : -1;
  return s ? 0 : -1;
}

int PixelPlugin::FindStrFast(int x1, int y1, int x2, int y2, const std::string& text,
                             const std::string& color, float similarity, int& x, int& y) {
  if (BySymbols()) return SimPlugin::FindStrFast(x1, y1, x2, y2, text, color, similarity, x, y);
  CountSearch();
  const vision::ColorSpec wanted = vision::ParseColorSpec(color);
  layers_->Searching(layers_->texts, wanted);
  const std::vector<const vision::Glyph*> glyphs =
      vision::GlyphsOf(layers_->alphabet.Dictionary(), vision::SplitList(text));
  auto s = layers_->First(layers_->texts, 1.0f, x1, y1, x2, y2, [&](const vision::Frame& f) {
    return vision::FindStr(f, {x1, y1, x2, y2}, glyphs, wanted, similarity);
  });
  x = s ? s->x : -1;
  y = s ? s->y : -1;
  return s ? 0 : -1;
}

int PixelPlugin::FindColor(int x1, int y1, int x2, int y2, const std::string& color,
                           float similarity, int, int& x, int& y) {
  if (BySymbols()) return SimPlugin::FindColor(x1, y1, x2, y2, color, similarity, 0, x, y);
  CountSearch();
  const vision::ColorSpec wanted = vision::ParseColorSpec(color);
  layers_->Searching(layers_->colors, wanted);
  // Here the similarity goes to Build, which leaves out pixels below it, since the engine call
  // takes none.
  auto s = layers_->First(layers_->colors, similarity, x1, y1, x2, y2, [&](const vision::Frame& f) {
    return vision::FindColor(f, {x1, y1, x2, y2}, wanted);
  });
  x = s ? s->x : -1;
  y = s ? s->y : -1;
  // Success is 1 and failure 0, unlike the picture and word searches, which return 0 and -1.
  return s ? 1 : 0;
}

std::string PixelPlugin::Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                             float similarity) {
  if (BySymbols()) return SimPlugin::Ocr(x1, y1, x2, y2, color, similarity);
  CountSearch();
  const vision::ColorSpec wanted = vision::ParseColorSpec(color);
  Layers& l = *layers_;
  l.Searching(l.texts, wanted);
  l.Build(l.texts, 1.0f);
  std::vector<vision::OcrHit> hits;
  // Reads each part that meets the rectangle instead of using First, because the text needs every
  // hit.
  for (const Layers::Part& p : l.texts.parts) {
    if (p.box.x0 > x2 || p.box.x1 < x1 || p.box.y0 > y2 || p.box.y1 < y1) continue;
    for (const vision::OcrHit& h :
         vision::Ocr(p.image.View(), {x1, y1, x2, y2}, l.alphabet.Dictionary(), wanted, similarity))
      hits.push_back(h);
  }
  // Orders hits across parts by x before y: a word at (10, 40) precedes one at (30, 5).
  std::stable_sort(hits.begin(), hits.end(), [](const vision::OcrHit& a, const vision::OcrHit& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  return vision::OcrText(hits);
}

}  // namespace qelvo::sim
