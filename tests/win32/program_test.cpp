// QelvoPilot.exe under Wine, as the controller and the player meet it: a real window with its
// controls, the real ini functions, the real COM registration by the system's registration
// program, our test COM server playing a scenario of the simulated game, and WinINet against a
// local server. Each bitness of the build runs the same cases.
//
// What Wine cannot show here: it has no HTML engine for the browser control, so the control is
// created and navigates but shows no document, has no "Internet Explorer_Server" window and
// raises no new-window request. The new-window swap, the page clean-up and the rendering-window
// search are tested through the core's interfaces with fakes (tests/app, tests/web). Nor does it
// draw a child window whose parent belongs to another process: the game window of ours, such a
// child of the browser, also shows its frames in a window of its own over it, and our engine's
// capture reads them from the screen there (platform/win32/window_capture.h).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "core/clock.h"
#include "core/ini.h"
#include "core/md5.h"
#include "core/text.h"
#include "web/local_server.h"
#include "win32/wine_helpers.h"
#include "win32/wine_world.h"

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// The program's window as the test tool read it.
struct Seen {
  bool found = false;
  std::string caption;
  std::string rect;  // "left,top,width,height"
  struct Control {
    std::string cls, rect, text;
    bool visible = false, enabled = false;
  };
  std::map<std::string, Control> controls;
  int combo_selected = -2;
  std::vector<std::string> combo_items;
  int toolbar_buttons = -1;
};

class WineProgram : public WineCase {
 protected:
  Seen Inspect(int wait_ms = 20000) {
    Seen seen;
    const fs::path out = world_->base() / ("inspect-" + GetParam().name + ".txt");
    fs::remove(out);
    const std::optional<int> rc =
        world_->Run(Tool({"inspect", WindowsPath(out), std::to_string(wait_ms)}));
    if (!rc || *rc != 0) return seen;
    seen.found = true;
    std::istringstream in(ReadFile(out));
    for (std::string line; std::getline(in, line);) {
      const std::vector<std::string> p = SplitTabs(line);
      if (p[0] == "window" && p.size() >= 3) {
        seen.caption = p[1];
        seen.rect = p[2];
      } else if (p[0] == "control" && p.size() >= 7) {
        seen.controls[p[1]] = {p[2], p[3], p.size() > 6 ? p[6] : "", p[4] == "1", p[5] == "1"};
      } else if (p[0] == "combo" && p.size() >= 2) {
        seen.combo_selected = std::stoi(p[1]);
        seen.combo_items.assign(p.begin() + 2, p.end());
      } else if (p[0] == "toolbar" && p.size() >= 2) {
        seen.toolbar_buttons = std::stoi(p[1]);
      }
    }
    return seen;
  }

  std::string RegRead(const std::string& key) {
    const fs::path out = world_->base() / ("regread-" + GetParam().name + ".txt");
    fs::remove(out);
    world_->Run(Tool({"regread", WindowsPath(out), key}));
    return ReadFile(out);
  }

  void ForgetRegistration() { world_->Run(Tool({"forget"})); }
};

std::string Rect(int left, int top, int width, int height) {
  return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
         std::to_string(height);
}

TEST_P(WineProgram, StartsUpAsTheInstanceTheControllerNamed) {
  const fs::path dir = NewRunDir("start");
  WriteControllerFiles(dir, "窗口一", "配置甲|1|配置乙", "配置乙");
  IniWrite(dir / "配置甲.ini", "运行配置", "选择框_日常任务", "0");
  IniWrite(dir / "配置乙.ini", "运行配置", "选择框_日常任务", "1");
  // The server list comes from a local site; Wine's browser control may or may not fetch it.
  LocalServer site([](const SeenRequest&) { return Answer{200, {}, "<html></html>"}; });
  IniWrite(dir / "qelvo-pilot.ini", "服务器", "网站", site.origin());

  auto program = Launch(dir);
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); })) << "登录进度 was never written";
  const Seen seen = Inspect();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.caption, "窗口一");
  EXPECT_EQ(seen.rect, Rect(50, 50, 1115, 787));
  EXPECT_EQ(seen.combo_selected, 1);
  EXPECT_EQ(seen.combo_items, (std::vector<std::string>{"配置甲", "配置乙"}));
  EXPECT_EQ(seen.toolbar_buttons, 3);

  // Every control of the window's model at its place, with its caption.
  RealClock clock;
  const MainWindow model(dir / "model", clock);
  for (const Control& c : model.controls()) {
    if (c.kind == "timer") continue;
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(seen.controls.count(c.name));
    const Seen::Control& s = seen.controls.at(c.name);
    // The profile box's height is that of its selection field.
    EXPECT_EQ(s.rect, Rect(c.left, c.top, c.width, c.height));
    if (c.kind == "button" || c.kind == "label") {
      EXPECT_EQ(s.text, c.caption);
    }
    // Browser 1 shown and browser 2 hidden by the start-up; the start button ready.
    if (c.kind == "browser") {
      EXPECT_EQ(s.visible, c.name == "互联网浏览器1");
    }
    if (c.name == "按钮_启动") {
      EXPECT_TRUE(s.enabled);
    }
  }

  // The plugin's version (the test server says "sim") is the log's first line, without a stamp.
  // The log file is written in the background, every half second.
  ASSERT_TRUE(WaitUntil([&] { return !LogLines(dir).empty(); })) << "no log file";
  const std::vector<std::string> lines = LogLines(dir);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "sim");

  // A picture of the window for the README.
  const fs::path shot = fs::path(QELVO_WINE_OUTPUT) / ("QelvoPilot-" + GetParam().name + ".png");
  fs::create_directories(shot.parent_path());
  world_->Run({"/usr/bin/import", "-display", ":" + std::to_string(world_->display()), "-window",
               "root", shot.string()},
              60s);
  EXPECT_TRUE(fs::exists(shot));

  // The loop timer polls the command file: a show is carried out and acknowledged.
  ASSERT_TRUE(Command(dir, "窗口一", "显示", "显示"));

  EXPECT_EQ(Destroy(dir, "窗口一", *program), 0);
}

TEST_P(WineProgram, WaitsForTheControllersLockBeforeItAcknowledges) {
  const fs::path dir = NewRunDir("lock");
  WriteControllerFiles(dir, "窗口二", "配置甲", "配置甲");
  auto program = Launch(dir);
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));

  // A controller holds zh.ini's lock file for 1.5 s (less than the program's 2 s of patience).
  const fs::path held = dir / "held", released = dir / "released";
  WineProcess controller(Tool({"hold", WindowsPath(dir / "zh.ini.lock"), "1500", WindowsPath(held),
                               WindowsPath(released)}));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(held); }));
  IniWrite(dir / "zh.ini", "窗口二", "隐藏", "隐藏");

  // The program carries out the command, but its acknowledgement waits for the lock: whenever
  // the acknowledgement is seen, the lock was already given back.
  bool acknowledged = false;
  ASSERT_TRUE(WaitUntil(
      [&] {
        acknowledged = IniRead(dir / "zh.ini", "窗口二", "隐藏") == "未知";
        if (acknowledged) {
          EXPECT_TRUE(fs::exists(released)) << "written under the controller's lock";
        }
        return acknowledged;
      },
      20s, 10ms));
  EXPECT_EQ(controller.WaitForExit(10s), 0);
  EXPECT_EQ(Destroy(dir, "窗口二", *program), 0);
  for (const std::string& line : Messages(dir))
    EXPECT_EQ(line.find("等待超过"), std::string::npos) << line;
}

// The lines of `qelvo-pilot sim` for `scenario` (its log as the log box shows it), as messages.
std::vector<std::string> SimMessages(const fs::path& scenario) {
  const fs::path out = scenario.parent_path() / "sim-output.txt";
  const std::string command =
      std::string(QELVO_BINARY) + " sim '" + scenario.string() + "' > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<std::string> messages;
  std::istringstream in(ReadFile(out));
  for (std::string line; std::getline(in, line);) messages.push_back(MessageOf(line));
  return messages;
}

// The clicks and keys of `qelvo-pilot sim --trace` for `scenario`: each record's kind and detail.
std::vector<std::pair<std::string, std::string>> SimInputs(const fs::path& scenario) {
  const fs::path out = scenario.parent_path() / "sim-trace.txt";
  const std::string command = std::string(QELVO_BINARY) + " sim --trace '" + scenario.string() +
                              "' > '" + out.string() + "'";
  std::vector<std::pair<std::string, std::string>> inputs;
  if (std::system(command.c_str()) != 0) return inputs;
  std::istringstream in(ReadFile(out));
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> p = SplitTabs(line);
    if (p.size() >= 3 && p[1] != "log" && p[1] != "end") inputs.emplace_back(p[1], p[2]);
  }
  return inputs;
}

// A whole run that ends by itself within seconds: the task list has nothing to offer.
constexpr const char* kShortRun = R"({
  "seed": 1,
  "options": { "选择框_日常任务": "1" },
  "screen": [ { "text": "传送", "at": [400, 350], "color": "ca8d45" } ]
})";

// The run's options as the controller writes them: the scenario's, in the selected profile.
void WriteProfile(const fs::path& dir, const std::string& profile, const std::string& scenario) {
  const auto json = nlohmann::json::parse(scenario);
  fs::remove(dir / Utf8Path(profile + ".ini"));
  for (const auto& [key, value] : json["options"].items())
    IniWrite(dir / Utf8Path(profile + ".ini"), "运行配置", key, value.get<std::string>());
}

TEST_P(WineProgram, CarriesOutTheControllersCommands) {
  const fs::path dir = NewRunDir("commands");
  WriteControllerFiles(dir, "窗口三", "配置甲", "配置甲");
  WriteProfile(dir, "配置甲", kShortRun);
  WriteFile(dir / "sim-scenario.json", kShortRun);
  // The registered test server may be the DLL of another run folder: the scenario is named.
  ::setenv("QELVO_TEST_SCENARIO", WindowsPath(dir / "sim-scenario.json").c_str(), 1);
  auto program = Launch(dir);
  ::unsetenv("QELVO_TEST_SCENARIO");
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));

  // Hide: almost wholly off the bottom-right corner of the 1280 x 1024 screen; show: back.
  ASSERT_TRUE(Command(dir, "窗口三", "隐藏", "隐藏"));
  EXPECT_EQ(Inspect().rect, Rect(1280 - 10, 1024 - 45, 1115, 787));
  ASSERT_TRUE(Command(dir, "窗口三", "显示", "显示"));
  EXPECT_EQ(Inspect().rect, Rect(-10, 10, 1115, 787));

  // Start: a whole run against the scenario; its lines are those of the simulator.
  ASSERT_TRUE(Command(dir, "窗口三", "开始状态", "开始"));
  const std::string prepared = "等待搜索游戏。。。。时间可能长，请耐心等待。。";
  // The run ends by itself: the start button comes back.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const Seen seen = Inspect(0);
        return seen.controls.count("按钮_启动") && seen.controls.at("按钮_启动").enabled;
      },
      kWinePatience, 500ms));
  std::vector<std::string> messages = Messages(dir);
  const auto from = std::find(messages.begin(), messages.end(), prepared);
  ASSERT_NE(from, messages.end());
  const std::vector<std::string> run(from + 1, messages.end());
  const fs::path scenario = dir / "sim-scenario.json";
  const std::vector<std::string> expected = SimMessages(scenario);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(run, expected);

  // A long run, stopped by the controller: the stop is done within a second of the command.
  WriteFile(dir / "sim-scenario.json", kFarmingScenario);
  WriteProfile(dir, "配置甲", kFarmingScenario);
  ASSERT_TRUE(Command(dir, "窗口三", "开始状态", "开始"));
  ASSERT_TRUE(
      WaitUntil([&] { return Contains(Messages(dir), "去推荐等级挂野外杀怪中。。。。。"); }));
  const size_t before = Messages(dir).size();
  IniWrite(dir / "zh.ini", "窗口三", "停止状态", "停止");
  const auto asked = Steady::now();
  ASSERT_TRUE(
      WaitUntil([&] { return Contains(Messages(dir), "脚本停止成功。"); }, kWinePatience, 5ms));
  const auto latency =
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - asked).count();
  std::cout << "stop latency (" << GetParam().name
            << "-bit, command written to stop logged): " << latency << " ms\n";
  RecordProperty("stop_latency_ms", static_cast<int>(latency));
  // The poll sees the command within its 500 ms tick; the run stops at once after that.
  EXPECT_LT(latency, 1000);
  // After the stop's first line, the run wrote nothing more.
  messages = Messages(dir);
  const auto stopping = std::find(messages.begin() + static_cast<long>(before) - 1, messages.end(),
                                  "脚本正在停止。。请等待");
  ASSERT_NE(stopping, messages.end());
  EXPECT_EQ(std::vector<std::string>(stopping, messages.end()),
            (std::vector<std::string>{"脚本正在停止。。请等待", "脚本停止成功。"}));

  // Destroy: the program ends with status 0.
  EXPECT_EQ(Destroy(dir, "窗口三", *program), 0);
}

// Our own engine on Windows: a game window of ours, in a process of its own and a child of the
// program's visible browser, plays the scenario as pixels and takes the clicks and keys posted to
// it; the program finds it as it finds the game, captures it and plays it to the simulator's lines.
TEST_P(WineProgram, PlaysTheGameWindowWithItsOwnEngine) {
  const fs::path dir = NewRunDir("vision");
  WriteControllerFiles(dir, "窗口五", "配置甲", "配置甲");
  IniWrite(dir / "qelvo-pilot.ini", "识别", "引擎", "自带");
  auto program = Launch(dir);
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));

  const std::pair<const char*, const char*> scenarios[] = {{"short", kShortRun},
                                                           {"popups", kPopupsScenario}};
  for (const auto& [tag, text] : scenarios) {
    SCOPED_TRACE(tag);
    WriteProfile(dir, "配置甲", text);
    const fs::path scenario = dir / (std::string(tag) + "-scenario.json");
    WriteFile(scenario, text);
    const size_t before = Messages(dir).size();
    auto run_messages = [&] {
      const std::vector<std::string> all = Messages(dir);
      return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    };

    // The start button: the run searches for the game's window below the browser until there
    // is one, and binds it. (The click brings the program's window up; the game comes after.)
    const auto started = Steady::now();
    ASSERT_EQ(world_->Run(Tool({"press", "按钮_启动"})), 0);
    const std::string searching = "正在循环检测游戏。。。。。。。";
    ASSERT_TRUE(WaitUntil([&] { return Contains(run_messages(), searching); }));
    // The game's pictures and words go to the resource folder the run reads ("zrth" beside the
    // program); the frames go on the screen over the browser (Wine draws no child window of
    // another process), where the capture finds them.
    const fs::path inputs = dir / (std::string(tag) + "-inputs.txt");
    WineProcess game(
        Wine({WindowsPath(build_ / "qelvo-gamewindow.exe"), WindowsPath(scenario),
              WindowsPath(dir / "zrth"), "--overlay", "--inputs", WindowsPath(inputs)}));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(inputs); })) << "the game window never showed";

    // A picture of the program with the game inside, once the run plays it.
    EXPECT_TRUE(WaitUntil([&] { return Contains(run_messages(), "查看任务列表"); }));
    const fs::path shot = fs::path(QELVO_WINE_OUTPUT) /
                          ("QelvoPilot-game-" + std::string(tag) + "-" + GetParam().name + ".png");
    fs::create_directories(shot.parent_path());
    world_->Run({"/usr/bin/import", "-display", ":" + std::to_string(world_->display()), "-window",
                 "root", shot.string()},
                60s);
    EXPECT_TRUE(fs::exists(shot));

    // The run ends by itself: the start button comes back.
    ASSERT_TRUE(WaitUntil(
        [&] {
          const Seen seen = Inspect(0);
          return seen.controls.count("按钮_启动") && seen.controls.at("按钮_启动").enabled;
        },
        kWinePatience, 500ms))
        << "the run did not end; its log:\n"
        << [&] {
             std::string all;
             for (const std::string& m : run_messages()) all += m + "\n";
             return all + "the game took:\n" + ReadFile(inputs);
           }();
    const auto run_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started).count();
    std::cout << "run " << tag << " with our engine (" << GetParam().name
              << "-bit, start button to its end): " << run_ms << " ms\n";
    EXPECT_TRUE(game.Running());

    std::vector<std::string> messages = run_messages();
    EXPECT_TRUE(Contains(messages, "识别引擎：自带"));
    // The resource folder holds the pictures of this scene only: every other template the script
    // looks for is said to be missing, once, and simply found nowhere, as in the simulator.
    std::erase_if(messages, [](const std::string& m) {
      return m.starts_with("图片无法读取：") || m.starts_with("截图方式：");
    });
    const std::string prepared = "等待搜索游戏。。。。时间可能长，请耐心等待。。";
    auto from = std::find(messages.begin(), messages.end(), prepared);
    ASSERT_NE(from, messages.end());
    // The search for the game's window went on until the game window was there.
    ++from;
    ASSERT_NE(from, messages.end());
    EXPECT_EQ(*from, searching);
    while (from != messages.end() && *from == searching) ++from;
    const std::vector<std::string> run(from, messages.end());
    const std::vector<std::string> expected = SimMessages(scenario);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(run, expected);

    // The clicks and keys the game took are those of the simulator's trace, at the same points:
    // a key press arrives as a key going down and coming up.
    std::vector<std::string> inputs_expected;
    for (const auto& [kind, detail] : SimInputs(scenario)) {
      if (kind == "click" || kind == "keydown" || kind == "keyup") {
        inputs_expected.push_back(kind + " " + detail);
      } else if (kind == "key") {
        inputs_expected.push_back("keydown " + detail);
        inputs_expected.push_back("keyup " + detail);
      }
    }
    std::vector<std::string> inputs_taken;
    std::istringstream taken(ReadFile(inputs));
    for (std::string line; std::getline(taken, line);) inputs_taken.push_back(line);
    EXPECT_EQ(inputs_taken, inputs_expected);

    // Input for the browser's window (a run bound to it) reaches the game's window below the
    // pointer, at the same point: the game's window lies at the browser's corner.
    ASSERT_EQ(world_->Run(Tool({"post", "123", "45", "65"})), 0) << [&] {
      const fs::path out = world_->base() / "tree.txt";
      world_->Run(Tool({"tree", WindowsPath(out)}));
      std::string why = "the program ";
      if (program->Running()) {
        why += "runs";
      } else {
        const std::optional<int> status = program->WaitForExit(1000ms);
        why += "ended with " + (status ? std::to_string(*status) : std::string("?"));
      }
      const std::vector<std::string> all = Messages(dir);
      for (size_t i = all.size() > 6 ? all.size() - 6 : 0; i < all.size(); ++i)
        why += "\n  " + all[i];
      return why + "\nthe game " + std::string(game.Running() ? "runs" : "has ended") +
             "; the windows:\n" + ReadFile(out);
    }();
    const std::vector<std::string> posted = {"click 123,45", "keydown 65", "keyup 65"};
    EXPECT_TRUE(WaitUntil([&] {
      std::vector<std::string> lines;
      std::istringstream now(ReadFile(inputs));
      for (std::string line; std::getline(now, line);) lines.push_back(line);
      return lines.size() >= posted.size() &&
             std::equal(posted.begin(), posted.end(), lines.end() - 3);
    })) << ReadFile(inputs);

    // The window search of our engine: below a parent at every depth or over the whole desktop,
    // by class name (case ignored) or by a part of the title; a window above the parent is not
    // below it.
    struct Search {
      const char* parent;
      const char* title;
      const char* class_name;
      int filter;
      const char* expected;  // "game", "main" or ""
    };
    constexpr Search kSearches[] = {
        {"browser", "", "AfxWnd90su", 2, "game"}, {"browser", "", "afxwnd90su", 2, "game"},
        {"0", "", "AfxWnd90su", 2, "game"},       {"0", "窗口", "QelvoPilotMain", 3, "main"},
        {"browser", "", "QelvoPilotMain", 2, ""},
    };
    for (const Search& search : kSearches) {
      SCOPED_TRACE(std::string(search.parent) + " " + search.title + " " + search.class_name);
      const fs::path out = world_->base() / "enum.txt";
      fs::remove(out);
      ASSERT_EQ(world_->Run(Tool({"enum", WindowsPath(out), search.parent, search.title,
                                  search.class_name, std::to_string(search.filter)})),
                0);
      const std::vector<std::string> got = SplitTabs(ReadFile(out));
      ASSERT_EQ(got.size(), 3u);
      // The window this search expects must be there for the answer to mean anything (the game's
      // list is taken apart from the search, so a moment without it says nothing of the search).
      const std::string expected = search.expected;
      if (expected == "game") {
        ASSERT_FALSE(got[1].empty() || got[1] == "0");
      }
      ASSERT_FALSE(got[2].empty() || got[2] == "0");
      const std::string want = std::string(search.expected) == "game"   ? got[1]
                               : std::string(search.expected) == "main" ? got[2]
                                                                        : "";
      EXPECT_EQ(got[0], want);
    }
  }

  EXPECT_EQ(Destroy(dir, "窗口五", *program), 0);
}

constexpr const char* kServerKey = "CLSID\\{26037A0E-7CBD-4FFF-9C63-56F2D0770214}\\InprocServer32";

TEST_P(WineProgram, RegistersItsEmbeddedPluginWithTheRegistrationProgram) {
  // No registration to start from: the program must unpack, register and create by itself.
  ForgetRegistration();
  ASSERT_EQ(RegRead(kServerKey), "");
  const std::string built = ReadFile(build_ / "QelvoTestPlugin.dll");
  ASSERT_FALSE(built.empty());

  auto start = [&](const fs::path& dir) {
    WriteControllerFiles(dir, "注册", "配置甲", "配置甲");
    auto program = Launch(dir);
    EXPECT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
    EXPECT_EQ(Destroy(dir, "注册", *program), 0);
    const std::vector<std::string> lines = LogLines(dir);
    return lines.empty() ? std::string() : lines.front();
  };

  // Unregistered: the DLL is written from the bytes inside the program, registered by the
  // system's program, and the object created; its version is the log's first line.
  const fs::path first = NewRunDir("first");
  EXPECT_EQ(start(first), "sim");
  EXPECT_EQ(ReadFile(first / "dm.dll"), built);
  EXPECT_EQ(RegRead(kServerKey), WindowsPath(first / "dm.dll"));

  // A usable registration elsewhere is kept as it is: nothing is written or registered.
  const fs::path second = NewRunDir("second");
  EXPECT_EQ(start(second), "sim");
  EXPECT_FALSE(fs::exists(second / "dm.dll"));
  EXPECT_EQ(RegRead(kServerKey), WindowsPath(first / "dm.dll"));

  // A registration whose DLL is gone is replaced by this folder's own.
  fs::remove(first / "dm.dll");
  const fs::path third = NewRunDir("third");
  EXPECT_EQ(start(third), "sim");
  EXPECT_EQ(ReadFile(third / "dm.dll"), built);
  EXPECT_EQ(RegRead(kServerKey), WindowsPath(third / "dm.dll"));
}

TEST_P(WineProgram, SignsInOverWinInetWithTheBrowsersCookies) {
  const std::string password = "口令-secret";
  const std::string digest = Md5Hex(Utf8ToGbk(password));
  // By name: Wine's certificate check matches host names, not addresses. One host for every
  // endpoint, so the sign-in's cookie belongs to the launcher's host too.
  const TlsIdentity identity = TlsIdentity::SelfSigned("localhost", "DNS:localhost");
  std::string site_origin;  // set once the site listens, before any request
  LocalServer site([&](const SeenRequest& r) {
    Answer a;
    if (r.target.rfind("/playgame.html", 0) == 0) {
      a.body = "<script>location.href = 'http://" + site_origin +
               "/jump.html';parent.runstaytime('a|b|u77|d')</script>";
    } else if (r.target == "/jump.html") {
      a.status = 302;
      a.headers = {{"Location", "/never.html"}};
    }
    return a;
  });
  LocalServer sign_in(
      [](const SeenRequest&) {
        return Answer{
            200,
            {{"Set-Cookie", "qelvo_sid=s1; path=/"}},
            std::string("jQuery({\"msg\":\"") + "%E6%93%8D%E4%BD%9C%E6%88%90%E5%8A%9F" + "\"})"};
      },
      identity);
  site_origin = "localhost:" + std::to_string(site.port());

  const fs::path dir = NewRunDir("signin");
  WriteControllerFiles(dir, "登录一", "配置甲", "配置甲");
  IniWrite(dir / "zh.ini", "登录一", "启动方式", "自动启动");
  IniWrite(dir / "zh.ini", "登录一", "游戏账号", "player1");
  IniWrite(dir / "zh.ini", "登录一", "游戏密码", password);
  IniWrite(dir / "zh.ini", "登录一", "区服", "1");
  const fs::path settings = dir / "qelvo-pilot.ini";
  IniWrite(settings, "服务器", "登录", "localhost:" + std::to_string(sign_in.port()));
  for (const char* key : {"启动", "统计", "游戏", "网站"})
    IniWrite(settings, "服务器", key, site_origin);

  // The test server's certificate is trusted in this prefix, as a real one would be.
  const fs::path pem = dir / "server.pem";
  WriteFile(pem, identity.cert_pem);
  ASSERT_EQ(world_->Run(Tool({"trust", WindowsPath(pem)})), 0);

  auto program = Launch(dir);
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  EXPECT_EQ(Destroy(dir, "登录一", *program), 0);

  const std::vector<SeenRequest> signed_in = sign_in.requests();
  ASSERT_EQ(signed_in.size(), 1u);
  const SeenRequest& r1 = signed_in[0];
  EXPECT_EQ(r1.target,
            "/login/dialog.html?callback=jQuery18304520606807830159_1463228000823&username=player1"
            "&password=" +
                digest + "&captcha=&remember=1&_=1463228010884");
  EXPECT_EQ(r1.version, "HTTP/1.1");
  EXPECT_EQ(r1.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
  EXPECT_EQ(r1.Header("Accept"), "*/*");
  EXPECT_EQ(r1.Header("Accept-Language"), "zh-cn");
  EXPECT_EQ(r1.Header("Content-Type"), "application/x-www-form-urlencoded");
  // The page's own address without its query: the password's digest never travels as a Referer.
  EXPECT_EQ(r1.Header("Referer"),
            "https://localhost:" + std::to_string(sign_in.port()) + "/login/dialog.html");

  std::vector<std::string> targets;
  std::string launcher_cookie;
  for (const SeenRequest& r : site.requests()) {
    targets.push_back(r.target);
    if (r.target.rfind("/playgame.html", 0) == 0) launcher_cookie = r.Header("Cookie");
  }
  // The sign-in's cookie goes back with the launcher request: one cookie store for all.
  EXPECT_NE(launcher_cookie.find("qelvo_sid=s1"), std::string::npos);
  EXPECT_TRUE(Contains(
      targets, "/playgame.html?gid=79&sid=5085&platform=lumora&iframe=1&client=0&install_swf="));
  // Request 3 does not follow the jump's redirect.
  EXPECT_FALSE(Contains(targets, "/never.html"));
  bool statistics = false;
  for (const std::string& t : targets)
    statistics = statistics || t.rfind("/loginstat_rate?&&uid=", 0) == 0;
  EXPECT_TRUE(statistics);

  // Neither the password nor its digest reaches the log.
  for (const std::string& line : LogLines(dir)) {
    EXPECT_EQ(line.find(password), std::string::npos);
    EXPECT_EQ(line.find(digest), std::string::npos);
  }
}

TEST_P(WineProgram, RefusesASignInServerWhoseCertificateItDoesNotTrust) {
  LocalServer site([](const SeenRequest&) { return Answer{}; });
  LocalServer sign_in(
      [](const SeenRequest&) {
        return Answer{200, {}, "%E6%93%8D%E4%BD%9C%E6%88%90%E5%8A%9F"};
      },
      TlsIdentity::SelfSigned("qelvo-untrusted", "DNS:localhost"));
  const fs::path dir = NewRunDir("untrusted");
  WriteControllerFiles(dir, "登录二", "配置甲", "配置甲");
  IniWrite(dir / "zh.ini", "登录二", "启动方式", "自动启动");
  IniWrite(dir / "zh.ini", "登录二", "游戏账号", "player2");
  IniWrite(dir / "zh.ini", "登录二", "区服", "2");
  const fs::path settings = dir / "qelvo-pilot.ini";
  IniWrite(settings, "服务器", "登录", "localhost:" + std::to_string(sign_in.port()));
  for (const char* key : {"启动", "统计", "游戏"})
    IniWrite(settings, "服务器", key, "localhost:" + std::to_string(site.port()));

  auto program = Launch(dir);
  ASSERT_TRUE(WaitUntil([&] { return StartedUp(dir); }));
  EXPECT_EQ(Destroy(dir, "登录二", *program), 0);
  // The handshake fails, so no answer is read and the sign-in goes no further.
  for (const SeenRequest& r : site.requests())
    EXPECT_NE(r.target.rfind("/playgame", 0), 0u) << r.target;
}

INSTANTIATE_TEST_SUITE_P(Bitness, WineProgram, ::testing::ValuesIn(WineBitnesses()), BitnessName);

}  // namespace
}  // namespace qelvo::test
