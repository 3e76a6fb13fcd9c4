// The Wine tests' helper on the Windows side. Everything it reports goes to a file in UTF-8, so
// the tests compare Chinese text from files, never from a console.
//
//   qelvo-wintool inspect OUT [WAIT_MS]
//       Waits up to WAIT_MS (default 0) for the program's main window, then writes it and each of
//       its controls to OUT, one tab-separated line each:
//         window   CAPTION  LEFT,TOP,WIDTH,HEIGHT
//         control  NAME  CLASS  LEFT,TOP,WIDTH,HEIGHT (client pixels)  VISIBLE  ENABLED  TEXT
//         combo    SELECTED  ITEM...                (the profile box's items)
//         toolbar  BUTTONS                          (the toolbar's button count)
//       Exits 1 when there is no window.
//   qelvo-wintool trust CERT.pem
//       Adds the certificate to the machine's trusted roots (a test server's own certificate).
//   qelvo-wintool regread OUT KEY
//       Writes the default value of HKEY_CLASSES_ROOT\KEY to OUT (empty when there is none), as
//       a program of this tool's bitness sees the registry.
//   qelvo-wintool forget
//       Removes the plugin's registration (its class and ProgID) from that view.
//   qelvo-wintool hold LOCK_FILE MS HELD RELEASED
//       Takes LOCK_FILE as a controller does (LockFileEx, exclusive, waiting), creates the file
//       HELD, keeps the lock MS milliseconds, creates the file RELEASED and lets the lock go.
//   qelvo-wintool press NAME [OUT]
//       Clicks the program's button named NAME (a control's given name) and, with OUT, writes
//       there how many milliseconds the program took to handle the click. Exits 1 when there is
//       no such button.
//   qelvo-wintool capture OUT.bmp COUNT
//       Binds the first window of the game's class ("AfxWnd90su") as our engine does, captures
//       its client area COUNT times and writes the last frame to OUT.bmp, and to OUT.bmp.txt
//       "WAY MICROSECONDS" (how the frames were taken, the mean time of one). Exits 1 when there is
//       no such window or no frame.
//   qelvo-wintool capture-check OUT
//       Shows a picture of known pixels in a window of its own, binds that window as our engine
//       does and takes, by each capture way and number of bands, the whole frame and regions
//       (inside, across the edges, a single pixel, one larger than a band), comparing every
//       pixel. Writes to OUT the bind's choice ("chose WAY BANDS") and a line "WAY BANDS
//       MISMATCHES" for each; exits 1 when a frame is missing or any pixel differs.
//   qelvo-wintool post X Y VK
//       Binds the parent of the first window of the game's class, as a run bound to the browser
//       does, and posts through our engine's input a click at its client point X,Y and a press of
//       the key VK. Exits 1 when there is no such window.
//   qelvo-wintool enum OUT PARENT TITLE CLASS FILTER
//       Writes to OUT our engine's EnumWindow list for the parent PARENT ("0" for none,
//       "browser" for the program's visible browser window), then a tab and the handle of the
//       first window of the game's class, then a tab and the handle of the program's window.
//   qelvo-wintool counts OUT TITLE
//       Writes to OUT "PID HANDLES THREADS" of the process of the program's window titled TITLE:
//       its Windows process id, its handle count (GetProcessHandleCount) and its thread count (a
//       thread snapshot). Exits 1 when there is no such window.
//   qelvo-wintool cycle TITLE COUNT
//       Presses the start button and then the stop button of the program's window titled TITLE,
//       COUNT times; each press returns once the program has handled it. Exits 1 when there is
//       no such window.
//   qelvo-wintool fonts OUT
//       Writes to OUT "message<TAB>FACE" of the system's message font, "font<TAB>FACE" of the
//       font the program gave its controls (its window's property), then, for each named
//       control of the program's window, "NAME<TAB>FONT<TAB>FACE": the handle of the font it
//       answers WM_GETFONT with (0 for the system's font) and that font's face, where this
//       process can read it (a font of another process is not always readable: FACE empty).
//   qelvo-wintool logtext OUT
//       Writes to OUT the text the program's log box holds, as the box answers WM_GETTEXT (the
//       text a window of another process is given by GetWindowText is its creation's caption).
//       Exits 1 when there is no window or no answer.
//   qelvo-wintool tree OUT
//       Writes to OUT every window on the desktop, top-level windows each followed by all of
//       their descendants, a line each: "HANDLE PARENT OWNER PROCESS VISIBLE CLASS".
//   qelvo-wintool thread-ends OUT ROUNDS
//       Runs ROUNDS threads one after another, each searching a small picture (picture, word,
//       reading) and taking its wait events before it ends, then writes "ended ROUNDS found N"
//       to OUT. Exits 1 when a search found nothing.
//   qelvo-wintool manifest OUT EXE
//       Writes to OUT the application manifest embedded in EXE (its RT_MANIFEST resource 1);
//       exits 1 when it has none.
#include <windows.h>
// (windows.h first: the headers below need its types)
#include <commctrl.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "local_window.h"
#include "posted_input.h"
#include "thread_event.h"
#include "vision/bmp.h"
#include "vision/search.h"
#include "wide.h"
#include "window_capture.h"
#include "window_list.h"

namespace {

using qelvo::WideToUtf8;

constexpr const wchar_t* kMainWindowClass = L"QelvoPilotMain";
constexpr const wchar_t* kControlNameProperty = L"QelvoControlName";

std::string TextOf(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return WideToUtf8(text);
}

std::string Rect(int left, int top, int width, int height) {
  return std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
         std::to_string(height);
}

int Inspect(const wchar_t* out_path, DWORD wait_ms) {
  const ULONGLONG deadline = GetTickCount64() + wait_ms;
  HWND main = nullptr;
  for (;;) {
    main = FindWindowW(kMainWindowClass, nullptr);
    if (main || GetTickCount64() >= deadline) break;
    Sleep(50);
  }
  if (!main) return 1;
  std::string report;
  RECT r;
  GetWindowRect(main, &r);
  report += "window\t" + TextOf(main) + "\t" +
            Rect(r.left, r.top, r.right - r.left, r.bottom - r.top) + "\n";
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const ATOM atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(child, kControlNameProperty)));
    if (!atom) continue;
    wchar_t name[256];
    const UINT name_length = GlobalGetAtomNameW(atom, name, 256);
    wchar_t cls[256];
    const int cls_length = GetClassNameW(child, cls, 256);
    RECT c;
    GetWindowRect(child, &c);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&c), 2);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    report += "control\t" + WideToUtf8(std::wstring_view(name, name_length)) + "\t" +
              WideToUtf8(std::wstring_view(cls, static_cast<size_t>(cls_length))) + "\t" +
              Rect(c.left, c.top, c.right - c.left, c.bottom - c.top) + "\t" +
              ((style & WS_VISIBLE) ? "1" : "0") + "\t" + ((style & WS_DISABLED) ? "0" : "1") +
              "\t" + TextOf(child) + "\n";
    const std::wstring class_name(cls, static_cast<size_t>(cls_length));
    if (class_name == L"ComboBox") {
      report += "combo\t" + std::to_string(SendMessageW(child, CB_GETCURSEL, 0, 0));
      const LRESULT count = SendMessageW(child, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(child, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring item(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
        SendMessageW(child, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(item.data()));
        item.resize(static_cast<size_t>(length > 0 ? length : 0));
        report += "\t" + WideToUtf8(item);
      }
      report += "\n";
    } else if (class_name == TOOLBARCLASSNAMEW) {
      report += "toolbar\t" + std::to_string(SendMessageW(child, TB_BUTTONCOUNT, 0, 0)) + "\n";
    }
  }
  std::ofstream out(std::filesystem::path(out_path), std::ios::binary);
  out << report;
  return out ? 0 : 2;
}

// Presses the button named `name` of the program's window as a click would: the button takes the
// click and tells its parent.
int Press(const wchar_t* name, const wchar_t* out_path) {
  const HWND main = FindWindowW(kMainWindowClass, nullptr);
  if (!main) return 1;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const ATOM atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(child, kControlNameProperty)));
    wchar_t got[256];
    const UINT length = atom ? GlobalGetAtomNameW(atom, got, 256) : 0;
    if (length > 0 && std::wstring_view(got, length) == name) {
      const ULONGLONG start = GetTickCount64();
      SendMessageW(child, BM_CLICK, 0, 0);
      if (out_path)
        std::ofstream(std::filesystem::path(out_path)) << GetTickCount64() - start << '\n';
      return 0;
    }
  }
  return 1;
}

// The program's named controls: each child of `main` with its given name.
template <typename Fn>
void ForEachNamedControl(HWND main, Fn fn) {
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const ATOM atom =
        static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(child, kControlNameProperty)));
    wchar_t got[256];
    const UINT length = atom ? GlobalGetAtomNameW(atom, got, 256) : 0;
    if (length > 0) fn(std::wstring(got, length), child);
  }
}

int Counts(const wchar_t* out_path, const wchar_t* title) {
  const HWND main = FindWindowW(kMainWindowClass, title);
  if (!main) return 1;
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  DWORD handles = 0;
  if (process) {
    if (!GetProcessHandleCount(process, &handles)) handles = 0;
    CloseHandle(process);
  }
  int threads = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
      if (entry.th32OwnerProcessID == pid) ++threads;
    CloseHandle(snapshot);
  }
  std::ofstream(std::filesystem::path(out_path)) << pid << ' ' << handles << ' ' << threads << '\n';
  return 0;
}

int Cycle(const wchar_t* title, int count) {
  const HWND main = FindWindowW(kMainWindowClass, title);
  if (!main) return 1;
  HWND start = nullptr, stop = nullptr;
  ForEachNamedControl(main, [&](const std::wstring& name, HWND child) {
    if (name == L"按钮_启动") start = child;
    if (name == L"按钮_停止") stop = child;
  });
  if (!start || !stop) return 1;
  for (int i = 0; i < count; ++i) {
    SendMessageW(start, BM_CLICK, 0, 0);
    SendMessageW(stop, BM_CLICK, 0, 0);
  }
  return 0;
}

int Fonts(const wchar_t* out_path) {
  const HWND main = FindWindowW(kMainWindowClass, nullptr);
  if (!main) return 1;
  std::string report;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    report += "message\t" + WideToUtf8(metrics.lfMessageFont.lfFaceName) + "\n";
  const ATOM chosen =
      static_cast<ATOM>(reinterpret_cast<UINT_PTR>(GetPropW(main, L"QelvoControlFont")));
  wchar_t face[LF_FACESIZE];
  const UINT face_length = chosen ? GlobalGetAtomNameW(chosen, face, LF_FACESIZE) : 0;
  report += "font\t" + WideToUtf8(std::wstring_view(face, face_length)) + "\n";
  ForEachNamedControl(main, [&](const std::wstring& name, HWND child) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    const bool known = font && GetObjectW(font, sizeof lf, &lf) == sizeof lf;
    report += WideToUtf8(name) + "\t" + std::to_string(reinterpret_cast<UINT_PTR>(font)) + "\t" +
              (known ? WideToUtf8(lf.lfFaceName) : std::string()) + "\n";
  });
  std::ofstream out(std::filesystem::path(out_path), std::ios::binary);
  out << report;
  return out ? 0 : 2;
}

int Manifest(const wchar_t* out_path, const wchar_t* exe) {
  HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = found ? SizeofResource(module, found) : 0;
  std::string text = bytes ? std::string(static_cast<const char*>(bytes), size) : std::string();
  FreeLibrary(module);
  if (text.empty()) return 1;
  std::ofstream(std::filesystem::path(out_path), std::ios::binary) << text;
  return 0;
}

int Capture(const wchar_t* out_path, int count) {
  const std::string list = qelvo::ListWindows(nullptr, L"", L"AfxWnd90su", qelvo::kEnumByClass);
  if (list.empty()) return 1;
  qelvo::WindowCapture capture(std::make_shared<qelvo::BoundWindow>());
  if (capture.Bind(std::stoll(list.substr(0, list.find(',')))) != 1) return 1;
  qelvo::vision::Frame frame;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; ++i)
    if (!capture.Capture(frame)) return 1;
  QueryPerformanceCounter(&end);
  qelvo::vision::Image image(frame.width, frame.height);
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) image.At(x, y) = frame.At(x, y);
  const std::filesystem::path out(out_path);
  std::ofstream(out, std::ios::binary) << qelvo::vision::EncodeBmp(image);
  std::ofstream(std::filesystem::path(out_path + std::wstring(L".txt")))
      << qelvo::CaptureWayName(capture.last_way()) << ' '
      << (end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart / std::max(count, 1)
      << '\n';
  return 0;
}

int CaptureCheck(const wchar_t* out_path) {
  // Every pixel differs from its neighbours: a row or column off by one shows.
  qelvo::vision::Image picture(1100, 650);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      picture.At(x, y) = qelvo::vision::Rgb(x, y, x * 7 + y * 13 + (x >> 8) * 50 + (y >> 8) * 90);
  qelvo::test::LocalWindow window(picture, 40, 30);
  qelvo::WindowCapture capture(std::make_shared<qelvo::BoundWindow>());
  if (capture.Bind(reinterpret_cast<intptr_t>(window.picture())) != 1) return 1;
  std::ostringstream out;
  out << "chose " << qelvo::CaptureWayName(capture.chosen_way()) << ' ' << capture.chosen_bands()
      << '\n';
  // The part of the picture a frame should show, pixel for pixel.
  const auto mismatches = [&](const qelvo::vision::Frame& f, int x1, int y1, int x2, int y2) {
    int64_t bad = 0;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, picture.width - 1);
    y2 = std::min(y2, picture.height - 1);
    if (f.origin_x != x1 || f.origin_y != y1 || f.width != x2 - x1 + 1 || f.height != y2 - y1 + 1)
      return int64_t{-1};
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        if (f.At(x, y) != picture.At(x1 + x, y1 + y)) ++bad;
    return bad;
  };
  constexpr int kRegions[][4] = {{838, 322, 1060, 414}, {-5, -5, 10, 10},    {1090, 640, 1200, 700},
                                 {100, 100, 700, 600},  {5, 5, 5, 5},        {0, 0, 1099, 649},
                                 {0, 649, 1099, 649},   {1099, 0, 1099, 649}};
  bool all_good = true;
  for (qelvo::CaptureWay way :
       {qelvo::CaptureWay::kPrintWindowFull, qelvo::CaptureWay::kPrintWindow,
        qelvo::CaptureWay::kWindowDc, qelvo::CaptureWay::kScreen}) {
    const bool banded = way == qelvo::CaptureWay::kWindowDc || way == qelvo::CaptureWay::kScreen;
    for (int bands : {1, 2, 3, 7, 16}) {
      if (bands > 1 && !banded) break;
      capture.Prefer(way, bands);
      qelvo::vision::Frame f;
      int64_t bad = capture.Capture(f) && capture.last_way() == way
                        ? mismatches(f, 0, 0, picture.width - 1, picture.height - 1)
                        : -1;
      for (const auto& r : kRegions) {
        if (!banded) break;
        const int64_t part = capture.CaptureRegion(r[0], r[1], r[2], r[3], f)
                                 ? mismatches(f, r[0], r[1], r[2], r[3])
                                 : -1;
        bad = part < 0 || bad < 0 ? -1 : bad + part;
      }
      out << qelvo::CaptureWayName(way) << ' ' << bands << ' ' << bad << '\n';
      all_good = all_good && bad == 0;
    }
  }
  std::ofstream(std::filesystem::path(out_path), std::ios::binary) << out.str();
  return all_good ? 0 : 1;
}

int Post(int x, int y, int vk) {
  const std::string list = qelvo::ListWindows(nullptr, L"", L"AfxWnd90su", qelvo::kEnumByClass);
  if (list.empty()) return 1;
  const HWND game =
      reinterpret_cast<HWND>(static_cast<intptr_t>(std::stoll(list.substr(0, list.find(',')))));
  auto bound = std::make_shared<qelvo::BoundWindow>();
  bound->hwnd.store(GetParent(game));
  qelvo::PostedInput input(bound);
  input.MoveTo(x, y);
  input.LeftDown();
  input.LeftUp();
  input.KeyDown(vk);
  input.KeyUp(vk);
  return 0;
}

int Enum(const wchar_t* out_path, const std::wstring& parent, const wchar_t* title,
         const wchar_t* class_name, int filter) {
  const HWND main = FindWindowW(kMainWindowClass, nullptr);
  HWND browser = nullptr;
  for (HWND c = main ? GetWindow(main, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[256];
    if (GetClassNameW(c, cls, 256) > 0 && std::wstring(cls) == L"QelvoBrowserHost" &&
        IsWindowVisible(c))
      browser = c;
  }
  const std::string games = qelvo::ListWindows(nullptr, L"", L"AfxWnd90su", qelvo::kEnumByClass);
  std::ofstream(std::filesystem::path(out_path), std::ios::binary)
      << qelvo::ListWindows(parent == L"browser" ? browser : nullptr, title, class_name, filter)
      << '\t' << games.substr(0, games.find(',')) << '\t' << reinterpret_cast<intptr_t>(main);
  return 0;
}

int Trust(const wchar_t* pem_path) {
  std::ifstream in(std::filesystem::path(pem_path), std::ios::binary);
  const std::string pem(std::istreambuf_iterator<char>(in), {});
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &size, nullptr, nullptr))
    return 1;
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &size, nullptr, nullptr))
    return 1;
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return 1;
  const BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                      CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  return added ? 0 : 1;
}

int RegRead(const wchar_t* out_path, const wchar_t* key) {
  std::wstring value;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
          ERROR_SUCCESS &&
      bytes > 0) {
    value.resize(bytes / sizeof(wchar_t));
    if (RegGetValueW(HKEY_CLASSES_ROOT, key, nullptr, RRF_RT_REG_SZ, nullptr, value.data(),
                     &bytes) != ERROR_SUCCESS)
      value.clear();
    value.resize(wcsnlen(value.c_str(), value.size()));
  }
  std::ofstream out(std::filesystem::path(out_path), std::ios::binary);
  out << WideToUtf8(value);
  return out ? 0 : 2;
}

int Forget() {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CLSID\\{26037A0E-7CBD-4FFF-9C63-56F2D0770214}");
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"dm.dmsoft");
  return 0;
}

void Touch(const wchar_t* path) {
  std::ofstream(std::filesystem::path(path)) << "1";
}

int Hold(const wchar_t* lock_file, DWORD ms, const wchar_t* held, const wchar_t* released) {
  HANDLE h = CreateFileW(lock_file, GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 2;
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) return 3;
  Touch(held);
  Sleep(ms);
  Touch(released);
  OVERLAPPED again{};
  UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &again);
  CloseHandle(h);
  return 0;
}

int LogText(const wchar_t* out_path) {
  const HWND main = FindWindowW(kMainWindowClass, nullptr);
  if (!main) return 1;
  HWND box = nullptr;
  ForEachNamedControl(main, [&box](const std::wstring& name, HWND child) {
    if (name == L"编辑框_日志") box = child;
  });
  if (!box) return 1;
  DWORD_PTR size = 0;
  if (!SendMessageTimeoutW(box, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &size)) return 1;
  std::wstring text(size + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(box, WM_GETTEXT, size + 1, reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 10000, &copied))
    return 1;
  text.resize(copied);
  std::ofstream out(std::filesystem::path(out_path), std::ios::binary);
  out << WideToUtf8(text);
  return out ? 0 : 2;
}

// Every window on the desktop, a line each: handle, parent, owner, process, visible, class.
BOOL CALLBACK TreeLine(HWND h, LPARAM param) {
  auto& out = *reinterpret_cast<std::wostringstream*>(param);
  wchar_t cls[256] = L"";
  GetClassNameW(h, cls, 256);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  out << reinterpret_cast<intptr_t>(h) << L' '
      << reinterpret_cast<intptr_t>(GetAncestor(h, GA_PARENT)) << L' '
      << reinterpret_cast<intptr_t>(GetWindow(h, GW_OWNER)) << L' ' << pid << L' '
      << (IsWindowVisible(h) ? 1 : 0) << L' ' << cls << L'\n';
  return TRUE;
}

BOOL CALLBACK TreeTop(HWND h, LPARAM param) {
  TreeLine(h, param);
  EnumChildWindows(h, TreeLine, param);
  return TRUE;
}

int Tree(const wchar_t* out_path) {
  std::wostringstream out;
  EnumWindows(TreeTop, reinterpret_cast<LPARAM>(&out));
  std::ofstream(std::filesystem::path(out_path), std::ios::binary) << WideToUtf8(out.str());
  return 0;
}

// Threads that search and wait, each ending after its work, one after another: what a run's
// worker does with our engine, ROUNDS times. Writes "ended ROUNDS found N" to OUT once every
// thread has ended. A thread whose end frees what it should not shows in the heap's checks: the
// tests run this with them on, and they fill freed memory and warn of a block that is not one.
int ThreadEnds(const wchar_t* out_path, int rounds) {
  using namespace qelvo::vision;
  Image picture(64, 48, 0xFF102030u);
  for (int y = 20; y < 28; ++y)
    for (int x = 30; x < 40; ++x) picture.At(x, y) = 0xFFFFFFFFu;
  Image cut(12, 10, 0xFF102030u);
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 11; ++x) cut.At(x, y) = 0xFFFFFFFFu;
  const Template shape(cut);
  Glyph glyph{"块", 10, 8, std::vector<uint8_t>(80, 1)};
  const ColorSpec white = ParseColorSpec("ffffff-000000");
  int found = 0;
  for (int i = 0; i < rounds; ++i) {
    std::thread worker([&] {
      const Frame f = picture.View();
      // Below similarity 1 the picture search keeps more between calls.
      if (FindPic(f, {0, 0, 63, 47}, {&shape}, 0, 0.9f)) ++found;
      if (FindStr(f, {0, 0, 63, 47}, {&glyph}, white, 1.0f)) ++found;
      if (!Ocr(f, {0, 0, 63, 47}, {glyph}, white, 1.0f).empty()) ++found;
      // The waits' events: a stop's and a plugin call's.
      if (qelvo::ThreadEvent<true>() && qelvo::ThreadEvent<false>()) ++found;
    });
    worker.join();
  }
  std::ofstream(std::filesystem::path(out_path)) << "ended " << rounds << " found " << found;
  return found == 4 * rounds ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 3 && std::wstring(argv[1]) == L"inspect")
    return Inspect(argv[2], argc >= 4 ? static_cast<DWORD>(_wtoi(argv[3])) : 0);
  if (argc == 3 && std::wstring(argv[1]) == L"trust") return Trust(argv[2]);
  if (argc == 4 && std::wstring(argv[1]) == L"regread") return RegRead(argv[2], argv[3]);
  if (argc == 2 && std::wstring(argv[1]) == L"forget") return Forget();
  if (argc == 6 && std::wstring(argv[1]) == L"hold")
    return Hold(argv[2], static_cast<DWORD>(_wtoi(argv[3])), argv[4], argv[5]);
  if ((argc == 3 || argc == 4) && std::wstring(argv[1]) == L"press")
    return Press(argv[2], argc == 4 ? argv[3] : nullptr);
  if (argc == 4 && std::wstring(argv[1]) == L"capture") return Capture(argv[2], _wtoi(argv[3]));
  if (argc == 3 && std::wstring(argv[1]) == L"capture-check") return CaptureCheck(argv[2]);
  if (argc == 7 && std::wstring(argv[1]) == L"enum")
    return Enum(argv[2], argv[3], argv[4], argv[5], _wtoi(argv[6]));
  if (argc == 5 && std::wstring(argv[1]) == L"post")
    return Post(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]));
  if (argc == 4 && std::wstring(argv[1]) == L"counts") return Counts(argv[2], argv[3]);
  if (argc == 4 && std::wstring(argv[1]) == L"cycle") return Cycle(argv[2], _wtoi(argv[3]));
  if (argc == 3 && std::wstring(argv[1]) == L"fonts") return Fonts(argv[2]);
  if (argc == 3 && std::wstring(argv[1]) == L"tree") return Tree(argv[2]);
  if (argc == 4 && std::wstring(argv[1]) == L"thread-ends")
    return ThreadEnds(argv[2], _wtoi(argv[3]));
  if (argc == 3 && std::wstring(argv[1]) == L"logtext") return LogText(argv[2]);
  if (argc == 4 && std::wstring(argv[1]) == L"manifest") return Manifest(argv[2], argv[3]);
  return 2;
}
