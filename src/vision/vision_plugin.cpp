/*
 * Joins a frame source, an input sink and the resource store behind one set of window, search and
 * input calls. A search captures a fresh frame, hands it with the parsed colours and the loaded
 * pictures or glyphs to the search functions of the namespace, and reports the outcome through
 * `on_search` when that is set. Without a frame source searches find nothing; without an input
 * sink the input calls still return 1. The pointer position is remembered from the moves asked for
 * here, not read back from the system.
 */
#include "vision/vision_plugin.h"

#include "vision/png_file.h"

namespace qelvo::vision {
namespace {

std::string Point(int x, int y) {
  return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

VisionPlugin::VisionPlugin(std::shared_ptr<FrameSource> frames, std::shared_ptr<InputSink> input,
                           Resources::Notice notice)
    : frames_(std::move(frames)), input_(std::move(input)), resources_(std::move(notice)) {}

// Callers test `on_search` first, which also spares them building the result text when nobody
// listens.
void VisionPlugin::Note(const char* verb, int x1, int y1, int x2, int y2, const std::string& what,
                        const std::string& color, float similarity, std::string result) {
  on_search({verb, x1, y1, x2, y2, what, color, similarity, std::move(result)});
}

int VisionPlugin::BindWindow(int64_t hwnd, const std::string&, const std::string&,
                             const std::string&, int) {
  return frames_ ? frames_->Bind(hwnd) : 0;
}

int VisionPlugin::UnBindWindow() {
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
  // Unreadable pictures enter the list as null, and the search skips them, so one bad name does
  // not spoil the others.
  ForEachEntry(pictures, [&](std::string_view name) { pics_.push_back(resources_.Pic(name)); });
  Frame f;
  if (frames_ && frames_->Capture(f)) {
    // The qualifier is needed: inside the class, the plain name would mean this method.
    if (auto s = vision::FindPic(f, {x1, y1, x2, y2}, pics_, ParseDelta(delta_color), similarity)) {
      x = s->x;
      y = s->y;
    }
  }
  if (on_search) Note("FindPic", x1, y1, x2, y2, pictures, delta_color, similarity, Point(x, y));
  // A hit gives 0 whichever picture of the list matched, and a miss -1; FindColor answers 1 and 0
  // instead.
  return x >= 0 || y >= 0 ? 0 : -1;
}

int VisionPlugin::FindStrFast(int x1, int y1, int x2, int y2, const std::string& text,
                              const std::string& color, float similarity, int& x, int& y) {
  x = y = -1;
  resources_.GlyphsOf(text, glyphs_);
  Frame f;
  // The glyphs are tested first, so a text with no known word costs no capture.
  if (!glyphs_.empty() && frames_ && frames_->Capture(f)) {
    ParseColorSpec(color, color_);
    if (auto s = vision::FindStr(f, {x1, y1, x2, y2}, glyphs_, color_, similarity)) {
      x = s->x;
      y = s->y;
    }
  }
  if (on_search) Note("FindStrFast", x1, y1, x2, y2, text, color, similarity, Point(x, y));
  return x >= 0 || y >= 0 ? 0 : -1;
}

int VisionPlugin::FindColor(int x1, int y1, int x2, int y2, const std::string& color,
                            float similarity, int, int& x, int& y) {
  x = y = -1;
  Frame f;
  if (frames_ && frames_->Capture(f)) {
    ParseColorSpec(color, color_);
    if (auto s = vision::FindColor(f, {x1, y1, x2, y2}, color_)) {
      x = s->x;
      y = s->y;
    }
  }
  if (on_search) Note("FindColor", x1, y1, x2, y2, "", color, similarity, Point(x, y));
  return x >= 0 || y >= 0 ? 1 : 0;
}

std::string VisionPlugin::Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                              float similarity) {
  std::string text;
  Frame f;
  // This first call loads the dictionary if needed; the one in the arguments returns the same kept
  // vector, into which the hits point while their text is built.
  if (!resources_.Dictionary().empty() && frames_ && frames_->Capture(f))
    text = OcrText(vision::Ocr(f, {x1, y1, x2, y2}, resources_.Dictionary(), ParseColorSpec(color),
                               similarity));
  if (on_search) Note("Ocr", x1, y1, x2, y2, "", color, similarity, "\"" + text + "\"");
  return text;
}

int VisionPlugin::MoveTo(int x, int y) {
  // Recorded even without an input sink, so relative moves keep adding up.
  px_ = x;
  py_ = y;
  if (input_) input_->MoveTo(x, y);
  return 1;
}

int VisionPlugin::MoveR(int dx, int dy) {
  // After MoveTo(100, 50), MoveR(-10, 5) goes to 90,55. A pointer moved by other means in between
  // is not taken into account.
  return MoveTo(px_ + dx, py_ + dy);
}

int VisionPlugin::LeftClick() {
  if (input_) {
    // Down and up follow each other with no pause here; a held button needs LeftDown and LeftUp
    // called separately.
    input_->LeftDown();
    input_->LeftUp();
  }
  return 1;
}

int VisionPlugin::LeftDown() {
  if (input_) input_->LeftDown();
  return 1;
}

int VisionPlugin::LeftUp() {
  if (input_) input_->LeftUp();
  return 1;
}

int VisionPlugin::KeyPress(int vk) {
  if (input_) {
    input_->KeyDown(vk);
    input_->KeyUp(vk);
  }
  return 1;
}

int VisionPlugin::KeyDown(int vk) {
  if (input_) input_->KeyDown(vk);
  return 1;
}

int VisionPlugin::KeyUp(int vk) {
  if (input_) input_->KeyUp(vk);
  return 1;
}

std::string VisionPlugin::EnumWindow(int64_t parent, const std::string& title,
                                     const std::string& class_name, int filter) {
  return frames_ ? frames_->EnumWindow(parent, title, class_name, filter) : std::string();
}

bool VisionPlugin::SaveFrame(const std::string& png_path) {
  Frame f;
  // The order matters: the frame is written only after a successful capture. False does not tell
  // which step failed.
  return frames_ && frames_->Capture(f) && vision::WritePng(f, png_path);
}

std::string VisionPlugin::Ver() {
  return kVisionVersion;
}

}  // namespace qelvo::vision
