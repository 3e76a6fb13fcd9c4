/*
 * Fetches a page with libcurl and reports a failed transfer in the reply, as a text and a kind.
 * Get sends one request per hop, each on a handle of its own, and follows redirects itself so that
 * it can check every step. All hops draw on one time limit. Cookies live in a store that belongs
 * to the transport, so a later Get sends what an earlier one received, but hops after a redirect
 * to another host run without it.
 */
#include "curl_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string_view>
#include <utility>

#include "web/http_request.h"

namespace qelvo {
namespace {

// libcurl's global setup has to come before its other calls. Threads that arrive together wait
// here until the first has finished it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  std::string bytes;
  size_t limit = 0;
  bool too_long = false;
};

// libcurl calls this for each piece of the body. The limit itself is allowed: with a limit of 100
// and 90 bytes held, 10 more fit and 11 end the transfer. The flag lets Get tell this from other
// write errors.
size_t Append(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t n = size * count;
  if (body->bytes.size() + n > body->limit) {
    body->too_long = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, n);
  return n;
}

struct Header {
  size_t bytes = 0;
  bool too_long = false;
};

// Called once for each header line, so the limit applies to their sum.
size_t CountHeader(char*, size_t size, size_t count, void* user) {
  auto* header = static_cast<Header*>(user);
  const size_t n = size * count;
  header->bytes += n;
  if (header->bytes > kMaxHeaderBytes) {
    header->too_long = true;
    return 0;  // ends the transfer
  }
  return n;
}

// Owns the request's header lines. libcurl does not copy the list, so it must exist until the
// transfer is over; in Get it lasts for the whole hop.
class HeaderList {
 public:
  ~HeaderList() { curl_slist_free_all(list_); }
  bool Add(const std::string& line) {
    // A failed append returns null and leaves the old list as it was, so list_ changes only on
    // success and the destructor can still free it.
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (grown == nullptr) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace

// The cookie store that the requests of one transport share.
struct CurlTransport::Session {
  CURLSH* share = nullptr;
};

CurlTransport::CurlTransport() : CurlTransport(Options{}) {}

CurlTransport::CurlTransport(Options options)
    : options_(std::move(options)), session_(std::make_unique<Session>()) {
  InitCurlOnce();
  session_->share = curl_share_init();
  if (session_->share != nullptr)
    curl_share_setopt(session_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

CurlTransport::~CurlTransport() {
  // A store can only be released when no handle uses it; Get cleans up each handle before it
  // returns.
  if (session_->share != nullptr) curl_share_cleanup(session_->share);
}

HttpReply CurlTransport::Get(const HttpGet& request) {
  HttpReply reply;
  reply.failure = HttpFailure::kOther;
  if (session_->share == nullptr) {
    reply.error = "libcurl could not make a cookie store";
    return reply;
  }
  using Clock = std::chrono::steady_clock;
  // Fixed once for all hops, so a chain of redirects cannot stretch the total limit.
  const auto deadline = Clock::now() + std::chrono::milliseconds(request.limits.total_ms);
  const std::string first_url = std::string(request.parts.secure ? "https://" : "http://") +
                                request.parts.host + ":" + std::to_string(request.parts.port) +
                                request.parts.path;
  std::string url = first_url;
  bool other_host = false;  // a redirect led away from the first host
  constexpr int kMaxRedirects = 10;
  for (int hop = 0;; ++hop) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
      reply.error = "libcurl could not start a request";
      return reply;
    }
    // The nearest thing to "always reload from the network": ask every cache on the way to
    // revalidate. libcurl itself keeps no page cache.
    HeaderList headers;
    bool headers_ok = headers.Add("Cache-Control: no-cache") && headers.Add("Pragma: no-cache");
    for (const std::string& h : request.headers) {
      // The next host is not told which page led there.
      if (other_host && h.rfind("Referer:", 0) == 0) continue;
      headers_ok = headers_ok && headers.Add(h);
    }
    // At least 1, because libcurl takes a timeout of 0 as no limit. With a total of 30000 ms and
    // 12000 spent on earlier hops, 18000 are left.
    const int64_t left_ms = std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    const int64_t connect_ms = std::min(request.limits.connect_ms, left_ms);

    Body body;
    body.limit = options_.max_body;
    Header header;
    // Starts out empty so that a failure for which libcurl writes no text can be recognised below.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // followed below, under our rules
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // direct, whatever the environment says
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    if (!other_host) {
      curl_easy_setopt(easy, CURLOPT_SHARE, session_->share);
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine on, from the share
    }
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.ca_file.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_ms));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left_ms));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, CountHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &header);

    // If a header could not be added, nothing is sent and the hop counts as out of memory.
    const CURLcode rc = headers_ok ? curl_easy_perform(easy) : CURLE_OUT_OF_MEMORY;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t connected_us = 0;
    // Stays 0 when no connection was made, which separates a connect timeout from a slow answer.
    curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected_us);
    const char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    // The text belongs to the handle, so it is copied before the cleanup.
    const std::string next = location != nullptr ? location : "";
    // Drops the failure kind set at the top, which served the early returns.
    reply = HttpReply{};
    reply.status = static_cast<int>(status);
    if (rc == CURLE_OK) {
      reply.body = std::move(body.bytes);
    } else if (body.too_long) {
      reply.error = "the body is longer than " + std::to_string(options_.max_body) + " bytes";
      reply.failure = HttpFailure::kOther;
    } else if (header.too_long) {
      reply.error = "a header over 1 MiB";
      reply.failure = HttpFailure::kHeaderTooLong;
    } else if (body.bytes.empty() && headers_ok &&
               (rc == CURLE_OUT_OF_MEMORY ||
                std::string_view(error).find("header") != std::string_view::npos)) {
      // libcurl's own limits come first: one header line over 100 KiB ("Avoided giant realloc
      // for header") or all of them over 300 KiB ("Too large response headers").
      reply.error = std::string("the answer's header is too long: ") + error;
      reply.failure = HttpFailure::kHeaderTooLong;
    } else if (rc == CURLE_OPERATION_TIMEDOUT && connected_us == 0 && connect_ms < left_ms) {
      reply.error = "no connection within " + SecondsText(connect_ms);
      reply.failure = HttpFailure::kConnectLimit;
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
      reply.error = "timed out after " + SecondsText(request.limits.total_ms);
      reply.failure = HttpFailure::kTotalLimit;
    } else {
      reply.error = error[0] != '\0' ? error : curl_easy_strerror(rc);
      reply.failure = HttpFailure::kOther;
    }
    curl_easy_cleanup(easy);

    // A redirect status without a target is handed to the caller as an ordinary answer.
    if (rc != CURLE_OK || request.no_redirect || status < 300 || status > 399 || next.empty())
      return reply;
    const RedirectStep step = CheckRedirect(url, next);
    if (step.refused) {
      reply = HttpReply{};
      reply.status = static_cast<int>(status);
      reply.error = "a redirect from HTTPS to plain HTTP was refused";
      reply.failure = HttpFailure::kRedirectRefused;
      return reply;
    }
    // Hop 0 is the first request, so at hop 10 ten redirects have been followed and the eleventh
    // ends the chain.
    if (hop >= kMaxRedirects) {
      reply = HttpReply{};
      reply.error = "more than " + std::to_string(kMaxRedirects) + " redirects";
      reply.failure = HttpFailure::kOther;
      return reply;
    }
    // Compared with the first URL, not the previous one, and never reset: a chain that returns to
    // the first host still goes without cookies and Referer.
    other_host = other_host || CheckRedirect(first_url, next).other_host;
    url = next;
  }
}

}  // namespace qelvo
