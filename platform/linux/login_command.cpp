#include "login_command.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "curl_transport.h"
#include "web/login.h"

namespace qelvo {
namespace {

int Usage() {
  std::cerr << "usage: qelvo-pilot login --run-dir DIR --instance NAME [--ca-file FILE]\n";
  return 2;
}

}  // namespace

int LoginCommand(int argc, char** argv) {
  std::string run_dir;
  std::string instance;
  bool has_instance = false;
  CurlTransport::Options options;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    if (a == "--run-dir") {
      run_dir = argv[++i];
    } else if (a == "--instance") {
      instance = argv[++i];
      has_instance = true;
    } else if (a == "--ca-file") {
      options.ca_file = argv[++i];
    } else {
      std::cerr << "unknown option " << a << "\n";
      return Usage();
    }
  }
  if (run_dir.empty() || !has_instance) return Usage();
  // Each line as soon as it is whole, on a pipe as on a terminal: a sign-in can take a while.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  CurlTransport transport(options);
  LoginHooks hooks;
  // The URLs come with the password digest already masked; the password is never at hand here.
  hooks.on_request = [](const LoginRequest& r) {
    std::cout << "request " << r.number << ": GET " << (r.url.empty() ? "(no URL)" : r.url) << "\n";
    if (r.status != 0) {
      std::cout << "  status " << r.status << (r.error.empty() ? "" : ", " + r.error) << "\n";
    } else {
      std::cout << "  no answer: " << r.error << "\n";
    }
  };
  hooks.navigate = [](const std::string& url) {
    std::cout << "browser 1 would open: " << url << "\n";
  };
  const LoginResult result = PlatformLogin(run_dir, instance, transport, hooks);
  switch (result.outcome) {
    case LoginOutcome::kSignedIn:
      return 0;
    case LoginOutcome::kRejected:
      std::cout << "not signed in: " << result.reason << "\n";
      return 1;
    case LoginOutcome::kRefused:
      std::cerr << "sign-in refused: " << result.reason << "\n";
      return 2;
  }
  return 2;
}

}  // namespace qelvo
