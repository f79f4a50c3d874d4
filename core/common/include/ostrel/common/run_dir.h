// Where the programs keep their local files.
#pragma once

#include <filesystem>

namespace ostrel {

// The run directory: OSTREL_RUN_DIR verbatim when set, non-empty and valid UTF-8; otherwise
// "Ostrel/run" in $XDG_DATA_HOME, else in $HOME/.local/share (else the account database's home).
// Created with its parents; the folder itself is mode 0700 (narrowed when this user owns it). Throws std::system_error
// ("home directory not found" when no home can be found).
std::filesystem::path ostrel_run_dir();

// The same folder without creating it.
std::filesystem::path run_dir_path();

// True when `path` names the run directory or lies inside it (compared as absolute, normalised
// paths, without following links).
bool in_run_dir(const std::filesystem::path& path);

// Creates `folder` with its missing parents. Inside the run directory everything is private: each
// level from the run directory down to `folder` that this user owns is narrowed to 0700 (folders
// an older version left 0755 included). Throws std::system_error.
void make_private_folder(const std::filesystem::path& folder);

}  // namespace ostrel
