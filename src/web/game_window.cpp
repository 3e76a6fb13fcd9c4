#include "web/game_window.h"

namespace qelvo {

int64_t FindIeServerWindow(WindowTree& tree, int64_t hwnd) {
  if (tree.ClassName(hwnd) == kIeServerClass) return hwnd;
  for (int64_t child = tree.FirstChild(hwnd); child != 0; child = tree.NextSibling(child)) {
    if (tree.ClassName(child) == kIeServerClass) return child;
    if (int64_t below = FindIeServerWindow(tree, child); below != 0) return below;
  }
  return 0;
}

const std::string& PageCleanupScript() {
  // Remove the site's "bar-box" strip, drop the body's top padding and size the game's frame to
  // 1084 by 650, so the game sits where the script's fixed regions expect it.
  static const std::string script =
      "var el = document.getElementsByTagName(\"div\"); for(var i=0;i<el.length;i++){ "
      "if(el[i].className==\"bar-box\"){el[i].parentElement.removeChild(el[i]);; break;} }\r\n"
      "document.getElementsByTagName(\"body\")[0].setAttribute(\"style\",\"padding-top: 0px\")\r\n"
      "var side = document.getElementById(\"iframepage\"); side.style.width=1084+\"px\";\r\n"
      "var side = document.getElementById(\"iframepage\"); side.style.height=650+\"px\";";
  return script;
}

void CleanUpPage(WindowTree& tree, PageScriptHost& host, int64_t browser) {
  host.RunPageScript(FindIeServerWindow(tree, browser), PageCleanupScript());
}

}  // namespace qelvo
