// The tools and a headless instance run by a user on what a player's folder may hold: directories,
// pipes, devices, huge files and links where files should be. Each ends with its own status (no
// signal), says so in one line, and writes nothing outside the run directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app_rig.h"
#include "core/scratch_dir.h"
#include "core/shell.h"
#include "core/text.h"
#include "vision/bmp.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

// Every file under `root` with its bytes (directories and links by their kind).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink())
      files[name] = "link to " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      files[name] = test::ReadBytes(it->path());
    else
      files[name] = "<other>";
  }
  return files;
}

size_t Lines(const std::string& out) {
  return static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
}

class HostileTools : public ::testing::Test {
 protected:
  HostileTools() : run(root / "run"), outside(root / "outside") {
    fs::create_directories(run);
    fs::create_directories(outside / "folder");
    test::WriteBytes(outside / "secret.txt", "not the program's\n");
    // What may lie under the names of files, in the run directory.
    fs::create_directory(run / "鼠标.bmp");
    EXPECT_EQ(::mkfifo((run / "pipe.png").c_str(), 0600), 0);
    test::WriteBytes(run / "huge.png", "");
    fs::resize_file(run / "huge.png", 3ull << 30);  // sparse
    fs::create_directory_symlink(outside / "folder", run / "folder-link.png");
    fs::create_symlink(outside / "none.png", run / "dangling.png");
    before = Snapshot(outside);
  }
  ~HostileTools() override {
    EXPECT_EQ(Snapshot(outside), before) << "something was written outside the run directory";
    std::set<std::string> top;
    for (const auto& e : fs::directory_iterator(root.path())) top.insert(e.path().filename());
    EXPECT_EQ(top, (std::set<std::string>{"outside", "run"}));
  }
  // A tool run from the run directory: its status and both its streams.
  test::ShellRun Tool(const std::string& args) {
    return test::RunShell("cd '" + run.string() + "' && " + QELVO_BINARY + " " + args + " 2>&1");
  }

  test::ScratchDir root;
  fs::path run, outside;
  std::map<std::string, std::string> before;
  const std::vector<std::string> hostile = {"鼠标.bmp", "pipe.png",        "/dev/zero",
                                            "huge.png", "folder-link.png", "dangling.png"};
};

TEST_F(HostileTools, EveryToolRefusesEachInOneLine) {
  const std::vector<std::string> commands = {
      "probe %", "dict list %", "dict add new.txt % 0 0 1 1 ffffff-000000 一", "report %", "sim %"};
  for (const std::string& file : hostile) {
    for (std::string command : commands) {
      command.replace(command.find('%'), 1, "'" + file + "'");
      const test::ShellRun r = Tool(command);
      EXPECT_EQ(r.status, 2) << command << ": " << r.out;
      EXPECT_EQ(Lines(r.out), 1u) << command << ": " << r.out;
      EXPECT_EQ(r.out.rfind(file + ": ", 0), 0u) << command << ": " << r.out;
    }
  }
  EXPECT_FALSE(fs::exists(run / "new.txt"));
}

TEST_F(HostileTools, ProbeSaysOnceThatATemplateIsNoFile) {
  test::WriteBytes(run / "shot.bmp",
                   vision::EncodeBmp(vision::Image(1100, 650, vision::Rgb(1, 2, 3))));
  const test::ShellRun r = Tool("probe shot.bmp --res .");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string line = "图片无法读取：鼠标.bmp（是目录，不是文件）\n";
  size_t seen = 0;
  for (size_t at = r.out.find(line); at != std::string::npos; at = r.out.find(line, at + 1)) ++seen;
  EXPECT_EQ(seen, 1u) << r.out;
}

TEST_F(HostileTools, ReportReadsCompressedJournalsAndRefusesBrokenOnes) {
  const std::string journal =
      R"({"t":"2026-12-13 09:00:00.000","instance":"w1","event":"run_start","why":"start"})"
      "\n"
      R"({"t":"2026-12-13 10:00:00.000","instance":"w1","event":"run_stop","why":"stop"})"
      "\n";
  auto gzip = [](const fs::path& file, const std::string& text) {
    gzFile gz = gzopen(file.c_str(), "wb");
    gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
    gzclose(gz);
  };
  test::WriteBytes(run / "plain.journal.jsonl", journal);
  gzip(run / "closed.journal.jsonl.gz", journal);
  const test::ShellRun plain = Tool("report plain.journal.jsonl");
  const test::ShellRun closed = Tool("report closed.journal.jsonl.gz");
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(closed.status, 0) << closed.out;
  EXPECT_EQ(closed.out, plain.out);

  // Cut short, and a small file whose text is over the limit.
  const std::string whole = test::ReadBytes(run / "closed.journal.jsonl.gz");
  test::WriteBytes(run / "cut.jsonl.gz", whole.substr(0, whole.size() - 6));
  gzip(run / "bomb.jsonl.gz", std::string((64u << 20) + 1, '\n'));
  EXPECT_LT(fs::file_size(run / "bomb.jsonl.gz"), 1u << 20);
  const test::ShellRun cut = Tool("report cut.jsonl.gz");
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.out, "cut.jsonl.gz: broken gzip data\n");
  const test::ShellRun bomb = Tool("report bomb.jsonl.gz");
  EXPECT_EQ(bomb.status, 2);
  EXPECT_EQ(bomb.out, "bomb.jsonl.gz: larger than 64 MiB uncompressed\n");
}

// A headless instance whose controller's files are not what they should be: it starts, says what
// is wrong once, and ends when destroyed, with status 0.
TEST_F(HostileTools, AHeadlessInstanceStartsAndSaysWhatIsWrongOnce) {
  const std::string bad = " 不是可用的 GBK ini 文件：";
  struct Case {
    std::string what;
    std::string file;  // the hostile one, in the run directory
    std::function<void(const fs::path&)> make;
    std::string section;  // of the instance in zh.ini
    std::string says;
  };
  auto dir = [](const fs::path& f) { fs::create_directory(f); };
  auto pipe = [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); };
  auto huge = [](const fs::path& f) {
    test::WriteBytes(f, "");
    fs::resize_file(f, 3ull << 30);
  };
  auto utf16 = [](const fs::path& f) { test::WriteBytes(f, std::string("\xFF\xFE[\0q\0]\0", 8)); };
  auto outside_link = [this](const fs::path& f) { fs::create_symlink(outside / "secret.txt", f); };
  const std::vector<Case> cases = {
      {"pz.ini a directory", "pz.ini", dir, "", "pz.ini" + bad + "是目录，不是文件"},
      {"pz.ini a pipe", "pz.ini", pipe, "", "pz.ini" + bad + "是管道，不是文件"},
      {"pz.ini huge", "pz.ini", huge, "", "pz.ini" + bad + "超过 16 MiB 的大小限制"},
      {"pz.ini UTF-16", "pz.ini", utf16, "",
       "pz.ini" + bad + "是 UTF-16 编码（文件头 FF FE），不是 GBK；不写回 登录进度"},
      {"pz.ini a link outside", "pz.ini", outside_link, "", "pz.ini" + bad + "没有 [qbpz] 节"},
      {"zh.ini a directory", "zh.ini", dir, "w1", "zh.ini" + bad + "是目录，不是文件"},
      {"zh.ini a pipe", "zh.ini", pipe, "w1", "zh.ini" + bad + "是管道，不是文件"},
      {"the profile huge", "甲.ini", huge, "w1", "甲.ini" + bad + "超过 16 MiB 的大小限制"},
      {"the profile UTF-16", "甲.ini", utf16, "w1",
       "甲.ini" + bad + "是 UTF-16 编码（文件头 FF FE），不是 GBK"},
  };
  for (const Case& c : cases) {
    for (const char* name : {"pz.ini", "zh.ini", "甲.ini"}) fs::remove_all(run / name);
    fs::remove_all(run / "logs");
    test::WriteGbkIni(run / "pz.ini", "[qbpz]\nname=甲\n当前窗口=w1\n");
    test::WriteGbkIni(run / "甲.ini", "[运行配置]\n");
    test::WriteGbkIni(run / "zh.ini", "[w1]\n配置=甲\n");
    fs::remove(run / c.file);
    c.make(run / c.file);
    // The controller destroys it a moment later, through a command file it writes anew.
    test::WriteGbkIni(root / "destroy.ini", "[" + c.section + "]\n销毁=销毁\n");
    const std::string line = "cd '" + run.string() +
                             "' && { sleep 1; rm -rf zh.ini; mv ../destroy.ini zh.ini; } & " +
                             "timeout 30 " + QELVO_BINARY + " instance --run-dir '" + run.string() +
                             "' 2>/dev/null; echo \"status $?\"";
    const test::ShellRun r = test::RunShell(line);
    EXPECT_NE(r.out.find("\nstatus 0\n"), std::string::npos) << c.what << "\n" << r.out;
    size_t seen = 0;
    for (size_t at = r.out.find(c.says); at != std::string::npos; at = r.out.find(c.says, at + 1))
      ++seen;
    EXPECT_EQ(seen, 1u) << c.what << "\n" << r.out;
  }
  for (const char* name : {"pz.ini", "zh.ini", "甲.ini"}) fs::remove_all(run / name);
}

}  // namespace
}  // namespace qelvo
