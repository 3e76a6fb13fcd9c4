// The machine as the plugin's preparation sees it on Windows: COM object creation, the class's
// registration in HKEY_CLASSES_ROOT, the DLL file beside the program and the system's
// registration program, started hidden and without a shell.
#pragma once

#include <functional>
#include <string_view>

#include "automation/plugin_setup.h"

namespace qelvo {

class WinPluginMachine : public PluginMachine {
 public:
  std::shared_ptr<Plugin> CreateObject(const std::string& prog_id,
                                       const std::string& server_file) override;
  std::string ReadClassesRootDefault(const std::string& key) override;
  void CreateDirectories(const std::string& dir) override;
  bool FileExists(const std::string& path) override;
  bool WriteNewFile(const std::string& path, std::span<const unsigned char> bytes) override;
  // A registration that fails says why in `notice`: for lack of rights, that the program is to
  // be run once as administrator and that our own engine plays meanwhile; else the registration
  // program's exit code.
  bool RunHiddenAndWait(const std::string& program, const std::string& command_line) override;

  // Where the registration's failures are told (the log); nowhere when empty.
  std::function<void(std::string_view)> notice;
  std::string LastWriteError() override { return last_write_error_; }

 private:
  std::string last_write_error_;
};

// The registration program's exit code when the DLL's own registration function failed (the
// codes are its steps: 1 command line, 2 OLE, 3 loading the DLL, 4 finding the function, 5 the
// function itself).
inline constexpr unsigned long kRegistrationFunctionFailed = 5;

// The program may create classes for the whole machine: it can write below
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes\CLSID, where a registration through HKEY_CLASSES_ROOT goes.
bool MayRegisterClasses();

}  // namespace qelvo
