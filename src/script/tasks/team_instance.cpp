// One team dungeon from the hall row to the way out: join a party or create one, wait until it
// is full and inside, let the game's auto-fight work while breaking pending formations, leave.
#include <string_view>

#include "script/events/event_steps.h"
#include "script/events/timed_events.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/tasks/ring_entry.h"
#include "script/tasks/team_dungeons.h"

namespace qelvo {
namespace {

using tasks::kDelta;

// One thing a dungeon step looks for.
struct Pic {
  Region where;
  std::string_view names;
};
struct Word {
  Region where;
  std::string_view words;
  std::string_view color;
};

FindResult Look(Script& s, const Pic& p) {
  return FindPic(s, p.where, p.names, kDelta);
}
FindResult Look(Script& s, const Word& w) {
  return FindStrFast(s, w.where, w.words, w.color);
}

constexpr Pic kJoinButton{{674, 138, 929, 480}, "加入.bmp"};
constexpr Word kRoomPanel{{714, 96, 872, 154}, "房间信息", "cc9966-000000|684e34-000000"};
constexpr Word kFullStartDialog{{406, 267, 682, 472}, "满员自动开始", "ffffff-030303"};
constexpr Region kTargetList{831, 198, 1088, 531};
constexpr std::string_view kTargetColors = "00ff00-000000|ffffff-000000|cd9d51-000000";
constexpr Word kEnteringTargets{kTargetList, "怪物|破阵|三煞|三使|五散人|双魁|暗部", kTargetColors};
constexpr Word kFightingTargets{kTargetList, "怪物|阵|煞|使|魔|人|魁|卫", kTargetColors};
constexpr Pic kAutoBattle{
    {269, 99, 821, 410},
    "自动挂机中.bmp|自动挂机中1.bmp|自动挂机中2.bmp|自动挂机中3.bmp|自动挂机中4.bmp"};
constexpr Pic kRestartButton{{827, 370, 1074, 608}, "副本开始挂机.bmp"};
constexpr Pic kExitIcon{{945, 0, 1076, 44}, "左退出.bmp"};
constexpr Pic kFactionTarget{kTargetList, "组队飞羽帮.bmp"};
constexpr Word kCloseButton{{442, 175, 1082, 627}, "关闭", "f3aa55-000000"};
constexpr Pic kKillDone{{826, 461, 930, 528}, "已击杀.bmp|栈道击杀.bmp|五散人.bmp|110级已击杀.bmp"};
constexpr Pic kLeaveActivity{{840, 433, 1077, 528}, "退出活动.bmp|退出活动1.bmp"};
constexpr Pic kLeaveDungeon{{941, 461, 1077, 630}, "退出副本.bmp|多人退出副本1.bmp"};
// Its colour text is passed as it stands, leading space included.
constexpr Word kLeaveConfirm{{407, 248, 698, 386}, "确定|退出|是否", " ffffff-000000"};

// The five rows of the target list where a formation waits to be broken.
constexpr Region kFormationRows[] = {
    {984, 335, 1078, 364}, {984, 362, 1078, 385}, {984, 379, 1078, 402},
    {984, 398, 1078, 425}, {984, 419, 1078, 445},
};

constexpr Point kJoin{862, 576};
constexpr Point kCreate{742, 576};
constexpr Point kLeaveMenu{880, 324};
constexpr Point kConfirmLeave{467, 402};
constexpr Point kExit{1045, 27};
constexpr int kJoinPasses = 30;
constexpr int kRoomCheckEvery = 80;

bool Shows(Script& s, const Pic& p) {
  return found(Look(s, p));
}
bool Shows(Script& s, const Word& w) {
  return found(Look(s, w));
}

// Inside a dungeon the bosses are looked at only when the player asked for it.
void Quietly(Script& s) {
  ClearPopups(s);
  if (s.On("选择框_副本优先检测BOSS")) CheckTimedEvents(s);
}

void CreateRoomAnew(Script& s) {
  s.Log("创建多人副本队伍");
  ClickAt(s, kCreate.x, kCreate.y);
  CreateTeamRoom(s);
}

// Logs and clicks a leave button when it shows.
void PressLeave(Script& s, const Pic& button) {
  const FindResult r = Look(s, button);
  if (!found(r)) return;
  s.Log("准备退出副本");
  ClickAt(s, r.x + 10, r.y + 5);
}

void ConfirmLeave(Script& s) {
  if (!Shows(s, kLeaveConfirm)) return;
  s.Log("准备退出副本");
  ClickAt(s, kConfirmLeave.x, kConfirmLeave.y);
}

enum class Outcome { kKilled, kClosed, kMissing, kLeft };

// Fights until the dungeon is over or the character fell without a way back to auto-battle.
// `close` keeps the last look for the close button.
Outcome Fight(Script& s, FindResult& close) {
  for (;;) {
    s.Log("多人副本中");
    Quietly(s);
    Delay(s, 500);
    if (Shows(s, kAutoBattle)) {
      for (const Region& row : kFormationRows)
        AttackPendingFormation(s, row.x1, row.y1, row.x2, row.y2);
    }
    if (ReviveNormally(s, 800)) {
      const FindResult restart = Look(s, kRestartButton);
      if (!found(restart)) {
        s.Log("点击副本开始挂机111");
        return Outcome::kLeft;
      }
      s.Log("点击副本开始挂机");
      ClickAt(s, restart.x + 10, restart.y + 5);
    }
    bool inside = Shows(s, kExitIcon);
    if (!inside) {
      ClearPopups(s);
      inside = Shows(s, kFightingTargets) || Shows(s, kFactionTarget);
    }
    if (!inside) {
      Delay(s, 500);
      close = Look(s, kCloseButton);
      if (found(close)) {
        s.Log("打完多人副本........");
        return Outcome::kClosed;
      }
      s.Log("未发现击杀多人副本........");
      return Outcome::kMissing;
    }
    if (Shows(s, kKillDone)) {
      s.Log("完成击杀。。。。。");
      Delay(s, 1000);
      Quietly(s);
      Delay(s, 1000);
      Quietly(s);
      return Outcome::kKilled;
    }
    close = Look(s, kCloseButton);
    s.Log("多人副本杀怪中");
    if (found(close)) return Outcome::kClosed;
  }
}

}  // namespace

void RunTeamDungeonInstance(Script& s) {
  Delay(s, 500);
  bool joined = false;
  if (Shows(s, kJoinButton)) {
    for (int pass = 0; pass < kJoinPasses && !joined; ++pass) {
      Quietly(s);
      s.Log("加入多人副本队伍");
      Delay(s, 200);
      ClickAt(s, kJoin.x, kJoin.y);
      Delay(s, 1000);
      const FindResult room = Look(s, kRoomPanel);
      joined = room.x >= 0 || room.y >= 0;
    }
  }
  if (!joined) CreateRoomAnew(s);

  // Waits for the party to fill and the game to take it in; now and then makes sure the room is
  // still there and creates it anew when it has gone.
  int passes = 0;
  FindResult targets;
  do {
    Quietly(s);
    if (++passes == kRoomCheckEvery) {
      passes = 0;
      if (Shows(s, kRoomPanel)) {
        s.Log("多人副本队伍中，，，，，等待满员。。。。。");
      } else {
        CreateRoomAnew(s);
      }
    }
    Delay(s, 1000);
    targets = Look(s, kEnteringTargets);
    s.Log("等待进入多人副本中。。。。。。。。。");
  } while (missed(targets));
  s.Log("已经在多人副本中");
  ClickEventAutoFarm(s);

  FindResult close;
  const Outcome outcome = Fight(s, close);
  switch (outcome) {
    case Outcome::kKilled: {
      if (const FindResult c = Look(s, kCloseButton); found(c)) {
        s.Log("打完多人副本000");
        ClickAt(s, c.x + 10, c.y + 5);
      }
      FindResult leave;
      do {
        Delay(s, 200);
        ClickAt(s, kLeaveMenu.x, kLeaveMenu.y);
        Delay(s, 500);
        leave = Look(s, kLeaveDungeon);
      } while (missed(leave));
      s.Log("准备退出副本");
      ClickAt(s, leave.x + 10, leave.y + 5);
      Delay(s, 800);
      ConfirmLeave(s);
      Delay(s, 3000);
      HandBack(s);
    }
    case Outcome::kMissing:
      Delay(s, 200);
      HandBack(s);
    case Outcome::kLeft:
      ClickEventAutoFarm(s);
      break;
    case Outcome::kClosed:
      break;
  }
  s.Log("打完多人副本");
  // At the last look for the close button, even when that look found nothing.
  ClickAt(s, close.x + 10, close.y + 5);
  Delay(s, 1000);
  Quietly(s);
  Delay(s, 1000);
  Quietly(s);
  s.Log("退出副本");
  Delay(s, 200);
  ClickAt(s, kLeaveMenu.x, kLeaveMenu.y);
  Delay(s, 500);
  PressLeave(s, kLeaveActivity);
  Delay(s, 500);
  PressLeave(s, kLeaveDungeon);
  Delay(s, 500);
  ConfirmLeave(s);
  ClickAt(s, kExit.x, kExit.y);
  Delay(s, 3000);
  NextTeamDungeonStep(s);
}

void CreateTeamRoom(Script& s) {
  FindResult dialog;
  do {
    Quietly(s);
    Delay(s, 500);
    dialog = Look(s, kFullStartDialog);
  } while (missed(dialog));
  ClickAt(s, 474, 441);
  FindResult room;
  do {
    Quietly(s);
    Delay(s, 500);
    room = Look(s, kRoomPanel);
  } while (missed(room));
  s.Log("开始进入副本");
  ClickAt(s, 739, 577);
}

void AttackPendingFormation(Script& s, int x1, int y1, int x2, int y2) {
  Delay(s, 500);
  // The colour text is passed as it stands, leading space included.
  const FindResult r = FindStrFast(s, {x1, y1, x2, y2}, "待", " cd9d51-000000");
  if (!found(r)) return;
  s.Log("攻阵中。。。。。待破阵。。。。。");
  ClickAt(s, r.x + 10, r.y + 5);
}

}  // namespace qelvo
