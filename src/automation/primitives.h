// The primitives the script sees the game through: one plugin verb each, plus Delay, ClickAt and
// HasText. Each takes the run's Session first and checks the stop request before and after the
// plugin is called, so a stopped run never takes another step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/plugin_table.h"
#include "core/clock.h"

namespace qelvo {

// A search rectangle in client pixels, edges included.
struct Region {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Point {
  int x = 0, y = 0;
};

// Where a search matched; -1, -1 when it did not.
struct FindResult {
  int x = -1, y = -1;
};

// The found tests of the game's steps: most want both coordinates positive, some only a
// non-negative x. A wait for something to show mostly repeats while its search `missed`: both
// coordinates negative, so that a match on the edge (a coordinate of 0) ends the wait too.
inline bool found(const FindResult& r) {
  return r.x > 0 && r.y > 0;
}
inline bool seen(const FindResult& r) {
  return r.x >= 0;
}
inline bool missed(const FindResult& r) {
  return r.x < 0 && r.y < 0;
}

// Told of what a run does through its primitives: the journal's quiet stretches and the watchdog
// listen here. A session without a watch pays one pointer test per call.
class SessionWatch {
 public:
  virtual ~SessionWatch() = default;
  // A click or a key went out.
  virtual void Input() = 0;
  // A search is about to look at the screen: its verb, region and words (or templates, colours).
  virtual void Search(std::string_view verb, Region r, std::string_view words) = 0;
  // A wait begins. May throw to end the waiting routine.
  virtual void Wait() = 0;
  // The task-list loop caught a hand-back.
  virtual void HandedBack() = 0;
};

// One run's view of its plugin: the table slot, the clock it waits on and its stop request.
class Session {
 public:
  Session(PluginTable& table, int window, Clock& clock, const StopToken& stop)
      : table_(table), window_(window), clock_(clock), stop_(stop) {}
  virtual ~Session() = default;

  SessionWatch* watch() const { return watch_; }
  void set_watch(SessionWatch* watch) { watch_ = watch; }
  // Searches made while this is above zero are not told to the watch (see SearchesAside).
  int searches_aside = 0;

  int window() const { return window_; }
  Clock& clock() { return clock_; }
  const StopToken& stop() const { return stop_; }
  PluginTable& table() { return table_; }

  // The plugin of this run, after checking the stop request. A released slot means the run was
  // stopped. An index outside the table throws std::out_of_range. The session holds the object
  // it took and asks the table again only after a slot was emptied, so a call costs no lock.
  Plugin& plugin();
  // The plugin of this run without the stop check; null when the slot is empty or out of range.
  Plugin* plugin_if_any();

 private:
  PluginTable& table_;
  int window_;
  Clock& clock_;
  const StopToken& stop_;
  SessionWatch* watch_ = nullptr;
  std::shared_ptr<Plugin> held_;  // the slot's object when the table's release count was held_at_
  uint64_t held_at_ = 0;
};

// The screen looks of a guard that runs between every step (the pop-up pass) are not what a
// stalled routine waits for: while one of these lives, its session's searches are not noted.
class SearchesAside {
 public:
  explicit SearchesAside(Session& s) : s_(s) { ++s_.searches_aside; }
  ~SearchesAside() { --s_.searches_aside; }
  SearchesAside(const SearchesAside&) = delete;
  SearchesAside& operator=(const SearchesAside&) = delete;

 private:
  Session& s_;
};

FindResult FindPic(Session& s, Region r, std::string_view pictures, std::string_view delta_color,
                   float similarity = 1.0f);
FindResult FindStrFast(Session& s, Region r, std::string_view text, std::string_view color,
                       float similarity = 1.0f);
FindResult FindColor(Session& s, Region r, std::string_view color, float similarity = 1.0f);
std::string Ocr(Session& s, Region r, std::string_view color, float similarity = 1.0f);

void MoveTo(Session& s, int x, int y);
void MoveR(Session& s, int dx, int dy);
void LeftClick(Session& s);
void LeftDown(Session& s);
void LeftUp(Session& s);
void KeyPress(Session& s, int vk);
void KeyDown(Session& s, int vk);
void KeyUp(Session& s, int vk);

int BindWindow(Session& s, int64_t hwnd, std::string_view display, std::string_view mouse,
               std::string_view keyboard, int mode);
void UnBindWindow(Session& s);
void SetShowErrorMsg(Session& s, int show);
void SetPath(Session& s, std::string_view directory);
void SetDict(Session& s, int index, std::string_view file);
std::string EnumWindow(Session& s, int64_t parent, std::string_view title,
                       std::string_view class_name, int filter);

// Told of every search before it is made: the verb (HasText for HasText), the region, the
// templates or words ("" for FindColor and Ocr), the colour or delta colour and the similarity.
// None by default; the tests hold every search against the list of resources the script needs.
using SearchHook = void (*)(std::string_view verb, Region r, std::string_view what,
                            std::string_view color, float similarity);
void SetSearchHook(SearchHook hook);

// Waits `ms` on the run's clock; a stop ends the wait at once.
void Delay(Session& s, int64_t ms);
// One left click that lands on (x+1, y+1): the pointer is moved, nudged one pixel, clicked and
// parked at (0, 0), with waits of 20, 50, 50, 10 and 100 ms.
void ClickAt(Session& s, int x, int y);
inline void ClickAt(Session& s, Point p) {
  ClickAt(s, p.x, p.y);
}
// 1 when the text is found with x > 0, -1 otherwise (y is not looked at).
int HasText(Session& s, Region r, std::string_view text, std::string_view color,
            float similarity = 1.0f);

}  // namespace qelvo
