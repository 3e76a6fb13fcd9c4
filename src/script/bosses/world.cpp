#include "script/bosses/world.h"

#include "script/bosses/boss_hall.h"
#include "script/bosses/faction_maps.h"
#include "script/guards/panels.h"
#include "script/guards/popups.h"
#include "script/guards/revive.h"
#include "script/screen.h"

namespace qelvo {
namespace {

struct WorldBoss {
  std::string_view boss;    // as the event scheduler names it
  std::string_view notice;  // the kill notice that makes the trip pointless
  bool scan_hall;           // the hall's list is scanned: the row moves as bosses come and go
  Point row;                // the boss's row on the world tab, when it is not scanned
  std::string_view spawn_log;
  std::string_view kill_name;  // the name KillWorldBoss watches the chat for
};

constexpr Point kWorldTab{591, 88};

// clang-format off
constexpr WorldBoss kWorldBosses[] = {
    {"蛛女",  "蛛女",  false, {306, 156}, "发现蛛女----世界首领可击杀",  "蛛女"},
    {"蝠王",  "蝠王",  false, {306, 256}, "发现蝠王----世界首领可击杀", "蝠王"},
    {"狮王", "狮王", false, {306, 356}, "发现狮王----世界首领可击杀", "狮王"},
    {"鹰王", "鹰王", false, {306, 456}, "发现鹰王----世界首领可击杀", "鹰王"},
    {"龙王", "龙王", false, {306, 556}, "发现龙王----世界首领可击杀", "龙王"},
    {"魔界右使", "魔教右使", true,  {},         "发现世界魔界右使----世界首领可击杀", "世界首领魔界右使"},
    {"魔界左使", "魔教左使", true,  {},         "发现世界魔界左使----世界首领可击杀", "世界首领魔界左使"},
    {"混元手", "混元手", true,  {},         "发现混元手----世界首领可击杀", "混元手"},
};
// clang-format on

const WorldBoss* FindWorldBoss(std::string_view boss) {
  for (const WorldBoss& b : kWorldBosses)
    if (b.boss == boss) return &b;
  return nullptr;
}

// The world-boss map's status panel on the right: the boss's HP, its respawn line and the HP
// figure of the panel, which shows as long as the boss lives or is due.
FindResult BossHp(Script& s) {
  return FindStrFast(s, {843, 275, 1083, 420}, "血", "cc9966-000000");
}
FindResult RespawnedLine(Script& s) {
  return FindStrFast(s, {843, 275, 1083, 420}, "已刷新", "00ff00-030303");
}
FindResult BossPanel(Script& s) {
  return FindStrFast(s, {902, 350, 1076, 373}, "万万", "00ff00-030303");
}
FindResult MapMarker(Script& s) {
  return FindPic(s, {821, 201, 1086, 381}, "世界首领.bmp", "222222");
}
FindResult AutoFightMarker(Script& s) {
  return FindPic(s, {269, 99, 821, 410},
                 "自动挂机中.bmp|自动挂机中1.bmp|自动挂机中2.bmp|自动挂机中3.bmp|自动挂机中4.bmp",
                 "444444");
}

constexpr Point kEnterButton{793, 566};
constexpr Point kGiveUpLeave{895, 550};
constexpr Point kLeave{931, 551};

constexpr int kKeyAutoFight = 65;  // A

// Enters the map from the hall. True when the character got in (or the marker test stopped the
// presses); false after the 30th pass.
bool EnterWorldBossMap(Script& s) {
  FindResult marker;
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    if (pass == 30) return false;
    Delay(s, 500);
    if (found(BossHp(s))) return true;
    if (found(marker = MapMarker(s))) return true;
    ClickAt(s, kEnterButton);
    Delay(s, 3000);
    s.Log("进入世界BOSS地图中。。。。");
    if (!missed(marker)) return true;
  }
}

// Leaves by the map's give-up button, closes the hall when it shows, and hands back.
[[noreturn]] void GiveUp(Script& s, std::string_view reason, std::string_view leave,
                         std::string_view close) {
  s.Log(reason);
  ClickAt(s, kGiveUpLeave);
  s.Log(leave);
  Delay(s, 3000);
  if (found(FindHallHeader(s))) {
    s.Log(close);
    ClickAt(s, screen::CloseButton(63));
  }
  HandBack(s);
}

[[noreturn]] void GiveUpEntering(Script& s) {
  GiveUp(s, "世界BOSS已击杀了。。。。。。。。。。，只能退出等下次刷新。。。。。。。",
         "离开世界BOSS地图000..........", "关闭首领大厅000");
}
[[noreturn]] void GiveUpWaiting(Script& s) {
  GiveUp(s, "世界BOSS已击杀了0000。。。。。只能退出等下次刷新。。。。。。。",
         "离开世界BOSS地图0000..........", "关闭首领大厅0000");
}

// The dead character is revived by the buttons the player chose (the buttons may not be offered
// yet; the next pass looks again).
void ReviveInWorldMap(Script& s) {
  s.Log("死亡复活处理");
  PressReviveByOptions(s);
}

// Leaves the map after the fight by every exit it shows, then hands back.
[[noreturn]] void LeaveAfterFight(Script& s) {
  s.Log("击杀世界BOSS完毕了");
  Delay(s, 200);
  ClickAt(s, kLeave);
  s.Log("离开世界BOSS地图");
  Delay(s, 3000);
  LeaveWorldBossMap(s);
  HandBack(s);
}

}  // namespace

bool IsWorldBoss(std::string_view boss) {
  return FindWorldBoss(boss) != nullptr;
}

void HuntWorldBoss(Script& s, std::string_view boss) {
  const WorldBoss* b = FindWorldBoss(boss);
  if (b == nullptr) return;
  if (found(FindKillNotice(s, b->notice))) HandBack(s);
  if (b->scan_hall) {
    OpenBossHallAndFindBoss(s, kWorldTab);
  } else {
    OpenBossHall(s, kWorldTab, b->row);
  }
  s.Log(b->spawn_log);
  KillWorldBoss(s, b->kill_name);
}

void KillWorldBoss(Script& s, std::string_view boss) {
  if (!EnterWorldBossMap(s)) GiveUpEntering(s);

  // Wait for the respawn while the panel shows and the chat does not report the kill.
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    if (pass == 400) GiveUpWaiting(s);
    Delay(s, 500);
    if (!found(BossPanel(s))) GiveUpWaiting(s);
    s.Log("等待世界BOSS刷新中A。。。。");
    if (found(FindKillNotice(s, boss))) {
      s.Log("世界BOSS击杀完毕，，，");
      GiveUpWaiting(s);
    }
    if (!missed(RespawnedLine(s))) break;
  }

  s.Log("世界BOSS刷新了，击杀中。。。。");
  for (;;) {
    ClearPopups(s);
    Delay(s, 100);
    if (found(FindTargetFrame(s))) {
      if (found(RespawnedLine(s))) {
        s.Log("击杀世界BOSS中。。。。");
        if (s.On(kSkillOneOption)) PressSkillOne(s);
        if (found(AutoFightMarker(s))) {
          s.Log("开始自动挂机击杀BOSS中。。。。.....");
        } else {
          KeyPress(s, kKeyAutoFight);
          s.Log("防卡重新开始自动挂机击杀BOSS中。。。。");
        }
      } else if (DeathDialogShows(s)) {
        ReviveInWorldMap(s);
        if (found(AutoFightMarker(s))) {
          s.Log("开始自动挂机击杀BOSS中。。。。");
        } else {
          KeyPress(s, kKeyAutoFight);
        }
      } else if (!found(BossPanel(s))) {
        break;
      }
      s.Log("世界BOSS击杀，，，，，。。。’‘’2");
    } else {
      PressTab(s);
      if (found(RespawnedLine(s))) {
        s.Log("世界BOSS击杀，");
      } else if (found(BossPanel(s))) {
        s.Log("世界BOSS击杀，,");
      } else if (DeathDialogShows(s)) {
        ReviveInWorldMap(s);
      } else {
        break;
      }
    }
    if (found(FindKillNotice(s, boss))) {
      s.Log("世界BOSS击杀完毕，，，。。。。。。。。");
      break;
    }
    s.Log("击杀世界BOSS中。。。。。。。。。");
  }
  LeaveAfterFight(s);
}

void KillWorldBossFromHall(Script& s) {
  if (!EnterWorldBossMap(s)) GiveUpEntering(s);

  // No kill notice to go by: the wait lasts while the panel shows until the boss is back.
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    if (pass == 400) GiveUpWaiting(s);
    if (!found(BossPanel(s))) GiveUpWaiting(s);
    Delay(s, 500);
    const FindResult respawned = RespawnedLine(s);
    s.Log("等待世界BOSS刷新中。。。。");
    if (found(respawned)) break;
  }

  s.Log("世界BOSS刷新了，击杀中。。。。");
  for (;;) {
    ClearPopups(s);
    if (found(FindTargetFrame(s))) {
      if (found(RespawnedLine(s))) {
        s.Log("击杀世界BOSS中。。。。");
        if (s.On(kSkillOneOption)) PressSkillOne(s);
      } else if (DeathDialogShows(s)) {
        ReviveInWorldMap(s);
        if (found(AutoFightMarker(s))) {
          s.Log("开始自动挂机击杀BOSS中。。。。.....,,,,,,");
        } else {
          KeyPress(s, kKeyAutoFight);
        }
      } else {
        break;
      }
      s.Log("世界BOSS击杀，，，，，。。。’‘’3");
    } else {
      PressTab(s);
      // Respawned line or panel: the boss is still there; nothing to write.
      if (!found(RespawnedLine(s)) && !found(BossPanel(s))) {
        if (!DeathDialogShows(s)) break;
        ReviveInWorldMap(s);
      }
    }
    s.Log("击杀世界BOSS中。。。。。。。。。.....");
  }
  LeaveAfterFight(s);
}

void TravelToWorldBoss(Script& s, std::string_view list_text) {
  if (ClickHallListMark(s, list_text, "准备前往击杀世界BOSS，，，，",
                        "准备前往击杀世界BOSS。。。。。"))
    KillWorldBossFromHall(s);
}

}  // namespace qelvo
