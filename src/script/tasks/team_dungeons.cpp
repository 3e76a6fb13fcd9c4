#include "script/tasks/team_dungeons.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/popups.h"
#include "script/screen.h"
#include "script/tasks/dungeon_step.h"
#include "script/tasks/rewards.h"
#include "script/tasks/ring_entry.h"

namespace qelvo {
namespace {

using tasks::kGreen;

constexpr std::string_view kTeamEntry = "组队";
constexpr std::string_view kPendingWord = "待通关组队副本";

// The team dungeons, each a row of the activity hall with its can-clear marker. The last one
// shares the fifth row's place once the list is scrolled down.
struct TeamDungeon {
  std::string_view key;
  Region row;
  bool scrolled;
};

constexpr TeamDungeon kTeamDungeons[] = {
    {"选择框_击退五行阵", {149, 102, 644, 198}, false},
    {"选择框_拦截飞羽帮", {149, 194, 644, 287}, false},
    {"选择框_荒沙血路", {149, 278, 644, 376}, false},
    {"选择框_栈道天险", {149, 376, 644, 457}, false},
    {"选择框_炬林杀阵", {149, 462, 644, 550}, false},
    {"选择框_圣火故辉", {149, 462, 644, 550}, true},
};

constexpr int kHallPasses = 80;

// The hall wait ends as soon as its search does not miss outright.
bool HallOpen(Script& s) {
  const FindResult hall = FindPic(s, screen::kTitleStrip, "打开活动大厅.bmp", tasks::kDelta);
  return hall.x >= 0 || hall.y >= 0;
}

// The hall's list scrolls down one notch per click on its bar.
void ScrollHallList(Script& s) {
  for (int i = 0; i < 15; ++i) {
    ClickAt(s, 659, 539);
    Delay(s, 10 + static_cast<int>(s.random()() % 21));
  }
}

}  // namespace

void RunTeamDungeons(Script& s, int x, int y) {
  bool open = false;
  for (int pass = 0; pass < kHallPasses && !open; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    const FindResult word = FindStrFast(s, tasks::EntryLine({x, y}), kPendingWord, kGreen);
    s.Log("接取待通关组队副本任务");
    if (found(word)) ClickAt(s, word.x + 10, word.y + 5);
    Delay(s, 500);
    open = HallOpen(s);
  }
  if (!open) {
    s.Log("未开始组队副本中。。。。重新寻找任务中了。。。。。。。。.......");
    HandBack(s);
  }
  ClaimRewardIcons(s, 600, 581);
  ClearPopups(s);
  CheckTimedEvents(s);
  for (const TeamDungeon& d : kTeamDungeons) {
    if (!s.On(d.key)) continue;
    if (d.scrolled) ScrollHallList(s);
    TryTeamDungeonRow(s, d.row.x1, d.row.y1, d.row.x2, d.row.y2);
  }
}

void TryTeamDungeonRow(Script& s, int x1, int y1, int x2, int y2) {
  Delay(s, 300);
  const FindResult marker = FindPic(s, {x1, y1, x2, y2}, "可以通关.bmp", tasks::kDelta);
  if (!found(marker)) return;
  s.Log("查看可以通关的组队副本");
  ClickAt(s, marker.x + 10, marker.y + 5);
  RunTeamDungeonInstance(s);
}

void NextTeamDungeonStep(Script& s) {
  static constexpr tasks::DungeonTask kTask{kTeamEntry, "发现组队任务", kPendingWord,
                                            "接取待通关组队副本任务", RunTeamDungeons};
  tasks::NextDungeonStep(s, kTask);
}

}  // namespace qelvo
