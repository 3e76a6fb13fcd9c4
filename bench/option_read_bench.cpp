// What one option read costs: the script reads an option from the profile in force at every check
// (a simulated day makes about a million reads), so a read must cost a look at the file, not a
// parse of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/options.h"
#include "core/ini.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

class ProfileDir {
 public:
  ProfileDir() {
    dir_ = fs::temp_directory_path() / "qelvo-option-read-bench";
    fs::create_directories(dir_);
    IniWrite(dir_ / "pz.ini", "qbpz", "name", "日常");
    for (int i = 0; i < 160; ++i)
      IniWrite(dir_ / "日常.ini", "运行配置", "选择框_" + std::to_string(i), i % 2 ? "1" : "0");
    IniWrite(dir_ / "日常.ini", "运行配置", "选择框_主线任务", "1");
  }
  ~ProfileDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// An option of the selected profile, read as the script reads it.
void BM_ReadOption(benchmark::State& state) {
  ProfileDir dir;
  VirtualClock clock(0);
  MainWindow window(dir.path(), clock);
  FillProfileList(window);
  ProfileOptions options(window);
  for (auto _ : state) benchmark::DoNotOptimize(options.IsOn("选择框_主线任务"));
}
BENCHMARK(BM_ReadOption);

// A key of an ini file by its path, as the command poll reads "zh.ini".
void BM_IniReadByPath(benchmark::State& state) {
  ProfileDir dir;
  const fs::path file = dir.path() / "日常.ini";
  for (auto _ : state) benchmark::DoNotOptimize(IniRead(file, "运行配置", "选择框_主线任务"));
}
BENCHMARK(BM_IniReadByPath);

}  // namespace
}  // namespace qelvo
