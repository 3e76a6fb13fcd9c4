// The things on the simulated screen, kept so that a search finds its answer without looking at
// the whole scene: words and templates by their exact value, pixels and all words by place, each
// in reading order (smallest y, then smallest x, then order of appearance).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "sim/scene.h"

namespace qelvo::sim {

class ThingIndex {
 public:
  void Add(Thing t);
  void RemoveId(const std::string& id);

  // Every thing, in order of appearance.
  std::vector<Thing> All() const;

  // The first thing in reading order inside the region (edges included) that `accept` takes,
  // among the words (kText) or templates (kPic) whose value is one of `values`, or among the
  // pixels (kColor) when `kind` is kColor (`values` is not used then). Null when none.
  const Thing* First(Thing::Kind kind, std::span<const std::string_view> values,
                     const Region& region, const std::function<bool(const Thing&)>& accept) const;

  // Every word inside the region that `accept` takes, in reading order.
  std::vector<const Thing*> Words(const Region& region,
                                  const std::function<bool(const Thing&)>& accept) const;

  size_t size() const { return things_.size(); }

 private:
  using Key = std::tuple<int, int, uint64_t>;  // y, x, order
  using Places = std::set<Key>;
  // Walks `places` inside the region in reading order until `visit` returns true.
  void Walk(const Places& places, const Region& region,
            const std::function<bool(uint64_t order)>& visit) const;
  Places* PlacesOf(const Thing& t);

  uint64_t next_order_ = 0;
  std::map<uint64_t, Thing> things_;  // by order of appearance
  // Looked up by a string_view without making a string.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Places, Hash, std::equal_to<>> texts_, pics_;
  Places colors_;
  Places words_;
  std::unordered_multimap<std::string, uint64_t> ids_;
};

}  // namespace qelvo::sim
