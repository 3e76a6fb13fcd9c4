// Our engine's eyes on Windows: the client area of the bound window, taken as 32-bit pixels.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "vision/vision_plugin.h"

namespace qelvo {

// The window a run is bound to, shared by its capture and its input.
struct BoundWindow {
  std::atomic<HWND> hwnd{nullptr};
};

// How a frame was taken.
enum class CaptureWay { kNone, kPrintWindow, kWindowDc, kScreen };

class WindowCapture : public vision::FrameSource {
 public:
  explicit WindowCapture(std::shared_ptr<BoundWindow> bound) : bound_(std::move(bound)) {}
  ~WindowCapture() override;
  WindowCapture(const WindowCapture&) = delete;
  WindowCapture& operator=(const WindowCapture&) = delete;

  // The bound window's client area now, into a 32-bit top-down DIB section:
  //  1. PrintWindow with PW_CLIENTONLY: the window draws itself, covered or not;
  //  2. else (it failed, or drew nothing) BitBlt of the window's own client DC;
  //  3. else BitBlt of the screen where the client area lies: what the player sees there.
  // Under Wine, a child window owned by another process than its top-level window goes straight
  // to 3: Wine reaches its drawing neither way (see window_capture.cpp).
  bool Capture(vision::Frame& frame) override;
  int Bind(int64_t hwnd) override;
  void Unbind() override;
  std::string EnumWindow(int64_t parent, const std::string& title, const std::string& class_name,
                         int filter) override;

  CaptureWay last_way() const { return last_way_; }

 private:
  bool Prepare(int width, int height);
  void Release();

  std::shared_ptr<BoundWindow> bound_;
  HDC memory_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
  int width_ = 0, height_ = 0;
  CaptureWay last_way_ = CaptureWay::kNone;
};

}  // namespace qelvo
