// The console's HTTP over cpp-httplib.
#include <httplib.h>

#include <algorithm>

#include "console/http.h"
#include "web/http_request.h"

namespace qelvo::console {
namespace {

// Translates between cpp-httplib's request and response and the console's own. Bind must succeed
// before Serve, which blocks in listen_after_bind until Stop is called from another thread.
class HttplibServer : public HttpServer {
 public:
  int Bind(int port) override {
    // Set before listening, so the library itself refuses larger bodies and the handler does not
    // see them.
    server_.set_payload_max_length(kMaxBody);
    if (port > 0) return server_.bind_to_port("127.0.0.1", port) ? port : 0;
    const int p = server_.bind_to_any_port("127.0.0.1");
    return p > 0 ? p : 0;
  }
  void Serve(HttpHandler handler) override {
    auto serve = [handler](const httplib::Request& in, httplib::Response& out) {
      HttpRequest req;
      req.method = in.method;
      req.path = in.path;
      for (const auto& [k, v] : in.headers) req.headers.emplace_back(k, v);
      // The target is a plain map, so of a repeated parameter the first one is kept.
      for (const auto& [k, v] : in.params) req.params.emplace(k, v);
      req.body = in.body;
      HttpResponse res;
      handler(req, res);
      out.status = res.status;
      // The content type is held back and given to set_content, which sets that header itself;
      // passing it through set_header too could send it twice.
      std::string type = "text/plain";
      for (const auto& [k, v] : res.headers) {
        if (k == "Content-Type") {
          type = v;
        } else {
          out.set_header(k, v);
        }
      }
      out.set_content(res.body, type);
    };
    // Every method and path goes to the one handler, which answers what it does not know. (A
    // routed handler, not the pre-routing one: that runs before the body is read.)
    const std::string all = ".*";
    server_.Get(all, serve);
    server_.Post(all, serve);
    server_.Put(all, serve);
    server_.Patch(all, serve);
    server_.Delete(all, serve);
    server_.Options(all, serve);
    server_.listen_after_bind();
  }
  void Stop() override { server_.stop(); }

 private:
  httplib::Server server_;
};

}  // namespace

std::unique_ptr<HttpServer> MakeHttpServer() {
  return std::make_unique<HttplibServer>();
}

bool PostHttp(const std::string& url, const std::string& body) {
  if (url.rfind("http://", 0) != 0) return false;
  const UrlParts parts = SplitUrl(url);
  if (parts.host.empty() || parts.port == 0) return false;
  httplib::Client client(parts.host, parts.port);
  client.set_connection_timeout(5, 0);
  client.set_read_timeout(10, 0);
  client.set_write_timeout(10, 0);
  const httplib::Result r = client.Post(parts.path.c_str(), body, "application/json");
  // The result is false when no answer came, so it must be tested before the status is read.
  return r && r->status >= 200 && r->status < 300;
}

}  // namespace qelvo::console
