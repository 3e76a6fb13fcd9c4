/*
 * Imitates, for the plugin preparation, the parts of a Windows machine it touches, using one
 * string and ordinary files. RunHiddenAndWait sets or clears the registered path,
 * ReadClassesRootDefault reports it, and CreateObject hands out a simulated plugin while a file
 * exists there. A file must therefore be in place before it is registered, and registered before
 * an object is created.
 */
#include "plugin_registry.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "automation/plugin_setup.h"
#include "sim/sim_plugin.h"

namespace qelvo {
namespace {

namespace fs = std::filesystem;

// A Windows path of the instance (the run directory followed by "\name") on this file system.
fs::path LocalPath(std::string path) {
  // On Linux a backslash is an ordinary character of a name, so without this the whole path would
  // be one file name.
  std::replace(path.begin(), path.end(), '\\', '/');
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

// The text between the first and the last double quote of a command line.
std::string QuotedArgument(const std::string& command_line) {
  const size_t open = command_line.find('"'), close = command_line.rfind('"');
  // A lone quote makes both positions equal and gives an empty text, as no quote does.
  if (open == std::string::npos || close <= open) return {};
  return command_line.substr(open + 1, close - open - 1);
}

}  // namespace

std::shared_ptr<Plugin> SimMachine::CreateObject(const std::string& prog_id,
                                                 const std::string& server_file) {
  // Created through the registration, as COM does; the server file is not looked at.
  if (prog_id != kPluginProgId || registered_.empty() || !FileExists(registered_)) return nullptr;
  return std::make_shared<sim::SimPlugin>(clock_, scenario_.screen, scenario_.rules);
}

std::string SimMachine::ReadClassesRootDefault(const std::string& key) {
  return key == kPluginServerKey ? registered_ : std::string();
}

void SimMachine::CreateDirectories(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(LocalPath(dir), ec);
}

bool SimMachine::FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(LocalPath(path), ec);
}

bool SimMachine::WriteNewFile(const std::string& path, std::span<const unsigned char> bytes) {
  const fs::path target = LocalPath(path);
  // The bytes go to a neighbouring name and are renamed when complete, so the target name does not
  // show a half-written file.
  fs::path temp = target;
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings a late write error to light before the rename; a failed open also ends
    // up in this branch.
    if (!out.flush()) {
      last_write_error_ = std::strerror(errno);
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) last_write_error_ = ec.message();
  return !ec;
}

bool SimMachine::RunHiddenAndWait(const std::string& program, const std::string& command_line) {
  if (program != kRegistrationProgram) return false;
  const std::string dll = QuotedArgument(command_line);
  if (command_line == UnregisterCommandLine(dll)) {
    // Unregistering a path other than the current one leaves the registration alone.
    if (registered_ == dll) registered_.clear();
  } else if (command_line == RegisterCommandLine(dll) && FileExists(dll)) {
    registered_ = dll;
  }
  // True means that the program ran, not that it registered something: a missing DLL also ends
  // here.
  return true;
}

}  // namespace qelvo
