// The sign-in's transport on Linux, over libcurl. One CurlTransport is one browser session: the
// cookies that its answers set go back on its later requests. Redirects are followed here, one
// step at a time, under CheckRedirect's rules; the limits are each request's own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ports/ports.h"

namespace qelvo {

class CurlTransport : public Transport {
 public:
  struct Options {
    std::string ca_file;  // trusted certificates (PEM) instead of the system's; never "trust all"
    size_t max_body =
        16 * 1024 * 1024;  // a longer body is dropped whole, so no page exhausts memory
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
