// The report over a week of journals of eight instances: a farming day's shape (a pass every
// two and a half minutes: begin, end, hand-back), read, replayed and written as text and page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "report/report.h"

namespace {

// Journal text of seven days, the 14th to the 20th. A day has 24 * 60 * 2 / 5 = 576 passes of 150
// s, which fill its 86400 s exactly, so an instance gives 7 * 576 * 3 = 12096 lines. Each
// instance's whole week follows the one before, so time starts over at every instance.
std::string Week(int instances) {
  std::string out;
  char t[64];
  for (int i = 0; i < instances; ++i) {
    const std::string head = "\",\"instance\":\"号" + std::to_string(i + 1) + "\",";
    for (int day = 14; day < 21; ++day) {
      for (int pass = 0; pass < 24 * 60 * 2 / 5; ++pass) {
        const int s = pass * 150;
        std::snprintf(t, sizeof t, "2026-12-%02d %02d:%02d:%02d.000", day, s / 3600, s / 60 % 60,
                      s % 60);
        out += std::string("{\"t\":\"") + t + head +
               "\"event\":\"begin\",\"kind\":\"farming\",\"name\":\"野外挂机\"}\n";
        // The last pass begins at second 86250 and ends at 86398, which is 23:59:58, so an end
        // never needs the next day's date.
        std::snprintf(t, sizeof t, "2026-12-%02d %02d:%02d:%02d.000", day, (s + 148) / 3600,
                      (s + 148) / 60 % 60, (s + 148) % 60);
        out += std::string("{\"t\":\"") + t + head +
               "\"event\":\"end\",\"kind\":\"farming\",\"name\":\"野外挂机\",\"how\":"
               "\"handback\",\"ms\":148000}\n";
        // Reuses the stamp in t, so the hand-back carries the same moment as the end.
        out += std::string("{\"t\":\"") + t + head + "\"event\":\"handback\"}\n";
      }
    }
  }
  return out;
}

// The journals read, the report made and written as text and as the page.
void BuildAndWrite(const std::string& journals) {
  qelvo::report::Builder b;
  std::istringstream in(journals);
  b.Read(in);
  const qelvo::report::Report r = b.Finish();
  std::ostringstream text, page;
  qelvo::report::WriteText(r, text);
  qelvo::report::WriteHtml(r, page);
  benchmark::DoNotOptimize(page.str().size());
}

void BM_ReportWeek(benchmark::State& state) {
  const std::string journals = Week(static_cast<int>(state.range(0)));
  for (auto _ : state) BuildAndWrite(journals);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(journals.size()));
}
BENCHMARK(BM_ReportWeek)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// Many instances of one short run each: the page groups the days by instance in one pass.
std::string ManyInstances(int instances) {
  std::string out;
  for (int i = 0; i < instances; ++i) {
    const std::string head = "{\"t\":\"2026-12-14 20:00:0";
    const std::string who = "\",\"instance\":\"号" + std::to_string(i + 1) + "\",";
    out += head + "0.000" + who + "\"event\":\"run_start\",\"why\":\"start\"}\n";
    out += head + "1.000" + who + "\"event\":\"begin\",\"kind\":\"task\",\"name\":\"签到\"}\n";
    out += head + "2.000" + who +
           "\"event\":\"end\",\"kind\":\"task\",\"name\":\"签到\",\"how\":\"return\"}\n";
    out += head + "3.000" + who + "\"event\":\"run_stop\",\"why\":\"returned\"}\n";
  }
  return out;
}

void BM_ReportManyInstances(benchmark::State& state) {
  const std::string journals = ManyInstances(static_cast<int>(state.range(0)));
  for (auto _ : state) BuildAndWrite(journals);
  state.counters["instances"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReportManyInstances)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
