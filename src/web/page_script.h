// Running a script in the document of a page's window, the way each browser version allows: the
// window's execScript first (Internet Explorer before 11), then the script language's own eval
// called on the window by name (from Internet Explorer 11 on, where execScript is gone).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qelvo {

// The window of a shown document, as a page script reaches it.
class ScriptWindow {
 public:
  virtual ~ScriptWindow() = default;
  // The window's execScript with the language "JavaScript"; false when it fails or is missing.
  virtual bool ExecScript(const std::string& script) = 0;
  // The window's "eval" method, found by name and called with the script; false when there is no
  // such method or the call fails.
  virtual bool Eval(const std::string& script) = 0;
};

// The line the log gets when neither way runs the script.
inline constexpr const char* kPageScriptFailed =
    "页面整理脚本无法运行：execScript 与 eval 均失败，页面未整理";

// Runs `script` in `window`: execScript, and eval when that fails. True when one of them ran it;
// when both fail, `log` gets kPageScriptFailed once.
bool RunPageScriptIn(ScriptWindow& window, const std::string& script,
                     const std::function<void(std::string_view)>& log);

}  // namespace qelvo
