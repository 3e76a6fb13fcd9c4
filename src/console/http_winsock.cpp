// The console's HTTP on Windows: a small server over Winsock, on 127.0.0.1 only. One thread per
// connection (at most kConnections at once), one request per connection, headers up to 64 KiB,
// bodies by Content-Length up to HttpServer::kMaxBody; anything else is answered with an error.
// The webhook client speaks plain http:// over the same sockets.
#include <winsock2.h>
// (winsock2.h first: ws2tcpip.h needs it)
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "console/http.h"
#include "web/http_request.h"

namespace qelvo::console {
namespace {

constexpr size_t kMaxHeader = 64 * 1024;
// Connections beyond this number wait in Serve or in the system's listen queue; they are not
// refused by the server's own code.
constexpr int kConnections = 16;
// Applies to each single send or recv, not to a request as a whole.
constexpr DWORD kTimeoutMs = 10000;

// Only the codes listed have a text of their own; a route that answers with another still gets a
// valid status line with the word "Status".
const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
  }
  return "Status";
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded; with `plus`, "+" is a blank (the query).
std::string Decode(const std::string& s, bool plus) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Two hex digits must follow: "%41" becomes "A", while "%4" and "%zz" stay as they are. Each
    // escape gives one byte, so a UTF-8 character is put together from several.
    if (s[i] == '%' && i + 2 < s.size() + 0 && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else if (plus && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// send may take only a part of the data, so the rest is offered again until all is gone or an
// error or timeout ends it. The pieces of at most 1 MiB keep the length within an int.
bool SendAll(SOCKET s, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const int n = send(s, data.data() + sent,
                       static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 20)), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Adds the length and "Connection: close" itself, so the handler need not set them. For HEAD the
// length is still that of the body, though the body is not sent.
void Answer(SOCKET s, HttpResponse& res, bool head) {
  std::string out =
      "HTTP/1.1 " + std::to_string(res.status) + " " + StatusText(res.status) + "\r\n";
  bool typed = false;
  for (const auto& [k, v] : res.headers) {
    out += k + ": " + v + "\r\n";
    if (k == "Content-Type") typed = true;
  }
  if (!typed) out += "Content-Type: text/plain\r\n";
  out += "Content-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (!head) out += res.body;
  SendAll(s, out);
}

void Fail(SOCKET s, int status) {
  HttpResponse res;
  res.status = status;
  res.body = std::string(StatusText(status)) + "\n";
  Answer(s, res, false);
}

// Reads one request, hands it to the handler and answers. It does not close the socket: the thread
// that calls it does so afterwards, which lets every early return here stay simple.
void ServeConnection(SOCKET s, const HttpHandler& handler) {
  DWORD timeout = kTimeoutMs;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  std::string data;
  char buf[8192];
  size_t end = std::string::npos;
  while ((end = data.find("\r\n\r\n")) == std::string::npos) {
    // Checked before the next recv, so the data can pass the limit by up to one buffer of 8192
    // bytes before the 431 goes out.
    if (data.size() > kMaxHeader) return Fail(s, 431);
    const int n = recv(s, buf, sizeof buf, 0);
    // The peer closed, failed or stayed silent past the timeout; there is no whole request to
    // answer.
    if (n <= 0) return;
    data.append(buf, static_cast<size_t>(n));
  }
  HttpRequest req;
  const std::string head = data.substr(0, end);
  // The last recv may have brought the start of the body along with the headers; those bytes must
  // not be lost.
  std::string rest = data.substr(end + 4);
  size_t line_end = head.find("\r\n");
  const std::string first = head.substr(0, line_end);
  // In "GET /a HTTP/1.1" the blanks are at 3 and 6, which gives the method "GET" and the target
  // "/a". With a single blank both positions are equal and the line is refused.
  const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1 || first.compare(sp2 + 1, 5, "HTTP/") != 0)
    return Fail(s, 400);
  req.method = first.substr(0, sp1);
  const std::string target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  if (target.empty() || target[0] != '/') return Fail(s, 400);
  // The query is cut off before decoding, so an escaped "%3F" stays part of the path.
  const size_t q = target.find('?');
  req.path = Decode(target.substr(0, q), false);
  if (q != std::string::npos) {
    const std::string query = target.substr(q + 1);
    size_t pos = 0;
    // Pairs are split at & and = before they are decoded, so escaped ones remain in the values.
    // "a=1&b" gives a = "1" and b with an empty value; of a repeated name the first is kept.
    while (pos <= query.size()) {
      size_t amp = query.find('&', pos);
      if (amp == std::string::npos) amp = query.size();
      const std::string pair = query.substr(pos, amp - pos);
      pos = amp + 1;
      if (pair.empty()) continue;
      const size_t eq = pair.find('=');
      req.params.emplace(Decode(pair.substr(0, eq), true), eq == std::string::npos
                                                               ? std::string()
                                                               : Decode(pair.substr(eq + 1), true));
    }
  }
  // A request line without any headers has no line end inside head, and the loop below is then
  // skipped.
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t e = head.find("\r\n", pos);
    if (e == std::string::npos) e = head.size();
    const std::string line = head.substr(pos, e - pos);
    pos = e + 2;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return Fail(s, 400);
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    req.headers.emplace_back(line.substr(0, colon), value);
  }
  // The body is read by Content-Length alone, so a chunked one could not be told from what follows
  // it.
  if (!req.Header("Transfer-Encoding").empty()) return Fail(s, 411);
  const std::string length = req.Header("Content-Length");
  if (!length.empty()) {
    // Nine digits at most: 999999999 fits the 32-bit unsigned long of Windows, so stoul cannot
    // throw for overflow, and the digit test rules out signs and blanks.
    if (length.size() > 9 || length.find_first_not_of("0123456789") != std::string::npos)
      return Fail(s, 400);
    const size_t want = std::stoul(length);
    if (want > HttpServer::kMaxBody) return Fail(s, 413);
    while (rest.size() < want) {
      const int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return;
      rest.append(buf, static_cast<size_t>(n));
    }
    // Bytes beyond the announced length are dropped, as the connection serves one request only.
    req.body = rest.substr(0, want);
  } else if (req.method == "POST" || req.method == "PUT") {
    // Other methods without a length go on to the handler with an empty body.
    return Fail(s, 411);
  }
  HttpResponse res;
  handler(req, res);
  Answer(s, res, req.method == "HEAD");
}

// Accepts on the thread that calls Serve and answers each connection on a detached thread. mu_
// guards active_, the number of those threads; cv_ wakes Serve when one ends, both for a free
// place and for the final wait. Bind comes before Serve, and Stop is for good, since stopping_ is
// not reset.
class WinsockServer : public HttpServer {
 public:
  WinsockServer() {
    WSADATA data;
    // WSACleanup may only follow a successful start, so the result is kept for the destructor and
    // for Bind.
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockServer() override {
    Stop();
    if (started_) WSACleanup();
  }

  int Bind(int port) override {
    if (!started_) return 0;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener_ == INVALID_SOCKET) return 0;
    // No other program may take the same port from under us.
    BOOL exclusive = TRUE;
    setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<u_short>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, SOMAXCONN) != 0) {
      closesocket(listener_);
      listener_ = INVALID_SOCKET;
      return 0;
    }
    int len = sizeof addr;
    // For port 0 the system chose the port; the bound address tells which one. Both cases return
    // the port in host byte order.
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
  }

  void Serve(HttpHandler handler) override {
    while (!stopping_.load()) {
      const SOCKET s = accept(listener_, nullptr, nullptr);
      // Closing the listener in Stop makes the blocked accept fail, and the flag tells this from a
      // passing error. After such an error the short sleep keeps the loop from spinning.
      if (s == INVALID_SOCKET) {
        if (stopping_.load()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      std::unique_lock<std::mutex> lock(mu_);
      // The connection is already accepted but waits here for a place, and meanwhile no further
      // one is accepted.
      cv_.wait(lock, [&] { return active_ < kConnections; });
      ++active_;
      lock.unlock();
      // The thread holds its own copy of the handler but uses the server through this, so the
      // server must outlive it; the wait at the end of Serve sees to that.
      std::thread([this, s, handler] {
        ServeConnection(s, handler);
        shutdown(s, SD_BOTH);
        closesocket(s);
        // Notifying under the lock keeps Serve from waking, returning and letting the server be
        // destroyed before notify_all is done.
        std::lock_guard<std::mutex> l(mu_);
        --active_;
        cv_.notify_all();
      }).detach();
    }
    // The connections still being served end before Serve returns.
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return active_ == 0; });
  }

  void Stop() override {
    // The flag is set before the socket is closed, so the accept loop finds it when accept fails.
    // The exchange makes a second call, such as the destructor's after an explicit Stop, do
    // nothing.
    if (stopping_.exchange(true)) return;
    if (listener_ != INVALID_SOCKET) {
      closesocket(listener_);
      listener_ = INVALID_SOCKET;
    }
  }

 private:
  bool started_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  std::atomic<bool> stopping_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  int active_ = 0;
};

}  // namespace

std::unique_ptr<HttpServer> MakeHttpServer() {
  return std::make_unique<WinsockServer>();
}

bool PostHttp(const std::string& url, const std::string& body) {
  if (url.rfind("http://", 0) != 0) return false;
  const UrlParts parts = SplitUrl(url);
  if (parts.host.empty() || parts.port == 0) return false;
  WSADATA data;
  // Winsock counts its starts per process, so this pair of start and cleanup works with or without
  // a running server.
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  bool ok = false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(parts.host.c_str(), std::to_string(parts.port).c_str(), &hints, &found) == 0) {
    // The host may resolve to several addresses, IPv6 and IPv4; they are tried in turn until one
    // gives a 2xx answer.
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
      const SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET) continue;
      DWORD timeout = kTimeoutMs;
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                 sizeof timeout);
      setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout),
                 sizeof timeout);
      if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) {
        const std::string request =
            "POST " + parts.path + " HTTP/1.1\r\nHost: " + parts.host + ":" +
            std::to_string(parts.port) +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        if (SendAll(s, request)) {
          // Only the status line matters, so reading ends at the first line break. In "HTTP/1.1
          // 204 No Content" the character after the first blank is '2', which means success; the
          // size test comes first so that a cut answer is not indexed past its end.
          std::string answer;
          char buf[1024];
          int n;
          while (answer.find("\r\n") == std::string::npos && (n = recv(s, buf, sizeof buf, 0)) > 0)
            answer.append(buf, static_cast<size_t>(n));
          // "HTTP/1.1 2xx"
          ok = answer.size() > 12 && answer.compare(0, 5, "HTTP/") == 0 &&
               answer[answer.find(' ') + 1] == '2';
        }
      }
      closesocket(s);
    }
    freeaddrinfo(found);
  }
  WSACleanup();
  return ok;
}

}  // namespace qelvo::console
