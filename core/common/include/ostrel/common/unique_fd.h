// An owned file descriptor, closed when it goes out of scope: the one owner of a descriptor in
// every program.
#pragma once

#include <unistd.h>

#include <utility>

namespace ostrel {

struct UniqueFd {
  int fd = -1;
  UniqueFd() = default;
  explicit UniqueFd(int owned) : fd(owned) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd = other.fd;
      other.fd = -1;
    }
    return *this;
  }
  ~UniqueFd() { reset(); }
  void reset(int owned = -1) {
    if (fd >= 0) ::close(fd);
    fd = owned;
  }
  // Hands the descriptor on (to a close whose result counts, or to another owner).
  int release() { return std::exchange(fd, -1); }
};

}  // namespace ostrel
