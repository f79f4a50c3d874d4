#include "paths/folder_watch.h"

#include <cstdint>

#include "ostrel/common/inotify.h"

namespace ostrel::search::paths {

namespace {

// Entries added, removed or renamed, and the folder's own attributes (a folder git cannot read
// lists nothing), removal or move. A file's writes (IN_MODIFY) are left out.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

}  // namespace

std::unique_ptr<FolderWatch> FolderWatch::open() {
  UniqueFd fd = open_inotify();
  if (fd.fd < 0) return nullptr;
  return std::unique_ptr<FolderWatch>(new FolderWatch(std::move(fd)));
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
  const int broken = drain_inotify(fd_.fd, [&](const char* buf, std::size_t len) {
    for_each_inotify_event(buf, len, [&](const inotify_event& ev) {
      if (ev.mask & IN_Q_OVERFLOW) {
        changed_ = true;
      } else if (watched_.count(ev.wd)) {
        // An entry's attributes (a touched file) change nothing git lists; the folder's own do.
        if (!(ev.mask & IN_ATTRIB) || ev.len == 0) changed_ = true;
      }
    });
  });
  // A broken instance must not look like an unchanged tree.
  if (broken != 0) changed_ = true;
  return !changed_;
}

}  // namespace ostrel::search::paths
