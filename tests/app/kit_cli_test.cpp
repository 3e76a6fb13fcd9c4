// The player's kit on the command line: the options list and its page, the conventions every
// command keeps (--help, --version, unknown names, one line per failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/scratch_dir.h"
#include "core/shell.h"
#include "core/text.h"

namespace qelvo {
namespace {

test::ShellRun Tool(const std::string& args) {
  return test::RunShell(std::string(QELVO_BINARY) + " " + args);
}

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KitCli, TheOptionsPageIsWhatTheCatalogueMakes) {
  const test::ShellRun page = Tool("options --markdown");
  ASSERT_EQ(page.status, 0);
  EXPECT_EQ(page.out, ReadText(QELVO_SOURCE_DIR "/docs/options.md"))
      << "docs/options.md is stale: build/qelvo-pilot options --markdown > docs/options.md";
}

TEST(KitCli, OptionsShowAProfilesValuesAndWarnOfKeysNoRoutineReads) {
  test::ScratchDir dir;
  const std::string profile = (dir.path() / "p.ini").string();
  test::WriteBytes(profile,
                   Utf8ToGbk("[运行配置]\r\n选择框_边境掌门师太=1\r\n编辑框_捡取时间=1a\r\n"
                             "选择框_边境掌门师太 =0\r\n选择框_边境掌门=1\r\n[其他]\r\n"
                             "选择框_外面=1\r\n"));
  const test::ShellRun run = Tool("options --profile '" + profile + "' 2>&1");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("选择框_边境掌门师太\t选择框\t"), std::string::npos);
  EXPECT_NE(run.out.find("= 1\n"), std::string::npos);
  EXPECT_NE(run.out.find("= 1a\n"), std::string::npos);
  EXPECT_NE(
      run.out.find("选择框_边境魔界左使\t选择框\t击杀边境首领魔界左使（蛮荒之地）\t（未设）\n"),
      std::string::npos);
  // One warning for the misspelt key; none for the key read twice or another section's.
  EXPECT_NE(run.out.find("警告：" + profile + " 中的键“选择框_边境掌门”没有任何功能读取"),
            std::string::npos);
  EXPECT_EQ(run.out.find("选择框_外面"), std::string::npos);
  size_t warnings = 0;
  for (size_t at = run.out.find("警告"); at != std::string::npos; at = run.out.find("警告", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, 1u);
  // Every key once, 164 in all.
  const test::ShellRun plain = Tool("options");
  size_t lines = 0;
  for (char c : plain.out) lines += c == '\t';
  EXPECT_EQ(lines, 164u * 2);
  const test::ShellRun missing = Tool("options --profile '" + profile + ".none' 2>&1");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "options: 配置文件 " + profile + ".none 无法读取（不存在）\n");
}

// Every command answers --help on standard output with status 0; names it does not know are
// listed with the valid ones; each failure is one line and a non-zero status.
TEST(KitCli, EveryCommandTakesHelpAndRefusesWhatItDoesNotKnow) {
  for (const char* command :
       {"", "sim", "report", "instance", "login", "options", "probe", "dict", "console"}) {
    SCOPED_TRACE(command);
    const test::ShellRun help = Tool(std::string(command) + " --help 2>/dev/null");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: qelvo-pilot")) << help.out;
  }
  const test::ShellRun version = Tool("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("qelvo-pilot ")) << version.out;
  const test::ShellRun unknown = Tool("frobnicate 2>&1");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out,
            "qelvo-pilot: unknown command \"frobnicate\"; the commands are: sim report instance "
            "login options probe dict pic resources console (qelvo-pilot --help)\n");
}

// A 24-bit bitmap of w x h pixels, each (x, y, 7) in R, G, B.
std::string Bitmap24(int w, int h) {
  const int row = (w * 3 + 3) / 4 * 4;
  std::string b = "BM";
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    b.push_back(static_cast<char>(v));
    b.push_back(static_cast<char>(v >> 8));
  };
  put32(54 + row * h);
  put32(0);
  put32(54);
  put32(40);
  put32(w);
  put32(static_cast<uint32_t>(-h));  // top-down
  put16(1);
  put16(24);
  for (int i = 0; i < 6; ++i) put32(0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.push_back(7);  // B
      b.push_back(static_cast<char>(y));
      b.push_back(static_cast<char>(x));
    }
    b.append(row - w * 3, '\0');
  }
  return b;
}

// The resource loop of a template author: cut a template, check the folder, see what is missing.
TEST(KitCli, PicAddCutsA24BitTemplateAndCheckCountsWhatTheFolderLacks) {
  test::ScratchDir dir;
  const std::string d = dir.path().string();
  test::WriteBytes(dir.path() / "shot.bmp", Bitmap24(40, 30));
  std::filesystem::create_directory(dir.path() / "zrth");
  const std::string cut =
      "pic add '" + d + "/shot.bmp' 3 4 5 6 '" + d + "/zrth/边境击杀1.bmp' 2>&1";
  const test::ShellRun add = Tool(cut);
  ASSERT_EQ(add.status, 0) << add.out;
  const std::string bmp = ReadText(d + "/zrth/边境击杀1.bmp");
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[28], 24);  // bits a pixel
  // The cut reads back as the crop: (3, 4) top left.
  const test::ShellRun probe =
      Tool("pic add '" + d + "/zrth/边境击杀1.bmp' 0 0 5 6 '" + d + "/zrth/again.bmp' 2>&1");
  EXPECT_EQ(probe.status, 0) << probe.out;
  EXPECT_EQ(ReadText(d + "/zrth/again.bmp"), bmp);
  std::filesystem::remove(dir.path() / "zrth/again.bmp");
  // Outside the picture, or over a file that is there: refused, nothing written.
  const struct {
    std::string args;
    int status;
    std::string line;
  } refused[] = {
      {"pic add '" + d + "/shot.bmp' 36 0 5 6 '" + d + "/zrth/x.bmp'", 2,
       "X Y W H: 36,0 5x6 reaches outside the picture (40x30)\n"},
      {"pic add '" + d + "/shot.bmp' 0 -1 5 6 '" + d + "/zrth/x.bmp'", 2,
       "X Y W H: expected a crop of whole numbers, X and Y from 0, width and height above 0\n"},
      {"pic add '" + d + "/shot.bmp' 0 0 5 6 '" + d + "/zrth/边境击杀1.bmp'", 1,
       d + "/zrth/边境击杀1.bmp: exists already (remove it first to cut it again)\n"},
  };
  for (const auto& r : refused) {
    const test::ShellRun run = Tool(r.args + " 2>&1");
    EXPECT_EQ(run.status, r.status) << r.args;
    EXPECT_EQ(run.out, r.line) << r.args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "zrth/x.bmp"));

  // An 8-bit bitmap and a folder in a template's place are named; the count says the rest.
  std::string eight = Bitmap24(2, 2);
  eight[28] = 8;
  test::WriteBytes(dir.path() / "zrth/边境击杀2.bmp", eight);
  std::filesystem::create_directory(dir.path() / "zrth/边境击杀4.bmp");
  test::WriteBytes(dir.path() / "zrth/qelvo.txt", Utf8ToGbk("龙王\t1\t1\t8\r\n"));
  const test::ShellRun check = Tool("resources check '" + d + "/zrth'");
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out.find("边境击杀1.bmp"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("缺少图片：边境击杀2.bmp（是 8 位位图，要 24 或 32 位）\n"),
            std::string::npos);
  EXPECT_NE(check.out.find("缺少图片：边境击杀4.bmp（是目录"), std::string::npos);
  EXPECT_NE(check.out.find("字库没有字：掌门师太\n"), std::string::npos);
  EXPECT_EQ(check.out.find("字库没有字：龙王\n"), std::string::npos);
  const test::ShellRun list = Tool("resources list");
  size_t pictures = 0, words = 0;
  for (size_t at = 0; at < list.out.size(); at = list.out.find('\n', at) + 1) {
    pictures += list.out.compare(at, 7, "图片\t") == 0;
    words += list.out.compare(at, 7, "文字\t") == 0;
  }
  EXPECT_TRUE(check.out.ends_with("图片 1/" + std::to_string(pictures) + " 可用，文字 1/" +
                                  std::to_string(words) + " 有字形：不全\n"))
      << check.out;
  EXPECT_EQ(Tool("resources check '" + d + "/none' 2>&1").status, 2);
}

// The tools' hostile inputs: each a non-zero status and one line saying why.
TEST(KitCli, EachFailureOfTheToolsIsOneLineAndANonZeroStatus) {
  test::ScratchDir dir;
  const std::string d = dir.path().string();
  test::WriteBytes(dir.path() / "shot.bmp", Bitmap24(20, 10));
  const std::string shot = "'" + d + "/shot.bmp'";
  const struct {
    std::string args;
    int status;
    std::string starts;
  } cases[] = {
      {"probe x.png Foo", 2, "probe: unknown routine \"Foo\"; the routines are: MainLoop "},
      {"dict add /dev/full " + shot + " 0 0 20 10 1e0007-ff00ff 一", 1,
       "/dev/full: not a regular file"},
      {"dict add '" + d + "/d.txt' " + shot + " 0 0 20 10 1e0007-ff00ff 😀", 2,
       "WORD: \"😀\" has a character that GBK cannot hold"},
      {"resources frob", 2, "resources: expected list"},
      {"pic add " + shot + " 0 0 5 5 '" + d + "/x.png'", 2, d + "/x.png: a template's name"},
      {"dict list '" + d + "'", 2, d + ": not a regular file"},
      {"dict frob", 2, "usage: qelvo-pilot dict add "},
      {"sim", 2, "usage: qelvo-pilot sim "},
      {"", 2, "qelvo-pilot: a command is missing; the commands are: sim "},
      {"report '" + d + "'", 2, d + ": not a regular file"},
  };
  for (const auto& c : cases) {
    const test::ShellRun run = Tool(c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_TRUE(run.out.starts_with(c.starts)) << c.args << "\n" << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << c.args << "\n" << run.out;
  }
  // A dictionary whose last line has no line end gets one before the new glyph.
  test::WriteBytes(dir.path() / "d.txt", Utf8ToGbk("二\t1\t1\t8"));
  const test::ShellRun add =
      Tool("dict add '" + d + "/d.txt' " + shot + " 0 0 20 10 1e0007-ff00ff 一 2>&1");
  ASSERT_EQ(add.status, 0) << add.out;
  const test::ShellRun list = Tool("dict list '" + d + "/d.txt' 2>&1");
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_TRUE(list.out.ends_with("2 glyphs\n")) << list.out;
}

}  // namespace
}  // namespace qelvo
