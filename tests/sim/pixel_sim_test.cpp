// The pixel simulation answers every search as the symbolic one does: random crowded scenes,
// searches at the things' edges, and the example worlds played both ways.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sim/cli_helper.h"
#include "sim/pixel_plugin.h"
#include "sim/sim_plugin.h"

namespace qelvo::sim {
namespace {

// The lengths of these lists are repeated as plain numbers where they are indexed (7, 4 and 6 here
// and in the tests), so a list that shrinks or grows needs those numbers changed too.
const char* const kWords[] = {"死亡", "复活", "屏蔽", "冰", "火", "123,45", "黄金挂"};
const char* const kPics[] = {"任务.bmp", "关闭.bmp", "边境地图.bmp", "a.bmp"};
const char* const kColors[] = {"ffffff", "00ff00", "996633", "fdfdfd", "b3ac9a", "000000"};
// Half the entries are 1.0, so about half the things are drawn perfectly; 0.5 lies below both
// similarities the searches ask for, 1.0 and 0.9.
const double kSims[] = {1.0, 1.0, 1.0, 0.95, 0.9, 0.5};

// A scene of things on a small board, so they come close and sit on each other's edges.
std::vector<Thing> RandomScene(std::mt19937& rng, int n) {
  std::vector<Thing> out;
  auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  for (int i = 0; i < n; ++i) {
    Thing t;
    const int kind = pick(3);
    t.kind = kind == 0 ? Thing::Kind::kText : kind == 1 ? Thing::Kind::kPic : Thing::Kind::kColor;
    t.value = kind == 0 ? kWords[pick(7)] : kind == 1 ? kPics[pick(4)] : "";
    t.color = kColors[pick(6)];
    // Corners run from -5 to 54 across and -5 to 34 down, so some lie at negative points. Braces
    // evaluate left to right, so x is drawn from the generator before y.
    t.at = {pick(60) - 5, pick(40) - 5};
    t.similarity = kSims[pick(6)];
    out.push_back(t);
  }
  return out;
}

// Gives both simulators the same things and asks both the same questions; the symbolic answer is
// the reference, so no expected points are written down.
TEST(PixelSimTest, RandomScenesAnswerEverySearchAsTheSymbolicSimulator) {
  // The fixed seed lets a failing scene, named in the message, come up again on the next run.
  std::mt19937 rng(12345);
  int compared = 0;
  for (int scene = 0; scene < 300; ++scene) {
    // One to six things: a scene is never empty, which the modulo by things.size() below needs.
    const std::vector<Thing> things = RandomScene(rng, 1 + static_cast<int>(rng() % 6));
    VirtualClock c1(0), c2(0);
    SimPlugin sym(c1, things);
    bool touching = false;
    PixelPlugin pix(c2, things, {}, {}, [&](std::string_view) { touching = true; });
    int x = 0, y = 0;
    pix.FindColor(0, 0, 0, 0, "ffffff", 1.0f, 0, x, y);  // draws the scene, reports overlaps
    // In a bitmap a thing drawn over another can hide part of it, so scenes with overlaps are not
    // compared.
    if (touching) continue;
    for (int q = 0; q < 40; ++q) {
      const Thing& t = things[rng() % things.size()];
      // Regions whose edges sit on, just inside and just outside the thing's corner.
      const int d[] = {-1, 0, 1};
      // For a corner at x = 10, x1 is 9 to 11 or -11 to -9, and x2 is 9 to 11 or 29 to 31. The
      // corner may thus fall just outside, and x1 = 11 with x2 = 9 gives a backwards region, on
      // which both must still agree.
      const int x1 = t.at.x + d[rng() % 3] - static_cast<int>(rng() % 2) * 20;
      const int y1 = t.at.y + d[rng() % 3] - static_cast<int>(rng() % 2) * 20;
      const int x2 = t.at.x + d[rng() % 3] + static_cast<int>(rng() % 2) * 20;
      const int y2 = t.at.y + d[rng() % 3] + static_cast<int>(rng() % 2) * 20;
      const float sim = rng() % 2 ? 1.0f : 0.9f;
      // fdfdfd differs from ffffff by 2 in each channel, so the suffix -030303 instead of -000000
      // can matter to a match.
      const std::string color = std::string(kColors[rng() % 6]) + "-000000|" + kColors[rng() % 6] +
                                (rng() % 2 ? "-030303" : "-000000");
      const std::string words = std::string(kWords[rng() % 7]) + "|" + kWords[rng() % 7];
      const std::string pics = std::string(kPics[rng() % 4]) + "|" + kPics[rng() % 4];
      const std::string where = "scene " + std::to_string(scene) + " region " + std::to_string(x1) +
                                "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
                                std::to_string(y2);
      // The points start unset and the return values are ignored, so the comparisons rely on every
      // search writing both outputs, on a miss as well.
      int sx, sy, px, py;
      sym.FindStrFast(x1, y1, x2, y2, words, color, sim, sx, sy);
      pix.FindStrFast(x1, y1, x2, y2, words, color, sim, px, py);
      EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(px, py)) << where << " " << words;
      sym.FindPic(x1, y1, x2, y2, pics, "222222", sim, 0, sx, sy);
      pix.FindPic(x1, y1, x2, y2, pics, "222222", sim, 0, px, py);
      EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(px, py)) << where << " " << pics;
      sym.FindColor(x1, y1, x2, y2, color, 1.0f, 0, sx, sy);
      pix.FindColor(x1, y1, x2, y2, color, 1.0f, 0, px, py);
      EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(px, py)) << where << " " << color;
      EXPECT_EQ(sym.Ocr(x1, y1, x2, y2, color, sim), pix.Ocr(x1, y1, x2, y2, color, sim))
          << where << " " << color;
      ++compared;
    }
  }
  // Without this the test could pass by skipping every scene. At 40 searches a scene, at least 51
  // of the 300 scenes must be compared.
  EXPECT_GT(compared, 2000);  // enough scenes without touching things were compared
}

// Things far out, at negative points and at the frame's corner are found exactly when their
// corner lies in the region; blanks and empty alternatives in the colours are read as the
// symbolic simulator reads them.
TEST(PixelSimTest, EdgesAndFarPoints) {
  const std::vector<Thing> things = {
      Thing::Text("死亡", 0, 0, "ffffff"), Thing::Pic("任务.bmp", -1, -7),
      Thing::Pixel("00ff00", 99999, 5), Thing::Text("复活", 1000000, 2000000, "996633"),
      Thing::Pixel("996633", -30000, -30000)};
  struct Case {
    int x1, y1, x2, y2;
    std::string what;  // "str", "pic" or "color"
    // For "color" cases arg stays empty and the colour field is what is searched for.
    std::string arg, color;
  };
  // The one-point regions, such as 0,0,0,0 and -1,-7,-1,-7, sit exactly on a thing's corner;
  // 1,0,10,10 and 0,-7,5,5 start one pixel to the right of one.
  const Case cases[] = {
      {0, 0, 0, 0, "str", "死亡", "ffffff-000000"},
      {1, 0, 10, 10, "str", "死亡", "ffffff-000000"},
      {-10, -10, -1, 10, "str", "死亡", " ffffff-000000"},
      {-10, -10, 10, 10, "str", "死亡", "ffffff-000000||996633-000000"},
      {-10, -10, 10, 10, "str", "死亡", "||"},
      {-1, -7, -1, -7, "pic", "任务.bmp", ""},
      {0, -7, 5, 5, "pic", "任务.bmp", ""},
      {-5, -8, 5, 5, "pic", "x.bmp| 任务.bmp", ""},
      {99999, 5, 99999, 5, "color", "", "00ff00-000000"},
      {0, 0, 100000, 100000, "color", "", "00ff00-030303"},
      {0, 0, 2000000, 2000000, "str", "复活", "996633-000000"},
      {-40000, -40000, 0, 0, "color", "", "996633"},
  };
  VirtualClock c1(0), c2(0);
  SimPlugin sym(c1, things);
  PixelPlugin pix(c2, things);
  for (const Case& c : cases) {
    int sx, sy, px, py;
    if (c.what == "str") {
      sym.FindStrFast(c.x1, c.y1, c.x2, c.y2, c.arg, c.color, 1.0f, sx, sy);
      pix.FindStrFast(c.x1, c.y1, c.x2, c.y2, c.arg, c.color, 1.0f, px, py);
    } else if (c.what == "pic") {
      sym.FindPic(c.x1, c.y1, c.x2, c.y2, c.arg, "333333", 1.0f, 0, sx, sy);
      pix.FindPic(c.x1, c.y1, c.x2, c.y2, c.arg, "333333", 1.0f, 0, px, py);
    } else {
      sym.FindColor(c.x1, c.y1, c.x2, c.y2, c.color, 1.0f, 0, sx, sy);
      pix.FindColor(c.x1, c.y1, c.x2, c.y2, c.color, 1.0f, 0, px, py);
    }
    EXPECT_EQ(std::make_pair(sx, sy), std::make_pair(px, py))
        << c.what << " " << c.arg << " " << c.color << " in " << c.x1 << "," << c.y1 << "," << c.x2
        << "," << c.y2;
  }
}

// The picture starts 4 pixels right of and 3 below the text's corner, so the two overlap, while
// the pixel at 420,200 stays clear and is still found. The text's id appears in brackets; the
// picture has none, so only its name and point are given.
TEST(PixelSimTest, TouchingThingsAreReportedByName) {
  std::vector<std::string> lines;
  VirtualClock clock(0);
  PixelPlugin pix(clock,
                  {Thing::Text("死亡", 400, 200, "996633", "dead"),
                   Thing::Pic("任务.bmp", 404, 203), Thing::Pixel("00ff00", 420, 200)},
                  {}, {}, [&](std::string_view l) { lines.emplace_back(l); });
  int x, y;
  pix.FindColor(0, 0, 1000, 1000, "00ff00-000000", 1.0f, 0, x, y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(420, 200));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "overlap text 死亡 at 400,200 (dead) and pic 任务.bmp at 404,203");
}

// A file that can't be opened gives an empty string without failing here.
std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(QELVO_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PixelExamplesTest : public ::testing::TestWithParam<const char*> {};

// The two ways are set against each other only while QELVO_PIXELS is unset or empty; otherwise
// RunSim adds --pixels to the first run as well.
TEST_P(PixelExamplesTest, PlaysTheSameTraceWithPixels) {
  const std::string scenario = ReadExample(GetParam());
  const testing::SimOutput symbolic = testing::RunSim(scenario, "--trace");
  const testing::SimOutput pixels = testing::RunSim(scenario, "--trace --pixels");
  ASSERT_EQ(symbolic.status, 0) << symbolic.err;
  ASSERT_EQ(pixels.status, 0) << pixels.err;
  EXPECT_EQ(pixels.err, "");  // no overlaps
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both traces in full when they
  // differ.
  EXPECT_TRUE(symbolic.out == pixels.out) << "the traces differ";
}

INSTANTIATE_TEST_SUITE_P(Examples, PixelExamplesTest,
                         ::testing::Values("popups.json", "farming.json", "day.json"));

}  // namespace
}  // namespace qelvo::sim
