#include "wininet_transport.h"

#include <windows.h>
// (windows.h first: the headers below need its types)
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "wide.h"

namespace qelvo {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kMaxRedirects = 10;
constexpr DWORD kPieceBytes = 1024;

int64_t MsUntil(SteadyClock::time_point when, SteadyClock::time_point now) {
  return std::chrono::duration_cast<milliseconds>(when - now).count();
}

// What WinINet's status callback reports for one exchange: one request and its connection. The
// callback may run on WinINet's own threads, also after the caller has given up on the exchange
// and closed its handles, so the state lives in a table, by context number, until the last of its
// handles has announced its closing.
struct Exchange {
  Exchange() : done(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Exchange() {
    if (done) CloseHandle(done);
  }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  HANDLE done;                         // set when an operation that was pending completes
  std::atomic<bool> connected{false};  // a connection to the server stands
  std::atomic<bool> succeeded{false};  // how the last pending operation ended
  std::atomic<DWORD> error{0};
  char piece[kPieceBytes] = {};  // a pending read writes here,
  DWORD piece_read = 0;          // and its count here, by the time it completes
  int open_handles = 0;          // guarded by the table's mutex
};

struct ExchangeTable {
  std::mutex mutex;
  std::map<DWORD_PTR, std::shared_ptr<Exchange>> live;
  DWORD_PTR next = 1;
};

// Never destroyed: WinINet's threads may still call back while the program ends.
ExchangeTable& Table() {
  static ExchangeTable* table = new ExchangeTable;
  return *table;
}

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD) {
  std::shared_ptr<Exchange> exchange;
  {
    ExchangeTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.live.find(context);
    if (it == table.live.end()) return;
    exchange = it->second;
    if (status == INTERNET_STATUS_HANDLE_CLOSING && --exchange->open_handles <= 0)
      table.live.erase(it);
  }
  switch (status) {
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_SENDING_REQUEST:
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RECEIVING_RESPONSE:
    case INTERNET_STATUS_RESPONSE_RECEIVED:
      exchange->connected = true;
      break;
    case INTERNET_STATUS_REQUEST_COMPLETE: {
      const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
      exchange->succeeded = result != nullptr && result->dwResult != 0;
      exchange->error = result != nullptr ? result->dwError : ERROR_INTERNET_INTERNAL_ERROR;
      SetEvent(exchange->done);
      break;
    }
    default:
      break;
  }
}

// One exchange in the table for as long as this object lives or a handle made with its context
// number is open.
class Registration {
 public:
  Registration() : exchange_(std::make_shared<Exchange>()) {
    ExchangeTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    id_ = table.next++;
    table.live[id_] = exchange_;
  }
  ~Registration() {
    ExchangeTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.live.find(id_);
    if (it != table.live.end() && it->second->open_handles <= 0) table.live.erase(it);
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  // A handle made with this context number: it announces its closing, the last one ends the entry.
  void HandleOpened() {
    ExchangeTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    ++exchange_->open_handles;
  }
  DWORD_PTR id() const { return id_; }
  Exchange& operator*() const { return *exchange_; }
  Exchange* operator->() const { return exchange_.get(); }

 private:
  std::shared_ptr<Exchange> exchange_;
  DWORD_PTR id_ = 0;
};

// Closes a WinINet handle when it goes out of scope; closing cancels what is pending on it.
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

enum class Waited { kDone, kConnectLimit, kTotalLimit, kFailed };

// Waits until the pending operation of `exchange` completes, no connection stands by `connect_by`,
// or `deadline` passes; meanwhile serves the messages that other threads and processes send to
// this thread's windows (posted ones wait, so no click starts anything in between).
Waited Await(Exchange& exchange, SteadyClock::time_point connect_by,
             SteadyClock::time_point deadline) {
  for (;;) {
    const SteadyClock::time_point now = SteadyClock::now();
    const bool connecting = !exchange.connected;
    if (connecting && now >= connect_by) return Waited::kConnectLimit;
    if (now >= deadline) return Waited::kTotalLimit;
    const SteadyClock::time_point until = connecting ? std::min(connect_by, deadline) : deadline;
    const auto wait_ms = static_cast<DWORD>(std::clamp<int64_t>(MsUntil(until, now) + 1, 1, 60000));
    const DWORD r = MsgWaitForMultipleObjects(1, &exchange.done, FALSE, wait_ms, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0) return Waited::kDone;
    if (r == WAIT_OBJECT_0 + 1) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } else if (r == WAIT_FAILED) {
      return Waited::kFailed;
    }
  }
}

// A header of the answer as the server sent its bytes (HTTP_QUERY_LOCATION and the like); empty
// when it has none. The wide form holds each byte as one ISO-8859-1 character.
std::string QueryText(HINTERNET request, DWORD what) {
  std::wstring text(512, L'\0');
  DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (!HttpQueryInfoW(request, what, text.data(), &bytes, nullptr)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    text.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!HttpQueryInfoW(request, what, text.data(), &bytes, nullptr)) return {};
  }
  text.resize(bytes / sizeof(wchar_t));
  std::string sent;
  for (wchar_t c : text) sent += static_cast<char>(c <= 0xff ? c : '?');
  return sent;
}

// `location` read against `base`, as a browser would; empty when they do not combine.
std::string CombineUrl(const std::string& base, const std::string& location) {
  const std::wstring wide_base = Utf8ToWide(base), wide_location = Utf8ToWide(location);
  std::wstring out(2048, L'\0');
  DWORD length = static_cast<DWORD>(out.size());
  if (!InternetCombineUrlW(wide_base.c_str(), wide_location.c_str(), out.data(), &length,
                           ICU_NO_ENCODE)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    out.assign(length + 1, L'\0');
    length = static_cast<DWORD>(out.size());
    if (!InternetCombineUrlW(wide_base.c_str(), wide_location.c_str(), out.data(), &length,
                             ICU_NO_ENCODE))
      return {};
  }
  out.resize(length);
  return WideToUtf8(out);
}

bool IsHttpUrl(const std::string& url) {
  std::string head = url.substr(0, 8);
  for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return head.rfind("http://", 0) == 0 || head == "https://";
}

std::string Failed(const char* what, DWORD error) {
  return std::string(what) + " failed with error " + std::to_string(error);
}

// One request of a redirect chain: its answer, and where a redirect points.
struct Step {
  HttpReply reply;
  std::string location;  // the Location of a 3xx answer, as sent
};

Step Fetch(const std::string& url, const HttpGet& request, bool other_host,
           SteadyClock::time_point deadline, size_t max_body) {
  Step step;
  HttpReply& reply = step.reply;
  reply.failure = HttpFailure::kOther;
  const UrlParts parts = SplitUrl(url);
  const SteadyClock::time_point start = SteadyClock::now();
  const int64_t left_ms = std::max<int64_t>(1, MsUntil(deadline, start));
  const int64_t connect_ms = std::min(request.limits.connect_ms, left_ms);
  // The connect limit counts only where it ends before the whole request's.
  const bool connect_first = connect_ms < left_ms;
  const SteadyClock::time_point connect_by =
      connect_first ? start + milliseconds(connect_ms) : SteadyClock::time_point::max();

  // A session of its own, direct, never through a proxy; every call on it asynchronous.
  Handle session(InternetOpenW(Utf8ToWide(request.user_agent).c_str(), INTERNET_OPEN_TYPE_DIRECT,
                               nullptr, nullptr, INTERNET_FLAG_ASYNC));
  if (!session) {
    reply.error = Failed("InternetOpen", GetLastError());
    return step;
  }
  if (InternetSetStatusCallbackW(session.get(), OnStatus) == INTERNET_INVALID_STATUS_CALLBACK) {
    reply.error = Failed("InternetSetStatusCallback", GetLastError());
    return step;
  }
  // WinINet's own limits as well, so that its threads give up on a silent server by themselves.
  DWORD connect_timeout = static_cast<DWORD>(connect_ms);
  DWORD io_timeout = static_cast<DWORD>(left_ms);
  InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect_timeout,
                     sizeof connect_timeout);
  InternetSetOptionW(session.get(), INTERNET_OPTION_SEND_TIMEOUT, &io_timeout, sizeof io_timeout);
  InternetSetOptionW(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &io_timeout,
                     sizeof io_timeout);

  Registration exchange;
  Handle connection(InternetConnectW(session.get(), Utf8ToWide(parts.host).c_str(),
                                     static_cast<INTERNET_PORT>(parts.port), nullptr, nullptr,
                                     INTERNET_SERVICE_HTTP, 0, exchange.id()));
  if (!connection) {
    reply.error = Failed("InternetConnect", GetLastError());
    return step;
  }
  exchange.HandleOpened();

  // Always from the network, the download kept in a file; secure for https, else a redirect to
  // https is followed without asking. Redirects are never WinINet's: each comes back here. The
  // cookie store is used only while the chain stays on the first host. Certificates are checked
  // (no IGNORE_CERT flag).
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NEED_FILE |
                INTERNET_FLAG_NO_AUTO_REDIRECT;
  flags |= parts.secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
  if (other_host) flags |= INTERNET_FLAG_NO_COOKIES;
  const wchar_t* accept[] = {L"*/*", nullptr};
  Handle http(HttpOpenRequestW(connection.get(), L"GET", Utf8ToWide(parts.path).c_str(),
                               L"HTTP/1.1", nullptr, accept, flags, exchange.id()));
  if (!http) {
    reply.error = Failed("HttpOpenRequest", GetLastError());
    return step;
  }
  exchange.HandleOpened();

  // Whether the call that returned `done_now` has ended well, waiting for it when it is pending.
  auto finished = [&](const char* what, BOOL done_now) {
    if (done_now) return true;
    DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      switch (Await(*exchange, connect_by, deadline)) {
        case Waited::kDone:
          if (exchange->succeeded) return true;
          error = exchange->error;
          break;
        case Waited::kConnectLimit:
          reply.error = "no connection within " + SecondsText(connect_ms);
          reply.failure = HttpFailure::kConnectLimit;
          return false;
        case Waited::kTotalLimit:
          reply.error = "timed out after " + SecondsText(request.limits.total_ms);
          reply.failure = HttpFailure::kTotalLimit;
          return false;
        case Waited::kFailed:
          error = GetLastError();
          break;
      }
    }
    if (error == ERROR_INTERNET_TIMEOUT) {
      // WinINet's own limit, set from ours.
      const bool connect = connect_first && !exchange->connected;
      reply.error = connect ? "no connection within " + SecondsText(connect_ms)
                            : "timed out after " + SecondsText(request.limits.total_ms);
      reply.failure = connect ? HttpFailure::kConnectLimit : HttpFailure::kTotalLimit;
    } else {
      reply.error = Failed(what, error);
    }
    return false;
  };

  std::string headers;
  for (const std::string& h : request.headers) {
    if (other_host && h.rfind("Referer:", 0) == 0) continue;
    if (!headers.empty()) headers += "\r\n";
    headers += h;
  }
  const std::wstring wide_headers = Utf8ToWide(headers);
  ResetEvent(exchange->done);
  if (!finished("HttpSendRequest",
                HttpSendRequestW(http.get(), wide_headers.c_str(),
                                 static_cast<DWORD>(wide_headers.size()), nullptr, 0)))
    return step;

  DWORD status = 0;
  DWORD size = sizeof status;
  if (HttpQueryInfoW(http.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                     nullptr))
    reply.status = static_cast<int>(status);
  if (status >= 300 && status <= 399) step.location = QueryText(http.get(), HTTP_QUERY_LOCATION);
  if (!request.no_redirect && !step.location.empty()) {
    // Followed by the caller: this answer's body is not wanted.
    reply.failure = HttpFailure::kNone;
    return step;
  }

  // Pieces of at most 1024 bytes until a read gives none.
  std::string body;
  for (;;) {
    exchange->piece_read = 0;
    ResetEvent(exchange->done);
    if (!finished("InternetReadFile", InternetReadFile(http.get(), exchange->piece, kPieceBytes,
                                                       &exchange->piece_read)))
      return step;
    const DWORD read = exchange->piece_read;
    if (read == 0) break;
    if (body.size() + read > max_body) {
      reply.error = "the body is longer than " + std::to_string(max_body) + " bytes";
      return step;
    }
    body.append(exchange->piece, read);
  }
  reply.body = std::move(body);
  reply.failure = HttpFailure::kNone;
  return step;
}

}  // namespace

HttpReply WinInetTransport::Get(const HttpGet& request) {
  const SteadyClock::time_point deadline =
      SteadyClock::now() + milliseconds(request.limits.total_ms);
  const std::string first_url = std::string(request.parts.secure ? "https://" : "http://") +
                                request.parts.host + ":" + std::to_string(request.parts.port) +
                                request.parts.path;
  std::string url = first_url;
  bool other_host = false;  // a redirect led away from the first host
  for (int hop = 0;; ++hop) {
    Step step = Fetch(url, request, other_host, deadline, options_.max_body);
    if (step.reply.failure != HttpFailure::kNone || request.no_redirect || step.location.empty())
      return std::move(step.reply);

    HttpReply refused;
    refused.status = step.reply.status;
    refused.failure = HttpFailure::kOther;
    const std::string next = CombineUrl(url, step.location);
    std::string why;
    if (next.empty() || !IsHttpUrl(next)) {
      why = "a redirect to no HTTP or HTTPS address was refused";
    } else if (const std::string fault = UrlRefusal(next); !fault.empty()) {
      why = "a redirect was refused: " + fault;
    } else if (CheckRedirect(url, next).refused) {
      why = "a redirect from HTTPS to plain HTTP was refused";
      refused.failure = HttpFailure::kRedirectRefused;
    } else if (hop >= kMaxRedirects) {
      why = "more than " + std::to_string(kMaxRedirects) + " redirects";
      refused.status = 0;
    }
    if (!why.empty()) {
      refused.error = why;
      return refused;
    }
    other_host = other_host || CheckRedirect(first_url, next).other_host;
    url = next;
  }
}

}  // namespace qelvo
