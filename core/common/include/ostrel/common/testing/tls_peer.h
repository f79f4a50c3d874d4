// Loopback peers for certificate-pin tests: a real TLS server (openssl s_server with a throw-away
// certificate) and a plain TCP server that either answers with non-TLS text or never answers.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::testing {

class TlsPeer {
 public:
  TlsPeer() {
    auto key = (dir_.path / "key.pem").string(), cert = (dir_.path / "cert.pem").string();
    auto gen = run_process({{"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                             "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=localhost"},
                            {},
                            std::nullopt,
                            std::nullopt});
    if (gen.exit_code != 0) throw std::runtime_error("openssl req failed: " + gen.err);
    auto fp = run_process(
        {{"openssl", "x509", "-in", cert, "-noout", "-fingerprint", "-sha256"}, {}, std::nullopt, std::nullopt});
    fingerprint_ = fp.out.substr(fp.out.find('=') + 1);
    while (!fingerprint_.empty() && (fingerprint_.back() == '\n' || fingerprint_.back() == '\r'))
      fingerprint_.pop_back();

    // Standard input at end of file: s_server then closes each connection once the handshake is
    // done, so a client that goes on to speak (git) fails at once instead of waiting forever.
    std::string log = (dir_.path / "server.log").string();
    UniqueFd log_fd(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    SpawnRequest server;
    server.argv = {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port_), "-cert", cert,
                   "-key",    key,        "-quiet"};
    server.env = environment_entries(environment_map());
    server.stdout_fd = log_fd.fd;
    server.stderr_fd = log_fd.fd;
    SpawnResult started = spawn_process(server);
    if (!started.ok()) throw std::runtime_error("s_server did not start");
    pid_ = started.pid;
    if (!wait_for_loopback_port(port_)) throw std::runtime_error("s_server did not listen");
  }
  ~TlsPeer() { stop(); }
  // Ends the server early (a test that checks nothing connects again).
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  TlsPeer(const TlsPeer&) = delete;
  TlsPeer& operator=(const TlsPeer&) = delete;

  int port() const { return port_; }
  // SHA-256 of the certificate as `openssl x509 -fingerprint` prints it ("AB:CD:...").
  const std::string& fingerprint() const { return fingerprint_; }
  // The same digest as 64 upper-case hexadecimal digits.
  std::string hex() const {
    std::string h;
    for (char c : fingerprint_)
      if (c != ':') h.push_back(c);
    return h;
  }

 private:
  TempDir dir_;
  int port_ = free_loopback_port();
  std::string fingerprint_;
  pid_t pid_ = -1;
};

// A loopback listener of our own: it answers the first connection with a line of plain text (no
// TLS at all), or, when `answer` is false, accepts at kernel level and never reads or writes.
class PlainServer {
 public:
  explicit PlainServer(bool answer = true) {
    port_ = listen_on_loopback(fd_, 4);
    if (!answer) return;
    thread_ = std::thread([this] {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      const char reply[] = "HTTP/1.0 400 Bad Request\r\n\r\n";
      (void)!::write(c, reply, sizeof reply - 1);
      ::close(c);
    });
  }
  ~PlainServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  PlainServer(const PlainServer&) = delete;
  PlainServer& operator=(const PlainServer&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
  std::thread thread_;
};

}  // namespace ostrel::testing
