#include "sim/sim_plugin.h"

#include <algorithm>
#include <cstdint>

#include "core/text.h"

namespace qelvo::sim {
namespace {

bool Inside(const Point& p, int x1, int y1, int x2, int y2) {
  return x1 <= p.x && p.x <= x2 && y1 <= p.y && p.y <= y2;
}

// True when `name` is one of the "|"-separated entries of `list`.
bool InList(const std::string& list, const std::string& name) {
  std::string_view rest(list);
  while (true) {
    size_t bar = rest.find('|');
    if (TrimBlanks(rest.substr(0, bar)) == name && !name.empty()) return true;
    if (bar == std::string_view::npos) return false;
    rest.remove_prefix(bar + 1);
  }
}

}  // namespace

SimPlugin::SimPlugin(VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules,
                     Recorder recorder)
    : clock_(clock), rules_(std::move(rules)), recorder_(std::move(recorder)) {
  for (Thing& t : screen) things_.push_back({std::move(t), next_order_++});
  spent_.assign(rules_.size(), false);
  next_timed_.assign(rules_.size(), INT64_MAX);  // click and key rules: never by time
  for (size_t i = 0; i < rules_.size(); ++i) {
    const Rule& r = rules_[i];
    if (r.when == Rule::When::kClock)
      next_timed_[i] = r.moment - clock_.StartLocalMs() + r.delay;
    else if (r.when == Rule::When::kElapsed)
      next_timed_[i] = r.moment + r.delay;
  }
}

void SimPlugin::Fire(size_t index, int64_t when_ms) {
  pending_.push_back({when_ms + rules_[index].delay, index, pending_order_++});
}

void SimPlugin::ApplyDue() {
  const int64_t now = Elapsed();
  // Timed rules become pending when their moment has come.
  for (size_t i = 0; i < rules_.size(); ++i) {
    const Rule& r = rules_[i];
    if (r.when != Rule::When::kClock && r.when != Rule::When::kElapsed) continue;
    if (spent_[i] || next_timed_[i] > now) continue;
    pending_.push_back({next_timed_[i], i, pending_order_++});
    if (r.repeat && r.when == Rule::When::kElapsed && r.moment > 0) {
      next_timed_[i] += r.moment;  // every `elapsed` ms again
    } else {
      spent_[i] = true;
    }
  }
  // Apply the due ones in the order of their moments.
  std::stable_sort(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
    return a.moment != b.moment ? a.moment < b.moment : a.order < b.order;
  });
  size_t n = 0;
  while (n < pending_.size() && pending_[n].moment <= now) {
    const Rule& r = rules_[pending_[n].rule];
    for (const std::string& id : r.remove)
      std::erase_if(things_, [&](const Placed& p) { return p.thing.id == id; });
    for (const Thing& t : r.add) things_.push_back({t, next_order_++});
    ++n;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<Thing> SimPlugin::Screen() {
  std::lock_guard<std::mutex> lock(mu_);
  ApplyDue();
  std::vector<Thing> out;
  for (const Placed& p : things_) out.push_back(p.thing);
  return out;
}

void SimPlugin::AddThing(Thing t) {
  std::lock_guard<std::mutex> lock(mu_);
  things_.push_back({std::move(t), next_order_++});
}

void SimPlugin::RemoveThing(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  std::erase_if(things_, [&](const Placed& p) { return p.thing.id == id; });
}

const Thing* SimPlugin::First(int x1, int y1, int x2, int y2, float similarity,
                              const std::function<bool(const Thing&)>& match) {
  ++searches_;
  ApplyDue();
  const Placed* best = nullptr;
  for (const Placed& p : things_) {
    const Thing& t = p.thing;
    if (!Inside(t.at, x1, y1, x2, y2)) continue;
    if (static_cast<double>(similarity) > t.similarity + 1e-6) continue;
    if (!match(t)) continue;
    // Reading order: smallest y, then smallest x, then the order of appearance.
    if (!best || t.at.y < best->thing.at.y ||
        (t.at.y == best->thing.at.y && t.at.x < best->thing.at.x))
      best = &p;
  }
  return best ? &best->thing : nullptr;
}

int SimPlugin::FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
                       const std::string&, float similarity, int, int& x, int& y) {
  std::lock_guard<std::mutex> lock(mu_);
  const Thing* t = First(x1, y1, x2, y2, similarity, [&](const Thing& t) {
    return t.kind == Thing::Kind::kPic && InList(pictures, t.value);
  });
  x = t ? t->at.x : -1;
  y = t ? t->at.y : -1;
  return t ? 0 : -1;
}

int SimPlugin::FindStrFast(int x1, int y1, int x2, int y2, const std::string& text,
                           const std::string& color, float similarity, int& x, int& y) {
  std::lock_guard<std::mutex> lock(mu_);
  const Thing* t = First(x1, y1, x2, y2, similarity, [&](const Thing& t) {
    return t.kind == Thing::Kind::kText && InList(text, t.value) && ColorMatches(color, t.color);
  });
  x = t ? t->at.x : -1;
  y = t ? t->at.y : -1;
  return t ? 0 : -1;
}

int SimPlugin::FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                         int, int& x, int& y) {
  std::lock_guard<std::mutex> lock(mu_);
  const Thing* t = First(x1, y1, x2, y2, similarity, [&](const Thing& t) {
    return t.kind == Thing::Kind::kColor && ColorMatches(color, t.color);
  });
  x = t ? t->at.x : -1;
  y = t ? t->at.y : -1;
  return t ? 1 : 0;
}

std::string SimPlugin::Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                           float similarity) {
  std::lock_guard<std::mutex> lock(mu_);
  ++searches_;
  ApplyDue();
  std::vector<const Placed*> hits;
  for (const Placed& p : things_) {
    const Thing& t = p.thing;
    if (t.kind != Thing::Kind::kText || !Inside(t.at, x1, y1, x2, y2)) continue;
    if (static_cast<double>(similarity) > t.similarity + 1e-6) continue;
    if (!ColorMatches(color, t.color)) continue;
    hits.push_back(&p);
  }
  // Left to right; things in one column in reading order.
  std::stable_sort(hits.begin(), hits.end(), [](const Placed* a, const Placed* b) {
    return a->thing.at.x != b->thing.at.x ? a->thing.at.x < b->thing.at.x
                                          : a->thing.at.y < b->thing.at.y;
  });
  std::string out;
  for (const Placed* p : hits) out += p->thing.value;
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

int SimPlugin::LeftClick() {
  Recorder rec;
  Point at;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ApplyDue();
    at = pointer_;
    const int64_t now = Elapsed();
    for (size_t i = 0; i < rules_.size(); ++i) {
      const Rule& r = rules_[i];
      if (r.when != Rule::When::kClick || spent_[i]) continue;
      if (!Inside(at, r.rect.x1, r.rect.y1, r.rect.x2, r.rect.y2)) continue;
      Fire(i, now);
      if (!r.repeat) spent_[i] = true;
    }
    rec = recorder_;
  }
  if (rec) rec("click", std::to_string(at.x) + "," + std::to_string(at.y));
  return 1;
}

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

void SimPlugin::TriggerKey(int vk) {
  std::lock_guard<std::mutex> lock(mu_);
  ApplyDue();
  const int64_t now = Elapsed();
  for (size_t i = 0; i < rules_.size(); ++i) {
    const Rule& r = rules_[i];
    if (r.when != Rule::When::kKey || spent_[i] || r.key != vk) continue;
    Fire(i, now);
    if (!r.repeat) spent_[i] = true;
  }
}

int SimPlugin::KeyPress(int vk) {
  TriggerKey(vk);
  if (recorder_) recorder_(kKeyPress, std::to_string(vk));
  return 1;
}

int SimPlugin::KeyDown(int vk) {
  TriggerKey(vk);
  if (recorder_) recorder_(kKeyDown, std::to_string(vk));
  return 1;
}

int SimPlugin::KeyUp(int vk) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ApplyDue();
  }
  if (recorder_) recorder_(kKeyUp, std::to_string(vk));
  return 1;
}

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
std::string SimPlugin::EnumWindow(int64_t, const std::string&, const std::string&, int) {
  return "1001";
}
std::string SimPlugin::Ver() {
  return "sim";
}

}  // namespace qelvo::sim
