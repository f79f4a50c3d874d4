// A loopback HTTPS front: terminates TLS with a throw-away certificate for 127.0.0.1 and passes
// the plain bytes on to a loopback HTTP server (our `git http-backend` server). It speaks raw
// OpenSSL so that no second, TLS-enabled build of the HTTP library shares this test program.
#pragma once

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/common/process.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::git_core::testing {

class TlsFront {
 public:
  // Writes cert.pem and key.pem into `dir` and forwards every connection to 127.0.0.1:`backend_port`.
  TlsFront(const std::filesystem::path& dir, int backend_port) : backend_port_(backend_port) {
    // A client that hangs up mid-answer must end its connection here, not the test program.
    ::signal(SIGPIPE, SIG_IGN);
    cert_ = dir / "cert.pem";
    auto key = dir / "key.pem";
    auto gen = run_process({{"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                             "-nodes", "-keyout", key.string(), "-out", cert_.string(), "-days", "1", "-subj",
                             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                            {},
                            std::nullopt,
                            std::nullopt});
    if (gen.exit_code != 0) throw std::runtime_error("openssl req failed: " + gen.err);
    auto fp = run_process({{"openssl", "x509", "-in", cert_.string(), "-noout", "-fingerprint", "-sha256"},
                           {},
                           std::nullopt,
                           std::nullopt});
    fingerprint_ = fp.out.substr(fp.out.find('=') + 1);
    while (!fingerprint_.empty() && (fingerprint_.back() == '\n' || fingerprint_.back() == '\r'))
      fingerprint_.pop_back();

    ssl_ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ssl_ctx_ || SSL_CTX_use_certificate_chain_file(ssl_ctx_, cert_.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ssl_ctx_, key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("TLS context could not be set up");

    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    port_ = ::ostrel::testing::listen_on_loopback(listener_);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~TlsFront() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::lock_guard lock(mu_);
    for (auto& t : connections_) t.join();
    SSL_CTX_free(ssl_ctx_);
  }
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:<port>/<name>"
  std::string url(const std::string& name) const { return "https://127.0.0.1:" + std::to_string(port_) + "/" + name; }
  const std::filesystem::path& cert() const { return cert_; }
  // SHA-256 of the certificate as `openssl x509 -fingerprint` prints it ("AB:CD:...").
  const std::string& fingerprint() const { return fingerprint_; }
  // TLS handshakes that completed (the pin probe's included).
  int handshakes() const { return handshakes_; }

 private:
  void accept_loop() {
    while (!stop_) {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::lock_guard lock(mu_);
      connections_.emplace_back([this, client] { serve(client); });
    }
  }

  void serve(int client) {
    SSL* ssl = SSL_new(ssl_ctx_);
    SSL_set_fd(ssl, client);
    int backend = -1;
    if (SSL_accept(ssl) == 1) {
      ++handshakes_;
      backend = ::ostrel::testing::connect_loopback(backend_port_);
      if (backend >= 0) shuttle(ssl, client, backend);
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
    if (backend >= 0) ::close(backend);
    ::close(client);
  }

  // Copies both directions until either side closes; wakes every 100 ms to notice a stop.
  void shuttle(SSL* ssl, int client, int backend) {
    char buf[16384];
    while (!stop_) {
      pollfd fds[2] = {{client, POLLIN, 0}, {backend, POLLIN, 0}};
      if (SSL_pending(ssl) == 0 && ::poll(fds, 2, 100) <= 0) continue;
      if (SSL_pending(ssl) > 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) {
          int e = SSL_get_error(ssl, n);
          if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) continue;
          return;
        }
        if (!write_all(backend, buf, static_cast<size_t>(n))) return;
      }
      if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = ::read(backend, buf, sizeof buf);
        if (n <= 0) return;
        if (SSL_write(ssl, buf, static_cast<int>(n)) <= 0) return;
      }
    }
  }

  static bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
      ssize_t n = ::write(fd, data, size);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  int backend_port_;
  std::filesystem::path cert_;
  std::string fingerprint_;
  SSL_CTX* ssl_ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> handshakes_{0};
  std::mutex mu_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace ostrel::git_core::testing
