// A TCP listener held by another local user: a forked child that takes a spare uid (tests run as
// root in CI), binds one address form of a port and counts every byte that reaches it. The owner
// checks of our clients must refuse it before sending anything.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel::testing {

inline constexpr uid_t kSpareUid = 65534;

class ForeignListener {
 public:
  // True when this process may take another uid (root); tests skip otherwise.
  static bool possible() { return ::geteuid() == 0; }

  // `host` is numeric: "127.0.0.1", "0.0.0.0", "::" or "::ffff:127.0.0.1"; or "@name" for the
  // abstract Unix socket "name", which no folder guards, or "/path" for a Unix socket at that path,
  // in a folder the spare uid may write to (`port` unused for both).
  ForeignListener(const std::string& host, std::uint16_t port) {
    int ready[2], counts[2];
    if (::pipe(ready) != 0 || ::pipe2(counts, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(counts[0]);
      child(host, port, ready[1], counts[1]);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(counts[1]);
    counts_ = counts[0];
    char ok = 0;
    bound_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  ~ForeignListener() { stop(); }
  ForeignListener(const ForeignListener&) = delete;
  ForeignListener& operator=(const ForeignListener&) = delete;

  bool bound() const { return bound_; }

  // Ends the child; afterwards the connections it accepted and the bytes it read.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    take_counts(0);
    ::close(counts_);
  }

  // Waits (at most `timeout_ms`) until `n` connections have reached the child; whether they did.
  bool wait_for_connections(int n, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (connections_ < n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !take_counts(static_cast<int>(left.count()))) return connections_ >= n;
    }
    return true;
  }
  int connections() const { return connections_; }
  long bytes() const { return bytes_; }

 private:
  // Reads what the child told so far, waiting up to `timeout_ms` for the first of it; false at
  // its end.
  bool take_counts(int timeout_ms) {
    pollfd p{counts_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return timeout_ms == 0;
    char buf[256];
    ssize_t n = ::read(counts_, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == 'c') ++connections_;
      else ++bytes_;
    }
    if (timeout_ms == 0) return take_counts(0);
    return true;
  }

  // Only system calls from here on: the parent may have had threads.
  static void child(const std::string& host, std::uint16_t port, int ready, int counts) {
    char fail = 'n';
    if (::setgid(kSpareUid) != 0 || ::setuid(kSpareUid) != 0) {
      if (::write(ready, &fail, 1) < 0) {}
      return;
    }
    sockaddr_storage addr{};
    socklen_t len = 0;
    const bool unix_socket = host.starts_with('@') || host.starts_with('/');
    int family = unix_socket ? AF_UNIX : host.find(':') == std::string::npos ? AF_INET : AF_INET6;
    if (host.starts_with('/')) {
      auto* a = reinterpret_cast<sockaddr_un*>(&addr);
      a->sun_family = AF_UNIX;
      const std::size_t n = std::min(host.size(), sizeof a->sun_path - 1);
      std::memcpy(a->sun_path, host.data(), n);
      len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n + 1);
    } else if (family == AF_UNIX) {
      auto* a = reinterpret_cast<sockaddr_un*>(&addr);
      a->sun_family = AF_UNIX;
      const std::size_t n = std::min(host.size() - 1, sizeof a->sun_path - 1);
      std::memcpy(a->sun_path + 1, host.data() + 1, n);
      len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    } else if (family == AF_INET) {
      auto* a = reinterpret_cast<sockaddr_in*>(&addr);
      a->sin_family = AF_INET;
      a->sin_port = htons(port);
      ::inet_pton(AF_INET, host.c_str(), &a->sin_addr);
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
      a->sin6_family = AF_INET6;
      a->sin6_port = htons(port);
      ::inet_pton(AF_INET6, host.c_str(), &a->sin6_addr);
      len = sizeof *a;
    }
    int fd = ::socket(family, SOCK_STREAM, 0);
    int yes = 1, no = 0;
    if (family != AF_UNIX) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);  // a freed port in TIME_WAIT
    if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 16) != 0) {
      if (::write(ready, &fail, 1) < 0) {}
      return;
    }
    char ok = 'y';
    if (::write(ready, &ok, 1) < 0) {}
    ::close(ready);
    pollfd fds[64];
    int n = 1;
    fds[0] = {fd, POLLIN, 0};
    while (true) {
      if (::poll(fds, static_cast<nfds_t>(n), -1) <= 0) continue;
      for (int i = n - 1; i >= 0; --i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        if (i == 0) {
          int c = ::accept(fd, nullptr, nullptr);
          if (c >= 0 && n < 64) {
            fds[n++] = {c, POLLIN, 0};
            if (::write(counts, "c", 1) < 0) {}
          }
          continue;
        }
        char buf[4096];
        ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
        if (got <= 0) {
          ::close(fds[i].fd);
          fds[i] = fds[--n];
          continue;
        }
        for (ssize_t k = 0; k < got; ++k)
          if (::write(counts, "b", 1) < 0) {}
      }
    }
  }

  pid_t pid_ = -1;
  int counts_ = -1;
  bool bound_ = false;
  int connections_ = 0;
  long bytes_ = 0;
};

}  // namespace ostrel::testing
