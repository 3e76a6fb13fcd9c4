// A scene drawn as one whole frame, read back by our engine through the resource folder written
// beside it: every thing is found at its point, at the similarity it was drawn for, and nothing
// leads out of the folder.
#include "sim/scene_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vision/vision_plugin.h"

namespace qelvo::sim {
namespace {

namespace fs = std::filesystem;

class StillFrame : public vision::FrameSource {
 public:
  explicit StillFrame(vision::Image image) : image_(std::move(image)) {}
  bool Capture(vision::Frame& frame) override {
    frame = image_.View();
    return true;
  }

 private:
  vision::Image image_;
};

fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() /
                       ("qelvo-scene-frame-" + name + "-" + std::to_string(std::random_device{}()));
  fs::remove_all(dir);
  return dir;
}

std::string Found(int x, int y) {
  return std::to_string(x) + "," + std::to_string(y);
}

TEST(SceneFrame, OurEngineFindsEveryThingThroughTheWrittenResources) {
  Thing faint = Thing::Text("复活", 700, 100, "ffffff");
  faint.similarity = 0.9;
  Thing dim = Thing::Pixel("123456", 20, 20);
  dim.similarity = 0.9;
  const std::vector<Thing> screen = {
      Thing::Text("传送", 400, 350, "ca8d45"),
      Thing::Pic("背包.bmp", 500, 20),
      Thing::Pixel("00ff00", 10, 10),
      faint,
      dim,
      Thing::Pic("任务.bmp", 1098, 648),
  };
  PixelAlphabet alphabet;
  LearnThings(alphabet, screen);
  vision::Image frame = RenderFrame(alphabet, screen, 1100, 650);
  ASSERT_EQ(frame.width, 1100);
  ASSERT_EQ(frame.height, 650);
  EXPECT_EQ(frame.At(0, 0), kScreenBackground);

  const fs::path dir = FreshDir("find");
  std::string error;
  ASSERT_TRUE(WriteResources(alphabet, dir, "qelvo.txt", error)) << error;
  vision::VisionPlugin engine(std::make_shared<StillFrame>(std::move(frame)), nullptr);
  engine.SetPath(dir.string());
  engine.SetDict(0, "qelvo.txt");

  int x = 0, y = 0;
  engine.FindStrFast(367, 317, 553, 484, "传送", "ca8d45-000000", 1.0f, x, y);
  EXPECT_EQ(Found(x, y), "400,350");
  engine.FindPic(0, 0, 1099, 649, "背包.bmp", "222222", 1.0f, 0, x, y);
  EXPECT_EQ(Found(x, y), "500,20");
  engine.FindColor(0, 0, 1099, 649, "00ff00-000000", 1.0f, 0, x, y);
  EXPECT_EQ(Found(x, y), "10,10");
  // A thing of similarity 0.9 answers searches at 0.9 and misses those at 1; a coloured pixel
  // below 1 is not drawn (the script's colour searches all ask for 1).
  engine.FindStrFast(600, 50, 800, 150, "复活", "ffffff-000000", 0.9f, x, y);
  EXPECT_EQ(Found(x, y), "700,100");
  engine.FindStrFast(600, 50, 800, 150, "复活", "ffffff-000000", 1.0f, x, y);
  EXPECT_EQ(Found(x, y), "-1,-1");
  engine.FindColor(0, 0, 100, 100, "123456-000000", 1.0f, 0, x, y);
  EXPECT_EQ(Found(x, y), "-1,-1");
  // Cut at the frame's edge: drawn in part, found nowhere.
  engine.FindPic(0, 0, 1099, 649, "任务.bmp", "222222", 1.0f, 0, x, y);
  EXPECT_EQ(Found(x, y), "-1,-1");
  EXPECT_EQ(engine.Ocr(367, 317, 553, 484, "ca8d45-000000", 1.0f), "传送");
  fs::remove_all(dir);
}

TEST(SceneFrame, TemplateNamesThatLeadOutOfTheFolderAreNotWritten) {
  PixelAlphabet alphabet;
  LearnThings(alphabet, {Thing::Pic("../outside.bmp", 10, 10), Thing::Pic("a/b.bmp", 30, 10),
                         Thing::Pic("c:d.bmp", 50, 10), Thing::Pic("in.bmp", 70, 10)});
  const fs::path dir = FreshDir("names") / "res";
  std::string error;
  ASSERT_TRUE(WriteResources(alphabet, dir, "qelvo.txt", error)) << error;
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(dir.parent_path()))
    if (entry.is_regular_file()) written.push_back(entry.path().lexically_relative(dir).string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"in.bmp", "qelvo.txt"}));
  fs::remove_all(dir.parent_path());
}

}  // namespace
}  // namespace qelvo::sim
