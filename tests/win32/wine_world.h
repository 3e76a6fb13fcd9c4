// The Windows program's test world on Linux: one X server (Xvfb) and one Wine prefix for the whole
// test run, made quietly (no Mono or Gecko prompts) and shared by every Wine test; the programs
// run in it; and the files they leave, read back as they are.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qelvo::test {

// One bitness of the Windows build: its build folder and the Wine loader that runs it.
struct WinArch {
  std::string name;       // "64" or "32"
  std::string build_dir;  // holds QelvoPilot.exe, QelvoTestPlugin.dll, qelvo-wintool.exe
  std::string loader;     // the Wine loader of that bitness
};

// How a test's name shows the bitness.
inline void PrintTo(const WinArch& arch, std::ostream* os) {
  *os << arch.name << "-bit";
}

// The world. Made once by the test environment; null before.
class WineWorld {
 public:
  static WineWorld* Get();
  static void Make();
  static void Unmake();

  // Why the world or one bitness cannot run here; empty when it can.
  const std::string& problem() const { return problem_; }
  std::string ArchProblem(const WinArch& arch) const;

  const std::filesystem::path& base() const { return base_; }
  int display() const { return display_; }

  // Runs `args` (a Wine loader and its arguments, or any program) to its end within `patience`;
  // the exit status, or nullopt when it had to be killed.
  std::optional<int> Run(const std::vector<std::string>& args,
                         std::chrono::seconds patience = std::chrono::seconds(120));

 private:
  WineWorld() = default;
  bool Start();
  void Stop();

  std::filesystem::path base_;
  std::filesystem::path prefix_;
  pid_t xvfb_ = -1;
  int display_ = -1;
  std::string problem_;
};

// A program started in the world, ended (killed if need be) with the object.
class WineProcess {
 public:
  explicit WineProcess(const std::vector<std::string>& args);
  ~WineProcess();
  WineProcess(const WineProcess&) = delete;
  WineProcess& operator=(const WineProcess&) = delete;
  // The exit status once it has ended within `patience`.
  std::optional<int> WaitForExit(std::chrono::milliseconds patience);
  bool Running();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// "Z:" and the path with backslashes: a Linux path as Wine's programs see it.
std::string WindowsPath(const std::filesystem::path& path);

}  // namespace qelvo::test
