/*
 * Plays rounds of the challenge for as long as the task list offers one. A round waits for the
 * hall's title picture, resets first if the reset button's colour shows, presses the challenge
 * button and polls for the word that marks the end. RunBaibing and NextBaibingStep call each
 * other, so each further round nests deeper until HandBack ends the chain.
 */
#include "script/tasks/baibing.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/screen.h"

namespace qelvo {
namespace {

constexpr Region kTaskList{817, 214, 1077, 422};
constexpr Point kChallenge{845, 577};

// Popups and timed events are handled before the pause, so the search reads the screen as it
// stands once they have been dealt with.
FindResult Looked(Script& s, Region r, std::string_view words, std::string_view color) {
  ClearPopups(s);
  CheckTimedEvents(s);
  Delay(s, 500);
  return FindStrFast(s, r, words, color);
}

}  // namespace

void RunBaibing(Script& s) {
  s.Log("开始百兵任务");
  FindResult hall;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    hall = FindPic(s, screen::kTitleStrip, "打开活动大厅.bmp|打开活动大厅1.bmp", guards::kDelta);
  } while (missed(hall));

  s.Log("打开百兵任务");
  Delay(s, 500);
  const FindResult reset =
      FindColor(s, {645, 538, 787, 616},
                "800806-111111|780606-111111|900f06-111111|7c0707-111111|860907-111111");
  if (found(reset)) {
    s.Log("重置百兵任务");
    ClickAt(s, reset.x + 10, reset.y + 5);
    FindResult question;
    do {
      question = Looked(s, {315, 251, 495, 362}, "是否", "ffffff-030303");
    } while (missed(question));
    s.Log("重置百兵任务中。。。。。。");
    ClickAt(s, 470, 404);
    ClickAt(s, kChallenge.x, kChallenge.y);
  } else {
    s.Log("挑战百兵任务");
    ClickAt(s, kChallenge.x, kChallenge.y);
  }

  FindResult over;
  do {
    over = Looked(s, {536, 346, 827, 476}, "自动", "ffffff-030303");
    s.Log("挑战百兵中");
  } while (missed(over));

  ClickAt(s, 682, 406);
  s.Log("百兵绝杀阵结束了");
  Delay(s, 3000);
  NextBaibingStep(s);
}

void NextBaibingStep(Script& s) {
  bool again = false;
  for (;;) {
    const FindResult entry = Looked(s, kTaskList, "百兵", "ffeebb-000000");
    if (!found(entry)) break;
    s.Log("发现百兵任务");
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 300);
    // Only the title's own line is searched: an entry at (830, 300) gives the box (830, 296) to
    // (1034, 316). Without the green word there, the loop reads the list again.
    const Region line{entry.x, entry.y - 4, entry.x + 204, entry.y + 16};
    const FindResult word = FindStrFast(s, line, "百兵", "00ff00-030303");
    if (found(word)) {
      s.Log("百兵任务");
      ClickAt(s, word.x + 10, word.y + 5);
      again = true;
      break;
    }
  }
  if (again) RunBaibing(s);
  HandBack(s);
}

}  // namespace qelvo
