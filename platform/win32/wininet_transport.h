// The sign-in's transport on Windows, over WinINet. WinINet keeps its cookies in the system's
// store, which the embedded browser shares: the cookies that the sign-in's answers set are what
// signs the browser in when it loads the game page.
#pragma once

#include <cstddef>
#include <string>

#include "web/http_request.h"

namespace qelvo {

class WinInetTransport : public Transport {
 public:
  struct Options {
    size_t max_body = 16 * 1024 * 1024;  // a longer body is dropped whole
    unsigned long connect_timeout_ms = 20000;
    unsigned long receive_timeout_ms = 120000;
  };

  WinInetTransport() = default;
  explicit WinInetTransport(Options options) : options_(options) {}

  HttpReply Get(const HttpGet& request) override;

 private:
  Options options_;
};

}  // namespace qelvo
