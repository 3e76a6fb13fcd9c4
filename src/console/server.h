// The console: a small web server on 127.0.0.1 that shows every instance of one run directory on
// one page and writes the controller's commands and profiles into the shared files.
//
// Every request must carry the console's token (in the address of the first visit, then in a
// cookie), a Host header naming the console's own address, and, to change anything, be a POST
// from the console's own page (same origin, its page value in a header, a JSON body). Only the
// page, its data and the evidence pictures under logs/ are served.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console/notify.h"

namespace qelvo::console {

struct ConsoleSettings {
  std::filesystem::path run_dir;
  int port = 0;  // 0: any free port
  // Starts a new instance named `name` (after "pz.ini" names it); returns why not, or empty.
  std::function<std::string(const std::string& name)> start_instance;
  Poster poster = PostHttp;
  std::function<void(const std::string&)> log = [](const std::string&) {};
  int64_t poll_ms = 1000;  // how often the run directory is read
};

// A hex string of `bytes` bytes from the system's random source.
std::string RandomHex(size_t bytes);

class Console {
 public:
  explicit Console(ConsoleSettings settings);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Binds 127.0.0.1 and starts serving; false when the port cannot be bound.
  bool Start();
  void Stop();
  // Blocks until Stop (from another thread or a signal).
  void Wait();

  int port() const;
  const std::string& token() const;
  // "http://127.0.0.1:PORT/?token=TOKEN": the address to open.
  std::string Address() const;
  // Waits until the notifications sent so far are out (tests).
  void DrainNotifications();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The page, with its per-page value in place of the marker.
std::string PageHtml(const std::string& page_value);

}  // namespace qelvo::console
