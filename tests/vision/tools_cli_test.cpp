// `qelvo-pilot dict` and `qelvo-pilot probe` on screenshots written by the test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "core/scratch_dir.h"
#include "core/shell.h"
#include "vision/bmp.h"

namespace qelvo::vision {
namespace {

// Joins the error stream to the output, so messages can be checked in `out` whichever stream they
// used. The shell splits args, so callers put paths in quotes.
test::ShellRun RunTool(const std::string& args) {
  return test::RunShell(std::string(QELVO_BINARY) + " " + args + " 2>&1");
}

TEST(ToolsCliTest, DictAddCutsTheWordAndListShowsIt) {
  test::ScratchDir dir;
  Image shot(20, 10, Rgb(30, 30, 30));
  // The three white pixels span columns 5 to 7 and rows 4 to 5, so the glyph is cut down to 3 by 2
  // from the 20 by 10 crop.
  shot.At(5, 4) = shot.At(6, 4) = shot.At(7, 5) = Rgb(255, 255, 255);
  const std::string bmp = (dir.path() / "shot.bmp").string();
  test::WriteBytes(bmp, EncodeBmp(shot));
  const std::string dict = (dir.path() / "qelvo.txt").string();
  test::ShellRun add = RunTool("dict add '" + dict + "' '" + bmp + "' 0 0 20 10 ffffff-000000 一");
  ASSERT_EQ(add.status, 0) << add.out;
  // The last field holds the bits row by row: 110 and 001 give 110001, filled up with zeros to
  // 11000100, which is c4.
  EXPECT_EQ(add.out, "一\t3\t2\tc4\n");
  test::ShellRun list = RunTool("dict list '" + dict + "'");
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_EQ(list.out, "一\t3x2\n  ##.\n  ..#\n1 glyphs\n");
  // A crop without the colour adds nothing.
  EXPECT_EQ(RunTool("dict add '" + dict + "' '" + bmp + "' 0 0 4 4 ffffff-000000 二").status, 1);
}

TEST(ToolsCliTest, ProbePrintsEverySearchAndRefusesWhatIsNoPicture) {
  test::ScratchDir dir;
  const std::string bmp = (dir.path() / "shot.bmp").string();
  test::WriteBytes(bmp, EncodeBmp(Image(1100, 650, Rgb(10, 20, 30))));
  const test::ShellRun probe = RunTool("probe '" + bmp + "' --res '" + dir.path().string() + "'");
  ASSERT_EQ(probe.status, 0) << probe.out;
  EXPECT_NE(probe.out.find("FindPic\t"), std::string::npos);
  // On a picture of one flat colour at least one search must report that it found nothing.
  EXPECT_NE(probe.out.find("\t-1,-1\n"), std::string::npos);
  EXPECT_NE(probe.out.find("\nend\treturned\t"), std::string::npos) << probe.out;

  const std::string text = (dir.path() / "notes.png").string();
  // The name ends in .png but the content is text, so the content has to decide.
  test::WriteBytes(text, "just some text");
  const test::ShellRun bad = RunTool("probe '" + text + "'");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("not a picture"), std::string::npos) << bad.out;
  // Adds an x to the full path, naming a file the test never wrote.
  const test::ShellRun lying = RunTool("probe '" + bmp.substr(0, bmp.size()) + "x'");
  EXPECT_EQ(lying.status, 2);
}

}  // namespace
}  // namespace qelvo::vision
