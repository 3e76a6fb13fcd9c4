// qelvo-pilot on Linux: the tools around the game script.
//   qelvo-pilot sim [--trace] [--seed N] [--pixels] SCENARIO.json
//   qelvo-pilot instance --run-dir DIR [--scenario FILE]
//   qelvo-pilot login --run-dir DIR --instance NAME
//   qelvo-pilot probe SCREENSHOT [--res DIR] [--dict FILE] [ROUTINE ARGS...]
//   qelvo-pilot dict add DICT SCREENSHOT X Y W H COLORSPEC WORD | dict list DICT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "instance_command.h"
#include "login_command.h"
#include "sim/runner.h"
#include "vision_commands.h"

namespace {

int Usage() {
  std::cerr << "usage: qelvo-pilot sim [--trace] [--seed N] [--pixels] SCENARIO.json\n"
               "       qelvo-pilot instance --run-dir DIR [--scenario FILE]\n"
               "       qelvo-pilot login --run-dir DIR --instance NAME [--ca-file FILE]\n"
               "       qelvo-pilot probe SCREENSHOT [--res DIR] [--dict FILE] [ROUTINE ARGS...]\n"
               "       qelvo-pilot dict add DICT SCREENSHOT X Y W H COLORSPEC WORD\n"
               "       qelvo-pilot dict list DICT\n";
  return 2;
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
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << file << ": cannot be read\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    qelvo::sim::Scenario scenario = qelvo::sim::ParseScenario(text.str());
    std::ios::sync_with_stdio(false);
    qelvo::sim::RunScenario(scenario, settings, std::cout);
    std::cout.flush();
  } catch (const qelvo::sim::ScenarioError& e) {
    std::cout.flush();
    std::cerr << file << ": " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << file << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "sim") return Sim(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "instance") return qelvo::InstanceCommand(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "login") return qelvo::LoginCommand(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "probe") return qelvo::ProbeCommand(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "dict") return qelvo::DictCommand(argc, argv);
  return Usage();
}
