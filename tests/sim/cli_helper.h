// Runs `qelvo-pilot sim` on a scenario text and returns what it printed and its exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/shell.h"

namespace qelvo::testing {

struct SimOutput {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

inline SimOutput RunSim(const std::string& scenario, const std::string& flags = "--trace") {
  namespace fs = std::filesystem;
  static int counter = 0;
  const fs::path base =
      fs::temp_directory_path() /
      ("qelvo-sim-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  const std::string file = base.string() + ".json";
  std::ofstream(file, std::ios::binary) << scenario;
  const std::string err_file = base.string() + ".err";
  // The whole suite runs a second time with the scenes drawn as pixels.
  const char* pixels = std::getenv("QELVO_PIXELS");
  const bool add_pixels =
      pixels && *pixels && flags.find("--pixels") == std::string::npos && !flags.empty();
  const std::string cmd = std::string(QELVO_BINARY) + " sim " + flags +
                          (add_pixels ? " --pixels" : "") + " '" + file + "' 2>'" + err_file + "'";
  const test::ShellRun run = test::RunShell(cmd);
  SimOutput r;
  r.status = run.status;
  r.out = run.out;
  std::ifstream e(err_file, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  fs::remove(file);
  fs::remove(err_file);
  return r;
}

}  // namespace qelvo::testing
