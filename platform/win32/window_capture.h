// Our engine's eyes on Windows: the client area of the bound window, taken as 32-bit pixels.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vision/vision_plugin.h"

namespace qelvo {

// The window a run is bound to, shared by its capture and its input.
struct BoundWindow {
  std::atomic<HWND> hwnd{nullptr};
};

// How a frame is taken.
enum class CaptureWay {
  kNone,
  kPrintWindowFull,  // PrintWindow, client area, with PW_RENDERFULLCONTENT (DirectX drawing too)
  kPrintWindow,      // PrintWindow, client area
  kWindowDc,         // BitBlt of the window's own client DC
  kScreen,           // BitBlt of the screen where the client area lies: what the player sees
};
// "PrintWindow(PW_RENDERFULLCONTENT)", "PrintWindow", "window-dc", "screen", "none".
const char* CaptureWayName(CaptureWay way);

class WindowCapture : public vision::FrameSource {
 public:
  // `notice` gets the one line that says which way a bind chose.
  explicit WindowCapture(std::shared_ptr<BoundWindow> bound,
                         std::function<void(std::string_view)> notice = {})
      : bound_(std::move(bound)), notice_(std::move(notice)) {}
  ~WindowCapture() override;
  WindowCapture(const WindowCapture&) = delete;
  WindowCapture& operator=(const WindowCapture&) = delete;

  // The bound window's client area now, into a 32-bit top-down DIB section, by the way the bind
  // chose; when that fails or gives one flat colour, by the others in the order of CaptureWay.
  bool Capture(vision::Frame& frame) override;
  // A part of the client area alone, where the way chosen copies pixels (the window DC, the
  // screen); PrintWindow makes the window draw all of itself, so it gives whole frames only.
  bool CaptureRegion(int x1, int y1, int x2, int y2, vision::Frame& frame) override;
  // Binds and chooses the way: each way that works for the window and gives a frame that is not
  // one flat colour is timed over three captures; the fastest is kept until the next bind. Under
  // Wine, a child window owned by another process than its top-level window has the screen only:
  // Wine reaches its drawing neither way (see window_capture.cpp).
  int Bind(int64_t hwnd) override;
  void Unbind() override;
  std::string EnumWindow(int64_t parent, const std::string& title, const std::string& class_name,
                         int filter) override;

  CaptureWay chosen_way() const { return chosen_; }
  CaptureWay last_way() const { return last_way_; }
  // The chosen way's time for one whole frame at the bind.
  std::chrono::microseconds chosen_time() const { return chosen_time_; }
  // How many bands of rows the chosen way takes a whole frame in (1 for PrintWindow).
  int chosen_bands() const { return bands_; }
  // Frames by `way` in `bands` bands from now until the next bind, whatever the bind chose: the
  // ways compared side by side.
  void Prefer(CaptureWay way, int bands) {
    chosen_ = way;
    bands_ = bands < 1 ? 1 : bands;
  }

 private:
  // A memory DC with a 32-bit top-down DIB section selected.
  struct Surface {
    HDC dc = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    int width = 0, height = 0;
    bool Prepare(int w, int h);
    void Release();
  };

  // Where the bound window's client area is now: its size (cut to the engine's largest side)
  // and, with `on_screen`, its top-left corner on the screen. False when the window is gone or
  // has no area.
  struct Client {
    int width = 0, height = 0;
    POINT origin{0, 0};
  };
  static bool Locate(HWND hwnd, bool on_screen, Client& client);
  // The client rectangle x, y, w, h into `s` at 0, 0 by `way`, the BitBlt ways in `bands` bands
  // of rows; false when it failed or (with `need_drawing`) gave one flat colour.
  bool Take(CaptureWay way, HWND hwnd, const Client& client, int x, int y, int w, int h, Surface& s,
            bool need_drawing, int bands = 1);
  // The screen's DC, made on the capturing thread (a display DC belongs to the thread that made
  // it and dies with it) and kept while that thread captures; another thread makes its own.
  HDC ScreenDc();
  void ReleaseScreenDc();
  void Choose(HWND hwnd);

  std::shared_ptr<BoundWindow> bound_;
  std::function<void(std::string_view)> notice_;
  Surface whole_, part_;
  CaptureWay chosen_ = CaptureWay::kNone;
  std::chrono::microseconds chosen_time_{0};
  std::chrono::steady_clock::time_point chose_at_;
  CaptureWay last_way_ = CaptureWay::kNone;
  int bands_ = 1;
  HDC screen_dc_ = nullptr;
  DWORD screen_dc_thread_ = 0;
};

}  // namespace qelvo
