// Which paths two index files hold differently, read from the bytes in one merge pass: the undo
// of a reset changes the index and HEAD, and only the paths they hold differently can list
// differently in the status afterwards.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::git_core::restore {

// Paths with an entry in only one of the two, or whose entries differ in any byte (file data,
// mode, id, flags, stage), sorted, each once. None when either is not a whole version 2 or 3
// index, or holds an extension a reader must understand (a split or sparse index), or an entry
// of a submodule differs: then only a whole status tells.
std::optional<std::vector<std::string>> index_paths_differing(std::string_view a, std::string_view b);

// One entry of an index file as git wrote it (its file data truncated to 32 bits).
struct IndexEntryData {
  uint32_t ctime_sec = 0, ctime_nsec = 0, mtime_sec = 0, mtime_nsec = 0;
  uint32_t dev = 0, ino = 0, mode = 0, uid = 0, gid = 0, size = 0;
  unsigned char id[20] = {};
  uint16_t flags = 0, extended_flags = 0;
  int stage() const { return (flags >> 12) & 3; }
};

// The entries of `paths` (each looked up exactly, any stage) in a version 2 or 3 index; none when
// the index cannot be read as index_paths_differing reads it. A path without entries is absent.
std::optional<std::vector<std::pair<std::string, IndexEntryData>>> index_entries_of(
    std::string_view index, const std::vector<std::string>& paths);

// The entry whose bytes start at `entry`, as index_entries_of reads it.
IndexEntryData index_entry_data(const unsigned char* entry);

// True when git's refresh would call the file of a plain file or link entry unchanged without
// reading it: its lstat data (type and executable bit included) is exactly the entry's, whatever
// core.trustctime, core.checkStat or core.fileMode say, and the index, last modified at
// `index_mtime`, was written after the file last changed (the entry is not racily clean).
bool stat_proves_unchanged(const IndexEntryData& e, const struct stat& st, const timespec& index_mtime);

}  // namespace ostrel::git_core::restore
