#include "paths/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ostrel::search::paths {

namespace {

// Entries added, removed or renamed, and the folder's own attributes (a folder git cannot read
// lists nothing), removal or move. A file's writes (IN_MODIFY) are left out.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

}  // namespace

std::unique_ptr<FolderWatch> FolderWatch::open() {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<FolderWatch>(new FolderWatch(UniqueFd(fd)));
}

int FolderWatch::add(const std::string& folder) {
  int wd = ::inotify_add_watch(fd_.fd, folder.c_str(), kMask);
  if (wd < 0) return -1;
  std::lock_guard lock(mu_);
  // Two paths of one folder (a hard-linked folder cannot exist; a bind mount can) share a
  // descriptor: it stays watched until both are removed.
  watched_.insert(wd);
  return wd;
}

void FolderWatch::remove(int wd) {
  std::lock_guard lock(mu_);
  if (watched_.erase(wd)) ::inotify_rm_watch(fd_.fd, wd);
}

bool FolderWatch::quiet() const {
  std::lock_guard lock(mu_);
  if (changed_) return false;
  alignas(inotify_event) char buf[16 * 1024];
  for (;;) {
    ssize_t len = ::read(fd_.fd, buf, sizeof buf);
    if (len < 0 && errno == EINTR) continue;
    if (len < 0 && errno == EAGAIN) return true;
    if (len <= 0) {
      // A broken instance must not look like an unchanged tree.
      changed_ = true;
      return false;
    }
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= len;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
      off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->mask & IN_Q_OVERFLOW) {
        changed_ = true;
      } else if (watched_.count(ev->wd)) {
        // An entry's attributes (a touched file) change nothing git lists; the folder's own do.
        if (!(ev->mask & IN_ATTRIB) || ev->len == 0) changed_ = true;
      }
    }
    if (changed_) return false;
  }
}

}  // namespace ostrel::search::paths
