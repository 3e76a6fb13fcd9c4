// The sign-in's transport on Linux, over libcurl. One CurlTransport is one browser session: the
// cookies that its answers set go back on its later requests.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/ports.h"

namespace qelvo {

class CurlTransport : public Transport {
 public:
  struct Options {
    std::string ca_file;  // trusted certificates (PEM) instead of the system's; never "trust all"
    size_t max_body =
        16 * 1024 * 1024;  // a longer body is dropped whole, so no page exhausts memory
    long connect_timeout_s = 20;
    long timeout_s = 120;
  };

  CurlTransport();
  explicit CurlTransport(Options options);
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  HttpReply Get(const HttpGet& request) override;

 private:
  struct Session;
  Options options_;
  std::unique_ptr<Session> session_;
};

}  // namespace qelvo
