// The pop-up and panel guards against small simulated screens: exact traces of log lines, clicks
// and virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "scene_fixture.h"
#include "script/guards/panels.h"
#include "script/guards/popups.h"
#include "script/guards/shield.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

Thing Text(const char* word, int x, int y, const char* color) {
  return Thing::Text(word, x, y, color);
}
Thing Pic(const char* name, int x, int y) {
  return Thing::Pic(name, x, y);
}

// The trace of a ClearPopups pass over an empty screen that started at 0.
Trace EmptyPass() {
  // The second line is written on an empty screen too. In other traces its place shows whether a
  // pop-up was handled before or after the border map row.
  return {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine)};
}

// ---------------------------------------------------------------------------------------------
// ClearPopups

TEST(ClearPopupsTest, EmptyScreenWritesTwoLinesAndWaitsThreeTenthsOfASecond) {
  SceneFixture f;
  EXPECT_EQ(f.Run(ClearPopups), EmptyPass());
  // 200 ms after the first line, then the 100 ms that CloseStrongerList waits before it looks.
  EXPECT_EQ(f.elapsed(), 300);
  // 47 checks and the search of the stronger list.
  EXPECT_EQ(f.plugin().searches(), 48);
}

TEST(ClearPopupsTest, TwoPopupsAreHandledInTableOrderInOnePass) {
  // The recharge advert is higher on screen, but the frame-rate prompt comes first in the pass.
  SceneFixture f({Pic("充值1.bmp", 500, 360), Text("帧数", 400, 400, "ffffff")});
  // A click is recorded 120 ms after it begins and takes 230 ms in all. The first prompt is
  // handled at 200, clicked at 320 and done at 430; a 600 ms pause then leads to 1030. The advert
  // repeats this from 1030 to 1860, and the closing 100 ms give 1960.
  const Trace want = {
      Logged(0, kPopupsLine),      Logged(200, "游戏帧数调整"), Clicked(320, 471, 402),
      Logged(1030, kLeaveMapLine), Logged(1030, "关闭充值"),    Clicked(1150, 687, 230),
  };
  EXPECT_EQ(f.Run(ClearPopups), want);
  EXPECT_EQ(f.elapsed(), 1960);
}

TEST(ClearPopupsTest, ADismissalDoesNotEndThePass) {
  // Closing the frame-rate prompt brings up the recharge advert at once; the same pass, further
  // down its rows, closes that too.
  SceneFixture f({Text("帧数", 400, 400, "ffffff")},
                 {Rule::OnClick({471, 402, 471, 402}, {}, {Pic("充值.bmp", 500, 360)})});
  f.Run(ClearPopups);
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"471,402", "687,230"}));
}

// One pop-up alone: what the pass does with it, up to the end of the pass.
struct SinglePopup {
  const char* what;
  Thing thing;
  Trace want;
  // Virtual time when the pass returns, including the 100 ms wait of CloseStrongerList after the
  // last row.
  int64_t end;
};

TEST(ClearPopupsTest, EachKindOfDismissal) {
  // The plain case runs 200 + 230 + 600 = 1030, and 1130 with the closing wait. The others vary
  // the pauses. Two clicks with two seconds between put the second at 200 + 230 + 2000 + 120 =
  // 2550. A fixed button pressed 200 ms after the word is clicked at 750. A three-second wait
  // moves the next line to 3430. For rows after the border map, the leave-map line comes first at
  // 200 and the pop-up's own line carries the same time.
  const SinglePopup cases[] = {
      {"offset from the word",
       Text("使用", 900, 350, "f3aa55"),
       {Logged(0, kPopupsLine), Logged(200, "发现洗炼"), Clicked(320, 911, 356),
        Logged(1030, kLeaveMapLine)},
       1130},
      {"negative offset",
       Text("洗炼", 700, 200, "fefefe"),
       {Logged(0, kPopupsLine), Logged(200, "发现洗炼"), Clicked(320, 554, 332),
        Logged(1030, kLeaveMapLine)},
       1130},
      {"the word in the second colour",
       Text("绑元", 700, 200, "996633"),
       {Logged(0, kPopupsLine), Logged(200, "发现洗炼"), Clicked(320, 707, 339),
        Logged(1030, kLeaveMapLine)},
       1130},
      {"template with an offset",
       Pic("鼠标3.bmp", 100, 200),
       {Logged(0, kPopupsLine), Logged(200, "关闭鼠标"), Clicked(320, 145, 210),
        Logged(1030, kLeaveMapLine)},
       1130},
      {"two clicks, two seconds between",
       Text("进阶石", 800, 500, "cc3333"),
       {Logged(0, kPopupsLine), Logged(200, "自动进阶-"), Clicked(320, 857, 581),
        Clicked(2550, 929, 63), Logged(3260, kLeaveMapLine)},
       3360},
      {"at the word, then a fixed button",
       Text("活动", 100, 600, "cc9966"),
       {Logged(0, kPopupsLine), Logged(200, "关闭幸运大转盘"), Clicked(320, 111, 606),
        Clicked(750, 909, 234), Logged(1460, kLeaveMapLine)},
       1560},
      {"a click before the log line",
       Pic("法宝.bmp", 500, 20),
       {Logged(0, kPopupsLine), Clicked(320, 418, 589), Logged(430, "关闭法宝相关中。。。。。"),
        Clicked(550, 877, 50), Logged(1260, kLeaveMapLine)},
       1360},
      {"disconnection waits three seconds",
       Text("断开", 400, 300, "ffffff"),
       {Logged(0, kPopupsLine), Logged(200, "与服务器断开连接"), Clicked(320, 541, 388),
        Logged(3430, kLeaveMapLine)},
       3530},
      {"idle notice waits three seconds",
       Text("长时间", 400, 300, "ffcc66"),
       {Logged(0, kPopupsLine), Logged(200, "长时间不操作"), Clicked(320, 477, 435),
        Logged(3430, kLeaveMapLine)},
       3530},
      {"after the border map row",
       Pic("祝福确定.bmp", 500, 500),
       {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine), Logged(200, "关闭进阶祝福"),
        Clicked(320, 511, 506)},
       1130},
      {"the extension-less template",
       Pic("升级图2", 200, 100),
       {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine), Logged(200, "关闭豪礼"),
        Clicked(320, 978, 194)},
       1130},
      {"the last row",
       Text("购买", 400, 200, "cc9966"),
       {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine), Logged(200, "关闭购买界面"),
        Clicked(320, 687, 96)},
       1130},
  };
  for (const SinglePopup& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case restarts the clock at 0, which the absolute times in the table
    // rely on.
    SceneFixture f({c.thing});
    EXPECT_EQ(f.Run(ClearPopups), c.want);
    EXPECT_EQ(f.elapsed(), c.end);
  }
}

// The option is compared as exact text: an empty value, "true", "1" with a leading space and a
// missing key all lead to walking. Both answers take the same time and differ in the log line and
// the button.
TEST(ClearPopupsTest, TeleportPromptFliesOnlyWhenTheShoesOptionIsOne) {
  struct Case {
    std::optional<std::string> shoes;
    bool fly;
  };
  const Case cases[] = {{"1", true},     {"0", false},  {"", false},
                        {"true", false}, {" 1", false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shoes.value_or("(no key)"));
    SceneFixture f({Text("传送", 400, 350, "ca8d45")});
    // With nullopt the key is not set at all, which is a different case from the empty string.
    if (c.shoes) f.SetOption("选择框_飞鞋", *c.shoes);
    const Trace fly = {Logged(0, kPopupsLine), Logged(200, "飞鞋传送"), Clicked(320, 406, 354),
                       Logged(1030, kLeaveMapLine)};
    const Trace walk = {Logged(0, kPopupsLine), Logged(200, "普通传送"), Clicked(320, 581, 356),
                        Logged(1030, kLeaveMapLine)};
    EXPECT_EQ(f.Run(ClearPopups), c.fly ? fly : walk);
    EXPECT_EQ(f.elapsed(), 1130);
  }
}

TEST(ClearPopupsTest, FactionWarPromptIsAlwaysAnswered) {
  for (const char* join : {"1", "0"}) {
    SCOPED_TRACE(join);
    SceneFixture f({Text("争夺", 600, 400, "ca8d45")});
    f.SetOption("选择框_势力争夺战", join);
    const Trace joined = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine),
                          Logged(200, "进入线路争夺势力争夺战"), Clicked(320, 611, 406)};
    const Trace declined = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine),
                            Logged(200, "不参加争夺势力争夺战"), Clicked(320, 465, 396)};
    EXPECT_EQ(f.Run(ClearPopups), std::string(join) == "1" ? joined : declined);
    // This prompt is followed by a two-second pause whichever answer is given: 200 + 230 + 2000 +
    // 100 = 2530.
    EXPECT_EQ(f.elapsed(), 2530);
  }
}

TEST(ClearPopupsTest, FactionWarOptionIsReadAtEachPrompt) {
  // No rule removes the prompt, so the second pass on the same fixture meets it again. The first
  // pass runs with the option unset, which counts as declining; a value cached from that pass
  // would make the second click the same.
  SceneFixture f({Text("争夺", 600, 400, "ca8d45")});
  f.Run(ClearPopups);
  f.SetOption("选择框_势力争夺战", "1");
  f.Run(ClearPopups);
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"465,396", "611,406"}));
}

TEST(ClearPopupsTest, BorderSmallMapUnfoldsThenPressesItsButton) {
  SceneFixture f({Pic("小边境地图.bmp", 900, 300), Pic("打开地图4.bmp", 896, 292)});
  // The arrow at (896, 292) is clicked at (+5, +6). After 230 ms and a one-second pause the button
  // click begins at 1430 and is recorded at 1550. Another 230 ms and three seconds lead to 4660.
  const Trace want = {
      Logged(0, kPopupsLine),  Logged(200, "打开边境小地图"), Clicked(320, 901, 298),
      Clicked(1550, 932, 536), Logged(4660, kLeaveMapLine),
  };
  EXPECT_EQ(f.Run(ClearPopups), want);
  EXPECT_EQ(f.elapsed(), 4760);
}

TEST(ClearPopupsTest, BorderSmallMapWithoutItsArrowStillPressesTheButton) {
  SceneFixture f({Pic("小边境地图.bmp", 900, 300)});
  // Without an arrow both the unfold line and its click drop out, and the button is pressed
  // straight away at 200 + 120 = 320.
  const Trace want = {Logged(0, kPopupsLine), Clicked(320, 932, 536), Logged(3430, kLeaveMapLine)};
  EXPECT_EQ(f.Run(ClearPopups), want);
  EXPECT_EQ(f.elapsed(), 3530);
}

TEST(ClearPopupsTest, BorderSmallMapArrowIsLookedForInAStripAlongTheTitle) {
  // The map title at (900, 300): the strip runs from (895, 290) to (1020, 331), edges included.
  struct Case {
    const char* arrow;
    Point at;
    bool pressed;
  };
  // Relative to the title, the strip reaches from (-5, -10) to (+120, +31). The pressed cases sit
  // on its corners and inside it, and the next four lie one pixel beyond each side. The last two
  // are inside the strip but use templates that do not count as the map's arrow.
  const Case cases[] = {
      {"打开地图.bmp", {895, 290}, true},   {"打开地图1.bmp", {1020, 331}, true},
      {"打开地图2.bmp", {900, 300}, true},  {"打开地图4.bmp", {895, 331}, true},
      {"打开地图.bmp", {894, 300}, false},  {"打开地图.bmp", {1021, 300}, false},
      {"打开地图.bmp", {900, 289}, false},  {"打开地图.bmp", {900, 332}, false},
      {"打开地图3.bmp", {900, 300}, false}, {"打开变强.bmp", {900, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arrow) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    SceneFixture f({Pic("小边境地图.bmp", 900, 300), Pic(c.arrow, c.at.x, c.at.y)});
    f.Run(ClearPopups);
    std::vector<std::string> want;
    if (c.pressed) want.push_back(std::to_string(c.at.x + 5) + "," + std::to_string(c.at.y + 6));
    // The button is pressed whether or not an arrow was found, and after the arrow if there was
    // one.
    want.push_back("932,536");
    EXPECT_EQ(f.clicks(), want);
  }
}

// A plugin that reports one word, or one colour, at a fixed point wherever it is looked for: the
// real plugin may answer a point on the top row or the left column of the client area.
class PinnedPlugin : public sim::SimPlugin {
 public:
  // One pattern serves both overrides: it is compared with the word in FindStrFast and with the
  // colour in FindColor. The screen and rules go to the base class, which answers the other
  // searches.
  PinnedPlugin(std::string pattern, Point at, VirtualClock& clock, std::vector<Thing> screen,
               std::vector<Rule> rules, Recorder recorder)
      : SimPlugin(clock, std::move(screen), std::move(rules), std::move(recorder)),
        pattern_(std::move(pattern)),
        at_(at) {}
  // Ignores the region, the colour and the similarity for the pinned word. That lets a test return
  // coordinates outside the searched region, even negative ones, and see how the caller judges
  // them.
  int FindStrFast(int x1, int y1, int x2, int y2, const std::string& text, const std::string& color,
                  float similarity, int& x, int& y) override {
    if (text != pattern_)
      return SimPlugin::FindStrFast(x1, y1, x2, y2, text, color, similarity, x, y);
    x = at_.x;
    y = at_.y;
    // A hit is 0 here but 1 in FindColor below; the two searches report success differently.
    return 0;
  }
  int FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                int direction, int& x, int& y) override {
    // The whole colour string must match, so a test has to spell the pattern exactly as the guard
    // passes it, tolerances and alternatives included.
    if (color != pattern_)
      return SimPlugin::FindColor(x1, y1, x2, y2, color, similarity, direction, x, y);
    x = at_.x;
    y = at_.y;
    return 1;
  }

  // Returns a factory because the clock and the recorder belong to the fixture and exist only once
  // it is being built. The extra screen is added to whatever Things the fixture passes in.
  static SceneFixture::PluginMaker Maker(std::string pattern, Point at,
                                         std::vector<Thing> screen = {}) {
    // Captures by value, so the factory stays valid after the arguments of Maker are gone, and the
    // pattern is copied into the plugin on each call.
    return
        [=](VirtualClock& clock, std::vector<Thing> more, std::vector<Rule> rules, Recorder rec) {
          more.insert(more.end(), screen.begin(), screen.end());
          return std::make_shared<PinnedPlugin>(pattern, at, clock, std::move(more),
                                                std::move(rules), std::move(rec));
        };
  }

 private:
  std::string pattern_;
  Point at_;
};

TEST(ClearPopupsTest, FoundTestsOnTheEdgeOfTheClientArea) {
  // Most rows want both coordinates positive; the equipment and teleport rows take any x >= 0 and
  // ignore y; the HasText rows take any x > 0 and ignore y.
  struct Case {
    const char* word;
    Point at;
    std::vector<std::string> clicks;
  };
  // The expected clicks show which test a row applies. The teleport prompt at (0, 0) is accepted
  // and clicked at (181, 6), and the equipment word at x = 0 gives a click at x = -128, its offset
  // being added as it is. At x = -1 the search reports a hit, yet nothing is clicked, so the
  // coordinate decides. The HasText row accepts (330, 0) but not (0, 150).
  const Case cases[] = {
      {"快速", {700, 0}, {"560,138"}},
      {"永久增加", {0, 0}, {"11,138"}},
      {"确定装备", {0, 300}, {"-128,401"}},
      {"传送", {0, 0}, {"181,6"}},
      {"佩戴后", {-1, 300}, {}},
      {"使用", {900, 0}, {}},
      {"帧数", {0, 300}, {}},
      {"帧数", {400, 0}, {}},
      {"帧数", {1, 1}, {"471,402"}},
      {"锋芒", {330, 0}, {"929,63"}},
      {"锋芒", {0, 150}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    SceneFixture f({}, {}, PinnedPlugin::Maker(c.word, c.at));
    f.Run(ClearPopups);
    EXPECT_EQ(f.clicks(), c.clicks);
  }
}

TEST(ClearPopupsTest, TemplatesOnTheTopRowOrLeftColumnAreNotFound) {
  struct Case {
    Thing thing;
    std::vector<std::string> clicks;
  };
  // Each pair differs by one pixel: at 0 the template is ignored, at 1 it is clicked at its usual
  // offset or fixed button. The first pair tests x, the other two y.
  const Case cases[] = {
      {Pic("鼠标3.bmp", 0, 200), {}}, {Pic("鼠标3.bmp", 1, 200), {"46,210"}},
      {Pic("兑换.bmp", 200, 0), {}},  {Pic("兑换.bmp", 200, 1), {"519,31"}},
      {Pic("背包.bmp", 500, 0), {}},  {Pic("背包.bmp", 500, 1), {"726,35"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thing.value + " at " + std::to_string(c.thing.at.x) + "," +
                 std::to_string(c.thing.at.y));
    SceneFixture f({c.thing});
    f.Run(ClearPopups);
    EXPECT_EQ(f.clicks(), c.clicks);
  }
}

TEST(ClearPopupsTest, GuardsPanelOfTheFactionWarMapIsLeftOpen) {
  // Only CloseBossHallPanels closes the faction-war map; the pass leaves it be.
  SceneFixture f({Pic("国战地图.bmp", 500, 40)});
  // CloseBossHallPanels does close this panel when it stands at the same point, (500, 40), as its
  // own test shows.
  EXPECT_EQ(f.Run(ClearPopups), EmptyPass());
}

// Every pop-up the pass knows, by each of its templates, words and colours: anywhere in its region
// (edges included) it is dismissed; just outside, it is left alone.
struct Spot {
  // Used only to label a failure. The number repeats where one row has several words, colours or
  // templates.
  int row;
  bool text;
  Region region;
  const char* name;
  // Empty for templates, which are drawn by name alone.
  const char* color;
};
// clang-format off
constexpr Spot kEveryPopup[] = {
    {1, true, {838, 322, 1030, 398}, "使用", "f3aa55"},
    {2, true, {562, 100, 1077, 605}, "洗炼", "ffffff"},
    {3, true, {562, 100, 1077, 605}, "绑元", "ffffff"},
    {3, true, {562, 100, 1077, 605}, "绑元", "996633"},
    {4, true, {344, 168, 961, 528}, "输入数量", "ffffff"},
    {5, true, {664, 111, 1075, 540}, "快速", "ffffff"},
    {5, true, {664, 111, 1075, 540}, "快速", "996633"},
    {6, true, {751, 111, 1075, 541}, "佩戴后", "ffffff"},
    {6, true, {751, 111, 1075, 541}, "佩戴后", "996633"},
    {7, true, {751, 111, 1075, 541}, "永久增加", "ffffff"},
    {7, true, {751, 111, 1075, 541}, "永久增加", "996633"},
    {8, true, {343, 208, 726, 449}, "帧数", "ffffff"},
    {9, true, {330, 193, 750, 460}, "确定装备", "f7f5e0"},
    {10, true, {367, 317, 553, 484}, "传送", "ca8d45"},
    {11, true, {760, 480, 903, 553}, "进阶石", "00cc00"},
    {11, true, {760, 480, 903, 553}, "进阶石", "cc3333"},
    {12, true, {318, 107, 454, 196}, "锋芒", "00cc00"},
    {13, true, {147, 481, 300, 559}, "前往充值", "00ff00"},
    {14, true, {385, 232, 706, 372}, "已在线", "f7f5e0"},
    {15, true, {395, 274, 545, 386}, "祝福", "cc9966"},
    {16, true, {34, 541, 195, 620}, "活动", "cc9966"},
    {17, false, {8, 169, 431, 326}, "鼠标.bmp", ""},
    {17, false, {8, 169, 431, 326}, "鼠标2.bmp", ""},
    {18, false, {0, 169, 434, 257}, "鼠标3.bmp", ""},
    {19, false, {410, 247, 689, 426}, "维护.bmp", ""},
    {20, true, {574, 395, 833, 508}, "玩家", "cd9d51"},
    {21, true, {355, 212, 722, 418}, "断开", "ffffff"},
    {22, true, {370, 238, 711, 475}, "长时间", "ffcc66"},
    {23, true, {704, 81, 877, 169}, "密室", "cd9d51"},
    {24, false, {178, 0, 364, 77}, "兑换.bmp", ""},
    {25, false, {390, 0, 717, 96}, "角色.bmp", ""},
    {25, false, {390, 0, 717, 96}, "神翼.bmp", ""},
    {25, false, {390, 0, 717, 96}, "宠物.bmp", ""},
    {25, false, {390, 0, 717, 96}, "弩炮.bmp", ""},
    {25, false, {390, 0, 717, 96}, "灵.bmp", ""},
    {25, false, {390, 0, 717, 96}, "骑.bmp", ""},
    {25, false, {390, 0, 717, 96}, "锻造.bmp", ""},
    {25, false, {390, 0, 717, 96}, "锻造1.bmp", ""},
    {26, false, {443, 0, 651, 75}, "法宝.bmp", ""},
    {27, false, {390, 0, 717, 96}, "寄售行.bmp", ""},
    {27, false, {390, 0, 717, 96}, "占卜.bmp", ""},
    {27, false, {390, 0, 717, 96}, "神装.bmp", ""},
    {27, false, {390, 0, 717, 96}, "名人.bmp", ""},
    {27, false, {390, 0, 717, 96}, "排行.bmp", ""},
    {27, false, {390, 0, 717, 96}, "占卜1.bmp", ""},
    {28, false, {390, 0, 717, 96}, "功能.bmp", ""},
    {28, false, {390, 0, 717, 96}, "功能预览.bmp", ""},
    {28, false, {390, 0, 717, 96}, "队伍.bmp", ""},
    {28, false, {390, 0, 717, 96}, "绝学.bmp", ""},
    {28, false, {390, 0, 717, 96}, "技能.bmp", ""},
    {28, false, {390, 0, 717, 96}, "帮会.bmp", ""},
    {28, false, {390, 0, 717, 96}, "经脉.bmp", ""},
    {28, false, {390, 0, 717, 96}, "商城.bmp", ""},
    {29, false, {399, 0, 865, 68}, "背包.bmp", ""},
    {30, true, {455, 227, 711, 403}, "目标", "ffffff"},
    {31, false, {16, 15, 185, 131}, "当前地图.bmp", ""},
    {32, false, {824, 205, 1083, 492}, "小边境地图.bmp", ""},
    {33, false, {574, 325, 861, 473}, "挂机.bmp", ""},
    {34, false, {419, 448, 671, 574}, "祝福确定.bmp", ""},
    {35, true, {507, 324, 709, 453}, "争夺", "ca8d45"},
    {36, false, {124, 81, 355, 252}, "升级图.bmp", ""},
    {36, false, {124, 81, 355, 252}, "升级图1.bmp", ""},
    {36, false, {124, 81, 355, 252}, "升级图2", ""},
    {37, false, {559, 443, 894, 564}, "微端.bmp", ""},
    {38, false, {426, 0, 674, 97}, "美女.bmp", ""},
    {39, false, {387, 0, 674, 116}, "小月卡.bmp", ""},
    {40, false, {611, 389, 809, 464}, "小钱.bmp", ""},
    {41, false, {116, 51, 270, 164}, "超值.bmp", ""},
    {42, false, {378, 0, 679, 97}, "精彩.bmp", ""},
    {42, false, {378, 0, 679, 97}, "精彩1.bmp", ""},
    {42, false, {378, 0, 679, 97}, "精彩活动.bmp", ""},
    {43, false, {290, 98, 445, 217}, "骑兵.bmp", ""},
    {44, false, {548, 202, 713, 317}, "收益.bmp", ""},
    {45, false, {428, 353, 645, 463}, "充值.bmp", ""},
    {45, false, {428, 353, 645, 463}, "充值1.bmp", ""},
    {46, true, {451, 283, 667, 380}, "累计", "cc9966"},
    {47, true, {341, 189, 547, 351}, "购买", "cc9966"},
};
// clang-format on

TEST(ClearPopupsTest, EveryPopupIsDismissedAnywhereInItsRegionAndNowhereElse) {
  for (const Spot& spot : kEveryPopup) {
    const Region r = spot.region;
    // Positive coordinates only: the top row and left column are not found by most rows.
    const int left = std::max(r.x1, 1), top = std::max(r.y1, 1);
    struct At {
      Point p;
      bool inside;
    };
    // The four corners must be found. The two outside points overstep one edge by one pixel and
    // keep the other coordinate in range, so a failure points to a single edge.
    std::vector<At> places = {{{left, top}, true},       {{r.x2, r.y2}, true},
                              {{left, r.y2}, true},      {{r.x2, top}, true},
                              {{r.x2 + 1, r.y2}, false}, {{r.x2, r.y2 + 1}, false}};
    // A region that begins at 0 gets no probe on that side, since the point would be at -1. One
    // that begins at 1 is probed at 0.
    if (r.x1 >= 1) places.push_back({{r.x1 - 1, top}, false});
    if (r.y1 >= 1) places.push_back({{left, r.y1 - 1}, false});
    for (const At& at : places) {
      SCOPED_TRACE("row " + std::to_string(spot.row) + " " + spot.name + " " + spot.color + " at " +
                   std::to_string(at.p.x) + "," + std::to_string(at.p.y));
      SceneFixture f({spot.text ? Text(spot.name, at.p.x, at.p.y, spot.color)
                                : Pic(spot.name, at.p.x, at.p.y)});
      f.Run(ClearPopups);
      // Checks only whether something was clicked; where the clicks land and when is covered by
      // the tests above. With a single Thing on screen, a click can come only from that pop-up.
      EXPECT_EQ(!f.clicks().empty(), at.inside);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// CloseStrongerList

TEST(GuardStrongerListTest, FoldsTheListAwayByItsArrow) {
  SceneFixture f({Pic("变强.bmp", 900, 300), Pic("打开变强.bmp", 910, 310)});
  // The guard waits 100 ms before its first look. The arrow is then clicked at (+5, +6), and a
  // one-second pause follows: 100 + 230 + 1000 = 1330.
  const Trace want = {Logged(100, "关闭变强列表"), Clicked(220, 915, 316)};
  EXPECT_EQ(f.Run(CloseStrongerList), want);
  EXPECT_EQ(f.elapsed(), 1330);
}

TEST(GuardStrongerListTest, NothingWithoutTheListOrItsArrow) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
  };
  // Both the list and its own arrow are required, and the arrow must lie in the strip beside the
  // title: for a title at x = 900 that ends at 1020, so 1021 is too far. In the fifth case the
  // arrow is well placed but the title at x = 831 is outside the region searched for it.
  const Case cases[] = {
      {"empty", {}},
      {"list without arrow", {Pic("变强.bmp", 900, 300)}},
      {"arrow without list", {Pic("打开变强.bmp", 910, 310)}},
      {"arrow beyond the strip", {Pic("变强.bmp", 900, 300), Pic("打开变强.bmp", 1021, 310)}},
      {"list outside its region", {Pic("变强.bmp", 831, 300), Pic("打开变强.bmp", 840, 310)}},
      {"the map's arrow", {Pic("变强.bmp", 900, 300), Pic("打开地图.bmp", 910, 310)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f(c.screen);
    EXPECT_EQ(f.Run(CloseStrongerList), Trace{});
    // The first wait is spent even when there is nothing to fold.
    EXPECT_EQ(f.elapsed(), 100);
  }
}

TEST(GuardStrongerListTest, IsTheLastStepOfClearPopups) {
  SceneFixture f({Pic("变强.bmp", 1082, 525), Pic("打开变强.bmp", 1077, 515)});
  // The pass over the rows ends at 200 and the 100 ms wait puts this line at 300. The arrow sits
  // at (-5, -10) from the title, the first corner of the strip.
  const Trace want = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine),
                      Logged(300, "关闭变强列表"), Clicked(420, 1082, 521)};
  EXPECT_EQ(f.Run(ClearPopups), want);
  EXPECT_EQ(f.elapsed(), 1530);
}

// ---------------------------------------------------------------------------------------------
// CloseBossHallPanels

TEST(CloseBossHallPanelsTest, ClosesEachPanelAndWaitsLonger) {
  struct Case {
    Thing panel;
    Trace want;
    int64_t end;
  };
  // The function waits 500 ms before it looks, and a closed panel costs 230 + 800, so one panel
  // ends at 1530. The last case clicks once before its log line and once after it, which adds
  // another 230 and gives 1760.
  const Case cases[] = {
      {Pic("打开首领大厅1.bmp", 600, 100),
       {Logged(500, "关闭首领大厅"), Clicked(620, 931, 61)},
       1530},
      {Pic("打开首领大厅.bmp", 887, 297),
       {Logged(500, "关闭首领大厅"), Clicked(620, 931, 61)},
       1530},
      {Pic("国战地图.bmp", 500, 40),
       {Logged(500, "关闭角色相关中。。。。。"), Clicked(620, 931, 64)},
       1530},
      {Pic("角色.bmp", 500, 40),
       {Logged(500, "关闭角色相关中。。。。。"), Clicked(620, 931, 64)},
       1530},
      {Pic("锻造1.bmp", 717, 96),
       {Logged(500, "关闭角色相关中。。。。。"), Clicked(620, 931, 64)},
       1530},
      {Pic("法宝.bmp", 500, 20),
       {Clicked(620, 418, 589), Logged(730, "关闭法宝相关中。。。。。"), Clicked(850, 877, 50)},
       1760},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel.value);
    SceneFixture f({c.panel});
    EXPECT_EQ(f.Run(CloseBossHallPanels), c.want);
    EXPECT_EQ(f.elapsed(), c.end);
  }
}

TEST(CloseBossHallPanelsTest, EmptyScreenOnlyWaits) {
  // Two near misses: the hall template stands outside its region, and the faction-war map is on
  // the top row, where y = 0 does not count as found.
  SceneFixture f({Pic("打开首领大厅.bmp", 525, 100), Pic("国战地图.bmp", 500, 0)});
  EXPECT_EQ(f.Run(CloseBossHallPanels), Trace{});
  EXPECT_EQ(f.elapsed(), 500);
}

TEST(CloseBossHallPanelsTest, AllThreeInOrder) {
  // The Things are listed in the reverse of the expected order, so the order of the trace comes
  // from the function's steps and not from the screen.
  SceneFixture f(
      {Pic("法宝.bmp", 500, 20), Pic("宠物.bmp", 600, 10), Pic("打开首领大厅.bmp", 700, 200)});
  // The 500 ms wait happens once, at the start. The first two panels take 1030 each, so the third
  // begins at 2560 and its first click is recorded at 2680.
  const Trace want = {
      Logged(500, "关闭首领大厅"),
      Clicked(620, 931, 61),
      Logged(1530, "关闭角色相关中。。。。。"),
      Clicked(1650, 931, 64),
      Clicked(2680, 418, 589),
      Logged(2790, "关闭法宝相关中。。。。。"),
      Clicked(2910, 877, 50),
  };
  EXPECT_EQ(f.Run(CloseBossHallPanels), want);
  EXPECT_EQ(f.elapsed(), 3820);
}

TEST(CloseBossHallPanelsTest, CharacterPanelWaitsDifferFromClearPopups) {
  SceneFixture panels({Pic("骑.bmp", 500, 40)});
  panels.Run(CloseBossHallPanels);
  // Written as first wait, click and pause. The same panel closed by ClearPopups below has a 600
  // ms pause instead of 800.
  EXPECT_EQ(panels.elapsed(), 500 + 230 + 800);

  SceneFixture popups({Pic("骑.bmp", 500, 40)});
  const Trace want = {Logged(0, kPopupsLine), Logged(200, "关闭角色相关中。。。。。"),
                      Clicked(320, 931, 64), Logged(1030, kLeaveMapLine)};
  EXPECT_EQ(popups.Run(ClearPopups), want);
  EXPECT_EQ(popups.elapsed(), 300 + 230 + 600);
}

// ---------------------------------------------------------------------------------------------
// LeaveWorldBossMap

TEST(GuardWorldBossMapTest, EachExitPressesTheSameButton) {
  struct Case {
    Thing exit;
    const char* log;
  };
  // The three templates of the first check share one log line. The second check looks for another
  // template and the third for a word, each with its own line, but the button is the same for all
  // of them.
  const Case cases[] = {
      {Pic("离开.bmp", 770, 450), "离开世界BOSS地图1"},
      {Pic("首领退出活动.bmp", 1064, 588), "离开世界BOSS地图1"},
      {Pic("首领退出活动1.bmp", 800, 500), "离开世界BOSS地图1"},
      {Pic("世界首领.bmp", 1086, 381), "离开世界BOSS地图2"},
      {Text("血", 843, 275, "cc9966"), "离开世界BOSS地图3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit.value);
    SceneFixture f({c.exit});
    EXPECT_EQ(f.Run(LeaveWorldBossMap), (Trace{Logged(0, c.log), Clicked(120, 932, 552)}));
    // There is no wait before the first look; the click and a three-second pause make up the whole
    // time.
    EXPECT_EQ(f.elapsed(), 3230);
  }
}

TEST(GuardWorldBossMapTest, AllThreeChecksRunInOrder) {
  // No rule removes an exit after its click, so all three checks succeed in turn. Each one costs
  // 3230, which gives the starts at 0, 3230 and 6460.
  SceneFixture f(
      {Text("血", 900, 300, "cc9966"), Pic("世界首领.bmp", 900, 250), Pic("离开.bmp", 800, 500)});
  const Trace want = {Logged(0, "离开世界BOSS地图1"),    Clicked(120, 932, 552),
                      Logged(3230, "离开世界BOSS地图2"), Clicked(3350, 932, 552),
                      Logged(6460, "离开世界BOSS地图3"), Clicked(6580, 932, 552)};
  EXPECT_EQ(f.Run(LeaveWorldBossMap), want);
  EXPECT_EQ(f.elapsed(), 9690);
}

TEST(GuardWorldBossMapTest, NothingOffTheMap) {
  // The template is one pixel left of x = 770, which the first case above accepts, and the word
  // has the wrong colour.
  SceneFixture f({Pic("离开.bmp", 769, 450), Text("血", 900, 300, "ffffff")});
  EXPECT_EQ(f.Run(LeaveWorldBossMap), Trace{});
  EXPECT_EQ(f.elapsed(), 0);
}

// ---------------------------------------------------------------------------------------------
// OpenTaskList

TEST(GuardTaskListTest, UnfoldsByTheArrowBesideItsTitle) {
  SceneFixture f({Pic("任务.bmp", 900, 200), Pic("打开地图1.bmp", 895, 190)});
  // The arrow stands at the first corner of the strip, (-5, -10) from the title. It is clicked at
  // once, and a one-second pause follows the 230 ms of the click.
  EXPECT_EQ(f.Run(OpenTaskList), (Trace{Logged(0, "打开任务列表"), Clicked(120, 900, 196)}));
  EXPECT_EQ(f.elapsed(), 1230);
}

TEST(GuardTaskListTest, NothingWhenAlreadyUnfoldedOrAbsent) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
  };
  // In the third case the arrow lies within the strip of its title, so only the title's own
  // position rules it out. In the last, y = 232 is one pixel below the strip, which ends 31 below
  // the title.
  const Case cases[] = {
      {"unfolded: no arrow", {Pic("任务.bmp", 900, 200)}},
      {"no title", {Pic("打开地图.bmp", 895, 190)}},
      {"title outside its region", {Pic("任务.bmp", 900, 260), Pic("打开地图.bmp", 895, 250)}},
      {"arrow below the strip", {Pic("任务.bmp", 900, 200), Pic("打开地图.bmp", 900, 232)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f(c.screen);
    EXPECT_EQ(f.Run(OpenTaskList), Trace{});
    EXPECT_EQ(f.elapsed(), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// EnableShield

Thing ShieldWord(double similarity) {
  // The similarity is how well the drawn word matches, so a test can place it just above or below
  // the threshold the guard searches with.
  Thing t = Text("屏蔽", 760, 100, "ffcd9a");
  t.similarity = similarity;
  return t;
}

TEST(EnableShieldTest, TicksTheBoxWhenItIsNotGreen) {
  SceneFixture f({ShieldWord(0.9)});
  // ClearPopups runs first and ends at 300. The settings button is clicked at 420, and 500 ms
  // after that click is finished the look follows at 1030. Once the word is found, another 500 ms
  // pass before the box is clicked, and 100 ms separate the later clicks.
  const Trace want = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine),
                      Clicked(420, 899, 58),  Logged(1030, "屏蔽中。。。。。"),
                      Clicked(1650, 752, 95), Clicked(1980, 862, 90),
                      Clicked(2310, 897, 82)};
  EXPECT_EQ(f.Run(EnableShield), want);
  EXPECT_EQ(f.elapsed(), 2420);
}

TEST(EnableShieldTest, LeavesATickedBoxAlone) {
  SceneFixture f({ShieldWord(0.9), Thing::Pixel("29ff00", 750, 95)});
  // The click on the box drops out and takes its 230 ms with it, so the run ends at 2190 instead
  // of 2420; the pauses around it stay.
  const Trace want = {Logged(0, kPopupsLine), Logged(200, kLeaveMapLine),
                      Clicked(420, 899, 58),  Logged(1030, "屏蔽中。。。。。"),
                      Clicked(1750, 862, 90), Clicked(2080, 897, 82)};
  EXPECT_EQ(f.Run(EnableShield), want);
  EXPECT_EQ(f.elapsed(), 2190);
}

TEST(EnableShieldTest, WhatCountsAsATick) {
  struct Case {
    const char* color;
    Point at;
    bool ticked;
  };
  // The colour pattern allows 3 per channel around 29ff00, and 28f500 only exactly. So 2cfc03
  // passes at the limit of each channel, while 2dff00 is 4 off in red, and 28f501 misses the exact
  // colour and is too far in green from the other. The last two have the right colour but lie one
  // pixel right of and one pixel above the searched area.
  const Case cases[] = {
      {"29ff00", {733, 80}, true},  {"2cfc03", {765, 111}, true}, {"28f500", {750, 95}, true},
      {"28f501", {750, 95}, false}, {"2dff00", {750, 95}, false}, {"29ff00", {766, 95}, false},
      {"29ff00", {750, 79}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.color) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    SceneFixture f({ShieldWord(1.0), Thing::Pixel(c.color, c.at.x, c.at.y)});
    f.Run(EnableShield);
    std::vector<std::string> want = {"899,58", "862,90", "897,82"};
    // The box is clicked right after the settings button and before the two closing clicks.
    if (!c.ticked) want.insert(want.begin() + 1, "752,95");
    EXPECT_EQ(f.clicks(), want);
  }
}

TEST(EnableShieldTest, FoundTestsOnTheEdgeOfTheClientArea) {
  // The setting's word counts with any x >= 0; the tick only with both coordinates positive.
  struct Case {
    const char* pattern;
    Point at;
    std::vector<std::string> clicks;
  };
  const Case cases[] = {
      {"屏蔽", {750, 0}, {"899,58", "752,95", "862,90", "897,82"}},
      {"屏蔽", {0, 90}, {"899,58", "752,95", "862,90", "897,82"}},
      {"29ff00-030303|28f500-000000", {750, 95}, {"899,58", "862,90", "897,82"}},
      {"29ff00-030303|28f500-000000", {750, 0}, {"899,58", "752,95", "862,90", "897,82"}},
      {"29ff00-030303|28f500-000000", {0, 95}, {"899,58", "752,95", "862,90", "897,82"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    // When the word itself is pinned, the plugin supplies it and the screen stays empty. When the
    // tick colour is pinned, the word must be drawn, or EnableShield would keep repeating and not
    // reach the box.
    const bool word = std::string(c.pattern) == "屏蔽";
    SceneFixture f({}, {},
                   PinnedPlugin::Maker(c.pattern, c.at,
                                       word ? std::vector<Thing>{} : std::vector{ShieldWord(1.0)}));
    f.Run(EnableShield);
    EXPECT_EQ(f.clicks(), c.clicks);
  }
}

TEST(EnableShieldTest, RepeatsUntilTheSettingShows) {
  // The setting page shows 700 ms after the button is pressed: too late for the first look.
  SceneFixture f({}, {Rule::OnClick({890, 50, 910, 65}, {}, {ShieldWord(0.9)}, 700)});
  const Trace want = {Logged(0, kPopupsLine),    Logged(200, kLeaveMapLine),
                      Clicked(420, 899, 58),     Logged(1030, "屏蔽中。。。。。"),
                      Logged(1030, kPopupsLine), Logged(1230, kLeaveMapLine),
                      Clicked(1450, 899, 58),    Logged(2060, "屏蔽中。。。。。"),
                      Clicked(2680, 752, 95),    Clicked(3010, 862, 90),
                      Clicked(3340, 897, 82)};
  EXPECT_EQ(f.Run(EnableShield), want);
  EXPECT_EQ(f.elapsed(), 3450);
}

TEST(EnableShieldTest, ClearsPopupsCoveringTheSettingsButton) {
  // A disconnection notice is dismissed before the settings button is pressed.
  SceneFixture f({ShieldWord(1.0), Text("断开", 400, 300, "ffffff")});
  f.Run(EnableShield);
  // The notice comes first because ClearPopups opens the round. The setting is found in the same
  // round, so nothing is clicked twice although the notice stays on screen.
  EXPECT_EQ(f.clicks(),
            (std::vector<std::string>{"541,388", "899,58", "752,95", "862,90", "897,82"}));
}

TEST(EnableShieldTest, LooksForTheWordAtNinetyPercentAndOnlyStopEndsTheWait) {
  struct Case {
    double similarity;  // of the word as drawn
    Point at;
    bool found;
  };
  // A similarity of 0.9 is still accepted and 0.89 is not. The word is found at the corners (738,
  // 65) and (809, 208), and missed one pixel further right or one pixel higher.
  const Case cases[] = {
      {1.0, {760, 100}, true}, {0.9, {760, 100}, true}, {0.89, {760, 100}, false},
      {0.9, {738, 65}, true},  {0.9, {809, 208}, true}, {0.9, {810, 100}, false},
      {0.9, {760, 64}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.similarity) + " at " + std::to_string(c.at.x) + "," +
                 std::to_string(c.at.y));
    Thing word = ShieldWord(c.similarity);
    word.at = c.at;
    SceneFixture f({word});
    int looks = 0;
    f.on_log = [&](std::string_view line) {
      // Each round writes this line once, so it counts the looks. Without the stop request, a word
      // that is not found would keep the loop running for good.
      if (line == "屏蔽中。。。。。" && ++looks == 5) f.stop().RequestStop();
    };
    if (c.found) {
      f.Run(EnableShield);
      EXPECT_EQ(looks, 1);
    } else {
      EXPECT_THROW(f.Run(EnableShield), StopSignal);
      EXPECT_EQ(looks, 5);
      // Five full rounds; the stop came during the sixth.
      const std::vector<std::string> clicks = f.clicks();
      EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "899,58"), 5);
      // The box is not touched until the word has been found.
      EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "752,95"), 0);
      // A round without the word takes 300 + 230 + 500 = 1030 and adds no pause of its own. The
      // total of exactly five rounds shows that the stop takes effect before the sixth has spent
      // any virtual time.
      EXPECT_EQ(f.elapsed(), 5 * 1030);
    }
  }
}

}  // namespace
}  // namespace qelvo::test
