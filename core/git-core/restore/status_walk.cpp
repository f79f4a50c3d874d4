#include "restore/status_walk.h"

#include <algorithm>
#include <string_view>

#include "base/libgit2.h"
#include "repo/head_state.h"
#include "restore/index_diff.h"
#include "restore/saved_index.h"
#include "status/engine.h"
#include "status/fingerprint.h"
#include "status/store.h"

namespace ostrel::git_core::restore {

namespace {

Error status_failed(const std::string& branch, const std::string& message) {
  return Error{ErrorCode::kInternal, "GIT.REBASE.CHECKPOINT.STATUS_FAILED: " + branch + " (" + message + ")"};
}

bool covered(std::string_view entry, std::string_view path) {
  return entry.size() >= path.size() && entry.compare(0, path.size(), path) == 0 &&
         (entry.size() == path.size() || entry[path.size()] == '/');
}

// Paths whose entries differ between the trees of two commits; none on any failure or when a
// submodule differs.
std::optional<std::vector<std::string>> tree_paths_differing(git_repository* repo, const git_oid& a,
                                                             const git_oid& b) {
  std::vector<std::string> out;
  if (git_oid_equal(&a, &b)) return out;
  auto tree_of = [&](const git_oid& id) -> TreePtr {
    git_commit* c = nullptr;
    if (git_commit_lookup(&c, repo, &id) < 0) return nullptr;
    CommitPtr commit(c);
    git_tree* t = nullptr;
    if (git_commit_tree(&t, commit.get()) < 0) return nullptr;
    return TreePtr(t);
  };
  TreePtr ta = tree_of(a), tb = tree_of(b);
  git_diff* raw = nullptr;
  if (!ta || !tb || git_diff_tree_to_tree(&raw, repo, ta.get(), tb.get(), nullptr) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  DiffPtr diff(raw);
  for (std::size_t i = 0, n = git_diff_num_deltas(diff.get()); i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    if (d->old_file.mode == GIT_FILEMODE_COMMIT || d->new_file.mode == GIT_FILEMODE_COMMIT) return std::nullopt;
    out.emplace_back(d->old_file.path);
    if (std::string_view(d->new_file.path) != d->old_file.path) out.emplace_back(d->new_file.path);
  }
  return out;
}

Result<std::string> whole_walk(ServiceContext& ctx, git_repository* repo) {
  auto walk = walk_status_fingerprint(ctx, repo);
  if (!walk.ok()) return walk.error();
  return std::move(walk->fingerprint);
}

}  // namespace

Result<StatusWalk> walk_status_fingerprint(ServiceContext& ctx, git_repository* repo) {
  std::string branch;
  if (auto st = repo::current_local_branch_ref(repo, &branch); !st.ok()) return st.error();
  // What collect_status_changes does, with its listing kept.
  std::vector<status::CandidateEntry> listed;
  auto seed = status::collect_probe_seed(ctx, repo, status::repo_root_text(repo), &listed);
  if (!seed) return status_failed(branch, seed.error().message);
  auto changes = status::collect_changes_from_effective_entries(ctx, *seed->context, seed->entries, *seed->meta);
  StatusWalk walk;
  walk.fingerprint = status::build_status_fingerprint(branch, changes);
  walk.branch = std::move(branch);
  // Only git's listings are merged per path elsewhere; libgit2's stays whole.
  if (git_repository_workdir(repo) != nullptr && status::status_caches(ctx).git_listing_min_entries == 0) {
    status::KeptListing kept;
    kept.candidates = std::move(listed);
    kept.head_oids = std::move(seed->meta->head_oids);
    kept.index_oids = std::move(seed->meta->index_oids);
    kept.git_fallback = seed->context->git_fallback;
    walk.kept = std::move(kept);
  }
  return walk;
}

Result<std::string> status_fingerprint_after_index_change(ServiceContext& ctx, git_repository* repo,
                                                          const StatusWalk& before, const std::string& index_before,
                                                          const git_oid& head_before) {
  if (!before.kept) return whole_walk(ctx, repo);
  auto index_now = read_index_file(repo);
  git_oid head_now;
  if (!index_now.ok() || !*index_now || !repo::current_head_oid(repo, &head_now).ok()) return whole_walk(ctx, repo);
  auto changed = index_paths_differing(index_before, **index_now);
  auto moved = tree_paths_differing(repo, head_before, head_now);
  if (!changed || !moved) return whole_walk(ctx, repo);
  changed->insert(changed->end(), moved->begin(), moved->end());
  std::sort(changed->begin(), changed->end());
  changed->erase(std::unique(changed->begin(), changed->end()), changed->end());
  std::string branch;
  if (auto st = repo::current_local_branch_ref(repo, &branch); !st.ok()) return st.error();
  // Nothing that lists differently: the first listing, and its fingerprint, stand.
  if (changed->empty() && branch == before.branch) return before.fingerprint;
  const std::string root = status::repo_root_text(repo);
  if (changed->empty() || !status::paths_allow_partial_listing(root, *changed)) return whole_walk(ctx, repo);
  // The ids learnt of the changed paths no longer hold.
  status::KeptListing kept = *before.kept;
  for (auto* ids : {&kept.head_oids, &kept.index_oids}) {
    std::erase_if(*ids, [&](const auto& item) {
      return std::any_of(changed->begin(), changed->end(), [&](const std::string& p) { return covered(item.first, p); });
    });
  }
  auto seed = status::collect_probe_seed_of_paths(ctx, repo, root, kept, *changed, nullptr);
  if (!seed) return status_failed(branch, seed.error().message);
  auto changes = status::collect_changes_from_effective_entries(ctx, *seed->context, seed->entries, *seed->meta);
  return status::build_status_fingerprint(branch, changes);
}

}  // namespace ostrel::git_core::restore
