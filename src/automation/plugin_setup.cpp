/*
 * Gets a plugin object ready in two phases. PreparePlugin comes first, because it fixes the DLL
 * path that CreateObject uses later; it tries to create an object, and only when that fails does
 * it repair the registration and file and try once more. Each run's object is then configured by
 * SetUpRunPlugin and bound through one of the Bind overloads, which share the display and mouse
 * modes.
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
    // Backslashes are held back until the next character decides their meaning. One backslash
    // before a quote becomes three, while those in C:\x stay single.
    if (c == '"') {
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
  // This refusal comes before dll_path_ is assigned, so an earlier path stays in force.
  if (release_path.find('.') == std::string::npos) return kReleasePathMalformed;
  dll_path_ = release_path;
  if (const size_t slash = dll_path_.rfind('\\'); slash != std::string::npos && slash > 0)
    machine_.CreateDirectories(dll_path_.substr(0, slash));

  // A machine that can already create the object keeps its file and registration as they are.
  test_object_ = machine_.CreateObject(kPluginProgId, dll_path_);
  if (test_object_) return test_object_->Ver();

  // A registration that points elsewhere is removed first. With none there is nothing to remove.
  const std::string registered = machine_.ReadClassesRootDefault(kPluginServerKey);
  if (!registered.empty() && registered != dll_path_)
    machine_.RunHiddenAndWait(kRegistrationProgram, UnregisterCommandLine(registered));

  // An existing file is never replaced, whatever it holds.
  if (!machine_.FileExists(dll_path_) &&
      (embedded_.empty() || !machine_.WriteNewFile(dll_path_, embedded_)))
    return kPluginUnpackFailed;

  if (!machine_.RunHiddenAndWait(kRegistrationProgram, RegisterCommandLine(dll_path_)))
    return kPluginRegisterFailed;

  // The second attempt is the real proof, since a successful registration run alone does not show
  // that the object can be created.
  test_object_ = machine_.CreateObject(kPluginProgId, dll_path_);
  if (!test_object_) return kPluginCreateFailed;
  return test_object_->Ver();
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

// Unlike the pointer form, this one throws StopSignal when the run's slot is empty or a stop is
// requested, instead of returning 0.
int Bind(Session& s, int64_t hwnd, std::string_view keyboard) {
  return BindWindow(s, hwnd, kBindDisplay, kBindMouse, keyboard, 0);
}

}  // namespace qelvo
