// The headless instance's machine, as the plugin preparation sees it. The plugin's registration
// lives in this process only, the registration program registers the file it is given when that
// file exists, and a plugin object can be created once a registered file exists. So a run
// directory without "dm.dll" and a build without an embedded DLL show the unpack failure, as such
// a machine would.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "clock.h"
#include "ports/ports.h"
#include "sim/scenario.h"

namespace qelvo {

class SimMachine : public PluginMachine {
 public:
  SimMachine(PacedClock& clock, const sim::Scenario& scenario)
      : clock_(clock), scenario_(scenario) {}

  std::shared_ptr<Plugin> CreateObject(const std::string& prog_id,
                                       const std::string& server_file) override;
  std::string ReadClassesRootDefault(const std::string& key) override;
  void CreateDirectories(const std::string& dir) override;
  bool FileExists(const std::string& path) override;
  bool WriteNewFile(const std::string& path, std::span<const unsigned char> bytes) override;
  std::string LastWriteError() override { return last_write_error_; }
  bool RunHiddenAndWait(const std::string& program, const std::string& command_line) override;

 private:
  PacedClock& clock_;
  const sim::Scenario& scenario_;
  std::string registered_;
  std::string last_write_error_;
};

}  // namespace qelvo
