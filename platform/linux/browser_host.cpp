/*
 * Answers questions about the browser windows by arithmetic on their fixed handles: the distance
 * from a browser's base is the depth, and a child is the next number.
 */
#include "browser_host.h"

#include "web/game_window.h"

namespace qelvo {

std::string HeadlessPage::ClassName(int64_t hwnd) {
  static const char* const kClasses[3] = {"AtlAxWin", "Shell Embedding", "Shell DocObject View"};
  const int level = Level(hwnd);
  if (level < 0) return {};
  return level == 3 ? std::string(kIeServerClass) : kClasses[level];
}

int64_t HeadlessPage::FirstChild(int64_t hwnd) {
  const int level = Level(hwnd);
  return level >= 0 && level < 3 ? hwnd + 1 : 0;
}

// 0x10022 gives 2; 0x10024 belongs to neither browser and gives -1.
int HeadlessPage::Level(int64_t hwnd) {
  for (int which = 1; which <= 2; ++which)
    if (hwnd >= kBrowserHandles[which] && hwnd <= kBrowserHandles[which] + 3)
      return static_cast<int>(hwnd - kBrowserHandles[which]);
  return -1;
}

}  // namespace qelvo
