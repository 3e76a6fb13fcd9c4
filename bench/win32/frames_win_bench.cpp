// The Windows side of the frame and file-stamp benchmarks, run under Wine beside the test game
// window (the Wine tests start it with QELVO_WINE_BENCH=1):
//
//   qelvo-frames-bench.exe stamps DIR
//     what one look at an ini file costs, by each way the system offers, and whether each sees a
//     rewrite of the same size (in place, and by a file renamed over it) at the very next look;
//   qelvo-frames-bench.exe captures COUNT
//     what one capture costs by its size (the whole frame, regions), by the way the bind chose;
//   qelvo-frames-bench.exe popups RESOURCES PASSES
//     one ClearPopups pass through QelvoPilot.exe's own frame source (the capture way chosen at
//     bind) and engine against the game window, next to the same 48 searches on a frame already
//     in memory; medians of PASSES passes.
// Every figure goes to standard output, one line each.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../quiet_script.h"
#include "core/file_stamp.h"
#include "script/guards/popups.h"
#include "vision/search.h"
#include "vision/vision_plugin.h"
#include "wide.h"
#include "win32/local_window.h"
#include "window_capture.h"
#include "window_list.h"

namespace {

using namespace qelvo;
using Steady = std::chrono::steady_clock;

double Us(Steady::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void WriteWhole(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

// One way of looking at a file: its answer as text, compared between looks.
struct Way {
  const char* name;
  std::function<std::string()> look;
};

int Stamps(const std::wstring& dir) {
  const std::wstring file = dir + L"\\s.ini", tmp = dir + L"\\s.ini.new";
  WriteWhole(file, "[s]\r\nk=0\r\n");
  // Opened for its own way only: under Wine a handle held open makes a rename over the file fail.
  HANDLE held = INVALID_HANDLE_VALUE;
  HANDLE notify = FindFirstChangeNotificationW(
      dir.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
  const std::vector<Way> ways = {
      {"CreateFileW + GetFileInformationByHandle + FileBasicInfo (the stamp before)",
       [&] {
         HANDLE h = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
         BY_HANDLE_FILE_INFORMATION info{};
         FILE_BASIC_INFO basic{};
         GetFileInformationByHandle(h, &info);
         GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
         CloseHandle(h);
         return std::to_string(info.nFileIndexLow) + "/" + std::to_string(info.nFileSizeLow) + "/" +
                std::to_string(info.ftLastWriteTime.dwLowDateTime) + "/" +
                std::to_string(basic.ChangeTime.QuadPart);
       }},
      {"StampFile",
       [&] {
         const FileStamp s = StampFile(std::filesystem::path(file));
         return std::to_string(s.version.id) + "/" + std::to_string(s.version.size) + "/" +
                std::to_string(s.version.modified_ns) + "/" + std::to_string(s.version.changed_ns);
       }},
      {"GetFileAttributesExW",
       [&] {
         WIN32_FILE_ATTRIBUTE_DATA d{};
         GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &d);
         return std::to_string(d.nFileSizeLow) + "/" +
                std::to_string(d.ftLastWriteTime.dwLowDateTime) + "/" +
                std::to_string(d.ftLastWriteTime.dwHighDateTime);
       }},
      {"GetFileInformationByHandleEx(FileBasicInfo) on a held handle",
       [&] {
         FILE_BASIC_INFO b{};
         GetFileInformationByHandleEx(held, FileBasicInfo, &b, sizeof b);
         return std::to_string(b.LastWriteTime.QuadPart) + "/" +
                std::to_string(b.ChangeTime.QuadPart);
       }},
      {"change notification (WaitForSingleObject 0)",
       [&] {
         const bool changed = WaitForSingleObject(notify, 0) == WAIT_OBJECT_0;
         if (changed) FindNextChangeNotification(notify);
         return std::string(changed ? "changed" : "same");
       }},
  };
  constexpr int kLooks = 2000;
  for (const Way& w : ways) {
    const bool holds = std::string(w.name).find("held") != std::string::npos;
    if (holds)
      held = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const auto t0 = Steady::now();
    for (int i = 0; i < kLooks; ++i) w.look();
    const double each = Us(Steady::now() - t0) / kLooks;
    // A rewrite of the same size at once, in place and by rename: seen at the next look?
    int seen_in_place = 0, seen_renamed = 0, moves_failed = 0;
    constexpr int kRewrites = 20;
    for (int i = 0; i < kRewrites; ++i) {
      std::string before = w.look();
      if (std::string(w.name).starts_with("change")) before = "same";
      WriteWhole(file, "[s]\r\nk=" + std::to_string(i % 10) + "\r\n");
      if (w.look() != before) ++seen_in_place;
      before = w.look();
      if (std::string(w.name).starts_with("change")) before = "same";
      WriteWhole(tmp, "[s]\r\nk=" + std::to_string((i + 5) % 10) + "\r\n");
      if (!MoveFileExW(tmp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) ++moves_failed;
      if (w.look() != before) ++seen_renamed;
    }
    std::printf(
        "stamp\t%s\t%.2f us a look\tsame-size rewrite seen at once: in place %d/%d, "
        "renamed over %d/%d (%d renames failed)\n",
        w.name, each, seen_in_place, kRewrites, seen_renamed, kRewrites, moves_failed);
    if (holds) CloseHandle(held);
  }
  FindCloseChangeNotification(notify);
  return 0;
}

class StillFrame : public vision::FrameSource {
 public:
  explicit StillFrame(vision::Image image) : image_(std::move(image)) {}
  bool Capture(vision::Frame& f) override {
    f = image_.View();
    return true;
  }

 private:
  vision::Image image_;
};

double PassMedian(const std::shared_ptr<vision::VisionPlugin>& plugin, int passes, int* searches) {
  VirtualClock clock(0);
  bench::QuietScript run(plugin, clock);
  int n = 0;
  plugin->on_search = [&n](const vision::SearchNote&) { ++n; };
  std::vector<double> us;
  for (int i = 0; i < passes; ++i) {
    plugin->WaitBegins();  // a pass starts after a wait
    const auto t0 = Steady::now();
    ClearPopups(run.s);
    us.push_back(Us(Steady::now() - t0));
  }
  plugin->on_search = nullptr;
  *searches = passes > 0 ? n / passes : 0;
  return Median(us);
}

// Every template and word the pass asks for, made up (none of them on the screen), so each of
// its searches looks at the frame as the game's own would.
void GivePopupResources(vision::VisionPlugin& a, vision::VisionPlugin& b) {
  std::vector<std::string> pics, words;
  a.on_search = [&](const vision::SearchNote& n) {
    if (n.verb == "FindPic")
      for (const std::string& p : vision::SplitList(n.what)) pics.push_back(p);
    if (n.verb == "FindStrFast")
      for (const std::string& w : vision::SplitList(n.what)) words.push_back(w);
  };
  {
    VirtualClock clock(0);
    bench::QuietScript run(std::shared_ptr<Plugin>(&a, [](Plugin*) {}), clock);
    ClearPopups(run.s);
  }
  a.on_search = nullptr;
  std::mt19937 rng(5);
  for (const std::string& p : pics) {
    vision::Image t(30, 16);
    for (uint32_t& px : t.pixels)
      px = vision::Rgb(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                       static_cast<int>(rng() % 256));
    a.resources().PutPic(p, t);
    b.resources().PutPic(p, t);
  }
  std::vector<vision::Glyph> dict;
  for (const std::string& w : words) {
    vision::Glyph g{w, 12, 12, {}};
    for (int i = 0; i < 144; ++i) g.bits.push_back(rng() % 3 == 0);
    dict.push_back(g);
  }
  a.resources().PutDictionary(dict);
  b.resources().PutDictionary(dict);
}

// One window's pass figures, measured against `still` (the same searches on a frame in memory).
void MeasurePass(const char* label, HWND window, const std::wstring& resources,
                 const std::shared_ptr<vision::VisionPlugin>& still, double in_memory, int passes) {
  auto bound = std::make_shared<BoundWindow>();
  std::string way_line;
  auto capture = std::make_shared<WindowCapture>(
      bound, [&way_line](std::string_view line) { way_line = std::string(line); });
  auto engine = std::make_shared<vision::VisionPlugin>(capture, nullptr);
  engine->SetPath(WideToUtf8(resources));
  engine->SetDict(0, "qelvo.txt");
  if (engine->BindWindow(reinterpret_cast<intptr_t>(window), "normal", "windows", "windows", 0) !=
      1) {
    std::printf("popups\t%s: no bind\n", label);
    return;
  }
  std::printf("bind\t%s\t%s\t%s\t%.0f us a frame\n", label, way_line.c_str(),
              CaptureWayName(capture->chosen_way()),
              static_cast<double>(capture->chosen_time().count()));
  GivePopupResources(*engine, *still);
  int searches = 0;
  PassMedian(engine, 3, &searches);  // templates read, buffers made
  EngineCost ignored;
  engine->TakeCost(ignored);
  const double live = PassMedian(engine, passes, &searches);
  EngineCost cost;
  engine->TakeCost(cost);
  engine->set_frame_limit(std::chrono::milliseconds(0));
  const double per_search = PassMedian(engine, std::max(3, passes / 5), &searches);
  std::printf(
      "popups\t%s: pass through the frame source and engine: median %.0f us, %d searches, "
      "%.1f captures a pass (%.0f us of capture)\n",
      label, live, searches, static_cast<double>(cost.frames) / passes,
      static_cast<double>(cost.capture_us) / passes);
  std::printf("popups\t%s: a frame per search (the frame limit 0): median %.0f us\n", label,
              per_search);
  std::printf("popups\t%s: ratio live / in memory %.2f (target at most 3), live under 10 ms: %s\n",
              label, live / in_memory, live < 10000 ? "yes" : "no");
}

int Popups(const std::wstring& resources, int passes) {
  const std::string list = ListWindows(nullptr, L"", L"AfxWnd90su", kEnumByClass);
  if (list.empty()) {
    std::printf("no game window\n");
    return 1;
  }
  const HWND game =
      reinterpret_cast<HWND>(static_cast<intptr_t>(std::stoll(list.substr(0, list.find(',')))));

  // The frame as it is now, kept in memory for the comparison.
  auto bound = std::make_shared<BoundWindow>();
  WindowCapture first(bound);
  vision::Frame f;
  if (first.Bind(reinterpret_cast<intptr_t>(game)) != 1 || !first.Capture(f)) return 1;
  vision::Image image(f.width, f.height);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) image.At(x, y) = f.At(x, y);
  first.Unbind();
  auto still = std::make_shared<vision::VisionPlugin>(std::make_shared<StillFrame>(image), nullptr);
  still->SetPath(WideToUtf8(resources));
  still->SetDict(0, "qelvo.txt");
  vision::VisionPlugin unused(nullptr, nullptr);
  GivePopupResources(unused, *still);
  int still_searches = 0;
  PassMedian(still, 3, &still_searches);
  const double in_memory = PassMedian(still, passes, &still_searches);
  std::printf("popups\tthe same %d searches on a frame in memory: median %.0f us\n", still_searches,
              in_memory);

  // The test game window: a child of the program's browser drawn by another process.
  MeasurePass("game window of another process", game, resources, still, in_memory, passes);
  // The same screen in a child window of this process, where the game's own window lives.
  test::LocalWindow local(image, 60, 60);
  MeasurePass("game window of this process", local.picture(), resources, still, in_memory, passes);
  return 0;
}

// What one capture costs by its size, through the way the bind chose: whole frames and regions
// of the sizes the searches ask for; medians of `count` captures each.
int Captures(int count) {
  const std::string list = ListWindows(nullptr, L"", L"AfxWnd90su", kEnumByClass);
  if (list.empty()) {
    std::printf("no game window\n");
    return 1;
  }
  auto bound = std::make_shared<BoundWindow>();
  std::string way_line;
  WindowCapture capture(bound, [&way_line](std::string_view line) { way_line = line; });
  if (capture.Bind(std::stoll(list.substr(0, list.find(',')))) != 1) return 1;
  std::printf("bind\t%s\n", way_line.c_str());
  vision::Frame f;
  std::vector<double> us;
  for (int i = 0; i < count; ++i) {
    const auto t0 = Steady::now();
    if (!capture.Capture(f)) return 1;
    us.push_back(Us(Steady::now() - t0));
  }
  std::printf("capture\twhole %dx%d\tmedian %.0f us\n", f.width, f.height, Median(us));
  const int width = f.width, height = f.height;
  const int sides[][2] = {{550, 325}, {280, 350}, {190, 100}, {64, 32}, {8, 8}};
  for (const auto& side : sides) {
    us.clear();
    for (int i = 0; i < count; ++i) {
      const auto t0 = Steady::now();
      if (!capture.CaptureRegion(100, 100, 100 + side[0] - 1, 100 + side[1] - 1, f)) return 1;
      us.push_back(Us(Steady::now() - t0));
    }
    std::printf("capture\tregion %dx%d\tmedian %.0f us\n", side[0], side[1], Median(us));
  }
  // What each call of a capture costs: every call about another process's window is a trip to
  // the window server, and a large image from the screen costs more than its bands.
  const HWND hwnd =
      reinterpret_cast<HWND>(static_cast<intptr_t>(std::stoll(list.substr(0, list.find(',')))));
  const auto time = [&](const char* what, const std::function<void()>& fn) {
    us.clear();
    for (int i = 0; i < count; ++i) {
      const auto t0 = Steady::now();
      fn();
      us.push_back(Us(Steady::now() - t0));
    }
    std::printf("call\t%s\tmedian %.1f us\n", what, Median(us));
  };
  time("IsWindow", [&] { IsWindow(hwnd); });
  time("GetClientRect", [&] {
    RECT r;
    GetClientRect(hwnd, &r);
  });
  time("ClientToScreen", [&] {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
  });
  time("GetWindowInfo", [&] {
    WINDOWINFO wi{};
    wi.cbSize = sizeof wi;
    GetWindowInfo(hwnd, &wi);
  });
  time("GetDC + ReleaseDC of the screen", [] { ReleaseDC(nullptr, GetDC(nullptr)); });
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  time("BitBlt of 8x8 from the screen", [&] {
    BitBlt(mem, 0, 0, 8, 8, display, o.x, o.y, SRCCOPY);
    GdiFlush();
  });
  for (int bands : {1, 2, 4, 8, 16, 32}) {
    char what[64];
    std::snprintf(what, sizeof what, "BitBlt of the whole client area in %d bands", bands);
    time(what, [&] {
      for (int k = 0; k < bands; ++k) {
        const int top = height * k / bands, bottom = height * (k + 1) / bands;
        BitBlt(mem, 0, top, width, bottom - top, display, o.x, o.y + top, SRCCOPY);
      }
      GdiFlush();
    });
  }
  DeleteDC(display);
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"stamps" && argc > 2) return Stamps(argv[2]);
  if (mode == L"popups" && argc > 3) return Popups(argv[2], _wtoi(argv[3]));
  if (mode == L"captures" && argc > 2) return Captures(_wtoi(argv[2]));
  std::fprintf(stderr,
               "usage: qelvo-frames-bench stamps DIR | captures COUNT | popups RESOURCES PASSES\n");
  return 2;
}
