#include "restore/status_walk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "base/libgit2.h"
#include "repo/head_state.h"
#include "restore/index_diff.h"
#include "restore/saved_index.h"
#include "status/engine.h"
#include "status/fingerprint.h"
#include "status/partial.h"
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

TreePtr tree_of_commit(git_repository* repo, const git_oid& id) {
  git_commit* c = nullptr;
  if (git_commit_lookup(&c, repo, &id) < 0) {
    git_error_clear();
    return nullptr;
  }
  CommitPtr commit(c);
  git_tree* t = nullptr;
  if (git_commit_tree(&t, commit.get()) < 0) {
    git_error_clear();
    return nullptr;
  }
  return TreePtr(t);
}

// Paths whose entries differ between the trees of two commits; none on any failure or when a
// submodule differs.
std::optional<std::vector<std::string>> tree_paths_differing(git_repository* repo, const git_oid& a, const git_oid& b) {
  std::vector<std::string> out;
  if (git_oid_equal(&a, &b)) return out;
  TreePtr ta = tree_of_commit(repo, a), tb = tree_of_commit(repo, b);
  if (!ta || !tb) return std::nullopt;
  // Subtrees both hold alike are passed over; a file that became a folder is its deletion and the
  // folder's files' addition.
  git_diff* raw = nullptr;
  if (git_diff_tree_to_tree(&raw, repo, ta.get(), tb.get(), nullptr) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  DiffPtr diff(raw);
  for (std::size_t i = 0, n = git_diff_num_deltas(diff.get()); i < n; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    if (d->old_file.mode == GIT_FILEMODE_COMMIT || d->new_file.mode == GIT_FILEMODE_COMMIT) return std::nullopt;
    out.emplace_back(d->status == GIT_DELTA_ADDED ? d->new_file.path : d->old_file.path);
  }
  return out;
}

// Whether git's status lists nothing at any of `paths` now, proven from file data alone: either the
// path is in neither the index, HEAD's tree nor the work tree; or its one index entry (stage 0, no
// flags) holds what HEAD's tree holds, and the file's lstat data is exactly the entry's, recorded
// before the index was written (so not racily clean). Whatever else git must look at.
bool all_list_nothing(git_repository* repo, const std::string& root, const std::string& index,
                      const std::vector<std::string>& paths) {
  auto entries = index_entries_of(index, paths);
  if (!entries) return false;
  struct stat index_stat;
  const std::string index_file = std::string(git_repository_path(repo)) + "index";
  if (::stat(index_file.c_str(), &index_stat) != 0) return false;
  git_object* peeled = nullptr;
  if (git_revparse_single(&peeled, repo, "HEAD^{tree}") < 0) {
    git_error_clear();
    return false;
  }
  ObjectPtr tree(peeled);
  auto* head_tree = reinterpret_cast<git_tree*>(tree.get());
  std::size_t next = 0;
  for (const auto& path : paths) {
    std::vector<const IndexEntryData*> mine;
    for (; next < entries->size() && (*entries)[next].first == path; ++next) mine.push_back(&(*entries)[next].second);
    git_tree_entry* raw = nullptr;
    if (git_tree_entry_bypath(&raw, head_tree, path.c_str()) < 0) git_error_clear();
    TreeEntryPtr in_head(raw);
    struct stat st;
    const bool on_disk = ::lstat((root + "/" + path).c_str(), &st) == 0;
    if (!on_disk && errno != ENOENT) return false;
    if (mine.empty()) {
      if (in_head || on_disk) return false;
      continue;
    }
    const IndexEntryData& e = *mine.front();
    if (mine.size() != 1 || e.stage() != 0 || e.extended_flags != 0 || (e.flags & 0x8000) || !in_head || !on_disk)
      return false;
    if (git_tree_entry_filemode(in_head.get()) != static_cast<git_filemode_t>(e.mode) ||
        std::memcmp(git_tree_entry_id(in_head.get())->id, e.id, 20) != 0)
      return false;
    if (!stat_proves_unchanged(e, st, index_stat.st_mtim)) return false;
  }
  return true;
}

int64_t now_ns(const ServiceContext& ctx) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(ctx.clock->wall_now().time_since_epoch()).count();
}

// The walk of a computed seed. Its listing is kept only when every whole listing is git's: then an
// entry of a path nothing moved is what a new whole listing would give for it.
StatusWalk walk_of(ServiceContext& ctx, git_repository* repo, std::string branch, status::ProbeSeed& seed,
                   std::vector<status::CandidateEntry> listed, int64_t start_ns) {
  auto changes = status::collect_changes_from_effective_entries(ctx, *seed.context, seed.entries, *seed.meta);
  StatusWalk walk;
  walk.fingerprint = status::build_status_fingerprint(branch, changes);
  walk.branch = std::move(branch);
  walk.start_ns = start_ns;
  if (git_repository_workdir(repo) != nullptr && status::status_caches(ctx).git_listing_min_entries == 0) {
    status::KeptListing kept;
    kept.candidates = std::move(listed);
    kept.head_oids = std::move(seed.meta->head_oids);
    kept.index_oids = std::move(seed.meta->index_oids);
    kept.git_fallback = seed.context->git_fallback;
    walk.kept = std::move(kept);
  }
  return walk;
}

}  // namespace

Result<StatusWalk> walk_status_fingerprint(ServiceContext& ctx, git_repository* repo) {
  std::string branch;
  if (auto st = repo::current_local_branch_ref(repo, &branch); !st.ok()) return st.error();
  const int64_t start_ns = now_ns(ctx);
  // What collect_status_changes does, with its listing kept.
  std::vector<status::CandidateEntry> listed;
  auto seed = status::collect_probe_seed(ctx, repo, status::repo_root_text(repo), &listed);
  if (!seed) return status_failed(branch, seed.error().message);
  return walk_of(ctx, repo, std::move(branch), *seed, std::move(listed), start_ns);
}

Result<StatusWalk> status_walk_after_index_change(ServiceContext& ctx, git_repository* repo, const StatusWalk& before,
                                                  const std::string& index_before, const git_oid& head_before) {
  if (!before.kept) return walk_status_fingerprint(ctx, repo);
  auto index_now = read_index_file(repo);
  git_oid head_now;
  if (!index_now.ok() || !*index_now || !repo::current_head_oid(repo, &head_now).ok())
    return walk_status_fingerprint(ctx, repo);
  auto changed = index_paths_differing(index_before, **index_now);
  auto moved = tree_paths_differing(repo, head_before, head_now);
  if (!changed || !moved) return walk_status_fingerprint(ctx, repo);
  changed->insert(changed->end(), moved->begin(), moved->end());
  std::sort(changed->begin(), changed->end());
  changed->erase(std::unique(changed->begin(), changed->end()), changed->end());
  std::string branch;
  if (auto st = repo::current_local_branch_ref(repo, &branch); !st.ok()) return st.error();
  if (branch != before.branch) return walk_status_fingerprint(ctx, repo);
  // Nothing that lists differently: the first listing, and its fingerprint, stand.
  if (changed->empty()) return before;
  const std::string root = status::repo_root_text(repo);
  if (!status::paths_allow_partial_listing(root, *changed)) return walk_status_fingerprint(ctx, repo);
  // The ids learnt of the changed paths went with the index and HEAD that held them.
  status::KeptListing kept = *before.kept;
  auto moved_path = [&](const std::string& entry) {
    return std::any_of(changed->begin(), changed->end(), [&](const std::string& p) { return covered(entry, p); });
  };
  for (auto* ids : {&kept.head_oids, &kept.index_oids})
    std::erase_if(*ids, [&](const auto& item) { return moved_path(item.first); });
  if (!all_list_nothing(repo, root, **index_now, *changed)) {
    // Some changed path may show: git lists just those, the rest of the first listing stands.
    std::vector<status::CandidateEntry> listed;
    auto seed = status::collect_probe_seed_of_paths(ctx, repo, root, kept, *changed, &listed);
    if (!seed) return status_failed(branch, seed.error().message);
    return walk_of(ctx, repo, std::move(branch), *seed, std::move(listed), before.start_ns);
  }
  // git would list none of the changed paths: the first listing without them is the listing now.
  std::erase_if(kept.candidates, [&](const status::CandidateEntry& c) { return moved_path(c.path); });
  status::ProbeSeed base;
  base.context = status::build_status_context(repo);
  base.context->git_fallback = kept.git_fallback;
  base.meta = std::make_unique<status::MetaCache>();
  base.meta->head_oids = std::move(kept.head_oids);
  base.meta->index_oids = std::move(kept.index_oids);
  auto listed = kept.candidates;
  auto seed = status::probe_seed_from_candidates(ctx, std::move(base), std::move(kept.candidates), root);
  if (!seed) return status_failed(branch, seed.error().message);
  return walk_of(ctx, repo, std::move(branch), *seed, std::move(listed), before.start_ns);
}

Result<std::string> status_fingerprint_after_index_change(ServiceContext& ctx, git_repository* repo,
                                                          const StatusWalk& before, const std::string& index_before,
                                                          const git_oid& head_before) {
  auto walk = status_walk_after_index_change(ctx, repo, before, index_before, head_before);
  if (!walk.ok()) return walk.error();
  return std::move(walk->fingerprint);
}

}  // namespace ostrel::git_core::restore
