/*
 * Clears the game's pop-ups by walking a compile-time table of 47 screen checks, each giving an
 * area, a text or picture pattern and what to do on a match. ClearPopups hands the rows to
 * guards::Run one at a time in table order, so a row's place is part of its meaning. A match does
 * not stop the walk, so one pass can clear several stacked pop-ups. Three rows (10, 32 and 35)
 * call a function instead of listing clicks. The list at the right edge is not in the table:
 * CloseStrongerList deals with it at the end of each pass, and can also be called alone.
 */
#include "script/guards/popups.h"

#include <iterator>

#include "script/guards/checks.h"
#include "script/screen.h"

namespace qelvo {
namespace {

using guards::At;
using guards::BorderSmallMap;
using guards::Check;
using guards::Close;
using guards::CloseAfter;
using guards::Code;
using guards::FactionWarPrompt;
using guards::kDelta;
using guards::Off;
using guards::TeleportPrompt;
using enum guards::Search;
using enum guards::Test;

// Row by row, in the order the pop-ups must go. Several rows share a log line with an unrelated
// pop-up; the lines are kept as the player knows them.
// clang-format off
constexpr Check kPopups[] = {
    /* 1*/ {kStr, {838, 322, 1030, 398}, "使用", "f3aa55-000000", kFound, Close("发现洗炼", Off(10, 5), 600)},
    /* 2*/ {kStr, {562, 100, 1077, 605}, "洗炼", "ffffff-030303", kFound, Close("发现洗炼", Off(-147, 131), 600)},
    /* 3*/ {kStr, {562, 100, 1077, 605}, "绑元", "ffffff-000000||996633-000000", kFound, Close("发现洗炼", Off(6, 138), 600)},
    /* 4*/ {kStr, {344, 168, 961, 528}, "输入数量", "ffffff-030303", kFound, Close("发现洗炼", Off(65, 66), 600)},
    /* 5*/ {kStr, {664, 111, 1075, 540}, "快速", "ffffff-000000|996633-000000", kSeen, Close("装备转移属性", Off(-141, 137), 600)},
    /* 6*/ {kStr, {751, 111, 1075, 541}, "佩戴后", "ffffff-000000|996633-000000", kSeen, Close("佩戴新装备", Off(-63, 120), 600)},
    /* 7*/ {kStr, {751, 111, 1075, 541}, "永久增加", "ffffff-000000|996633-000000", kSeen, Close("使用物品-", Off(10, 137), 600)},
    /* 8*/ {kStr, {343, 208, 726, 449}, "帧数", "ffffff-030303", kFound, Close("游戏帧数调整", At(470, 401), 600)},
    /* 9*/ {kStr, {330, 193, 750, 460}, "确定装备", "f7f5e0-000000", kSeen, Close("装备绑定装备", Off(-129, 100), 600)},
    /*10*/ {kStr, {367, 317, 553, 484}, "传送", "ca8d45-000000", kSeen, Code(TeleportPrompt)},
    /*11*/ {kHasText, {760, 480, 903, 553}, "进阶石", "00cc00-000000|cc3333-000000", kHas, Close("自动进阶-", At(856, 580), 2000, At(928, 62), 600)},
    /*12*/ {kHasText, {318, 107, 454, 196}, "锋芒", "00cc00-000000", kHas, Close("50级锋芒毕露", At(928, 62), 600)},
    /*13*/ {kHasText, {147, 481, 300, 559}, "前往充值", "00ff00-030303", kHas, Close("50级锋芒毕露", At(335, 207), 600)},
    /*14*/ {kStr, {385, 232, 706, 372}, "已在线", "f7f5e0-000000", kFound, Close("发现已在线12小时，刷新游戏中。。。。。。", At(528, 387), 600)},
    /*15*/ {kStr, {395, 274, 545, 386}, "祝福", "cc9966-000000", kFound, Close("关闭进阶祝福", At(499, 515), 600)},
    /*16*/ {kStr, {34, 541, 195, 620}, "活动", "cc9966-000000", kFound, Close("关闭幸运大转盘", Off(10, 5), 200, At(908, 233), 600)},
    /*17*/ {kPic, {8, 169, 431, 326}, "鼠标.bmp|鼠标2.bmp", kDelta, kFound, Close("关闭鼠标", Off(218, -2), 600)},
    /*18*/ {kPic, {0, 169, 434, 257}, "鼠标3.bmp", kDelta, kFound, Close("关闭鼠标", Off(44, 9), 600)},
    /*19*/ {kPic, {410, 247, 689, 426}, "维护.bmp", kDelta, kFound, Close("关闭进阶祝福", At(538, 390), 600)},
    /*20*/ {kStr, {574, 395, 833, 508}, "玩家", "cd9d51-000000", kFound, Close("发现玩家双修", At(816, 446), 600)},
    /*21*/ {kStr, {355, 212, 722, 418}, "断开", "ffffff-030303", kFound, Close("与服务器断开连接", At(540, 387), 3000)},
    /*22*/ {kStr, {370, 238, 711, 475}, "长时间", "ffcc66-000000", kFound, Close("长时间不操作", At(476, 434), 3000)},
    /*23*/ {kStr, {704, 81, 877, 169}, "密室", "cd9d51-000000", kFound, Close("关闭密室宝藏", At(screen::CloseButton(63)), 600)},
    /*24*/ {kPic, {178, 0, 364, 77}, "兑换.bmp", kDelta, kFound, Close("关闭兑换商店", At(518, 30), 600)},
    /*25*/ {kPic, screen::kTitleStrip, "角色.bmp|神翼.bmp|宠物.bmp|弩炮.bmp|灵.bmp|骑.bmp|锻造.bmp|锻造1.bmp", kDelta, kFound, Close("关闭角色相关中。。。。。", At(screen::CloseButton(63)), 600)},
    /*26*/ {kPic, {443, 0, 651, 75}, "法宝.bmp", kDelta, kFound, CloseAfter(At(417, 588), "关闭法宝相关中。。。。。", Off(376, 29), 600)},
    /*27*/ {kPic, screen::kTitleStrip, "寄售行.bmp|占卜.bmp|神装.bmp|名人.bmp|排行.bmp|占卜1.bmp", kDelta, kFound, Close("关闭寄售行等相关弹窗。。", At(screen::CloseButton(63)), 600)},
    /*28*/ {kPic, screen::kTitleStrip, "功能.bmp|功能预览.bmp|队伍.bmp|绝学.bmp|技能.bmp|帮会.bmp|经脉.bmp|商城.bmp", kDelta, kFound, Close("关闭功能预览等相关弹窗", At(screen::CloseButton(63)), 600)},
    /*29*/ {kPic, {399, 0, 865, 68}, "背包.bmp", kDelta, kFound, Close("关闭背包", Off(225, 33), 600)},
    /*30*/ {kStr, {455, 227, 711, 403}, "目标", "ffffff-030303", kFound, Close("前往目的地", At(463, 404), 600)},
    /*31*/ {kPic, {16, 15, 185, 131}, "当前地图.bmp", kDelta, kFound, Close("当前地图", At(1030, 7), 600)},
    /*32*/ {kPic, {824, 205, 1083, 492}, "小边境地图.bmp", kDelta, kFound, Code(BorderSmallMap)},
    /*33*/ {kPic, {574, 325, 861, 473}, "挂机.bmp", kDelta, kFound, Close("关闭挂机收益", At(816, 397), 600)},
    /*34*/ {kPic, {419, 448, 671, 574}, "祝福确定.bmp", kDelta, kFound, Close("关闭进阶祝福", Off(10, 5), 600)},
    /*35*/ {kStr, {507, 324, 709, 453}, "争夺", "ca8d45-000000", kFound, Code(FactionWarPrompt)},
    /*36*/ {kPic, {124, 81, 355, 252}, "升级图.bmp|升级图1.bmp|升级图2", kDelta, kFound, Close("关闭豪礼", At(977, 193), 600)},
    /*37*/ {kPic, {559, 443, 894, 564}, "微端.bmp", kDelta, kFound, Close("关闭微端下载", At(977, 243), 600)},
    /*38*/ {kPic, {426, 0, 674, 97}, "美女.bmp", kDelta, kFound, Close("关闭美女客服", At(977, 76), 600)},
    /*39*/ {kPic, {387, 0, 674, 116}, "小月卡.bmp", kDelta, kFound, Close("关闭小月卡", At(930, 96), 600)},
    /*40*/ {kPic, {611, 389, 809, 464}, "小钱.bmp", kDelta, kFound, Close("关闭小月卡", At(972, 112), 600)},
    /*41*/ {kPic, {116, 51, 270, 164}, "超值.bmp", kDelta, kFound, Close("关闭武林特权", At(1036, 49), 600)},
    /*42*/ {kPic, {378, 0, 679, 97}, "精彩.bmp|精彩1.bmp|精彩活动.bmp", kDelta, kFound, Close("关闭精彩活动", At(980, 82), 600)},
    /*43*/ {kPic, {290, 98, 445, 217}, "骑兵.bmp", kDelta, kFound, Close("关闭骑兵进阶", At(915, 126), 600)},
    /*44*/ {kPic, {548, 202, 713, 317}, "收益.bmp", kDelta, kFound, Close("关闭小月卡", At(930, 95), 600)},
    /*45*/ {kPic, {428, 353, 645, 463}, "充值.bmp|充值1.bmp", kDelta, kFound, Close("关闭充值", At(686, 229), 600)},
    /*46*/ {kStr, {451, 283, 667, 380}, "累计", "cc9966-000000", kFound, Close("领取累计在线", At(601, 435), 600)},
    /*47*/ {kStr, {341, 189, 547, 351}, "购买", "cc9966-000000", kFound, Close("关闭购买界面", At(686, 95), 600)},
};
// clang-format on

static_assert(std::size(kPopups) == 47);
// Runs during compilation, so a row that guards::WellFormed rejects fails the build instead of
// misbehaving in the middle of a run.
static_assert([] {
  for (const Check& c : kPopups)
    if (!guards::WellFormed(c)) return false;
  return true;
}());

// The border small map row; "离开当前地图" follows it on every pass.
constexpr size_t kBorderMapRow = 32;
// Row numbers count from 1 and array indexes from 0, so row 32 is kPopups[31]. Adding or removing
// a row above it shifts the border map row and stops the build here until kBorderMapRow is
// corrected.
static_assert(kPopups[kBorderMapRow - 1].act.code == BorderSmallMap);

}  // namespace

// Each row gets one turn per call. A pop-up belonging to row 5 that only appears once row 20 has
// been dealt with therefore stays open until the next call, which is why waiting loops such as the
// one in EnableShield call this on every round.
void ClearPopups(Script& s) {
  s.Log("查看是否有游戏提示弹窗。。如发现脚本将自动处理。。请不要手动干扰、、、");
  // Lives until the function returns, so it covers the 47 table rows and the search inside
  // CloseStrongerList as well. A direct call to CloseStrongerList runs without it.
  SearchesAside aside(s);
  Delay(s, 200);
  // Counts from 1 to match the numbers written beside the rows and kBorderMapRow; the last turn,
  // row 47, reads index 46.
  for (size_t row = 1; row <= std::size(kPopups); ++row) {
    // Run must stay on the left of the &&: with the journal test first, a run without a journal
    // would skip every check and leave the pop-ups open. The journal gets the row's pattern, not
    // its log line, because the patterns are all different while some log lines are shared.
    if (guards::Run(s, kPopups[row - 1]) && s.journal())
      s.journal()->PopupClosed(kPopups[row - 1].pattern);
    // Written after row 32 has had its turn and before row 33, whether or not the border map was
    // found, so this line in the log does not prove that a map was open.
    if (row == kBorderMapRow) s.Log("离开当前地图");
  }
  // Comes after the whole table and ignores the row results. Folding this list makes no journal
  // entry, unlike a matched row.
  CloseStrongerList(s);
}

void CloseStrongerList(Script& s) {
  Delay(s, 100);
  // The picture serves as an anchor: the list may sit anywhere inside this area, so the position
  // found is handed on instead of a fixed point.
  const FindResult list = FindPic(s, {832, 192, 1082, 525}, "变强.bmp", kDelta);
  if (!found(list)) return;
  guards::PressFoldArrow(s, {list.x, list.y}, "打开变强.bmp", "关闭变强列表");
}

}  // namespace qelvo
