/*
 * Plays the game's side of a plugin call: it looks things up in a scene held in memory and lets
 * clicks, keys and virtual time change that scene. Search, pointer and keyboard calls first run
 * ApplyDue under mu_, so they see the screen as it stands at the current virtual moment. A trigger
 * does not change the screen itself: Fire queues the rule in pending_, and a later ApplyDue
 * carries it out once its delay has passed. Rules are referred to by their index in rules_, which
 * stays fixed after construction.
 */
#include "sim/sim_plugin.h"

#include <algorithm>
#include <cstdint>

#include "core/text.h"

namespace qelvo::sim {
namespace {

// All four edges count as inside.
bool Inside(const Point& p, int x1, int y1, int x2, int y2) {
  return x1 <= p.x && p.x <= x2 && y1 <= p.y && p.y <= y2;
}

// The non-empty "|"-separated entries of `list`, blanks trimmed.
// The entries of `list` into `out` (emptied first), as views into `list`.
void Entries(const std::string& list, std::vector<std::string_view>& out) {
  // "a| |b" gives a and b, as the blank entry is dropped. The views point into `list`, which must
  // outlive their use.
  out.clear();
  std::string_view rest(list);
  while (true) {
    size_t bar = rest.find('|');
    std::string_view entry = TrimBlanks(rest.substr(0, bar));
    if (!entry.empty()) out.emplace_back(entry);
    if (bar == std::string_view::npos) return;
    rest.remove_prefix(bar + 1);
  }
}

bool Similar(const Thing& t, float similarity) {
  // The small slack absorbs float rounding: 0.8f is slightly more than the double 0.8, so a thing
  // of similarity 0.8 would otherwise be missed by a search asking for 0.8.
  return static_cast<double>(similarity) <= t.similarity + 1e-6;
}

}  // namespace

// The clock is held by reference and must outlive the plugin. Rules are sorted by trigger here, so
// a click or key looks only at its own kind.
SimPlugin::SimPlugin(VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules,
                     Recorder recorder)
    : clock_(clock), rules_(std::move(rules)), recorder_(std::move(recorder)) {
  for (Thing& t : screen) things_.Add(std::move(t));
  spent_.assign(rules_.size(), false);
  next_timed_.assign(rules_.size(), kNever);  // click and key rules: never by time
  for (size_t i = 0; i < rules_.size(); ++i) {
    const Rule& r = rules_[i];
    // Local time becomes time since the start, with the delay already included: a rule set 10 s
    // after the start with a delay of 500 becomes 10500. A moment before the start is negative and
    // so due at the first ApplyDue.
    if (r.when == Rule::When::kClock)
      next_timed_[i] = AddSaturating(r.moment - clock_.StartLocalMs(), r.delay);
    else if (r.when == Rule::When::kElapsed)
      next_timed_[i] = AddSaturating(r.moment, r.delay);
    else if (r.when == Rule::When::kClick)
      click_rules_.push_back(i);
    else
      key_rules_[r.key].push_back(i);
    if (next_timed_[i] != kNever) timed_.insert({next_timed_[i], i});
  }
}

// Needs mu_ held. The running number orders rules due at the same moment by when they fired, and
// keeps equal entries distinct in the set.
void SimPlugin::Fire(size_t index, int64_t when_ms) {
  const int64_t moment = AddSaturating(when_ms, rules_[index].delay);
  if (moment != kNever) pending_.insert({moment, pending_order_++, index});
}

void SimPlugin::ApplyDue() {
  const int64_t now = Elapsed();
  // Timed rules become pending when their moment has come, in the order of the rules.
  std::vector<size_t> due;
  while (!timed_.empty() && timed_.begin()->first <= now) {
    due.push_back(timed_.begin()->second);
    timed_.erase(timed_.begin());
  }
  std::sort(due.begin(), due.end());
  for (size_t i : due) {
    const Rule& r = rules_[i];
    // Inserted directly and not through Fire, which would add the delay a second time.
    pending_.insert({next_timed_[i], pending_order_++, i});
    // With an elapsed of 1000 and a delay of 200 the moments are 1200, 2200, 3200: the delay
    // counts once, the period each time. A period of zero would never move forward, so such a rule
    // runs once, as does a clock rule even with repeat set.
    if (r.repeat && r.when == Rule::When::kElapsed && r.moment > 0) {
      next_timed_[i] = AddSaturating(next_timed_[i], r.moment);  // every `elapsed` ms again
      if (next_timed_[i] != kNever) timed_.insert({next_timed_[i], i});
    } else {
      spent_[i] = true;
    }
  }
  // Apply the due ones in the order of their moments.
  while (!pending_.empty() && std::get<0>(*pending_.begin()) <= now) {
    // The reference is into rules_, so it survives the erase on the next line.
    const Rule& r = rules_[std::get<2>(*pending_.begin())];
    pending_.erase(pending_.begin());
    // Removals come before additions, so a rule can replace a thing with a new one of the same id.
    for (const std::string& id : r.remove) things_.RemoveId(id);
    for (const Thing& t : r.add) things_.Add(t);
  }
}

std::vector<Thing> SimPlugin::Screen() {
  std::lock_guard<std::mutex> lock(mu_);
  ApplyDue();
  // Returns a copy, which the caller can keep after the lock is released.
  return things_.All();
}

void SimPlugin::AddThing(Thing t) {
  std::lock_guard<std::mutex> lock(mu_);
  things_.Add(std::move(t));
}

void SimPlugin::RemoveThing(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  things_.RemoveId(id);
}

// Reading order: smallest y, then smallest x, then the order of appearance.
const Thing* SimPlugin::First(Thing::Kind kind, const std::string& values, int x1, int y1, int x2,
                              int y2, float similarity,
                              const std::function<bool(const Thing&)>& match) {
  ++searches_;
  ApplyDue();
  // wanted_ is a member so its storage is reused between searches. Its views are good only while
  // `values` lives, that is during this call.
  wanted_.clear();
  // For colours the list stays empty, and the caller's `match` does the comparing.
  if (kind != Thing::Kind::kColor) Entries(values, wanted_);
  return things_.First(kind, wanted_, {x1, y1, x2, y2},
                       [&](const Thing& t) { return Similar(t, similarity) && match(t); });
}

// The colour delta and the search direction are ignored. A hit returns 0 whichever name matched,
// and a miss returns -1 with both coordinates at -1.
int SimPlugin::FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
                       const std::string&, float similarity, int, int& x, int& y) {
  std::lock_guard<std::mutex> lock(mu_);
  const Thing* t = First(Thing::Kind::kPic, pictures, x1, y1, x2, y2, similarity,
                         [](const Thing&) { return true; });
  x = t ? t->at.x : -1;
  y = t ? t->at.y : -1;
  return t ? 0 : -1;
}

int SimPlugin::FindStrFast(int x1, int y1, int x2, int y2, const std::string& text,
                           const std::string& color, float similarity, int& x, int& y) {
  std::lock_guard<std::mutex> lock(mu_);
  // The pointer leads into things_, so it is read before the lock is released.
  const Thing* t = First(Thing::Kind::kText, text, x1, y1, x2, y2, similarity,
                         [&](const Thing& t) { return ColorMatches(color, t.color); });
  x = t ? t->at.x : -1;
  y = t ? t->at.y : -1;
  return t ? 0 : -1;
}

// Unlike the two searches above, success is 1 and a miss is 0, so callers cannot test the results
// alike.
int SimPlugin::FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                         int, int& x, int& y) {
  std::lock_guard<std::mutex> lock(mu_);
  const Thing* t = First(Thing::Kind::kColor, {}, x1, y1, x2, y2, similarity,
                         [&](const Thing& t) { return ColorMatches(color, t.color); });
  x = t ? t->at.x : -1;
  y = t ? t->at.y : -1;
  return t ? 1 : 0;
}

// Joins the words with nothing between them, in order of x: "B" at x 30 and "A" at x 10 read as
// "AB", even if B stands higher. No hit gives an empty string.
std::string SimPlugin::Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                           float similarity) {
  std::lock_guard<std::mutex> lock(mu_);
  ++searches_;
  ApplyDue();
  std::vector<const Thing*> hits = things_.Words({x1, y1, x2, y2}, [&](const Thing& t) {
    return Similar(t, similarity) && ColorMatches(color, t.color);
  });
  // Left to right; things in one column in reading order.
  std::stable_sort(hits.begin(), hits.end(), [](const Thing* a, const Thing* b) {
    return a->at.x != b->at.x ? a->at.x < b->at.x : a->at.y < b->at.y;
  });
  std::string out;
  for (const Thing* t : hits) out += t->value;
  return out;
}

int SimPlugin::MoveTo(int x, int y) {
  std::lock_guard<std::mutex> lock(mu_);
  ApplyDue();
  pointer_ = {x, y};
  return 1;
}

int SimPlugin::MoveR(int dx, int dy) {
  std::lock_guard<std::mutex> lock(mu_);
  ApplyDue();
  pointer_ = {pointer_.x + dx, pointer_.y + dy};
  return 1;
}

// A click at one point can fire several rules, as the loop does not stop at the first match. Their
// effects show from the next call that runs ApplyDue, even with a delay of zero.
int SimPlugin::LeftClick() {
  Recorder rec;
  Point at;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ApplyDue();
    at = pointer_;
    const int64_t now = Elapsed();
    for (size_t i : click_rules_) {
      const Rule& r = rules_[i];
      if (spent_[i]) continue;
      if (!Inside(at, r.rect.x1, r.rect.y1, r.rect.x2, r.rect.y2)) continue;
      Fire(i, now);
      // Marked when fired, not when applied, so a second click during the delay does not queue the
      // rule again.
      if (!r.repeat) spent_[i] = true;
    }
    rec = recorder_;
  }
  // Called after the lock is released: mu_ is not recursive, so a recorder that asks the plugin
  // for its screen would otherwise block itself.
  if (rec) rec("click", std::to_string(at.x) + "," + std::to_string(at.y));
  return 1;
}

// Pressing and releasing the button separately neither fires click rules nor reaches the recorder.
int SimPlugin::LeftDown() {
  std::lock_guard<std::mutex> lock(mu_);
  ApplyDue();
  return 1;
}

int SimPlugin::LeftUp() {
  std::lock_guard<std::mutex> lock(mu_);
  ApplyDue();
  return 1;
}

namespace {
constexpr const char* kKeyPress = "key";
constexpr const char* kKeyDown = "keydown";
constexpr const char* kKeyUp = "keyup";
}  // namespace

// Takes mu_ itself, so callers must not hold it.
void SimPlugin::TriggerKey(int vk) {
  std::lock_guard<std::mutex> lock(mu_);
  ApplyDue();
  const int64_t now = Elapsed();
  auto rules = key_rules_.find(vk);
  if (rules == key_rules_.end()) return;
  for (size_t i : rules->second) {
    const Rule& r = rules_[i];
    if (spent_[i]) continue;
    Fire(i, now);
    if (!r.repeat) spent_[i] = true;
  }
}

int SimPlugin::KeyPress(int vk) {
  TriggerKey(vk);
  if (recorder_) recorder_(kKeyPress, std::to_string(vk));
  return 1;
}

// Fires the same rules as KeyPress, so a non-repeating rule spent by one is spent for the other.
// Just the recorded kind differs.
int SimPlugin::KeyDown(int vk) {
  TriggerKey(vk);
  if (recorder_) recorder_(kKeyDown, std::to_string(vk));
  return 1;
}

// Releasing a key is recorded but triggers no rule.
int SimPlugin::KeyUp(int vk) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ApplyDue();
  }
  if (recorder_) recorder_(kKeyUp, std::to_string(vk));
  return 1;
}

// The setup calls from here on change nothing and report success, as the scene needs no window,
// folder or dictionary.
int SimPlugin::BindWindow(int64_t, const std::string&, const std::string&, const std::string&,
                          int) {
  return 1;
}
int SimPlugin::UnBindWindow() {
  return 1;
}
int SimPlugin::SetShowErrorMsg(int) {
  return 1;
}
int SimPlugin::SetPath(const std::string&) {
  return 1;
}
int SimPlugin::SetDict(int, const std::string&) {
  return 1;
}
// One fixed window handle, whatever title or class is asked for.
std::string SimPlugin::EnumWindow(int64_t, const std::string&, const std::string&, int) {
  return "1001";
}
std::string SimPlugin::Ver() {
  return "sim";
}

}  // namespace qelvo::sim
