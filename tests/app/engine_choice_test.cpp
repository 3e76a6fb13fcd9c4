// The engine setting of "qelvo-pilot.ini" picks the run's object and the log says which.
#include "app/engine_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ini.h"
#include "core/scratch_dir.h"
#include "sim/sim_plugin.h"

namespace qelvo {
namespace {

// Both objects are the same type, so only the pointer tells which one CreateRunEngine picked. The
// lambda stands in for creating the plugin: it returns null where a row says creation fails, and
// counts its calls.
TEST(EngineChoiceTest, SettingPluginAndOwnEngineDecideTogether) {
  VirtualClock clock(0);
  auto plugin = std::make_shared<sim::SimPlugin>(clock, std::vector<sim::Thing>{});
  auto own = std::make_shared<sim::SimPlugin>(clock, std::vector<sim::Thing>{});
  // A null `want` means the run gets no engine. In the fourth row "插件" is set but creation fails,
  // so `own` steps in and the log says why; in the last row "自带" is set without an own engine, so
  // the plugin is used and nothing is logged.
  const struct {
    const char* setting;  // null: no settings file
    bool plugin_created, has_own;
    std::shared_ptr<Plugin> want;
    std::vector<std::string> log;
  } cases[] = {
      {nullptr, true, false, plugin, {}},
      {nullptr, false, false, nullptr, {}},
      {nullptr, true, true, plugin, {"识别引擎：插件"}},
      {"插件", false, true, own, {"识别引擎：自带（插件无法创建）"}},
      {"自带", true, true, own, {"识别引擎：自带"}},
      {"自带", true, false, plugin, {}},
  };
  for (const auto& c : cases) {
    // A new directory for each row, so no setting is left over from the row before.
    test::ScratchDir dir;
    if (c.setting) IniWrite(dir.path() / "qelvo-pilot.ini", "识别", "引擎", c.setting);
    std::vector<std::string> log;
    int made = 0;
    const std::shared_ptr<Plugin> got = CreateRunEngine(
        ReadEngineChoice(dir.path()),
        [&]() -> std::shared_ptr<Plugin> {
          ++made;
          return c.plugin_created ? plugin : nullptr;
        },
        c.has_own ? own : nullptr, [&](std::string_view l) { log.emplace_back(l); });
    const std::string where = std::string(c.setting ? c.setting : "-") +
                              (c.plugin_created ? " plugin" : "") + (c.has_own ? " own" : "");
    EXPECT_EQ(got, c.want) << where;
    EXPECT_EQ(log, c.log) << where;
    // Ours always: no plugin object is made for nothing.
    if (c.setting && std::string(c.setting) == "自带" && c.has_own) {
      EXPECT_EQ(made, 0);
    }
  }
}

// The frame limit: a whole number of milliseconds from 0 to 60000, anything else the default.
TEST(EngineChoiceTest, TheFrameLimitIsAWholeNumberOfMillisecondsOrTheDefault) {
  // Null writes no file, while "" writes the key with an empty value. 60000 is the last value
  // accepted and 60001 the first refused; 99999999999 does not fit a 32-bit int and must give 100,
  // not a wrapped number. Spaces on either side of a number are allowed.
  const std::pair<const char*, int> cases[] = {
      {nullptr, 100}, {"", 100},   {"30", 30},   {"0", 0},     {"60000", 60000},
      {"60001", 100}, {"-5", 100}, {"1.5", 100}, {"abc", 100}, {"99999999999", 100},
      {" 40", 40},    {"40 ", 40},
  };
  for (const auto& [setting, want] : cases) {
    test::ScratchDir dir;
    if (setting)
      IniWrite(dir.path() / "qelvo-pilot.ini", kRecognitionSection, kFrameLimitKey, setting);
    EXPECT_EQ(ReadFrameLimitMs(dir.path()), want) << (setting ? setting : "(none)");
  }
}

}  // namespace
}  // namespace qelvo
