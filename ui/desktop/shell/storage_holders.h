// The web engine's helper processes that hold the window's storage folder open. The engine keeps
// the page's local storage in a helper process that writes it out only when it commits, which a
// closed window does not wait for: whoever reads the folder next (a new window, the next start of
// the application) must first let those processes end.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "ostrel/common/unique_fd.h"

namespace ostrel::desktop::shell {

// One helper: its pid, and a process descriptor that reads as ready once the process has ended.
// The descriptor keeps naming that process, so a pid reused later is never taken for it.
struct StorageHolder {
  pid_t pid = 0;
  UniqueFd process;
};

// This process's children that have a file under `folder` open. `folder` is taken in its
// canonical form.
std::vector<StorageHolder> storage_holders(const std::filesystem::path& folder);

// Whether the process behind a holder has ended.
bool holder_ended(const StorageHolder& holder);

// Adds to `known` the holders of `found` it does not hold yet: a pid counts as known only while its
// known process still runs, so a process that took over the pid of one that ended is added.
void add_holders(std::vector<StorageHolder>& known, std::vector<StorageHolder> found);

}  // namespace ostrel::desktop::shell
