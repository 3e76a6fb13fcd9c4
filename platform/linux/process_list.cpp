/*
 * Lists the processes in ascending order of id from /proc and ends one by sending it SIGTERM.
 */
#include "process_list.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qelvo {

namespace fs = std::filesystem;

std::vector<ProcessPort::Process> ProcessList::Processes() {
  std::vector<uint32_t> ids;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    // At most nine digits, so the id fits 32 bits and stoul cannot throw; entries such as "self"
    // drop out.
    if (!name.empty() && name.size() < 10 &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      ids.push_back(static_cast<uint32_t>(std::stoul(name)));
  }
  std::sort(ids.begin(), ids.end());
  std::vector<Process> list;
  for (uint32_t id : ids) {
    std::ifstream comm("/proc/" + std::to_string(id) + "/comm");
    std::string name;
    // A process may end between the scan and this read; it then gives no name and is left out.
    if (std::getline(comm, name)) list.push_back({id, name});
  }
  return list;
}

void ProcessList::Terminate(uint32_t id, int) {
  // This program ends right after; it is not killed on the way.
  if (static_cast<pid_t>(id) == ::getpid()) return;
  out_.Err("terminate\t" + std::to_string(id));
  ::kill(static_cast<pid_t>(id), SIGTERM);
}

}  // namespace qelvo
