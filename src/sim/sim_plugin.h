// The plugin of the simulated game: answers the searches from a scene with the same region,
// colour and found-point rules as the real plugin, records every click and key, and applies the
// scene's rules. Plugin calls take no virtual time; only the clock's waits do.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/clock.h"
#include "ports/ports.h"
#include "sim/scene.h"
#include "sim/thing_index.h"

namespace qelvo::sim {

class SimPlugin : public Plugin {
 public:
  // Told of each click ("click", "x,y") and key ("key" / "keydown" / "keyup", code).
  using Recorder = std::function<void(const std::string& kind, const std::string& detail)>;

  SimPlugin(VirtualClock& clock, std::vector<Thing> screen, std::vector<Rule> rules = {},
            Recorder recorder = {});

  // The things on screen now (after the rules due at this moment).
  std::vector<Thing> Screen();
  void AddThing(Thing t);
  void RemoveThing(const std::string& id);

  int BindWindow(int64_t hwnd, const std::string& display, const std::string& mouse,
                 const std::string& keyboard, int mode) override;
  int UnBindWindow() override;
  int SetShowErrorMsg(int show) override;
  int SetPath(const std::string& directory) override;
  int SetDict(int index, const std::string& file) override;
  int FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
              const std::string& delta_color, float similarity, int direction, int& x,
              int& y) override;
  int FindStrFast(int x1, int y1, int x2, int y2, const std::string& text, const std::string& color,
                  float similarity, int& x, int& y) override;
  int FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                int direction, int& x, int& y) override;
  std::string Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                  float similarity) override;
  int MoveTo(int x, int y) override;
  int MoveR(int dx, int dy) override;
  int LeftClick() override;
  int LeftDown() override;
  int LeftUp() override;
  int KeyPress(int vk) override;
  int KeyDown(int vk) override;
  int KeyUp(int vk) override;
  std::string EnumWindow(int64_t parent, const std::string& title, const std::string& class_name,
                         int filter) override;
  std::string Ver() override;

  // Calls of the search verbs so far (for benchmarks and tests).
  int64_t searches() const { return searches_; }
  Point pointer() const { return pointer_; }

 protected:
  // For searches answered elsewhere (the pixel simulation): counted like the plugin's own.
  void CountSearch() { ++searches_; }

 private:
  // A rule due at `moment` (virtual ms since the start); due ones apply by moment, then in the
  // order they became due.
  using Pending = std::tuple<int64_t, uint64_t, size_t>;  // moment, order, rule
  void ApplyDue();  // applies every rule whose moment has come; mu_ held
  void Fire(size_t rule, int64_t when_ms);
  void TriggerKey(int vk);  // key rules of KeyPress and KeyDown
  const Thing* First(Thing::Kind kind, const std::string& values, int x1, int y1, int x2, int y2,
                     float similarity, const std::function<bool(const Thing&)>& match);
  int64_t Elapsed() const { return clock_.ElapsedMs(); }

  std::mutex mu_;
  std::vector<std::string_view> wanted_;  // the entries of the search being made; mu_ held
  VirtualClock& clock_;
  ThingIndex things_;
  std::vector<Rule> rules_;
  std::vector<bool> spent_;          // a non-repeating rule has fired
  std::vector<int64_t> next_timed_;  // next moment of clock and elapsed rules
  // The rules by what triggers them: clock and elapsed rules by their next moment, click rules
  // in their order, key rules by key code.
  std::set<std::pair<int64_t, size_t>> timed_;
  std::vector<size_t> click_rules_;
  std::unordered_map<int, std::vector<size_t>> key_rules_;
  std::set<Pending> pending_;
  uint64_t pending_order_ = 0;
  Recorder recorder_;
  Point pointer_;
  int64_t searches_ = 0;
};

}  // namespace qelvo::sim
