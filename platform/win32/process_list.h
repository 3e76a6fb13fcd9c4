// The process list of the close sequence, and the program's end.
#pragma once

#include <functional>

#include "app/startup.h"

namespace qelvo {

class WinProcesses : public ProcessPort {
 public:
  // `exit_program` ends the window's message loop; the program then ends gently.
  explicit WinProcesses(std::function<void(int)> exit_program)
      : exit_program_(std::move(exit_program)) {}

  std::optional<uint32_t> TopLevelWindowProcess(const std::string& title) override;
  std::vector<Process> Processes() override;
  void Terminate(uint32_t id, int exit_code) override;
  void ExitProgram(int exit_code) override;

 private:
  std::function<void(int)> exit_program_;
};

}  // namespace qelvo
