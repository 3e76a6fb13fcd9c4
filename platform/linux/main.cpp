// qelvo-pilot on Linux: the tools around the game script.
//   qelvo-pilot sim [--trace] [--seed N] [--pixels] [--journal FILE] [--watchdog MINUTES]
//       SCENARIO.json
//   qelvo-pilot report JOURNAL... [--html FILE]
//   qelvo-pilot instance --run-dir DIR [--scenario FILE]
//   qelvo-pilot login --run-dir DIR --instance NAME
//   qelvo-pilot options [--profile FILE] [--markdown]
//   qelvo-pilot probe SCREENSHOT [--res DIR] [--dict FILE] [ROUTINE ARGS...]
//   qelvo-pilot dict add DICT SCREENSHOT X Y W H COLORSPEC WORD | dict list DICT
#include <pthread.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "console_command.h"
#include "instance.h"
#include "login_command.h"
#include "options_command.h"
#include "report_command.h"
#include "resources_command.h"
#include "search_log.h"
#include "sim_runner.h"
#include "vision_commands.h"

namespace {

constexpr const char* kUsage =
    "usage: qelvo-pilot sim [--trace] [--seed N] [--pixels] [--journal FILE] "
    "[--watchdog MINUTES] SCENARIO.json\n"
    "       qelvo-pilot report JOURNAL... [--html FILE]\n"
    "       qelvo-pilot instance --run-dir DIR [--scenario FILE]\n"
    "       qelvo-pilot login --run-dir DIR --instance NAME [--ca-file FILE]\n"
    "       qelvo-pilot options [--profile FILE] [--markdown]\n"
    "       qelvo-pilot probe SCREENSHOT [--res DIR] [--dict FILE] [ROUTINE ARGS...]\n"
    "       qelvo-pilot dict add DICT SCREENSHOT X Y W H COLORSPEC WORD\n"
    "       qelvo-pilot dict list DICT\n"
    "       qelvo-pilot console --run-dir DIR [--port N] [--scenario FILE]\n"
    "       qelvo-pilot pic add SCREENSHOT X Y W H NAME.bmp\n"
    "       qelvo-pilot resources list | resources check DIR [--dict FILE]\n"
    "       qelvo-pilot --help | --version\n"
    "Each command takes --help.\n";

// A command line `sim` cannot take: its usage, in one line.
int Usage() {
  std::cerr << "usage: qelvo-pilot sim [--trace] [--seed N] [--pixels] [--journal FILE] "
               "[--watchdog MINUTES] SCENARIO.json\n";
  return 2;
}

// The commands, for a line that names them.
constexpr const char* kCommandNames = "sim report instance login options probe dict pic resources console";

// `qelvo-pilot NAME --help`: the usage lines of that command, on standard output.
int CommandHelp(std::string_view name) {
  const std::string stem = "qelvo-pilot " + std::string(name) + " ";
  std::string_view rest = kUsage;
  bool first = true;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    const size_t at = line.find(stem);
    if (at == std::string_view::npos) continue;
    std::cout << (first ? "usage: " : "       ") << line.substr(at) << '\n';
    first = false;
  }
  return 0;
}

// SIGINT and SIGTERM end `sim` as they would, after removing its run directories. The signals go
// to a thread of their own, which may do anything a thread may.
void RemoveRunDirectoriesOnSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int sig = 0;
    if (sigwait(&set, &sig) != 0) return;
    qelvo::sim::RemoveRunDirectories();
    signal(sig, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
  }).detach();
}

int Sim(int argc, char** argv) {
  qelvo::sim::RunSettings settings;
  std::string file;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--trace") {
      settings.trace = true;
    } else if (a == "--pixels") {
      settings.pixels = true;
    } else if (a == "--seed") {
      if (i + 1 >= argc) return Usage();
      std::string v = argv[++i];
      char* end = nullptr;
      unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || v[0] == '-' || n > 0xFFFFFFFFull) {
        std::cerr << "--seed: expected a number from 0 to 4294967295, got \"" << v << "\"\n";
        return 2;
      }
      settings.seed = static_cast<uint32_t>(n);
    } else if (a == "--journal") {
      if (i + 1 >= argc) return Usage();
      settings.journal = argv[++i];
    } else if (a == "--watchdog") {
      if (i + 1 >= argc) return Usage();
      std::string v = argv[++i];
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 0 || n > 24 * 60) {
        std::cerr << "--watchdog: expected minutes from 0 to 1440, got \"" << v << "\"\n";
        return 2;
      }
      settings.watchdog_minutes = static_cast<int>(n);
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "unknown option " << a << "\n";
      return Usage();
    } else if (file.empty()) {
      file = a;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  const std::string shown = qelvo::sim::EscapeLine(file);
  RemoveRunDirectoriesOnSignal();
  qelvo::sim::LogSearchesFromEnvironment();
  // The journal's instance is the scenario's name.
  settings.instance = std::filesystem::path(file).stem().string();
  try {
    const qelvo::sim::Scenario scenario =
        qelvo::sim::ParseScenario(qelvo::sim::ReadScenarioFile(file));
    std::ios::sync_with_stdio(false);
    qelvo::sim::RunScenario(scenario, settings, std::cout);
    std::cout.flush();
  } catch (const qelvo::sim::ScenarioError& e) {
    std::cout.flush();
    std::cerr << shown << ": " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << shown << ": " << qelvo::sim::EscapeLine(e.what()) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using Command = int (*)(int, char**);
  const struct {
    const char* name;
    Command run;
  } commands[] = {
      {"sim", Sim},
      {"report", qelvo::ReportCommand},
      {"instance", qelvo::InstanceCommand},
      {"login", qelvo::LoginCommand},
      {"options", qelvo::OptionsCommand},
      {"probe", qelvo::ProbeCommand},
      {"dict", qelvo::DictCommand},
      {"console", qelvo::ConsoleCommand},
      {"pic", qelvo::PicCommand},
      {"resources", qelvo::ResourcesCommand},
  };
  if (argc < 2) {
    std::cerr << "qelvo-pilot: a command is missing; the commands are: " << kCommandNames
              << " (qelvo-pilot --help)\n";
    return 2;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (first == "--version") {
    std::cout << "qelvo-pilot " << QELVO_VERSION << "\n";
    return 0;
  }
  for (const auto& c : commands) {
    if (first != c.name) continue;
    if (argc >= 3 && (std::string(argv[2]) == "--help" || std::string(argv[2]) == "-h") &&
        first != "options" && first != "resources")
      return CommandHelp(c.name);
    return c.run(argc, argv);
  }
  std::cerr << "qelvo-pilot: unknown command \"" << qelvo::sim::EscapeLine(first)
            << "\"; the commands are: " << kCommandNames << " (qelvo-pilot --help)\n";
  return 2;
}
