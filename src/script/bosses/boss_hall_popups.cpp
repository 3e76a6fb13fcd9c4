// The pop-up pass run between the boss hall's tabs. It claims pending rewards first, then goes
// through the pop-ups of ClearPopups in their order, less those that cannot show while the hall is
// open and with the hall's own look of a few; it ends before the last rows of that pass. The
// numbers in the tables are the rows of ClearPopups that each check stands for.
#include <iterator>

#include "script/bosses/boss_hall.h"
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

// The stronger list, folded away without the wait that CloseStrongerList takes first.
void FoldStrongerList(Script& s, Point p) {
  guards::PressFoldArrow(s, p, "打开变强.bmp", "关闭变强列表");
}

// Rewards waiting to be claimed; each is clicked without a wait after it.
// clang-format off
constexpr Check kRewards[] = {
    {kStr, {297, 327, 630, 495}, "单倍", "f3aa55-000000", kFound, Close("领取任务奖励", Off(10, 5), 0)},
    {kStr, {403, 388, 656, 518}, "自动", "ffffff-030303", kFound, Close("领取边境任务奖励", At(520, 429), 0)},
    {kPic, {297, 233, 630, 460}, "领取奖励.bmp|单倍领取.bmp|领取帮会奖励.bmp|领取帮会奖励1.bmp|领取边境奖励.bmp|领取边境奖励1.bmp", kDelta, kFound, Close("领取奖励..........", Off(10, 5), 0)},
};

// Up to the border small map, after which the pass always logs that it leaves the map.
constexpr Check kUpToBorderMap[] = {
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
    /*15-18*/ {kStr, {350, 209, 720, 431}, "维护", "f7f5e0-000000", kFound, Close("关闭服务器维护中。。", At(538, 390), 600)},
    /*19*/ {kPic, {410, 247, 689, 426}, "维护.bmp", kDelta, kFound, Close("关闭进阶祝福", At(538, 390), 600)},
    /*20*/ {kStr, {574, 395, 833, 508}, "玩家", "9c1c1c-000000", kFound, Close("发现玩家双修", At(816, 446), 600)},
    /*21*/ {kStr, {355, 212, 722, 418}, "断开", "ffffff-030303", kFound, Close("与服务器断开连接", At(540, 387), 3000)},
    /*22*/ {kStr, {370, 238, 711, 475}, "长时间", "ffcc66-000000", kFound, Close("长时间不操作", At(476, 434), 3000)},
    /*23*/ {kStr, {704, 81, 877, 169}, "密室", "cd9d51-000000", kFound, Close("关闭密室宝藏", At(screen::CloseButton(63)), 600)},
    /*25*/ {kPic, screen::kTitleStrip, "角色.bmp|神翼.bmp|宠物.bmp|弩炮.bmp|灵.bmp|骑.bmp|锻造.bmp|锻造1.bmp", kDelta, kFound, Close("关闭角色相关中。。。。。", At(screen::CloseButton(63)), 600)},
    /*26*/ {kPic, {443, 0, 651, 75}, "法宝.bmp", kDelta, kFound, CloseAfter(At(417, 588), "关闭法宝相关中。。。。。", Off(376, 29), 600)},
    /*27*/ {kPic, screen::kTitleStrip, "寄售行.bmp|占卜.bmp", kDelta, kFound, Close("关闭寄售行", At(screen::CloseButton(63)), 600)},
    /*30*/ {kStr, {455, 227, 711, 403}, "目标", "ffffff-030303", kFound, Close("前往目的地", At(463, 404), 600)},
    /*31*/ {kPic, {16, 15, 185, 131}, "当前地图.bmp", kDelta, kFound, Close("当前地图", At(1030, 7), 600)},
    /*32*/ {kPic, {824, 205, 1083, 492}, "小边境地图.bmp", kDelta, kFound, Code(BorderSmallMap)},
};

constexpr Check kAfterBorderMap[] = {
    /*33*/ {kPic, {574, 325, 861, 473}, "挂机.bmp", kDelta, kFound, Close("关闭挂机收益", At(816, 397), 600)},
    /*34*/ {kPic, {419, 448, 671, 574}, "祝福确定.bmp", kDelta, kFound, Close("关闭进阶祝福", Off(10, 5), 600)},
    /*35*/ {kStr, {507, 324, 709, 453}, "争夺", "ca8d45-000000", kFound, Code(FactionWarPrompt)},
    /*36*/ {kPic, {124, 81, 355, 252}, "升级.bmp", kDelta, kFound, Close("关闭豪礼", At(977, 193), 600)},
    /*38*/ {kPic, {426, 0, 674, 97}, "美女.bmp", kDelta, kFound, Close("关闭美女客服", At(977, 76), 600)},
    /*39-41*/ {kPic, {832, 192, 1082, 525}, "变强.bmp", kDelta, kFound, Code(FoldStrongerList)},
    /*39-41*/ {kPic, {366, 0, 679, 79}, "月末.bmp", kDelta, kFound, Close("关闭月末狂欢", At(979, 82), 600)},
    /*42*/ {kPic, {391, 0, 679, 88}, "精彩活动.bmp", kDelta, kFound, Close("关闭精彩活动", At(980, 82), 600)},
};
// clang-format on

constexpr bool WellFormed(const auto& table) {
  for (const Check& c : table)
    if (!guards::WellFormed(c)) return false;
  return true;
}
static_assert(WellFormed(kRewards) && WellFormed(kUpToBorderMap) && WellFormed(kAfterBorderMap));
static_assert(std::size(kUpToBorderMap) == 26 && std::size(kAfterBorderMap) == 8);
static_assert(kUpToBorderMap[std::size(kUpToBorderMap) - 1].act.code == BorderSmallMap);

}  // namespace

void SweepBossHallPopups(Script& s) {
  s.Log("查看中，！！！！！！！！！！！！");
  Delay(s, 200);
  for (const Check& c : kRewards) guards::Run(s, c);
  for (const Check& c : kUpToBorderMap) guards::Run(s, c);
  s.Log("离开当前地图");
  for (const Check& c : kAfterBorderMap) guards::Run(s, c);
}

}  // namespace qelvo
