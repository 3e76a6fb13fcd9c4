// The watchdog: when it acts, what it says and keeps, and when it stops the run instead.
#include "app/watchdog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/scratch_dir.h"

namespace qelvo {
namespace {

// Stores each message as its own string, because the view it receives need not outlive the call.
struct Lines : LogSink {
  void AppendLog(std::string_view message) override { lines.emplace_back(message); }
  std::vector<std::string> lines;
};

TEST(WatchdogSettingsTest, MinutesFromTheSettingsFile) {
  test::ScratchDir dir;
  const auto file = dir / "qelvo-pilot.ini";
  EXPECT_EQ(ReadWatchdogMinutes(file), 10);  // no file
  // Blanks around a number are accepted, but text after it, a minus sign or an empty value gives
  // the default of 10. 0 is a valid setting of its own and must not fall back to the default.
  const struct {
    const char* value;
    int minutes;
  } cases[] = {{"0", 0}, {"25", 25}, {" 7 ", 7}, {"", 10}, {"abc", 10}, {"-3", 10}, {"5m", 10}};
  for (const auto& c : cases) {
    ASSERT_TRUE(IniWrite(file, "看门狗", "分钟", c.value));
    EXPECT_EQ(ReadWatchdogMinutes(file), c.minutes) << c.value;
  }
}

class WatchdogTest : public ::testing::Test {
 protected:
  // The run starts at 21:00:00 on 14 December 2026, and the evidence names expected below follow
  // from that: ten minutes later gives 2026-12-14_21-10-00. tail is built from log and clock, so
  // both must be declared before it.
  WatchdogTest() : clock(FromLocalTime(2026, 12, 14, 21, 0, 0)), tail(log, clock) {}

  // Builds a watchdog whose frame saver only remembers the file name and reports success; no
  // picture is written in the tests that use it.
  RunWatch Make(int minutes) {
    RunWatch::Settings s;
    s.minutes = minutes;
    s.evidence_dir = dir / "evidence";
    s.save_frame = [this](const std::filesystem::path& png) {
      frames.push_back(png.filename().string());
      return true;
    };
    return RunWatch(clock, tail, nullptr, &tail, s);
  }
  // Moves the virtual clock, so the tests cover minutes and days without really waiting.
  void Pass(int64_t ms) { clock.Advance(ms); }

  test::ScratchDir dir;
  VirtualClock clock;
  Lines log;
  LogTail tail;
  std::vector<std::string> frames;
};

TEST_F(WatchdogTest, HandsBackAfterTheSetTimeSayingWhatItWaitedForAndKeepingTheEvidence) {
  RunWatch watch = Make(10);
  // More lines than the evidence keeps: of 250 the last 200 stay, so the first one kept is number
  // 51.
  for (int i = 1; i <= 250; ++i) tail.AppendLog("第" + std::to_string(i) + "行");
  watch.Input();
  // The log line names this latest search, with its area and its text, as what the script was
  // waiting for.
  watch.Search("FindStrFast", {869, 0, 1082, 57}, "魔教秘境");
  // One millisecond short of ten minutes must not act and the next one must, so the limit itself
  // counts as reached.
  Pass(10 * 60 * 1000 - 1);
  watch.Wait();  // not yet
  Pass(1);
  EXPECT_THROW(watch.Wait(), HandBackSignal);
  EXPECT_FALSE(watch.stopped_run());
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back(),
            "看门狗：10分钟没有点击、按键或交回任务列表，一直在等 FindStrFast 869,0,1082,57 "
            "“魔教秘境”，证据存于 evidence/2026-12-14_21-10-00；交回任务列表");
  std::ifstream evidence(dir / "evidence" / "2026-12-14_21-10-00.log");
  std::vector<std::string> kept;
  for (std::string line; std::getline(evidence, line);) kept.push_back(line);
  ASSERT_EQ(kept.size(), 200u);
  EXPECT_EQ(
      kept.front(),
      "[21:0:0]脚本正在运行中，，，请不要手动干涉！！！！检测人物当前状态中------------第51行");
  EXPECT_EQ(
      kept.back(),
      "[21:0:0]脚本正在运行中，，，请不要手动干涉！！！！检测人物当前状态中------------第250行");
  EXPECT_EQ(frames, std::vector<std::string>{"2026-12-14_21-10-00.png"});

  // The time counts afresh from the action; a hand-back is progress too.
  Pass(9 * 60 * 1000);
  // By the last Wait 18 minutes have passed since the action but just 9 since this hand-back, so
  // the watchdog stays quiet. Without the reset it would throw.
  watch.HandedBack();
  Pass(9 * 60 * 1000);
  watch.Wait();
}

TEST_F(WatchdogTest, TheThirdActionWithinAnHourStopsTheRun) {
  RunWatch watch = Make(10);
  watch.Input();
  // The actions fall at 21:10, 21:20 and 21:30. The first two hand back; the third is within an
  // hour of the first and raises StopSignal instead.
  for (int i = 1; i <= 2; ++i) {
    Pass(10 * 60 * 1000);
    EXPECT_THROW(watch.Wait(), HandBackSignal) << i;
  }
  Pass(10 * 60 * 1000);
  EXPECT_THROW(watch.Wait(), StopSignal);
  EXPECT_TRUE(watch.stopped_run());
  EXPECT_NE(log.lines.back().find("一小时内已是第3次，游戏停在脚本离不开的状态，停止运行"),
            std::string::npos)
      << log.lines.back();
}

TEST_F(WatchdogTest, ActionsMoreThanAnHourApartOnlyHandBack) {
  RunWatch watch = Make(25);
  watch.Input();
  for (int i = 1; i <= 5; ++i) {
    // With 31 minutes between actions, the third comes 62 minutes after the first, so no three
    // fall within one hour and the run is never stopped.
    Pass(31 * 60 * 1000);
    EXPECT_THROW(watch.Wait(), HandBackSignal) << i;
  }
  EXPECT_FALSE(watch.stopped_run());
}

// A run the watchdog keeps handing back for days: its evidence stays within its days and size.
TEST_F(WatchdogTest, EvidenceOfAStuckRunStaysWithinItsDaysAndSize) {
  RunWatch::Settings settings;
  settings.minutes = 25;
  settings.evidence_dir = dir / "evidence";
  settings.evidence_keep_days = 1;
  // Gives each picture a size of 1,000,000 bytes, so that the size limit is reached and not only
  // the limit on days.
  settings.save_frame = [](const std::filesystem::path& png) {
    test::WriteBytes(png, "png");
    std::filesystem::resize_file(png, 1'000'000);  // sparse
    return true;
  };
  RunWatch watch(clock, tail, nullptr, &tail, settings);
  watch.Input();
  std::string newest;
  // 480 rounds of 31 minutes are 10 days and 8 hours, which takes the clock from 14 December 21:00
  // to 25 December 05:00.
  for (int i = 0; i < 10 * 24 * 2; ++i) {  // ten days
    Pass(31 * 60 * 1000);
    EXPECT_THROW(watch.Wait(), HandBackSignal);
    // Skips the 9 characters of "evidence/" and takes the 19 of the time stamp, such as
    // 2026-12-14_21-10-00.
    newest = log.lines.back().substr(log.lines.back().find("evidence/") + 9, 19);
  }
  uint64_t bytes = 0;
  std::set<std::string> days;
  bool newest_kept = false;
  for (const auto& e : std::filesystem::directory_iterator(dir / "evidence")) {
    bytes += e.file_size();
    const std::string name = e.path().filename().string();
    days.insert(name.substr(0, 10));
    newest_kept = newest_kept || name == newest + ".png";
  }
  EXPECT_LE(bytes, kEvidenceMaxBytes);
  // The total must also lie close under the limit, by little more than one picture; clearing away
  // far more than needed would fail here.
  EXPECT_GT(bytes, kEvidenceMaxBytes - 1'100'000);
  EXPECT_TRUE(newest_kept) << newest;
  // At most today and yesterday (by the run's clock); here the size keeps less.
  EXPECT_EQ(days, (std::set<std::string>{"2026-12-24", "2026-12-25"}));
  EXPECT_EQ(newest.substr(0, 10), "2026-12-25");
}

TEST(WatchdogSettingsTest, EvidenceDaysFromTheSettingsFile) {
  test::ScratchDir dir;
  EXPECT_EQ(EvidenceKeepDays(dir.path()), 7);  // no file
  // 0 is taken as it stands, while an empty, non-numeric or negative value gives the default of 7
  // days.
  for (const auto& [value, days] : std::vector<std::pair<std::string, int>>{
           {"0", 0}, {"30", 30}, {"", 7}, {"x", 7}, {"-1", 7}}) {
    ASSERT_TRUE(IniWrite(dir / "qelvo-pilot.ini", "看门狗", "证据天数", value));
    EXPECT_EQ(EvidenceKeepDays(dir.path()), days) << value;
  }
}

// The time counts from the start of the run: a run that never clicks is seen too.
TEST_F(WatchdogTest, CountsFromTheStartOfTheRun) {
  RunWatch watch = Make(10);
  Pass(10 * 60 * 1000);
  // Neither an input nor a search came before this, so the message says that nothing was being
  // looked for.
  EXPECT_THROW(watch.Wait(), HandBackSignal);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "看门狗：10分钟没有点击、按键或交回任务列表，一直在等 （没有查找），证据存于 "
            "evidence/2026-12-14_21-10-00；交回任务列表");
}

// The wait for the game window: one line and the evidence, and the wait goes on; the window
// found counts as progress.
TEST_F(WatchdogTest, NoGameWindowIsSaidOnceAndTheWaitGoesOn) {
  RunWatch watch = Make(1);
  watch.WaitingForGameWindow(true);
  Pass(60 * 1000 - 1);
  watch.Wait();
  EXPECT_TRUE(log.lines.empty());
  Pass(1);
  // The limit is reached here, but Wait returns instead of throwing: while there is no game window
  // the watchdog reports and lets the wait continue.
  watch.Wait();
  // Two more full limits pass, and still just the one line is in the log.
  Pass(140 * 1000);
  watch.Wait();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0],
            "看门狗：1分钟仍没有游戏窗口（AfxWnd90su），游戏没有载入或绑错了窗口，证据存于 "
            "evidence/2026-12-14_21-01-00；继续等待游戏窗口");
  EXPECT_EQ(frames, std::vector<std::string>{"2026-12-14_21-01-00.png"});
  // Finding the window restarts the count and brings back the normal rule: 59,999 ms later nothing
  // happens, and at 60,000 ms the watchdog hands back.
  watch.WaitingForGameWindow(false);
  Pass(60 * 1000 - 1);
  watch.Wait();
  Pass(1);
  EXPECT_THROW(watch.Wait(), HandBackSignal);
}

TEST_F(WatchdogTest, QuietWhenOff) {
  RunWatch off = Make(0);
  off.Input();
  // Far beyond any limit used in these tests, yet 0 minutes means no line and no signal.
  Pass(60 * 60 * 1000);
  off.Wait();
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace qelvo
