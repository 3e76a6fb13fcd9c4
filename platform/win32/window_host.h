// The main window on Windows: the controls of the core's window model at their places, with
// their captions and given names, kept in step with the model, and the window's message loop.
// The model decides; this file only shows it and passes the user's clicks back.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/command_poll.h"
#include "app/main_window.h"

namespace qelvo {

// The window class of the main window, and the window property that holds each control's given
// name (a global atom), so the controller and the tests can find a control by its name.
inline constexpr const wchar_t* kMainWindowClass = L"QelvoPilotMain";
inline constexpr const wchar_t* kBrowserWindowClass = L"QelvoBrowserHost";
inline constexpr const wchar_t* kControlNameProperty = L"QelvoControlName";
// The main window's property that holds the face name of the controls' font (a global atom), set
// once every control that shows text answers WM_GETFONT with it: so the font can be checked from
// outside the program, where a font handle cannot be read.
inline constexpr const wchar_t* kControlFontProperty = L"QelvoControlFont";

class WindowHost : public CommandPlatform {
 public:
  // What the window's events run; each runs on the user-interface thread.
  struct Handlers {
    std::function<void()> created;               // once, after the window is shown: the start-up
    std::function<void()> timer;                 // the loop timer's tick
    std::function<void()> destroying;            // the window is about to go: the close sequence
    std::function<void()> start, stop, refresh;  // the three buttons
    std::function<void(int)> toolbar;            // toolbar button 0, 1 or 2
  };

  WindowHost(MainWindow& model, Handlers handlers);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
  // Creates the window and its controls at the model's places and shows it. False when the
  // window cannot be created.
  bool Create(HINSTANCE instance);
  // Serves the window's messages until the program is asked to end; returns the exit code.
  int Run();
  // Ends Run with `exit_code` (the close sequence's end of the program).
  void Quit(int exit_code);

  HWND hwnd() const { return hwnd_; }
  // The window that holds browser 1 or 2 (its control window); null for any other number.
  HWND BrowserWindow(int which) const;

  // CommandPlatform.
  int ScreenWidth() override;
  int ScreenHeight() override;
  void MoveWindow(int left, int top) override;
  void RequestDestroy() override;

  // Shows the window in its normal state.
  void ShowNormal();
  // A message box with an OK button; from any thread.
  void ShowMessage(const std::string& text, const std::string& caption);
  // Runs `fn` on the user-interface thread, later.
  void PostToUi(std::function<void()> fn);
  // Waits for `worker` to end while serving the messages other threads send to this one (the
  // worker's changes to the window wait for them).
  void Join(std::thread& worker);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();
  HWND ControlWindow(std::string_view name) const;
  // Brings the real window in line with the model for `what` (see MainWindow::on_change).
  void Mirror(std::string_view what);
  void MirrorCombo();
  void MirrorTimer();
  // Brings the log box in line with the model.
  void SyncLog();
  // A line from another thread waits for the box: the box catches up soon, and at most once
  // per interval.
  void ScheduleLogSync();
  // From any thread: runs Mirror on the user-interface thread and waits for it.
  void OnUiThread(UINT msg, const void* arg);

  MainWindow& model_;
  Handlers handlers_;
  HWND hwnd_ = nullptr;
  DWORD ui_thread_ = 0;
  HFONT font_ = nullptr;
  bool fonts_held_ = true;  // every control that shows text answers WM_GETFONT with font_
  struct Child {
    std::string name;
    std::string kind;
    HWND hwnd;
  };
  std::vector<Child> children_;
  std::vector<ATOM> atoms_;
  int timer_interval_ = 0;
  // A catch-up of the log box was asked for from another thread since the last one; its timer
  // runs; when the box last caught up (GetTickCount64).
  std::atomic<bool> log_asked_{false};
  bool log_timer_ = false;
  ULONGLONG log_synced_at_ = 0;
  size_t log_shown_ = 0;
  uint64_t log_trims_ = 0;
  std::vector<std::string> combo_items_;
  int exit_code_ = 0;
};

}  // namespace qelvo
