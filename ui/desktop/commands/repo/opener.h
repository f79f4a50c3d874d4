// The desktop's handler for paths and its terminal: the one place that starts programs for them.
// `xdg-open` opens a path; `$TERMINAL`, else `x-terminal-emulator`, starts in a folder.
#pragma once

#include <filesystem>
#include <string>

#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::repo {

// What is handed to the handler for a path the user picked: the absolute path, or its folder
// when opening the file itself would run it (an executable, a desktop launcher).
std::filesystem::path path_to_open(const std::filesystem::path& path);

// Runs `xdg-open` on the path and waits for it. Errors: the system's text when it cannot start,
// "exit status: N" (or "signal: N") when it fails.
Result<> open_with_desktop(const std::filesystem::path& path);

// Starts the terminal in `folder` and returns once it runs; it is not waited for (it outlives
// the call as an orphan of its own, so nothing is left to reap). Error: the system's text.
Result<> start_terminal(const std::filesystem::path& folder);

}  // namespace ostrel::desktop::commands::repo
