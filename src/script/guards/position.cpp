/*
 * Tells whether the character is walking by reading its coordinates off the screen twice, some
 * time apart, and comparing the two texts. Both public waits share one loop and differ only in the
 * gap and in whether timed events are checked.
 */
#include "script/guards/position.h"

#include <string_view>

#include "script/events/timed_events.h"

namespace qelvo {
namespace {

constexpr Region kPositionArea{977, 4, 1040, 27};
// The digits are drawn in several near-white shades over the map.
constexpr std::string_view kPositionColors =
    "ffffff-222222|fdfdfd-222222|f7f7f7-222222|d4d4d4-222222|909486-222222|bdc0c1-222222|"
    "f6f6f6-222222|e1e3e3-222222|b7b8b8-222222";

constexpr std::string_view kFirstReading = "当前坐标1：";
constexpr std::string_view kSecondReading = "当前坐标2：";

void WaitForEqualReadings(Script& s, int apart_ms, bool check_events) {
  // There is no limit on rounds. Differing readings are both dropped and a fresh pair is taken.
  for (;;) {
    // Done before the pair, never between its readings, so time spent on events does not stretch
    // the gap being compared.
    if (check_events) CheckTimedEvents(s);
    const std::string first = ReadPosition(s);
    s.Log(std::string(kFirstReading) + first);
    Delay(s, apart_ms);
    const std::string second = ReadPosition(s);
    s.Log(std::string(kSecondReading) + second);
    // An unreadable position counts as standing still.
    if (first.empty() || second.empty() || first == second) return;
  }
}

}  // namespace

std::string ReadPosition(Script& s) {
  return Ocr(s, kPositionArea, kPositionColors, 1.0f);
}

void WaitWhileMoving(Script& s) {
  WaitForEqualReadings(s, 2500, true);
}
void WaitUntilStill(Script& s) {
  WaitForEqualReadings(s, 1500, false);
}

}  // namespace qelvo
