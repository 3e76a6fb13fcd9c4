// The headless instance's two browsers. The window model holds their visibility and there is no
// page: a navigation is only reported. Their window handles are fixed numbers, each with the
// browser control's windows below it.
#pragma once

#include <cstdint>
#include <string>

#include "ports/ports.h"

namespace qelvo {

// The browsers' controls in the window model, by number (1 and 2).
inline constexpr const char* kBrowserNames[3] = {"", "互联网浏览器1", "互联网浏览器2"};
// The browser controls' window handles; each has its rendering window three levels below.
inline constexpr int64_t kBrowserHandles[3] = {0, 0x10010, 0x10020};

// The browser control's windows: the control, its embedding, the document view and the rendering
// window, each the only child of the one before. There is no document to run a script in.
class HeadlessPage : public WindowTree, public PageScriptHost {
 public:
  std::string ClassName(int64_t hwnd) override;
  int64_t FirstChild(int64_t hwnd) override;
  int64_t NextSibling(int64_t) override { return 0; }
  void RunPageScript(int64_t, const std::string&) override {}

 private:
  static int Level(int64_t hwnd);
};

}  // namespace qelvo
