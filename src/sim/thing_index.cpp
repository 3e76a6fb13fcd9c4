/*
 * Each thing is stored once under a rising arrival number, and a small key (y, x, arrival number)
 * goes into ordered sets that region searches can jump through. Add and RemoveId keep the map, the
 * sets and the id table in step. First and Words share Walk and turn the keys it meets back into
 * things with at(), which throws if a key outlives its thing.
 */
#include "sim/thing_index.h"

#include <algorithm>
#include <climits>

namespace qelvo::sim {

ThingIndex::Places* ThingIndex::PlacesOf(const Thing& t) {
  switch (t.kind) {
    case Thing::Kind::kText:
      // The first thing of a value creates its set here; RemoveId drops the set once it is empty.
      return &texts_[t.value];
    case Thing::Kind::kPic:
      return &pics_[t.value];
    case Thing::Kind::kColor:
      return &colors_;
  }
  return nullptr;
}

void ThingIndex::Add(Thing t) {
  const uint64_t order = next_order_++;
  const Key key{t.at.y, t.at.x, order};
  PlacesOf(t)->insert(key);
  if (t.kind == Thing::Kind::kText) words_.insert(key);
  if (!t.id.empty()) ids_.emplace(t.id, order);
  // Last, because the move empties `t`, whose value and id are read above.
  things_.emplace(order, std::move(t));
}

void ThingIndex::RemoveId(const std::string& id) {
  auto [from, to] = ids_.equal_range(id);
  for (auto it = from; it != to; ++it) {
    auto thing = things_.find(it->second);
    if (thing == things_.end()) continue;
    const Thing& t = thing->second;
    const Key key{t.at.y, t.at.x, it->second};
    Places* places = PlacesOf(t);
    places->erase(key);
    if (t.kind == Thing::Kind::kText) {
      words_.erase(key);
      if (places->empty()) texts_.erase(t.value);
    } else if (t.kind == Thing::Kind::kPic && places->empty()) {
      pics_.erase(t.value);
    }
    // `t` refers into this entry and its value names the set erased above, so the entry goes after
    // the sets.
    things_.erase(thing);
  }
  ids_.erase(from, to);
}

std::vector<Thing> ThingIndex::All() const {
  std::vector<Thing> out;
  out.reserve(things_.size());
  for (const auto& [order, t] : things_) out.push_back(t);
  return out;
}

void ThingIndex::Walk(const Places& places, const Region& r,
                      const std::function<bool(uint64_t order)>& visit) const {
  if (r.x1 > r.x2 || r.y1 > r.y2) return;
  // Arrival numbers start at 0, so this lands before everything at the corner itself.
  auto it = places.lower_bound({r.y1, r.x1, 0});
  while (it != places.end()) {
    const auto [y, x, order] = *it;
    if (y > r.y2) return;
    // Keys beside the region are skipped in one jump: with x 10..20, a key at y 5, x 3 leads to
    // (5, 10) and one at y 5, x 30 to (6, 10).
    if (x < r.x1) {
      it = places.lower_bound({y, r.x1, 0});
    } else if (x > r.x2) {
      // Nothing more on this row: on to the next one that has something.
      if (y == INT_MAX) return;
      it = places.lower_bound({y + 1, r.x1, 0});
    } else {
      if (visit(order)) return;
      ++it;
    }
  }
}

const Thing* ThingIndex::First(Thing::Kind kind, std::span<const std::string_view> values,
                               const Region& region,
                               const std::function<bool(const Thing&)>& accept) const {
  const Thing* best = nullptr;
  Key best_key{};
  auto search = [&](const Places& places) {
    Walk(places, region, [&](uint64_t order) {
      const Thing& t = things_.at(order);
      if (!accept(t)) return false;
      const Key key{t.at.y, t.at.x, order};
      // Each value has its own set, so the winners are compared here; the order of `values` does
      // not matter, and at the same point the earlier arrival wins.
      if (!best || key < best_key) {
        best = &t;
        best_key = key;
      }
      return true;  // the first accepted is the first in reading order of this set
    });
  };
  if (kind == Thing::Kind::kColor) {
    search(colors_);
    return best;
  }
  const auto& by_value = kind == Thing::Kind::kText ? texts_ : pics_;
  for (std::string_view v : values) {
    auto it = by_value.find(v);
    if (it != by_value.end()) search(it->second);
  }
  return best;
}

// The pointers lead into map nodes, so they survive later Add calls but not the removal of their
// thing.
std::vector<const Thing*> ThingIndex::Words(const Region& region,
                                            const std::function<bool(const Thing&)>& accept) const {
  std::vector<const Thing*> out;
  Walk(words_, region, [&](uint64_t order) {
    const Thing& t = things_.at(order);
    if (accept(t)) out.push_back(&t);
    return false;
  });
  return out;
}

}  // namespace qelvo::sim
