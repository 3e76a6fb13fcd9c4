#include "window_capture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "wide.h"
#include "window_list.h"

namespace qelvo {
namespace {

// What the DIB holds before PrintWindow: a window that drew nothing leaves every pixel so. (GDI
// writes 0 into the fourth byte, so no drawing leaves this word.)
constexpr uint32_t kUntouched = 0x5A0B1C2Du;

// PrintWindow's flag for the window's whole content, DirectX and composed drawing included
// (Windows 8.1 on; an older system ignores it or fails the call, and the frame tells which).
#ifndef PW_RENDERFULLCONTENT
#define PW_RENDERFULLCONTENT 0x00000002
#endif

// The ways in the order tried when the chosen one fails.
constexpr CaptureWay kWays[] = {CaptureWay::kPrintWindowFull, CaptureWay::kPrintWindow,
                                CaptureWay::kWindowDc, CaptureWay::kScreen};

// A bind whose window showed one flat colour everywhere (still loading) chooses again at a
// capture, at most this often.
constexpr auto kChooseAgainEvery = std::chrono::seconds(1);

using Steady = std::chrono::steady_clock;

// Every pixel of the w x h area (rows `stride` apart) the same colour, the alpha byte aside.
bool Flat(const uint32_t* bits, int w, int h, int stride) {
  const uint32_t first = bits[0] & 0x00FFFFFFu;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = bits + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0x00FFFFFFu) != first) return false;
  }
  return true;
}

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

const char* CaptureWayName(CaptureWay way) {
  switch (way) {
    case CaptureWay::kPrintWindowFull:
      return "PrintWindow(PW_RENDERFULLCONTENT)";
    case CaptureWay::kPrintWindow:
      return "PrintWindow";
    case CaptureWay::kWindowDc:
      return "window-dc";
    case CaptureWay::kScreen:
      return "screen";
    case CaptureWay::kNone:
      break;
  }
  return "none";
}

WindowCapture::~WindowCapture() {
  whole_.Release();
  part_.Release();
}

void WindowCapture::Surface::Release() {
  if (dc) {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  if (dib) DeleteObject(dib);
  dc = nullptr;
  dib = nullptr;
  old = nullptr;
  bits = nullptr;
  width = height = 0;
}

bool WindowCapture::Surface::Prepare(int w, int h) {
  if (dib && w == width && h == height) return true;
  Release();
  dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // negative: rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (!dib || !memory) {
    Release();
    return false;
  }
  old = SelectObject(dc, dib);
  bits = static_cast<uint32_t*>(memory);
  width = w;
  height = h;
  return true;
}

bool WindowCapture::Take(CaptureWay way, HWND hwnd, int x, int y, int w, int h, Surface& s,
                         bool need_drawing) {
  bool ok = false;
  switch (way) {
    case CaptureWay::kPrintWindowFull:
    case CaptureWay::kPrintWindow: {
      // The window draws all of itself: whole frames only. A window that drew nothing leaves
      // every pixel untouched, one flat colour.
      if (x != 0 || y != 0 || w != s.width || h != s.height) return false;
      std::fill(s.bits, s.bits + static_cast<size_t>(w) * h, kUntouched);
      const UINT flags =
          PW_CLIENTONLY | (way == CaptureWay::kPrintWindowFull ? PW_RENDERFULLCONTENT : 0);
      ok = PrintWindow(hwnd, s.dc, flags) != 0;
      break;
    }
    case CaptureWay::kWindowDc:
      if (HDC dc = GetDC(hwnd)) {
        ok = BitBlt(s.dc, 0, 0, w, h, dc, x, y, SRCCOPY) != 0;
        ReleaseDC(hwnd, dc);
      }
      break;
    case CaptureWay::kScreen: {
      POINT origin{0, 0};
      if (ClientToScreen(hwnd, &origin)) {
        if (HDC screen = GetDC(nullptr)) {
          ok = BitBlt(s.dc, 0, 0, w, h, screen, origin.x + x, origin.y + y, SRCCOPY) != 0;
          ReleaseDC(nullptr, screen);
        }
      }
      break;
    }
    case CaptureWay::kNone:
      break;
  }
  // GDI may batch its drawing: flushed before the DIB's memory is read.
  GdiFlush();
  if (!ok) return false;
  if (need_drawing || way == CaptureWay::kPrintWindowFull || way == CaptureWay::kPrintWindow) {
    // PrintWindow of a window that drew nothing leaves every pixel untouched.
    if (Flat(s.bits, w, h, s.width) && (need_drawing || s.bits[0] == kUntouched)) return false;
  }
  // GDI leaves the fourth byte 0; the engine's pixels are opaque.
  for (int row = 0; row < h; ++row) {
    uint32_t* p = s.bits + static_cast<ptrdiff_t>(row) * s.width;
    for (int i = 0; i < w; ++i) p[i] |= 0xFF000000u;
  }
  return true;
}

void WindowCapture::Choose(HWND hwnd) {
  chosen_ = CaptureWay::kNone;
  chose_at_ = Steady::now();
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return;
  const int width = std::min<int>(client.right - client.left, vision::kMaxSide);
  const int height = std::min<int>(client.bottom - client.top, vision::kMaxSide);
  if (width <= 0 || height <= 0 || !whole_.Prepare(width, height)) return;
  const bool screen_only = DrawnElsewhereUnderWine(hwnd);
  std::chrono::microseconds best{0};
  for (CaptureWay way : kWays) {
    if (screen_only && way != CaptureWay::kScreen) continue;
    // A first capture that shows something, then three timed.
    if (!Take(way, hwnd, 0, 0, width, height, whole_, true)) continue;
    bool ok = true;
    const auto start = Steady::now();
    for (int i = 0; i < 3 && ok; ++i) ok = Take(way, hwnd, 0, 0, width, height, whole_, true);
    if (!ok) continue;
    const auto each =
        std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start) / 3;
    if (chosen_ == CaptureWay::kNone || each < best) {
      chosen_ = way;
      best = each;
    }
  }
  chosen_time_ = best;
  if (chosen_ != CaptureWay::kNone && notice_) {
    char line[160];
    std::snprintf(line, sizeof line, "截图方式：%s，每帧 %.2f 毫秒", CaptureWayName(chosen_),
                  static_cast<double>(best.count()) / 1000.0);
    notice_(line);
  }
}

bool WindowCapture::Capture(vision::Frame& frame) {
  last_way_ = CaptureWay::kNone;
  const HWND hwnd = bound_->hwnd.load();
  if (!hwnd || !IsWindow(hwnd)) return false;
  if (chosen_ == CaptureWay::kNone && Steady::now() - chose_at_ >= kChooseAgainEvery) Choose(hwnd);
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return false;
  const int width = std::min<int>(client.right - client.left, vision::kMaxSide);
  const int height = std::min<int>(client.bottom - client.top, vision::kMaxSide);
  if (width <= 0 || height <= 0 || !whole_.Prepare(width, height)) return false;

  // The chosen way first; when it fails or gives one flat colour, the others in order, the
  // first that shows something; else the first that gives a frame at all (a window that is
  // one flat colour just now).
  if (chosen_ != CaptureWay::kNone && Take(chosen_, hwnd, 0, 0, width, height, whole_, true)) {
    last_way_ = chosen_;
  } else {
    const bool screen_only = DrawnElsewhereUnderWine(hwnd);
    for (bool need_drawing : {true, false}) {
      for (CaptureWay way : kWays) {
        if ((need_drawing && way == chosen_) || (screen_only && way != CaptureWay::kScreen))
          continue;
        if (Take(way, hwnd, 0, 0, width, height, whole_, need_drawing)) {
          last_way_ = way;
          break;
        }
      }
      if (last_way_ != CaptureWay::kNone) break;
    }
  }
  if (last_way_ == CaptureWay::kNone) return false;
  frame = {whole_.bits, width, height, whole_.width, 0, 0};
  return true;
}

bool WindowCapture::CaptureRegion(int x1, int y1, int x2, int y2, vision::Frame& frame) {
  if (chosen_ != CaptureWay::kWindowDc && chosen_ != CaptureWay::kScreen) return false;
  const HWND hwnd = bound_->hwnd.load();
  if (!hwnd || !IsWindow(hwnd)) return false;
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return false;
  const int width = std::min<int>(client.right - client.left, vision::kMaxSide);
  const int height = std::min<int>(client.bottom - client.top, vision::kMaxSide);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width - 1);
  y2 = std::min(y2, height - 1);
  if (x1 > x2 || y1 > y2 || !part_.Prepare(width, height)) return false;
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  if (!Take(chosen_, hwnd, x1, y1, w, h, part_, false)) return false;
  last_way_ = chosen_;
  frame = {part_.bits, w, h, part_.width, x1, y1};
  return true;
}

int WindowCapture::Bind(int64_t hwnd) {
  const HWND h = reinterpret_cast<HWND>(static_cast<intptr_t>(hwnd));
  if (!h || !IsWindow(h)) return 0;
  bound_->hwnd.store(h);
  Choose(h);
  return 1;
}

void WindowCapture::Unbind() {
  bound_->hwnd.store(nullptr);
  chosen_ = CaptureWay::kNone;
}

std::string WindowCapture::EnumWindow(int64_t parent, const std::string& title,
                                      const std::string& class_name, int filter) {
  return ListWindows(reinterpret_cast<HWND>(static_cast<intptr_t>(parent)), Utf8ToWide(title),
                     Utf8ToWide(class_name), filter);
}

}  // namespace qelvo
