/*
 * Turns a command word into one key and value in the instance's section of zh.ini, and follows
 * what becomes of it. Writing and checking look the word up in the same table, so the value Check
 * compares with is the one WriteCommand wrote. Sent only notes the time and does not touch the
 * file. One mutex guards both of the tracker's maps.
 */
#include "console/commands.h"

#include "core/ini.h"

namespace qelvo::console {
namespace {

constexpr CommandKey kCommands[] = {
    {"开始", "开始状态", "开始", true}, {"停止", "停止状态", "停止", true},
    {"隐藏", "隐藏", "隐藏", true},     {"显示", "显示", "显示", true},
    {"销毁", "销毁", "销毁", false},
};

}  // namespace

std::optional<CommandKey> FindCommand(std::string_view command) {
  for (const CommandKey& c : kCommands)
    if (c.command == command) return c;
  return std::nullopt;
}

bool WriteCommand(const std::filesystem::path& run_dir, std::string_view instance,
                  std::string_view command) {
  const std::optional<CommandKey> c = FindCommand(command);
  if (!c || instance.empty()) return false;
  return IniWrite(run_dir / "zh.ini", instance, c->key, c->value);
}

void CommandTracker::Sent(std::string_view instance, std::string_view command, int64_t now_ms) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Pending>& list = pending_[std::string(instance)];
  // Sending a command again replaces its waiting entry, so the patience starts anew and the late
  // mark is gone. Other commands of the instance keep waiting beside it.
  std::erase_if(list, [&](const Pending& p) { return p.command == command; });
  list.push_back({std::string(command), now_ms, false});
}

std::vector<std::pair<std::string, CommandTracker::Pending>> CommandTracker::Check(
    const std::filesystem::path& run_dir, int64_t now_ms) {
  std::vector<std::pair<std::string, Pending>> late;
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = pending_.begin(); it != pending_.end();) {
    std::vector<Pending>& list = it->second;
    std::erase_if(list, [&](Pending& p) {
      const std::optional<CommandKey> c = FindCommand(p.command);
      if (!c) return true;
      // Strictly more than the patience: sent at 1000, a command is still in time at 6000 and old
      // at 6001.
      const bool old = now_ms - p.sent_ms > kPatienceMs;
      // The destruction is never acknowledged: it is let go after the patience.
      if (!c->acknowledged) return old;
      // Acknowledged ("未知"), or replaced by someone else's value.
      const std::string value = IniRead(run_dir / "zh.ini", it->first, c->key);
      if (value != c->value) {
        if (value == "未知" && (p.command == "隐藏" || p.command == "显示"))
          shown_[it->first] = p.command;
        return true;
      }
      // The late mark lets Check report a command once; it stays in the list until its value in
      // the file changes.
      if (old && !p.late) {
        p.late = true;
        late.emplace_back(it->first, p);
      }
      return false;
    });
    it = list.empty() ? pending_.erase(it) : std::next(it);
  }
  return late;
}

std::map<std::string, std::vector<CommandTracker::Pending>> CommandTracker::Snapshot() const {
  std::lock_guard<std::mutex> lock(mu_);
  return pending_;
}

std::string CommandTracker::Shown(const std::string& instance) const {
  std::lock_guard<std::mutex> lock(mu_);
  const auto it = shown_.find(instance);
  return it == shown_.end() ? std::string() : it->second;
}

}  // namespace qelvo::console
