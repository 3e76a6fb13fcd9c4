#include "win32/wine_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <iterator>
#include <sstream>
#include <thread>

#include "app/main_window.h"
#include "core/clock.h"
#include "core/ini.h"

namespace qelvo::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<WinArch> WineBitnesses() {
  return {WinArch{"64", QELVO_WIN64_DIR, "/usr/lib/wine/wine64"},
          WinArch{"32", QELVO_WIN32_DIR, "/usr/lib/wine/wine"}};
}

std::string BitnessName(const ::testing::TestParamInfo<WinArch>& info) {
  return "Win" + info.param.name;
}

std::string ReadFile(const fs::path& file) {
  try {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

void WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path Utf8Path(std::string_view name) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience,
               std::chrono::milliseconds step) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(step);
  }
}

std::vector<std::string> LogLines(const fs::path& dir, bool below) {
  std::vector<fs::path> files;
  std::error_code ec;
  auto take = [&](const fs::directory_entry& e) {
    if (e.is_regular_file() && e.path().extension() == ".log") files.push_back(e.path());
  };
  if (below) {
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
      take(*it);
  } else {
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec))
      take(*it);
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const fs::path& f : files) {
    std::istringstream in(ReadFile(f));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  return lines;
}

std::string MessageOf(const std::string& line) {
  static const std::string fixed = [] {
    std::string f = MainWindow::LogLine(LocalTime{}, "");
    f = f.substr(f.find(']') + 1);
    f.resize(f.size() - 2);
    return f;
  }();
  const size_t at = line.find(fixed);
  if (line.empty() || line[0] != '[' || at == std::string::npos) return line;
  return line.substr(at + fixed.size());
}

std::vector<std::string> Messages(const fs::path& dir, bool below) {
  std::vector<std::string> out;
  for (const std::string& line : LogLines(dir, below)) out.push_back(MessageOf(line));
  return out;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return Count(lines, line) > 0;
}

void WriteControllerFiles(const fs::path& dir, const std::string& name, const std::string& profiles,
                          const std::string& profile) {
  IniWrite(dir / "pz.ini", "qbpz", "name", profiles);
  IniWrite(dir / "pz.ini", "qbpz", "当前窗口", name);
  IniWrite(dir / "zh.ini", name, "配置", profile);
  IniWrite(dir / "zh.ini", name, "启动方式", "手动启动");
}

bool StartedUp(const fs::path& dir) {
  return IniRead(dir / "pz.ini", "qbpz", "登录进度") == "登陆完成";
}

bool Command(const fs::path& dir, const std::string& name, const std::string& key,
             const std::string& value) {
  IniWrite(dir / "zh.ini", name, key, value);
  return WaitUntil([&] { return IniRead(dir / "zh.ini", name, key) == "未知"; }, 20s);
}

std::optional<int> Destroy(const fs::path& dir, const std::string& name, WineProcess& program) {
  IniWrite(dir / "zh.ini", name, "销毁", "销毁");
  return program.WaitForExit(30s);
}

void WineCase::SetUp() {
  world_ = WineWorld::Get();
  ASSERT_NE(world_, nullptr);
  const std::string problem = world_->ArchProblem(GetParam());
  if (!problem.empty()) {
    // Where the machine ought to run them (./dev test), a missing world is a failure.
    if (std::getenv("QELVO_WINE_REQUIRED") && GetParam().name == "64") FAIL() << problem;
    GTEST_SKIP() << problem;
  }
  build_ = GetParam().build_dir;
}

std::vector<std::string> WineCase::Wine(std::vector<std::string> args) const {
  args.insert(args.begin(), GetParam().loader);
  return args;
}

std::vector<std::string> WineCase::Tool(std::vector<std::string> args) const {
  args.insert(args.begin(), WindowsPath(build_ / "qelvo-wintool.exe"));
  return Wine(std::move(args));
}

std::unique_ptr<WineProcess> WineCase::Launch(const fs::path& dir) const {
  return std::make_unique<WineProcess>(Wine({WindowsPath(dir / "QelvoPilot.exe")}));
}

fs::path WineCase::FreshRunDir(const fs::path& dir, const fs::path& program) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(program, dir / "QelvoPilot.exe");
  return dir;
}

fs::path WineCase::NewRunDir(const std::string& tag, const std::string& folder) const {
  std::string name =
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + tag;
  for (char& c : name)
    if (c == '/' || c == ' ') c = '_';
  return FreshRunDir(world_->base() / folder / name, build_ / "QelvoPilot.exe");
}

}  // namespace qelvo::test
