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
// ".." past it fail with EXDEV). -1 with ENOSYS where the kernel has no openat2.
int open_beneath(int dir, const char* relative) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, dir, relative, &how, sizeof how));
#else
  (void)dir;
  (void)relative;
  errno = ENOSYS;
  return -1;
#endif
}

// Without openat2: one folder at a time, none of them (nor the file) a link.
int open_without_links(int dir, const fs::path& relative) {
  UniqueFd current(::dup(dir));
  if (current.fd < 0) return -1;
  auto last = std::prev(relative.end());
  for (auto it = relative.begin(); it != relative.end(); ++it) {
    const std::string part = it->string();
    if (part == "..") {
      errno = EXDEV;
      return -1;
    }
    if (part.empty() || part == ".") continue;
    const bool file = it == last;
    int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (file ? O_NONBLOCK : O_DIRECTORY);
    int next = ::openat(current.fd, part.c_str(), flags);
    if (next < 0) return -1;
    if (file) return next;
    current = UniqueFd(next);
  }
  errno = EISDIR;
  return -1;
}

}  // namespace

Result<std::string> read_tree_file(const fs::path& root, const fs::path& relative, std::size_t max_bytes) {
  const std::string shown = relative.generic_string();
  if (relative.empty() || relative.is_absolute()) return not_found(shown + " is not a path inside the working tree");
  UniqueFd dir(::open(root.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY));
  if (dir.fd < 0) return not_found(root.string() + ": " + std::strerror(errno));
  UniqueFd file(open_beneath(dir.fd, relative.c_str()));
  if (file.fd < 0 && (errno == ENOSYS || errno == EPERM)) file = UniqueFd(open_without_links(dir.fd, relative));
  if (file.fd < 0) {
    const int err = errno;
    if (err == EXDEV || err == ELOOP)
      return not_found(shown + " leads out of the working tree through a symbolic link");
    if (err == ENOENT || err == ENOTDIR) return not_found(shown + " does not exist");
    return internal_error(shown + ": " + std::strerror(err));
  }
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return internal_error(shown + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return not_found(shown + " is not a regular file");
  const std::string too_large = shown + " is larger than " + std::to_string(max_bytes) + " bytes";
  if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return Error{ErrorCode::kResourceExhausted, too_large};
  // Opened without blocking (a FIFO would have stalled the open); reads of a regular file block.
  ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
  std::string data;
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  // The file may grow while it is read: read one byte past the cap to notice.
  for (;;) {
    if (have == data.size()) data.resize(std::min(max_bytes + 1, std::max<std::size_t>(data.size() * 2, 4096)));
    const ssize_t n = ::read(file.fd, data.data() + have, data.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return internal_error(shown + ": " + std::strerror(errno));
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
    if (have > max_bytes) return Error{ErrorCode::kResourceExhausted, too_large};
  }
  data.resize(have);
  return data;
}

}  // namespace ostrel
