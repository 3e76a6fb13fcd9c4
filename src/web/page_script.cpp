#include "web/page_script.h"

namespace qelvo {

bool RunPageScriptIn(ScriptWindow& window, const std::string& script,
                     const std::function<void(std::string_view)>& log) {
  if (window.ExecScript(script) || window.Eval(script)) return true;
  if (log) log(kPageScriptFailed);
  return false;
}

}  // namespace qelvo
