// The shape shared by the guard routines: one search in a fixed region of the game's client area
// and, when it finds its pop-up or panel, a log line, clicks and waits. A routine keeps its checks
// as a constexpr table of these rows, in the order the game needs them.
#pragma once

#include <string_view>

#include "automation/primitives.h"
#include "script/script.h"

namespace qelvo::guards {

// Which plugin search a check runs.
enum class Search {
  kStr,      // FindStrFast with the dictionary, colour ranges and similarity 1.0
  kPic,      // FindPic of a template list, delta colour and similarity 1.0
  kHasText,  // HasText: 1 when the word is there, -1 when not
};

// When a check counts its search as found.
enum class Test {
  kFound,  // x > 0 and y > 0
  kSeen,   // x >= 0; y is not looked at
  kHas,    // a HasText result >= 0
};

// The delta colour of every template search of the guards.
inline constexpr std::string_view kDelta = "222222";

// A click at a fixed client point, or at an offset from the found point.
struct Click {
  enum class From { kNone, kScreen, kFound };
  From from = From::kNone;
  int x = 0, y = 0;
};
constexpr Click At(int x, int y) {
  return {Click::From::kScreen, x, y};
}
constexpr Click At(Point p) {
  return At(p.x, p.y);
}
constexpr Click Off(int dx, int dy) {
  return {Click::From::kFound, dx, dy};
}

// What a check does when found, in this order: click `before`, log, click, wait, click `then`,
// wait `then_wait`; an unused click is left out. A step that does not fit is a plain function
// (`code`), given the found point.
struct Act {
  Click before;
  std::string_view log;
  Click click;
  int wait = 0;
  Click then;
  int then_wait = 0;
  void (*code)(Script&, Point) = nullptr;
};
constexpr Act Close(std::string_view log, Click click, int wait) {
  return {{}, log, click, wait, {}, 0, nullptr};
}
constexpr Act Close(std::string_view log, Click click, int wait, Click then, int then_wait) {
  return {{}, log, click, wait, then, then_wait, nullptr};
}
constexpr Act CloseAfter(Click before, std::string_view log, Click click, int wait) {
  return {before, log, click, wait, {}, 0, nullptr};
}
constexpr Act Code(void (*code)(Script&, Point)) {
  return {{}, {}, {}, 0, {}, 0, code};
}

struct Check {
  Search search;
  Region region;
  std::string_view pattern;  // word(s) or template list, "|"-separated
  std::string_view color;    // colour ranges of a word, delta colour of a template
  Test test;
  Act act;
};

// A HasText check knows no point, so its clicks must all be fixed ones; and its test is its own.
constexpr bool WellFormed(const Check& c) {
  if ((c.search == Search::kHasText) != (c.test == Test::kHas)) return false;
  if (c.search != Search::kHasText) return true;
  const Act& a = c.act;
  return a.code == nullptr && a.before.from != Click::From::kFound &&
         a.click.from != Click::From::kFound && a.then.from != Click::From::kFound;
}

// Runs one check: its search and, when found, its act. True when it was found.
bool Run(Script& s, const Check& c);

// The fold arrows of the border small map and of the task list.
inline constexpr std::string_view kFoldOutArrows =
    "打开地图.bmp|打开地图1.bmp|打开地图2.bmp|打开地图4.bmp";

// Looks for a fold arrow in the strip along a list title found at `title` and, when it is there,
// logs `log` and clicks it, which folds the list out or away. True when it was there.
bool PressFoldArrow(Script& s, Point title, std::string_view arrows, std::string_view log);

// The three pop-ups whose answer is not a plain click, shared by every pass over the pop-ups.
// The teleport prompt: fly with shoes when the player allows it, otherwise walk.
void TeleportPrompt(Script& s, Point p);
// The border small map: unfold it when its arrow shows, then press its button all the same.
void BorderSmallMap(Script& s, Point p);
// The faction-war invitation always gets an answer: join at the word, or decline.
void FactionWarPrompt(Script& s, Point p);

}  // namespace qelvo::guards
