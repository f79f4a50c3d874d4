// Where the programs keep their local files.
#pragma once

#include <filesystem>

namespace ostrel {

// The run directory: OSTREL_RUN_DIR verbatim when set, non-empty and valid UTF-8; otherwise
// "Ostrel/run" in $XDG_DATA_HOME, else in $HOME/.local/share (else the account database's home).
// Created with its parents, mode 0700. Throws std::system_error ("home directory not found" when
// no home can be found).
std::filesystem::path ostrel_run_dir();

// The same folder without creating it.
std::filesystem::path run_dir_path();

}  // namespace ostrel
