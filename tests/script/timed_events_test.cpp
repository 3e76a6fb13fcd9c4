// The scheduler between the steps of long routines: boss announcements in the chat, the field
// bosses' minutes and the rows of the day's timed events, and the way into an event.
#include "script/events/timed_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "scene_fixture.h"
#include "script/guards/popups.h"

namespace qelvo::test {
namespace {

using sim::Rule;
using sim::Thing;

constexpr const char* kOpening = "查看是否有定时活动。。如没有将继续当前运行程序。。";
constexpr const char* kRead = "查看当前：";
constexpr const char* kJudging =
    "判断您当前配置选中BOSS是否有可击杀。如没有将继续当前运行程序。。。";
constexpr const char* kClosing = "当前没有可执行定时活动。。。将继续当前运行程序。。。。。";

// Runs `routine` until it names the boss it goes to hunt; the hunt itself is not looked at here.
// Runs `routine` until it names the boss it goes to hunt, or until `limit_ms` when a hunt starts
// without naming its boss; the hunt itself is not looked at here. True when the routine returned
// by itself.
bool RunUntilHunt(SceneFixture& f, void (*routine)(Script&), int64_t limit_ms = 60'000) {
  f.limit_ms = limit_ms;
  f.on_log = [&f](std::string_view line) {
    if (line.find("击杀BOSS") != std::string_view::npos) f.stop().RequestStop();
  };
  try {
    f.Run(routine);
    return true;
  } catch (const StopSignal&) {
    return false;
  }
}
constexpr const char* kPassA = "定时活动";
constexpr const char* kPassB = "定时活动11";
constexpr const char* kDone = "已完成";
constexpr const char* kFirstRunDone = "一次已完成";
constexpr const char* kSecondRunDone = "两次已完成";
constexpr const char* kToday = "当前日期";

constexpr const char* kFieldOption = "选择框_野外BOSS";
constexpr const char* kFieldLine = "。。限时活动中。。。击杀BOSS野外首领";
constexpr const char* kFieldFound = "发现野外首领可击杀";

// The two markers that open the walks of the schedule, and the event panel's text.
Thing EndedText() {
  return Thing::Text("活动结束", 700, 150, "00ff00");
}
Thing ScorePic() {
  return Thing::Pic("0分.bmp", 720, 150);
}
Thing PanelText() {
  return Thing::Text("活动规则", 700, 400, "ffffff");
}

int64_t At(int day, int hour, int minute) {
  return FromLocalTime(2026, 12, day, hour, minute, 0);
}

// What one pop-up pass logs on a screen without pop-ups.
std::vector<std::string> PopupPassLines() {
  SceneFixture f;
  f.Run(ClearPopups);
  return f.logs();
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(CheckTimedEventsTest, WithNothingToDoItLogsAndReturnsAfterAShortWait) {
  SceneFixture f;
  const Trace want = {Logged(0, kOpening), Logged(300, kRead), Logged(300, kJudging),
                      Logged(300, kClosing)};
  EXPECT_EQ(f.Run(CheckTimedEvents), want);
  EXPECT_EQ(f.elapsed(), 300);
}

TEST(CheckTimedEventsTest, TheChatTextIsOnlyLogged) {
  SceneFixture f({Thing::Text("世界狮", 10, 400, "ffea01")});
  f.Run(CheckTimedEvents);
  EXPECT_EQ(f.logs(), (std::vector<std::string>{kOpening, std::string(kRead) + "世界狮", kJudging,
                                                kClosing}));
}

TEST(CheckTimedEventsTest, NoEventIsStartedAtTenOrThirteenHundredHours) {
  struct Case {
    int hour, minute;
    bool walks;
  };
  const Case cases[] = {{9, 59, true},  {10, 0, false},  {10, 59, false}, {11, 0, true},
                        {13, 0, false}, {13, 59, false}, {14, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    SceneFixture f({EndedText(), ScorePic()}, {}, {}, At(14, c.hour, c.minute));
    f.Run(CheckTimedEvents);
    EXPECT_EQ(Has(f.logs(), kPassA), c.walks);
    EXPECT_EQ(Has(f.logs(), kPassB), c.walks);
    EXPECT_EQ(f.logs().back(), kClosing);
  }
}

TEST(CheckTimedEventsTest, EachMarkerOpensItsOwnWalkWithTheClockNumber) {
  struct Case {
    const char* what;
    std::vector<Thing> screen;
    std::vector<std::string> walk;  // the lines between kJudging and kClosing
  };
  const Case cases[] = {
      {"neither", {}, {}},
      {"the green text", {EndedText()}, {kPassA, "907"}},
      {"the score template", {ScorePic()}, {kPassB, "907"}},
      {"both", {EndedText(), ScorePic()}, {kPassA, "907", kPassB, "907"}},
      {"the text in another colour", {Thing::Text("活动结束", 700, 150, "00ff04")}, {}},
      {"the text left of its area", {Thing::Text("活动结束", 683, 150, "00ff00")}, {}},
      {"the template below its area", {Thing::Pic("0分.bmp", 720, 201)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f(c.screen, {}, {}, At(14, 9, 7));
    f.Run(CheckTimedEvents);
    std::vector<std::string> want = {kOpening, kRead, kJudging};
    want.insert(want.end(), c.walk.begin(), c.walk.end());
    want.push_back(kClosing);
    EXPECT_EQ(f.logs(), want);
  }
}

TEST(CheckTimedEventsTest, FieldBossesAreHuntedInTheirMinutesAndOnTheirAnnouncement) {
  struct Case {
    int hour, minute;
    bool option, announced;
    int runs;
  };
  const Case cases[] = {
      {10, 27, true, false, 0},  {10, 28, true, false, 1}, {10, 30, true, false, 1},
      {10, 31, true, false, 0},  {14, 29, true, false, 1}, {22, 30, true, false, 1},
      {18, 29, false, false, 0}, {9, 0, true, true, 1},    {22, 29, true, true, 2},
      {9, 0, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) +
                 (c.option ? " on" : " off") + (c.announced ? " announced" : ""));
    std::vector<Thing> screen;
    // On the area's corner: the announcement counts from (0, 350) on.
    if (c.announced) screen.push_back(Thing::Text("野外首领", 0, 350, "ffea01"));
    SceneFixture f(screen, {}, {}, At(14, c.hour, c.minute));
    if (c.option) f.SetOption(kFieldOption, "1");
    f.SetOption("组合框_野外BOSS1", "3");
    const bool returned = RunUntilHunt(f, CheckTimedEvents);
    // The hunt hands back at its end, so one check starts at most one.
    EXPECT_EQ(Count(f.logs(), kFieldLine), c.runs > 0 ? 1 : 0);
    EXPECT_EQ(returned, c.runs == 0);
    if (c.runs == 0) {
      EXPECT_EQ(f.elapsed(), 300);
    }
  }
}

TEST(CheckTimedEventsTest, TheFieldBossMinuteIsNamedRightAfterTheChatIsRead) {
  SceneFixture f({}, {}, {}, At(14, 18, 28));
  f.SetOption(kFieldOption, "1");
  f.SetOption("组合框_野外BOSS1", "11");
  RunUntilHunt(f, CheckTimedEvents);
  const Trace want = {Logged(0, kOpening), Logged(300, kRead), Logged(300, kFieldLine)};
  EXPECT_EQ(f.trace(), want);
}

struct Announcement {
  const char* what;
  const char* group;
  const char* option;
  Thing text;
  const char* line;  // empty: none
};

TEST(CheckTimedEventsTest, AnAnnouncedBossOfAnEnabledGroupIsLoggedAndHunted) {
  const Announcement cases[] = {
      {"a world boss by its short text", "选择框_世界首领", "选择框_世界狮王",
       Thing::Text("世界狮", 20, 400, "ffea01"), "击杀BOSS世界首领-----狮王"},
      {"on the area's corner", "选择框_世界首领", "选择框_世界狮王",
       Thing::Text("世界狮", 0, 350, "ffea01"), "击杀BOSS世界首领-----狮王"},
      {"the in-event text is not looked for", "选择框_世界首领", "选择框_世界狮王",
       Thing::Text("世界狮王", 20, 400, "ffea01"), ""},
      {"a border boss", "选择框_边境首领", "选择框_边境掌门师太",
       Thing::Text("边境首领掌门", 20, 400, "ffea01"), "击杀BOSS边境首领-----掌门师太"},
      {"group option off", "", "选择框_边境掌门师太",
       Thing::Text("边境首领掌门", 20, 400, "ffea01"), ""},
      {"boss option off", "选择框_边境首领", "", Thing::Text("边境首领掌门", 20, 400, "ffea01"),
       ""},
      {"not yellow", "选择框_边境首领", "选择框_边境掌门师太",
       Thing::Text("边境首领掌门", 20, 400, "ffea02"), ""},
      {"above the chat", "选择框_边境首领", "选择框_边境掌门师太",
       Thing::Text("边境首领掌门", 20, 349, "ffea01"), ""},
  };
  for (const Announcement& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture f({c.text});
    if (*c.group) f.SetOption(c.group, "1");
    if (*c.option) f.SetOption(c.option, "1");
    RunUntilHunt(f, CheckTimedEvents);
    std::vector<std::string> logs = f.logs();
    logs.erase(logs.begin() + 1);  // the chat as read
    std::vector<std::string> want = {kOpening};
    if (*c.line)
      want.push_back(c.line);
    else
      want.insert(want.end(), {kJudging, kClosing});
    EXPECT_EQ(logs, want);
  }
}

TEST(CheckTimedEventsTest, AnnouncedBossesAreTakenInTableOrder) {
  // The faction boss shows above the border boss in the chat; the border group comes first.
  SceneFixture f(
      {Thing::Text("飞羽程", 20, 400, "ffea01"), Thing::Text("边境首领魔教左", 20, 450, "ffea01")});
  for (const char* key :
       {"选择框_边境首领", "选择框_边境魔界左使", "选择框_飞羽帮", "选择框_飞羽帮程堂主"})
    f.SetOption(key, "1");
  RunUntilHunt(f, CheckTimedEvents);
  const std::vector<std::string> logs = f.logs();
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[2], "击杀BOSS边境首领-----魔界左使");
}

TEST(CheckTimedEventsTest, TheWhitePixelLeavesTheIslandBeforeThePriorityBosses) {
  SceneFixture f({Thing::Pixel("ffffff", 680, 10)});
  f.on_log = [&f](std::string_view line) {
    if (line == "关闭已打开") f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run(CheckTimedEvents), StopSignal);
  // LeaveIceFireIsland's look takes its 300 ms, the dungeon exits 100 ms; then the border map's
  // panels are closed.
  const Trace want = {Logged(0, kOpening), Logged(300, kRead), Logged(700, "关闭已打开")};
  EXPECT_EQ(f.trace(), want);
}

// A scene where the event panel answers at once.
struct EventScene {
  EventScene(int day, int hour, int minute, std::vector<Thing> markers)
      : f(Screen(std::move(markers)), {}, {}, At(day, hour, minute)) {}
  static std::vector<Thing> Screen(std::vector<Thing> markers) {
    markers.push_back(PanelText());
    return markers;
  }
  // The handlers play their events for real. Those that test their own mark return at once when
  // it is set as they start, as they set it themselves when their event ends.
  void MarkDoneAsItStarts(std::string event) {
    f.on_log = [this, event](std::string_view line) {
      if (line == event) f.marks().captions["透明标签_" + event] = "已完成";
    };
  }
  // The others are stopped as their handler starts: after the `nth` line `line`.
  void StopAt(std::string line, int nth = 1) {
    f.on_log = [this, line, nth, seen = 0](std::string_view l) mutable {
      if (l == line && ++seen == nth) f.stop().RequestStop();
    };
  }
  // Runs the check; true when it was stopped.
  bool Check() {
    try {
      f.Run(CheckTimedEvents);
    } catch (const StopSignal&) {
      stopped = true;
    }
    return stopped;
  }
  // The lines between kJudging and kClosing (or the end, when stopped).
  std::vector<std::string> Walk() {
    std::vector<std::string> logs = f.logs();
    auto from = std::find(logs.begin(), logs.end(), kJudging);
    auto to = stopped ? logs.end() : std::find(logs.begin(), logs.end(), kClosing);
    if (!stopped) {
      EXPECT_EQ(to, logs.end() - 1);
    }
    // Without the lines of the pop-up pass run while the event panel is awaited.
    const std::vector<std::string> popups = PopupPassLines();
    std::vector<std::string> walk;
    std::copy_if(from + 1, to, std::back_inserter(walk),
                 [&](const std::string& line) { return !Has(popups, line); });
    return walk;
  }
  SceneFixture f;
  bool stopped = false;
};

TEST(CheckTimedEventsTest, PassAJoinsAnOpenEventUnlessItsMarkSaysDone) {
  struct Case {
    const char* mark;
    bool joins;
  };
  const Case cases[] = {{"", true}, {kDone, false}, {kFirstRunDone, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    EventScene e(14, 19, 30, {EndedText()});
    e.f.SetOption("选择框_葬龙魔穴", "1");
    e.f.marks().captions["透明标签_葬龙魔穴"] = c.mark;
    e.MarkDoneAsItStarts("葬龙魔穴");
    EXPECT_FALSE(e.Check());
    std::vector<std::string> want = {kPassA, "1930"};
    if (c.joins) want.push_back("葬龙魔穴");
    EXPECT_EQ(e.Walk(), want);
    EXPECT_EQ(e.f.clicks(), c.joins ? (std::vector<std::string>{"777,167", "794,580"})
                                    : std::vector<std::string>{});
  }
}

TEST(CheckTimedEventsTest, TheTwiceADayRowsTestTheirOwnMarkAndLogItInPassA) {
  struct Case {
    int hour, minute;
    const char* mark;
    std::vector<std::string> walk;
  };
  const Case cases[] = {
      {11, 35, "", {kPassA, "1135", "藏宝阁缉盗", "藏宝阁缉盗"}},
      {11, 35, kFirstRunDone, {kPassA, "1135"}},
      {17,
       35,
       kFirstRunDone,
       {kPassA, "1735", std::string("藏宝阁缉盗") + kFirstRunDone, "藏宝阁缉盗"}},
      {17, 35, kSecondRunDone, {kPassA, "1735"}},
      {11, 43, "", {kPassA, "1143"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " " + c.mark);
    EventScene e(14, c.hour, c.minute, {EndedText()});
    e.f.SetOption("选择框_藏宝阁缉盗", "1");
    e.f.marks().captions["透明标签_藏宝阁缉盗"] = c.mark;
    // The thief hunt tests no mark: it is stopped after JoinEvent's line.
    e.StopAt("藏宝阁缉盗", *c.mark ? 1 : 2);
    EXPECT_EQ(e.Check(), c.walk.size() > 2);
    EXPECT_EQ(e.Walk(), c.walk);
  }
}

TEST(CheckTimedEventsTest, ThePalaceAndTheEscortOpenAtTheirWindowsEdges) {
  // Each on its own: the palace plays on until 15:30, so its run is stopped as it starts.
  struct Case {
    int hour, minute;
    bool palace;  // joined when its option is on
    bool escort;
  };
  const Case cases[] = {
      {15, 0, false, false}, {15, 1, true, true},   {15, 29, true, true},
      {15, 30, false, true}, {16, 59, false, true}, {17, 0, false, false},
  };
  for (const Case& c : cases) {
    const std::string number = std::to_string(c.hour * 100 + c.minute);
    SCOPED_TRACE(number);
    {
      EventScene e(14, c.hour, c.minute, {EndedText()});
      e.f.SetOption("选择框_楼兰地宫", "1");
      e.StopAt("定时活动楼兰地宫");
      EXPECT_EQ(e.Check(), c.palace);
      std::vector<std::string> want = {kPassA, number};
      if (c.palace)
        want.push_back("定时活动楼兰地宫");
      else if (c.escort)
        want.push_back("定时活动11111");
      EXPECT_EQ(e.Walk(), want);
    }
    EventScene e(14, c.hour, c.minute, {EndedText()});
    e.f.SetOption("选择框_边境运镖", "1");
    e.MarkDoneAsItStarts("边境运镖");
    EXPECT_FALSE(e.Check());
    std::vector<std::string> want = {kPassA, number};
    if (c.escort) want.insert(want.end(), {"定时活动11111", "定时活动22222222", "边境运镖"});
    EXPECT_EQ(e.Walk(), want);
  }
}

TEST(CheckTimedEventsTest, TheEscortsWindowLineIsWrittenEvenWithItsOptionOff) {
  EventScene e(14, 16, 0, {ScorePic()});
  e.f.Run(CheckTimedEvents);
  EXPECT_EQ(e.Walk(), (std::vector<std::string>{kPassB, "1600", "定时活动1111122"}));
}

TEST(CheckTimedEventsTest, TheEveningBattleIsTheWeekdays) {
  struct Case {
    int day;  // December 2026: the 13th is a Sunday
    const char* weekday;
    const char* option;
    const char* event;  // empty: none that day
  };
  const Case cases[] = {
      {13, "星期日", "选择框_宝刀争霸战", "宝刀争霸战"},
      {15, "星期二", "", ""},
      {16, "星期三", "选择框_势力争夺战", "势力争夺战"},
      {18, "星期五", "选择框_密令争夺战", "密令争夺战"},
      {19, "星期六", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weekday);
    EventScene e(c.day, 20, 30, {EndedText()});
    // Every battle is enabled; only the day's can be joined.
    for (const char* key : {"选择框_宝刀争霸战", "选择框_势力争夺战", "选择框_密令争夺战"})
      e.f.SetOption(key, "1");
    if (*c.event) e.MarkDoneAsItStarts(c.event);
    EXPECT_FALSE(e.Check());
    std::vector<std::string> want = {kPassA, "2030", std::string(kToday) + c.weekday};
    if (*c.event) want.push_back(c.event);
    EXPECT_EQ(e.Walk(), want);
  }
}

TEST(CheckTimedEventsTest, TheDaysBattleIsSkippedWhenDone) {
  EventScene e(13, 20, 1, {EndedText()});
  e.f.SetOption("选择框_宝刀争霸战", "1");
  e.f.marks().captions["透明标签_宝刀争霸战"] = kDone;
  e.f.Run(CheckTimedEvents);
  EXPECT_EQ(e.Walk(), (std::vector<std::string>{kPassA, "2001", std::string(kToday) + "星期日"}));
}

TEST(CheckTimedEventsTest, BothPassesRunAndTheSecondSeesTheMarkTheFirstLeft) {
  EventScene e(14, 15, 31, {EndedText(), ScorePic()});
  e.f.SetOption("选择框_边境运镖", "1");
  // As the escort's handler does when its event ends.
  e.MarkDoneAsItStarts("边境运镖");
  EXPECT_FALSE(e.Check());
  const std::vector<std::string> want = {kPassA,     "1531", "定时活动11111", "定时活动22222222",
                                         "边境运镖", kPassB, "1531",          "定时活动1111122"};
  EXPECT_EQ(e.Walk(), want);
}

// The clicks of the trace, with their moments.
Trace ClicksOf(const Trace& trace) {
  Trace out;
  std::copy_if(trace.begin(), trace.end(), std::back_inserter(out),
               [](const TraceRecord& r) { return r.kind == "click"; });
  return out;
}

TEST(JoinEventTest, ClicksTheEventListUntilItsPanelShowsThenEntersAndHandsOver) {
  // The panel shows only after the first look (at 1530 ms, after the pop-up pass) missed it.
  Rule r;
  r.when = Rule::When::kElapsed;
  r.moment = 2000;
  r.add = {PanelText()};
  SceneFixture f({}, {r});
  // The flag rite's handler plays on; it is stopped as it starts.
  f.on_log = [&](std::string_view line) {
    if (line == "祭旗") f.stop().RequestStop();
  };
  EXPECT_THROW(f.Run([](Script& s) { JoinEvent(s, "祭旗"); }), StopSignal);
  const Trace want = {Clicked(120, 777, 167), Clicked(1650, 777, 167), Clicked(3480, 794, 580)};
  EXPECT_EQ(ClicksOf(f.trace()), want);
  EXPECT_EQ(f.trace().back(), Logged(4090, "祭旗"));
  EXPECT_EQ(f.elapsed(), 4090);
}

TEST(JoinEventTest, AnEventWithoutAHandlerIsEnteredWithoutALine) {
  SceneFixture f({PanelText()});
  f.Run([](Script& s) { JoinEvent(s, "楼兰地宫"); });
  EXPECT_EQ(f.clicks(), (std::vector<std::string>{"777,167", "794,580"}));
  EXPECT_EQ(f.logs(), PopupPassLines());
}

TEST(CheckBossesDuringEventTest, LooksForTheInEventTextsOffTheAreasEdges) {
  const Announcement cases[] = {
      {"the in-event text", "选择框_世界首领", "选择框_世界狮王",
       Thing::Text("世界狮王", 20, 400, "ffea01"), "限时活动中。。。击杀BOSS世界首领-----狮王"},
      {"the scheduler's text", "选择框_世界首领", "选择框_世界狮王",
       Thing::Text("世界狮", 20, 400, "ffea01"), ""},
      {"on the area's left edge", "选择框_世界首领", "选择框_世界狮王",
       Thing::Text("世界狮王", 0, 400, "ffea01"), ""},
      {"a boss without an in-event line", "选择框_世界首领", "选择框_世界龙王",
       Thing::Text("世界龙王", 20, 400, "ffea01"), ""},
      {"a border boss", "选择框_边境首领", "选择框_边境魔界右使",
       Thing::Text("边境首领魔教右", 20, 400, "ffea01"),
       "限时活动中。。。击杀BOSS边境首领------魔界右使"},
  };
  // The dragon king is hunted without a line of its own.
  const bool hunted[] = {true, false, false, true, true};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Announcement& c = cases[i];
    SCOPED_TRACE(c.what);
    SceneFixture f({c.text});
    f.SetOption(c.group, "1");
    f.SetOption(c.option, "1");
    EXPECT_EQ(RunUntilHunt(f, CheckBossesDuringEvent, 20'000), !hunted[i]);
    std::vector<std::string> want = {"处理_限时。。。。。。。"};
    const std::vector<std::string> popups = PopupPassLines();
    want.insert(want.end(), popups.begin(), popups.end());
    if (*c.line) want.push_back(c.line);
    std::vector<std::string> logs = f.logs();
    if (hunted[i] && logs.size() > want.size()) logs.resize(want.size());
    EXPECT_EQ(logs, want);
  }
}

}  // namespace
}  // namespace qelvo::test
