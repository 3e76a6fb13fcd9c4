#include "core/ini_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "core/ini.h"
#include "core/scratch_dir.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::WriteBytes;
using test::WriteBytesUnseen;
using Clock = std::chrono::steady_clock;

// Another program rewriting a file the way it likes: in place, or beside it and renamed over it.
enum class Rewrite { kInPlace, kRenamed, kInPlaceKeepingTheTime };

void RewriteFile(const fs::path& file, const std::string& bytes, Rewrite how) {
  const fs::file_time_type before = fs::last_write_time(file);
  if (how == Rewrite::kRenamed) {
    fs::path tmp = file;
    tmp += ".new";
    WriteBytesUnseen(tmp, bytes);
    fs::rename(tmp, file);
    return;
  }
  WriteBytesUnseen(file, bytes);
  // A writer that sets the time back, so only the change time and the size could tell.
  if (how == Rewrite::kInPlaceKeepingTheTime) fs::last_write_time(file, before);
}

// Reads `file` until it gives `want`; how long that took.
Clock::duration TimeUntilSeen(const fs::path& file, const std::string& want) {
  const auto start = Clock::now();
  while (IniRead(file, "s", "k") != want && Clock::now() - start < std::chrono::seconds(2))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return Clock::now() - start;
}

// Slack for a busy machine on top of the recheck interval.
constexpr auto kSeenWithin = kIniRecheck + std::chrono::milliseconds(60);

TEST(IniCache, RewriteOfTheSameSizeIsSeenWithinTheRecheck) {
  for (Rewrite how : {Rewrite::kInPlace, Rewrite::kRenamed, Rewrite::kInPlaceKeepingTheTime}) {
    ScratchDir dir;
    const fs::path file = dir / "p.ini";
    WriteBytes(file, "[s]\r\nk=0\r\n");
    EXPECT_EQ(IniRead(file, "s", "k"), "0");
    // Rewrites in a row, each well within one second and one clock tick of the last, read at
    // once and then until seen; every value has the same size.
    for (int i = 1; i <= 6; ++i) {
      const std::string value = std::to_string(i % 10);
      RewriteFile(file, "[s]\r\nk=" + value + "\r\n", how);
      const auto took = TimeUntilSeen(file, value);
      ASSERT_EQ(IniRead(file, "s", "k"), value) << "rewrite " << i << " way " << int(how);
      EXPECT_LT(took, kSeenWithin) << "rewrite " << i << " way " << int(how);
    }
    // And once the file has settled, a further rewrite still shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(IniRead(file, "s", "k"), "6");
    EXPECT_EQ(IniRead(file, "s", "k"), "6");
    RewriteFile(file, "[s]\r\nk=7\r\n", how);
    EXPECT_LT(TimeUntilSeen(file, "7"), kSeenWithin) << int(how);
    EXPECT_EQ(IniRead(file, "s", "k"), "7") << int(how);
  }
}

TEST(IniCache, FileComingAndGoingIsSeen) {
  ScratchDir dir;
  const fs::path file = dir / "p.ini";
  const auto after_recheck = [] { std::this_thread::sleep_for(kSeenWithin); };
  EXPECT_EQ(IniRead(file, "s", "k", "none"), "none");
  WriteBytesUnseen(file, "[s]\r\nk=1\r\n");
  after_recheck();
  EXPECT_EQ(IniRead(file, "s", "k", "none"), "1");
  EXPECT_EQ(IniRead(file, "s", "j", "none"), "none");
  fs::remove(file);
  after_recheck();
  EXPECT_EQ(IniRead(file, "s", "k", "none"), "none");
  WriteBytesUnseen(file, "[s]\r\nj=2\r\n");
  after_recheck();
  EXPECT_EQ(IniRead(file, "s", "k", "none"), "none");
  EXPECT_EQ(IniRead(file, "s", "j", "none"), "2");
}

TEST(IniCache, OwnWritesAreSeenAtOnceThroughEveryHolder) {
  ScratchDir dir;
  const fs::path file = dir / "zh.ini";
  std::shared_ptr<IniFile> held = CachedIniFile(file);
  EXPECT_EQ(held, CachedIniFile(file));
  for (int i = 0; i < 50; ++i) {
    const std::string value = std::to_string(i);
    ASSERT_TRUE(IniWrite(file, "w1", "k", value));
    ASSERT_EQ(held->Read("w1", "k"), value);
    ASSERT_EQ(IniRead(file, "w1", "k"), value);
  }
}

TEST(IniCache, AnswersFollowTheReadRules) {
  // The same key asked in other spellings and with and without a fallback.
  ScratchDir dir;
  const fs::path file = dir / "a.ini";
  WriteBytes(file, "[Sec]\r\nKey = ' v '\r\nbare\r\n[sec]\r\nother=x\r\n");
  EXPECT_EQ(IniRead(file, "sec", "key"), " v ");
  EXPECT_EQ(IniRead(file, " SEC ", "KEY"), " v ");
  EXPECT_EQ(IniRead(file, "sec", "bare", "f"), "f");
  EXPECT_EQ(IniRead(file, "sec", "bare"), "");
  EXPECT_EQ(IniRead(file, "sec", "other", "f"), "f");  // only the first section counts
  EXPECT_EQ(IniRead(file, "sec", "other", "g"), "g");
}

}  // namespace
}  // namespace qelvo
