/*
 * Makes a plugin object creatable at start-up, then gives each run its own. PreparePlugin makes
 * the directory and tries to create an object; only when that fails does it drop a registration of
 * another path, write a missing DLL, register it and try once more. It leaves dll_path_ for
 * CreateObject and failure_ for Explanation, so it has to run before both.
 */
#include "automation/plugin_setup.h"

namespace qelvo {
namespace {

constexpr const char* kBindDisplay = "dx2";
constexpr const char* kBindMouse = "windows3";

}  // namespace

std::string QuoteArgument(std::string_view arg) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // The held-back backslashes are doubled and one more escapes the quote: a\"b has 1 before
      // its quote, so 1 * 2 + 1 = 3 go out.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string RegisterCommandLine(std::string_view dll) {
  return "regsvr32 /s " + QuoteArgument(dll);
}

std::string UnregisterCommandLine(std::string_view dll) {
  return "regsvr32 /u /s " + QuoteArgument(dll);
}

std::string PluginSetup::PreparePlugin(const std::string& release_path) {
  failure_.clear();
  if (release_path.find('.') == std::string::npos) {
    failure_ = "插件的释放路径 " + release_path + " 不符合格式";
    return kReleasePathMalformed;
  }
  dll_path_ = release_path;
  if (const size_t slash = dll_path_.rfind('\\'); slash != std::string::npos && slash > 0)
    machine_.CreateDirectories(dll_path_.substr(0, slash));

  // A machine that can already create the object keeps its file and registration as they are.
  test_object_ = machine_.CreateObject(kPluginProgId, dll_path_);
  if (test_object_) return test_object_->Ver();

  // A registration that points elsewhere is removed first. With none there is nothing to remove.
  const std::string registered = machine_.ReadClassesRootDefault(kPluginServerKey);
  // The compare is exact, so the same path in another letter case is unregistered too. The result
  // is not looked at: the registration below is tried either way.
  if (!registered.empty() && registered != dll_path_)
    machine_.RunHiddenAndWait(kRegistrationProgram, UnregisterCommandLine(registered));

  // An existing file is never replaced, whatever it holds.
  if (!machine_.FileExists(dll_path_)) {
    if (embedded_.empty()) {
      failure_ = "程序里没有带插件 dm.dll，" + dll_path_ + " 也没有";
      return kPluginUnpackFailed;
    }
    if (!machine_.WriteNewFile(dll_path_, embedded_)) {
      const std::string why = machine_.LastWriteError();
      failure_ = "插件 dm.dll 无法写到 " + dll_path_ + (why.empty() ? "" : "（" + why + "）");
      return kPluginUnpackFailed;
    }
  }

  // False is reported as regsvr32 not starting; whether the registration took shows only when the
  // object is created below.
  if (!machine_.RunHiddenAndWait(kRegistrationProgram, RegisterCommandLine(dll_path_))) {
    failure_ = "插件 " + dll_path_ + " 无法注册（注册程序 regsvr32 无法启动）";
    return kPluginRegisterFailed;
  }

  test_object_ = machine_.CreateObject(kPluginProgId, dll_path_);
  if (!test_object_) {
    failure_ = "插件 " + dll_path_ + " 已写出并注册，但无法创建 dm.dmsoft 对象";
    return kPluginCreateFailed;
  }
  return test_object_->Ver();
}

std::string PluginSetup::Explanation(bool own_engine) const {
  if (failure_.empty()) return {};
  return failure_ + (own_engine ? "：运行时改用自带的识别引擎，脚本照常运行"
                                : "：没有识别引擎可用，脚本看不到游戏画面");
}

std::shared_ptr<Plugin> PluginSetup::CreateObject() {
  return machine_.CreateObject(kPluginProgId, dll_path_);
}

int CreatePluginInstance(PluginTable& table, std::shared_ptr<Plugin> object) {
  return table.Add(std::move(object));
}

void SetUpRunPlugin(Plugin* plugin, std::string_view run_dir,
                    const std::function<void(std::string_view)>& log) {
  log("设置游戏弹窗");
  if (plugin) plugin->SetShowErrorMsg(0);
  log("等待设置游戏运行路径");
  if (plugin) plugin->SetPath(std::string(run_dir) + "\\zrth\\");
  log("等待设置脚本运行环境");
  if (plugin) plugin->SetDict(0, "qelvo.txt");
}

int Bind(Plugin* plugin, int64_t hwnd, std::string_view keyboard) {
  if (!plugin) return 0;
  return plugin->BindWindow(hwnd, kBindDisplay, kBindMouse, std::string(keyboard), 0);
}

// Unlike the form above, an emptied slot does not give 0 here: BindWindow goes through
// Session::plugin, which throws StopSignal.
int Bind(Session& s, int64_t hwnd, std::string_view keyboard) {
  return BindWindow(s, hwnd, kBindDisplay, kBindMouse, keyboard, 0);
}

}  // namespace qelvo
