#include "win32/wine_world.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

namespace qelvo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

WineWorld* g_world = nullptr;

constexpr const char* kWine64 = "/usr/lib/wine/wine64";
constexpr const char* kWineServer = "/usr/bin/wineserver";

// Starts `args` with standard input, output and error on /dev/null unless `out_fd` is given.
pid_t Spawn(const std::vector<std::string>& args, int out_fd = -1) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(out_fd >= 0 ? out_fd : null, 1);
    if (const char* dir = ::getenv("QELVO_WINE_DIAG")) {
      // Looking into a failure: what the program says on its error stream (Wine's errors among
      // it) goes to a file of its own, headed by its command line.
      const std::string path = std::string(dir) + "/stderr-" + std::to_string(::getpid()) + ".txt";
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      std::string line;
      for (const std::string& a : copy) line += a + " ";
      line += "\n";
      if (fd >= 0 && ::write(fd, line.data(), line.size()) >= 0) {
        ::dup2(fd, 2);
        if (out_fd < 0) ::dup2(fd, 1);
      }
    } else {
      ::dup2(null, 2);
    }
    // Its own process group, so that ending it ends whatever it started.
    ::setpgid(0, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid)
      return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

void Kill(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

WineWorld* WineWorld::Get() {
  return g_world;
}

void WineWorld::Make() {
  if (g_world) return;
  g_world = new WineWorld();
  if (!g_world->Start() && g_world->problem_.empty()) g_world->problem_ = "Wine did not start";
}

void WineWorld::Unmake() {
  if (!g_world) return;
  g_world->Stop();
  delete g_world;
  g_world = nullptr;
}

std::optional<int> WineWorld::Run(const std::vector<std::string>& args,
                                  std::chrono::seconds patience) {
  const pid_t pid = Spawn(args);
  if (pid < 0) return std::nullopt;
  std::optional<int> status = WaitFor(pid, patience);
  if (!status) Kill(pid);
  return status;
}

bool WineWorld::Start() {
  if (::access(kWine64, X_OK) != 0 || ::access("/usr/bin/Xvfb", X_OK) != 0) {
    problem_ = "Wine (wine64) or Xvfb is not installed; ./dev installs them";
    return false;
  }
  base_ = fs::temp_directory_path() / ("qelvo-wine-" + std::to_string(std::random_device{}()));
  fs::create_directories(base_);
  if (const char* dir = ::getenv("QELVO_WINE_DIAG")) fs::create_directories(dir);
  prefix_ = base_ / "prefix";

  // An X server of our own: it tells its display number on a pipe once it is ready.
  int pipefd[2];
  if (::pipe(pipefd) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipefd[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setpgid(0, 0);
    const std::string fd = std::to_string(pipefd[1]);
    ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
            "-nolisten", "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  xvfb_ = pid;
  ::close(pipefd[1]);
  std::string number;
  char c;
  while (::read(pipefd[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipefd[0]);
  if (number.empty()) {
    problem_ = "Xvfb did not start";
    return false;
  }
  display_ = std::stoi(number);

  // Every Wine program of the run sees the same prefix, display and language, says nothing, and
  // never asks to install Mono or Gecko (the browser control is used without an HTML engine).
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  ::setenv("WINEPREFIX", prefix_.c_str(), 1);
  ::setenv("WINEARCH", "win64", 1);
  ::setenv("WINEDEBUG", ::getenv("QELVO_WINE_DIAG") ? "err+all,fixme-all" : "-all", 1);
  ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("QELVO_TEST_SCENARIO");

  const std::optional<int> booted = Run({kWine64, "wineboot", "--init"}, 300s);
  if (!booted || *booted != 0) {
    problem_ = "wineboot could not make the prefix";
    return false;
  }
  // Windows are placed where the program puts them (no window manager between), a crash shows
  // no dialog that would wait for a click, and the system's fonts draw Chinese (the prefix's own
  // Tahoma has no Chinese glyphs; the window's picture would show boxes). The font holds Latin
  // letters and digits too, as a Chinese Windows's interface font does: with one that lacks
  // them, every letter of the log box goes through Wine's font fallback, which reads the
  // registry and a file each time, and the box's text costs the program many times its due.
  const fs::path reg = base_ / "settings.reg";
  {
    std::ofstream out(reg);
    out << "REGEDIT4\n\n"
           "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n\"Managed\"=\"N\"\n"
           "\"Decorated\"=\"Y\"\n\n"
           "[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\n\"ShowCrashDialog\"=dword:00000000\n\n"
           "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n"
           "\"Tahoma\"=\"WenQuanYi Micro Hei\"\n\"MS Shell Dlg\"=\"WenQuanYi Micro Hei\"\n";
    if (const char* dir = ::getenv("QELVO_WINE_DIAG")) {
      // Looking into a failure: a program that crashes has Wine's debugger write its backtrace
      // (both bitnesses' programs read their own copy of the key).
      const std::string tag = std::to_string(display_);
      const fs::path script = fs::path(dir) / ("backtrace-" + tag + ".cmd");
      std::ofstream(script) << "C:\\windows\\system32\\winedbg.exe --auto %1 %2 >> "
                            << WindowsPath(fs::path(dir) / ("backtrace-" + tag + ".txt"))
                            << " 2>&1\r\n";
      std::string escaped;
      for (char ch : WindowsPath(script))
        escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
      for (const char* node : {"", "\\Wow6432Node"})
        out << "\n[HKEY_LOCAL_MACHINE\\Software" << node
            << "\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\n\"Debugger\"=\"" << escaped
            << " %ld %ld\"\n";
    }
  }
  const std::optional<int> set = Run({kWine64, "regedit", "/S", WindowsPath(reg)}, 120s);
  if (!set || *set != 0) {
    problem_ = "regedit could not set up the prefix";
    return false;
  }
  return true;
}

void WineWorld::Stop() {
  if (!prefix_.empty()) Run({kWineServer, "-k"}, 30s);
  if (xvfb_ > 0) {
    ::kill(-xvfb_, SIGTERM);
    if (!WaitFor(xvfb_, 5000ms)) Kill(xvfb_);
  }
  std::error_code ec;
  if (!base_.empty()) fs::remove_all(base_, ec);
}

std::string WineWorld::ArchProblem(const WinArch& arch) const {
  if (!problem_.empty()) return problem_;
  if (::access(arch.loader.c_str(), X_OK) != 0) return arch.loader + " is not installed";
  if (arch.name == "32") {
    // The 32-bit loader is a 32-bit Linux program: a kernel without 32-bit support cannot run it.
    const pid_t pid = Spawn({arch.loader, "--version"});
    const std::optional<int> status = WaitFor(pid, 30000ms);
    if (!status) Kill(pid);
    if (!status || *status != 0)
      return "32-bit Wine cannot start here: this machine's kernel runs no 32-bit Linux "
             "programs (" +
             arch.loader + " fails with an exec format error)";
  }
  const fs::path exe = fs::path(arch.build_dir) / "QelvoPilot.exe";
  if (!fs::exists(exe)) return exe.string() + " is not built (./dev test builds it)";
  return {};
}

WineProcess::WineProcess(const std::vector<std::string>& args) : pid_(Spawn(args)) {}

WineProcess::~WineProcess() {
  if (pid_ > 0 && !status_) Kill(pid_);
}

std::optional<int> WineProcess::WaitForExit(std::chrono::milliseconds patience) {
  if (!status_ && pid_ > 0) status_ = WaitFor(pid_, patience);
  return status_;
}

bool WineProcess::Running() {
  return !WaitForExit(0ms).has_value();
}

std::string WindowsPath(const std::filesystem::path& path) {
  std::string p = fs::absolute(path).string();
  for (char& c : p)
    if (c == '/') c = '\\';
  return "Z:" + p;
}

}  // namespace qelvo::test
