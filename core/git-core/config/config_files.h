// The configuration files git reads and writes, found by git's rules for the environment, so
// identity and signing settings read and write the files git does: GIT_CONFIG_GLOBAL stands for
// both the user's ~/.gitconfig and the XDG file, GIT_CONFIG_NOSYSTEM drops the system file.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>

#include "base/libgit2.h"

namespace ostrel::git_core::config {

struct ConfigFiles {
  std::optional<std::filesystem::path> system;  // GIT_CONFIG_SYSTEM or /etc/gitconfig
  std::optional<std::filesystem::path> xdg;     // $XDG_CONFIG_HOME/git/config or ~/.config/git/config
  std::optional<std::filesystem::path> global;  // GIT_CONFIG_GLOBAL or ~/.gitconfig
};

// The files git 2.39 reads, from the current environment (a file may not exist).
ConfigFiles git_config_files();

// The file `git config --global` writes: GIT_CONFIG_GLOBAL when set; else ~/.gitconfig, or the
// XDG file when only that one exists. Nothing when there is no home to hold it.
std::optional<std::filesystem::path> global_config_write_file();

// The files of git_config_files() that exist, lowest priority first, then the repository's own
// file when `repo` is given (its include conditions see that repository). A libgit2 result code.
int open_git_config(git_config** out, git_repository* repo);

}  // namespace ostrel::git_core::config
