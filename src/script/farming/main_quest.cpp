#include "script/farming/main_quest.h"

#include "script/bosses/wilderness.h"
#include "script/events/timed_events.h"
#include "script/guards/checks.h"
#include "script/guards/panels.h"
#include "script/guards/popups.h"

namespace qelvo {
namespace {

// The main-quest entry of the unfolded task list and what the quest shows in it.
constexpr Region kQuestEntry{814, 197, 1076, 291};
constexpr Region kGreenStep{832, 213, 1060, 301};
constexpr std::string_view kBorderMaps = "边境地图.bmp|边境地图2.bmp|边境地图1.bmp";

}  // namespace

void RunMainQuest(Script& s) {
  // The quest is followed until the game stops it for lack of level; nothing else ends it.
  for (;;) {
    Delay(s, 1000);
    s.Log("主线任务循环检测");
    CloseBossHallPanels(s);
    ClearPopups(s);
    CheckTimedEvents(s);
    OpenTaskList(s);
    Delay(s, 300);
    if (!seen(FindStrFast(s, kQuestEntry, "主线", "ffeebb-000000"))) continue;
    s.Log("发现主线任务");
    if (seen(FindStrFast(s, kQuestEntry, "等级不足", "cc3333-000000"))) {
      s.Log("主线完毕-跳出");
      break;
    }
    const FindResult step = FindColor(s, kGreenStep, "00ff00-030303");
    if (seen(step)) {
      s.Log("主线任务执行");
      ClickAt(s, step.x, step.y);
    }
  }
  Delay(s, 300);
  // The quest may have walked the character onto the border map.
  if (found(FindPic(s, {824, 199, 1081, 506}, kBorderMaps, guards::kDelta))) {
    s.Log("主线任务离开边境地图");
    LeaveWilderness(s);
  }
}

}  // namespace qelvo
