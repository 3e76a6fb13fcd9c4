// `qelvo-pilot instance` as the controller sees it: a process that reads its commands from
// "zh.ini" twice a second, prints its log on standard output and its window's changes on
// standard error, and ends with status 0 when destroyed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_rig.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "automation/plugin_setup.h"
#include "web/login.h"

namespace qelvo {
namespace {

using namespace std::chrono_literals;
using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;
using test::WriteGbkIni;

// Every wait of these tests is bounded by this.
constexpr auto kPatience = 10s;

// A child process whose standard output and error are read line by line as they come.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    // Built before the fork: the child may only make async-signal-safe calls.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    readers_[0] = std::thread([this, fd = out[0]] { Read(fd, 0); });
    readers_[1] = std::thread([this, fd = err[0]] { Read(fd, 1); });
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (std::thread& t : readers_)
      if (t.joinable()) t.join();
  }

  // Waits for a line of standard output (0) or error (1) that `match` accepts.
  bool WaitForLine(int stream, const std::function<bool(const std::string&)>& match) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, kPatience, [&] {
      for (const std::string& line : lines_[stream])
        if (match(line)) return true;
      return false;
    });
  }
  bool WaitForLine(int stream, const std::string& exact) {
    return WaitForLine(stream, [&](const std::string& line) { return line == exact; });
  }
  std::vector<std::string> Lines(int stream) {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_[stream];
  }
  // The exit status, once the process has ended within the patience.
  std::optional<int> WaitForExit() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!status_ && std::chrono::steady_clock::now() < until) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    return status_;
  }

 private:
  void Read(int fd, int stream) {
    std::string pending;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) {
      pending.append(buf, static_cast<size_t>(n));
      std::lock_guard<std::mutex> lock(mu_);
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
        lines_[stream].push_back(pending.substr(0, nl));
      cv_.notify_all();
    }
    ::close(fd);
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
  std::thread readers_[2];
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_[2];
};

// What follows the time stamp in the log box's line for `message`.
std::string AfterStamp(const std::string& message) {
  std::string line = MainWindow::LogLine(LocalTime{}, message);
  line.erase(0, line.find(']') + 1);
  line.resize(line.size() - 2);  // CR LF
  return line;
}

// A log line of `message` stamped within hour `hour`.
std::function<bool(const std::string&)> LogLine(int hour, const std::string& message) {
  return [prefix = "[" + std::to_string(hour) + ":",
          text = AfterStamp(message)](const std::string& line) {
    return line.rfind(prefix, 0) == 0 && line.size() > text.size() &&
           line.compare(line.size() - text.size(), text.size(), text) == 0;
  };
}

bool WaitForValue(const std::filesystem::path& file, const std::string& section,
                  const std::string& key, const std::string& value) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (IniRead(file, section, key) != value) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::vector<std::string> Instance(const ScratchDir& dir, const std::string& scenario = {}) {
  std::vector<std::string> args = {QELVO_BINARY, "instance", "--run-dir", dir.path().string()};
  if (!scenario.empty()) {
    WriteBytes(dir / "scenario.json", scenario);
    args.push_back("--scenario");
    args.push_back((dir / "scenario.json").string());
  }
  return args;
}

const std::string kName = "窗口1";
const std::string kWindow = "[qbpz]\nname=甲|乙\n当前窗口=窗口1\n";

TEST(InstanceCommand, AnswersTheControllersCommandsUntilDestroyed) {
  ScratchDir dir;
  WriteGbkIni(dir / "pz.ini", kWindow);
  WriteGbkIni(dir / "zh.ini", "[窗口1]\n配置=乙\n启动方式=手动\n");
  // A plugin file beside the program: the simulated machine registers it and creates objects.
  WriteBytes(dir / "dm.dll", "MZ");
  const auto zh = dir / "zh.ini";
  Child child(Instance(dir, R"({"clock": "2026-12-13 20:05:00"})"));

  ASSERT_TRUE(child.WaitForLine(1, "caption\t" + kName));
  ASSERT_TRUE(child.WaitForLine(0, "sim"));  // the plugin's version, without a time stamp
  EXPECT_TRUE(WaitForValue(dir / "pz.ini", "qbpz", "登录进度", "登陆完成"));

  IniWrite(zh, kName, "隐藏", "隐藏");
  EXPECT_TRUE(child.WaitForLine(1, "position\t1910,1035"));
  EXPECT_TRUE(WaitForValue(zh, kName, "隐藏", "未知"));

  IniWrite(zh, kName, "开始状态", "开始");
  for (const char* line :
       {"等待创建游戏连接", "设置游戏弹窗", "等待设置游戏运行路径", "等待设置脚本运行环境",
        "等待搜索游戏。。。。时间可能长，请耐心等待。。"})
    EXPECT_TRUE(child.WaitForLine(0, LogLine(20, line))) << line;
  EXPECT_TRUE(child.WaitForLine(1, "enabled\t按钮_启动\t0"));
  EXPECT_TRUE(WaitForValue(zh, kName, "开始状态", "未知"));

  IniWrite(zh, kName, "停止状态", "停止");
  EXPECT_TRUE(child.WaitForLine(0, LogLine(20, "脚本停止成功。")));
  EXPECT_TRUE(child.WaitForLine(1, "enabled\t按钮_启动\t1"));

  IniWrite(zh, kName, "显示", "显示");
  EXPECT_TRUE(child.WaitForLine(1, "position\t-10,10"));

  IniWrite(zh, kName, "销毁", "销毁");
  EXPECT_EQ(child.WaitForExit(), 0);
  EXPECT_EQ(IniRead(zh, kName, "销毁"), "销毁");
  for (const std::string& line : child.Lines(1)) EXPECT_NE(line.rfind("message", 0), 0u) << line;
}

// Automatic mode: the sign-in (refused here, as no endpoint is set, so nothing goes out), then
// a run at once. Browser 1 went to the server list of the configured site first.
TEST(InstanceCommand, AutomaticModeStartsARunAtOnce) {
  ScratchDir dir;
  WriteGbkIni(dir / "pz.ini", kWindow);
  WriteGbkIni(dir / "zh.ini", "[窗口1]\n启动方式=自动启动\n");
  WriteGbkIni(dir / kSettingsFileName,
              std::string("[") + kServerSection + "]\n" + kSiteHostKey + "=games.example\n");
  WriteBytes(dir / "dm.dll", "MZ");
  Child child(Instance(dir));
  EXPECT_TRUE(child.WaitForLine(1, "navigate\t1\thttp://games.example/wd_zrth/servers.html"));
  EXPECT_TRUE(child.WaitForLine(0, LogLine(9, "等待搜索游戏。。。。时间可能长，请耐心等待。。")));
  EXPECT_TRUE(child.WaitForLine(1, "enabled\t按钮_启动\t0"));
  EXPECT_EQ(IniRead(dir / "pz.ini", "qbpz", "登录进度"), "登陆完成");
  IniWrite(dir / "zh.ini", kName, "销毁", "销毁");
  EXPECT_EQ(child.WaitForExit(), 0);
}

// The destruction is never acknowledged, so a later instance of the same name ends at its first
// poll. Its start-up still ran: the plugin was unpacked from the build, if the build carried it.
TEST(InstanceCommand, AStaleDestructionEndsTheNextInstanceAtItsFirstPoll) {
  ScratchDir dir;
  WriteGbkIni(dir / "pz.ini", kWindow);
  WriteGbkIni(dir / "zh.ini", "[窗口1]\n销毁=销毁\n");
  Child child(Instance(dir));
  EXPECT_EQ(child.WaitForExit(), 0);
  const std::span<const unsigned char> embedded = EmbeddedPluginDll();
  const std::vector<std::string> out = child.Lines(0);
  ASSERT_FALSE(out.empty());
  if (embedded.empty()) {
    EXPECT_EQ(out[0], "插件解压失败");
  } else {
    EXPECT_EQ(out[0], "sim");
    EXPECT_EQ(ReadBytes(dir / "dm.dll"),
              std::string(reinterpret_cast<const char*>(embedded.data()), embedded.size()));
  }
  EXPECT_EQ(IniRead(dir / "pz.ini", "qbpz", "登录进度"), "登陆完成");
}

TEST(InstanceCommand, BadArgumentsEndWithStatusTwo) {
  ScratchDir dir;
  const std::string d = dir.path().string();
  const std::vector<std::vector<std::string>> rows = {
      {QELVO_BINARY, "instance"},
      {QELVO_BINARY, "instance", "--run-dir"},
      {QELVO_BINARY, "instance", "--run-dir", d + "/missing"},
      {QELVO_BINARY, "instance", "--run-dir", d, "--other"},
      {QELVO_BINARY, "instance", "--run-dir", d, "--scenario", d + "/missing.json"},
  };
  for (const auto& args : rows) {
    Child child(args);
    EXPECT_EQ(child.WaitForExit(), 2) << args.back();
  }
  Child bad(Instance(dir, R"({"clock": "yesterday"})"));
  EXPECT_EQ(bad.WaitForExit(), 2);
}

}  // namespace
}  // namespace qelvo
