// Eight QelvoPilot.exe under Wine in one run folder, and a controller that sends them commands
// through "zh.ini" for a while, as the controller program does when it steers a room of accounts:
// hide, show, start and stop at random, first taking "zh.ini.lock" around each of its writes (as
// the README asks of controllers), then without it. Every command must be acknowledged, none
// carried out twice but through the race the README names (an unlocked controller's write and an
// instance's acknowledgement at the same moment), and every instance must end with status 0 when
// it is told to destroy itself.
//
// The controller is this test, on Linux. A Windows program's LockFileEx is, under Wine, an fcntl
// lock on the file, so the controller locks with fcntl (an open-file-description lock, which the
// ini writer's own open and close of the lock file do not drop), never with flock, which Wine
// does not see.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "core/ini.h"
#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr int kInstances = 8;
// Each phase of the controller (with the lock, then without); every wait for the programs is
// bounded by kPatience.
constexpr auto kPhase = 8s;
constexpr auto kPatience = 60s;

// The four commands the controller sends: key and trigger value.
struct CommandKind {
  const char* key;
  const char* value;
};
constexpr std::array<CommandKind, 4> kCommands = {{
    {"隐藏", "隐藏"},
    {"显示", "显示"},
    {"开始状态", "开始"},
    {"停止状态", "停止"},
}};
constexpr int kStart = 2, kStop = 3;
constexpr const char* kAcknowledged = "未知";

// A whole run that ends by itself within seconds: the task list has nothing to offer.
constexpr const char* kShortRun = R"({
  "seed": 1,
  "options": { "选择框_日常任务": "1" },
  "screen": [ { "text": "传送", "at": [400, 350], "color": "ca8d45" } ]
})";

// The controller's write of one value: its read-change-write of "zh.ini", with the lock file held
// around it when `lock` is set. How often it found the lock held by an instance goes to
// `lock_waits`.
bool ControllerWrite(const fs::path& dir, const std::string& section, const std::string& key,
                     const std::string& value, bool lock, int& lock_waits) {
  int fd = -1;
  if (lock) {
    fd = ::open((dir / "zh.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    bool waited = false;
    const auto until = Steady::now() + 10s;
    while (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
      if ((errno != EAGAIN && errno != EACCES) || Steady::now() >= until) {
        ::close(fd);
        return false;
      }
      waited = true;
      std::this_thread::sleep_for(1ms);
    }
    lock_waits += waited;
  }
  const bool written = IniWrite(dir / "zh.ini", section, key, value);
  if (fd >= 0) ::close(fd);  // gives the lock back
  return written;
}

// What became of the commands of one phase.
struct Tally {
  int sent = 0;
  int acknowledged = 0;
  int lost = 0;     // never acknowledged
  int revived = 0;  // a command's value came back after its acknowledgement (a stale copy)
  int doubled = 0;  // starts and stops carried out more often than sent
  int undone = 0;   // starts and stops sent but never carried out (a stale copy undid them)
  int lock_waits = 0;
  long long slowest_ms = 0;  // the longest time from a write to its acknowledgement
};

class WineCommands : public WineCase {};

TEST_P(WineCommands, EightProgramsAnswerEveryCommandOnce) {
  const fs::path dir = FreshRunDir(world_->base() / "runs" / ("commands-" + GetParam().name),
                                   build_ / "QelvoPilot.exe");
  { std::ofstream(dir / "sim-scenario.json") << kShortRun; }
  IniWrite(dir / Utf8Path("配置甲.ini"), "运行配置", "选择框_日常任务", "1");
  IniWrite(dir / "pz.ini", "qbpz", "name", "配置甲");

  // The controller starts the instances one after another, each under the name it leaves in
  // "pz.ini", and waits for each to tell that its start-up has ended.
  std::vector<std::string> names;
  std::vector<std::unique_ptr<WineProcess>> programs;
  ::setenv("QELVO_TEST_SCENARIO", WindowsPath(dir / "sim-scenario.json").c_str(), 1);
  for (int i = 0; i < kInstances; ++i) {
    names.push_back("窗口" + std::to_string(i + 1));
    IniWrite(dir / "zh.ini", names[i], "配置", "配置甲");
    IniWrite(dir / "zh.ini", names[i], "启动方式", "手动启动");
    // No command pending: a controller's write that a stale copy undoes leaves this value again.
    for (const CommandKind& c : kCommands) IniWrite(dir / "zh.ini", names[i], c.key, kAcknowledged);
    IniWrite(dir / "pz.ini", "qbpz", "登录进度", "");
    IniWrite(dir / "pz.ini", "qbpz", "当前窗口", names[i]);
    programs.push_back(Launch(dir));
    ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }, kPatience, 20ms))
        << names[i] << " did not start up";
  }
  ::unsetenv("QELVO_TEST_SCENARIO");

  // What the controller sent and saw, per instance and command.
  struct Slot {
    bool outstanding = false;
    Steady::time_point since;
    int sent = 0;
  };
  std::vector<std::array<Slot, kCommands.size()>> slots(kInstances);
  std::mt19937 random(static_cast<unsigned>(std::random_device{}()));

  // Looks at the file as the controller does and books every acknowledgement and every value
  // that came back.
  auto look = [&](Tally& tally) {
    const std::string text = ReadFile(dir / "zh.ini");
    for (int i = 0; i < kInstances; ++i) {
      for (size_t c = 0; c < kCommands.size(); ++c) {
        Slot& slot = slots[i][c];
        const std::string value =
            IniFindInText(text, names[i], kCommands[c].key).value_or(std::string());
        if (slot.outstanding && value == kAcknowledged) {
          slot.outstanding = false;
          ++tally.acknowledged;
          const long long ms =
              std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - slot.since)
                  .count();
          tally.slowest_ms = std::max(tally.slowest_ms, ms);
        } else if (!slot.outstanding && slot.sent > 0 && value == kCommands[c].value) {
          // Acknowledged before, and here again without being sent: an instance will carry it
          // out again. It is waited for like a command sent.
          ++tally.revived;
          slot.outstanding = true;
          slot.since = Steady::now();
        }
      }
    }
  };
  auto outstanding = [&] {
    int n = 0;
    for (const auto& row : slots)
      for (const Slot& s : row) n += s.outstanding;
    return n;
  };

  // How often each instance's log says it started and stopped a run.
  auto carried_out = [&](int i) {
    const std::vector<std::string> lines =
        Messages(dir / "logs" / Utf8Path(names[i]), /*below=*/false);
    for (const std::string& line : lines)
      EXPECT_EQ(line.find("未能写入"), std::string::npos) << names[i] << ": " << line;
    return std::pair{
        Count(lines, "等待创建游戏连接") + Count(lines, "脚本已在运行中，本次启动已忽略"),
        Count(lines, "脚本正在停止。。请等待")};
  };
  // The commands carried out more often than sent, and fewer times, since the last look.
  std::vector<std::pair<int, int>> carried_before(kInstances), sent_before(kInstances);
  auto compare_logs = [&](Tally& tally) {
    for (int i = 0; i < kInstances; ++i) {
      const auto carried = carried_out(i);
      const std::pair sent{slots[i][kStart].sent, slots[i][kStop].sent};
      const int d[2][2] = {
          {carried.first - carried_before[i].first, sent.first - sent_before[i].first},
          {carried.second - carried_before[i].second, sent.second - sent_before[i].second}};
      for (int k = 0; k < 2; ++k) {
        tally.doubled += std::max(0, d[k][0] - d[k][1]);
        tally.undone += std::max(0, d[k][1] - d[k][0]);
        if (d[k][0] != d[k][1])
          std::cout << names[i] << " " << kCommands[k == 0 ? kStart : kStop].key << ": sent "
                    << d[k][1] << ", carried out " << d[k][0] << "\n";
      }
      carried_before[i] = carried;
      sent_before[i] = sent;
    }
  };

  Tally phases[2];
  for (int phase = 0; phase < 2; ++phase) {
    const bool lock = phase == 0;
    Tally& tally = phases[phase];
    const auto end = Steady::now() + kPhase;
    while (Steady::now() < end) {
      const int i = static_cast<int>(random() % kInstances);
      const size_t c = random() % kCommands.size();
      Slot& slot = slots[i][c];
      if (!slot.outstanding) {
        ASSERT_TRUE(ControllerWrite(dir, names[i], kCommands[c].key, kCommands[c].value, lock,
                                    tally.lock_waits));
        slot.outstanding = true;
        slot.since = Steady::now();
        ++slot.sent;
        ++tally.sent;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 60));
      look(tally);
    }
    // The phase's last commands are given their time.
    WaitUntil(
        [&] {
          look(tally);
          return outstanding() == 0;
        },
        10s, 20ms);
    tally.lost = outstanding();
    const std::string text = ReadFile(dir / "zh.ini");
    for (int i = 0; i < kInstances; ++i)
      for (size_t c = 0; c < kCommands.size(); ++c)
        if (slots[i][c].outstanding)
          ADD_FAILURE() << "never acknowledged: " << names[i] << " " << kCommands[c].key << "="
                        << IniFindInText(text, names[i], kCommands[c].key).value_or("<none>")
                        << (programs[i]->Running() ? "" : " (the program has ended)");
    for (auto& row : slots)
      for (Slot& s : row) s.outstanding = false;
    if (phase == 0) {
      // The log reaches its file at least once a second.
      std::this_thread::sleep_for(1500ms);
      compare_logs(tally);
    }
  }

  // Destroyed, every instance ends with status 0.
  for (int i = 0; i < kInstances; ++i) IniWrite(dir / "zh.ini", names[i], "销毁", "销毁");
  for (int i = 0; i < kInstances; ++i)
    EXPECT_EQ(programs[i]->WaitForExit(kPatience), 0) << names[i];

  // The log of each instance tells how often it started and stopped a run: once per command.
  compare_logs(phases[1]);

  const char* phase_names[2] = {"with the lock", "without the lock"};
  for (int phase = 0; phase < 2; ++phase) {
    const Tally& t = phases[phase];
    std::cout << "eight programs (" << GetParam().name << "-bit), controller " << phase_names[phase]
              << ": sent " << t.sent << ", acknowledged " << t.acknowledged << ", never "
              << "acknowledged " << t.lost << ", came back after acknowledgement " << t.revived
              << "; starts and stops carried out twice " << t.doubled << ", undone " << t.undone
              << "; the controller found the lock held " << t.lock_waits
              << " times; slowest acknowledgement " << t.slowest_ms << " ms\n";
    const std::string tag = phase == 0 ? "locked_" : "unlocked_";
    RecordProperty(tag + "sent", t.sent);
    RecordProperty(tag + "acknowledged", t.acknowledged);
    RecordProperty(tag + "doubled", t.doubled + t.revived);
    RecordProperty(tag + "undone", t.undone);
  }

  // With the lock: every command acknowledged, and each carried out once.
  const Tally& locked = phases[0];
  EXPECT_GT(locked.sent, 50);
  EXPECT_GT(locked.lock_waits, 0) << "the instances never held the lock the controller took";
  EXPECT_EQ(locked.lost, 0);
  EXPECT_EQ(locked.acknowledged, locked.sent);
  EXPECT_EQ(locked.revived, 0);
  EXPECT_EQ(locked.doubled, 0);
  EXPECT_EQ(locked.undone, 0);
  // Without it, every command is still acknowledged, but a write of the controller's that meets
  // an instance's acknowledgement at the same moment may undo it (the command is never carried
  // out) or bring a command back (carried out twice): a few in a hundred at most.
  const Tally& unlocked = phases[1];
  EXPECT_EQ(unlocked.lost, 0);
  EXPECT_LE(unlocked.doubled + unlocked.revived + unlocked.undone, unlocked.sent / 10);
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineCommands, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
