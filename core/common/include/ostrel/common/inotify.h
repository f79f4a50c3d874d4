// Reading an inotify instance: opening it non-blocking, draining what is pending and walking the
// events of a read. One owner for the kernel's record layout and its read errors, for the
// indexer's tree watcher and the search index's folder watch alike.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "ostrel/common/unique_fd.h"

namespace ostrel {

// A new instance that never blocks a read and closes on exec; fd -1 (errno set) when the kernel
// gives none.
inline UniqueFd open_inotify() { return UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)); }

// Calls visit(event) for each whole event in the `len` bytes a read returned.
template <class Visit>
void for_each_inotify_event(const char* buf, std::size_t len, Visit visit) {
  for (std::size_t off = 0; off + sizeof(inotify_event) <= len;) {
    const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
    off += sizeof(inotify_event) + ev->len;
    visit(*ev);
  }
}

// Reads until nothing is pending, handing each read to take(buf, len). 0 once drained; else the
// errno of the read that failed (EIO when the instance reported an end), after which the instance
// is broken and must not be taken for a quiet tree.
template <class Take>
int drain_inotify(int fd, Take take) {
  alignas(inotify_event) char buf[64 * 1024];
  for (;;) {
    const ssize_t len = ::read(fd, buf, sizeof buf);
    if (len > 0) {
      take(static_cast<const char*>(buf), static_cast<std::size_t>(len));
      continue;
    }
    if (len < 0 && errno == EINTR) continue;
    if (len < 0 && errno == EAGAIN) return 0;
    return len < 0 ? errno : EIO;
  }
}

}  // namespace ostrel
