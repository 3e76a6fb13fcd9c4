// The recognition engine's rules on small hand-made frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/scratch_dir.h"
#include "core/text.h"
#include "vision/bmp.h"
#include "vision/dictionary.h"
#include "vision/resources.h"
#include "vision/search.h"

namespace qelvo::vision {
namespace {

// Each channel of the background is 32, far from the three colours below, so an untouched pixel
// does not pass for one of them in the exact searches.
constexpr uint32_t kBack = 0xFF202020u;
const uint32_t kRed = Rgb(200, 10, 10), kBlue = Rgb(10, 10, 200), kWhite = Rgb(255, 255, 255);

Image Board(int w = 40, int h = 30) {
  return Image(w, h, kBack);
}

// `a` lies on the falling diagonal and `b` on the other, so swapping the arguments gives a picture
// that differs in all four pixels while using the same colours.
Image TwoByTwo(uint32_t a, uint32_t b) {
  Image t(2, 2);
  t.pixels = {a, b, b, a};
  return t;
}

// Copies without clipping: the picture must fit on the board at (x, y), or the writes go out of
// range.
void Put(Image& board, const Image& pic, int x, int y) {
  for (int j = 0; j < pic.height; ++j)
    for (int i = 0; i < pic.width; ++i) board.At(x + i, y + j) = pic.At(i, j);
}

// Searches by value for the tests. The pointers are taken only after `ts` has stopped growing,
// since a reallocation would leave earlier ones dangling. `delta` holds one tolerance byte per
// channel, red highest, and the defaults ask for an exact match.
std::optional<Spot> Pic(const Image& board, SearchRegion r, const std::vector<Image>& pics,
                        uint32_t delta = 0, float q = 1.0f) {
  std::vector<Template> ts;
  for (const Image& p : pics) ts.emplace_back(p);
  std::vector<const Template*> list;
  for (const Template& t : ts) list.push_back(&t);
  return FindPic(board.View(), r, list, delta, q);
}

TEST(EngineTest, FindPicCornerInsideTheRegionFirstInReadingOrder) {
  Image board = Board();
  const Image a = TwoByTwo(kRed, kBlue), b = TwoByTwo(kBlue, kRed);
  Put(board, a, 30, 5);
  Put(board, b, 10, 5);
  Put(board, a, 5, 20);
  // Reading order: row 5 before row 20; in row 5 the left one, whichever picture it is.
  EXPECT_EQ(Pic(board, {0, 0, 39, 29}, {a, b}), (Spot{10, 5}));
  // The copy of `b` at (10,5) has its colours the other way round, so with `a` alone the first
  // match in row 5 is the one at x = 30.
  EXPECT_EQ(Pic(board, {0, 0, 39, 29}, {a}), (Spot{30, 5}));
  // The corner decides: a region of one point finds it, one a pixel off does not, and the
  // picture may reach past the region's right and bottom edges.
  EXPECT_EQ(Pic(board, {30, 5, 30, 5}, {a}), (Spot{30, 5}));
  // Starting at x = 31 drops the picture at (30,5), though its right column is still inside the
  // region; the other copy's corner, x = 5, is outside too.
  EXPECT_EQ(Pic(board, {31, 5, 39, 29}, {a}), std::nullopt);
  // Ending at x = 29 shuts out the corner at (30,5), which leaves the later copy in row 20.
  EXPECT_EQ(Pic(board, {0, 0, 29, 29}, {a}), (Spot{5, 20}));
  // A picture that would leave the frame is never found.
  EXPECT_EQ(Pic(board, {39, 29, 39, 29}, {Image(1, 1, kBack)}), (Spot{39, 29}));
  // The colours would match here, but two pixels from x = 39 need a column 40, and the last one is
  // 39. The single pixel above just fits.
  EXPECT_EQ(Pic(board, {39, 29, 39, 29}, {TwoByTwo(kBack, kBack)}), std::nullopt);
  // An upside-down region finds nothing.
  EXPECT_EQ(Pic(board, {20, 20, 0, 0}, {a}), std::nullopt);
}

TEST(EngineTest, FindPicDeltaPerChannelSimilarityAndTransparency) {
  // One spoiled pixel serves the whole test: first the tolerance has to cover it, then the
  // similarity has to allow for it, and last a transparent pixel hides it.
  Image board = Board();
  Image pic = TwoByTwo(kRed, kBlue);
  Put(board, pic, 4, 4);
  board.At(5, 4) = Rgb(10, 10, 200 - 0x22);  // one pixel darker in blue only
  // The blue channel is 166 where the picture has 200, a difference of 34 = 0x22. The bound is
  // inclusive, so 0x22 passes and 0x21 is one short.
  EXPECT_EQ(Pic(board, {0, 0, 39, 29}, {pic}, 0x222222), (Spot{4, 4}));
  EXPECT_EQ(Pic(board, {0, 0, 39, 29}, {pic}, 0x212121), std::nullopt);
  // A tolerance in red does not help blue: the channels are compared separately, not as a sum.
  EXPECT_EQ(Pic(board, {0, 0, 39, 29}, {pic}, 0x220000), std::nullopt);
  // Three of four pixels agree: found from similarity 0.75 down.
  EXPECT_EQ(Pic(board, {0, 0, 39, 29}, {pic}, 0, 0.75f), (Spot{4, 4}));
  // 0.76 of four pixels is 3.04, which rounds up to four, and three agree.
  EXPECT_EQ(Pic(board, {0, 0, 39, 29}, {pic}, 0, 0.76f), std::nullopt);
  // A transparent pixel (alpha 0 in a picture with alpha) does not count.
  Image holed = pic;
  // Makes the whole picture opaque first, so that the zero alpha set next singles out one pixel.
  for (uint32_t& p : holed.pixels) p |= 0xFF000000u;
  // The hole covers the spoiled pixel, and its colour occurs nowhere on the board: counting it
  // would fail the exact search below.
  holed.At(1, 0) = 0x00123456u;
  EXPECT_EQ(Pic(board, {0, 0, 39, 29}, {holed}), (Spot{4, 4}));
  // The count is rounded up: 0.9 of 12 is 10.8, so 11 pixels must agree.
  EXPECT_EQ(NeededPixels(0.9f, 10), 9);
  EXPECT_EQ(NeededPixels(0.9f, 12), 11);
  EXPECT_EQ(NeededPixels(1.0f, 12), 12);
}

// The plain scan: every position in reading order, every picture of the list in turn, every
// counted pixel compared. The engine's shortcuts must find what this finds.
std::optional<Spot> PlainFindPic(const Frame& f, SearchRegion r,
                                 const std::vector<const Template*>& list, uint32_t delta,
                                 float q) {
  // Compares blue, green and red in turn, each within its own byte of `delta`, bound included. The
  // loop stops at shift 16, so alpha plays no part.
  auto near = [&](uint32_t a, uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
      if (std::abs(d) > static_cast<int>((delta >> shift) & 255)) return false;
    }
    return true;
  };
  // The region is in client points, so the origin is subtracted to get frame positions. The start
  // is clamped to 0; the far end is not, because the fit check inside skips positions where the
  // picture would leave the frame.
  for (int y = std::max(r.y1 - f.origin_y, 0); y <= r.y2 - f.origin_y; ++y)
    for (int x = std::max(r.x1 - f.origin_x, 0); x <= r.x2 - f.origin_x; ++x)
      for (const Template* t : list) {
        // A picture with no counted pixels has nothing to compare, so it is passed over instead of
        // agreeing trivially.
        if (t->counted() == 0 || x > f.width - t->width() || y > f.height - t->height()) continue;
        int agree = 0;
        for (const Template::Px& p : t->points()) agree += near(f.At(x + p.dx, y + p.dy), p.color);
        if (agree >= NeededPixels(q, t->counted())) return Spot{x + f.origin_x, y + f.origin_y};
      }
  return std::nullopt;
}

TEST(EngineTest, FindPicBelowSimilarityOneFindsWhatThePlainScanFinds) {
  // The seed is fixed, so a failing round comes back when the same build runs again.
  std::mt19937 rng(20270102);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  // Frames of a few colours with noise, so that cut pictures match near where they were cut.
  auto frame = [&](int w, int h) {
    Image img(w, h);
    const uint32_t palette[] = {Rgb(40, 60, 50), Rgb(200, 30, 30), Rgb(30, 30, 200),
                                Rgb(240, 240, 240), Rgb(90, 160, 90)};
    // The same noise of 0 to 11 goes on all three channels, so two pixels of one palette colour
    // differ by at most 11. Delta 0x101010 covers that fully and 0x080808 only in part. The
    // brightest value is 240 + 11 = 251, so no channel overflows.
    for (uint32_t& p : img.pixels) {
      const uint32_t c = palette[pick(5)];
      const int n = pick(12);
      p = Rgb(Red(c) + n, Green(c) + n, Blue(c) + n);
    }
    return img;
  };
  // The picture must be no larger than `from`. The start is drawn from 0 to the width minus `w`,
  // and likewise for the height, so the cut stays inside.
  auto cut = [&](const Image& from, int w, int h) {
    Image t(w, h);
    const int x0 = pick(from.width - w + 1), y0 = pick(from.height - h + 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t.At(x, y) = from.At(x0 + x, y0 + y);
    return t;
  };
  struct Case {
    const char* what;
    int spoil;          // pixels of a cut picture set to another colour
    bool absent_color;  // one of them a colour the frame does not have
    bool random;        // a picture of random colours instead of a cut one
    bool holes;         // some pixels transparent
  };
  const Case cases[] = {
      {"cut, untouched", 0, false, false, false},
      {"cut, a few pixels off", 3, false, false, false},
      {"cut, many pixels off", 12, false, false, false},
      {"cut, off with a colour the frame lacks", 4, true, false, false},
      {"random colours", 0, false, true, false},
      {"cut, transparent pixels and some off", 3, false, false, true},
  };
  const float similarities[] = {1.0f, 0.95f, 0.9f, 0.8f, 0.6f, 0.3f, 0.0f};
  const uint32_t deltas[] = {0, 0x080808, 0x101010, 0x302010};
  // Six cases, six rounds, two regions, seven similarities and four deltas make 2016 comparisons,
  // and these counters sort them by what the plain scan says.
  int found = 0, missed = 0;
  for (const Case& c : cases)
    for (int round = 0; round < 6; ++round) {
      const Image board = frame(60 + pick(40), 40 + pick(30));
      std::vector<Template> ts;
      // Even rounds search for one picture, odd rounds for a list of two.
      for (int k = 0; k < 1 + round % 2; ++k) {
        Image pic =
            c.random ? Image(3 + pick(6), 3 + pick(5)) : cut(board, 3 + pick(6), 3 + pick(5));
        if (c.random)
          for (uint32_t& p : pic.pixels) p = Rgb(pick(256), pick(256), pick(256));
        // Positions are drawn with repetition, so `spoil` is the most pixels that change, not an
        // exact number.
        for (int s = 0; s < c.spoil; ++s) {
          // No frame pixel comes near this magenta, even at delta 0x302010: that would take green
          // of at most 32 with blue of at least 239, and the palette's only blues that high come
          // with green of 240 or more.
          const uint32_t other =
              c.absent_color && s == 0 ? Rgb(255, 0, 255) : Rgb(pick(256), pick(256), pick(256));
          pic.pixels[static_cast<size_t>(pick(static_cast<int>(pic.pixels.size())))] = other;
        }
        if (c.holes)
          for (int s = 0; s < 4; ++s)
            pic.pixels[static_cast<size_t>(pick(static_cast<int>(pic.pixels.size())))] = 0;
        ts.emplace_back(std::move(pic));
      }
      std::vector<const Template*> list;
      for (const Template& t : ts) list.push_back(&t);
      // The second region starts inside the frame but can end outside it: x2 goes up to 69, while
      // the narrowest frame ends at 59.
      const SearchRegion regions[] = {{0, 0, board.width - 1, board.height - 1},
                                      {pick(20), pick(15), 30 + pick(40), 20 + pick(30)}};
      for (const SearchRegion& r : regions)
        for (float q : similarities)
          for (uint32_t delta : deltas) {
            const std::optional<Spot> want = PlainFindPic(board.View(), r, list, delta, q);
            (want ? found : missed)++;
            EXPECT_EQ(FindPic(board.View(), r, list, delta, q), want)
                << c.what << ", round " << round << ", similarity " << q << ", delta " << std::hex
                << delta;
          }
    }
  // The table holds both outcomes.
  EXPECT_GT(found, 100);
  // Without these floors the comparison could pass on a table where both searches nearly always
  // gave the same trivial answer.
  EXPECT_GT(missed, 100);
}

TEST(EngineTest, FindColorAlternativesBlanksAndEmptyOnes) {
  Image board = Board();
  board.At(7, 3) = kWhite;
  board.At(2, 3) = Rgb(0x99, 0x66, 0x33);
  board.At(1, 9) = Rgb(0xfd, 0xfd, 0xfd);
  const Frame f = board.View();
  EXPECT_EQ(FindColor(f, {0, 0, 39, 29}, ParseColorSpec("ffffff-000000")), (Spot{7, 3}));
  // A blank before the colour is ignored.
  EXPECT_EQ(FindColor(f, {0, 0, 39, 29}, ParseColorSpec(" ffffff-000000")), (Spot{7, 3}));
  // The empty alternative between the two bars is skipped, and the brown pixel wins because it
  // lies left of the white one in row 3.
  EXPECT_EQ(FindColor(f, {0, 0, 39, 29}, ParseColorSpec("ffffff-000000||996633-000000")),
            (Spot{2, 3}));
  // fd is two below ff, so tolerance 02 accepts the pixel at (1,9), but this region starts at x =
  // 3. The next two lines let it in, then narrow the tolerance to 01, which is one short.
  EXPECT_EQ(FindColor(f, {3, 4, 39, 29}, ParseColorSpec("ffffff-020202")), std::nullopt);
  EXPECT_EQ(FindColor(f, {0, 4, 39, 29}, ParseColorSpec("ffffff-020202")), (Spot{1, 9}));
  EXPECT_EQ(FindColor(f, {0, 4, 39, 29}, ParseColorSpec("ffffff-010101")), std::nullopt);
  // Empty alternatives match nothing, and neither does a colour of five digits in the next line.
  EXPECT_EQ(FindColor(f, {0, 0, 39, 29}, ParseColorSpec("||")), std::nullopt);
  EXPECT_EQ(FindColor(f, {0, 0, 39, 29}, ParseColorSpec("fffff-000000")), std::nullopt);
  // A frame placed elsewhere answers in client points.
  Image moved = board;
  // The white pixel at frame point (7,3) becomes (-5 + 7, 100 + 3) = (2,103). The region is given
  // in client points too and runs past the frame's bottom.
  moved.origin_x = -5;
  moved.origin_y = 100;
  EXPECT_EQ(FindColor(moved.View(), {-5, 100, 10, 200}, ParseColorSpec("ffffff-000000")),
            (Spot{2, 103}));
}

// `bits` holds one byte per pixel, row by row, and needs w * h of them.
Glyph Word(std::string word, std::vector<uint8_t> bits, int w, int h) {
  return {std::move(word), w, h, std::move(bits)};
}

TEST(EngineTest, FindStrAndOcrReadGlyphsInTheWordsColour) {
  const std::vector<Glyph> dict = {Word("一", {1, 1, 1, 0, 0, 0}, 3, 2),
                                   Word("二", {1, 1, 1, 1, 1, 1}, 3, 2),
                                   Word("丨", {1, 1, 1}, 1, 3)};
  Image board = Board();
  // Draws the set bits only; clear bits leave the board as it was.
  auto ink = [&](int x, int y, const Glyph& g, uint32_t c) {
    for (int j = 0; j < g.height; ++j)
      for (int i = 0; i < g.width; ++i)
        if (g.bits[size_t(j * g.width + i)]) board.At(x + i, y + j) = c;
  };
  ink(20, 10, dict[0], kWhite);
  ink(5, 10, dict[1], kWhite);
  ink(12, 3, dict[2], kRed);
  const Frame f = board.View();
  const ColorSpec white = ParseColorSpec("ffffff-000000");
  // The same shape also fits at (5,11), but row 10 is read first.
  EXPECT_EQ(FindStr(f, {0, 0, 39, 29}, GlyphsOf(dict, SplitList("一")), white, 1.0f),
            (Spot{20, 10}));
  // Off bits count too: the two-row word's top row is not the one-row word, but its bottom row
  // over the clear row below is; at 0.5 any clear spot is half of it.
  EXPECT_EQ(FindStr(f, {0, 0, 19, 29}, GlyphsOf(dict, SplitList("一")), white, 1.0f),
            (Spot{5, 11}));
  EXPECT_EQ(FindStr(f, {0, 0, 19, 29}, GlyphsOf(dict, SplitList("一")), white, 0.5f), (Spot{0, 0}));
  // The blank after the bar is trimmed, so both words are searched for, and the one at x = 5 comes
  // before the one at x = 20 in row 10.
  EXPECT_EQ(FindStr(f, {0, 0, 39, 29}, GlyphsOf(dict, SplitList("一| 二")), white, 1.0f),
            (Spot{5, 10}));
  // The upright word is drawn in red, c80a0a, so a search in white misses it and the next one, in
  // its own colour, finds it.
  EXPECT_EQ(FindStr(f, {0, 0, 39, 29}, GlyphsOf(dict, SplitList("丨")), white, 1.0f), std::nullopt);
  EXPECT_EQ(FindStr(f, {0, 0, 39, 29}, GlyphsOf(dict, SplitList("丨")),
                    ParseColorSpec("c80a0a-000000"), 1.0f),
            (Spot{12, 3}));
  // Ocr: the larger glyph wins at one point, then left to right.
  EXPECT_EQ(OcrText(Ocr(f, {0, 0, 39, 29}, dict, ParseColorSpec("ffffff|c80a0a"), 1.0f)), "二丨一");
  // From x = 6 on, two columns of the wide word remain, too few for a three-column glyph, and the
  // upright one is not white.
  EXPECT_EQ(OcrText(Ocr(f, {6, 0, 39, 29}, dict, white, 1.0f)), "一");
}

TEST(EngineTest, BmpReaderRefusesBadFilesWithOneReason) {
  Image img(3, 2);
  img.pixels = {kRed, kBlue, kWhite, kBlue, kWhite, kRed};
  const std::string good = EncodeBmp(img);
  auto decode = [](const std::string& b) {
    return DecodeBmp({reinterpret_cast<const uint8_t*>(b.data()), b.size()});
  };
  Decoded d = decode(good);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.image.pixels, img.pixels);
  // The same picture bottom-up in 24 bits, rows padded to four bytes.
  std::string bottom_up = good.substr(0, 54);
  // The height field at offset 22 is little-endian, and a positive value means the rows are stored
  // from the bottom up. Offset 28 holds the bits per pixel.
  bottom_up[22] = 2, bottom_up[23] = bottom_up[24] = bottom_up[25] = 0;
  bottom_up[28] = 24;
  // Rows go last to first and pixels as blue, green, red. Three pixels take 9 bytes, so 3 bytes of
  // padding bring a row to 12.
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 3; ++x) {
      const uint32_t p = img.At(x, y);
      bottom_up += {char(p & 255), char((p >> 8) & 255), char((p >> 16) & 255)};
    }
    bottom_up += std::string(3, '\0');
  }
  d = decode(bottom_up);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.image.pixels, img.pixels);

  // Returns a copy of the good file with one four-byte little-endian field replaced. In a BMP,
  // offset 10 is where the pixels start, 14 the header size, 18 the width, 22 the height and 30
  // the compression. A negative height just means top-down rows, so -5000 is held to the same
  // limit as 5000.
  auto with = [&](size_t at, uint32_t v) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 255);
    return b;
  };
  const struct {
    std::string bytes, why;
  } bad[] = {
      {good.substr(0, 40), "shorter than its headers"},
      {good.substr(0, good.size() - 1), "cut off"},
      {"PK" + good.substr(2), "signature"},
      {with(18, 0), "zero"},
      {with(22, 0), "zero"},
      {with(18, 5000), "4096"},
      {with(22, static_cast<uint32_t>(-5000)), "4096"},
      {with(18, 0x7FFFFFFF), "4096"},
      {with(10, 0xFFFFFFF0u), "outside"},
      {with(14, 0xFFFF), "header"},
      {with(30, 1), "compressed"},
  };
  for (const auto& c : bad) {
    // A refusal must name its own cause and leave no partly filled image behind.
    d = decode(c.bytes);
    EXPECT_FALSE(d.ok());
    EXPECT_NE(d.error.find(c.why), std::string::npos) << d.error;
    EXPECT_TRUE(d.image.empty());
  }
}

TEST(EngineTest, DictionaryLinesRoundTripAndBrokenOnesAreNamed) {
  const Glyph g = Word("死亡", {1, 0, 1, 1, 0, 1, 0, 0, 1}, 3, 3);
  // The nine bits run on across rows, 1011 0100 1, and are filled up with zeros to 1011 0100 1000,
  // which is b48 in hex.
  EXPECT_EQ(FormatGlyph(g), "死亡\t3\t3\tb48");
  const std::string text = Utf8ToGbk("# words\n" + FormatGlyph(g) +
                                     "\r\nbad line\n二\t2\t1\tc\n丨\t0\t1\t0\n三\t2\t2\tzz\n");
  const DictionaryText d = ParseDictionary(text);
  ASSERT_EQ(d.glyphs.size(), 2u);
  EXPECT_EQ(d.glyphs[0], g);
  EXPECT_EQ(d.glyphs[1].word, "二");
  // c is 1100; a 2 by 1 glyph uses the first two bits and the rest is filler.
  EXPECT_EQ(d.glyphs[1].bits, (std::vector<uint8_t>{1, 1}));
  ASSERT_EQ(d.faults.size(), 3u);
  EXPECT_EQ(d.faults[0].rfind("line 3:", 0), 0u);
  EXPECT_EQ(d.faults[1].rfind("line 5:", 0), 0u);
  EXPECT_EQ(d.faults[2].rfind("line 6:", 0), 0u);
}

TEST(EngineTest, MissingAndBrokenFilesAreSaidOnceAndFindNothing) {
  test::ScratchDir dir;
  std::vector<std::string> said;
  Resources res([&](std::string_view l) { said.emplace_back(l); });
  res.SetPath(dir.path().string());
  // Starts with the right signature but is too short for the headers, so it fails as a broken file
  // and not as a missing one.
  test::WriteBytes(dir.path() / "broken.bmp", "BM not a bitmap");
  test::WriteBytes(dir.path() / "qelvo.txt", "一\t1\t1\t8\nbroken\n");
  EXPECT_EQ(res.Pic("missing.bmp"), nullptr);
  EXPECT_EQ(res.Pic("missing.bmp"), nullptr);
  EXPECT_EQ(res.Pic("broken.bmp"), nullptr);
  res.SetDict(0, "qelvo.txt");
  EXPECT_EQ(res.Dictionary().size(), 1u);
  EXPECT_EQ(res.Dictionary().size(), 1u);
  // Five lookups, three messages, in the order the faults were met.
  ASSERT_EQ(said.size(), 3u);
  EXPECT_NE(said[0].find("missing.bmp"), std::string::npos);
  EXPECT_NE(said[1].find("broken.bmp"), std::string::npos);
  EXPECT_NE(said[2].find("line 2"), std::string::npos);
}

}  // namespace
}  // namespace qelvo::vision
