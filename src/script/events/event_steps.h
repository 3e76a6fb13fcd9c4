// Steps shared by the handlers of the timed events while they stand inside an event.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo {

// Looks at the bosses from inside an event when the player asked for it.
void EventBossCheck(Script& s);
// Revives inside an event, logging `line`.
void EventRevive(Script& s, std::string_view line = "死亡复活处理");
// Switches the event's auto-fight on through its panel.
void ClickEventAutoFarm(Script& s);

// `EventRevive` for the handlers that do more after a death: true when the death text showed.
bool EventReviveFoundDeath(Script& s, std::string_view line = "死亡复活处理");

// The waits inside the events end as soon as either coordinate is not negative.
inline bool EitherSeen(const FindResult& r) {
  return r.x >= 0 || r.y >= 0;
}

// The current minute as the event times are written: 20:05 is 2005.
int ClockNow(Script& s);

// A word search of the handlers: the map name at the top right, a button text, a side-panel line.
struct WordSearch {
  Region region;
  std::string_view words;
  std::string_view color;
};
FindResult Find(Script& s, const WordSearch& w);

// The white map names at the top right.
inline constexpr std::string_view kWhite = "ffffff-030303";
// The event-rule panel's text; its button takes the character into the event.
inline constexpr WordSearch kEventRules{{661, 364, 859, 513}, "活动规则|可", kWhite};
// The leave-or-not question after an event's exit button.
inline constexpr WordSearch kLeaveQuestion{{388, 236, 676, 377}, "确定|是否", kWhite};

// When the event-rule panel shows, presses its entry button.
void PressEventEntry(Script& s);

// How an entry loop tells that the character has arrived.
enum class Arrival {
  kEither,  // either coordinate 0 or more
  kX,       // x 0 or more
};

// The event entry loop: clears pop-ups, presses the entry button when the panel shows and looks
// for `arrival`, logging `line` on every pass, until the character stands in the event map. No
// retry limit: only the stop button ends a wait for a map that never shows.
void EnterEvent(Script& s, const WordSearch& arrival, Arrival test, std::string_view line);

// Keeps the game's own auto-farm running inside an event: presses its key when the indicator is
// gone, and every 60th look starts it over in full. One keeper lives for one farming loop.
class AutoFarmKeeper {
 public:
  AutoFarmKeeper(std::string_view farming_line, std::string_view restart_line)
      : farming_line_(farming_line), restart_line_(restart_line) {}
  void Keep(Script& s);

 private:
  std::string_view farming_line_;
  std::string_view restart_line_;
  int looks_ = 0;
};

// The game's auto-farm indicator, several looks of it.
inline constexpr std::string_view kAutoFarmIndicator =
    "自动挂机中.bmp|自动挂机中1.bmp|自动挂机中2.bmp|自动挂机中3.bmp|自动挂机中4.bmp";
inline constexpr Region kAutoFarmArea{269, 99, 821, 410};

// True when the event's own mark says it was played today.
bool EventDone(Script& s, std::string_view label);
// The events played twice a day mark the first run when it ends at 16:xx or earlier.
void MarkRunOfDay(Script& s, std::string_view label);

}  // namespace qelvo
