// A game window of ours for the Wine tests: it plays a scenario of the simulated game as pixels,
// the way the game's own window shows itself inside the browser.
//
//   qelvo-gamewindow.exe SCENARIO RESOURCES [--overlay] [--inputs FILE]
//
// It writes the pictures and the dictionary that draw the scenario into RESOURCES (the program's
// resource folder; the dictionary is "qelvo.txt"), waits for the program's main window, and makes
// a window of the game's class "AfxWnd90su" as a child of its visible browser, sized to it. It
// draws the scenario's screen there frame by frame (sim/scene_frame.h) and applies the scenario's
// rules to the clicks and keys posted to it, as the simulator does for the plugin's clicks and
// keys; the game clock starts at the scenario's clock and keeps pace with the real one.
//
// --overlay also shows the frames in a borderless window of its own over the child: Wine's X11
// driver draws nothing of a child window whose parent belongs to another process, so only there
// do the frames reach the screen. --inputs names a file that gets one line per click ("click
// x,y") and key ("keydown vk" / "keyup vk") the game took, and "malformed ..." for a button or key
// message that no real mouse or keyboard would send; it is made once the game shows.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scene_clock.h"
#include "sim/pixel_alphabet.h"
#include "sim/scenario.h"
#include "sim/scene_frame.h"
#include "sim/sim_plugin.h"
#include "wide.h"

namespace {

using namespace qelvo;

constexpr const wchar_t* kGameClass = L"AfxWnd90su";
constexpr const wchar_t* kOverlayClass = L"QelvoGameScreen";
// The program's main window and its browser windows.
constexpr const wchar_t* kMainWindowClass = L"QelvoPilotMain";
constexpr const wchar_t* kBrowserWindowClass = L"QelvoBrowserHost";
constexpr UINT_PTR kTick = 1;
constexpr UINT kTickMs = 20;

bool SameScreen(const std::vector<sim::Thing>& a, const std::vector<sim::Thing>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const sim::Thing &x = a[i], &y = b[i];
    if (x.kind != y.kind || x.id != y.id || x.value != y.value || x.color != y.color ||
        x.at.x != y.at.x || x.at.y != y.at.y || x.similarity != y.similarity)
      return false;
  }
  return true;
}

struct Game {
  Game(const sim::Scenario& s, FILE* inputs_file)
      : clock(s.clock),
        inputs(inputs_file),
        sim(clock, s.screen, s.rules, [this](const std::string& kind, const std::string& detail) {
          if (inputs) {
            std::fprintf(inputs, "%s %s\n", kind.c_str(), detail.c_str());
            std::fflush(inputs);
          }
        }) {}

  PacedClock clock;
  FILE* inputs;
  sim::SimPlugin sim;
  sim::PixelAlphabet alphabet;
  std::vector<sim::Thing> shown;
  bool drawn = false;
  vision::Image frame;
  HWND child = nullptr;
  HWND overlay = nullptr;
};

Game* g_game = nullptr;

// Draws the screen again when the rules changed it, and keeps the overlay over the child.
void Refresh() {
  Game& g = *g_game;
  g.clock.Sync();
  std::vector<sim::Thing> now = g.sim.Screen();
  RECT client{};
  GetClientRect(g.child, &client);
  const bool resized = client.right != g.frame.width || client.bottom != g.frame.height;
  if (!g.drawn || resized || !SameScreen(now, g.shown)) {
    g.shown = std::move(now);
    g.drawn = true;
    g.frame = sim::RenderFrame(g.alphabet, g.shown, client.right, client.bottom);
    for (HWND h : {g.child, g.overlay})
      if (h) {
        InvalidateRect(h, nullptr, FALSE);
        UpdateWindow(h);
      }
  }
  if (g.overlay) {
    POINT origin{0, 0};
    ClientToScreen(g.child, &origin);
    RECT at{};
    GetWindowRect(g.overlay, &at);
    if (at.left != origin.x || at.top != origin.y || at.right - at.left != client.right ||
        at.bottom - at.top != client.bottom)
      SetWindowPos(g.overlay, nullptr, origin.x, origin.y, client.right, client.bottom,
                   SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const vision::Image& f = g_game->frame;
  if (!f.empty()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = f.width;
    info.bmiHeader.biHeight = -f.height;  // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(f.width), static_cast<DWORD>(f.height), 0, 0, 0,
                      static_cast<UINT>(f.height), f.pixels.data(), &info, DIB_RGB_COLORS);
  }
  EndPaint(hwnd, &ps);
}

// The signed client point of a mouse message.
POINT PointOf(LPARAM l) {
  return {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
}

// Why a button or key message is not one a real mouse or keyboard would send; empty when it is.
std::string Malformed(UINT message, WPARAM w, LPARAM l) {
  const uint32_t bits = static_cast<uint32_t>(l);
  const bool key = message == WM_KEYDOWN || message == WM_KEYUP;
  if (message == WM_LBUTTONDOWN && !(w & MK_LBUTTON)) return "no MK_LBUTTON";
  if (message == WM_LBUTTONUP && (w & MK_LBUTTON)) return "MK_LBUTTON";
  if (!key) return {};
  if ((bits & 0xFFFFu) != 1) return "repeat count";
  if (((bits >> 16) & 0xFFu) != (MapVirtualKeyW(static_cast<UINT>(w), MAPVK_VK_TO_VSC) & 0xFFu))
    return "scan code";
  const uint32_t state = bits >> 30;  // previous state, transition state
  if (message == WM_KEYDOWN && (state & 2u)) return "transition";
  if (message == WM_KEYUP && state != 3u) return "previous or transition state";
  return {};
}

LRESULT CALLBACK GameProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  Game* g = g_game;
  // A message no real device would send is written down instead of being played.
  if (const std::string why = Malformed(message, w, l); !why.empty()) {
    if (g->inputs) {
      std::fprintf(g->inputs, "malformed %#x %s\n", message, why.c_str());
      std::fflush(g->inputs);
    }
    return 0;
  }
  switch (message) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (w == kTick) Refresh();
      return 0;
    case WM_MOUSEMOVE: {
      const POINT p = PointOf(l);
      g->clock.Sync();
      g->sim.MoveTo(p.x, p.y);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const POINT p = PointOf(l);
      g->clock.Sync();
      g->sim.MoveTo(p.x, p.y);
      g->sim.LeftDown();
      return 0;
    }
    case WM_LBUTTONUP: {
      // A click is done when the button comes up: the game reacts then.
      const POINT p = PointOf(l);
      g->clock.Sync();
      g->sim.MoveTo(p.x, p.y);
      g->sim.LeftUp();
      g->sim.LeftClick();
      Refresh();
      return 0;
    }
    case WM_KEYDOWN:
      // Bit 30 set: the key was down already, a repeat.
      if (!(l & (LPARAM{1} << 30))) {
        g->clock.Sync();
        g->sim.KeyDown(static_cast<int>(w));
        Refresh();
      }
      return 0;
    case WM_KEYUP:
      g->clock.Sync();
      g->sim.KeyUp(static_cast<int>(w));
      Refresh();
      return 0;
    case WM_DESTROY:
      if (hwnd == g->child) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, message, w, l);
}

HWND VisibleBrowser(HWND main) {
  for (HWND c = FindWindowExW(main, nullptr, kBrowserWindowClass, nullptr); c;
       c = FindWindowExW(main, c, kBrowserWindowClass, nullptr))
    if (IsWindowVisible(c)) return c;
  return nullptr;
}

// The program's visible browser window, waited for up to two minutes.
HWND WaitForBrowser() {
  for (int i = 0; i < 1200; ++i) {
    if (HWND main = FindWindowW(kMainWindowClass, nullptr))
      if (HWND browser = VisibleBrowser(main)) return browser;
    Sleep(100);
  }
  return nullptr;
}

int Run(HINSTANCE instance, int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: qelvo-gamewindow SCENARIO RESOURCES [--overlay] [--inputs FILE]\n");
    return 2;
  }
  bool overlay = false;
  const wchar_t* inputs_path = nullptr;
  for (int i = 3; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--overlay") {
      overlay = true;
    } else if (a == L"--inputs" && i + 1 < argc) {
      inputs_path = argv[++i];
    } else {
      std::fprintf(stderr, "qelvo-gamewindow: unknown argument\n");
      return 2;
    }
  }
  sim::Scenario scenario;
  try {
    scenario = sim::ParseScenario(sim::ReadScenarioFile(WideToUtf8(argv[1])));
  } catch (const sim::ScenarioError& e) {
    std::fprintf(stderr, "qelvo-gamewindow: scenario: %s\n", e.what());
    return 2;
  }
  Game game(scenario, nullptr);
  g_game = &game;
  // Every picture and word the scenario can show, in the scenario's order, as the pixel
  // simulation makes them.
  sim::LearnThings(game.alphabet, scenario.screen);
  for (const sim::Rule& r : scenario.rules) sim::LearnThings(game.alphabet, r.add);
  std::string error;
  if (!sim::WriteResources(game.alphabet, std::filesystem::path(argv[2]), "qelvo.txt", error)) {
    std::fprintf(stderr, "qelvo-gamewindow: %s\n", error.c_str());
    return 1;
  }

  const HWND browser = WaitForBrowser();
  if (!browser) {
    std::fprintf(stderr, "qelvo-gamewindow: no visible browser of the program\n");
    return 1;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = GameProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kGameClass;
  if (!RegisterClassW(&wc)) return 1;
  wc.lpszClassName = kOverlayClass;
  if (overlay && !RegisterClassW(&wc)) return 1;

  RECT area{};
  GetClientRect(browser, &area);
  // A child of a window of another process: the system allows it, as a plugin inside the browser.
  game.child = CreateWindowExW(0, kGameClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                               area.right, area.bottom, browser, nullptr, instance, nullptr);
  if (!game.child) return 1;
  SetWindowPos(game.child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (overlay) {
    POINT origin{0, 0};
    ClientToScreen(game.child, &origin);
    // Owned by the program's main window, so it stays above it whenever that comes up.
    game.overlay =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kOverlayClass, L"",
                        WS_POPUP | WS_VISIBLE, origin.x, origin.y, area.right, area.bottom,
                        GetAncestor(browser, GA_ROOT), nullptr, instance, nullptr);
  }
  Refresh();
  SetTimer(game.child, kTick, kTickMs, nullptr);
  // The file is there once the game shows: a test waits for it.
  if (inputs_path) game.inputs = _wfopen(inputs_path, L"wb");

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  if (game.inputs) std::fclose(game.inputs);
  g_game = nullptr;
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return Run(GetModuleHandleW(nullptr), argc, argv);
}
