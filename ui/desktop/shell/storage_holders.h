// The web engine's helper processes that still hold the window's storage folder open. The engine
// keeps the page's local storage in a helper process that writes it out only when it commits,
// which a closed window does not wait for: whoever reads the folder next (a new window, the next
// start of the application) must first let those processes end.
#pragma once

#include <filesystem>
#include <vector>

#include "ostrel/common/unique_fd.h"

namespace ostrel::desktop::shell {

// This process's children that have a file under `folder` open, each as a process descriptor
// that reads as ready once the process has ended. `folder` is taken in its canonical form.
std::vector<UniqueFd> storage_holders(const std::filesystem::path& folder);

// Whether the process behind a descriptor from storage_holders has ended.
bool holder_ended(const UniqueFd& holder);

}  // namespace ostrel::desktop::shell
