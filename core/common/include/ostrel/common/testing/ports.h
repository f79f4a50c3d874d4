// Loopback ports for tests that start servers, shared by the test support of every program.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

namespace ostrel::testing {

// 127.0.0.1 at `port` (0: let the kernel pick).
inline sockaddr_in loopback_address(int port = 0) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Makes `fd` listen on 127.0.0.1 at a port the kernel picks and returns that port; throws, so a
// test fails at its set-up instead of later on a refused connection.
inline int listen_on_loopback(int fd, int backlog = 16) {
  sockaddr_in a = loopback_address();
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::listen(fd, backlog) != 0)
    throw std::runtime_error("no loopback listener");
  return ntohs(a.sin_port);
}

// A socket connected to 127.0.0.1:port, or -1.
inline int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in a = loopback_address(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

// Whether 127.0.0.1:port can be bound now (0: let the kernel pick); the bound port, or 0.
inline int bind_loopback_once(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_address(port);
  socklen_t len = sizeof a;
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  if (fd >= 0) ::close(fd);
  return ok ? ntohs(a.sin_port) : 0;
}

// The first port of the kernel's ephemeral range, which outgoing connections and listeners on
// port 0 are given ports from.
inline int ephemeral_range_start() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int first = 0;
  range >> first;
  return range ? first : 32768;
}

// Claims `port` for this test process until it ends: a lock on a file named after the port. Test
// programs run side by side, each starting servers a while after drawing their ports; without the
// claim two of them could draw the same free port, and the one that binds second would reach the
// other's server. The descriptor is kept open on purpose: the claim is the process's lifetime.
// Where no claim can be made (no shared folder, another user's folder or file), the draw goes on
// unclaimed: tests run as root, and a folder or link another user planted there would have root
// create files wherever they point.
inline bool claim_port_for_this_process(int port, const std::string& folder = "/tmp/ostrel-test-ports") {
  if (::mkdir(folder.c_str(), 0777) == 0) ::chmod(folder.c_str(), 01777);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_uid != 0 && st.st_uid != ::geteuid()))
    return true;
  const std::string file = folder + "/" + std::to_string(port);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0444);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(fd);
  return false;
}

// A free port on 127.0.0.1, released again, for a test to bind a moment later. It is drawn at
// random below the ephemeral range, where neither the machine's outgoing connections nor other
// tests' listeners on port 0 are given ports, and claimed for this process, so no other test
// program draws it meanwhile. Where the range leaves no room below it, the kernel picks.
inline int free_loopback_port() {
  constexpr int kLowest = 20000;
  const int end = ephemeral_range_start();
  if (end - kLowest >= 1000) {
    std::random_device seed;
    std::uniform_int_distribution<int> draw(kLowest, end - 1);
    for (int attempt = 0; attempt < 100; ++attempt)
      if (int port = draw(seed); bind_loopback_once(port) == port && claim_port_for_this_process(port)) return port;
  }
  int port = bind_loopback_once(0);
  if (port == 0) throw std::runtime_error("no free loopback port");
  return port;
}

// Whether something accepts connections on 127.0.0.1:port now.
inline bool loopback_port_open(int port) {
  int fd = connect_loopback(port);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// Waits up to `ms` milliseconds for a listener on 127.0.0.1:port.
inline bool wait_for_loopback_port(int port, int ms = 10000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (loopback_port_open(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

}  // namespace ostrel::testing
