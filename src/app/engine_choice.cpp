/*
 * Reads the recognition settings from the settings file and picks the engine for a run, taking the
 * default where a setting is absent or malformed.
 */
#include "app/engine_choice.h"

#include "core/ini.h"
#include "web/login.h"

namespace qelvo {

EngineChoice ReadEngineChoice(const std::filesystem::path& run_dir) {
  return IniRead(run_dir / kSettingsFileName, kRecognitionSection, kEngineKey) == kOwnEngineValue
             ? EngineChoice::kOwnAlways
             : EngineChoice::kPluginFirst;
}

int ReadFrameLimitMs(const std::filesystem::path& run_dir) {
  const std::string text =
      IniRead(run_dir / kSettingsFileName, kRecognitionSection, kFrameLimitKey);
  // At most five digits, so the number built below stays within 99999 and cannot overflow: "250"
  // gives 250, "60001" and "-1" give the default.
  if (text.empty() || text.size() > 5) return kDefaultFrameLimitMs;
  int ms = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultFrameLimitMs;
    ms = ms * 10 + (c - '0');
  }
  return ms <= 60000 ? ms : kDefaultFrameLimitMs;
}

std::shared_ptr<Plugin> CreateRunEngine(EngineChoice choice,
                                        const std::function<std::shared_ptr<Plugin>()>& make_plugin,
                                        std::shared_ptr<Plugin> own,
                                        const std::function<void(std::string_view)>& log) {
  // Without `own` the choice is not looked at, and a null from make_plugin goes straight to the
  // caller.
  if (!own) return make_plugin();
  if (choice == EngineChoice::kPluginFirst) {
    if (std::shared_ptr<Plugin> plugin = make_plugin()) {
      log("识别引擎：插件");
      return plugin;
    }
  }
  log(choice == EngineChoice::kOwnAlways ? "识别引擎：自带" : "识别引擎：自带（插件无法创建）");
  return own;
}

}  // namespace qelvo
