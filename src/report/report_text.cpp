// The report on a terminal: one block per instance and day.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "report/report.h"

namespace qelvo::report {

// Takes times in microseconds and prints them as milliseconds with one decimal, so 12345 becomes
// "12.3". The 32-byte buffer holds even the largest int64_t, which needs 18 characters here.
std::string CostText(const EngineCostSum& c) {
  const auto ms = [](int64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(us) / 1000.0);
    return std::string(text);
  };
  return "识别 搜索 " + std::to_string(c.searches) + " 次  截图 " + std::to_string(c.frames) +
         " 帧  截图用时 " + ms(c.capture_us) + " 毫秒（最慢 " + ms(c.capture_max_us) +
         "）  搜索用时 " + ms(c.search_us) + " 毫秒（最慢 " + ms(c.search_max_us) + "）";
}

void WriteText(const Report& r, std::ostream& out) {
  // There is no early return: with no days the loop does nothing, and the count of skipped lines
  // at the end is still written.
  if (r.days.empty()) out << "没有可报告的运行记录\n";
  for (const Day& d : r.days) {
    out << d.instance << "  " << d.date << "  运行 " << Duration(d.run_ms) << "\n";
    // Sorting works on a copy because the report is const.
    std::vector<std::pair<std::string, int64_t>> by_time(d.activity_ms.begin(),
                                                         d.activity_ms.end());
    // Longest activity first; the stable sort keeps equal times in the order activity_ms gives
    // them.
    std::stable_sort(by_time.begin(), by_time.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    out << "  各项用时\n";
    for (const auto& [label, ms] : by_time) out << "    " << Duration(ms) << "  " << label << "\n";
    out << "  完成任务 " << d.tasks_done << "  参加活动 " << d.events_joined << "  击杀首领";
    // Without kills the heading is followed by " 0"; otherwise the loop adds each family with its
    // count.
    if (d.kills_by_family.empty()) out << " 0";
    for (const auto& [family, n] : d.kills_by_family) out << " " << family << " " << n;
    out << "\n";
    out << "  死亡 " << d.deaths << "  关闭弹窗 " << d.popups_closed << "  交回任务列表 "
        << d.hand_backs << "  停止 " << d.stops << "  看门狗 " << d.watchdog_actions << "\n";
    out << "  最长无点击无按键 " << Duration(d.longest_quiet_ms);
    if (!d.longest_quiet_from.empty()) out << "（" << d.longest_quiet_from << " 起）";
    out << "\n";
    if (!d.cost.empty()) out << "  " << CostText(d.cost) << "\n";
    // The raw value of why follows its readable reason in brackets.
    for (const RunEnd& e : d.run_ends)
      out << "  运行结束 " << e.at << "  " << RunEndReason(e.why) << "（" << e.why << "）\n";
    out << "\n";
  }
  if (r.bad_lines > 0) out << "跳过 " << r.bad_lines << " 行不是运行记录的内容\n";
}

}  // namespace qelvo::report
