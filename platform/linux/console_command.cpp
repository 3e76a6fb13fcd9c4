#include "console_command.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "console/server.h"

extern char** environ;

namespace qelvo {
namespace {

namespace fs = std::filesystem;

int Usage() {
  std::cerr << "usage: qelvo-pilot console --run-dir DIR [--port N] [--scenario FILE]\n";
  return 2;
}

// A new headless instance, without a shell; its output goes nowhere (its log is in logs/).
std::string StartInstance(const fs::path& run_dir, const std::string& scenario) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "找不到程序文件";
  std::vector<std::string> args = {self.string(), "instance", "--run-dir", run_dir.string()};
  if (!scenario.empty()) {
    args.push_back("--scenario");
    args.push_back(scenario);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return "启动失败：" + std::to_string(rc);
  return {};
}

size_t Discard(char*, size_t size, size_t n, void*) {
  return size * n;
}

// A webhook over libcurl: http and https, certificates verified, no redirects followed.
bool PostCurl(const std::string& url, const std::string& body) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  long status = 0;
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return rc == CURLE_OK && status >= 200 && status < 300;
}

}  // namespace

int ConsoleCommand(int argc, char** argv) {
  std::string run_dir, scenario;
  int port = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--run-dir" || a == "--scenario" || a == "--port") && i + 1 < argc) {
      const std::string v = argv[++i];
      if (a == "--port") {
        char* end = nullptr;
        const long n = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || n < 1 || n > 65535) {
          std::cerr << "--port: expected a port from 1 to 65535, got \"" << v << "\"\n";
          return 2;
        }
        port = static_cast<int>(n);
      } else {
        (a == "--run-dir" ? run_dir : scenario) = v;
      }
    } else {
      std::cerr << "unknown argument " << a << "\n";
      return Usage();
    }
  }
  if (run_dir.empty()) return Usage();
  std::error_code ec;
  const fs::path dir = fs::absolute(run_dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    std::cerr << run_dir << ": not a directory\n";
    return 2;
  }
  if (!scenario.empty()) scenario = fs::absolute(scenario, ec).string();

  // Ended instances are reaped by the system; SIGINT and SIGTERM end the console in order.
  signal(SIGCHLD, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  curl_global_init(CURL_GLOBAL_DEFAULT);

  console::ConsoleSettings settings;
  settings.run_dir = dir;
  settings.port = port;
  settings.start_instance = [dir, scenario](const std::string&) {
    return StartInstance(dir, scenario);
  };
  settings.poster = PostCurl;
  settings.log = [](const std::string& line) { std::cerr << line << "\n"; };
  console::Console console(std::move(settings));
  if (!console.Start()) {
    std::cerr << "cannot listen on 127.0.0.1" << (port ? ":" + std::to_string(port) : "") << "\n";
    return 1;
  }
  std::cout << console.Address() << std::endl;
  std::thread([set, &console] {
    int sig = 0;
    sigwait(&set, &sig);
    console.Stop();
  }).detach();
  console.Wait();
  console.Stop();
  curl_global_cleanup();
  return 0;
}

}  // namespace qelvo
