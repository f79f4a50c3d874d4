#include "shell/storage_holders.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>

namespace ostrel::desktop::shell {
namespace fs = std::filesystem;

namespace {

bool holds_file_under(pid_t pid, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator fd("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && fd != end; fd.increment(ec)) {
    std::error_code link_ec;
    std::string target = fs::read_symlink(fd->path(), link_ec).string();
    if (!link_ec && target.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

std::vector<StorageHolder> storage_holders(const fs::path& folder) {
  std::vector<StorageHolder> out;
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(folder, ec);
  if (ec) return out;
  // The descriptors' targets inside the folder, not the folder's sibling with a longer name.
  std::string prefix = (canonical / "").string();
  for (fs::directory_iterator task("/proc/self/task", ec), end; !ec && task != end; task.increment(ec)) {
    std::ifstream children(task->path() / "children");
    pid_t pid = 0;
    while (children >> pid) {
      // The descriptor first: it keeps naming this process, so a pid reused after the look at its
      // files cannot be waited for in its place.
      UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
      if (process.fd < 0) continue;  // already gone
      if (holds_file_under(pid, prefix)) out.push_back({pid, std::move(process)});
    }
  }
  return out;
}

bool holder_ended(const StorageHolder& holder) {
  pollfd ready{holder.process.fd, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

void add_holders(std::vector<StorageHolder>& known, std::vector<StorageHolder> found) {
  for (StorageHolder& holder : found) {
    bool held = false;
    for (const StorageHolder& k : known) held = held || (k.pid == holder.pid && !holder_ended(k));
    if (!held) known.push_back(std::move(holder));
  }
}

}  // namespace ostrel::desktop::shell
