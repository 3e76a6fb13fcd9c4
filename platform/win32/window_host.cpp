#include "window_host.h"

#include <windows.h>
// (windows.h first: the headers below need its types)
#include <commctrl.h>
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <iterator>
#include <memory>
#include <string_view>

#include "com_plugin.h"
#include "wide.h"

namespace qelvo {
namespace {

// Messages of our own, sent or posted to the main window.
constexpr UINT kMirrorMessage = WM_APP + 1;   // lParam: const std::string* (what changed)
constexpr UINT kSyncLogMessage = WM_APP + 2;  // the log box catches up with the model
constexpr UINT kTaskMessage = WM_APP + 3;     // lParam: std::function<void()>*, owned
constexpr UINT kCreatedMessage = WM_APP + 4;  // the start-up, once the window is shown
constexpr UINT kDestroyMessage = WM_APP + 5;  // the controller's destruction

constexpr UINT_PTR kLoopTimerId = 1;
// The log box catches up with the run's lines at most once a second, a short moment after the
// first line that waits, so the lines of a burst show together: each catch-up lays out,
// scrolls and repaints the box and its scroll bar, which costs about the same for one line as
// for a dozen, and a farming run logs a line every few hundred milliseconds.
constexpr UINT_PTR kLogTimerId = 2;
constexpr ULONGLONG kLogIntervalMs = 1000;
constexpr ULONGLONG kLogSettleMs = 50;
// A stop waits this long for the worker before it gives up on a plugin call the worker is in,
// and looks for the worker's message boxes this often meanwhile; with the unwinding after it, a
// stop is done within a second.
constexpr ULONGLONG kStopPatienceMs = 700;
constexpr DWORD kMessageBoxPollMs = 25;
// Control identifiers: the model's controls from kFirstControlId in order, the toolbar's buttons
// from kFirstToolbarId.
constexpr int kFirstControlId = 100;
constexpr int kFirstToolbarId = 900;
// The log box holds far more than an edit control's default 32K characters.
constexpr WPARAM kLogBoxCharacters = 4 * 1024 * 1024;
// The selection field of the profile box keeps the model's height of 20 pixels.
constexpr int kComboFieldHeight = 20, kComboListHeight = 200;

using control_names::kLogBox;
using control_names::kProfileBox;
using control_names::kRefreshButton;
using control_names::kStartButton;
using control_names::kStopButton;

// The window: a fixed frame with caption, system menu and minimise box, as the game's screen
// regions assume a fixed size.
constexpr DWORD kMainStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// The system's message font (the one its dialogs use), as the system describes it; false when it
// does not say. NONCLIENTMETRICSW grew by iPaddedBorderWidth in Windows Vista: a system that does
// not know the larger size is asked again with the older one.
bool SystemMessageFont(LOGFONTW& out) {
  NONCLIENTMETRICSW metrics{};
  const UINT sizes[] = {sizeof metrics, offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth)};
  for (UINT size : sizes) {
    metrics = {};
    metrics.cbSize = size;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, size, &metrics, 0)) {
      out = metrics.lfMessageFont;
      return true;
    }
  }
  return false;
}

// `font` has a glyph for every character of the controls' Chinese captions.
bool DrawsChinese(HFONT font) {
  static const wchar_t kSample[] = L"启动停止刷新配置选项选择后退前进野外王旗";
  constexpr int kLength = static_cast<int>(std::size(kSample)) - 1;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  HGDIOBJ old = SelectObject(dc, font);
  WORD glyphs[kLength];
  const bool all = GetGlyphIndicesW(dc, kSample, kLength, glyphs, GGI_MARK_NONEXISTING_GLYPHS) ==
                       static_cast<DWORD>(kLength) &&
                   std::find(std::begin(glyphs), std::end(glyphs), 0xFFFF) == std::end(glyphs);
  SelectObject(dc, old);
  DeleteDC(dc);
  return all;
}

// The font of every control: the system's message font when it draws the Chinese captions, else
// "Microsoft YaHei UI", else "SimSun", at the message font's size at 96 dots per inch; the message
// font itself when neither draws them either (the captions then look as the system shows Chinese
// anywhere).
HFONT CreateControlFont() {
  LOGFONTW base{};
  if (!SystemMessageFont(base)) {
    base.lfHeight = -12;  // 9 points at 96 dots per inch
    base.lfWeight = FW_NORMAL;
    base.lfCharSet = DEFAULT_CHARSET;
    base.lfQuality = DEFAULT_QUALITY;
  }
  // The window keeps the model's pixel sizes at every DPI (the program is DPI aware, so the
  // system does not scale it): the font keeps the size it has at 96 dots per inch, where the
  // captions fit their controls.
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (dpi > 0 && dpi != 96) base.lfHeight = MulDiv(base.lfHeight, 96, dpi);
  HFONT first = CreateFontIndirectW(&base);
  if (first && DrawsChinese(first)) return first;
  for (const wchar_t* face : {L"Microsoft YaHei UI", L"SimSun"}) {
    LOGFONTW lf = base;
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = L'\0';
    lf.lfCharSet = DEFAULT_CHARSET;
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) continue;
    // The font mapper gives some font for any name: only the named face itself counts.
    HDC dc = CreateCompatibleDC(nullptr);
    wchar_t got[LF_FACESIZE] = {};
    if (dc) {
      HGDIOBJ old = SelectObject(dc, font);
      GetTextFaceW(dc, LF_FACESIZE, got);
      SelectObject(dc, old);
      DeleteDC(dc);
    }
    if (_wcsicmp(got, face) == 0 && DrawsChinese(font)) {
      if (first) DeleteObject(first);
      return font;
    }
    DeleteObject(font);
  }
  return first;
}

}  // namespace

WindowHost::WindowHost(MainWindow& model, Handlers handlers)
    : model_(model), handlers_(std::move(handlers)) {}

WindowHost::~WindowHost() {
  model_.on_change = nullptr;
  for (ATOM a : atoms_) GlobalDeleteAtom(a);
  if (font_) DeleteObject(font_);
}

bool WindowHost::Create(HINSTANCE instance) {
  ui_thread_ = GetCurrentThreadId();
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kMainWindowClass;
  if (!RegisterClassExW(&wc)) return false;
  // The browsers' control windows: plain containers that the browser host fills.
  WNDCLASSEXW bc{};
  bc.cbSize = sizeof bc;
  bc.lpfnWndProc = DefWindowProcW;
  bc.hInstance = instance;
  bc.hCursor = wc.hCursor;
  bc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  bc.lpszClassName = kBrowserWindowClass;
  if (!RegisterClassExW(&bc)) return false;

  font_ = CreateControlFont();

  hwnd_ = CreateWindowExW(0, kMainWindowClass, Utf8ToWide(model_.caption()).c_str(), kMainStyle,
                          MainWindow::kLeft, MainWindow::kTop, MainWindow::kWidth,
                          MainWindow::kHeight, nullptr, nullptr, instance, this);
  if (!hwnd_) return false;
  CreateControls();
  // The font's face, once every control that shows text holds the font.
  LOGFONTW chosen{};
  if (font_ && fonts_held_ && GetObjectW(font_, sizeof chosen, &chosen) == sizeof chosen) {
    const ATOM face = GlobalAddAtomW(chosen.lfFaceName);
    if (face) {
      atoms_.push_back(face);
      SetPropW(hwnd_, kControlFontProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(face)));
    }
  }
  model_.on_change = [this](std::string_view what) {
    const std::string copy(what);
    OnUiThread(kMirrorMessage, &copy);
  };
  model_.on_append = [this](std::string_view, bool) {
    if (!hwnd_) return;
    if (GetCurrentThreadId() == ui_thread_) {
      SyncLog();
    } else if (!log_asked_.exchange(true) && !PostMessageW(hwnd_, kSyncLogMessage, 0, 0)) {
      // The first line since the last catch-up asks for the next one; the lines after it wait
      // for the same.
      log_asked_.store(false);
    }
  };
  SyncLog();
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  PostMessageW(hwnd_, kCreatedMessage, 0, 0);
  return true;
}

void WindowHost::CreateControls() {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
  int id = kFirstControlId;
  for (const Control& c : model_.controls()) {
    const int control_id = id++;
    const std::wstring caption = Utf8ToWide(c.caption);
    const wchar_t* cls = nullptr;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD ex_style = 0;
    int height = c.height;
    if (c.kind == "timer") continue;  // a timer has no window of its own
    if (c.kind == "edit") {
      cls = L"EDIT";
      style |= WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY;
      ex_style = WS_EX_CLIENTEDGE;
    } else if (c.kind == "browser") {
      cls = kBrowserWindowClass;
      style |= WS_CLIPCHILDREN;
    } else if (c.kind == "toolbar") {
      cls = TOOLBARCLASSNAMEW;
      style |= TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER;
    } else if (c.kind == "button") {
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
    } else if (c.kind == "label") {
      cls = L"STATIC";
      // One line, never wrapped: a caption a little wider than its label is cut at the edge.
      style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    } else if (c.kind == "combo") {
      cls = L"COMBOBOX";
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      height = kComboFieldHeight + kComboListHeight;  // the dropped list's room
    } else {
      continue;
    }
    HWND child = CreateWindowExW(
        ex_style, cls, caption.c_str(), style, c.left, c.top, c.width, height, hwnd_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control_id)), instance, nullptr);
    if (!child) continue;
    if (font_) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    // The browsers' containers show no text and keep no font; every other control answers with
    // the font it was given.
    if (c.kind != "browser" &&
        reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)) != font_)
      fonts_held_ = false;
    const ATOM atom = GlobalAddAtomW(Utf8ToWide(c.name).c_str());
    if (atom) {
      atoms_.push_back(atom);
      SetPropW(child, kControlNameProperty, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(atom)));
    }
    children_.push_back({c.name, c.kind, child});

    if (c.kind == "edit") {
      SendMessageW(child, EM_SETLIMITTEXT, kLogBoxCharacters, 0);
    } else if (c.kind == "combo") {
      // The field is the item height plus its frame: 14 + 6 gives the model's 20 pixels.
      SendMessageW(child, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), kComboFieldHeight - 6);
    } else if (c.kind == "toolbar") {
      SendMessageW(child, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
      SendMessageW(child, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
      // Narrow padding, so the three buttons come near the toolbar's width; no less than two
      // pixels across, or a button's text no longer fits it and is not drawn as text.
      SendMessageW(child, TB_SETPADDING, 0, MAKELPARAM(2, 2));
      std::wstring texts[3];
      TBBUTTON buttons[3] = {};
      for (int i = 0; i < 3; ++i) {
        texts[i] = Utf8ToWide(kToolbarButtons[i]);
        buttons[i].iBitmap = I_IMAGENONE;
        buttons[i].idCommand = kFirstToolbarId + i;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
        buttons[i].iString = reinterpret_cast<INT_PTR>(texts[i].c_str());
      }
      SendMessageW(child, TB_ADDBUTTONSW, 3, reinterpret_cast<LPARAM>(buttons));
      // The toolbar keeps the model's place and size, whatever its buttons would like.
      SetWindowPos(child, nullptr, c.left, c.top, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!c.visible) ShowWindow(child, SW_HIDE);
    if (!c.enabled) EnableWindow(child, FALSE);
  }
}

HWND WindowHost::ControlWindow(std::string_view name) const {
  for (const Child& c : children_)
    if (c.name == name) return c.hwnd;
  return nullptr;
}

HWND WindowHost::BrowserWindow(int which) const {
  if (which == 1) return ControlWindow("互联网浏览器1");
  if (which == 2) return ControlWindow("互联网浏览器2");
  return nullptr;
}

int WindowHost::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return exit_code_;
}

void WindowHost::Quit(int exit_code) {
  exit_code_ = exit_code;
  PostQuitMessage(exit_code);
}

LRESULT CALLBACK WindowHost::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<WindowHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || !self->hwnd_) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Handle(msg, wp, lp);
}

LRESULT WindowHost::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kCreatedMessage:
      if (handlers_.created) handlers_.created();
      return 0;
    case kMirrorMessage:
      Mirror(*reinterpret_cast<const std::string*>(lp));
      return 0;
    case kSyncLogMessage:
      ScheduleLogSync();
      return 0;
    case kTaskMessage: {
      std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lp));
      (*task)();
      return 0;
    }
    case kDestroyMessage:
      DestroyWindow(hwnd_);
      return 0;
    case WM_TIMER:
      if (wp == kLoopTimerId && handlers_.timer) handlers_.timer();
      if (wp == kLogTimerId) {
        KillTimer(hwnd_, kLogTimerId);
        log_timer_ = false;
        SyncLog();
      }
      return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      const int code = HIWORD(wp);
      if (id >= kFirstToolbarId && id < kFirstToolbarId + 3) {
        if (handlers_.toolbar) handlers_.toolbar(id - kFirstToolbarId);
        return 0;
      }
      HWND from = reinterpret_cast<HWND>(lp);
      if (code == BN_CLICKED) {
        if (from == ControlWindow(kStartButton) && handlers_.start) handlers_.start();
        if (from == ControlWindow(kStopButton) && handlers_.stop) handlers_.stop();
        if (from == ControlWindow(kRefreshButton) && handlers_.refresh) handlers_.refresh();
        return 0;
      }
      if (code == CBN_SELCHANGE && from == ControlWindow(kProfileBox)) {
        model_.ComboSelect(static_cast<int>(SendMessageW(from, CB_GETCURSEL, 0, 0)));
        return 0;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      // The labels are transparent; the read-only log box keeps its own colours.
      HWND from = reinterpret_cast<HWND>(lp);
      for (const Child& c : children_) {
        if (c.hwnd == from && c.kind == "label") {
          HDC dc = reinterpret_cast<HDC>(wp);
          SetBkMode(dc, TRANSPARENT);
          return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
      }
      break;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY: {
      KillTimer(hwnd_, kLoopTimerId);
      KillTimer(hwnd_, kLogTimerId);
      log_timer_ = false;
      model_.on_change = nullptr;
      model_.on_append = nullptr;
      if (handlers_.destroying) handlers_.destroying();
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void WindowHost::OnUiThread(UINT msg, const void* arg) {
  if (!hwnd_) return;
  if (GetCurrentThreadId() == ui_thread_) {
    Handle(msg, 0, reinterpret_cast<LPARAM>(arg));
  } else {
    // Sent, so the calling thread goes on only once the window shows the change.
    SendMessageW(hwnd_, msg, 0, reinterpret_cast<LPARAM>(arg));
  }
}

void WindowHost::Mirror(std::string_view what) {
  if (what.empty()) {
    SetWindowTextW(hwnd_, Utf8ToWide(model_.caption()).c_str());
    MirrorTimer();
    return;
  }
  if (what == kProfileBox) {
    MirrorCombo();
    return;
  }
  HWND child = ControlWindow(what);
  if (!child) return;
  const Control c = model_.control(what);
  if (c.kind == "label") SetWindowTextW(child, Utf8ToWide(c.caption).c_str());
  if (static_cast<bool>(IsWindowEnabled(child)) != c.enabled) EnableWindow(child, c.enabled);
  if (static_cast<bool>(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) != c.visible)
    ShowWindow(child, c.visible ? SW_SHOW : SW_HIDE);
}

void WindowHost::MirrorCombo() {
  HWND combo = ControlWindow(kProfileBox);
  if (!combo) return;
  std::vector<std::string> items;
  for (int i = 0; i < model_.ComboCount(); ++i) items.push_back(model_.ComboItem(i));
  if (items != combo_items_) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : items)
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf8ToWide(item).c_str()));
    combo_items_ = items;
  }
  const int selected = model_.ComboSelected();
  if (SendMessageW(combo, CB_GETCURSEL, 0, 0) != selected)
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void WindowHost::MirrorTimer() {
  const int interval = model_.timer_interval();
  if (interval == timer_interval_) return;
  timer_interval_ = interval;
  if (interval > 0) {
    SetTimer(hwnd_, kLoopTimerId, static_cast<UINT>(interval), nullptr);
  } else {
    KillTimer(hwnd_, kLoopTimerId);
  }
}

void WindowHost::ScheduleLogSync() {
  if (log_timer_) return;
  const ULONGLONG since = GetTickCount64() - log_synced_at_;
  const ULONGLONG wait =
      std::max(kLogSettleMs, since < kLogIntervalMs ? kLogIntervalMs - since : 0);
  if (SetTimer(hwnd_, kLogTimerId, static_cast<UINT>(wait), nullptr)) {
    log_timer_ = true;
  } else {
    SyncLog();  // no timer to wait for: at once
  }
}

void WindowHost::SyncLog() {
  // Cleared first: a line logged from here on asks for the next catch-up.
  log_asked_.store(false);
  log_synced_at_ = GetTickCount64();
  HWND box = ControlWindow(kLogBox);
  if (!box) return;
  const MainWindow::LogUpdate u = model_.LogSince(log_shown_, log_trims_);
  log_shown_ = u.size;
  log_trims_ = u.trims;
  const std::wstring text = Utf8ToWide(u.text);
  if (u.whole) {
    // The model dropped old lines: the box shows what the model keeps.
    SetWindowTextW(box, text.c_str());
  } else if (text.empty()) {
    return;
  }
  // The three steps: the caret to the end, scrolled into view, then the empty selection there
  // replaced with the new text, so whatever the user selected stays as it is.
  const LRESULT length = GetWindowTextLengthW(box);
  SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
  if (!u.whole) SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

int WindowHost::ScreenWidth() {
  return GetSystemMetrics(SM_CXSCREEN);
}

int WindowHost::ScreenHeight() {
  return GetSystemMetrics(SM_CYSCREEN);
}

void WindowHost::MoveWindow(int left, int top) {
  RECT r;
  GetWindowRect(hwnd_, &r);
  // Same size, repainted at once.
  ::MoveWindow(hwnd_, left, top, r.right - r.left, r.bottom - r.top, TRUE);
  UpdateWindow(hwnd_);
}

void WindowHost::RequestDestroy() {
  PostMessageW(hwnd_, kDestroyMessage, 0, 0);
}

void WindowHost::ShowNormal() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
}

void WindowHost::ShowMessage(const std::string& text, const std::string& caption) {
  MessageBoxW(hwnd_, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), MB_OK);
}

void WindowHost::PostToUi(std::function<void()> fn) {
  auto* task = new std::function<void()>(std::move(fn));
  if (!PostMessageW(hwnd_, kTaskMessage, 0, reinterpret_cast<LPARAM>(task))) delete task;
}

namespace {

// Closes the message boxes that the thread `thread_id` shows (a failed bind's, say): the box's
// call returns as if it had been answered.
BOOL CALLBACK CloseMessageBox(HWND hwnd, LPARAM) {
  wchar_t cls[16];
  // "#32770": the class of dialog boxes, message boxes among them.
  if (GetClassNameW(hwnd, cls, 16) > 0 && std::wstring_view(cls) == L"#32770")
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return TRUE;
}

}  // namespace

void WindowHost::Join(std::thread& worker) {
  if (!worker.joinable()) return;
  HANDLE h = static_cast<HANDLE>(pthread_gethandle(worker.native_handle()));
  if (h) {
    const DWORD worker_id = GetThreadId(h);
    const ULONGLONG give_up_at = GetTickCount64() + kStopPatienceMs;
    bool gave_up = false;
    for (;;) {
      // A message box of the worker's waits for nobody now: it is closed, as often as one shows.
      if (worker_id) EnumThreadWindows(worker_id, CloseMessageBox, 0);
      const ULONGLONG now = GetTickCount64();
      const DWORD wait = gave_up ? kMessageBoxPollMs
                                 : static_cast<DWORD>(std::min<ULONGLONG>(
                                       kMessageBoxPollMs, give_up_at > now ? give_up_at - now : 0));
      const DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, wait, QS_SENDMESSAGE);
      if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
      if (r == WAIT_OBJECT_0 + 1) {
        // Serves only what other threads sent; posted input waits, so no click starts anything
        // while a run is being stopped.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        continue;
      }
      // The wait is over and the worker still sits in a plugin call: the call is given up, and
      // the plugin's thread stays behind in it.
      if (!gave_up && GetTickCount64() >= give_up_at) {
        gave_up = true;
        if (worker_id && ComPlugin::GiveUpCallOf(worker_id))
          model_.AppendLog("插件调用未在停止等待内返回：已放弃该调用，其线程留在后台");
      }
    }
  }
  worker.join();
}

}  // namespace qelvo
