#include "script/farming/field_farming.h"

#include "script/events/timed_events.h"
#include "script/guards/auto_farm.h"
#include "script/guards/checks.h"
#include "script/guards/panels.h"
#include "script/guards/popups.h"
#include "script/guards/position.h"
#include "script/guards/revive.h"
#include "script/guards/skills.h"

namespace qelvo {
namespace {

// The main-quest entry of the task list, and the field it recommends just below it.
constexpr Region kQuestEntry{817, 214, 1077, 422};
constexpr std::string_view kQuestWord = "主线";
constexpr std::string_view kQuestColor = "ffeebb-000000";
constexpr Region kGreenStep{832, 213, 1060, 301};
constexpr int kQuestSearchPasses = 40;
// Passes of the farming loop between two visits to the task list.
constexpr int kFarmPasses = 60;

constexpr std::string_view kSmallBorderMaps =
    "小边境地图.bmp|小边境地图1.bmp|小边境地图2.bmp|小边境地图3.bmp|小边境地图4.bmp|小边境地图5."
    "bmp";
constexpr std::string_view kRewardButtons =
    "领取奖励.bmp|领取奖励1.bmp|单倍领取.bmp|领取帮会奖励.bmp|领取帮会奖励1.bmp|领取边境奖励.bmp|"
    "领取边境奖励1.bmp";

FindResult FindQuestEntry(Script& s) {
  return FindStrFast(s, kQuestEntry, kQuestWord, kQuestColor);
}

// "推荐" under the entry found at `entry`.
FindResult FindRecommended(Script& s, FindResult entry) {
  return FindStrFast(s, {entry.x, entry.y - 4, entry.x + 204, entry.y + 85}, "推荐", kQuestColor);
}

// One look for the main-quest entry, clearing what may hide it first. True when it is there.
bool LookForQuestEntry(Script& s, FindResult& entry) {
  ClearPopups(s);
  CheckTimedEvents(s);
  CloseBossHallPanels(s);
  Delay(s, 500);
  ReviveNormally(s, 3000);
  // Off the border map by its small map, unfolding it first when it is folded.
  const FindResult map = FindPic(s, {824, 205, 1083, 492}, kSmallBorderMaps, guards::kDelta);
  if (found(map)) guards::BorderSmallMap(s, {map.x, map.y});
  const FindResult arrow =
      FindPic(s, {1035, 195, 1086, 241}, guards::kFoldOutArrows, guards::kDelta);
  if (found(arrow)) {
    s.Log("打开主线任务");
    ClickAt(s, arrow.x + 4, arrow.y + 5);
    Delay(s, 2000);
  }
  entry = FindQuestEntry(s);
  s.Log("寻找主线任务中。。。。。。");
  return seen(entry);
}

// Advances the main quest until the task list recommends a field; returns where "推荐" shows.
FindResult AdvanceQuestUntilRecommended(Script& s) {
  for (;;) {
    Delay(s, 200);
    const FindResult entry = FindQuestEntry(s);
    if (!found(entry)) {
      s.Log("主线中。。。。。");
      continue;
    }
    s.Log("发现主线任务未完成A");
    ClearPopups(s);
    CheckTimedEvents(s);
    const FindResult step = FindColor(s, kGreenStep, "00ff00-030303");
    if (seen(step)) {
      s.Log("主线任务执行");
      ClickAt(s, step.x, step.y);
      for (int i = 0; i < 10; ++i) {
        Delay(s, 1000);
        ClearPopups(s);
        CheckTimedEvents(s);
      }
    }
    const FindResult recommended = FindRecommended(s, entry);
    if (found(recommended)) return recommended;
    s.Log("主线中。。。。。");
  }
}

// Walks to the recommended field. Hands back when the main quest cannot be found.
void WalkToRecommendedField(Script& s) {
  s.Log("挂机程序开始运行。。。。。。");
  FindResult entry;
  bool there = false;
  for (int pass = 0; pass < kQuestSearchPasses && !there; ++pass)
    there = LookForQuestEntry(s, entry);
  if (!there) {
    s.Log("重新寻找任务中。。。请等待。。。。。");
    HandBack(s);
  }
  FindResult recommended = FindRecommended(s, entry);
  if (found(recommended)) {
    s.Log("去推荐等级挂野外杀怪中。。。。。");
  } else {
    recommended = AdvanceQuestUntilRecommended(s);
    s.Log("去推荐等级挂野外杀怪中。。。。");
  }
  ClickAt(s, recommended.x + 86, recommended.y + 5);
  Delay(s, 3000);
  WaitUntilStill(s);
}

// After a death on the ice map, the character walks back to the golden farming spot.
void WalkBackToGoldenSpot(Script& s) {
  FindResult spot;
  do {
    ClickAt(s, 896, 10);
    Delay(s, 500);
    spot = FindStrFast(s, {755, 54, 1025, 634}, "黄金挂", "b3ac9a-000000");
    s.Log("寻找炼魂任务中。。。。。。");
  } while (!seen(spot));
  ClickAt(s, spot.x + 27, spot.y + 4);
  ClickAt(s, 1031, 7);
  Delay(s, 10000);
  WaitWhileMoving(s);
}

// The farming passes. Hands back after the last one; returns only after a death, when the
// character must walk to the field again.
void FarmPasses(Script& s) {
  for (int pass = 1;; ++pass) {
    ClearPopups(s);
    CheckTimedEvents(s);
    Delay(s, 500);
    if (ReviveNormally(s, 4000)) {
      if (found(FindStrFast(s, {892, 0, 1079, 51}, "冰", "ffffff-030303"))) WalkBackToGoldenSpot(s);
      return;
    }
    const FindResult single = FindStrFast(s, {297, 327, 630, 495}, "单倍", "f3aa55-000000");
    if (found(single)) {
      s.Log("点击单倍领取");
      ClickAt(s, single.x + 10, single.y + 5);
    }
    Delay(s, 500);
    const FindResult reward = FindPic(s, {297, 233, 630, 460}, kRewardButtons, guards::kDelta);
    if (found(reward)) {
      s.Log("领取奖励");
      ClickAt(s, reward.x + 10, reward.y + 5);
    }
    s.Log("野外挂机杀怪中。。。。。。。。。。。。。。。。");
    CastSkills(s);
    if (pass == kFarmPasses) {
      StartAutoFarm(s);
      s.Log("任务检测程序开始运行。。。。。。。。。。。。。。。。");
      HandBack(s);
    }
  }
}

}  // namespace

void FieldFarming(Script& s) {
  // A death ends the farming passes; the character then walks to the field again.
  for (;;) {
    WalkToRecommendedField(s);
    FarmPasses(s);
  }
}

void FieldFarmLoop(Script& s) {
  FarmPasses(s);
  FieldFarming(s);
}

}  // namespace qelvo
