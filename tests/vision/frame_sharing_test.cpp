// One frame for many searches: when our engine captures the window and when it searches a frame
// it already holds.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vision/vision_plugin.h"

namespace qelvo::vision {
namespace {

// A window whose pixels the test changes, counting what the engine takes of it.
class TestWindow : public FrameSource {
 public:
  TestWindow(int width, int height, bool regions) : screen(width, height, Rgb(0x2b, 0x5f, 0x17)) {
    regions_ = regions;
  }
  bool Capture(Frame& frame) override {
    ++wholes;
    copy_ = screen;
    frame = copy_.View();
    return true;
  }
  bool CaptureRegion(int x1, int y1, int x2, int y2, Frame& frame) override {
    if (!regions_) return false;
    x2 = std::min(x2, screen.width - 1);
    y2 = std::min(y2, screen.height - 1);
    if (x1 > x2 || y1 > y2) return false;
    ++parts;
    part_ = Image(x2 - x1 + 1, y2 - y1 + 1);
    part_.origin_x = x1;
    part_.origin_y = y1;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) part_.At(x - x1, y - y1) = screen.At(x, y);
    frame = part_.View();
    return true;
  }
  int Bind(int64_t) override { return 1; }

  Image screen;
  int wholes = 0, parts = 0;

 private:
  bool regions_;
  Image copy_, part_;
};

// A 3 x 2 picture of two colours.
Image Picture() {
  Image p(3, 2, Rgb(255, 0, 0));
  p.At(1, 1) = Rgb(0, 0, 255);
  return p;
}

void Show(Image& screen, const Image& pic, int x, int y) {
  for (int dy = 0; dy < pic.height; ++dy)
    for (int dx = 0; dx < pic.width; ++dx) screen.At(x + dx, y + dy) = pic.At(dx, dy);
}

struct Rig {
  explicit Rig(bool regions) : window(std::make_shared<TestWindow>(200, 100, regions)) {
    plugin.resources().PutPic("p.bmp", Picture());
    plugin.BindWindow(1, "", "", "", 0);
    window->wholes = window->parts = 0;
  }
  std::string Find(int x1 = 0, int y1 = 0, int x2 = 199, int y2 = 99) {
    int x = 0, y = 0;
    plugin.FindPic(x1, y1, x2, y2, "p.bmp", "000000", 1.0f, 0, x, y);
    return std::to_string(x) + "," + std::to_string(y);
  }
  std::shared_ptr<TestWindow> window;
  VisionPlugin plugin{window, nullptr};
};

// What ends a shared frame: every kind of input, a wait, a bind. After each, the first search
// takes its own region and the second the whole frame, which the rest of the pass shares.
TEST(FrameSharing, InputWaitsAndBindsEndTheFrame) {
  struct Case {
    const char* what;
    void (*end)(VisionPlugin&);
  };
  const Case cases[] = {
      {"MoveTo", [](VisionPlugin& p) { p.MoveTo(5, 5); }},
      {"MoveR", [](VisionPlugin& p) { p.MoveR(1, 1); }},
      {"LeftClick", [](VisionPlugin& p) { p.LeftClick(); }},
      {"LeftDown", [](VisionPlugin& p) { p.LeftDown(); }},
      {"LeftUp", [](VisionPlugin& p) { p.LeftUp(); }},
      {"KeyPress", [](VisionPlugin& p) { p.KeyPress(65); }},
      {"KeyDown", [](VisionPlugin& p) { p.KeyDown(65); }},
      {"KeyUp", [](VisionPlugin& p) { p.KeyUp(65); }},
      {"WaitBegins", [](VisionPlugin& p) { p.WaitBegins(); }},
      {"BindWindow", [](VisionPlugin& p) { p.BindWindow(2, "", "", "", 0); }},
  };
  for (bool regions : {true, false}) {
    for (const Case& c : cases) {
      Rig rig(regions);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(rig.Find(), "-1,-1");
      EXPECT_EQ(rig.window->parts, regions ? 1 : 0) << c.what;
      EXPECT_EQ(rig.window->wholes, 1) << c.what;
      // The game answers the input; the engine sees the new screen at its next search.
      Show(rig.window->screen, Picture(), 40, 30);
      c.end(rig.plugin);
      EXPECT_EQ(rig.Find(), "40,30") << c.what;
      EXPECT_EQ(rig.Find(), "40,30") << c.what;
      EXPECT_EQ(rig.Find(), "40,30") << c.what;
      EXPECT_EQ(rig.window->parts, regions ? 2 : 0) << c.what;
      EXPECT_EQ(rig.window->wholes, 2) << c.what;
      const EngineCost cost = rig.plugin.cost();
      EXPECT_EQ(cost.searches, 9) << c.what;
      EXPECT_EQ(cost.frames, regions ? 4 : 2) << c.what;
    }
  }
}

// A change the script did not cause (no input, no wait) shows once the frame is older than the
// limit.
TEST(FrameSharing, AFrameOlderThanTheLimitIsTakenAgain) {
  Rig rig(false);
  rig.plugin.set_frame_limit(std::chrono::milliseconds(30));
  EXPECT_EQ(rig.Find(), "-1,-1");
  Show(rig.window->screen, Picture(), 10, 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(rig.Find(), "10,10");
  EXPECT_EQ(rig.window->wholes, 2);
}

// A search of its region alone finds what the whole frame shows there: a match whose corner lies
// on the region's right or bottom edge reaches past it, and regions past the window's edges are
// cut to it.
TEST(FrameSharing, ARegionAloneAnswersAsTheWholeFrame) {
  struct Case {
    int px, py;          // where the picture is
    int x1, y1, x2, y2;  // the region searched
    const char* want;
  };
  const Case cases[] = {
      {40, 30, 40, 30, 40, 30, "40,30"},      {40, 30, 0, 0, 40, 30, "40,30"},
      {40, 30, 41, 30, 90, 90, "-1,-1"},      {40, 30, 0, 31, 90, 90, "-1,-1"},
      {197, 98, 190, 90, 500, 500, "197,98"}, {0, 0, -50, -50, 0, 0, "0,0"},
      {40, 30, 10, 10, 5, 5, "-1,-1"},
  };
  for (const Case& c : cases) {
    Rig rig(true);
    Show(rig.window->screen, Picture(), c.px, c.py);
    EXPECT_EQ(rig.Find(c.x1, c.y1, c.x2, c.y2), c.want) << c.px << "," << c.py;
    EXPECT_EQ(rig.Find(c.x1, c.y1, c.x2, c.y2), c.want) << c.px << "," << c.py;  // whole frame
  }
}

}  // namespace
}  // namespace qelvo::vision
