// Which recognition engine a run uses: the screen-automation plugin, or our own engine (where the
// platform offers one). Set in the settings file "qelvo-pilot.ini", section [识别], key "引擎":
// "自带" runs our engine always; anything else, or no setting, runs the plugin when its object
// can be created and ours when it cannot.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "ports/ports.h"

namespace qelvo {

inline constexpr const char* kRecognitionSection = "识别";
inline constexpr const char* kEngineKey = "引擎";
inline constexpr const char* kOwnEngineValue = "自带";
// How long our engine searches one frame before it takes the next, in milliseconds of real time
// (input, a wait and a new bind end a frame sooner). 0 takes a frame for every search.
inline constexpr const char* kFrameLimitKey = "帧时限";
inline constexpr int kDefaultFrameLimitMs = 100;

enum class EngineChoice { kPluginFirst, kOwnAlways };

EngineChoice ReadEngineChoice(const std::filesystem::path& run_dir);
// The frame limit from the settings file: a whole number from 0 to 60000, else the default.
int ReadFrameLimitMs(const std::filesystem::path& run_dir);

// The run's object. With no engine of our own (`own` null) this is simply the plugin's object
// and nothing is logged; otherwise one log line says which engine runs.
std::shared_ptr<Plugin> CreateRunEngine(EngineChoice choice,
                                        const std::function<std::shared_ptr<Plugin>()>& make_plugin,
                                        std::shared_ptr<Plugin> own,
                                        const std::function<void(std::string_view)>& log);

}  // namespace qelvo
