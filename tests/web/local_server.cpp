/*
 * Runs a small HTTP/1.1 server on a loopback port in a background thread, with TLS when it is
 * given a certificate, and makes the certificates and temporary files the tests need. The
 * constructor prepares TLS before Start, which binds, learns the port and launches Serve. Serve
 * takes one connection at a time and hands it to ServeOne, which reads a request, asks the handler
 * for an answer, records the request and replies. The handler runs on the server thread, and the
 * list of seen requests is shared with the test thread under mutex_.
 */
#include "web/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qelvo::test {
namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

// The bytes belong to the BIO, so they are copied out before the caller frees it.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(n));
}

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so ext is still ours to free; -1 appends it at the end.
void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

TlsIdentity TlsIdentity::SelfSigned(std::string_view common_name, const char* alt_name) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) throw std::runtime_error("key generation");
  X509* cert = X509_new();
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour ago until 24 hours from now, so a client clock slightly behind still
  // accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  const std::string cn(common_name);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  AddExtension(cert, NID_subject_alt_name, alt_name);
  if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("certificate signing");

  TlsIdentity id;
  BIO* cert_bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(cert_bio, cert);
  id.cert_pem = BioText(cert_bio);
  BIO_free(cert_bio);
  BIO* key_bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(key_bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  id.key_pem = BioText(key_bio);
  BIO_free(key_bio);
  X509_free(cert);
  EVP_PKEY_free(key);
  return id;
}

std::string SeenRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameNoCase(n, name)) return v;
  return {};
}

bool SeenRequest::HasHeader(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (SameNoCase(n, name)) return true;
  return false;
}

struct LocalServer::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() { SSL_CTX_free(ctx); }
};

LocalServer::LocalServer(Handler handler) : handler_(std::move(handler)) {
  Start();
}

LocalServer::LocalServer(Handler handler, const TlsIdentity& identity)
    : handler_(std::move(handler)), tls_(std::make_unique<Tls>()) {
  tls_->ctx = SSL_CTX_new(TLS_server_method());
  BIO* cert_bio =
      BIO_new_mem_buf(identity.cert_pem.data(), static_cast<int>(identity.cert_pem.size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  BIO_free(cert_bio);
  BIO* key_bio =
      BIO_new_mem_buf(identity.key_pem.data(), static_cast<int>(identity.key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  BIO_free(key_bio);
  const bool ok = cert != nullptr && key != nullptr &&
                  SSL_CTX_use_certificate(tls_->ctx, cert) == 1 &&
                  SSL_CTX_use_PrivateKey(tls_->ctx, key) == 1;
  // The context took its own references, so ours go on success and failure alike; both free calls
  // accept null.
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) throw std::runtime_error("server certificate");
  Start();
}

void LocalServer::Start() {
  // A client that hangs up mid-answer must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  // Started only after port_ is set, since ServeOne copies it into the request.
  thread_ = std::thread([this] { Serve(); });
}

LocalServer::~LocalServer() {
  // The order matters: the loop must see stop_ and finish before its socket is closed. An idle
  // loop notices within about 50 ms; one that is serving a client finishes that first.
  stop_ = true;
  thread_.join();
  ::close(listen_fd_);
}

std::vector<SeenRequest> LocalServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void LocalServer::Serve() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // Waits at most 50 ms, so stop_ is looked at regularly; a timeout and an error both just go
    // round again.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    // A client that stops talking cannot hold the server up for long.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Answers go out at once: with Nagle's delay against the client's delayed acknowledgement
    // every request would cost some 40 ms.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ServeOne(fd);
    ::close(fd);
  }
}

void LocalServer::ServeOne(int fd) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_->ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {  // e.g. a client that does not trust our certificate
      SSL_free(ssl);
      // OpenSSL keeps errors in a per-thread queue, and this thread goes on to serve other
      // connections.
      ERR_clear_error();
      return;
    }
  }
  auto read = [&](char* buf, size_t n) -> long {
    return ssl ? SSL_read(ssl, buf, static_cast<int>(n)) : ::recv(fd, buf, n, 0);
  };
  auto write_all = [&](std::string_view data) {
    while (!data.empty()) {
      // One TLS write offers at most 1 MiB, which keeps the size within an int; the loop sends the
      // rest.
      const long n = ssl ? SSL_write(ssl, data.data(),
                                     static_cast<int>(std::min<size_t>(data.size(), 1 << 20)))
                         : ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      data.remove_prefix(static_cast<size_t>(n));
    }
  };

  std::string raw;
  char buf[4096];
  size_t head_end;
  // Reads until the blank line that ends the head. The cap is tested before appending, so raw
  // never holds more than 1 MiB plus one 4096-byte buffer; beyond that, or when the client closes
  // or stalls, the connection is dropped with no answer and nothing recorded.
  while ((head_end = raw.find("\r\n\r\n")) == std::string::npos) {
    const long n = read(buf, sizeof buf);
    if (n <= 0 || raw.size() > (1 << 20)) {
      if (ssl) SSL_free(ssl);
      return;
    }
    raw.append(buf, static_cast<size_t>(n));
  }

  SeenRequest req;
  req.port = port_;
  std::string_view head(raw.data(), head_end);
  const size_t line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters from 4
  // on.
  const size_t sp1 = line.find(' ');
  const size_t sp2 = line.rfind(' ');
  req.method = std::string(line.substr(0, sp1));
  req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
  req.version = std::string(line.substr(sp2 + 1));
  std::string_view rest = line_end == std::string_view::npos ? "" : head.substr(line_end + 2);
  while (!rest.empty()) {
    const size_t eol = rest.find("\r\n");
    std::string_view h = rest.substr(0, eol);
    const size_t colon = h.find(':');
    std::string_view value = colon == std::string_view::npos ? "" : h.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    req.headers.emplace_back(std::string(h.substr(0, colon)), std::string(value));
    if (eol == std::string_view::npos) break;
    rest.remove_prefix(eol + 2);
  }
  req.body = raw.substr(head_end + 4);

  // Called without the lock, so a handler may itself call requests().
  const Answer answer = handler_(req);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the answer is sent, so a client that has its answer will find its request in
    // requests().
    seen_.push_back(req);
  }
  std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) +
                    "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                    "\r\nConnection: close\r\n";
  for (const auto& [n, v] : answer.headers) out += n + ": " + v + "\r\n";
  out += "\r\n";
  write_all(out);
  write_all(answer.body);
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

// The socket is bound but never listens; closing it frees the port, and connecting is refused as
// long as nobody else takes it.
int RefusingPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

TempFile::TempFile(std::string_view content) {
  static std::atomic<int> counter{0};
  // The process id separates test processes running side by side, the counter the files within
  // one.
  path_ = (std::filesystem::temp_directory_path() /
           ("qelvo-web-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
              .string();
  std::ofstream out(path_, std::ios::binary);
  // The stream closes when the constructor returns, so the file is complete for whoever opens
  // path().
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

TempFile::~TempFile() {
  // Takes the overload that reports an error instead of throwing, since a destructor must not
  // throw.
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

}  // namespace qelvo::test
