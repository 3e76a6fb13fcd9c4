// A script over one plugin with nothing around it: no log, every option on, no marks, never
// stopped. The benchmarks time the script's searches, not its surroundings.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "script/script.h"

namespace qelvo::bench {

struct NullLog : LogSink {
  void AppendLog(std::string_view) override {}
};
struct AllOptions : OptionSource {
  std::string ReadOption(std::string_view) override { return "1"; }
};
struct NoMarks : MarkBoard {
  std::string Caption(std::string_view) override { return ""; }
  void SetCaption(std::string_view, std::string_view) override {}
};

struct QuietScript {
  QuietScript(std::shared_ptr<Plugin> plugin, VirtualClock& clock)
      : window(table.Add(std::move(plugin))), s(table, window, clock, stop, log, options, marks) {}

  PluginTable table;
  int window;
  StopToken stop;
  NullLog log;
  AllOptions options;
  NoMarks marks;
  Script s;
};

}  // namespace qelvo::bench
