// The headless instance's process list: the processes of /proc, by their command names. This
// program has no top-level windows, and it ends gently: ExitProgram lets the window's loop return.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ports/ports.h"
#include "window_host.h"

namespace qelvo {

class ProcessList : public ProcessPort {
 public:
  // `out` is told of each process ended; `exit_program` ends the window's loop.
  ProcessList(Output& out, std::function<void(int)> exit_program)
      : out_(out), exit_program_(std::move(exit_program)) {}

  std::optional<uint32_t> TopLevelWindowProcess(const std::string&) override {
    return std::nullopt;
  }
  std::vector<Process> Processes() override;
  void Terminate(uint32_t id, int) override;
  void ExitProgram(int exit_code) override { exit_program_(exit_code); }

 private:
  Output& out_;
  std::function<void(int)> exit_program_;
};

}  // namespace qelvo
