// The sign-in's transport on Windows, over WinINet. WinINet keeps its cookies in the system's
// store, which the embedded browser shares: the cookies that the sign-in's answers set are what
// signs the browser in when it loads the game page.
//
// The rules are those of the libcurl transport. Each request runs within its limits, whatever the
// server does: WinINet works asynchronously, and the calling thread waits for it only until the
// connect or the whole-request limit, then closes the request (which cancels it) and answers with
// the limit that ran out. While it waits, the calling thread serves the messages that other
// threads and processes send to its windows, so a window that signs in keeps answering them.
// Redirects are followed here, one step at a time under CheckRedirect: HTTPS to HTTP is refused,
// and after a step to another host (name or port) the requests go without the Referer and without
// the cookie store (neither sending cookies nor keeping those of the answers).
#pragma once

#include <cstddef>
#include <string>

#include "web/http_request.h"

namespace qelvo {

class WinInetTransport : public Transport {
 public:
  struct Options {
    size_t max_body = 16 * 1024 * 1024;  // a longer body is dropped whole
  };

  WinInetTransport() = default;
  explicit WinInetTransport(Options options) : options_(options) {}

  HttpReply Get(const HttpGet& request) override;

 private:
  Options options_;
};

}  // namespace qelvo
