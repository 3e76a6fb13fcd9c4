// The controller's commands, written into the command file exactly as the controller writes them
// (one key of the instance's section, under the file's lock), and the wait for the instance's
// acknowledgement ("未知" written back).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelvo::console {

struct CommandKey {
  std::string_view command;  // what the page sends: "开始", "停止", "隐藏", "显示", "销毁"
  std::string_view key;      // the key of the instance's section
  std::string_view value;    // the value that triggers it
  bool acknowledged;         // the instance writes "未知" back
};

// The command of `command`, or nothing when it is none of the five.
std::optional<CommandKey> FindCommand(std::string_view command);

// Writes the command into run_dir/zh.ini, section `instance`. False when the command is unknown,
// the section name cannot be written or the file cannot be written.
bool WriteCommand(const std::filesystem::path& run_dir, std::string_view instance,
                  std::string_view command);

// Commands sent and not yet acknowledged, per instance.
class CommandTracker {
 public:
  static constexpr int64_t kPatienceMs = 5000;

  struct Pending {
    std::string command;
    int64_t sent_ms = 0;
    bool late = false;  // not acknowledged within the patience
  };

  void Sent(std::string_view instance, std::string_view command, int64_t now_ms);
  // Looks at the command file: acknowledged commands are dropped, and those older than the
  // patience are marked late. Returns the commands that became late now.
  std::vector<std::pair<std::string, Pending>> Check(const std::filesystem::path& run_dir,
                                                     int64_t now_ms);
  std::map<std::string, std::vector<Pending>> Snapshot() const;
  // "隐藏" or "显示": the last of the two that the instance acknowledged; empty when none was.
  std::string Shown(const std::string& instance) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::vector<Pending>> pending_;
  std::map<std::string, std::string> shown_;
};

}  // namespace qelvo::console
