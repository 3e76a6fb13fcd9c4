/*
 * Carries each step of a script to the run's plugin. The verbs go through Call, which takes the
 * object from Session::plugin and checks the stop request on both sides; a stop leaves as an
 * exception, so callers need no test of their own. Searches are told to the watch and the hook
 * before the plugin looks, clicks and presses to the watch after they went out. The session keeps
 * its object until the table's release count moves.
 */
#include "automation/primitives.h"

#include <atomic>
#include <stdexcept>

namespace qelvo {

Plugin& Session::plugin() {
  stop_.ThrowIfStopped();
  const uint64_t releases = table_.releases();
  // Any slot's release moves the count, so another run's end costs this session one more lookup.
  // If the count is read as 3 and a release makes it 4 after Get, held_at_ stays 3 and the next
  // call looks again.
  if (!held_ || releases != held_at_) {
    // The count before the look: a release after it is seen at the next call.
    held_.reset();
    std::shared_ptr<Plugin> p = table_.Get(window_);
    if (!p) throw StopSignal{};
    held_ = std::move(p);
    held_at_ = releases;
  }
  return *held_;
}

Plugin* Session::plugin_if_any() {
  const uint64_t releases = table_.releases();
  if (held_ && releases == held_at_) return held_.get();
  // Dropped before the lookup, so that an index outside the table leaves null and not the old
  // object.
  held_.reset();
  try {
    held_ = table_.Get(window_);
  } catch (const std::out_of_range&) {
    // No slot of that number: no object.
  }
  held_at_ = releases;
  return held_.get();
}

namespace {

// Calls one plugin verb; the stop request is checked before and after.
template <typename F>
auto Call(Session& s, F&& f) {
  // The reference stays good during the call even if the slot is released meanwhile, because held_
  // shares ownership of the object.
  Plugin& p = s.plugin();
  if constexpr (std::is_void_v<decltype(f(p))>) {
    f(p);
    s.stop().ThrowIfStopped();
  } else {
    auto result = f(p);
    // A stop that came during the call discards the result, so the script never acts on it.
    s.stop().ThrowIfStopped();
    return result;
  }
}

std::string Str(std::string_view v) {
  return std::string(v);
}

void NoteSearch(Session& s, std::string_view verb, Region r, std::string_view words) {
  if (SessionWatch* w = s.watch(); w && s.searches_aside == 0) w->Search(verb, r, words);
}

std::atomic<SearchHook> search_hook{nullptr};

void Hook(std::string_view verb, Region r, std::string_view what, std::string_view color,
          float similarity) {
  // Loaded once into a local, so the pointer tested is the one called even if SetSearchHook runs
  // in between.
  if (SearchHook hook = search_hook.load(std::memory_order_relaxed))
    hook(verb, r, what, color, similarity);
}

void NoteInput(Session& s) {
  if (SessionWatch* w = s.watch()) w->Input();
}

}  // namespace

void SetSearchHook(SearchHook hook) {
  search_hook.store(hook);
}

FindResult FindPic(Session& s, Region r, std::string_view pictures, std::string_view delta_color,
                   float similarity) {
  // Noted before the call, so a search that is cut short by a stop is still the last one the watch
  // knows of.
  NoteSearch(s, "FindPic", r, pictures);
  Hook("FindPic", r, pictures, delta_color, similarity);
  FindResult f;
  // The verb's return value is dropped; the answer is in f, which starts at -1, -1 and so reads as
  // a miss if the plugin leaves it alone.
  Call(s, [&](Plugin& p) {
    return p.FindPic(r.x1, r.y1, r.x2, r.y2, Str(pictures), Str(delta_color), similarity, 0, f.x,
                     f.y);
  });
  return f;
}

FindResult FindStrFast(Session& s, Region r, std::string_view text, std::string_view color,
                       float similarity) {
  NoteSearch(s, "FindStrFast", r, text);
  Hook("FindStrFast", r, text, color, similarity);
  FindResult f;
  Call(s, [&](Plugin& p) {
    return p.FindStrFast(r.x1, r.y1, r.x2, r.y2, Str(text), Str(color), similarity, f.x, f.y);
  });
  return f;
}

FindResult FindColor(Session& s, Region r, std::string_view color, float similarity) {
  NoteSearch(s, "FindColor", r, color);
  Hook("FindColor", r, {}, color, similarity);
  FindResult f;
  Call(s, [&](Plugin& p) {
    return p.FindColor(r.x1, r.y1, r.x2, r.y2, Str(color), similarity, 0, f.x, f.y);
  });
  return f;
}

std::string Ocr(Session& s, Region r, std::string_view color, float similarity) {
  // A text read has no words to look for, so the watch gets the colour in their place, while the
  // hook gets an empty text and the colour in its own argument.
  NoteSearch(s, "Ocr", r, color);
  Hook("Ocr", r, {}, color, similarity);
  return Call(s, [&](Plugin& p) { return p.Ocr(r.x1, r.y1, r.x2, r.y2, Str(color), similarity); });
}

void MoveTo(Session& s, int x, int y) {
  Call(s, [&](Plugin& p) { return p.MoveTo(x, y); });
}
void MoveR(Session& s, int dx, int dy) {
  Call(s, [&](Plugin& p) { return p.MoveR(dx, dy); });
}
void LeftClick(Session& s) {
  Call(s, [&](Plugin& p) { return p.LeftClick(); });
  // Reached only when Call did not throw, so a click cut off by a stop does not count as progress.
  NoteInput(s);
}
void LeftDown(Session& s) {
  Call(s, [&](Plugin& p) { return p.LeftDown(); });
  NoteInput(s);
}
// Not told to the watch: the press was already counted by LeftDown, and KeyUp follows KeyDown in
// the same way.
void LeftUp(Session& s) {
  Call(s, [&](Plugin& p) { return p.LeftUp(); });
}
void KeyPress(Session& s, int vk) {
  Call(s, [&](Plugin& p) { return p.KeyPress(vk); });
  NoteInput(s);
}
void KeyDown(Session& s, int vk) {
  Call(s, [&](Plugin& p) { return p.KeyDown(vk); });
  NoteInput(s);
}
void KeyUp(Session& s, int vk) {
  Call(s, [&](Plugin& p) { return p.KeyUp(vk); });
}

int BindWindow(Session& s, int64_t hwnd, std::string_view display, std::string_view mouse,
               std::string_view keyboard, int mode) {
  return Call(s, [&](Plugin& p) {
    return p.BindWindow(hwnd, Str(display), Str(mouse), Str(keyboard), mode);
  });
}
void UnBindWindow(Session& s) {
  Call(s, [&](Plugin& p) { return p.UnBindWindow(); });
}
void SetShowErrorMsg(Session& s, int show) {
  Call(s, [&](Plugin& p) { return p.SetShowErrorMsg(show); });
}
void SetPath(Session& s, std::string_view directory) {
  Call(s, [&](Plugin& p) { return p.SetPath(Str(directory)); });
}
void SetDict(Session& s, int index, std::string_view file) {
  Call(s, [&](Plugin& p) { return p.SetDict(index, Str(file)); });
}
std::string EnumWindow(Session& s, int64_t parent, std::string_view title,
                       std::string_view class_name, int filter) {
  return Call(s,
              [&](Plugin& p) { return p.EnumWindow(parent, Str(title), Str(class_name), filter); });
}

void Delay(Session& s, int64_t ms) {
  // Comes before the sleep because the watch may throw here to end the routine, and then no time
  // is spent waiting.
  if (SessionWatch* w = s.watch()) w->Wait();
  // Our engine's frame is no longer what the window shows once the wait is over.
  if (Plugin* p = s.plugin_if_any()) p->WaitBegins();
  s.clock().Sleep(ms, s.stop());
}

// For (100, 200) the click lands on (101, 201), and the waits add up to 230 ms. Each step can
// throw on a stop, so the pointer may be left unparked.
void ClickAt(Session& s, int x, int y) {
  Delay(s, 20);
  MoveTo(s, x, y);
  Delay(s, 50);
  MoveR(s, 1, 1);
  Delay(s, 50);
  LeftClick(s);
  Delay(s, 10);
  MoveTo(s, 0, 0);
  Delay(s, 100);
}

int HasText(Session& s, Region r, std::string_view text, std::string_view color, float similarity) {
  NoteSearch(s, "HasText", r, text);
  Hook("HasText", r, text, color, similarity);
  FindResult f{0, 0};
  // Calls the plugin's verb directly and not FindStrFast above, which would report the same search
  // a second time under another name.
  Call(s, [&](Plugin& p) {
    return p.FindStrFast(r.x1, r.y1, r.x2, r.y2, Str(text), Str(color), similarity, f.x, f.y);
  });
  // A match at x = 0 counts as not found, so the starting 0 gives -1 just as a miss does.
  return f.x > 0 ? 1 : -1;
}

}  // namespace qelvo
