// What every git child of the service is started with: the run directory (its trust settings),
// our credential helper, the keeper that ends the children's process groups, and what reads
// learned of each repository's configuration. The service
// context (service/context.h) carries it, so each area hands its context straight to the runner.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ostrel/common/child_keeper.h"
#include "ostrel/git/repository_config.h"

namespace ostrel::git_core {

struct GitContext {
  // Folder of the service's files (registries, trust settings, per-repository settings).
  std::filesystem::path run_dir;
  // The credential-helper command every git child is told to use; none when disabled.
  std::optional<std::string> credential_helper;
  // Ends the process groups of git children still running if the service is killed (none in
  // tests that run the service in-process).
  std::unique_ptr<ChildGroupKeeper> child_keeper;
  // The program-naming configuration and populated submodules of the repositories read, kept
  // until their files change: a read starts no git process to learn them.
  std::unique_ptr<git::RepositoryConfigKeeper> config_keeper = std::make_unique<git::RepositoryConfigKeeper>();
};

}  // namespace ostrel::git_core
