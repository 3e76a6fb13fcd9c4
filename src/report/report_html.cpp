// The report as one self-contained page: styles, drawing and script inline, nothing fetched. The
// timeline of each instance is an SVG drawing, one row per day over the 24 hours.
#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "report/report.h"

namespace qelvo::report {
namespace {

// Turns a finished Report into HTML, written to the stream in page order. WriteHtml groups the
// days by instance and passes each group to Timeline, then each day to Tables; both only read the
// report. Timeline places bands and marks by their milliseconds since midnight through X and W,
// and calls CostColumn when the instance has engine costs. Text from the journal goes through
// Escape on its way into the markup. Bands, bars and marks carry a data-info text, which the
// script at the page's end shows in the info line.
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
// The drawing's own units: a margin for the date, then one unit per minute of the day.
constexpr int kLeft = 92, kMinutes = 1440, kRowHeight = 30, kTop = 22, kBandHeight = 18;

// Replaces in one pass, so the "&" of an entity just written is not escaped again: "a<b&c" gives
// "a&lt;b&amp;c". Both quote characters are covered because the result also goes into attributes.
// Going byte by byte is right for UTF-8, whose multi-byte characters hold no ASCII bytes.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The names are the class names in kStyle, used for bands and table swatches alike; a name changed
// here must change there too, or the colour is lost.
const char* ClassOf(BandKind kind) {
  switch (kind) {
    case BandKind::kTask:
      return "task";
    case BandKind::kBoss:
      return "boss";
    case BandKind::kEvent:
      return "event";
    case BandKind::kFarming:
      return "farming";
    case BandKind::kHub:
      break;
  }
  return "hub";
}

// Time of day to a horizontal position. One unit is 60,000 ms, so 06:00 (21,600,000 ms) gives 92 +
// 360 = "452.00", the same place as the hour line Timeline draws for h = 6.
std::string X(int64_t ms_of_day) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                kLeft + static_cast<double>(ms_of_day) * kMinutes / static_cast<double>(kDayMs));
  return text;
}

// A length of time to a width, at least 0.25 units (15 seconds) so that a short band can still be
// seen. A band of 3 seconds would be 0.05 wide and is drawn as 0.25; it may reach under the next
// band, which is painted later.
std::string W(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f",
                std::max(0.25, static_cast<double>(ms) * kMinutes / static_cast<double>(kDayMs)));
  return text;
}

// Hours are not wrapped at 24, so a band that runs to the day's end (86,400,000 ms) ends at
// "24:00:00" rather than "00:00:00". Milliseconds are dropped: 5,025,900 gives "01:23:45".
std::string ClockText(int64_t ms_of_day) {
  const int64_t s = ms_of_day / 1000;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return text;
}

// Beside the 24 hours, when the engine counted its cost: one bar per clock hour (its capture and
// search time, to the scale of the instance's busiest hour) and the day's searches and frames.
constexpr int kCostBar = 4, kCostWidth = 24 * kCostBar + 170;

// Microseconds to milliseconds with one decimal: 1234 gives "1.2".
std::string MsText(int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(us) / 1000.0);
  return text;
}

// Draws one day's row of the cost column, with its left edge at x0 and y the top of the day's
// lane. The caller passes the busiest hour of all the instance's days, not of this day, so bars
// can be compared from row to row.
void CostColumn(std::ostream& out, const Day& d, int x0, int y, int64_t busiest_us) {
  out << "<rect class=\"lane\" x=\"" << x0 << "\" y=\"" << y << "\" width=\"" << 24 * kCostBar
      << "\" height=\"" << kBandHeight << "\"/>";
  for (int h = 0; h < 24; ++h) {
    const EngineCostSum& c = d.cost_by_hour[h];
    // An hour without searches and frames leaves a gap, which tells it from an hour with a small
    // cost, drawn at least one unit high.
    if (c.empty()) continue;
    const int64_t us = c.capture_us + c.search_us;
    // Multiplies before dividing, since the integer quotient of the two times alone would be 0 for
    // all but the busiest hour. With a busiest hour of 9,000,000 us, an hour of 2,000,000 gives
    // 2,000,000 * 18 / 9,000,000 = 4 units. The test for 0 prevents a division by zero when
    // searches were counted but their times are all 0.
    const int bar =
        busiest_us > 0 ? std::max<int>(1, static_cast<int>(us * kBandHeight / busiest_us)) : 1;
    const std::string info =
        ClockText(h * 3600000LL) + "–" + ClockText((h + 1) * 3600000LL) + "  " + CostText(c);
    // SVG's y grows downwards, so a bar starts at the lane's bottom less its height: a bar of 4
    // starts at y + 14. The width is one unit short of the hour's share to keep neighbouring bars
    // apart.
    out << "<rect class=\"cost\" x=\"" << x0 + h * kCostBar << "\" y=\"" << y + kBandHeight - bar
        << "\" width=\"" << kCostBar - 1 << "\" height=\"" << bar << "\" data-info=\""
        << Escape(info) << "\"><title>" << Escape(info) << "</title></rect>";
  }
  out << "<text class=\"costs\" x=\"" << x0 + 24 * kCostBar + 6 << "\" y=\"" << y + kBandHeight - 5
      << "\">搜索 " << d.cost.searches << " · 帧 " << d.cost.frames << " · "
      << MsText(d.cost.capture_us + d.cost.search_us) << " 毫秒</text>\n";
}

// Expects the days of one instance in the order of their rows. The index only makes the element's
// id unique in the page. Sizes are in viewBox units, which the style's full width scales to the
// window; two days give a height of 22 + 60 + 6 = 88.
void Timeline(std::ostream& out, const std::vector<const Day*>& days, int index) {
  const int height = kTop + static_cast<int>(days.size()) * kRowHeight + 6;
  int64_t busiest_us = 0;
  bool costs = false;
  for (const Day* d : days) {
    // One day with costs is enough to give the column to every row of the instance; a day without
    // them then shows an empty lane and zeros.
    costs = costs || !d->cost.empty();
    for (const EngineCostSum& c : d->cost_by_hour)
      busiest_us = std::max(busiest_us, c.capture_us + c.search_us);
  }
  // 1540 units without the cost column, 1806 with it. CostColumn's text has to fit in the 170
  // units that kCostWidth keeps beyond the bars.
  const int width = kLeft + kMinutes + 8 + (costs ? kCostWidth : 0);
  out << "<svg class=\"timeline\" id=\"timeline-" << index << "\" viewBox=\"0 0 " << width << ' '
      << height << "\" preserveAspectRatio=\"xMinYMin meet\" role=\"img\">\n";
  // Runs to 24 inclusive so that the day's end gets a line too. Labels stand at even hours only,
  // and none at 24.
  for (int h = 0; h <= 24; h += 1) {
    const int x = kLeft + h * 60;
    out << "<line class=\"tick\" x1=\"" << x << "\" y1=\"" << kTop - 4 << "\" x2=\"" << x
        << "\" y2=\"" << height - 4 << "\"/>";
    if (h % 2 == 0 && h < 24)
      out << "<text class=\"hour\" x=\"" << x + 2 << "\" y=\"" << kTop - 8 << "\">" << h
          << ":00</text>";
  }
  out << "\n";
  // A row's place is the day's place in the list, not its date: a date without a Day leaves no
  // empty row.
  for (size_t row = 0; row < days.size(); ++row) {
    const Day& d = *days[row];
    const int y = kTop + static_cast<int>(row) * kRowHeight;
    out << "<text class=\"date\" x=\"4\" y=\"" << y + kBandHeight - 4 << "\">" << Escape(d.date)
        << "</text>\n";
    // The lane comes before the bands because SVG paints in document order. Where no band covers
    // it, its grey shows time without a run.
    out << "<rect class=\"lane\" x=\"" << kLeft << "\" y=\"" << y << "\" width=\"" << kMinutes
        << "\" height=\"" << kBandHeight << "\"/>\n";
    // The same text is written twice: data-info feeds the page's info line, and the title is the
    // browser's own tooltip, which works without the script.
    for (const Band& b : d.bands) {
      out << "<rect class=\"band " << ClassOf(b.kind) << "\" x=\"" << X(b.from) << "\" y=\"" << y
          << "\" width=\"" << W(b.to - b.from) << "\" height=\"" << kBandHeight << "\" data-info=\""
          << Escape(b.label) << "  " << ClockText(b.from) << "–" << ClockText(b.to) << "\"><title>"
          << Escape(b.label) << "  " << ClockText(b.from) << "–" << ClockText(b.to)
          << "</title></rect>\n";
    }
    if (costs) CostColumn(out, d, kLeft + kMinutes + 16, y, busiest_us);
    // Marks are painted after the bands, as they overlap them: the triangle's tip is at the mark's
    // moment, 5 units above the band's lower edge, and its base is 4 units below that edge, still
    // inside the row's 30 units.
    for (const Mark& m : d.marks) {
      const std::string x = X(m.at);
      const int top = y + kBandHeight + 1;
      out << "<path class=\"mark " << Escape(m.kind) << "\" d=\"M" << x << ' ' << top - 6 << " l-4 "
          << "9 h8 z\" data-info=\"" << Escape(m.label) << "  " << ClockText(m.at) << "\"><title>"
          << Escape(m.label) << "  " << ClockText(m.at) << "</title></path>\n";
    }
  }
  out << "</svg>\n";
}

void Tables(std::ostream& out, const Day& d) {
  out << "<div class=\"day\"><h3>" << Escape(d.date) << " <span class=\"run\">运行 "
      << Duration(d.run_ms) << "</span></h3>\n<div class=\"tables\">\n";
  // The map is ordered by label, so its entries are copied out to be sorted by time, longest
  // first. The stable sort keeps activities of equal time in label order.
  std::vector<std::pair<std::string, int64_t>> by_time(d.activity_ms.begin(), d.activity_ms.end());
  std::stable_sort(by_time.begin(), by_time.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  out << "<table class=\"times\"><thead><tr><th>各项</th><th>用时</th></tr></thead><tbody>\n";
  for (const auto& [label, ms] : by_time) {
    // The replay fills both maps together; a label without a kind falls back to the hub's colour.
    const auto kind = d.activity_kind.find(label);
    out << "<tr><td><span class=\"swatch "
        << ClassOf(kind == d.activity_kind.end() ? BandKind::kHub : kind->second) << "\"></span>"
        << Escape(label) << "</td><td class=\"num\">" << Duration(ms) << "</td></tr>\n";
  }
  out << "</tbody></table>\n";
  // Escaped here, piece by piece, because the table below writes its values as they are.
  std::string kills;
  for (const auto& [family, n] : d.kills_by_family)
    kills += Escape(family) + " " + std::to_string(n) + "　";
  if (kills.empty()) kills = "0";
  std::string ends;
  // RunEndReason returns a word it does not know unchanged, so its result is journal text and
  // needs escaping. The line break goes only between entries.
  for (const RunEnd& e : d.run_ends)
    ends += (ends.empty() ? "" : "<br>") + Escape(e.at) + " " + Escape(RunEndReason(e.why));
  if (ends.empty()) ends = "—";
  // The values are finished HTML, since the run ends hold line breaks as tags. Whatever is added
  // here from the journal must be escaped first.
  const std::pair<const char*, std::string> counts[] = {
      {"完成任务", std::to_string(d.tasks_done)},
      {"击杀首领", kills},
      {"参加活动", std::to_string(d.events_joined)},
      {"死亡", std::to_string(d.deaths)},
      {"关闭弹窗", std::to_string(d.popups_closed)},
      {"交回任务列表", std::to_string(d.hand_backs)},
      {"停止", std::to_string(d.stops)},
      {"看门狗", std::to_string(d.watchdog_actions)},
      {"最长无点击无按键",
       Duration(d.longest_quiet_ms) +
           (d.longest_quiet_from.empty() ? "" : "（" + d.longest_quiet_from + " 起）")},
      {"运行结束", ends},
  };
  out << "<table class=\"counts\"><tbody>\n";
  for (const auto& [name, value] : counts)
    out << "<tr><th>" << name << "</th><td class=\"num\">" << value << "</td></tr>\n";
  // Decided per day, unlike the timeline's column: a day without searches and frames gets no cost
  // rows even when its neighbours have them.
  if (!d.cost.empty()) {
    const EngineCostSum& c = d.cost;
    const std::pair<const char*, std::string> cost[] = {
        {"识别搜索", std::to_string(c.searches) + " 次"},
        {"识别截图", std::to_string(c.frames) + " 帧"},
        {"截图用时", MsText(c.capture_us) + " 毫秒（最慢 " + MsText(c.capture_max_us) + "）"},
        {"搜索用时", MsText(c.search_us) + " 毫秒（最慢 " + MsText(c.search_max_us) + "）"},
    };
    for (const auto& [name, value] : cost)
      out << "<tr class=\"cost\"><th>" << name << "</th><td class=\"num\">" << value
          << "</td></tr>\n";
  }
  out << "</tbody></table>\n</div></div>\n";
}

// Each activity colour is given as fill and as background, as the same class colours SVG bands and
// HTML swatches. The class names must agree with ClassOf and with the mark kinds the replay
// writes.
constexpr const char* kStyle = R"(
body{font:14px/1.45 system-ui,"Noto Sans CJK SC","Microsoft YaHei",sans-serif;margin:0;
 padding:16px 24px;color:#1d232b;background:#f6f7f9;max-width:1400px}
h1{font-size:20px;margin:0 0 4px}h2{font-size:17px;margin:22px 0 6px}
h3{font-size:15px;margin:14px 0 6px}.run{font-weight:normal;color:#5b6470;font-size:13px}
.note{color:#5b6470;margin:0 0 10px}
section{background:#fff;border:1px solid #dde1e6;border-radius:6px;padding:10px 16px 14px;
 margin:0 0 16px}
.timeline{display:block;width:100%;height:auto;min-height:40px}
.tick{stroke:#e3e6ea;stroke-width:1}.hour{font-size:11px;fill:#5b6470}
.date{font-size:12px;fill:#1d232b}.lane{fill:#eef0f3}
.band{stroke:none}.band:hover,.mark:hover{opacity:.75;cursor:default}
.hub,.swatch.hub{fill:#b9c0ca;background:#b9c0ca}
.task,.swatch.task{fill:#3d7bd9;background:#3d7bd9}
.boss,.swatch.boss{fill:#d64545;background:#d64545}
.event,.swatch.event{fill:#e5962a;background:#e5962a}
.farming,.swatch.farming{fill:#3f9e5a;background:#3f9e5a}
.cost{fill:#6a4fb3}.costs{font-size:11px;fill:#3a424c}
.mark.death{fill:#111}.mark.kill{fill:#a4161a}.mark.watchdog{fill:#c77700}
.legend{display:flex;flex-wrap:wrap;gap:14px;margin:4px 0 6px;color:#3a424c;font-size:13px}
.swatch{display:inline-block;width:11px;height:11px;border-radius:2px;margin-right:5px;
 vertical-align:-1px}
.sym{display:inline-block;width:12px;text-align:center;margin-right:4px}
#info{min-height:20px;color:#3a424c;font-size:13px}
.days{display:flex;flex-wrap:wrap;gap:8px 40px}.timelines h2{margin:8px 0 2px}
section h2:first-child{margin-top:4px}
.tables{display:flex;flex-wrap:wrap;gap:20px;align-items:flex-start}
table{border-collapse:collapse;font-size:13px}th,td{padding:3px 10px;border-bottom:1px solid #eceef1;
 text-align:left}thead th{color:#5b6470;font-weight:600}.num{text-align:right;
 font-variant-numeric:tabular-nums}.counts th{font-weight:normal;color:#3a424c}
)";

// Shows what is under the pointer, and tells a test browser that the drawing has a size.
constexpr const char* kScript = R"(
(function(){
  var errors=[];
  window.addEventListener('error',function(e){errors.push(String(e.message));
    document.documentElement.setAttribute('data-errors',errors.join(' | '));});
  function ready(){
    var info=document.getElementById('info');
    var items=document.querySelectorAll('[data-info]');
    for(var i=0;i<items.length;i++){
      items[i].addEventListener('mouseenter',function(e){info.textContent=e.target.getAttribute('data-info');});
    }
    var t=document.querySelector('.timeline');
    if(t){var r=t.getBoundingClientRect();
      document.documentElement.setAttribute('data-timeline',Math.round(r.width)+'x'+Math.round(r.height));}
    document.documentElement.setAttribute('data-errors',errors.join(' | '));
  }
  if(document.readyState==='loading'){document.addEventListener('DOMContentLoaded',ready);}else{ready();}
})();
)";

}  // namespace

void WriteHtml(const Report& r, std::ostream& out) {
  out << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
         "<title>qelvo-pilot 运行报告</title>\n<style>"
      << kStyle << "</style>\n</head>\n<body>\n<h1>qelvo-pilot 运行报告</h1>\n";
  std::set<std::string> instances;
  for (const Day& d : r.days) instances.insert(d.instance);
  out << "<p class=\"note\">" << instances.size() << " 个窗口，" << r.days.size()
      << " 个窗口日；色带是每一时刻最内层的事，标记是死亡、击杀与看门狗。</p>\n";
  // The legend's symbols use the same classes as the drawing, so a colour changed in kStyle
  // changes in both. The empty info element at the end is the one the script looks up by id.
  out << "<div class=\"legend\">"
         "<span><span class=\"swatch hub\"></span>任务列表</span>"
         "<span><span class=\"swatch task\"></span>任务</span>"
         "<span><span class=\"swatch boss\"></span>首领</span>"
         "<span><span class=\"swatch event\"></span>活动</span>"
         "<span><span class=\"swatch farming\"></span>挂机</span>"
         "<span><svg width=\"12\" height=\"11\"><path class=\"mark death\" d=\"M6 1 l-5 9 h10 z\"/>"
         "</svg> 死亡</span>"
         "<span><svg width=\"12\" height=\"11\"><path class=\"mark kill\" d=\"M6 1 l-5 9 h10 z\"/>"
         "</svg> 击杀</span>"
         "<span><svg width=\"12\" height=\"11\"><path class=\"mark watchdog\" "
         "d=\"M6 1 l-5 9 h10 z\"/></svg> 看门狗</span></div>\n<div id=\"info\"></div>\n";
  // The timelines first, one above the other, so the instances compare at a glance; then the
  // tables, the days of an instance side by side.
  // The days come by instance, then date: each instance's days follow one another.
  std::vector<std::vector<const Day*>> by_instance;
  for (const Day& d : r.days) {
    // Compares with the last group only, which relies on the order of the days: A, A, B gives
    // groups of 2 and 1, while A, B, A would give A two timelines. A new group gets its day at
    // once, so front() always finds one.
    if (by_instance.empty() || by_instance.back().front()->instance != d.instance)
      by_instance.emplace_back();
    // Points into the report rather than copying the days; the report must stay unchanged until
    // the page is written.
    by_instance.back().push_back(&d);
  }
  if (!by_instance.empty()) out << "<section class=\"timelines\">\n";
  for (size_t i = 0; i < by_instance.size(); ++i) {
    out << "<h2>" << Escape(by_instance[i].front()->instance) << "</h2>\n";
    // The script measures the first timeline in the page, the one with index 0.
    Timeline(out, by_instance[i], static_cast<int>(i));
  }
  if (!by_instance.empty()) out << "</section>\n";
  for (const std::vector<const Day*>& days : by_instance) {
    out << "<section>\n<h2>" << Escape(days.front()->instance) << "</h2>\n<div class=\"days\">\n";
    for (const Day* d : days) Tables(out, *d);
    out << "</div>\n</section>\n";
  }
  if (r.days.empty()) out << "<p>没有可报告的运行记录。</p>\n";
  // The script is written unescaped, so kScript must not contain a closing script tag. It runs
  // while the page is still loading and therefore puts its work off until the document is
  // complete.
  out << "<script>" << kScript << "</script>\n</body>\n</html>\n";
}

}  // namespace qelvo::report
