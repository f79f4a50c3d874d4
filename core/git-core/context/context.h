// The service context of the git service: one instance per running service, made in main and
// handed to every service object and area. It owns the process-wide tables (each area that needs
// one adds a member) and the executor that runs the service's background work; what git children
// need comes from the floor (base/git_context.h).
#pragma once

#include <filesystem>
#include <memory>

#include "base/git_context.h"
#include "ostrel/common/time_source.h"
#include "ostrel/common/executor.h"

namespace ostrel::git_core {

namespace status {
struct StatusCaches;
}
namespace history {
struct HistoryCaches;
}
namespace hooks {
class ProposedActionStreams;
}
namespace repo {
class RecoveryReports;
class RepoMap;
}  // namespace repo
namespace refstore {
class PackedRefsCache;
}  // namespace refstore
namespace refs {
class BranchListings;
class TagListings;
}  // namespace refs
namespace restore {
struct RestoreCaches;
}  // namespace restore

struct ServiceContext : GitContext {
  ServiceContext() = default;
  // Stops the background work (and waits for it) before the tables it uses go away.
  ~ServiceContext() {
    background.stop();
    probes.stop();
  }
  ServiceContext(const ServiceContext&) = delete;
  ServiceContext& operator=(const ServiceContext&) = delete;

  // Repository ids known to this process (made on first use, repo/registry.cpp).
  std::shared_ptr<repo::RepoMap> repos;
  // Status, tree and indexer-probe tables (made on first use, status/store.h).
  std::shared_ptr<status::StatusCaches> status;
  // Commit-to-branch index, ahead/behind and history metadata caches (history/caches.h).
  std::shared_ptr<history::HistoryCaches> history;
  // The open proposed-actions streams (hooks/proposed_actions.h), made by the init functions.
  std::shared_ptr<hooks::ProposedActionStreams> proposed_actions;
  // What the start-up found a killed service had left in each repository (repo/leftovers.h).
  std::shared_ptr<repo::RecoveryReports> recovery;
  // The packed-refs tables that reference listings read (made on first use, refstore/ref_listing.h).
  std::shared_ptr<refstore::PackedRefsCache> packed_refs;
  // The sorted branch listings that pages are cut from (made on first use, refs/branch_pages.h).
  std::shared_ptr<refs::BranchListings> branch_listings;
  // The tag listings that pages are cut from (made on first use, refs/tag_list.h).
  std::shared_ptr<refs::TagListings> tag_listings;
  // The last status walk of each repository's reset restore point (made on first use,
  // restore/kept_walk.h).
  std::shared_ptr<restore::RestoreCaches> restore;
  // The time the caches' freshness windows, the probe cooldown and the checks of file stamps too
  // recent to trust are judged by (tests set their own before the first call; it must outlive the
  // context).
  const TimeSource* clock = &real_time();
  // Background work (the commit-to-branch index warm-up after opening a repository). A member of
  // the derived struct, so it stops before the child keeper of GitContext goes.
  TaskExecutor background{1};
  // The indexer probes of status computations, each a few milliseconds long and waited for by the
  // computation that started it; apart from `background`, so none waits behind a long warm-up.
  TaskExecutor probes{4};
};

// Sets up the context of the running service: the shared run directory, the credential-helper
// command built from this executable's path (none when OSTREL_DISABLE_CREDENTIAL_HELPER is set)
// and the child keeper (this executable in its "child-keeper" mode).
// Fails when the run directory cannot be made.
Result<> init_process_context(ServiceContext& ctx);

// Sets up a context for a given run directory, without a credential helper (tests, tools).
void init_context(ServiceContext& ctx, const std::filesystem::path& run_dir);

}  // namespace ostrel::git_core
