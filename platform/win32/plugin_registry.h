// The machine as the plugin's preparation sees it on Windows: COM object creation, the class's
// registration in HKEY_CLASSES_ROOT, the DLL file beside the program and the system's
// registration program, started hidden and without a shell.
#pragma once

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
  bool RunHiddenAndWait(const std::string& program, const std::string& command_line) override;
  std::string LastWriteError() override { return last_write_error_; }

 private:
  std::string last_write_error_;
};

}  // namespace qelvo
