#include "window_capture.h"

#include <algorithm>

#include "wide.h"
#include "window_list.h"

namespace qelvo {
namespace {

// What the DIB holds before PrintWindow: a window that drew nothing leaves every pixel so. (GDI
// writes 0 into the fourth byte, so no drawing leaves this word.)
constexpr uint32_t kUntouched = 0x5A0B1C2Du;

// Wine's ntdll says so by an export of its own.
bool UnderWine() {
  static const bool wine = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

// Wine composes the pixels of each top-level window in the process that owns it, and draws
// nothing of a child window that another process owns: such a window's PrintWindow draws nothing
// here and its window DC holds the top-level window's own drawing. What the player sees of it is
// on the screen.
bool DrawnElsewhereUnderWine(HWND hwnd) {
  if (!UnderWine()) return false;
  const HWND top = GetAncestor(hwnd, GA_ROOT);
  DWORD own = 0, top_owner = 0;
  GetWindowThreadProcessId(hwnd, &own);
  GetWindowThreadProcessId(top ? top : hwnd, &top_owner);
  return own != top_owner;
}

}  // namespace

WindowCapture::~WindowCapture() {
  Release();
}

void WindowCapture::Release() {
  if (memory_) {
    SelectObject(memory_, old_);
    DeleteDC(memory_);
  }
  if (dib_) DeleteObject(dib_);
  memory_ = nullptr;
  dib_ = nullptr;
  old_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

bool WindowCapture::Prepare(int width, int height) {
  if (dib_ && width == width_ && height == height_) return true;
  Release();
  memory_ = CreateCompatibleDC(nullptr);
  if (!memory_) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dib_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib_ || !bits) {
    Release();
    return false;
  }
  old_ = SelectObject(memory_, dib_);
  bits_ = static_cast<uint32_t*>(bits);
  width_ = width;
  height_ = height;
  return true;
}

bool WindowCapture::Capture(vision::Frame& frame) {
  last_way_ = CaptureWay::kNone;
  const HWND hwnd = bound_->hwnd.load();
  if (!hwnd || !IsWindow(hwnd)) return false;
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return false;
  const int width = std::min<int>(client.right - client.left, vision::kMaxSide);
  const int height = std::min<int>(client.bottom - client.top, vision::kMaxSide);
  if (width <= 0 || height <= 0 || !Prepare(width, height)) return false;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);

  const bool screen_only = DrawnElsewhereUnderWine(hwnd);
  std::fill(bits_, bits_ + count, kUntouched);
  // GDI may batch its drawing: flushed before the DIB's memory is read.
  if (!screen_only && PrintWindow(hwnd, memory_, PW_CLIENTONLY) && GdiFlush() &&
      std::find_if(bits_, bits_ + count, [](uint32_t p) { return p != kUntouched; }) !=
          bits_ + count) {
    last_way_ = CaptureWay::kPrintWindow;
  }
  if (last_way_ == CaptureWay::kNone && !screen_only) {
    if (HDC dc = GetDC(hwnd)) {
      if (BitBlt(memory_, 0, 0, width, height, dc, 0, 0, SRCCOPY))
        last_way_ = CaptureWay::kWindowDc;
      ReleaseDC(hwnd, dc);
    }
  }
  if (last_way_ == CaptureWay::kNone) {
    POINT origin{0, 0};
    if (ClientToScreen(hwnd, &origin)) {
      if (HDC screen = GetDC(nullptr)) {
        if (BitBlt(memory_, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY))
          last_way_ = CaptureWay::kScreen;
        ReleaseDC(nullptr, screen);
      }
    }
  }
  if (last_way_ == CaptureWay::kNone) return false;
  GdiFlush();
  // GDI leaves the fourth byte 0; the engine's pixels are opaque.
  for (size_t i = 0; i < count; ++i) bits_[i] |= 0xFF000000u;
  frame = {bits_, width, height, width, 0, 0};
  return true;
}

int WindowCapture::Bind(int64_t hwnd) {
  const HWND h = reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd));
  if (!h || !IsWindow(h)) return 0;
  bound_->hwnd.store(h);
  return 1;
}

void WindowCapture::Unbind() {
  bound_->hwnd.store(nullptr);
}

std::string WindowCapture::EnumWindow(int64_t parent, const std::string& title,
                                      const std::string& class_name, int filter) {
  return ListWindows(reinterpret_cast<HWND>(static_cast<intptr_t>(parent)), Utf8ToWide(title),
                     Utf8ToWide(class_name), filter);
}

}  // namespace qelvo
