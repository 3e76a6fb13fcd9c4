// The watchdog's evidence picture: the frame our engine sees, written as a PNG that any viewer
// (here stb_image, through the screenshot reader of the tools) reads back pixel for pixel.
#include "vision/png_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/scratch_dir.h"
#include "image_file.h"
#include "vision/vision_plugin.h"

namespace qelvo::vision {
namespace {

// A window whose client area is a view into a wider buffer (rows apart by more than a row).
class WideRows : public FrameSource {
 public:
  WideRows(int w, int h, int stride) : w_(w), h_(h), stride_(stride), buffer_(size_t(stride) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < stride; ++x)
        buffer_[size_t(y) * stride + x] =
            x < w ? Rgb(x * 7, y * 11, (x * y) & 255) : Rgb(255, 0, 255);
  }
  bool Capture(Frame& f) override {
    if (!present) return false;
    f = {buffer_.data(), w_, h_, stride_, 0, 0};
    return true;
  }
  uint32_t At(int x, int y) const { return buffer_[size_t(y) * stride_ + x]; }
  bool present = true;

 private:
  int w_, h_, stride_;
  std::vector<uint32_t> buffer_;
};

TEST(PngFileTest, TheSavedFrameReadsBackPixelForPixel) {
  test::ScratchDir dir;
  auto window = std::make_shared<WideRows>(37, 23, 50);
  VisionPlugin engine(window, nullptr);
  const std::string path = (dir.path() / "停住的画面.png").string();
  ASSERT_TRUE(engine.SaveFrame(path));
  Image back;
  std::string error;
  ASSERT_TRUE(LoadScreenshot(path, back, error)) << error;
  ASSERT_EQ(back.width, 37);
  ASSERT_EQ(back.height, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x)
      ASSERT_EQ(back.At(x, y) & 0xFFFFFFu, window->At(x, y) & 0xFFFFFFu) << x << "," << y;
}

TEST(PngFileTest, NoWindowOrNoPlaceWritesNothing) {
  test::ScratchDir dir;
  auto window = std::make_shared<WideRows>(4, 4, 4);
  VisionPlugin engine(window, nullptr);
  // A folder that does not exist: no file, and no half-written one left behind.
  const std::filesystem::path missing = dir.path() / "no such folder" / "frame.png";
  EXPECT_FALSE(engine.SaveFrame(missing.string()));
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
  window->present = false;
  EXPECT_FALSE(engine.SaveFrame((dir.path() / "frame.png").string()));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "frame.png"));
  EXPECT_TRUE(EncodePng(Frame{}).empty());
}

}  // namespace
}  // namespace qelvo::vision
