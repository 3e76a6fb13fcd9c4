// The searches give what a plain reading of their rules gives, point by point and pixel by pixel,
// on seeded random screens with words and pictures laid on them: rows of every length around the
// 8, 16 and 64 pixel steps of the fast loops, glyphs wider than 64 bits, colour sets of one to
// seventeen alternatives, frames placed away from the client origin, similarities below 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "vision/search.h"

namespace qelvo::vision {
namespace {

// A few colours only, so that pictures and words are found by chance too.
constexpr uint32_t kPalette[] = {0xFF101010u, 0xFFFFFFFFu, 0xFFFDFEFFu, 0xFF996633u, 0xFF808080u};

// Each call takes one number from the seeded generator, so adding, removing or moving a call
// changes every random choice after it and with it the screens the tests see.
uint32_t Pick(std::mt19937& rng) {
  return kPalette[rng() % std::size(kPalette)];
}

bool Inside(int v, int lo, int hi) {
  return lo <= v && v <= hi;
}

// Where a w x h thing may lie with its corner in the region, in frame pixels, by the rule.
bool CornerFits(const Frame& f, SearchRegion r, int x, int y, int w, int h) {
  // The region holds origin-shifted coordinates and bounds the corner alone: the thing may stick
  // out of the region but not out of the frame. With width 9, origin_x 3 and w 5, x may run from 0
  // to 4, which the region sees as 3 to 7.
  return Inside(x + f.origin_x, r.x1, r.x2) && Inside(y + f.origin_y, r.y1, r.y2) &&
         x + w <= f.width && y + h <= f.height;
}

// Counts ink bits on pixels of the colour and clear bits on pixels outside it alike, so a blank
// glyph agrees fully with an area free of the colour. The glyph must lie inside the frame, which
// callers settle with CornerFits first.
int Agreeing(const Frame& f, int x, int y, const Glyph& g, const ColorSpec& c) {
  int agree = 0;
  for (int j = 0; j < g.height; ++j)
    for (int i = 0; i < g.width; ++i)
      agree += (g.bits[size_t(j * g.width + i)] != 0) == c.Matches(f.At(x + i, y + j));
  return agree;
}

// Goes row by row, then column by column, and tries the glyphs in list order at each point. The
// first point with a fit wins, so the list order matters only between glyphs that fit at the same
// corner.
std::optional<Spot> PlainFindStr(const Frame& f, SearchRegion r,
                                 const std::vector<const Glyph*>& glyphs, const ColorSpec& c,
                                 float q) {
  // Without a colour range nothing is found, not even a blank glyph, whose clear bits need no
  // pixel of the colour.
  if (c.ranges.empty()) return std::nullopt;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (const Glyph* g : glyphs) {
        const int n = g->width * g->height;
        if (n == 0 || !CornerFits(f, r, x, y, g->width, g->height)) continue;
        if (Agreeing(f, x, y, *g, c) >= NeededPixels(q, n))
          return Spot{x + f.origin_x, y + f.origin_y};
      }
  return std::nullopt;
}

// Takes glyphs greedily in scan order, larger ones first at each point, and drops whatever
// overlaps a glyph already taken. The result therefore depends on the order of the loops, and the
// reading order is made only afterwards.
std::string PlainOcr(const Frame& f, SearchRegion r, const std::vector<Glyph>& dict,
                     const ColorSpec& c, float q) {
  std::vector<const Glyph*> order;
  for (const Glyph& g : dict) order.push_back(&g);
  // Sorts pointers by falling area and leaves the dictionary as it is; stable, so equal areas keep
  // their dictionary order. The test's areas 6, 20, 4, 210, 1, 4 are tried as 210, 20, 6, 4, 4, 1,
  // with 甲 before 空.
  std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) {
    return a->width * a->height > b->width * b->height;
  });
  struct Hit {
    int x, y;
    const Glyph* g;
  };
  std::vector<Hit> hits;
  if (c.ranges.empty()) return "";
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (const Glyph* g : order) {
        const int n = g->width * g->height;
        if (n == 0 || !CornerFits(f, r, x, y, g->width, g->height)) continue;
        if (Agreeing(f, x, y, *g, c) < NeededPixels(q, n)) continue;
        bool overlap = false;
        // Boxes that only touch do not overlap: a glyph 3 wide at x 0 leaves x 3 free, since 3 < 0
        // + 3 is false. After an overlap the loop goes on, because a smaller glyph at the same
        // corner may still fit.
        for (const Hit& h : hits)
          overlap |= x < h.x + h.g->width && h.x < x + g->width && y < h.y + h.g->height &&
                     h.y < y + g->height;
        if (overlap) continue;
        hits.push_back({x, y, g});
        // One glyph per corner is enough, as another one there would overlap it.
        break;
      }
  // Reads left to right, and top to bottom within a column. No two hits share a corner, so this
  // order is complete.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const Hit& a, const Hit& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::string text;
  for (const Hit& h : hits)
    text += h.g->word + "@" + std::to_string(h.x + f.origin_x) + "," +
            std::to_string(h.y + f.origin_y) + " ";
  return text;
}

std::optional<Spot> PlainFindPic(const Frame& f, SearchRegion r, const std::vector<Image>& pics,
                                 uint32_t delta, float q) {
  // Compares the three low bytes one by one, each against its own byte of delta, and ignores the
  // top byte. FDFEFF and FFFFFF differ by 0, 1 and 2 from the lowest byte up, so they are near
  // under 030303 but not under 000000.
  auto near = [&](uint32_t a, uint32_t b) {
    for (int s = 0; s <= 16; s += 8) {
      const int d = int((a >> s) & 255) - int((b >> s) & 255);
      if (std::abs(d) > int((delta >> s) & 255)) return false;
    }
    return true;
  };
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (const Image& t : pics) {
        if (!CornerFits(f, r, x, y, t.width, t.height)) continue;
        int agree = 0;
        for (int j = 0; j < t.height; ++j)
          for (int i = 0; i < t.width; ++i) agree += near(f.At(x + i, y + j), t.At(i, j));
        if (agree >= NeededPixels(q, t.width * t.height))
          return Spot{x + f.origin_x, y + f.origin_y};
      }
  return std::nullopt;
}

// Must write exactly the format PlainOcr builds, trailing blank included, since the two strings
// are compared whole; a failure then shows words, places and order at once.
std::string Text(const std::vector<OcrHit>& hits) {
  std::string text;
  for (const OcrHit& h : hits)
    text += h.glyph->word + "@" + std::to_string(h.x) + "," + std::to_string(h.y) + " ";
  return text;
}

Glyph RandomGlyph(std::mt19937& rng, std::string word, int w, int h) {
  Glyph g{std::move(word), w, h, {}};
  // About one bit in three is ink, so a small glyph can come out blank by chance.
  for (int i = 0; i < w * h; ++i) g.bits.push_back(rng() % 3 == 0);
  return g;
}

// Lays the glyph on the screen: ink in `ink`, its clear bits in the first palette colour, with
// `off` of its bits turned over.
void Lay(Image& screen, const Glyph& g, int x, int y, uint32_t ink, int off, std::mt19937& rng) {
  // Works on a copy, so the dictionary keeps the glyph as it was and the screen shows the damaged
  // one.
  std::vector<uint8_t> bits = g.bits;
  for (int k = 0; k < off; ++k) bits[rng() % bits.size()] ^= 1;
  for (int j = 0; j < g.height; ++j)
    for (int i = 0; i < g.width; ++i)
      if (x + i < screen.width && y + j < screen.height)
        screen.At(x + i, y + j) = bits[size_t(j * g.width + i)] ? ink : kPalette[0];
}

struct Scene {
  int width, height;
  float density;  // of pixels in a word's colour, the rest the first palette colour
  int origin_x, origin_y;
};

// The 70 pixel wide glyph fits only on the five screens at least that wide. With density 0 the
// last screen is one flat colour until glyphs are laid on it.
constexpr Scene kScenes[] = {
    {1, 1, 0.5f, 0, 0},    {7, 3, 0.3f, 0, 0},     {9, 5, 0.5f, 3, -2},
    {17, 9, 0.2f, 0, 0},   {63, 12, 0.05f, 0, 0},  {64, 10, 0.1f, -64, 7},
    {65, 14, 0.1f, 0, 0},  {129, 20, 0.02f, 5, 5}, {150, 40, 0.01f, 0, 0},
    {200, 30, 0.4f, 0, 0}, {77, 90, 0.9f, -10, 0}, {300, 16, 0.0f, 100, 100},
};

TEST(PlainReadingTest, FindStrAndOcrAgreeWithThePlainRule) {
  std::mt19937 rng(20240611);
  const std::string specs[] = {"ffffff-000000",
                               "ffffff-030303",
                               "ffffff-000000||996633-000000",
                               "ffffff-000000|996633-000000|808080-000000",
                               "996633-000000|000000|000001|000002|000003|000004|000005|000006|"
                               "000007|000008|000009|00000a|00000b|00000c|00000d|00000e|ffffff",
                               "zzz"};
  const float similarities[] = {1.0f, 0.9f, 0.5f};
  for (const Scene& sc : kScenes) {
    Image screen(sc.width, sc.height);
    screen.origin_x = sc.origin_x;
    screen.origin_y = sc.origin_y;
    for (uint32_t& p : screen.pixels)
      p = std::uniform_real_distribution<float>(0, 1)(rng) < sc.density ? Pick(rng) : kPalette[0];
    // 甲 stands for two glyphs of different size, so one word can bring several candidates, and 空
    // has no ink at all. The braces fix the order of the random draws from left to right.
    std::vector<Glyph> dict = {RandomGlyph(rng, "甲", 3, 2), RandomGlyph(rng, "乙", 5, 4),
                               RandomGlyph(rng, "甲", 2, 2), RandomGlyph(rng, "丙", 70, 3),
                               RandomGlyph(rng, "丁", 1, 1), Glyph{"空", 2, 2, {0, 0, 0, 0}}};
    for (const Glyph& g : dict)
      if (rng() % 2)
        Lay(screen, g, int(rng() % unsigned(sc.width)), int(rng() % unsigned(sc.height)),
            kPalette[1], int(rng() % 2), rng);
    const Frame f = screen.View();
    for (int k = 0; k < 6; ++k) {
      // The region may start up to 3 pixels before the frame and may lie partly or wholly outside
      // it, but its second corner never comes before its first. For width 64 and origin -64, x1
      // runs from -67 to -32.
      const int x1 = sc.origin_x - 3 + int(rng() % unsigned(sc.width / 2 + 4));
      const int y1 = sc.origin_y - 3 + int(rng() % unsigned(sc.height / 2 + 4));
      const SearchRegion r{x1, y1, x1 + int(rng() % unsigned(sc.width + 6)),
                           y1 + int(rng() % unsigned(sc.height + 6))};
      const ColorSpec c = ParseColorSpec(specs[rng() % std::size(specs)]);
      for (float q : similarities) {
        SCOPED_TRACE(::testing::Message()
                     << sc.width << "x" << sc.height << " region " << r.x1 << "," << r.y1 << ","
                     << r.x2 << "," << r.y2 << " q " << q << " ranges " << c.ranges.size());
        for (const char* words : {"甲", "乙|丙", "丙", "丁|甲", "空", "甲|乙|丙|丁"}) {
          // Both searches get the same glyph list and the same parsed colours, so this compares
          // the searching and not the lookup of words.
          const auto glyphs = GlyphsOf(dict, SplitList(words));
          EXPECT_EQ(FindStr(f, r, glyphs, c, q), PlainFindStr(f, r, glyphs, c, q)) << words;
        }
        EXPECT_EQ(Text(Ocr(f, r, dict, c, q)), PlainOcr(f, r, dict, c, q));
      }
    }
  }
}

TEST(PlainReadingTest, FindPicAndFindColorAgreeWithThePlainRule) {
  std::mt19937 rng(7);
  for (const Scene& sc : kScenes) {
    Image screen(sc.width, sc.height);
    screen.origin_x = sc.origin_x;
    screen.origin_y = sc.origin_y;
    for (uint32_t& p : screen.pixels) p = Pick(rng);
    std::vector<Image> pics;
    for (int k = 0; k < 3; ++k) {
      Image t(1 + int(rng() % 4), 1 + int(rng() % 3));
      for (uint32_t& p : t.pixels) p = Pick(rng);
      const int x = int(rng() % unsigned(sc.width)), y = int(rng() % unsigned(sc.height));
      // Parts beyond the right or bottom edge are cut off, and a later picture may cover an
      // earlier one, so a picture need not be found whole.
      for (int j = 0; j < t.height && y + j < sc.height; ++j)
        for (int i = 0; i < t.width && x + i < sc.width; ++i) screen.At(x + i, y + j) = t.At(i, j);
      pics.push_back(t);
    }
    // Keeps the order of pics: ts[i] must match pics[i] below, and where several pictures fit at
    // one corner the first in the list decides.
    std::vector<Template> ts(pics.begin(), pics.end());
    const Frame f = screen.View();
    for (int k = 0; k < 8; ++k) {
      const int x1 = sc.origin_x - 2 + int(rng() % unsigned(sc.width / 2 + 3));
      const int y1 = sc.origin_y - 2 + int(rng() % unsigned(sc.height / 2 + 3));
      const SearchRegion r{x1, y1, x1 + int(rng() % unsigned(sc.width + 4)),
                           y1 + int(rng() % unsigned(sc.height + 4))};
      for (uint32_t delta : {0x000000u, 0x030303u, 0x222222u}) {
        for (float q : {1.0f, 0.6f}) {
          for (size_t i = 0; i < ts.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << sc.width << "x" << sc.height << " pic " << i
                                              << " delta " << delta << " q " << q);
            EXPECT_EQ(FindPic(f, r, {&ts[i]}, delta, q), PlainFindPic(f, r, {pics[i]}, delta, q));
          }
          EXPECT_EQ(FindPic(f, r, {&ts[0], &ts[1], &ts[2]}, delta, q),
                    PlainFindPic(f, r, pics, delta, q));
        }
      }
      for (const char* colors : {"ffffff-000000", "fdfeff-000000|996633-010101", "808080-7f7f7f"}) {
        const ColorSpec c = ParseColorSpec(colors);
        std::optional<Spot> plain;
        // Both loops stop once plain is set, which keeps the first match in row order.
        for (int y = 0; y < f.height && !plain; ++y)
          for (int x = 0; x < f.width && !plain; ++x)
            if (CornerFits(f, r, x, y, 1, 1) && c.Matches(f.At(x, y)))
              plain = Spot{x + f.origin_x, y + f.origin_y};
        EXPECT_EQ(FindColor(f, r, c), plain) << colors;
      }
    }
  }
}

}  // namespace
}  // namespace qelvo::vision
