// The simulated game screen: named things (a word, a template, a pixel) and the reactions that
// add or remove them when the script clicks, presses a key or the virtual clock moves on.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "automation/primitives.h"

namespace qelvo::sim {

// A moment that never comes: the end of virtual time.
inline constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// a + b, held within the range of int64_t: a moment past the end of time is kNever.
constexpr int64_t AddSaturating(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? kNever : std::numeric_limits<int64_t>::min();
  return sum;
}

struct Thing {
  enum class Kind { kText, kPic, kColor };
  Kind kind = Kind::kText;
  std::string id;     // optional, for removal
  std::string value;  // the word (kText) or the template file name (kPic)
  std::string color;  // six hex digits (kText and kColor)
  Point at;
  double similarity = 1.0;  // found only by searches passing at most this similarity

  static Thing Text(std::string word, int x, int y, std::string color, std::string id = {}) {
    return {Kind::kText, std::move(id), std::move(word), std::move(color), {x, y}, 1.0};
  }
  static Thing Pic(std::string name, int x, int y, std::string id = {}) {
    return {Kind::kPic, std::move(id), std::move(name), {}, {x, y}, 1.0};
  }
  static Thing Pixel(std::string color, int x, int y, std::string id = {}) {
    return {Kind::kColor, std::move(id), {}, std::move(color), {x, y}, 1.0};
  }
};

struct Rule {
  enum class When { kClick, kKey, kClock, kElapsed };
  When when = When::kClick;
  Region rect;         // kClick: the pointer lies inside, edges included
  int key = 0;         // kKey: virtual-key code of KeyPress or KeyDown
  int64_t moment = 0;  // kClock: local ms; kElapsed: ms since the start
  int64_t delay = 0;
  std::vector<std::string> remove;
  std::vector<Thing> add;
  bool repeat = false;

  static Rule OnClick(Region r, std::vector<std::string> remove, std::vector<Thing> add = {},
                      int64_t delay = 0) {
    Rule rule;
    rule.when = When::kClick;
    rule.rect = r;
    rule.remove = std::move(remove);
    rule.add = std::move(add);
    rule.delay = delay;
    return rule;
  }
};

// True when the six-hex-digit `color` lies within one of the "|"-separated alternatives of
// `wanted` ("rrggbb-tttttt"), every channel within its tolerance. Empty alternatives match nothing.
bool ColorMatches(const std::string& wanted, const std::string& color);

}  // namespace qelvo::sim
