// The player's kit on the command line: the options list and its page, the conventions every
// command keeps (--help, --version, unknown names, one line per failure).
#include <gtest/gtest.h>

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
            "login options probe dict console (qelvo-pilot --help)\n");
}

}  // namespace
}  // namespace qelvo
