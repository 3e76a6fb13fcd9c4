// What a player's folder may hold under a name the program reads: a directory, a named pipe with
// no writer, a device, a huge (sparse) file. Every reader refuses each one at once with a reason,
// and nothing throws, blocks or is written over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_read.h"
#include "core/ini.h"
#include "core/ini_cache.h"
#include "core/scratch_dir.h"
#include "image_file.h"
#include "sim/scenario.h"
#include "vision/resources.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

struct Hostile {
  std::string name;     // in the scratch folder, or an absolute path
  std::string reason;   // the reader's reason, for the log
  std::string english;  // the tools' words
};

// The things, made in `dir`; the ini limit is lower than the others, so the huge file is over both.
std::vector<Hostile> MakeHostile(const test::ScratchDir& dir) {
  fs::create_directory(dir / "鼠标.bmp");
  EXPECT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  test::WriteBytes(dir / "huge.bmp", "BM");
  fs::resize_file(dir / "huge.bmp", 3ull << 30);  // sparse: nothing is written
  return {
      {"鼠标.bmp", "是目录，不是文件", "not a regular file"},
      {"pipe.bmp", "是管道，不是文件", "not a regular file"},
      {"/dev/zero", "是设备，不是文件", "not a regular file"},
      {"huge.bmp", "超过 64 MiB 的大小限制", "larger than 64 MiB"},
  };
}

std::string PathOf(const test::ScratchDir& dir, const std::string& name) {
  return name[0] == '/' ? name : (dir / name).string();
}

TEST(HostileFiles, TemplatesAndTheDictionaryAreRefusedWithTheReadersReason) {
  test::ScratchDir dir;
  for (const Hostile& h : MakeHostile(dir)) {
    std::vector<std::string> said;
    vision::Resources res([&](std::string_view line) { said.emplace_back(line); });
    res.SetPath(dir.path().string());
    EXPECT_EQ(res.Pic(h.name), nullptr) << h.name;
    EXPECT_EQ(res.Pic(h.name), nullptr) << h.name;  // said once
    res.SetDict(0, h.name);
    EXPECT_TRUE(res.Dictionary().empty()) << h.name;
    EXPECT_EQ(said, (std::vector<std::string>{"图片无法读取：" + h.name + "（" + h.reason + "）",
                                              "字库无法读取：" + h.name + "（" + h.reason + "）"}));
  }
}

TEST(HostileFiles, ScreenshotsAndScenariosAreRefusedInTheToolsWords) {
  test::ScratchDir dir;
  for (const Hostile& h : MakeHostile(dir)) {
    const std::string path = PathOf(dir, h.name);
    vision::Image image;
    std::string error;
    EXPECT_FALSE(LoadScreenshot(path, image, error)) << path;
    EXPECT_EQ(error, path + ": " + h.english);
    try {
      sim::ReadScenarioFile(path);
      ADD_FAILURE() << path << " was read";
    } catch (const sim::ScenarioError& e) {
      EXPECT_EQ(std::string(e.what()), h.english) << path;
    }
  }
}

TEST(HostileFiles, IniFilesReadAsEmptyAndAreNeverWrittenOver) {
  test::ScratchDir dir;
  fs::create_directory(dir / "dir.ini");
  ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
  test::WriteBytes(dir / "big.ini", "[s]\r\nk=1\r\n");
  fs::resize_file(dir / "big.ini", (16ull << 20) + 1);
  for (const char* name : {"dir.ini", "pipe.ini", "big.ini"}) {
    const fs::path file = dir / name;
    EXPECT_EQ(IniRead(file, "s", "k", "none"), "none") << name;
    // Writing a key anew would lose what the file holds: the write is refused instead.
    EXPECT_FALSE(IniWrite(file, "s", "k", "2")) << name;
  }
  EXPECT_TRUE(fs::is_directory(dir / "dir.ini"));
  EXPECT_TRUE(fs::is_fifo(dir / "pipe.ini"));
  EXPECT_EQ(fs::file_size(dir / "big.ini"), (16ull << 20) + 1);
  EXPECT_EQ(IniRead("/dev/zero", "s", "k", "none"), "none");
  // A file just under the limit is read as usual.
  fs::resize_file(dir / "big.ini", 10);
  ForgetCachedIniFile(dir / "big.ini");  // seen at once, not at the next look at the file
  EXPECT_EQ(IniRead(dir / "big.ini", "s", "k"), "1");
}

}  // namespace
}  // namespace qelvo
