// Files of a working tree that the system reads (CODEOWNERS, ignore and attribute files, hook and
// policy files, the working-tree side of diffs and status): a repository is anyone's content, so
// a symbolic link never leads such a read out of it, and a huge file is never read whole.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "ostrel/common/error.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel {

// What such a file may hold at most unless a reader says otherwise.
inline constexpr std::size_t kTreeFileMaxBytes = 4u << 20;

// The content of `relative` (a path inside `root`, the working tree's top folder) as bytes.
// Symbolic links are followed only while they stay inside `root` (with the kernel's
// RESOLVE_BENEATH; where it lacks that, no link is followed at all); `root` itself may be one.
// NOT_FOUND when the file is missing, leads out of `root`, or is no regular file;
// RESOURCE_EXHAUSTED when it holds more than `max_bytes`; INTERNAL for other read failures.
Result<std::string> read_tree_file(const std::filesystem::path& root, const std::filesystem::path& relative,
                                   std::size_t max_bytes = kTreeFileMaxBytes);

// The same file opened for reading (not yet read), for a reader that needs only its size or its
// first bytes; the same errors, RESOURCE_EXHAUSTED aside.
Result<UniqueFd> open_tree_file(const std::filesystem::path& root, const std::filesystem::path& relative);

// A working-tree entry as git records it: a symbolic link's own text (never what it points to)
// or a regular file's bytes. git records no path beyond a symbolic link, so no folder on the way
// may be one (a link inside the tree included). NOT_FOUND when git would see no entry there (it is
// missing or lies beyond a link); FAILED_PRECONDITION when it is neither a link nor a regular file
// (a folder, a FIFO); RESOURCE_EXHAUSTED and INTERNAL as above.
struct TreeEntry {
  bool symlink = false;
  std::string bytes;
};
Result<TreeEntry> read_tree_entry(const std::filesystem::path& root, const std::filesystem::path& relative,
                                  std::size_t max_bytes = kTreeFileMaxBytes);

// The entry's own metadata (lstat), reached as `read_tree_entry` reaches it; nothing when it
// is missing or lies beyond a symbolic link.
std::optional<struct stat> stat_tree_entry(const std::filesystem::path& root, const std::filesystem::path& relative);

// Many entries of one working tree, read and looked at as `read_tree_entry` and `stat_tree_entry`
// do, with the same answers: the top folder stays open, and so does the folder of the last entry
// reached, so a run of paths in one folder costs one folder open instead of one per entry. For one
// thread; keep it no longer than one pass over the tree.
class TreeEntryReader {
 public:
  explicit TreeEntryReader(std::filesystem::path root);
  Result<TreeEntry> read(const std::filesystem::path& relative, std::size_t max_bytes = kTreeFileMaxBytes);
  std::optional<struct stat> stat(const std::filesystem::path& relative);
  const std::filesystem::path& root() const { return root_; }

 private:
  // The open folder that holds `relative`'s last part (owned by this reader), and that part's name.
  Result<std::pair<int, std::string>> reach(const std::filesystem::path& relative);
  std::filesystem::path root_;
  UniqueFd root_fd_;
  std::filesystem::path folder_;  // relative to the root; what folder_fd_ holds
  UniqueFd folder_fd_;
};

}  // namespace ostrel
