#include "wininet_transport.h"

#include <windows.h>
// (windows.h first: the headers below need its types)
#include <wininet.h>

#include "wide.h"

namespace qelvo {
namespace {

// Closes a WinINet handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HINTERNET h) : h_(h) {}
  ~Handle() {
    if (h_) InternetCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

std::string LastError(const char* what) {
  return std::string(what) + " failed with error " + std::to_string(GetLastError());
}

}  // namespace

HttpReply WinInetTransport::Get(const HttpGet& request) {
  HttpReply reply;
  // A session of its own, direct, never through a proxy.
  Handle session(InternetOpenW(Utf8ToWide(request.user_agent).c_str(), INTERNET_OPEN_TYPE_DIRECT,
                               nullptr, nullptr, 0));
  if (!session) {
    reply.error = LastError("InternetOpen");
    return reply;
  }
  DWORD connect_timeout = options_.connect_timeout_ms;
  DWORD receive_timeout = options_.receive_timeout_ms;
  InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect_timeout,
                     sizeof connect_timeout);
  InternetSetOptionW(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_timeout,
                     sizeof receive_timeout);

  Handle connection(InternetConnectW(session.get(), Utf8ToWide(request.parts.host).c_str(),
                                     static_cast<INTERNET_PORT>(request.parts.port), nullptr,
                                     nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    reply.error = LastError("InternetConnect");
    return reply;
  }

  // Always from the network, the download kept in a file; secure for https, else a redirect to
  // https is followed without asking; no automatic redirects when the caller wants the answer
  // itself. Cookies stay on, and certificates are checked (no IGNORE_CERT flag).
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NEED_FILE;
  flags |= request.parts.secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
  if (request.no_redirect) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
  const wchar_t* accept[] = {L"*/*", nullptr};
  Handle req(HttpOpenRequestW(connection.get(), L"GET", Utf8ToWide(request.parts.path).c_str(),
                              L"HTTP/1.1", nullptr, accept, flags, 0));
  if (!req) {
    reply.error = LastError("HttpOpenRequest");
    return reply;
  }

  std::string headers;
  for (const std::string& h : request.headers) {
    if (!headers.empty()) headers += "\r\n";
    headers += h;
  }
  const std::wstring wide_headers = Utf8ToWide(headers);
  if (!HttpSendRequestW(req.get(), wide_headers.c_str(), static_cast<DWORD>(wide_headers.size()),
                        nullptr, 0)) {
    reply.error = LastError("HttpSendRequest");
    return reply;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (HttpQueryInfoW(req.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                     nullptr))
    reply.status = static_cast<int>(status);

  // Pieces of at most 1024 bytes until a read gives none.
  std::string body;
  char piece[1024];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(req.get(), piece, sizeof piece, &read)) {
      reply.error = LastError("InternetReadFile");
      return reply;
    }
    if (read == 0) break;
    if (body.size() + read > options_.max_body) {
      reply.error = "the body is longer than " + std::to_string(options_.max_body) + " bytes";
      return reply;
    }
    body.append(piece, read);
  }
  reply.body = std::move(body);
  return reply;
}

}  // namespace qelvo
