// What the watch layer last saw of every entry below a root (type, size, mtime, inode), so that
// a lost-event rescan or a polling pass reports exactly the paths that differ.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "watch/event.h"

namespace ostrel::indexer::watch {

struct EntryStat {
  mode_t type = 0;  // S_IFMT bits
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  ino_t inode = 0;
  bool operator==(const EntryStat&) const = default;
};

using TreeRecord = std::unordered_map<std::string, EntryStat>;

// Every entry below `root` (links not followed), keyed by absolute path; folders included.
// Calls `on_dir` for each folder, the root first.
TreeRecord scan_tree(const std::filesystem::path& root,
                     const std::function<void(const std::filesystem::path&)>& on_dir = {});

// The events that turn `before` into `after`: creates, removes and modifies (data when size or
// mtime changed, metadata otherwise), one path each, ordered by path.
std::vector<Event> diff_records(const TreeRecord& before, const TreeRecord& after);

// The lstat of one path; false when it is gone.
bool stat_entry(const std::filesystem::path& path, EntryStat* out);

}  // namespace ostrel::indexer::watch
