#include "script/guards/checks.h"

#include <optional>

#include "script/screen.h"

namespace qelvo::guards {
namespace {

void Press(Script& s, Click c, Point found) {
  switch (c.from) {
    case Click::From::kNone:
      return;
    case Click::From::kScreen:
      ClickAt(s, c.x, c.y);
      return;
    case Click::From::kFound:
      ClickAt(s, found.x + c.x, found.y + c.y);
      return;
  }
}

// Runs the check's search; the found point when its test passes.
std::optional<Point> Look(Script& s, const Check& c) {
  FindResult r;
  switch (c.search) {
    case Search::kStr:
      r = FindStrFast(s, c.region, c.pattern, c.color);
      break;
    case Search::kPic:
      r = FindPic(s, c.region, c.pattern, c.color);
      break;
    case Search::kHasText:
      if (HasText(s, c.region, c.pattern, c.color) >= 0) return Point{};
      return std::nullopt;
  }
  const bool hit = c.test == Test::kSeen ? seen(r) : found(r);
  if (!hit) return std::nullopt;
  return Point{r.x, r.y};
}

}  // namespace

bool Run(Script& s, const Check& c) {
  const std::optional<Point> at = Look(s, c);
  if (!at) return false;
  const Act& a = c.act;
  if (a.code) {
    a.code(s, *at);
    return true;
  }
  Press(s, a.before, *at);
  s.Log(a.log);
  Press(s, a.click, *at);
  Delay(s, a.wait);
  if (a.then.from != Click::From::kNone) {
    Press(s, a.then, *at);
    Delay(s, a.then_wait);
  }
  return true;
}

bool PressFoldArrow(Script& s, Point title, std::string_view arrows, std::string_view log) {
  // The arrow sits on the title's line, within this strip.
  const Region strip{title.x - 5, title.y - 10, title.x + 120, title.y + 31};
  const FindResult r = FindPic(s, strip, arrows, kDelta);
  if (!found(r)) return false;
  s.Log(log);
  ClickAt(s, r.x + 4, r.y + 5);
  Delay(s, 1000);
  return true;
}

// The teleport prompt: fly with shoes when the player allows it, otherwise walk.
void TeleportPrompt(Script& s, Point p) {
  if (s.On("选择框_飞鞋")) {
    s.Log("飞鞋传送");
    ClickAt(s, p.x + 5, p.y + 3);
  } else {
    s.Log("普通传送");
    ClickAt(s, p.x + 180, p.y + 5);
  }
  Delay(s, 600);
}

// The border small map: unfold it when its arrow shows, then press its button all the same.
void BorderSmallMap(Script& s, Point p) {
  PressFoldArrow(s, p, kFoldOutArrows, "打开边境小地图");
  ClickAt(s, screen::kSmallMapLeave);
  Delay(s, 3000);
}

// The faction-war invitation always gets an answer: join at the word, or decline.
void FactionWarPrompt(Script& s, Point p) {
  if (s.On("选择框_势力争夺战")) {
    s.Log("进入线路争夺势力争夺战");
    ClickAt(s, p.x + 10, p.y + 5);
  } else {
    s.Log("不参加争夺势力争夺战");
    ClickAt(s, 464, 395);
  }
  Delay(s, 2000);
}

}  // namespace qelvo::guards
