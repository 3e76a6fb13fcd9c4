#include "script/tasks/sign_in.h"

#include <string_view>

#include "script/events/timed_events.h"
#include "script/guards/checks.h"
#include "script/guards/popups.h"
#include "script/screen.h"

namespace qelvo {
namespace {

using guards::kDelta;

constexpr Region kTabs{134, 74, 390, 365};
constexpr std::string_view kClaimRed = "7c0605-010001|780706-010000|d93d09-000100";

// The four tabs of the welfare hall, and the line written when one is opened. The offline tab is
// announced with the level tab's words.
struct Tab {
  std::string_view pics;
  std::string_view log;
};
constexpr Tab kSignInTab{"打开签到.bmp|打开签到1.bmp", "领取签到奖励"};
constexpr Tab kSevenDayTab{"七日.bmp|七日1.bmp", "领取七日奖励"};
constexpr Tab kLevelTab{"等级.bmp|等级1.bmp", "领取等级奖励"};
constexpr Tab kOfflineTab{"离线.bmp|离线1.bmp", "领取等级奖励"};

// Waits 500 ms and opens the tab when the hall offers it.
bool OpenTab(Script& s, const Tab& tab) {
  Delay(s, 500);
  const FindResult r = FindPic(s, kTabs, tab.pics, kDelta);
  if (!found(r)) return false;
  s.Log(tab.log);
  ClickAt(s, r.x + 10, r.y + 5);
  Delay(s, 800);
  return true;
}

// Until the tab's page shows, writing `log` after every look.
template <typename Look>
void WaitForPage(Script& s, std::string_view log, Look look) {
  FindResult r;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    r = look();
    s.Log(log);
  } while (missed(r));
}

FindResult LevelClaim(Script& s) {
  return FindColor(s, {779, 264, 896, 610}, kClaimRed);
}

}  // namespace

void SignIn(Script& s) {
  FindResult hall;
  do {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    hall = FindPic(s, screen::kTitleStrip, "打开福利大厅.bmp", kDelta);
  } while (missed(hall));

  if (OpenTab(s, kSignInTab)) {
    WaitForPage(s, "签到中", [&] {
      return FindStrFast(s, {373, 369, 928, 481}, "签到", "cd9d51-000000");
    });
    s.Log("签到");
    ClickAt(s, 631, 362);
    Delay(s, 1000);
    ClickAt(s, 841, 509);
    Delay(s, 200);
    ClearPopups(s);
  }

  if (OpenTab(s, kSevenDayTab)) {
    WaitForPage(s, "领取七日奖励", [&] {
      return FindPic(s, {525, 259, 836, 401}, "累计.bmp", kDelta);
    });
    s.Log("领取七日奖励");
    ClickAt(s, 731, 523);
    ClearPopups(s);
  }

  if (OpenTab(s, kLevelTab)) {
    WaitForPage(s, "等待领取等级奖励中", [&] {
      return FindStrFast(s, {392, 245, 483, 618}, "级", "f6755c-000000");
    });
    Delay(s, 500);
    if (found(LevelClaim(s))) {
      s.Log("领取等级奖励");
      // Every red button is claimed, one a second, until none is left.
      FindResult claim;
      do {
        ClearPopups(s);
        CheckTimedEvents(s);
        Delay(s, 1000);
        claim = LevelClaim(s);
        if (found(claim)) {
          s.Log("领取等级奖励1");
          ClickAt(s, claim.x + 10, claim.y + 5);
          Delay(s, 1000);
        }
      } while (found(claim));
    }
  }

  if (OpenTab(s, kOfflineTab)) {
    WaitForPage(s, "等待领取等级奖励中", [&] {
      return FindStrFast(s, {459, 243, 669, 608}, "经验", "00cc00-000000");
    });
    Delay(s, 300);
    const FindResult claim = FindColor(s, {760, 282, 922, 595}, kClaimRed);
    if (found(claim)) {
      s.Log("领取离线经验");
      ClickAt(s, claim.x + 10, claim.y + 5);
    }
    s.Log("领取奖励完毕！！！");
  }

  Delay(s, 200);
  ClickAt(s, screen::CloseButton(62));
  HandBack(s);
}

}  // namespace qelvo
