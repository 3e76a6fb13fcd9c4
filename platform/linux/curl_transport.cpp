#include "curl_transport.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

namespace qelvo {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
  std::string bytes;
  size_t limit = 0;
  bool too_long = false;
};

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

class HeaderList {
 public:
  ~HeaderList() { curl_slist_free_all(list_); }
  bool Add(const std::string& line) {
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
  if (session_->share != nullptr) curl_share_cleanup(session_->share);
}

HttpReply CurlTransport::Get(const HttpGet& request) {
  HttpReply reply;
  if (session_->share == nullptr) {
    reply.error = "libcurl could not make a cookie store";
    return reply;
  }
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    reply.error = "libcurl could not start a request";
    return reply;
  }

  const std::string url = std::string(request.parts.secure ? "https://" : "http://") +
                          request.parts.host + ":" + std::to_string(request.parts.port) +
                          request.parts.path;
  // The nearest thing to "always reload from the network": ask every cache on the way to
  // revalidate. libcurl itself keeps no page cache.
  HeaderList headers;
  bool headers_ok = headers.Add("Cache-Control: no-cache") && headers.Add("Pragma: no-cache");
  for (const std::string& h : request.headers) headers_ok = headers_ok && headers.Add(h);

  Body body;
  body.limit = options_.max_body;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.no_redirect ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXY, "");  // direct, whatever the environment says
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_SHARE, session_->share);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine on, starting from the share
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.ca_file.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options_.connect_timeout_s);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, options_.timeout_s);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);

  const CURLcode rc = headers_ok ? curl_easy_perform(easy) : CURLE_OUT_OF_MEMORY;
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  reply.status = static_cast<int>(status);
  if (rc == CURLE_OK) {
    reply.body = std::move(body.bytes);
  } else if (body.too_long) {
    reply.error = "the body is longer than " + std::to_string(options_.max_body) + " bytes";
  } else {
    reply.error = error[0] != '\0' ? error : curl_easy_strerror(rc);
  }
  curl_easy_cleanup(easy);
  return reply;
}

}  // namespace qelvo
