// Process-wide state of the git service: one instance, made in main and handed to every service
// object. Areas that need process-wide tables add one member each.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "repo/repo_map.h"

namespace ostrel::git_core {

struct StatusCaches;
struct HistoryCaches;

struct Globals {
  // Folder of the service's files (registries, trust settings, per-repository settings).
  std::filesystem::path run_dir;
  // The credential-helper command every git child is told to use; none when disabled.
  std::optional<std::string> credential_helper;
  // Repository ids known to this process.
  RepoMap repos;
  // Status, tree and indexer-probe tables (made on first use, logic/status_store.h).
  std::shared_ptr<StatusCaches> status;
  // Commit-to-branch index, ahead/behind and history metadata caches (logic/history_caches.h).
  std::shared_ptr<HistoryCaches> history;
};

// Globals for the running service: the shared run directory and the credential-helper command
// built from this executable's path (none when OSTREL_DISABLE_CREDENTIAL_HELPER is set).
// Throws std::system_error when the run directory cannot be made.
Globals& make_process_globals();

// Globals for a given run directory, without a credential helper (tests, tools).
void init_globals(Globals& g, const std::filesystem::path& run_dir);

}  // namespace ostrel::git_core
