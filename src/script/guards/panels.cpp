#include "script/guards/panels.h"

#include "script/guards/checks.h"
#include "script/screen.h"

namespace qelvo {
namespace {

using guards::At;
using guards::Check;
using guards::Close;
using guards::CloseAfter;
using guards::kDelta;
using guards::Off;
using enum guards::Search;
using enum guards::Test;

// The character row is that of ClearPopups with the nation-war map added; here every panel gets
// longer to close.
// clang-format off
constexpr Check kBossHallPanels[] = {
    /*1*/ {kPic, {526, 7, 887, 297}, "打开首领大厅.bmp|打开首领大厅1.bmp", kDelta, kFound, Close("关闭首领大厅", At(screen::CloseButton(60)), 800)},
    /*2*/ {kPic, screen::kTitleStrip, "角色.bmp|神翼.bmp|宠物.bmp|弩炮.bmp|灵.bmp|骑.bmp|国战地图.bmp|锻造.bmp|锻造1.bmp", kDelta, kFound, Close("关闭角色相关中。。。。。", At(screen::CloseButton(63)), 800)},
    /*3*/ {kPic, {443, 0, 651, 75}, "法宝.bmp", kDelta, kFound, CloseAfter(At(417, 588), "关闭法宝相关中。。。。。", Off(376, 29), 800)},
};

// Every exit of the world-boss map is pressed at the same button.
constexpr Check kWorldBossExits[] = {
    /*1*/ {kPic, {770, 450, 1064, 588}, "离开.bmp|首领退出活动.bmp|首领退出活动1.bmp", kDelta, kFound, Close("离开世界BOSS地图1", At(931, 551), 3000)},
    /*2*/ {kPic, {821, 201, 1086, 381}, "世界首领.bmp", kDelta, kFound, Close("离开世界BOSS地图2", At(931, 551), 3000)},
    /*3*/ {kStr, {843, 275, 1083, 420}, "血", "cc9966-000000", kFound, Close("离开世界BOSS地图3", At(931, 551), 3000)},
};
// clang-format on

}  // namespace

void CloseBossHallPanels(Script& s) {
  Delay(s, 500);
  for (const Check& c : kBossHallPanels) guards::Run(s, c);
}

void LeaveWorldBossMap(Script& s) {
  for (const Check& c : kWorldBossExits) guards::Run(s, c);
}

void OpenTaskList(Script& s) {
  const FindResult title = FindPic(s, {863, 182, 1088, 259}, "任务.bmp", kDelta);
  if (!found(title)) return;
  guards::PressFoldArrow(s, {title.x, title.y}, guards::kFoldOutArrows, "打开任务列表");
}

}  // namespace qelvo
