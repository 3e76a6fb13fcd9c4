// The console's HTTP, as its routes see it: one request in, one answer out. On Linux it is served
// by cpp-httplib (Debian's library); Windows builds have no cpp-httplib to link, and serve it with
// a small Winsock server of our own (http_winsock.cpp) that speaks the same subset: HTTP/1.1, one
// request per connection, bodies by Content-Length.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qelvo::console {

struct HttpRequest {
  std::string method;
  std::string path;  // percent-decoded, without the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::map<std::string, std::string> params;  // the query's, decoded
  std::string body;
  // The first header of that name, without regard to case; empty when none.
  std::string Header(const std::string& name) const;
  bool HasParam(const std::string& name) const { return params.count(name) != 0; }
  std::string Param(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
  }
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  void SetContent(std::string content, const std::string& type) {
    body = std::move(content);
    SetHeader("Content-Type", type);
  }
  void SetHeader(const std::string& name, const std::string& value);
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

class HttpServer {
 public:
  virtual ~HttpServer() = default;
  // Binds 127.0.0.1:port (any free port for 0); the port, or 0 when it cannot be bound.
  virtual int Bind(int port) = 0;
  // Serves until Stop.
  virtual void Serve(HttpHandler handler) = 0;
  virtual void Stop() = 0;

  static constexpr size_t kMaxBody = 1 << 20;
};

std::unique_ptr<HttpServer> MakeHttpServer();

// POSTs `body` as JSON to a plain http:// address; true on a 2xx answer.
bool PostHttp(const std::string& url, const std::string& body);

}  // namespace qelvo::console
