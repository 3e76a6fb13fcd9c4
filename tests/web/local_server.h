// A real HTTP or HTTPS server on 127.0.0.1 inside the test process, playing the operator's
// endpoints: each request goes to a handler, whose answer is sent back with Connection: close.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qelvo::test {

// A self-signed certificate and its key, made at run time, valid for 127.0.0.1.
struct TlsIdentity {
  std::string cert_pem;
  std::string key_pem;
  // `alt_name` as in OpenSSL's configuration, e.g. "IP:127.0.0.1" or "DNS:other.example".
  static TlsIdentity SelfSigned(std::string_view common_name,
                                const char* alt_name = "IP:127.0.0.1");
};

struct SeenRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;  // in sending order
  std::string body;
  int port = 0;
  // The value of the first header named `name` (ASCII case ignored); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class LocalServer {
 public:
  using Handler = std::function<Answer(const SeenRequest&)>;

  // Plain HTTP.
  explicit LocalServer(Handler handler);
  // HTTPS with `identity`.
  LocalServer(Handler handler, const TlsIdentity& identity);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:port", as a host setting.
  std::string origin() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<SeenRequest> requests() const;

 private:
  struct Tls;
  void Start();
  void Serve();
  void ServeOne(int fd);

  Handler handler_;
  std::unique_ptr<Tls> tls_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections: bound once, then closed.
int RefusingPort();

// A file in the temporary directory holding `content`, removed with the object.
class TempFile {
 public:
  explicit TempFile(std::string_view content);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qelvo::test
