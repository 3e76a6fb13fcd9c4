#include "app/command_poll.h"

#include <filesystem>
#include <set>
#include <string>

#include "core/ini.h"

namespace qelvo {
namespace {

constexpr const char* kCommandFile = "zh.ini";
constexpr const char* kAcknowledged = "未知";

constexpr const char* kHide = "隐藏";  // key and value alike
constexpr const char* kShow = "显示";
constexpr const char* kDestroy = "销毁";
constexpr const char* kStopKey = "停止状态";
constexpr const char* kStop = "停止";
constexpr const char* kStartKey = "开始状态";
constexpr const char* kStart = "开始";

// Hidden is almost wholly off the bottom-right corner of the screen, but still shown, so the
// controller can bring it back with a move alone.
constexpr int kHideFromRight = 10, kHideFromBottom = 45;
constexpr int kShowLeft = -10, kShowTop = 10;

void Move(MainWindow& window, CommandPlatform& platform, int left, int top) {
  window.MoveTo(left, top);
  platform.MoveWindow(left, top);
}

}  // namespace

void OnLoopTimer(MainWindow& window, CommandPlatform& platform, RunControl& run) {
  const std::filesystem::path file = window.run_dir() / kCommandFile;
  const std::string section = window.caption();
  // Every key is read afresh: the controller writes the file from its own process at any time.
  auto is = [&](const char* key, const char* value) {
    return IniRead(file, section, key) == value;
  };
  // A command carried out whose acknowledgement could not be written (another program held the
  // file) is not carried out again: its acknowledgement is tried again at every tick until it is
  // written, or until the controller has put another value there. A caption that can never be a
  // section takes no acknowledgement at all: its command is carried out once, and again only after
  // its value has gone away.
  std::set<std::string>& unacknowledged = run.unacknowledged_commands;
  const bool can_acknowledge = IniSectionNameUsable(section);
  auto is_new = [&](const char* key, const char* value) {
    if (!is(key, value)) {
      unacknowledged.erase(key);
      return false;
    }
    if (!unacknowledged.contains(key)) return true;
    if (can_acknowledge && IniWrite(file, section, key, kAcknowledged)) unacknowledged.erase(key);
    return false;
  };
  auto acknowledge = [&](const char* key) {
    if (!IniWrite(file, section, key, kAcknowledged)) unacknowledged.insert(key);
  };

  if (is_new(kHide, kHide)) {
    Move(window, platform, platform.ScreenWidth() - kHideFromRight,
         platform.ScreenHeight() - kHideFromBottom);
    acknowledge(kHide);
  }
  if (is_new(kShow, kShow)) {
    Move(window, platform, kShowLeft, kShowTop);
    acknowledge(kShow);
  }
  if (is(kDestroy, kDestroy)) {
    window.SetTimerInterval(0);
    platform.RequestDestroy();
  }
  if (is_new(kStopKey, kStop)) {
    acknowledge(kStopKey);
    run.StopScript();
  }
  if (is_new(kStartKey, kStart)) {
    acknowledge(kStartKey);
    run.StartScript();
  }
}

}  // namespace qelvo
