// The seam between the portable core and a platform: every port the core needs from the system it
// runs on, in one header. A platform (platform/linux, platform/win32) implements them, the tests
// fake them, and the core reaches the system through nothing else. Only interfaces here, with the
// plain data they carry.
//
//   Clock            local time and the waits of a run (core/clock.h, beside the core's own real
//                    and virtual clocks)
//   Plugin           the screen-automation plugin's verbs, one object per run
//   PluginMachine    what preparing the plugin touches: COM creation, the registry, files and the
//                    registration program
//   Transport        one HTTP GET of the sign-in
//   WindowTree       the system's window tree, searched for the browser's rendering window
//   PageScriptHost   a script run in the document of a rendering window
//   BrowserPort      the two browsers as the toolbar sees them
//   StartupPlatform  the browsers and the window's look, as the start-up sets them
//   RunPlatform      what a run needs from the window: browsers, plugin objects, message boxes,
//                    the user-interface thread, the clock
//   CommandPlatform  the screen and the window's place, for the command-file poll
//   ProcessPort      the process list and the program's end
//
// The run directory and a browser's visibility are asked by more than one of these; each is
// declared once, in a small base that every port needing it shares, so one object that is several
// ports answers it once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"

namespace qelvo {

// ---- The screen-automation plugin ----

// The screen-automation plugin as the program calls it: one object per run, every verb by name.
// Coordinates are client pixels of the bound window. Search results are written to x and y, -1
// and -1 when nothing matched. The real plugin is a COM object on Windows; the simulator answers
// from a scene.
// What a recognition engine of our own has cost a run: searches, the frames captured for them,
// and the real time of each part in microseconds (the searching alone, without the capture).
struct EngineCost {
  int64_t searches = 0;
  int64_t frames = 0;
  int64_t capture_us = 0, slowest_capture_us = 0;
  int64_t search_us = 0, slowest_search_us = 0;
  bool operator==(const EngineCost&) const = default;
  EngineCost& operator+=(const EngineCost& o) {
    searches += o.searches;
    frames += o.frames;
    capture_us += o.capture_us;
    search_us += o.search_us;
    if (o.slowest_capture_us > slowest_capture_us) slowest_capture_us = o.slowest_capture_us;
    if (o.slowest_search_us > slowest_search_us) slowest_search_us = o.slowest_search_us;
    return *this;
  }
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual int BindWindow(int64_t hwnd, const std::string& display, const std::string& mouse,
                         const std::string& keyboard, int mode) = 0;
  virtual int UnBindWindow() = 0;
  virtual int SetShowErrorMsg(int show) = 0;
  virtual int SetPath(const std::string& directory) = 0;
  virtual int SetDict(int index, const std::string& file) = 0;

  virtual int FindPic(int x1, int y1, int x2, int y2, const std::string& pictures,
                      const std::string& delta_color, float similarity, int direction, int& x,
                      int& y) = 0;
  virtual int FindStrFast(int x1, int y1, int x2, int y2, const std::string& text,
                          const std::string& color, float similarity, int& x, int& y) = 0;
  virtual int FindColor(int x1, int y1, int x2, int y2, const std::string& color, float similarity,
                        int direction, int& x, int& y) = 0;
  virtual std::string Ocr(int x1, int y1, int x2, int y2, const std::string& color,
                          float similarity) = 0;

  virtual int MoveTo(int x, int y) = 0;
  virtual int MoveR(int dx, int dy) = 0;
  virtual int LeftClick() = 0;
  virtual int LeftDown() = 0;
  virtual int LeftUp() = 0;
  virtual int KeyPress(int vk) = 0;
  virtual int KeyDown(int vk) = 0;
  virtual int KeyUp(int vk) = 0;

  virtual std::string EnumWindow(int64_t parent, const std::string& title,
                                 const std::string& class_name, int filter) = 0;
  virtual std::string Ver() = 0;

  // The script is about to wait: what the window shows may change meanwhile. Only our own
  // recognition engine keeps a frame from one search to the next; the others do nothing.
  virtual void WaitBegins() {}
  // The engine's cost since the last call; false for a plugin that does not count it (the
  // outside plugin, the simulator).
  virtual bool TakeCost(EngineCost& since_last) { return false; }

  // Writes the last frame the plugin looked at as a PNG file, for the watchdog's evidence. Only
  // our own recognition engine keeps frames; the others answer false.
  virtual bool SaveFrame(const std::string& png_path) { return false; }
};

// The machine as plugin preparation sees it: COM, the registry, the file system and child
// programs. Paths are Windows paths in UTF-8. The Windows program implements it; tests fake it.
class PluginMachine {
 public:
  virtual ~PluginMachine() = default;
  // A plugin object of `prog_id` whose server file is `server_file`; null when it cannot be made.
  virtual std::shared_ptr<Plugin> CreateObject(const std::string& prog_id,
                                               const std::string& server_file) = 0;
  // The default value of the HKEY_CLASSES_ROOT key `key`; empty when there is none.
  virtual std::string ReadClassesRootDefault(const std::string& key) = 0;
  // Creates `dir` and its parents; an existing directory is no error, and failures are not
  // reported (the file write that follows finds them).
  virtual void CreateDirectories(const std::string& dir) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // Writes a new file holding `bytes`, whole or not at all. False when it cannot be written.
  virtual bool WriteNewFile(const std::string& path, std::span<const unsigned char> bytes) = 0;
  // The system's reason why the last WriteNewFile failed, in the system's words; empty when not
  // known.
  virtual std::string LastWriteError() { return {}; }
  // Starts the system program `program` without a shell and without a window, with
  // `command_line` as its whole command line, and waits for it to end. False when it could not be
  // started; its exit code is not looked at.
  virtual bool RunHiddenAndWait(const std::string& program, const std::string& command_line) = 0;
};

// ---- The sign-in's HTTP ----

// The parts of a URL as the sign-in reads them.
struct UrlParts {
  bool secure = false;  // the first five characters, lower-cased, are "https"
  std::string host;     // after "http://" or "https://", up to the first "/", without ":port"
  int port = 0;         // after the colon, else 443 or 80; 0 when the colon holds no valid port
  std::string path;     // from the first "/" after the host, query included; "/" when none
};

// One GET as the transport is to make it.
// The limits of one request, redirects included, in milliseconds.
struct RequestLimits {
  int64_t connect_ms = 10000;  // to connect to a host
  int64_t total_ms = 30000;    // for the whole request, from the first connection to the last byte
};

// An answer's header (status line and header lines) may hold at most this many bytes.
inline constexpr size_t kMaxHeaderBytes = 1024 * 1024;

struct HttpGet {
  std::string url;  // as asked for
  UrlParts parts;
  bool no_redirect = false;          // answer a redirect rather than following it
  std::vector<std::string> headers;  // "Name: value", in sending order; the Referer among them
  std::string user_agent;
  RequestLimits limits;
};

// Why a request got no answer, where the sign-in tells the cases apart.
enum class HttpFailure {
  kNone,
  kConnectLimit,     // no connection within limits.connect_ms
  kTotalLimit,       // the request ran past limits.total_ms
  kHeaderTooLong,    // the answer's header ran past kMaxHeaderBytes (or the transport's own limit)
  kRedirectRefused,  // a redirect from HTTPS to plain HTTP
  kOther,
};

struct HttpReply {
  int status = 0;     // 0 when no answer came
  std::string body;   // the whole body; empty when no answer came
  std::string error;  // why no answer came; empty otherwise
  HttpFailure failure = HttpFailure::kNone;
};

// WinINet on Windows, libcurl on Linux.
class Transport {
 public:
  virtual ~Transport() = default;
  // Makes the request without a cache, with no proxy, certificates verified, the cookies of
  // earlier answers sent back, and within request.limits; an empty body when no answer came.
  // Redirects (unless request.no_redirect) are followed one step at a time under the rules of
  // CheckRedirect (web/http_request.h): HTTPS to HTTP refused; after another host (name or port)
  // no Referer and no cookies.
  virtual HttpReply Get(const HttpGet& request) = 0;
};

// ---- The browser's page ----

// The window tree as the system lists it. Handles are plain numbers; 0 is no window.
class WindowTree {
 public:
  virtual ~WindowTree() = default;
  // The class name of `hwnd` (the system gives at most 255 characters); empty for no window.
  virtual std::string ClassName(int64_t hwnd) = 0;
  // The first child of `hwnd`, and the next sibling of `hwnd`, in the system's order; 0 for none.
  virtual int64_t FirstChild(int64_t hwnd) = 0;
  virtual int64_t NextSibling(int64_t hwnd) = 0;
};

// Runs a script text in the document shown by a rendering window ("ExcJs" of "exjs.dll" on
// Windows). Its result is not used; a failing script changes nothing.
class PageScriptHost {
 public:
  virtual ~PageScriptHost() = default;
  virtual void RunPageScript(int64_t ie_server, const std::string& script) = 0;
};

// ---- The main window ----

// Asked by the start-up and by the runs.
class RunDirectoryPort {
 public:
  virtual ~RunDirectoryPort() = default;
  // The run directory, the program's directory, as Windows writes it: without a trailing
  // backslash.
  virtual std::string RunDirectory() = 0;
};

// Asked by the runs and by the toolbar.
class BrowserVisibilityPort {
 public:
  virtual ~BrowserVisibilityPort() = default;
  // Browser 1 or 2 is visible.
  virtual bool BrowserVisible(int which) = 0;
};

// What the toolbar acts on: the two browsers, numbered 1 and 2.
class BrowserPort : public virtual BrowserVisibilityPort {
 public:
  virtual void GoBack(int which) = 0;
  virtual void Reload(int which) = 0;
  virtual void GoForward(int which) = 0;
};

// The browsers and the window's look, as the start-up and the new-window handler need them.
class StartupPlatform : public virtual RunDirectoryPort {
 public:
  // The cosmetic skin of the window; any look, or none.
  virtual void ApplySkin() = 0;
  // Shows or hides browser 1 or 2.
  virtual void SetBrowserVisible(int which, bool visible) = 0;
  // Browser 1 or 2 loads `url`; the navigation is not checked.
  virtual void Navigate(int which, const std::string& url) = 0;
};

// The Windows facts a run needs; the Windows program implements them, the tests fake them.
class RunPlatform : public virtual RunDirectoryPort, public virtual BrowserVisibilityPort {
 public:
  // Browser 1 or 2's control's window handle.
  virtual int64_t BrowserHandle(int which) = 0;
  // Lays the game page out in the browser control `browser`: finds its rendering window and runs
  // the page clean-up script in it (CleanUpPage of web/game_window.h does both).
  virtual void CleanUpPage(int64_t browser) = 0;
  // A new plugin object for the plugin table.
  virtual std::shared_ptr<Plugin> CreatePlugin() = 0;
  // A new object of our own recognition engine over the game window, where the platform has one
  // (app/engine_choice.h decides between the two); null where it has none.
  virtual std::shared_ptr<Plugin> CreateOwnEngine() { return nullptr; }
  // Shows the main window in its normal state.
  virtual void ShowNormal() = 0;
  // A message box with an OK button. May be called from the worker thread.
  virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
  // Runs `fn` on the user-interface thread, later. Called from the worker thread.
  virtual void PostToUi(std::function<void()> fn) = 0;
  // Waits for the worker to end. On Windows this keeps serving the window's messages, since the
  // worker's log lines are sent to the user-interface thread.
  virtual void Join(std::thread& worker) { worker.join(); }
  // The clock the runs wait on.
  virtual Clock& clock() = 0;
};

// What the command-file poll needs from the Windows program.
class CommandPlatform {
 public:
  virtual ~CommandPlatform() = default;
  // The size of the primary display, in pixels.
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // Moves the main window to (left, top), keeping its size, and repaints it at once.
  virtual void MoveWindow(int left, int top) = 0;
  // Asks for the main window's destruction, which its message loop carries out after this tick;
  // the close sequence then ends the program.
  virtual void RequestDestroy() = 0;
};

// The process list and the program's end.
class ProcessPort {
 public:
  struct Process {
    uint32_t id = 0;
    std::string exe_name;  // the executable's file name, without its directory
  };
  virtual ~ProcessPort() = default;
  // The process of a top-level window whose title is `title`, if there is one.
  virtual std::optional<uint32_t> TopLevelWindowProcess(const std::string& title) = 0;
  // The running processes, in the system's order.
  virtual std::vector<Process> Processes() = 0;
  virtual void Terminate(uint32_t id, int exit_code) = 0;
  // Ends this program. A platform that ends more gently may return; the program then ends as
  // soon as the close handler has returned, a running run with it.
  virtual void ExitProgram(int exit_code) = 0;
};

}  // namespace qelvo
