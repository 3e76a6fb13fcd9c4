#include "core/ini.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/file_lock.h"
#include "core/file_replace.h"
#include "core/scratch_dir.h"
#include "core/text.h"

namespace qelvo {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// GBK bytes of the names the tests put on disk.
#define GBK_RUN_CONFIG "\xd4\xcb\xd0\xd0\xc5\xe4\xd6\xc3"          // 运行配置
#define GBK_FLY_SHOES "\xd1\xa1\xd4\xf1\xbf\xf2_\xb7\xc9\xd0\xac"  // 选择框_飞鞋
#define GBK_NAME "\xc3\xfb\xd7\xd6"                                // 名字
// Split in two because a hex escape takes every hex digit that follows: "\x81A" would be read as
// the single escape 0x81A.
#define GBK_SHANG \
  "\x81"          \
  "A"                   // 丄
// The "]" may stay in the same literal, as it is no hex digit and ends the escape. A parser that
// looked at single bytes could take it for the end of the section header.
#define GBK_LV "\x91]"  // 慮, trail byte "]"

struct ReadCase {
  const char* what;
  const char* file;  // bytes on disk
  const char* section;
  const char* key;
  const char* expected;  // with fallback "<none>"
};

// The first match settles the answer even when it has no value to give. With "k" followed by "k=1"
// the bare line wins and the fallback comes back, and a second [S] section is not searched for a
// key the first [s] lacks.
const ReadCase kReadCases[] = {
    {"plain", "[s]\r\nk=v\r\n", "s", "k", "v"},
    {"section and key ignore ASCII case", "[SeC]\r\nKeY=v\r\n", "sEc", "kEy", "v"},
    {"blanks around key and value", "[s]\r\n \t k \t= \t v w \t\r\n", "s", "k", "v w"},
    {"blanks around the asked names", "[s]\r\nk=v\r\n", " s\t", "\tk ", "v"},
    {"double quotes keep inner blanks", "[s]\r\nk=\" 1\"\r\n", "s", "k", " 1"},
    {"blanks outside quotes trimmed", "[s]\r\nk= 1 \r\n", "s", "k", "1"},
    {"single quotes", "[s]\r\nk='1 '\r\n", "s", "k", "1 "},
    {"quotes not enclosing the whole value", "[s]\r\nk=\"a\" b\r\n", "s", "k", "\"a\" b"},
    {"mismatched quotes", "[s]\r\nk=\"a'\r\n", "s", "k", "\"a'"},
    {"a lone quote", "[s]\r\nk=\"\r\n", "s", "k", "\""},
    {"empty quotes", "[s]\r\nk=\"\"\r\n", "s", "k", ""},
    {"empty value", "[s]\r\nk=\r\n", "s", "k", ""},
    {"value holding =", "[s]\r\nk=a=b\r\n", "s", "k", "a=b"},
    {"first key wins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1"},
    {"first section wins", "[s]\r\na=1\r\n[S]\r\nk=2\r\n", "s", "k", "<none>"},
    {"key in another section", "[t]\r\nk=1\r\n[s]\r\nj=2\r\n", "s", "k", "<none>"},
    {"key before any section", "k=1\r\n[s]\r\n", "s", "k", "<none>"},
    {"missing section", "[s]\r\nk=1\r\n", "t", "k", "<none>"},
    {"missing key", "[s]\r\nk=1\r\n", "s", "j", "<none>"},
    {"key without =", "[s]\r\nk\r\nk=1\r\n", "s", "k", "<none>"},
    {"comment line", "[s]\r\n;k=1\r\n", "s", "k", "<none>"},
    {"[ without ] is no section", "[s]\r\n[t\r\nk=1\r\n", "s", "k", "1"},
    {"section header up to its last ]", "[a]b]\r\nk=1\r\n", "a]b", "k", "1"},
    {"LF line ends", "[s]\nk=v\n", "s", "k", "v"},
    {"no line end at the end", "[s]\r\nk=v", "s", "k", "v"},
    {"GBK names and value", "[" GBK_RUN_CONFIG "]\r\n" GBK_FLY_SHOES "=" GBK_NAME "\r\n",
     "运行配置", "选择框_飞鞋", "名字"},
    // 丄 and 乤 are 0x81 0x41 and 0x81 0x61 in GBK: only the trail byte's "case" differs.
    {"trail byte A is no letter", "[s]\r\n" GBK_SHANG "=1\r\n", "s", "乤", "<none>"},
    {"trail byte A found as itself", "[s]\r\n" GBK_SHANG "=1\r\n", "s", "丄", "1"},
    {"trail byte ] inside a section name", "[" GBK_LV "]\r\nk=1\r\n", "慮", "k", "1"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.what;
}

class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsAsWindowsDoes) {
  ScratchDir dir;
  const ReadCase& c = GetParam();
  WriteBytes(dir / "a.ini", c.file);
  EXPECT_EQ(IniRead(dir / "a.ini", c.section, c.key, "<none>"), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Rules, IniReadTest, ::testing::ValuesIn(kReadCases));

TEST(IniRead, MissingFileGivesTheFallback) {
  ScratchDir dir;
  EXPECT_EQ(IniRead(dir / "none.ini", "s", "k", "dflt"), "dflt");
  // With no fallback given, a missing file reads like an empty value.
  EXPECT_EQ(IniRead(dir / "none.ini", "s", "k"), "");
}

TEST(IniWrite, NewFileIsGbkWithCrLf) {
  ScratchDir dir;
  ASSERT_TRUE(IniWrite(dir / "p.ini", "运行配置", "选择框_飞鞋", "名字"));
  EXPECT_EQ(ReadBytes(dir / "p.ini"), "[" GBK_RUN_CONFIG "]\r\n" GBK_FLY_SHOES "=" GBK_NAME "\r\n");
  EXPECT_EQ(IniRead(dir / "p.ini", "运行配置", "选择框_飞鞋"), "名字");
}

// A file as the controller and a hand might leave it: comments, blank lines, quotes, odd spacing.
constexpr const char* kKeptFile =
    "; written by hand\r\n"
    "[a]\r\n"
    "x = \"quoted\" \r\n"
    "KEY = old\r\n"
    ";note\r\n"
    "\r\n"
    "[" GBK_RUN_CONFIG "]\r\n" GBK_FLY_SHOES
    "=1\r\n"
    "\r\n";

// The expected text is the complete file, so a change to any line the edit should not touch fails
// the case too.
struct WriteCase {
  const char* what;
  const char* section;
  const char* key;
  const char* value;
  const char* expected;  // the whole file afterwards
};

// Replacing keeps the line up to its "=" and drops the blank after it: "KEY = old" becomes "KEY
// =new". An appended key goes before the blank lines that end its section, so y=2 follows ";note"
// and not the empty line. A value is written with its blanks, as " 3 " shows, though a read would
// trim them.
const WriteCase kWriteCases[] = {
    {"replace in place, key kept as written", "A", "key", "new",
     "; written by hand\r\n[a]\r\nx = \"quoted\" \r\nKEY =new\r\n;note\r\n\r\n"
     "[" GBK_RUN_CONFIG "]\r\n" GBK_FLY_SHOES "=1\r\n\r\n"},
    {"append after the last line of the section", "a", "y", "2",
     "; written by hand\r\n[a]\r\nx = \"quoted\" \r\nKEY = old\r\n;note\r\ny=2\r\n\r\n"
     "[" GBK_RUN_CONFIG "]\r\n" GBK_FLY_SHOES "=1\r\n\r\n"},
    {"append in a GBK section", "运行配置", "名字", "\"0\"",
     "; written by hand\r\n[a]\r\nx = \"quoted\" \r\nKEY = old\r\n;note\r\n\r\n"
     "[" GBK_RUN_CONFIG "]\r\n" GBK_FLY_SHOES "=1\r\n" GBK_NAME "=\"0\"\r\n\r\n"},
    {"new section at the end", "b", "z", " 3 ",
     "; written by hand\r\n[a]\r\nx = \"quoted\" \r\nKEY = old\r\n;note\r\n\r\n"
     "[" GBK_RUN_CONFIG "]\r\n" GBK_FLY_SHOES "=1\r\n\r\n[b]\r\nz= 3 \r\n"},
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.what;
}

class IniWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, KeepsEveryOtherByte) {
  ScratchDir dir;
  const WriteCase& c = GetParam();
  WriteBytes(dir / "a.ini", kKeptFile);
  ASSERT_TRUE(IniWrite(dir / "a.ini", c.section, c.key, c.value)) << c.what;
  EXPECT_EQ(ReadBytes(dir / "a.ini"), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Edits, IniWriteTest, ::testing::ValuesIn(kWriteCases));

TEST(IniWrite, ValueReadsBackWithTheReadRules) {
  ScratchDir dir;
  // The cases run in order on one file and one key, so each write after the first replaces the
  // value left by the one before. Blanks survive a read only inside quotes: "\" 1\"" gives " 1",
  // but " 1 " gives "1".
  const struct {
    const char* written;
    const char* read;
  } cases[] = {{"1", "1"},
               {"\" 1\"", " 1"},
               {" 1 ", "1"},
               {"名字", "名字"},
               {"", ""},
               // An empty value is replaced as any other (the line "k=" holds its "=").
               {"2", "2"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(IniWrite(dir / "a.ini", "s", "k", c.written));
    EXPECT_EQ(IniRead(dir / "a.ini", "s", "k", "<none>"), c.read) << c.written;
  }
}

TEST(IniWrite, FileWithoutFinalLineEndGetsOne) {
  ScratchDir dir;
  WriteBytes(dir / "a.ini", "[s]\r\nk=1");
  // The open last line must be ended first, or the file would hold "k=1j=2".
  ASSERT_TRUE(IniWrite(dir / "a.ini", "s", "j", "2"));
  ASSERT_TRUE(IniWrite(dir / "a.ini", "t", "i", "3"));
  EXPECT_EQ(ReadBytes(dir / "a.ini"), "[s]\r\nk=1\r\nj=2\r\n[t]\r\ni=3\r\n");
}

TEST(IniWrite, RefusesWhatWouldBreakTheFile) {
  ScratchDir dir;
  const std::string before = "[s]\r\nk=1\r\n";
  WriteBytes(dir / "a.ini", before);
  // A line break in any argument would add a line of its own: the value "2\r\nj=3" would plant a
  // key j. A key holding "=" could not be read back, since "k=j=2" reads as key k with the value
  // "j=2". An empty or blank key is refused as well.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } refused[] = {
      {"s", "k", "2\r\nj=3"}, {"s", "k", "2\n"}, {"s", "k", "\r"},  {"s\r\n", "k", "2"},
      {"s", "k\n", "2"},      {"s", "", "2"},    {"s", "k=j", "2"}, {"s", " ", "2"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(IniWrite(dir / "a.ini", r.section, r.key, r.value)) << r.value;
    // The refusal has to come before the file is created, which the exists check below confirms.
    EXPECT_FALSE(IniWrite(dir / "new.ini", r.section, r.key, r.value)) << r.value;
  }
  EXPECT_EQ(ReadBytes(dir / "a.ini"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.ini"));
}

TEST(IniWrite, FailsInAMissingDirectory) {
  ScratchDir dir;
  // The directory "no" was never made, and the write must report failure and not create it.
  EXPECT_FALSE(IniWrite(dir / "no" / "a.ini", "s", "k", "1"));
}

// The controller reads the command file while we rewrite it: every read must see a whole file,
// the old one or the new one, never a half-written one.
TEST(IniWrite, ConcurrentReaderSeesWholeFiles) {
  ScratchDir dir;
  const auto file = dir / "zh.ini";
  std::string padding;
  for (int i = 0; i < 2000; ++i)
    padding += "pad" + std::to_string(i) + "=" + std::string(40, 'x') + "\r\n";
  WriteBytes(file, "[s]\r\n" + padding + "k=0\r\n");

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, bad{0};
  std::thread reader([&] {
    while (!done.load()) {
      const std::string v = IniRead(file, "s", "k", "<none>");
      if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos) ++bad;
      ++reads;
    }
  });
  for (int i = 1; i <= 300; ++i) ASSERT_TRUE(IniWrite(file, "s", "k", std::to_string(i)));
  // Must be set before the join, as the reader loops until it sees the flag.
  done = true;
  reader.join();

  EXPECT_EQ(bad.load(), 0) << "of " << reads.load() << " reads";
  // No bad reads would prove nothing if the reader had never run.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(IniRead(file, "s", "k"), "300");
  // No temporary file is left beside it; only the lock file.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    files.push_back(e.path().filename().string());
  // Directory iteration comes in no fixed order.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"zh.ini", "zh.ini.lock"}));
}

// An instance whose name is empty or holds "]" still has its own section.
TEST(IniWrite, EmptyNamesAndNamesWithABracketAreSections) {
  ScratchDir dir;
  const auto file = dir / "zh.ini";
  WriteBytes(file, "[a]\r\nk=1\r\n");
  ASSERT_TRUE(IniWrite(file, "", "停止状态", "未知"));
  ASSERT_TRUE(IniWrite(file, "x]y", "k", "2"));
  // The [] section exists by now, so this key joins it ahead of [x]y] and no second [] is added.
  ASSERT_TRUE(IniWrite(file, "", "k", "3"));
  EXPECT_EQ(ReadBytes(file),
            "[a]\r\nk=1\r\n[]\r\n" + Utf8ToGbk("停止状态=未知") + "\r\nk=3\r\n[x]y]\r\nk=2\r\n");
  EXPECT_EQ(IniRead(file, "", "停止状态"), "未知");
  EXPECT_EQ(IniRead(file, "x]y", "k"), "2");
  EXPECT_EQ(IniRead(file, "a", "k"), "1");
  EXPECT_TRUE(IniSectionNameUsable(""));
  EXPECT_TRUE(IniSectionNameUsable("x]y"));
  // The length is given because a plain C string would end at the zero byte.
  EXPECT_FALSE(IniSectionNameUsable(std::string("a\0b", 3)));
  EXPECT_FALSE(IniSectionNameUsable("a\nb"));
}

// Writers in several processes (the instances) change one file at once: no change is lost.
TEST(IniWrite, WritersInManyProcessesLoseNothing) {
  ScratchDir dir;
  const auto file = dir / "zh.ini";
  // Each child fills a section of its own, 240 keys in total. If one process wrote back a file it
  // had read before another's change, that other key would be missing at the end.
  constexpr int kProcesses = 6, kWrites = 40;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The write stands left of && so that it still runs after an earlier failure. The child
      // leaves through _exit, which skips the ScratchDir destructor; otherwise the first child to
      // finish would delete the directory under the others.
      bool ok = true;
      for (int i = 0; i < kWrites; ++i)
        ok = IniWrite(file, "w" + std::to_string(p), "k" + std::to_string(i), "1") && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  // All children must have ended before the keys are counted.
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int lost = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kWrites; ++i)
      lost += IniRead(file, "w" + std::to_string(p), "k" + std::to_string(i)) != "1";
  EXPECT_EQ(lost, 0);
}

// A writer that holds the lock file keeps ours waiting; one that holds it too long is passed after
// 2 s with one line of notice, and the write still lands.
TEST(IniWrite, WaitsForTheLockFileAtMostTwoSeconds) {
  ScratchDir dir;
  const auto file = dir / "zh.ini";
  std::vector<std::string> notices;
  // The notice arrives as a view and is stored as a string of its own, so it can be examined after
  // the write returns.
  SetIniNotice([&](std::string_view line) { notices.emplace_back(line); });
  // Held briefly by another process: our write waits for it, then goes ahead with no notice.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child reports through its exit status whether it got the lock. Without that, the write
    // could pass unhindered and the test would show nothing.
    FileLock held(dir / "zh.ini.lock", 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(held.locked() ? 400 : 0));
    ::_exit(held.locked() ? 0 : 1);
  }
  // Gives the child time to take the lock. About 300 of its 400 ms then remain, well within the 2
  // s limit.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(IniWrite(file, "s", "k", "1"));
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(notices.empty());
  // Held for good: after the wait the write goes ahead and says so once.
  FileLock stuck(dir / "zh.ini.lock", 0);
  // This process holds the lock that its own write then asks for, so the notice appears only if
  // FileLock also shuts out a second holder within one process.
  ASSERT_TRUE(stuck.locked());
  ASSERT_TRUE(IniWrite(file, "s", "k", "2"));
  EXPECT_EQ(IniRead(file, "s", "k"), "2");
  // One notice in total: the write gave it, and the read in between added none.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("zh.ini.lock"), std::string::npos) << notices[0];
  // The callback refers to the local vector, so it must be gone before that is destroyed.
  SetIniNotice(nullptr);
}

// The file's names beside `file` in its directory, sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Replaces of files as a test wants them: `busy` tries are told as busy (another program holds the
// file, as on Windows), then `failed` ones fail outright, then the system's own replace runs.
// `before_each` runs at each try, as another writer might.
struct HeldFile {
  HeldFile() {
    SetFileReplacer([this](const std::filesystem::path& target, const std::filesystem::path& with) {
      ++tries;
      if (before_each) before_each();
      if (busy > 0) {
        --busy;
        return FileReplaced{false, true, "被占用"};
      }
      if (failed > 0) {
        --failed;
        return FileReplaced{false, false, "坏了"};
      }
      return SystemReplaceFileWith(target, with);
    });
    SetIniNotice([this](std::string_view line) { notices.emplace_back(line); });
  }
  ~HeldFile() {
    SetFileReplacer(nullptr);
    SetIniNotice(nullptr);
  }
  int busy = 0, failed = 0, tries = 0;
  std::function<void()> before_each;
  std::vector<std::string> notices;
};

// A file that another program holds open for a moment is replaced once it lets go, within the
// same write and without a word; a writer that changed the file meanwhile keeps its change.
TEST(IniWrite, AFileHeldForAMomentIsReplacedOnceItIsFree) {
  ScratchDir dir;
  const auto file = dir / "zh.ini";
  WriteBytes(file, "[s]\r\nk=1\r\n");
  HeldFile held;
  held.busy = 3;
  ASSERT_TRUE(IniWrite(file, "s", "k", "2"));
  EXPECT_EQ(held.tries, 4);
  EXPECT_EQ(ReadBytes(file), "[s]\r\nk=2\r\n");

  // The holder was a writer: its file is read and changed again.
  held.busy = 2;
  held.before_each = [&] {
    if (held.tries == 1) WriteBytes(file, "[s]\r\nk=2\r\n[t]\r\nj=9\r\n");
  };
  held.tries = 0;
  ASSERT_TRUE(IniWrite(file, "s", "k", "3"));
  EXPECT_EQ(ReadBytes(file), "[s]\r\nk=3\r\n[t]\r\nj=9\r\n");
  EXPECT_TRUE(held.notices.empty());
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"zh.ini", "zh.ini.lock"}));
}

// A replace that cannot be done (the file held for the whole 2 s, or refused outright) leaves the
// file as it was, no temporary beside it, and one line of notice; while the file keeps failing,
// each later write tries once and says nothing more. After a write that lands, a new failure is
// told again.
TEST(IniWrite, AFileHeldForGoodFailsTheWriteWithOneNotice) {
  ScratchDir dir;
  const auto file = dir / "zh.ini";
  const std::string before = "[s]\r\nk=1\r\n";
  WriteBytes(file, before);
  HeldFile held;
  held.busy = 1 << 30;
  EXPECT_FALSE(IniWrite(file, "s", "k", "2"));
  EXPECT_GT(held.tries, 10);
  EXPECT_EQ(held.notices, std::vector<std::string>{"zh.ini 未能写入: 被占用, 等待 2 秒无果"});
  for (int i = 0; i < 3; ++i) {
    held.tries = 0;
    EXPECT_FALSE(IniWrite(file, "s", "k", "2"));
    EXPECT_EQ(held.tries, 1);
  }
  EXPECT_EQ(held.notices.size(), 1u);
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(IniRead(file, "s", "k"), "1");

  held.busy = 0;
  ASSERT_TRUE(IniWrite(file, "s", "k", "2"));
  EXPECT_EQ(IniRead(file, "s", "k"), "2");
  held.failed = 2;
  held.tries = 0;
  EXPECT_FALSE(IniWrite(file, "s", "k", "3"));
  EXPECT_FALSE(IniWrite(file, "s", "k", "3"));
  EXPECT_EQ(held.tries, 2);
  EXPECT_EQ(held.notices.back(), "zh.ini 未能写入: 坏了");
  EXPECT_EQ(held.notices.size(), 2u);
  EXPECT_EQ(IniRead(file, "s", "k"), "2");
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"zh.ini", "zh.ini.lock"}));
}

}  // namespace
}  // namespace qelvo
