// The log file per instance and day: where lines land, when, and what is kept.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/log_folder.h"
#include "app/main_window.h"
#include "core/ini.h"
#include "core/scratch_dir.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

fs::path U8(std::string_view s) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string Gunzip(const fs::path& file) {
  gzFile gz = gzopen(file.c_str(), "rb");
  if (!gz) return "<cannot open>";
  std::string out;
  char buf[4096];
  int n;
  while ((n = gzread(gz, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  gzclose(gz);
  return out;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(DayLog, LinesReachTheFileWithinAboutASecondWithoutAFlush) {
  ScratchDir dir;
  VirtualClock clock(FromLocalTime(2026, 12, 13, 9, 5, 7));
  MainWindow w(dir.path(), clock);
  w.SetCaption("w1");
  w.AppendLog("等待创建游戏连接");
  const fs::path file = dir / "logs" / "w1" / "2026-12-13.log";
  const std::string want = MainWindow::LogLine(clock.Now(), "等待创建游戏连接");
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadBytes(file) != want && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadBytes(file), want);
}

TEST(DayLog, StartUpLinesGoToTheFolderOfTheCaptionSetAfterThem) {
  ScratchDir dir;
  VirtualClock clock(FromLocalTime(2026, 12, 13, 9, 0, 0));
  MainWindow w(dir.path(), clock);
  w.AppendRaw("插件版本\r\n");  // before the start-up knows the instance's name
  w.SetCaption("一号");
  w.AppendLog("开始");
  w.FlushLog();
  EXPECT_EQ(w.log_folder(), dir / "logs" / U8("一号"));
  EXPECT_EQ(ReadBytes(w.log_folder() / "2026-12-13.log"),
            "插件版本\r\n" + MainWindow::LogLine(clock.Now(), "开始"));
  EXPECT_EQ(Names(dir / "logs"), std::set<std::string>{"一号"});
}

TEST(DayLog, NamesThatAreNoFileNamesAreMadeSafe) {
  struct Case {
    std::string name;
    std::string safe;  // without the hash, which follows when the name had to change
    bool hashed;
  };
  const std::string long_name(300, 'n');
  const Case cases[] = {
      {"w1", "w1", false},
      {"窗口 1", "窗口 1", false},
      {"", kUnnamedInstance, false},
      {"a/b", "a_b", true},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i", true},
      {"tab\there", "tab_here", true},
      {"CON", "_CON", true},
      {"lpt1.txt", "_lpt1.txt", true},
      {"com10", "com10", false},
      {"end. ", "end__", true},
      {".", "_", true},
      {"..", "__", true},
      {long_name, std::string(100, 'n'), true},
  };
  std::set<std::string> seen;
  for (const Case& c : cases) {
    const std::string safe = SafeFileName(c.name);
    if (!c.safe.empty()) {
      EXPECT_EQ(safe.substr(0, c.safe.size()), c.safe) << c.name;
      EXPECT_EQ(safe.size(), c.safe.size() + (c.hashed ? 9 : 0)) << c.name;
    }
    if (c.hashed) {
      EXPECT_EQ(safe[safe.size() - 9], '~') << c.name;
    }
    EXPECT_EQ(safe.find_first_of(std::string("<>:\"/\\|?*\t", 10)), std::string::npos) << safe;
    EXPECT_LE(safe.size(), 120u);
    EXPECT_TRUE(seen.insert(safe).second) << "two names met in " << safe;
  }
  // Two names that differ only in characters replaced still get folders of their own.
  EXPECT_NE(SafeFileName("a:b"), SafeFileName("a?b"));
  EXPECT_EQ(InstanceLogDir("/run", "a:b"), fs::path("/run/logs") / SafeFileName("a:b"));
  // A cut long name ends on a whole UTF-8 character.
  const std::string cut = SafeFileName(std::string(99, 'x') + "名字");
  EXPECT_EQ(cut.substr(0, cut.size() - 9), std::string(99, 'x'));
}

TEST(DayLog, TheDayFollowsTheRunsClockAndTheClosedDayIsCompressed) {
  ScratchDir dir;
  VirtualClock clock(FromLocalTime(2026, 12, 13, 23, 59, 58));
  const fs::path folder = dir / "logs" / "w1";
  std::string before, after;
  {
    MainWindow w(dir.path(), clock);
    w.SetCaption("w1");
    w.AppendLog("午夜前");
    before += MainWindow::LogLine(clock.Now(), "午夜前");
    clock.Advance(3000);
    w.AppendLog("午夜后");
    after += MainWindow::LogLine(clock.Now(), "午夜后");
    // A line whose stamp was taken just before midnight by a slower thread stays in the new day.
    clock.Advance(-2000);
    w.AppendLog("迟到");
    after += MainWindow::LogLine(clock.Now(), "迟到");
  }
  EXPECT_EQ(Names(folder), (std::set<std::string>{"2026-12-13.log.gz", "2026-12-14.log"}));
  EXPECT_EQ(Gunzip(folder / "2026-12-13.log.gz"), before);
  EXPECT_EQ(ReadBytes(folder / "2026-12-14.log"), after);
}

TEST(DayLog, StartUpDeletesOldDaysAndCompressesClosedOnes) {
  struct Case {
    const char* setting;  // "保留天数" in the settings; nullptr: no settings file
    std::set<std::string> left;
  };
  const std::set<std::string> always = {"2026-12-13.log", "2026-12-20.log", "notes.txt",
                                        "journal.json", "2026-12-1.log"};
  auto with = [&](std::set<std::string> more) {
    more.insert(always.begin(), always.end());
    return more;
  };
  const Case cases[] = {
      {nullptr, with({"2026-12-06.log.gz", "2026-12-12.log.gz", "2026-12-10.log.gz"})},
      {"7", with({"2026-12-06.log.gz", "2026-12-12.log.gz", "2026-12-10.log.gz"})},
      {"abc", with({"2026-12-06.log.gz", "2026-12-12.log.gz", "2026-12-10.log.gz"})},
      {"3", with({"2026-12-12.log.gz", "2026-12-10.log.gz"})},
      {"0", with({})},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.setting) {
      ASSERT_TRUE(IniWrite(dir / "qelvo-pilot.ini", kLogSection, kLogKeepDaysKey, c.setting));
    }
    const fs::path folder = dir / "logs" / "w1";
    fs::create_directories(folder);
    const std::map<std::string, std::string> files = {
        {"2026-12-05.log.gz", "old"},
        {"2026-12-06.log", "a week ago\r\n"},
        {"2026-12-10.log", "second half\r\n"},
        {"2026-12-10.log.gz", ""},  // filled below
        {"2026-12-12.log", "yesterday\r\n"},
        {"2026-12-13.log", "earlier today\r\n"},
        {"2026-12-20.log", "ahead\r\n"},
        {"notes.txt", "n"},
        {"journal.json", "{}"},
        {"2026-12-1.log", "not a day file"},
    };
    for (const auto& [name, bytes] : files) WriteBytes(folder / name, bytes);
    // A day compressed before and written again later keeps both parts, in order.
    {
      gzFile gz = gzopen((folder / "2026-12-10.log.gz").c_str(), "wb");
      gzputs(gz, "first half\r\n");
      gzclose(gz);
    }
    VirtualClock clock(FromLocalTime(2026, 12, 13, 8, 0, 0));
    {
      MainWindow w(dir.path(), clock);
      w.SetCaption("w1");
      w.AppendLog("今天");
    }
    EXPECT_EQ(Names(folder), c.left) << (c.setting ? c.setting : "no setting");
    EXPECT_EQ(ReadBytes(folder / "2026-12-13.log"),
              "earlier today\r\n" + MainWindow::LogLine(clock.Now(), "今天"));
    if (c.left.count("2026-12-12.log.gz")) {
      EXPECT_EQ(Gunzip(folder / "2026-12-12.log.gz"), "yesterday\r\n");
      EXPECT_EQ(Gunzip(folder / "2026-12-10.log.gz"), "first half\r\nsecond half\r\n");
    }
    EXPECT_EQ(ReadBytes(folder / "2026-12-20.log"), "ahead\r\n");
  }
}

// Links in the instance's folder, under the names the log uses, pointing outside it: nothing
// outside is written, read into the folder or removed, whatever the links' names.
TEST(DayLog, TheTidyingAndTheLogNeverReachThroughALink) {
  ScratchDir dir, outside;
  const fs::path folder = dir / "logs" / "w1";
  fs::create_directories(folder);
  const std::string secret = "outside, not ours\n";
  const std::vector<std::string> links = {
      "2026-12-13.log.gz.tmp",  // where an older tidying wrote its compression
      "2026-12-12.log.gz",      // a closed day's compression, to be added to
      "2026-12-11.log",         // a closed day to compress
      "2026-12-11.journal.jsonl",
      "2026-12-14.log",  // today's log
  };
  for (const std::string& name : links) {
    WriteBytes(outside / name, secret);
    fs::create_symlink(outside / name, folder / name);
  }
  WriteBytes(folder / "2026-12-13.log", "yesterday\r\n");
  WriteBytes(folder / "2026-12-12.log", "two days ago\r\n");
  // The evidence folder a link to a folder outside holding a file of an evidence's name.
  fs::create_directory(outside / "evidence");
  WriteBytes(outside / "evidence" / "2000-01-01_00-00-00.log", secret);
  fs::create_directory_symlink(outside / "evidence", folder / "evidence");
  VirtualClock clock(FromLocalTime(2026, 12, 14, 8, 0, 0));
  {
    MainWindow w(dir.path(), clock);
    w.SetCaption("w1");
    w.AppendLog("今天");
  }
  for (const std::string& name : links) {
    EXPECT_EQ(ReadBytes(outside / name), secret) << name;
    EXPECT_TRUE(fs::is_symlink(folder / name)) << name << " is a link left alone";
  }
  // Yesterday is compressed beside the link, under a temporary name of its own.
  EXPECT_EQ(Gunzip(folder / "2026-12-13.log.gz"), "yesterday\r\n");
  EXPECT_FALSE(fs::exists(folder / "2026-12-13.log"));
  // The day whose compression is a link stays as it is.
  EXPECT_EQ(ReadBytes(folder / "2026-12-12.log"), "two days ago\r\n");
  for (const std::string& name : Names(folder)) {
    if (name != "2026-12-13.log.gz.tmp") {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
  std::set<std::string> outside_names(links.begin(), links.end());
  outside_names.insert("evidence");
  EXPECT_EQ(Names(outside.path()), outside_names);
  EXPECT_EQ(ReadBytes(outside / "evidence" / "2000-01-01_00-00-00.log"), secret);
}

// Journals are kept as long as the logs and compressed as they are; the watchdog's evidence for
// its own number of days and up to its size, the oldest going first.
TEST(DayLog, JournalsAndEvidenceExpireByTheirDays) {
  ScratchDir dir;
  const fs::path folder = dir / "logs" / "w1";
  const fs::path evidence = folder / "evidence";
  fs::create_directories(evidence);
  ASSERT_TRUE(IniWrite(dir / "qelvo-pilot.ini", "看门狗", "证据天数", "2"));
  for (const char* name : {"2000-01-01.journal.jsonl", "2026-12-05.journal.jsonl.gz",
                           "2026-12-06.journal.jsonl", "2026-12-12.journal.jsonl",
                           "2026-12-13.journal.jsonl", "2026-12-12.journal.jsonl.gz.77-0.tmp"})
    WriteBytes(folder / name, std::string("{\"day\":\"") + name + "\"}\n");
  for (const char* name :
       {"2026-12-10_08-00-00.log", "2026-12-10_08-00-00.png", "2026-12-11_09-30-00.log",
        "2026-12-12_23-59-59.png", "2026-12-13_07-00-00.log", "notes.txt"})
    WriteBytes(evidence / name, "e");
  VirtualClock clock(FromLocalTime(2026, 12, 13, 8, 0, 0));
  {
    MainWindow w(dir.path(), clock);
    w.SetCaption("w1");
    w.AppendLog("今天");
  }
  EXPECT_EQ(Names(folder),
            (std::set<std::string>{"2026-12-06.journal.jsonl.gz", "2026-12-12.journal.jsonl.gz",
                                   "2026-12-12.journal.jsonl.gz.77-0.tmp",
                                   "2026-12-13.journal.jsonl", "2026-12-13.log", "evidence"}));
  EXPECT_EQ(Gunzip(folder / "2026-12-12.journal.jsonl.gz"),
            "{\"day\":\"2026-12-12.journal.jsonl\"}\n");
  EXPECT_EQ(Names(evidence),
            (std::set<std::string>{"2026-12-11_09-30-00.log", "2026-12-12_23-59-59.png",
                                   "2026-12-13_07-00-00.log", "notes.txt"}));
}

TEST(DayLog, EvidenceOverItsSizeLosesTheOldestFirstButNeverTheNewest) {
  ScratchDir dir;
  const std::vector<std::string> names = {"2026-12-13_01-00-00.png", "2026-12-13_02-00-00.png",
                                          "2026-12-13_03-00-00.log", "2026-12-13_03-00-00.png"};
  for (const std::string& name : names) {
    WriteBytes(dir / name, "");
    fs::resize_file(dir / name, 20'000'000);  // sparse
  }
  const LocalTime today = ToLocalTime(FromLocalTime(2026, 12, 13, 8, 0, 0));
  PruneEvidence(dir.path(), today, 7);
  // 80 MB: the two oldest go, 40 MB are left.
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"2026-12-13_03-00-00.log", "2026-12-13_03-00-00.png"}));
  // The evidence just written stays even when it alone is over the size.
  PruneEvidence(dir.path(), today, 7, 1000, "2026-12-13_03-00-00");
  EXPECT_EQ(Names(dir.path()),
            (std::set<std::string>{"2026-12-13_03-00-00.log", "2026-12-13_03-00-00.png"}));
  PruneEvidence(dir.path(), today, 7, 1000);
  EXPECT_TRUE(Names(dir.path()).empty());
}

// Instances started from one folder, as separate processes writing at once: every line of each
// reaches its own instance's file whole and in order. Two of them carry the same name and so
// share a file, which still holds every line of both, none split by the other's.
TEST(DayLog, InstancesInOneFolderWritingAtOnceLoseAndSplitNoLine) {
  ScratchDir dir;
  const std::vector<std::string> names = {"甲", "乙", "丙", "甲"};
  constexpr int kLines = 4000;
  // Line n of writer p: its size varies from a few bytes to several pages.
  auto message = [](size_t p, int n) {
    const size_t filler = n % 97 == 0 ? 20000 + n : static_cast<size_t>(n % 50) * 7;
    return "P" + std::to_string(p) + "#" + std::to_string(n) + "#" + std::string(filler, 'x');
  };
  const int64_t start = FromLocalTime(2026, 12, 13, 12, 0, 0);
  std::vector<pid_t> children;
  for (size_t p = 0; p < names.size(); ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      {
        VirtualClock clock(start);
        MainWindow w(dir.path(), clock);
        w.SetCaption(names[p]);
        for (int n = 0; n < kLines; ++n) {
          w.AppendLog(message(p, n));
          if (n % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string prefix = MainWindow::LogLine(ToLocalTime(start), "");
  const std::string stamp = prefix.substr(0, prefix.size() - 2);
  std::map<size_t, int> next;
  for (const std::string& name : std::set<std::string>(names.begin(), names.end())) {
    const std::string text = ReadBytes(dir / "logs" / U8(name) / "2026-12-13.log");
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t end = text.find("\r\n", pos);
      ASSERT_NE(end, std::string::npos) << "a line without its end in " << name;
      const std::string line = text.substr(pos, end - pos);
      pos = end + 2;
      ASSERT_EQ(line.compare(0, stamp.size(), stamp), 0) << line.substr(0, 80);
      const std::string body = line.substr(stamp.size());
      ASSERT_EQ(body[0], 'P') << body.substr(0, 80);
      const size_t p = std::stoul(body.substr(1));
      ASSERT_LT(p, names.size());
      ASSERT_EQ(names[p], name) << "a line in another instance's file";
      ASSERT_EQ(body, message(p, next[p])) << "writer " << p;
      ++next[p];
    }
  }
  for (size_t p = 0; p < names.size(); ++p) EXPECT_EQ(next[p], kLines) << "writer " << p;
}

}  // namespace
}  // namespace qelvo
