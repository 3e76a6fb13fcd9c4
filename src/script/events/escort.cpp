// 边境运镖: the border escort, 15:01 to 16:59, in the border map 蛮荒之地. The character takes the
// escort task from the small map's task list, talks to the chief escort and the armourer, and
// follows the cart along the route markers until the chief or the confirm button ends the run.
// An escort the task list does not show done starts over.
#include <vector>

#include "script/bosses/wilderness.h"
#include "script/events/event_steps.h"
#include "script/events/handlers.h"
#include "script/guards/popups.h"

namespace qelvo {
namespace {

constexpr std::string_view kLabel = "透明标签_边境运镖";
constexpr std::string_view kConfirmButtons = "运镖确定.bmp|运镖确定1.bmp|运镖确定2.bmp";
constexpr Region kConfirmArea{559, 350, 809, 447};
constexpr std::string_view kNameColor = "cd9d51-000000";
constexpr WordSearch kChief{{298, 281, 469, 383}, "总镖头", kNameColor};
constexpr WordSearch kArmourer{{291, 264, 467, 377}, "军器商", kNameColor};
constexpr Region kTaskArea{818, 245, 1081, 559};

// The task list next to the escort task at `task`: its green link, and "已完成" once done.
Region EscortRow(const FindResult& task) {
  return {task.x - 47, task.y - 4, task.x + 167, task.y + 46};
}

void FinishEscort(Script& s) {
  s.SetMark(kLabel, "已完成");
  s.Log("运镖任务已完成");
  LeaveWilderness(s);
}

// After a run of the cart: true when the task list does not show it done and the escort must
// start over.
bool EscortNotDone(Script& s, std::string_view done_color) {
  Delay(s, 1500);
  ClearPopups(s);
  Delay(s, 500);
  UnfoldBorderSmallMap(s);
  if (!found(FindStrFast(s, kTaskArea, "已完成", done_color))) return true;
  FinishEscort(s);
  return false;
}

// Done next to the escort task in the row at `row`: marked and the border map left.
void FinishIfDone(Script& s, Region row) {
  if (found(FindStrFast(s, row, "已完成", "ffeebb-000000"))) FinishEscort(s);
}

// How a drive of the cart ended.
enum class Ending { kNone, kConfirm, kChief };

bool TalkAndDrive(Script& s);
bool Drive(Script& s);

}  // namespace

// A failing escort starts over from the top as often as it fails. It does so in this loop, not
// by calling itself from the end of the drive, which over an afternoon of failures would use up
// the stack; the rows of the escorts that started over are kept to check them, newest first,
// once the last one is through, as the nested calls would have.
void RunBorderEscort(Script& s) {
  std::vector<Region> started_over;
  for (;;) {
    if (EventDone(s, kLabel)) break;
    do {
      Delay(s, 300);
    } while (!EitherSeen(FindStrFast(s, {877, 0, 1078, 49}, "蛮荒之地", kWhite)));
    s.Log("蛮荒之地准备运镖");
    FindResult task;
    for (;;) {
      ClearPopups(s);
      Delay(s, 500);
      UnfoldBorderSmallMap(s);
      task = FindStrFast(s, {817, 214, 1077, 474}, "边境运镖", "ffeebb-000000");
      s.Log("寻找边境运镖任务");
      if (EitherSeen(task)) break;
    }
    s.Log("发现边境运镖");
    ClearPopups(s);
    Delay(s, 300);
    const FindResult link = FindStrFast(s, EscortRow(task), "边境", "00ff00-030303");
    if (found(link)) {
      s.Log("开始边境运镖");
      ClickAt(s, link.x + 10, link.y + 5);
      if (TalkAndDrive(s)) {
        started_over.push_back(EscortRow(task));
        continue;
      }
    }
    FinishIfDone(s, EscortRow(task));
    break;
  }
  while (!started_over.empty()) {
    const Region row = started_over.back();
    started_over.pop_back();
    FinishIfDone(s, row);
  }
}

void TalkToEscortNpcs(Script& s) {
  if (TalkAndDrive(s)) RunBorderEscort(s);
}

void DriveEscort(Script& s) {
  if (Drive(s)) RunBorderEscort(s);
}

namespace {

// The talks and the drive after them; true when the escort must start over.
bool TalkAndDrive(Script& s) {
  // Talks on until the armourer's name shows; a confirm button or the chief left over from an
  // earlier escort is answered on the way.
  for (;;) {
    ClearPopups(s);
    Delay(s, 300);
    const FindResult confirm = FindPic(s, kConfirmArea, kConfirmButtons, "222222");
    if (found(confirm)) {
      s.Log("再次点击完成运镖.......");
      ClickAt(s, confirm.x + 10, confirm.y + 5);
    }
    const FindResult chief = Find(s, kChief);
    if (chief.x > 0) {
      s.Log("再次与总镖头对话。。。");
      ClickAt(s, chief.x + 10, chief.y + 5);
    }
    const FindResult armourer_link = FindStrFast(s, kTaskArea, "军器", "00ff00-030303");
    if (found(armourer_link)) {
      s.Log("开始边境运镖");
      ClickAt(s, armourer_link.x + 10, armourer_link.y + 5);
    }
    Delay(s, 1000);
    const FindResult armourer = Find(s, kArmourer);
    s.Log("点击中");
    if (EitherSeen(armourer)) break;
  }
  s.Log("与军器商对话，准备开始运镖");
  Delay(s, 500);
  ClickAt(s, 383, 349);
  Delay(s, 500);
  for (;;) {
    ClearPopups(s);
    Delay(s, 300);
    const FindResult armourer = Find(s, kArmourer);
    s.Log("点击中");
    if (EitherSeen(armourer)) break;
  }
  s.Log("与军器商对话完毕");
  Delay(s, 500);
  ClickAt(s, 383, 349);
  Delay(s, 500);
  for (;;) {
    ClearPopups(s);
    Delay(s, 300);
    if (EitherSeen(FindStrFast(s, {258, 527, 527, 640}, "开始运镖", "f3aa55-000000"))) break;
  }
  s.Log("准备开始运镖");
  ClickAt(s, 385, 576);
  return Drive(s);
}

// Follows the cart to one of its endings; true when the escort must start over.
bool Drive(Script& s) {
  for (int i = 0; i < 5; ++i) {
    ClickAt(s, 187, 255);
    Delay(s, 300);
  }
  Ending ending = Ending::kNone;
  FindResult chief;
  while (ending == Ending::kNone) {
    for (int i = 0; i < 10 && ending == Ending::kNone; ++i) {
      ClearPopups(s);
      Delay(s, 100);
      const FindResult marker = FindStrFast(s, kTaskArea, "坐标", "d25102-000000");
      if (found(marker)) {
        s.Log("开始边境运镖");
        ClickAt(s, marker.x + 91, marker.y + 4);
        Delay(s, 500);
      }
      EventRevive(s);
      const FindResult confirm = FindPic(s, kConfirmArea, kConfirmButtons, "222222");
      if (found(confirm)) {
        s.Log("完成运镖");
        ClickAt(s, confirm.x + 10, confirm.y + 5);
        ending = Ending::kConfirm;
        break;
      }
      chief = Find(s, kChief);
      if (chief.x > 0) ending = Ending::kChief;
    }
    if (ending != Ending::kNone) break;
    // Between rounds of ten looks, a click at the task list keeps the character on the route.
    ClickAt(s, 990, 374);
    Delay(s, 600);
  }
  if (ending == Ending::kConfirm) return EscortNotDone(s, "ffeebb-000000");
  s.Log("与总镖头对话");
  ClickAt(s, chief.x + 10, chief.y + 5);
  FindResult confirm;
  for (;;) {
    ClearPopups(s);
    Delay(s, 300);
    confirm = FindPic(s, kConfirmArea, "运镖确定.bmp|运镖确定1.bmp", "222222");
    if (EitherSeen(confirm)) break;
  }
  s.Log("完成运镖");
  ClickAt(s, confirm.x + 10, confirm.y + 5);
  return EscortNotDone(s, kNameColor);
}

}  // namespace
}  // namespace qelvo
