#include "script/bosses/wilderness.h"

#include "script/guards/checks.h"

namespace qelvo {
namespace {

// The border small map, in each of the looks the game gives it.
constexpr std::string_view kBorderSmallMaps =
    "小边境地图.bmp|小边境地图1.bmp|小边境地图2.bmp|小边境地图3.bmp|小边境地图4.bmp|小边境地图5."
    "bmp";

}  // namespace

bool MapNameShows(Script& s, std::string_view name) {
  return found(FindStrFast(s, {877, 0, 1078, 49}, name, "ffffff-030303"));
}

void UnfoldBorderSmallMap(Script& s) {
  const FindResult map = FindPic(s, {824, 205, 1083, 492}, kBorderSmallMaps, guards::kDelta);
  if (!found(map)) return;
  guards::PressFoldArrow(s, {map.x, map.y}, guards::kFoldOutArrows, "打开边境小地图");
}

void LeaveWilderness(Script& s) {
  Delay(s, 300);
  if (!MapNameShows(s, "蛮荒之地")) return;
  s.Log("发现蛮荒之地");
  ExitWilderness(s);
}

void ExitWilderness(Script& s) {
  UnfoldBorderSmallMap(s);
  // The small map's leave button; pressed even when the map was not found to unfold.
  ClickAt(s, 958, 533);
  Delay(s, 3000);
  HandBack(s);
}

}  // namespace qelvo
