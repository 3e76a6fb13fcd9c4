// The worked example of docs/controller.md, played as written: its files go into a run
// directory, a headless instance starts there, and each step of the page is carried out (a
// controller's write) or waited for (the program's answer), in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_rig.h"
#include "core/ini.h"

namespace qelvo {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 10s;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Example {
  std::vector<std::pair<std::string, std::string>> files;  // name, UTF-8 text
  std::vector<std::string> steps;
  std::string after;  // zh.ini after the steps
};

// The fenced blocks "```ini file=NAME" and "```steps" of the page.
Example ReadExample(const std::string& page) {
  Example e;
  std::istringstream in(page);
  std::string line, file, block;
  bool in_steps = false, in_file = false, in_after = false;
  while (std::getline(in, line)) {
    if (in_file || in_steps || in_after) {
      if (line == "```") {
        if (in_file) e.files.emplace_back(file, block);
        in_file = in_steps = in_after = false;
      } else if (in_after) {
        e.after += line + "\n";
      } else if (in_file) {
        block += line + "\n";
      } else if (!line.empty()) {
        e.steps.push_back(line);
      }
      continue;
    }
    if (line.starts_with("```ini file=")) {
      in_file = true;
      file = line.substr(12);
      block.clear();
    } else if (line == "```steps") {
      in_steps = true;
    } else if (line == "```ini" && !e.steps.empty()) {
      in_after = true;
    }
  }
  return e;
}

// Waits until `done` holds, at most the patience.
template <typename F>
bool Eventually(F&& done) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(ControllerDoc, TheWorkedExamplePlaysThroughAHeadlessInstance) {
  const Example example = ReadExample(ReadText(QELVO_SOURCE_DIR "/docs/controller.md"));
  ASSERT_EQ(example.files.size(), 3u);
  ASSERT_GE(example.steps.size(), 10u);
  test::ScratchDir dir;
  for (const auto& [name, text] : example.files) test::WriteGbkIni(dir / name, text);
  test::WriteBytes(dir / "dm.dll", "MZ");  // the stand-in plugin the simulated machine registers
  test::WriteBytes(dir / "scenario.json", R"({"clock": "2026-12-14 09:00:00"})");

  const std::filesystem::path out = dir / "out.txt";
  std::vector<std::string> args = {QELVO_BINARY, "instance",
                                   "--run-dir",  dir.path().string(),
                                   "--scenario", (dir / "scenario.json").string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fd, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fd);
  std::optional<int> status;
  auto exited = [&] {
    int st = 0;
    if (!status && ::waitpid(pid, &st, WNOHANG) == pid)
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status.has_value();
  };

  for (const std::string& step : example.steps) {
    SCOPED_TRACE(step);
    std::istringstream words(step);
    std::string who, file, section, rest;
    words >> who >> file;
    if (file == "exit") {
      words >> rest;
      ASSERT_TRUE(Eventually(exited));
      EXPECT_EQ(*status, std::stoi(rest));
      continue;
    }
    if (file == "log") {
      std::getline(words >> std::ws, rest);
      EXPECT_TRUE(Eventually([&] {
        const std::string log = ReadText(out);
        // A log line ends with its message (the stamp and the run's prefix come first).
        return log.find(rest + "\r\n") != std::string::npos ||
               log.find(rest + "\n") != std::string::npos;
      }));
      continue;
    }
    words >> section >> rest;
    ASSERT_TRUE(section.size() > 2 && section.front() == '[' && section.back() == ']');
    section = section.substr(1, section.size() - 2);
    const std::string key = rest.substr(0, rest.find('='));
    const std::string value = rest.substr(rest.find('=') + 1);
    if (who == "controller:") {
      ASSERT_TRUE(IniWrite(dir / file, section, key, value));
    } else {
      ASSERT_EQ(who, "program:");
      EXPECT_TRUE(Eventually([&] { return IniRead(dir / file, section, key) == value; }))
          << "got \"" << IniRead(dir / file, section, key) << "\"";
    }
  }
  // No resource folder there: one line says so, with the counts and the list's path.
  const std::string log = ReadText(out);
  size_t resource_lines = 0;
  for (size_t at = log.find("资源目录 "); at != std::string::npos;
       at = log.find("资源目录 ", at + 1))
    ++resource_lines;
  EXPECT_EQ(resource_lines, 1u);
  EXPECT_NE(log.find(" 不全：缺 "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir / "缺少的资源.txt"));

  // zh.ini as the page says it reads afterwards.
  std::istringstream after(example.after);
  std::string line, section;
  int keys = 0;
  while (std::getline(after, line)) {
    if (line.starts_with("[")) {
      section = line.substr(1, line.size() - 2);
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      ++keys;
      EXPECT_EQ(IniRead(dir / "zh.ini", section, line.substr(0, eq)), line.substr(eq + 1)) << line;
    }
  }
  EXPECT_EQ(keys, 7);
  if (!exited()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

}  // namespace
}  // namespace qelvo
