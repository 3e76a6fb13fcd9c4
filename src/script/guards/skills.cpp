#include "script/guards/skills.h"

#include <string_view>

namespace qelvo {
namespace {

struct Skill {
  std::string_view option;
  int key;  // virtual-key code of its hot key
  Point slot;
};

// Skills 1 to 7, in the order they are cast. There is no eighth.
// clang-format off
constexpr Skill kSkills[] = {
    {"选择框_技能1", 49, {213, 615}},
    {"选择框_技能2", 50, {257, 615}},
    {"选择框_技能3", 51, {296, 615}},
    {"选择框_技能4", 52, {339, 615}},
    {"选择框_技能5", 53, {377, 615}},
    {"选择框_技能6", 81, {215, 560}},
    {"选择框_技能7", 87, {256, 560}},
};
// clang-format on

// Skill 9 has no slot on the bar: it is the back-quote key followed by key code 229.
constexpr std::string_view kSkillNine = "选择框_技能9";
constexpr int kBackQuote = 192;
constexpr int kSkillNineKey = 229;

void Hold(Script& s, int key) {
  KeyDown(s, key);
  Delay(s, 50);
  KeyUp(s, key);
  Delay(s, 100);
}

void ClickSlots(Script& s, bool back_quote) {
  for (const Skill& skill : kSkills) {
    if (!s.On(skill.option)) continue;
    ClickAt(s, skill.slot.x, skill.slot.y);
    RandomPause(s);
  }
  if (!s.On(kSkillNine)) return;
  if (back_quote) Hold(s, kBackQuote);
  KeyPress(s, kSkillNineKey);
  RandomPause(s);
}

}  // namespace

void RandomPause(Script& s) {
  // The engine's numbers are fixed by the standard, the library's distributions are not: taking
  // the remainder keeps a seed's pauses the same on every build.
  Delay(s, 10 + static_cast<int>(s.random()() % 21));
}

void CastSkills(Script& s) {
  for (const Skill& skill : kSkills) {
    if (!s.On(skill.option)) continue;
    Hold(s, skill.key);
    ClickAt(s, skill.slot.x, skill.slot.y);
    RandomPause(s);
  }
  if (!s.On(kSkillNine)) return;
  Hold(s, kBackQuote);
  KeyPress(s, kSkillNineKey);
  RandomPause(s);
}

void ClickSkillBar(Script& s) {
  ClickSlots(s, false);
}
void ClickSkillBarWithBackQuote(Script& s) {
  ClickSlots(s, true);
}

}  // namespace qelvo
