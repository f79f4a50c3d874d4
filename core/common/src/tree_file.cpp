#include "ostrel/common/tree_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <cstring>

#include "ostrel/common/unique_fd.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// openat2 with RESOLVE_BENEATH: links are resolved, but none may leave `dir` (absolute ones and
// ".." past it fail with EXDEV); with `no_links`, none is followed at all (ELOOP). -1 with ENOSYS
// where the kernel has no openat2.
int open_beneath(int dir, const char* relative, std::uint64_t flags, bool no_links) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = flags | O_CLOEXEC | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (no_links ? RESOLVE_NO_SYMLINKS : 0);
  return static_cast<int>(::syscall(SYS_openat2, dir, relative, &how, sizeof how));
#else
  (void)dir;
  (void)relative;
  (void)flags;
  (void)no_links;
  errno = ENOSYS;
  return -1;
#endif
}

// Without openat2: one folder at a time, none of them (nor the last part) a link.
int open_without_links(int dir, const fs::path& relative, int last_flags) {
  UniqueFd current(::dup(dir));
  if (current.fd < 0) return -1;
  auto last = std::prev(relative.end());
  for (auto it = relative.begin(); it != relative.end(); ++it) {
    const std::string part = it->string();
    if (part == "..") {
      errno = EXDEV;
      return -1;
    }
    const bool is_last = it == last;
    if (part.empty() || part == ".") {
      if (is_last && (last_flags & O_DIRECTORY)) return current.release();
      continue;
    }
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (is_last ? last_flags : O_RDONLY | O_DIRECTORY);
    int next = ::openat(current.fd, part.c_str(), flags);
    if (next < 0) return -1;
    if (is_last) return next;
    current = UniqueFd(next);
  }
  errno = EISDIR;
  return -1;
}

int open_relative(int dir, const fs::path& relative, int flags, bool no_links) {
  int fd = open_beneath(dir, relative.c_str(), static_cast<std::uint64_t>(flags), no_links);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) fd = open_without_links(dir, relative, flags);
  return fd;
}

bool inside_path(const fs::path& relative) { return !relative.empty() && !relative.is_absolute(); }

Error open_failure(const std::string& shown, int err, const char* link_text) {
  if (err == EXDEV || err == ELOOP) return not_found(shown + link_text);
  if (err == ENOENT || err == ENOTDIR) return not_found(shown + " does not exist");
  return internal_error(shown + ": " + std::strerror(err));
}

constexpr const char* kLeadsOut = " leads out of the working tree through a symbolic link";
constexpr const char* kBeyondLink = " lies beyond a symbolic link";

// The whole content of an open regular file, refused past `max_bytes`.
Result<std::string> read_open_file(int fd, std::size_t size, const std::string& shown, std::size_t max_bytes) {
  const std::string too_large = shown + " is larger than " + std::to_string(max_bytes) + " bytes";
  if (size > max_bytes) return Error{ErrorCode::kResourceExhausted, too_large};
  // Opened without blocking (a FIFO would have stalled the open); reads of a regular file block.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string data;
  data.resize(size);
  std::size_t have = 0;
  // The file may grow while it is read: read one byte past the cap to notice.
  for (;;) {
    if (have == data.size()) data.resize(std::min(max_bytes + 1, std::max<std::size_t>(data.size() * 2, 4096)));
    const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return internal_error(shown + ": " + std::strerror(errno));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
    if (have > max_bytes) return Error{ErrorCode::kResourceExhausted, too_large};
  }
  data.resize(have);
  return data;
}

// Checks `relative` and splits off its last part; `shown` names it in errors.
Result<std::pair<fs::path, std::string>> split_entry(const fs::path& relative, const std::string& shown) {
  if (!inside_path(relative)) return not_found(shown + " is not a path inside the working tree");
  std::string name = relative.filename().string();
  if (name.empty() || name == "." || name == "..") return not_found(shown + " is not a path inside the working tree");
  return std::make_pair(relative.parent_path(), std::move(name));
}

Result<UniqueFd> open_root(const fs::path& root) {
  UniqueFd dir(::open(root.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (dir.fd < 0) return not_found(root.string() + ": " + std::strerror(errno));
  return dir;
}

// `parent` (a folder inside the tree) opened from the tree's top folder without any link.
Result<UniqueFd> open_parent(int root_fd, const fs::path& parent, const std::string& shown) {
  UniqueFd folder(open_relative(root_fd, parent, O_RDONLY | O_DIRECTORY, true));
  if (folder.fd < 0) return open_failure(shown, errno, kBeyondLink);
  return folder;
}

// The folder that holds `relative`'s last part, reached without any link, and that part's name.
struct EntryPlace {
  UniqueFd folder;
  std::string name;
};

Result<EntryPlace> reach_entry(const fs::path& root, const fs::path& relative) {
  const std::string shown = relative.generic_string();
  auto split = split_entry(relative, shown);
  if (!split) return split.error();
  auto dir = open_root(root);
  if (!dir) return dir.error();
  EntryPlace place;
  place.name = std::move(split->second);
  if (split->first.empty()) {
    place.folder = std::move(*dir);
    return place;
  }
  auto folder = open_parent(dir->fd, split->first, shown);
  if (!folder) return folder.error();
  place.folder = std::move(*folder);
  return place;
}

// The entry `name` of the open folder `folder`, as `read_tree_entry` gives it.
Result<TreeEntry> read_entry_in(int folder, const std::string& name, const std::string& shown, std::size_t max_bytes) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return open_failure(shown, errno, kBeyondLink);
  TreeEntry entry;
  if (S_ISLNK(st.st_mode)) {
    entry.symlink = true;
    entry.bytes.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256), max_bytes) +
                       1);
    const ssize_t n = ::readlinkat(folder, name.c_str(), entry.bytes.data(), entry.bytes.size());
    if (n < 0) return open_failure(shown, errno, kBeyondLink);
    if (static_cast<std::size_t>(n) > max_bytes)
      return Error{ErrorCode::kResourceExhausted, shown + " is larger than " + std::to_string(max_bytes) + " bytes"};
    entry.bytes.resize(static_cast<std::size_t>(n));
    return entry;
  }
  const Error not_regular{ErrorCode::kFailedPrecondition, shown + " is not a regular file"};
  if (!S_ISREG(st.st_mode)) return not_regular;
  // O_NOFOLLOW: swapped for a link since the look above, it is refused rather than followed.
  UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.fd < 0) return open_failure(shown, errno, kBeyondLink);
  if (::fstat(file.fd, &st) != 0) return internal_error(shown + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return not_regular;
  auto bytes = read_open_file(file.fd, static_cast<std::size_t>(st.st_size), shown, max_bytes);
  if (!bytes) return bytes.error();
  entry.bytes = std::move(*bytes);
  return entry;
}

std::optional<struct stat> stat_entry_in(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return st;
}

}  // namespace

Result<UniqueFd> open_tree_file(const fs::path& root, const fs::path& relative) {
  const std::string shown = relative.generic_string();
  if (!inside_path(relative)) return not_found(shown + " is not a path inside the working tree");
  UniqueFd dir(::open(root.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (dir.fd < 0) return not_found(root.string() + ": " + std::strerror(errno));
  UniqueFd file(open_relative(dir.fd, relative, O_RDONLY | O_NONBLOCK, false));
  if (file.fd < 0) return open_failure(shown, errno, kLeadsOut);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return internal_error(shown + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return not_found(shown + " is not a regular file");
  return file;
}

Result<std::string> read_tree_file(const fs::path& root, const fs::path& relative, std::size_t max_bytes) {
  const std::string shown = relative.generic_string();
  auto file = open_tree_file(root, relative);
  if (!file) return file.error();
  struct stat st {};
  if (::fstat(file->fd, &st) != 0) return internal_error(shown + ": " + std::strerror(errno));
  return read_open_file(file->fd, static_cast<std::size_t>(st.st_size), shown, max_bytes);
}

Result<TreeEntry> read_tree_entry(const fs::path& root, const fs::path& relative, std::size_t max_bytes) {
  auto place = reach_entry(root, relative);
  if (!place) return place.error();
  return read_entry_in(place->folder.fd, place->name, relative.generic_string(), max_bytes);
}

std::optional<struct stat> stat_tree_entry(const fs::path& root, const fs::path& relative) {
  auto place = reach_entry(root, relative);
  if (!place) return std::nullopt;
  return stat_entry_in(place->folder.fd, place->name);
}

TreeEntryReader::TreeEntryReader(fs::path root) : root_(std::move(root)) {}

Result<std::pair<int, std::string>> TreeEntryReader::reach(const fs::path& relative) {
  const std::string shown = relative.generic_string();
  auto split = split_entry(relative, shown);
  if (!split) return split.error();
  if (root_fd_.fd < 0) {
    auto dir = open_root(root_);
    if (!dir) return dir.error();
    root_fd_ = std::move(*dir);
  }
  if (split->first.empty()) return std::make_pair(root_fd_.fd, std::move(split->second));
  if (folder_fd_.fd < 0 || folder_.native() != split->first.native()) {
    folder_fd_.reset();
    auto folder = open_parent(root_fd_.fd, split->first, shown);
    if (!folder) return folder.error();
    folder_fd_ = std::move(*folder);
    folder_ = split->first;
  }
  return std::make_pair(folder_fd_.fd, std::move(split->second));
}

Result<TreeEntry> TreeEntryReader::read(const fs::path& relative, std::size_t max_bytes) {
  auto place = reach(relative);
  if (!place) return place.error();
  return read_entry_in(place->first, place->second, relative.generic_string(), max_bytes);
}

std::optional<struct stat> TreeEntryReader::stat(const fs::path& relative) {
  auto place = reach(relative);
  if (!place) return std::nullopt;
  return stat_entry_in(place->first, place->second);
}

}  // namespace ostrel
