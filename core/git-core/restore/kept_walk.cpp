#include "restore/kept_walk.h"

#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

#include "base/libgit2.h"
#include "status/engine.h"
#include "ostrel/common/shared_slot.h"

namespace ostrel::git_core::restore {

namespace {

RestoreCaches& restore_caches(ServiceContext& ctx) { return made_on_first_use(ctx.restore); }

std::shared_ptr<std::mutex> recording_lock(RestoreCaches& c, const std::string& id) {
  std::lock_guard guard(c.mu);
  auto& m = c.recording[id];
  if (!m) m = std::make_shared<std::mutex>();
  return m;
}

std::shared_ptr<const KeptWalk> kept_of(RestoreCaches& c, const std::string& id) {
  std::lock_guard guard(c.mu);
  auto it = c.walks.find(id);
  return it == c.walks.end() ? nullptr : it->second;
}

void erase_kept(RestoreCaches& c, const std::string& id) {
  std::lock_guard guard(c.mu);
  c.walks.erase(id);
}

std::string index_path_of(git_repository* repo) { return std::string(git_repository_path(repo)) + "index"; }

}  // namespace

WalkBasis take_walk_basis(git_repository* repo) {
  return WalkBasis{status::read_repo_state(repo), status::stat_key(index_path_of(repo))};
}

void keep_walk(ServiceContext& ctx, std::string_view repo_id, git_repository* repo, const WalkBasis& basis,
               StatusWalk walk) {
  auto& caches = restore_caches(ctx);
  const std::string id(repo_id);
  erase_kept(caches, id);
  if (!walk.kept || git_repository_is_bare(repo) || walk.start_ns == 0) return;
  // The files the operation itself just wrote, each replaced through a lock file (so a rewrite
  // gives it a new inode): the index, pinned by its stat data from before the walk, and HEAD and
  // its branch, pinned by what HEAD names. Only their times are too recent to judge.
  const std::string gitdir = git_repository_path(repo);
  const std::string common = git_repository_commondir(repo);
  std::vector<std::string> exempt{gitdir + "index", gitdir + "HEAD", common + walk.branch};
  auto kept = std::make_shared<KeptWalk>();
  kept->walk = std::move(walk);
  status::WitnessStart start{status::repo_root_text(repo), kept->walk.start_ns, basis.state};
  const std::string index = exempt.front();
  ctx.background.post(
      [&ctx, id, start = std::move(start), exempt = std::move(exempt), index, basis, kept](std::stop_token stop) {
        auto& c = restore_caches(ctx);
        auto lock = recording_lock(c, id);
        std::lock_guard guard(*lock);
        // A record of a later walk is never replaced by an older one.
        if (auto newer = kept_of(c, id); newer && newer->walk.start_ns > kept->walk.start_ns) return;
        auto witness = status::record_witness(start, stop, exempt);
        if (!witness) return;
        bool index_pinned = false;
        for (const auto& [path, key] : witness->paths)
          if (path == index) index_pinned = key == basis.index && key.exists;
        if (!index_pinned) return;
        kept->witness = std::move(witness);
        std::lock_guard cache_guard(c.mu);
        c.walks.insert_or_assign(id, kept);
      });
}

std::optional<StatusWalk> current_kept_walk(ServiceContext& ctx, std::string_view repo_id, git_repository* repo) {
  auto& caches = restore_caches(ctx);
  const std::string id(repo_id);
  auto lock = recording_lock(caches, id);
  std::lock_guard guard(*lock);
  auto kept = kept_of(caches, id);
  if (!kept || git_repository_is_bare(repo) || kept->witness->root != status::repo_root_text(repo)) return std::nullopt;
  // A change while the record is checked has a file time at or after this.
  const int64_t start_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(ctx.clock->wall_now().time_since_epoch()).count();
  if (!status::witness_holds(*kept->witness, repo)) {
    erase_kept(caches, id);
    return std::nullopt;
  }
  StatusWalk walk = kept->walk;
  walk.start_ns = start_ns;
  return walk;
}

}  // namespace ostrel::git_core::restore
