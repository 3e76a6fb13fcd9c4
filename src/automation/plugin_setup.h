// Getting the screen-automation plugin ready. The program carries the plugin's DLL inside itself:
// at start-up PreparePlugin proves that a plugin object can be created (writing the DLL beside the
// program and registering it when the machine has no usable registration) and reads its version;
// each run start then creates its own object, sets it up and binds it to the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "automation/plugin_table.h"
#include "automation/primitives.h"
#include "ports/ports.h"

namespace qelvo {

inline constexpr const char* kPluginProgId = "dm.dmsoft";
// Under HKEY_CLASSES_ROOT; its default value is the DLL the machine has registered for the class.
inline constexpr const char* kPluginServerKey =
    "CLSID\\{26037A0E-7CBD-4FFF-9C63-56F2D0770214}\\InprocServer32";
// The system's registration program. It is started without a shell, from the system directory.
inline constexpr const char* kRegistrationProgram = "regsvr32";

// What PreparePlugin reports instead of a version.
inline constexpr const char* kReleasePathMalformed = "释放路径不符合格式";
inline constexpr const char* kPluginUnpackFailed = "插件解压失败";
inline constexpr const char* kPluginRegisterFailed = "插件注册失败";
inline constexpr const char* kPluginCreateFailed = "插件创建异常";

// The keyboard modes of the two binds: the browser control at a controller's start, the game's
// own window at a start from the button.
inline constexpr const char* kKeyboardWindows = "windows";
inline constexpr const char* kKeyboardDx = "dx";

// The bytes of the plugin's DLL that the build embedded; empty when the build had none.
std::span<const unsigned char> EmbeddedPluginDll();

// `arg` as one argument of a Windows command line: in double quotes, with backslashes before a
// quote (and before the closing quote) doubled and quotes escaped, so a program reading its
// command line the usual way gets back exactly `arg`.
std::string QuoteArgument(std::string_view arg);
// The registration program's command lines for `dll`.
std::string RegisterCommandLine(std::string_view dll);
std::string UnregisterCommandLine(std::string_view dll);

class PluginSetup {
 public:
  explicit PluginSetup(PluginMachine& machine,
                       std::span<const unsigned char> embedded_dll = EmbeddedPluginDll())
      : machine_(machine), embedded_(embedded_dll) {}

  // Start-up: fixes the DLL path to `release_path`, makes sure a plugin object can be created and
  // returns its version, or one of the four texts above. Never throws.
  std::string PreparePlugin(const std::string& release_path);

  // One log line that says what PreparePlugin could not do, why (the system's reason where it
  // gave one) and what happens next: `own_engine` tells whether our engine takes over. Empty when
  // the plugin is ready.
  std::string Explanation(bool own_engine) const;

  // The DLL path fixed by PreparePlugin; every object names it as its server file.
  const std::string& dll_path() const { return dll_path_; }
  // A run's new object; null when it cannot be created (not detected by the caller).
  std::shared_ptr<Plugin> CreateObject();
  // The object PreparePlugin created; kept until the program ends.
  const std::shared_ptr<Plugin>& test_object() const { return test_object_; }
  void ReleaseTestObject() { test_object_.reset(); }

 private:
  PluginMachine& machine_;
  std::span<const unsigned char> embedded_;
  std::string dll_path_;
  std::shared_ptr<Plugin> test_object_;
  std::string failure_;  // what could not be done, for Explanation
};

// A run start's object goes into a new slot of the table; the new count is the run's window
// number. A null object leaves the slot empty, and the run's plugin calls then fail.
int CreatePluginInstance(PluginTable& table, std::shared_ptr<Plugin> object);

// The set-up of a run's new object, each call after its line in the log: no error boxes of the
// plugin's own, the resource directory `run_dir` + "\zrth\", dictionary 0. Results are not
// looked at; a null object gets the log lines only.
void SetUpRunPlugin(Plugin* plugin, std::string_view run_dir,
                    const std::function<void(std::string_view)>& log);

// Binds with the display and mouse modes every run uses; 1 means bound. A null object is not
// bound (0). The Session form checks the run's stop request, for the worker thread.
int Bind(Plugin* plugin, int64_t hwnd, std::string_view keyboard);
int Bind(Session& s, int64_t hwnd, std::string_view keyboard);

}  // namespace qelvo
