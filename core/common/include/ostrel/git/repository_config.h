// The configuration of a repository that decides which programs git may start, read in this
// process (libgit2) from the files git reads, and the populated submodules of its index: what a
// read-only run needs before it starts git, without starting git to ask. Kept, when a keeper is
// given, until one of the files read (included ones too) or the index changes.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/git/repository_programs.h"

struct git_repository;

namespace ostrel::git {

struct RepositoryConfig {
  // The program-naming entries of the system and user files in git's order, then one entry per
  // program-naming key that any repository file (local, worktree, or any file they include, under
  // whatever condition) sets. Command-line values are not among them.
  std::vector<ScopedConfigEntry> entries;
  // The working trees of the populated submodules (gitlinks of the index whose folder holds a
  // ".git"); empty for a bare repository.
  std::vector<std::filesystem::path> submodules;
};

// Keeps what read_repository_config found per folder and configuration variables. Thread-safe.
class RepositoryConfigKeeper {
 public:
  struct Kept;
  RepositoryConfigKeeper();
  ~RepositoryConfigKeeper();
  RepositoryConfigKeeper(const RepositoryConfigKeeper&) = delete;
  RepositoryConfigKeeper& operator=(const RepositoryConfigKeeper&) = delete;

  std::shared_ptr<const Kept> find(const std::string& key) const;
  void keep(const std::string& key, std::shared_ptr<const Kept> kept);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Kept>> kept_;
};

// The configuration git started in `dir` with the environment `env` (as git_environment makes
// it) reads, and, when `submodules`, the populated submodules. None when this reading cannot
// stand in for git's: a variable that moves the repository or the configuration files
// (GIT_DIR, GIT_CONFIG_PARAMETERS, ...), a home folder libgit2 would expand "~" against
// differently, no repository at `dir`, or a file or index libgit2 cannot read. The caller then
// asks git. `opened`, when given, is a repository already open whose working tree (or git
// folder, when bare) may be `dir`: it is used there instead of opening the repository again.
std::optional<RepositoryConfig> read_repository_config(const std::filesystem::path& dir,
                                                       const std::map<std::string, std::string>& env, bool submodules,
                                                       RepositoryConfigKeeper* keeper,
                                                       git_repository* opened = nullptr);

}  // namespace ostrel::git
