// Our own recognition engine behind the plugin's verbs: the searches read frames from a frame
// source (a window capture, a still screenshot) and the input goes to an input sink (messages
// posted to the bound window, or nowhere). Templates and the dictionary come from Resources.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ports/ports.h"
#include "vision/resources.h"

namespace qelvo::vision {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The window's pixels now; the view stays valid until the next call. False when there is none.
  virtual bool Capture(Frame& frame) = 0;
  // Just the client pixels x1..x2, y1..y2 now (cut to the window), where the way the source
  // captures allows a part alone; the frame's origin places it. The view stays valid until the
  // next call. False when the source takes whole frames only: the caller captures the whole.
  virtual bool CaptureRegion(int x1, int y1, int x2, int y2, Frame& frame) { return false; }
  // 1 when `hwnd` is bound from now on.
  virtual int Bind(int64_t hwnd) { return 1; }
  virtual void Unbind() {}
  virtual std::string EnumWindow(int64_t parent, const std::string& title,
                                 const std::string& class_name, int filter) {
    return {};
  }
};

class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LeftDown() = 0;
  virtual void LeftUp() = 0;
  virtual void KeyDown(int vk) = 0;
  virtual void KeyUp(int vk) = 0;
};

// Told of every search: its verb, region, what, colour, similarity and the result text.
struct SearchNote {
  std::string verb;
  int x1, y1, x2, y2;
  std::string what, color;
  float similarity;
  std::string result;
};

class VisionPlugin : public Plugin {
 public:
  // `input` may be null: input switched off.
  VisionPlugin(std::shared_ptr<FrameSource> frames, std::shared_ptr<InputSink> input,
               Resources::Notice notice = {});

  Resources& resources() { return resources_; }
  std::function<void(const SearchNote&)> on_search;

  // One frame serves every search until input is sent, a wait begins, the plugin is bound
  // again or the frame is older than this (real time).
  void set_frame_limit(std::chrono::milliseconds limit) { frame_limit_ = limit; }
  // The cost since the last TakeCost; safe from any thread.
  EngineCost cost() const;
  bool TakeCost(EngineCost& since_last) override;
  void WaitBegins() override { DropFrame(); }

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
  // The bound window as it is now, as a PNG file: the frame a stuck run looked at last.
  bool SaveFrame(const std::string& png_path) override;

 private:
  // Tells on_search (which must be set) of a search.
  void Note(const char* verb, int x1, int y1, int x2, int y2, const std::string& what,
            const std::string& color, float similarity, std::string result);

  // The frame for a search whose matches have their corner in x1..x2, y1..y2 and reach
  // `reach_w` x `reach_h` pixels from it. Counts the capture.
  bool FrameFor(int x1, int y1, int x2, int y2, int reach_w, int reach_h, Frame& frame);
  // The frame held is no longer what the window shows.
  void DropFrame();
  // Counts one search, which searched a frame from `searching` on (none: it had nothing to
  // look for, or no frame).
  void CountSearch(std::chrono::steady_clock::time_point searching);

  std::shared_ptr<FrameSource> frames_;
  std::chrono::milliseconds frame_limit_{100};
  bool held_ = false;          // frame_ is a whole frame still fit to search
  bool region_taken_ = false;  // since the last drop: the next capture takes the whole frame
  std::chrono::steady_clock::time_point held_at_;
  Frame frame_;
  std::chrono::steady_clock::time_point search_start_;
  mutable std::mutex cost_mu_;
  EngineCost cost_;
  std::shared_ptr<InputSink> input_;
  Resources resources_;
  int px_ = 0, py_ = 0;  // the pointer
  // Kept from one search to the next, so a search allocates nothing.
  std::vector<const Template*> pics_;
  std::vector<const Glyph*> glyphs_;
  ColorSpec color_;
};

// The version text of our engine.
inline constexpr const char* kVisionVersion = "qelvo-vision 1";

}  // namespace qelvo::vision
