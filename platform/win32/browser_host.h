// One embedded web browser control, hosted in a child window of the main window through the OLE
// container interfaces: it navigates, goes back and forward, reloads, hands its application
// object to the other browser's new-window request, and runs a script in its document with the
// document's own script execution. Also the window tree and page-script host the core searches
// the game page with.
#pragma once

#include <windows.h>
// (windows.h first: the headers below need its types)
#include <exdisp.h>
#include <ocidl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "web/game_window.h"

namespace qelvo {

class BrowserHost {
 public:
  // The control lives in `container`, a child window of the control's size.
  explicit BrowserHost(HWND container);
  ~BrowserHost();
  BrowserHost(const BrowserHost&) = delete;
  BrowserHost& operator=(const BrowserHost&) = delete;

  // Creates and activates the control; false when the system has none.
  bool Create();
  // Releases the control (before the window goes).
  void Close();

  HWND hwnd() const { return container_; }
  bool created() const { return browser_ != nullptr; }
  void SetVisible(bool visible);
  bool Navigate(const std::string& url);
  void GoBack();
  void GoForward();
  void Reload();
  // The control's application object, with a reference for the caller; null when none.
  IDispatch* Application();
  // Runs `script` (JavaScript) in the document shown, through the window's execScript or else
  // its eval; false when there is no document or neither runs it (`log` then gets one line).
  bool RunScript(const std::string& script,
                 const std::function<void(std::string_view)>& log = nullptr);

  // The page asks for a new window: the handler returns the object that is to receive it (with
  // a reference for the control), or null to let the control do as it would.
  std::function<IDispatch*()> on_new_window;

  class Site;

 private:
  HWND container_;
  Site* site_ = nullptr;
  IUnknown* object_ = nullptr;  // the control, as IOleObject
  IWebBrowser2* browser_ = nullptr;
  IConnectionPoint* events_ = nullptr;
  DWORD cookie_ = 0;
};

// The Win32 window tree, and the page script run in whichever hosted browser holds the
// rendering window.
class WinPage : public WindowTree, public PageScriptHost {
 public:
  // `log` gets the line of a page script that could not be run.
  WinPage(std::array<BrowserHost*, 2> browsers, std::function<void(std::string_view)> log)
      : browsers_(browsers), log_(std::move(log)) {}
  std::string ClassName(int64_t hwnd) override;
  int64_t FirstChild(int64_t hwnd) override;
  int64_t NextSibling(int64_t hwnd) override;
  void RunPageScript(int64_t ie_server, const std::string& script) override;

 private:
  std::array<BrowserHost*, 2> browsers_;
  std::function<void(std::string_view)> log_;
};

}  // namespace qelvo
