/*
 * Runs the plugin's verbs against a frame source and an input sink. Each search works out how far
 * a match can reach from its corner, gets pixels through FrameFor, runs the matching function on
 * them, then counts and reports the outcome, found or not. Input and binding verbs call DropFrame
 * before they act, so a later search cannot reuse pixels from before the action. The held frame
 * and the lists kept between searches are shared without a lock; cost_mu_ guards the cost counters
 * alone.
 */
#include "vision/vision_plugin.h"

#include <algorithm>

#include "vision/png_file.h"

namespace qelvo::vision {
namespace {

using Steady = std::chrono::steady_clock;

// The cast cuts off fractions: 1999 ns counts as 1.
int64_t Us(Steady::duration d) {
  return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

std::string Point(int x, int y) {
  return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

VisionPlugin::VisionPlugin(std::shared_ptr<FrameSource> frames, std::shared_ptr<InputSink> input,
                           Resources::Notice notice)
    : frames_(std::move(frames)), input_(std::move(input)), resources_(std::move(notice)) {}

// Calling an empty std::function throws, so callers test on_search first, which also saves
// building the result text when nobody listens.
void VisionPlugin::Note(const char* verb, int x1, int y1, int x2, int y2, const std::string& what,
                        const std::string& color, float similarity, std::string result) {
  on_search({verb, x1, y1, x2, y2, what, color, similarity, std::move(result)});
}

EngineCost VisionPlugin::cost() const {
  std::lock_guard<std::mutex> lock(cost_mu_);
  return cost_;
}

// Copy and reset share one lock, so a capture or search counted meanwhile lands in this result or
// the next, never in neither.
bool VisionPlugin::TakeCost(EngineCost& since_last) {
  std::lock_guard<std::mutex> lock(cost_mu_);
  since_last = cost_;
  cost_ = EngineCost{};
  return true;
}

// Clearing both flags restarts the capture sequence: the first search may take its region alone,
// the second takes the whole frame, and later ones reuse that until it is too old. Age alone
// leaves region_taken_ set, so an expired frame is replaced by a whole one.
void VisionPlugin::DropFrame() {
  held_ = false;
  region_taken_ = false;
}

bool VisionPlugin::FrameFor(int x1, int y1, int x2, int y2, int reach_w, int reach_h,
                            Frame& frame) {
  search_start_ = Steady::now();
  if (!frames_) return false;
  if (held_ && search_start_ - held_at_ < frame_limit_) {
    frame = frame_;
    return true;
  }
  // The capture below ends the view that frame_ holds, so it must not count as held even if that
  // capture fails.
  held_ = false;
  bool ok = false;
  // The first search after a change looks at its own region alone; a second one in the same
  // pass takes the whole frame for the rest of the pass.
  if (!region_taken_ && x1 <= x2 && y1 <= y2) {
    region_taken_ = true;
    // A match with its corner at x2 = 100 and 20 pixels wide ends at 119, so the capture must
    // reach that far. The sum is 64 bits wide because x2 may be near the int limit; it is cut to
    // kMaxSide before narrowing.
    const int64_t right = int64_t{x2} + std::max(reach_w, 1) - 1;
    const int64_t bottom = int64_t{y2} + std::max(reach_h, 1) - 1;
    ok = frames_->CaptureRegion(std::max(x1, 0), std::max(y1, 0),
                                static_cast<int>(std::min<int64_t>(right, kMaxSide)),
                                static_cast<int>(std::min<int64_t>(bottom, kMaxSide)), frame);
  }
  // Also reached when the source refuses a region. Only a whole frame is held, since a region
  // would lack pixels another search needs.
  if (!ok) {
    ok = frames_->Capture(frame);
    if (ok) {
      held_ = true;
      // The age runs from before the capture, so a slow capture uses up part of the limit.
      held_at_ = search_start_;
      frame_ = frame;
    }
  }
  const Steady::time_point captured = Steady::now();
  std::lock_guard<std::mutex> lock(cost_mu_);
  // Failed captures count too, and a refused region plus the whole capture after it count as one;
  // a reused frame never gets here.
  ++cost_.frames;
  const int64_t us = Us(captured - search_start_);
  cost_.capture_us += us;
  cost_.slowest_capture_us = std::max(cost_.slowest_capture_us, us);
  return ok;
}

void VisionPlugin::CountSearch(Steady::time_point searching) {
  // A default time point means nothing was searched: the search still counts, with 0 us.
  const int64_t us = searching == Steady::time_point{} ? 0 : Us(Steady::now() - searching);
  std::lock_guard<std::mutex> lock(cost_mu_);
  ++cost_.searches;
  cost_.search_us += us;
  cost_.slowest_search_us = std::max(cost_.slowest_search_us, us);
}

int VisionPlugin::BindWindow(int64_t hwnd, const std::string&, const std::string&,
                             const std::string&, int) {
  DropFrame();
  return frames_ ? frames_->Bind(hwnd) : 0;
}

int VisionPlugin::UnBindWindow() {
  DropFrame();
  if (frames_) frames_->Unbind();
  return 1;
}

int VisionPlugin::SetShowErrorMsg(int) {
  return 1;
}

int VisionPlugin::SetPath(const std::string& directory) {
  resources_.SetPath(directory);
  return 1;
}

int VisionPlugin::SetDict(int index, const std::string& file) {
  resources_.SetDict(index, file);
  return 1;
}

int VisionPlugin::FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
                          const std::string& delta_color, float similarity, int, int& x, int& y) {
  x = y = -1;
  pics_.clear();
  ForEachEntry(pictures, [&](std::string_view name) { pics_.push_back(resources_.Pic(name)); });
  int reach_w = 1, reach_h = 1;
  for (const Template* t : pics_) {
    if (!t) continue;
    reach_w = std::max(reach_w, t->width());
    reach_h = std::max(reach_h, t->height());
  }
  Steady::time_point searching{};
  Frame f;
  // Entries may be null; with no usable picture, no capture is spent.
  const bool any = std::any_of(pics_.begin(), pics_.end(), [](const Template* t) { return t; });
  if (any && FrameFor(x1, y1, x2, y2, reach_w, reach_h, f)) {
    // Timing starts after FrameFor, keeping capture time out of the search cost.
    searching = Steady::now();
    if (auto s = vision::FindPic(f, {x1, y1, x2, y2}, pics_, ParseDelta(delta_color), similarity)) {
      x = s->x;
      y = s->y;
    }
  }
  CountSearch(searching);
  if (on_search) Note("FindPic", x1, y1, x2, y2, pictures, delta_color, similarity, Point(x, y));
  // 0 means found and -1 not found; which picture matched is not told.
  return x >= 0 || y >= 0 ? 0 : -1;
}

int VisionPlugin::FindStrFast(int x1, int y1, int x2, int y2, const std::string& text,
                              const std::string& color, float similarity, int& x, int& y) {
  x = y = -1;
  resources_.GlyphsOf(text, glyphs_);
  int reach_w = 1, reach_h = 1;
  for (const Glyph* g : glyphs_) {
    reach_w = std::max(reach_w, g->width);
    reach_h = std::max(reach_h, g->height);
  }
  Steady::time_point searching{};
  Frame f;
  if (!glyphs_.empty() && FrameFor(x1, y1, x2, y2, reach_w, reach_h, f)) {
    searching = Steady::now();
    ParseColorSpec(color, color_);
    if (auto s = vision::FindStr(f, {x1, y1, x2, y2}, glyphs_, color_, similarity)) {
      x = s->x;
      y = s->y;
    }
  }
  CountSearch(searching);
  if (on_search) Note("FindStrFast", x1, y1, x2, y2, text, color, similarity, Point(x, y));
  return x >= 0 || y >= 0 ? 0 : -1;
}

int VisionPlugin::FindColor(int x1, int y1, int x2, int y2, const std::string& color,
                            float similarity, int, int& x, int& y) {
  x = y = -1;
  Steady::time_point searching{};
  Frame f;
  if (FrameFor(x1, y1, x2, y2, 1, 1, f)) {
    searching = Steady::now();
    ParseColorSpec(color, color_);
    if (auto s = vision::FindColor(f, {x1, y1, x2, y2}, color_)) {
      x = s->x;
      y = s->y;
    }
  }
  CountSearch(searching);
  if (on_search) Note("FindColor", x1, y1, x2, y2, "", color, similarity, Point(x, y));
  // Here 1 means found and 0 not, unlike FindPic and FindStrFast.
  return x >= 0 || y >= 0 ? 1 : 0;
}

std::string VisionPlugin::Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                              float similarity) {
  std::string text;
  const std::vector<Glyph>& dictionary = resources_.Dictionary();
  int reach_w = 1, reach_h = 1;
  // Any glyph may be read, so the reach covers the largest width and height in the whole
  // dictionary.
  for (const Glyph& g : dictionary) {
    reach_w = std::max(reach_w, g.width);
    reach_h = std::max(reach_h, g.height);
  }
  Steady::time_point searching{};
  Frame f;
  if (!dictionary.empty() && FrameFor(x1, y1, x2, y2, reach_w, reach_h, f)) {
    searching = Steady::now();
    text = OcrText(vision::Ocr(f, {x1, y1, x2, y2}, dictionary, ParseColorSpec(color), similarity));
  }
  CountSearch(searching);
  if (on_search) Note("Ocr", x1, y1, x2, y2, "", color, similarity, "\"" + text + "\"");
  return text;
}

int VisionPlugin::MoveTo(int x, int y) {
  px_ = x;
  DropFrame();
  py_ = y;
  if (input_) input_->MoveTo(x, y);
  return 1;
}

int VisionPlugin::MoveR(int dx, int dy) {
  // Relative to the last point given to MoveTo, 0,0 at first, not to the real pointer: after
  // MoveTo(100, 50), MoveR(5, -10) goes to 105,40.
  return MoveTo(px_ + dx, py_ + dy);
}

int VisionPlugin::LeftClick() {
  DropFrame();
  if (input_) {
    input_->LeftDown();
    input_->LeftUp();
  }
  return 1;
}

int VisionPlugin::LeftDown() {
  DropFrame();
  if (input_) input_->LeftDown();
  return 1;
}

int VisionPlugin::LeftUp() {
  DropFrame();
  if (input_) input_->LeftUp();
  return 1;
}

int VisionPlugin::KeyPress(int vk) {
  DropFrame();
  if (input_) {
    input_->KeyDown(vk);
    input_->KeyUp(vk);
  }
  return 1;
}

int VisionPlugin::KeyDown(int vk) {
  DropFrame();
  if (input_) input_->KeyDown(vk);
  return 1;
}

int VisionPlugin::KeyUp(int vk) {
  DropFrame();
  if (input_) input_->KeyUp(vk);
  return 1;
}

std::string VisionPlugin::EnumWindow(int64_t parent, const std::string& title,
                                     const std::string& class_name, int filter) {
  return frames_ ? frames_->EnumWindow(parent, title, class_name, filter) : std::string();
}

bool VisionPlugin::SaveFrame(const std::string& png_path) {
  // The frame held when there is one: what the last searches looked at.
  Frame f;
  if (held_ && Steady::now() - held_at_ < frame_limit_) return vision::WritePng(frame_, png_path);
  // Capturing again ends the view in frame_, so the next search must capture for itself.
  held_ = false;
  return frames_ && frames_->Capture(f) && vision::WritePng(f, png_path);
}

std::string VisionPlugin::Ver() {
  return kVisionVersion;
}

}  // namespace qelvo::vision
