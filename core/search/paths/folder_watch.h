// Tells in one read whether any of the folders a listing was built from gained, lost or renamed
// an entry (or was itself changed, moved or removed) since it was watched: a warm listing then
// needs no look at each folder before it answers. Changes of a file's content or times are not
// reported, as they do not change what git lists. Lost events (a full queue) count as a change.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "ostrel/common/unique_fd.h"

namespace ostrel::search::paths {

class FolderWatch {
 public:
  // None when the system gives no watch instance.
  static std::unique_ptr<FolderWatch> open();

  // Watches `folder` (never a link in its place); -1 when it cannot be watched (the system's
  // limit on watches): that folder is then for the caller to check.
  int add(const std::string& folder);
  // Stops watching; events already queued for it are not counted.
  void remove(int wd);

  // True while no watched folder changed since it was added; false from the first change on.
  bool quiet() const;

 private:
  explicit FolderWatch(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
  mutable std::mutex mu_;
  std::unordered_set<int> watched_;
  mutable bool changed_ = false;
};

}  // namespace ostrel::search::paths
