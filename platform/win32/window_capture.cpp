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

// The numbers of bands of rows a BitBlt way is timed with at the bind.
constexpr int kBandCounts[] = {1, 2, 3, 4, 6, 8, 12, 16};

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
  ReleaseScreenDc();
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

bool WindowCapture::Locate(HWND hwnd, bool on_screen, Client& client) {
  // Each call about another process's window is a trip to the window server: the size always
  // (it fails when the window is gone), the place on the screen only where the way needs it.
  RECT area{};
  if (!hwnd || !GetClientRect(hwnd, &area)) return false;
  client.width = std::min<int>(area.right - area.left, vision::kMaxSide);
  client.height = std::min<int>(area.bottom - area.top, vision::kMaxSide);
  client.origin = {0, 0};
  if (on_screen && !ClientToScreen(hwnd, &client.origin)) return false;
  return client.width > 0 && client.height > 0;
}

HDC WindowCapture::ScreenDc() {
  const DWORD thread = GetCurrentThreadId();
  if (screen_dc_ && screen_dc_thread_ != thread) ReleaseScreenDc();
  if (!screen_dc_) {
    // All the monitors, as GetDC(nullptr) gives, but private to this thread and kept.
    screen_dc_ = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    screen_dc_thread_ = thread;
  }
  return screen_dc_;
}

void WindowCapture::ReleaseScreenDc() {
  if (screen_dc_) DeleteDC(screen_dc_);
  screen_dc_ = nullptr;
  screen_dc_thread_ = 0;
}

bool WindowCapture::Take(CaptureWay way, HWND hwnd, const Client& client, int x, int y, int w,
                         int h, Surface& s, bool need_drawing, int bands) {
  bool ok = false;
  // A BitBlt way copies the rows band by band: a system that copies a large image slowly
  // (Wine maps fresh memory for each) copies a few smaller ones fast.
  const auto blit = [&](HDC from, int from_x, int from_y) {
    bands = std::clamp(bands, 1, std::max(h, 1));
    for (int k = 0; k < bands; ++k) {
      const int top = h * k / bands, bottom = h * (k + 1) / bands;
      if (!BitBlt(s.dc, 0, top, w, bottom - top, from, from_x, from_y + top, SRCCOPY)) return false;
    }
    return true;
  };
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
        ok = blit(dc, x, y);
        ReleaseDC(hwnd, dc);
      }
      break;
    case CaptureWay::kScreen:
      if (HDC screen = ScreenDc()) ok = blit(screen, client.origin.x + x, client.origin.y + y);
      break;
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
  bands_ = 1;
  chose_at_ = Steady::now();
  Client client;
  if (!Locate(hwnd, true, client) || !whole_.Prepare(client.width, client.height)) return;
  const int width = client.width, height = client.height;
  const bool screen_only = DrawnElsewhereUnderWine(hwnd);
  std::chrono::microseconds best{0};
  for (CaptureWay way : kWays) {
    if (screen_only && way != CaptureWay::kScreen) continue;
    // A first capture that shows something, then three timed, for each number of bands the
    // way can take.
    if (!Take(way, hwnd, client, 0, 0, width, height, whole_, true)) continue;
    const bool banded = way == CaptureWay::kWindowDc || way == CaptureWay::kScreen;
    for (int bands : kBandCounts) {
      if (bands > 1 && (!banded || bands > height)) break;
      if (bands > 1 && !Take(way, hwnd, client, 0, 0, width, height, whole_, true, bands)) break;
      bool ok = true;
      const auto start = Steady::now();
      for (int i = 0; i < 3 && ok; ++i)
        ok = Take(way, hwnd, client, 0, 0, width, height, whole_, true, bands);
      if (!ok) break;
      const auto each =
          std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - start) / 3;
      if (chosen_ == CaptureWay::kNone || each < best) {
        chosen_ = way;
        bands_ = bands;
        best = each;
      }
    }
  }
  chosen_time_ = best;
  if (chosen_ != CaptureWay::kNone && notice_) {
    char line[192];
    const int n =
        std::snprintf(line, sizeof line, "截图方式：%s，每帧 %.2f 毫秒", CaptureWayName(chosen_),
                      static_cast<double>(best.count()) / 1000.0);
    if (bands_ > 1 && n > 0 && static_cast<size_t>(n) < sizeof line)
      std::snprintf(line + n, sizeof line - n, "（分 %d 条）", bands_);
    notice_(line);
  }
}

bool WindowCapture::Capture(vision::Frame& frame) {
  last_way_ = CaptureWay::kNone;
  const HWND hwnd = bound_->hwnd.load();
  if (chosen_ == CaptureWay::kNone && hwnd && Steady::now() - chose_at_ >= kChooseAgainEvery)
    Choose(hwnd);
  // The screen's place too when the chosen way may fail over to the screen.
  Client client;
  if (!Locate(hwnd, chosen_ == CaptureWay::kScreen || chosen_ == CaptureWay::kNone, client))
    return false;
  const int width = client.width, height = client.height;
  if (!whole_.Prepare(width, height)) return false;

  // The chosen way first; when it fails or gives one flat colour, the others in order, the
  // first that shows something; else the first that gives a frame at all (a window that is
  // one flat colour just now).
  if (chosen_ != CaptureWay::kNone &&
      Take(chosen_, hwnd, client, 0, 0, width, height, whole_, true, bands_)) {
    last_way_ = chosen_;
  } else {
    if (chosen_ != CaptureWay::kScreen && chosen_ != CaptureWay::kNone &&
        !ClientToScreen(hwnd, &client.origin))
      return false;
    const bool screen_only = DrawnElsewhereUnderWine(hwnd);
    for (bool need_drawing : {true, false}) {
      for (CaptureWay way : kWays) {
        if ((need_drawing && way == chosen_) || (screen_only && way != CaptureWay::kScreen))
          continue;
        if (Take(way, hwnd, client, 0, 0, width, height, whole_, need_drawing)) {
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
  Client client;
  if (!Locate(hwnd, chosen_ == CaptureWay::kScreen, client)) return false;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, client.width - 1);
  y2 = std::min(y2, client.height - 1);
  if (x1 > x2 || y1 > y2 || !part_.Prepare(client.width, client.height)) return false;
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  // A part larger than one band of the whole frame is taken in bands of at most that size.
  const int64_t band = std::max<int64_t>(1, int64_t{client.width} * client.height / bands_);
  const int bands = static_cast<int>((int64_t{w} * h + band - 1) / band);
  if (!Take(chosen_, hwnd, client, x1, y1, w, h, part_, false, bands)) return false;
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
