#include "script/tasks/single_dungeons.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/screen.h"
#include "script/tasks/rewards.h"

namespace qelvo {
namespace {

using guards::kDelta;  // the delta colour of every template search here

constexpr std::string_view kGreen = "00ff00-030303";
constexpr std::string_view kWhite = "ffffff-030303";
constexpr std::string_view kBrown = "cd9d51-000000";  // the hall's prison words

constexpr Region kTaskList{817, 214, 1077, 422};

// The enter button of a prison or dungeon turns red when it can be pressed.
constexpr Region kEnterArea{709, 543, 893, 611};
constexpr std::string_view kEnterRed = "991006-111111|880806-111111";

// Inside the nether prison.
constexpr Region kPrisonArea{823, 192, 1082, 530};
constexpr Region kPrisonOverArea{556, 358, 835, 465};
constexpr Region kPrisonExitArea{823, 199, 1082, 345};

// Inside a single dungeon.
constexpr Region kDungeonExitIcon{945, 0, 1076, 44};
constexpr Region kCloseArea{442, 175, 1082, 627};
constexpr Region kRefreshedArea{818, 265, 1088, 469};

// The prison's record and count words in the hall.
constexpr Region kPrisonRecord{310, 110, 511, 191};

// The two leave buttons a finished dungeon may show, and the confirmation after them.
struct LeaveButton {
  Region area;
  std::string_view pics;
};
constexpr LeaveButton kLeaveButtons[] = {
    {{866, 433, 1077, 518}, "退出活动.bmp|退出活动1.bmp"},
    {{941, 461, 1077, 630}, "退出副本.bmp|多人退出副本1.bmp"},
};
constexpr Region kConfirmArea{407, 248, 698, 386};
constexpr std::string_view kConfirmWhite = " ffffff-000000";  // passed with its leading blank

// The four single dungeons, each a row of the activity hall.
struct DungeonRow {
  std::string_view key;
  Region row;
  std::string_view log;
};
constexpr DungeonRow kDungeons[] = {
    {"选择框_蝠王巢", {156, 194, 649, 284}, "查看可以通关的蝠王巢单人副本"},
    {"选择框_狮王座", {156, 285, 649, 372}, "查看可以通关的狮王座单人副本"},
    {"选择框_鹰王宇", {156, 374, 649, 458}, "查看可以通关的鹰王宇单人副本"},
    {"选择框_龙王宫", {156, 463, 649, 551}, "查看可以通关的龙王宫单人副本"},
};

// The action word on the line of a task entry found at `e`.
Region EntryLine(Point e) {
  return {e.x, e.y - 4, e.x + 204, e.y + 16};
}

// The player may want announced bosses looked at even inside a dungeon.
void CheckBossesIfWanted(Script& s) {
  if (s.On("选择框_副本优先检测BOSS")) CheckTimedEvents(s);
}

bool EnterReady(Script& s) {
  const FindResult r = FindColor(s, kEnterArea, kEnterRed);
  return r.x >= 0 || r.y >= 0;
}

void Enter(Script& s, std::string_view log) {
  s.Log(log);
  ClickAt(s, 803, 580);
  Delay(s, 3000);
}

// The prison shows its template, or failing that its "生" word half a second later.
bool InPrison(Script& s) {
  if (found(FindPic(s, kPrisonArea, "冥域.bmp", kDelta))) return true;
  Delay(s, 500);
  return found(FindStrFast(s, kPrisonArea, "生", kBrown));
}

FindResult PrisonOver(Script& s) {
  return FindStrFast(s, kPrisonOverArea, "自动", kWhite);
}

FindResult CloseButton(Script& s) {
  return FindStrFast(s, kCloseArea, "关闭", "f3aa55-000000");
}

// The prison row of the hall: entered only while its count shows green. Whenever both words are
// there the hall is closed afterwards.
void NetherPrisonRow(Script& s) {
  if (!found(FindStrFast(s, kPrisonRecord, "成绩", kBrown))) return;
  s.Log("冥域水牢");
  Delay(s, 500);
  const FindResult count = FindStrFast(s, kPrisonRecord, "次数", kBrown);
  if (!found(count)) return;
  Delay(s, 300);
  const Region left{count.x, count.y - 4, count.x + 75, count.y + 10};
  if (found(FindColor(s, left, kGreen))) {
    s.Log("开始通关冥域单人副本任务");
    Delay(s, 300);
    ClickAt(s, 331, 146);
    RunNetherPrison(s);
  }
  ClickAt(s, screen::CloseButton(61));
}

}  // namespace

void RunNetherPrison(Script& s) {
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    if (EnterReady(s)) break;
    if (pass == 120) {
      s.Log("未进入冥域副本中。。。。重新寻找任务中了。。。。。。。。.......");
      HandBack(s);
    }
  }
  Enter(s, "进入冥域水牢副本");

  for (;;) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    if (InPrison(s)) {
      const FindResult over = PrisonOver(s);
      s.Log("冥域水牢副本中");
      if (over.x >= 0 || over.y >= 0) break;
      continue;
    }
    Delay(s, 1500);
    if (found(PrisonOver(s))) break;
    HandBack(s);  // neither the prison nor its end: it was lost, nothing to claim
  }

  s.Log("领取冥域水牢副本奖励");
  ClickAt(s, 682, 405);
  Delay(s, 1000);
  ClearPopups(s);
  CheckTimedEvents(s);
  Delay(s, 1000);
  ClearPopups(s);
  CheckTimedEvents(s);
  s.Log("退出冥域水牢副本");
  Delay(s, 6000);
  if (found(FindPic(s, kPrisonExitArea, "牢.bmp", kDelta))) {
    ClickAt(s, 959, 539);
    Delay(s, 3000);
  }
  NextSingleStep(s);
}

void RunSingleDungeon(Script& s) {
  do {
    ClearPopups(s);
    CheckBossesIfWanted(s);
    Delay(s, 500);
  } while (!EnterReady(s));
  Enter(s, "进入副本");

  FindResult close;
  for (;;) {
    ClearPopups(s);
    CheckBossesIfWanted(s);
    Delay(s, 300);
    if (found(FindPic(s, kDungeonExitIcon, "左退出.bmp", kDelta))) {
      close = CloseButton(s);
      s.Log("副本杀怪中");
      if (close.x >= 0 || close.y >= 0) break;
      continue;
    }
    Delay(s, 1000);
    close = CloseButton(s);
    if (!found(close)) HandBack(s);  // out of the dungeon without its end: lost
    s.Log("领取副本奖励111");
    break;
  }

  s.Log("领取副本奖励");
  ClickAt(s, close.x + 10, close.y + 5);
  s.Log("领取副本奖励222");

  FindResult refreshed;
  do {
    ClearPopups(s);
    CheckBossesIfWanted(s);
    Delay(s, 500);
    refreshed = FindStrFast(s, kRefreshedArea, "已刷新", "00ff00-030303");
  } while (missed(refreshed));

  Delay(s, 1000);
  ClearPopups(s);
  CheckBossesIfWanted(s);
  Delay(s, 1000);
  ClearPopups(s);
  CheckBossesIfWanted(s);
  for (const LeaveButton& b : kLeaveButtons) {
    Delay(s, 500);
    const FindResult r = FindPic(s, b.area, b.pics, kDelta);
    if (!found(r)) continue;
    s.Log("准备退出副本");
    ClickAt(s, r.x + 10, r.y + 5);
  }
  Delay(s, 800);
  // Only "确定" here: a single dungeon asks nothing else on leaving.
  if (found(FindStrFast(s, kConfirmArea, "确定", kConfirmWhite))) {
    s.Log("准备退出副本");
    ClickAt(s, 467, 402);
  }

  s.Log("退出副本");
  ClickAt(s, 1045, 27);
  Delay(s, 3000);
  NextSingleStep(s);
}

void NextSingleStep(Script& s) {
  for (;;) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 2000);
    const FindResult entry = FindStrFast(s, kTaskList, "单人", "ffeebb-000000");
    if (!found(entry)) break;
    s.Log("发现单人任务");
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 1000);
    const FindResult word = FindStrFast(s, EntryLine({entry.x, entry.y}), "待通关单人副本", kGreen);
    if (found(word)) {
      s.Log("接取待通关单人副本任务");
      ClickAt(s, word.x + 10, word.y + 5);
      RunSingleDungeons(s, entry.x, entry.y);
      break;
    }
  }
  HandBack(s);
}

void RunSingleDungeons(Script& s, int x, int y) {
  s.Log("开始通关单人副本任务");
  const Region line = EntryLine({x, y});
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    const FindResult word = FindStrFast(s, line, "待通关单人副本", kGreen);
    // Written on every pass, in the team dungeons' words.
    s.Log("接取待通关组队副本任务");
    if (found(word)) ClickAt(s, word.x + 10, word.y + 5);
    Delay(s, 500);
    const FindResult hall = FindPic(s, screen::kTitleStrip, "打开活动大厅.bmp", kDelta);
    if (hall.x >= 0 || hall.y >= 0) break;
    if (pass == 80) {
      s.Log("未开始单人副本。。。。重新寻找任务中了。。。。。。。。.......");
      HandBack(s);
    }
  }

  ClearPopups(s);
  CheckBossesIfWanted(s);
  ClaimRewardIcons(s, 845, 355);
  ClearPopups(s);
  Delay(s, 300);
  if (s.On("选择框_冥域水牢")) NetherPrisonRow(s);

  Delay(s, 300);
  for (const DungeonRow& d : kDungeons) {
    if (!s.On(d.key)) continue;
    const FindResult can = FindPic(s, d.row, "可以通关.bmp", kDelta);
    if (found(can)) {
      s.Log(d.log);
      Delay(s, 200);
      ClickAt(s, can.x + 10, can.y + 5);
      RunSingleDungeon(s);
    }
    ClickAt(s, screen::CloseButton(61));  // the hall is closed after every enabled row
  }
}

}  // namespace qelvo
