// A picture shown by a window of this process: a borderless top-level window with one child
// that paints it, as the game's own window is a child of the program's browser. Every capture
// way reaches such a window, under Wine too.
#pragma once

#include <windows.h>

#include <chrono>

#include "vision/frame.h"

namespace qelvo::test {

class LocalWindow {
 public:
  // Shown at the screen point `left`, `top`, the picture's size; drawn before this returns.
  LocalWindow(const vision::Image& image, int left, int top) : image_(image) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &LocalWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QelvoLocalHost";
    RegisterClassW(&wc);
    wc.lpszClassName = L"QelvoLocalPicture";
    RegisterClassW(&wc);
    host_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"QelvoLocalHost", L"", WS_POPUP | WS_VISIBLE, left,
                            top, image.width, image.height, nullptr, nullptr, wc.hInstance, this);
    child_ = CreateWindowExW(0, L"QelvoLocalPicture", L"", WS_CHILD | WS_VISIBLE, 0, 0, image.width,
                             image.height, host_, nullptr, wc.hInstance, this);
    UpdateWindow(host_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (MSG m; std::chrono::steady_clock::now() < until;) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(10);
    }
  }
  ~LocalWindow() {
    if (host_) DestroyWindow(host_);
  }
  LocalWindow(const LocalWindow&) = delete;
  LocalWindow& operator=(const LocalWindow&) = delete;

  // The window that shows the picture.
  HWND picture() const { return child_; }

 private:
  void Draw(HDC dc) const {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image_.width;
    info.bmiHeader.biHeight = -image_.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, image_.width, image_.height, 0, 0, 0, image_.height,
                      image_.pixels.data(), &info, DIB_RGB_COLORS);
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtrW(
          hwnd, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    const auto* self = reinterpret_cast<const LocalWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_PAINT && self) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      self->Draw(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // PrintWindow asks the window to draw into its DC.
    if (msg == WM_PRINTCLIENT && self) {
      self->Draw(reinterpret_cast<HDC>(wp));
      return 0;
    }
    if (msg == WM_ERASEBKGND) return 1;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  const vision::Image& image_;
  HWND host_ = nullptr, child_ = nullptr;
};

}  // namespace qelvo::test
