/*
 * Answers snapshot and summary requests from the per-repository caches while those are recent
 * enough, and otherwise lists the repository under its status lock. A listing gives a seed, whose
 * fingerprint decides whether the cached snapshot still holds or the changes must be built,
 * reusing paths whose signatures match. Stream ticks list without that lock and store nothing;
 * finalize_status_snapshot merges the indexer's hints into built changes and stores the result.
 * The start of a listing is noted before the repository is opened and travels with its result,
 * because freshness and the right to store are judged by it. The remaining functions turn
 * snapshots into updates and cut them to size.
 */
#include "status/snapshot.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "context/context.h"
#include "status/indexer_probe.h"
#include "base/libgit2.h"
#include "status/engine.h"
#include "status/fingerprint.h"
#include "status/warm.h"

namespace ostrel::git_core::status {

namespace {

using gitclient::v1::FileChange;

// What one locked snapshot computation found.
struct Computation {
  ListingStart listed;
  Summary summary;
  std::optional<std::pair<std::string, GitSnapshot>> fresh;  // probe fingerprint, changes
  PendingIndexerProbe hints;                                 // with `fresh`
  std::shared_ptr<const Snapshot> reused;
};

// Opens the repository registered at `path`; *root is the folder its files are compared in, its
// working directory, which core.worktree may put away from `path` (the git folder for a bare one).
Result<> open_repo(const std::string& path, RepoPtr* out, std::string* root) {
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  *out = std::move(*repo);
  *root = repo_root_text(out->get());
  return success();
}

// Stores under `key` unless an invalidation came since `listed`; one that comes while storing
// takes the value out again.
template <class V>
void put_unless_invalidated(StatusCaches& c, ShardedMap<V>& map, const std::string& key, V value,
                            const ListingStart& listed) {
  if (c.invalidations.load() != listed.invalidations) return;
  map.put(key, std::move(value));
  // An invalidation counted after the first check may have cleared the map before this put landed,
  // so the counter is read again. Erasing costs at most one more computation.
  if (c.invalidations.load() != listed.invalidations) map.erase(key);
}

// Fresh changes of a dirty seed, reusing unchanged paths of whatever snapshot is cached.
GitSnapshot build_fresh(ServiceContext& ctx, const std::string& repo_id, ProbeSeed& seed, const ListingStart& listed,
                        const std::string& root) {
  GitSnapshot fresh;
  fresh.listed = listed;
  fresh.root = root;
  fresh.head_ref = seed.head_label;
  fresh.entry_fingerprints = build_snapshot_entry_fingerprints(seed.entries);
  // The cached snapshot may be of any age here: each path is reused by its signature, not by the
  // time it was stored.
  if (auto cached = status_caches(ctx).snapshots.get(repo_id)) {
    fresh.changes =
        collect_changes_reusing_cached_paths(ctx, *seed.context, seed.entries, *seed.meta, *cached->snapshot);
  } else {
    fresh.changes = collect_changes_from_effective_entries(ctx, *seed.context, seed.entries, *seed.meta);
  }
  return fresh;
}

// Expects the caller to hold the repository's status lock. On success the caller tells three
// outcomes apart: `reused` set, `fresh` set, or neither, which means clean.
Result<> compute_snapshot(ServiceContext& ctx, const std::string& path, const std::string& repo_id, Computation* out) {
  out->listed = begin_listing(ctx);
  RepoPtr repo;
  std::string root;
  if (auto st = open_repo(path, &repo, &root); !st.ok()) return st;
  auto seed = collect_probe_seed_warm(ctx, repo_id, repo.get(), root);
  if (!seed) return Error{ErrorCode::kInternal, seed.error().message};
  out->summary = {seed->head_label, seed->change_count, seed->dirty};
  if (!seed->dirty) return success();
  // An equal probe fingerprint makes the cached changes current whatever their age, so neither the
  // per-path work nor the indexer probe is started.
  if (auto cached = status_caches(ctx).snapshots.get(repo_id);
      cached && cached->snapshot->probe_fingerprint == seed->fingerprint) {
    out->reused = cached->snapshot;
    return success();
  }
  // The indexer follows the folder it is named: the tree, not a git folder registered in its place.
  out->hints = start_indexer_probe(ctx, repo_id, root);
  // Built after the probe was started, so the indexer can answer while the changes are being
  // computed.
  out->fresh.emplace(seed->fingerprint, build_fresh(ctx, repo_id, *seed, out->listed, root));
  return success();
}

}  // namespace

// The bound is inclusive, and a listing that began after the request passes too, as the difference
// is then negative. For a request at 1000 ms, listings begun at 850 or 1010 are fresh and one
// begun at 849 is not.
bool is_fresh(Clock::time_point cached_at, Clock::time_point asked) { return asked - cached_at <= kFreshFor; }

void cache_status_snapshot(ServiceContext& ctx, const std::string& repo_id, std::shared_ptr<const Snapshot> snapshot,
                           const ListingStart& listed) {
  StatusCaches& c = status_caches(ctx);
  // Taken before the snapshot is moved into the cache below. The count is that of the change
  // records, after any indexer merge, and not the seed's change count.
  Summary s{snapshot->head_ref, static_cast<uint32_t>(snapshot->changes.size()), !snapshot->changes.empty()};
  put_unless_invalidated(c, c.snapshots, repo_id, CachedSnapshot{std::move(snapshot), listed.at}, listed);
  put_unless_invalidated(c, c.summaries, repo_id, CachedSummary{std::move(s), listed.at}, listed);
}

std::shared_ptr<const Snapshot> find_matching_cached_status_snapshot(ServiceContext& ctx, const std::string& repo_id,
                                                                     const std::string& probe) {
  auto cached = status_caches(ctx).snapshots.get(repo_id);
  if (!cached || cached->snapshot->probe_fingerprint != probe) return nullptr;
  return cached->snapshot;
}

std::shared_ptr<const Snapshot> finalize_status_snapshot(ServiceContext& ctx, const std::string& repo_id,
                                                         const std::string& path, const std::string& probe_fingerprint,
                                                         GitSnapshot fresh, PendingIndexerProbe hints) {
  // Counted before the merge, so that the fingerprint is built from the number of git's own
  // records as well as from the merged list.
  std::size_t before = fresh.changes.size();
  // Without an answer from the indexer the snapshot is finished from git's changes alone.
  if (auto entries = finish_indexer_probe(hints)) {
    drop_settled_indexer_entries(path, *entries);
    merge_snapshot_entries(fresh.root.empty() ? path : fresh.root, fresh.changes, std::move(*entries));
  }
  auto snap = std::make_shared<Snapshot>();
  snap->fingerprint = build_status_snapshot_fingerprint(probe_fingerprint, before, fresh.changes);
  snap->head_ref = std::move(fresh.head_ref);
  snap->changes = std::move(fresh.changes);
  snap->probe_fingerprint = probe_fingerprint;
  snap->entry_fingerprints = std::move(fresh.entry_fingerprints);
  std::shared_ptr<const Snapshot> result = snap;
  // Stored under the time the listing began, so the time spent on building and merging already
  // counts towards its age.
  cache_status_snapshot(ctx, repo_id, result, fresh.listed);
  return result;
}

Result<> collect_status_snapshot_or_clean(ServiceContext& ctx, const std::string& repo_id, const std::string& path,
                                          SnapshotOrClean* out) {
  StatusCaches& c = status_caches(ctx);
  // Noted before waiting for the lock: a result whose listing began during the wait then counts as
  // fresh, and the second shortcut can answer with it.
  const auto asked = ctx.clock->steady_now();
  auto shortcut = [&] {
    if (auto s = c.snapshots.get(repo_id); s && is_fresh(s->cached_at, asked)) {
      out->snapshot = s->snapshot;
      return true;
    }
    // Only a clean summary can answer here; a dirty one says that there are changes but does not
    // hold them.
    if (auto m = c.summaries.get(repo_id); m && is_fresh(m->cached_at, asked) && !m->summary.dirty) {
      out->clean = m->summary;
      return true;
    }
    return false;
  };
  if (shortcut()) return success();
  // The shared pointer is declared before the guard, so the mutex outlives the guard that unlocks
  // it.
  auto lock = status_lock(ctx, repo_id);
  std::lock_guard guard(*lock);
  // Another request may have stored its result while this one waited; looking again avoids a
  // second listing of the same tree.
  if (shortcut()) return success();
  Computation comp;
  if (auto st = compute_snapshot(ctx, path, repo_id, &comp); !st.ok()) return st;
  if (comp.reused) {
    // The same snapshot is stored again under the new listing's start, which makes it fresh for
    // the requests that follow.
    put_unless_invalidated(c, c.snapshots, repo_id, CachedSnapshot{comp.reused, comp.listed.at}, comp.listed);
    put_unless_invalidated(c, c.summaries, repo_id, CachedSummary{comp.summary, comp.listed.at}, comp.listed);
    out->snapshot = comp.reused;
  } else if (!comp.fresh) {
    Summary s = comp.summary;
    s.dirty = false;
    put_unless_invalidated(c, c.summaries, repo_id, CachedSummary{s, comp.listed.at}, comp.listed);
    out->clean = s;
  } else {
    out->snapshot = finalize_status_snapshot(ctx, repo_id, path, comp.fresh->first, std::move(comp.fresh->second),
                                             std::move(comp.hints));
  }
  return success();
}

// Follows the same steps as the snapshot request and shares its lock, but a dirty summary is a
// full answer here, and the changes themselves are never built.
Result<> collect_status_summary_cached(ServiceContext& ctx, const std::string& repo_id, const std::string& path,
                                       Summary* out) {
  StatusCaches& c = status_caches(ctx);
  const auto asked = ctx.clock->steady_now();
  auto shortcut = [&] {
    // A fresh snapshot is asked first, and its count is the number of its records, which is also
    // what cache_status_snapshot puts in the summary.
    if (auto s = c.snapshots.get(repo_id); s && is_fresh(s->cached_at, asked)) {
      auto n = static_cast<uint32_t>(s->snapshot->changes.size());
      *out = {s->snapshot->head_ref, n, n != 0};
      return true;
    }
    if (auto m = c.summaries.get(repo_id); m && is_fresh(m->cached_at, asked)) {
      *out = m->summary;
      return true;
    }
    return false;
  };
  if (shortcut()) return success();
  auto lock = status_lock(ctx, repo_id);
  std::lock_guard guard(*lock);
  if (shortcut()) return success();
  const ListingStart listed = begin_listing(ctx);
  RepoPtr repo;
  std::string root;
  if (auto st = open_repo(path, &repo, &root); !st.ok()) return st;
  // The full seed costs little more than a summary and keeps a record for the next call.
  auto seed = collect_probe_seed_warm(ctx, repo_id, repo.get(), root);
  if (!seed) return Error{ErrorCode::kInternal, seed.error().message};
  *out = {seed->head_label, seed->change_count, seed->change_count != 0};
  put_unless_invalidated(c, c.summaries, repo_id, CachedSummary{*out, listed.at}, listed);
  return success();
}

// Fills only the fields of `out` that belong to the kind it sets. With `listing`, `changed` must
// name the paths changed since `kept` was listed; this function reads it but leaves it as it was,
// so keeping it in step is up to the owner of the listing.
Result<> collect_status_stream_tick(ServiceContext& ctx, const std::string& path, const std::string& repo_id,
                                    const std::optional<std::string>& previous_probe, StreamTick* out,
                                    StreamListing* listing) {
  const ListingStart listed = begin_listing(ctx);
  RepoPtr repo;
  std::string root;
  if (auto st = open_repo(path, &repo, &root); !st.ok()) return st;
  // Holds an error only until one of the branches below assigns the real result.
  Result<ProbeSeed> seed = internal_error("not listed");
  if (listing && !git_repository_is_bare(repo.get())) {
    // The proof comes first: whatever changes during the listing then shows in the next one.
    ListingProof proof = take_listing_proof(repo.get());
    std::optional<KeptListing> kept = std::move(listing->kept);
    // Moving from an optional leaves it engaged, hence the reset. If the listing fails, nothing is
    // kept and the next tick lists the whole tree.
    listing->kept.reset();
    std::vector<CandidateEntry> raw;
    // A path list is only as good as git's own listing of it: the libgit2 walk differs from git
    // in ignore rules.
    bool partial = kept && listing->changed && kept->proof == proof &&
                   status_caches(ctx).git_listing_min_entries == 0 &&
                   paths_allow_partial_listing(root, *listing->changed);
    if (partial) {
      // `raw` receives the merged entries of the whole tree, not just those of the changed paths,
      // so the next tick can build on them in turn.
      seed = collect_probe_seed_of_paths(ctx, repo.get(), root, *kept, *listing->changed, &raw);
    } else {
      seed = collect_probe_seed(ctx, repo.get(), root, &raw);
    }
    if (seed) {
      KeptListing next;
      // The proof taken before the listing is kept, not one taken now: a file that moved meanwhile
      // makes the next comparison fail and forces a whole listing.
      next.proof = std::move(proof);
      next.candidates = std::move(raw);
      next.head_oids = seed->meta->head_oids;
      next.index_oids = seed->meta->index_oids;
      next.git_fallback = seed->context->git_fallback;
      listing->kept = std::move(next);
    }
  } else {
    seed = collect_probe_seed(ctx, repo.get(), root);
  }
  if (!seed) return Error{ErrorCode::kInternal, seed.error().message};
  if (!seed->dirty) {
    out->kind = StreamTick::Kind::Clean;
    out->summary = {seed->head_label, seed->change_count, false};
    // This is newer than any snapshot still cached: a snapshot asked for within the freshness
    // window must not answer the changes from before (the page would keep them, as the stream
    // sends nothing more while the repository stays clean). Nothing clean is cached in its place:
    // the tree may change again before the next request.
    status_caches(ctx).snapshots.erase(repo_id);
    return success();
  }
  // Only the probe fingerprint is compared, before the indexer is asked or any change is built, so
  // a tree that stays dirty in the same way costs just the listing.
  if (previous_probe && *previous_probe == seed->fingerprint) {
    out->kind = StreamTick::Kind::Unchanged;
    return success();
  }
  out->probe_fingerprint = seed->fingerprint;
  if (auto cached = find_matching_cached_status_snapshot(ctx, repo_id, seed->fingerprint)) {
    out->kind = StreamTick::Kind::Cached;
    out->cached = std::move(cached);
    // Passed along so that the cached snapshot can be dated by this listing instead of the one
    // that first produced it.
    out->listed = listed;
    return success();
  }
  out->kind = StreamTick::Kind::Computed;
  out->hints = start_indexer_probe(ctx, repo_id, root);
  out->fresh = build_fresh(ctx, repo_id, *seed, listed, root);
  return success();
}

std::unordered_map<std::string, std::vector<FileChange>> group_changes_by_path(const std::vector<FileChange>& changes) {
  std::unordered_map<std::string, std::vector<FileChange>> groups;
  for (const auto& c : changes) {
    // The new path wins over the old one: a record from a to b is grouped under b, and one with
    // only a from-path under that. A record with neither is left out.
    const std::string* key = c.has_path() ? &c.path().raw() : c.has_from_path() ? &c.from_path().raw() : nullptr;
    if (key) groups[*key].push_back(c);
  }
  return groups;
}

std::vector<FileChange> collect_changes_reusing_cached_paths(ServiceContext& ctx, StatusContext& scan,
                                                             const std::vector<EffectiveEntry>& entries,
                                                             MetaCache& meta, const Snapshot& cached) {
  // A path is reused or recomputed whole: all of its entries' signatures must match, and all of
  // its records come from one side.
  auto current = build_snapshot_entry_fingerprints(entries);
  // The groups hold copies, so moving records out of them below leaves the shared cached snapshot
  // untouched.
  auto cached_groups = group_changes_by_path(cached.changes);
  std::unordered_set<std::string> recomputed;
  std::vector<EffectiveEntry> recompute;
  for (const auto& e : entries) {
    auto it = cached.entry_fingerprints.find(e.path);
    // A path that the cached snapshot did not have counts as changed. `current` was built from
    // these same entries, so the lookup by `at` relies on it having every path.
    bool reusable = it != cached.entry_fingerprints.end() && it->second == current.at(e.path);
    if (!reusable) {
      recomputed.insert(e.path);
      recompute.push_back(e);
    }
  }
  std::unordered_map<std::string, std::vector<FileChange>> fresh_groups;
  if (!recompute.empty())
    fresh_groups = group_changes_by_path(collect_changes_from_effective_entries(ctx, scan, recompute, meta));
  std::vector<FileChange> out;
  out.reserve(entries.size() * 2);
  std::unordered_set<std::string> emitted;
  for (const auto& e : entries) {
    // A path may have several entries, but its group holds all of its records, so it is emitted
    // once, at its first entry. Entries a, b, a give the records of a, then those of b.
    if (!emitted.insert(e.path).second) continue;
    auto& groups = recomputed.count(e.path) ? fresh_groups : cached_groups;
    auto it = groups.find(e.path);
    // A path without records adds nothing. In the same way, cached records whose path has no entry
    // any more stay behind in their group and are dropped.
    if (it == groups.end()) continue;
    for (auto& c : it->second) out.push_back(std::move(c));
    groups.erase(it);
  }
  return out;
}

std::pair<gitclient::v1::StatusUpdate, std::string> build_clean_status_update(const std::string& repo_id, uint64_t seq,
                                                                              const Summary& summary) {
  gitclient::v1::StatusUpdate u;
  u.mutable_repo_id()->set_value(repo_id);
  u.set_seq(seq);
  u.set_head_ref(summary.head_ref);
  return {std::move(u), clean_status_text(summary)};
}

std::tuple<gitclient::v1::StatusUpdate, std::string, bool> build_status_update_from_snapshot(const std::string& repo_id,
                                                                                             uint64_t seq,
                                                                                             const Snapshot& snapshot) {
  if (snapshot.changes.empty()) {
    // The text returned is the clean status text, not the snapshot's fingerprint, so an empty
    // snapshot and a clean summary with the same head yield the same pair.
    auto [u, text] = build_clean_status_update(repo_id, seq, {snapshot.head_ref, 0, false});
    return {std::move(u), std::move(text), false};
  }
  gitclient::v1::StatusUpdate u;
  u.mutable_repo_id()->set_value(repo_id);
  u.set_seq(seq);
  u.set_head_ref(snapshot.head_ref);
  u.mutable_changes()->Reserve(static_cast<int>(snapshot.changes.size()));
  for (const auto& c : snapshot.changes) *u.add_changes() = c;
  return {std::move(u), snapshot.fingerprint, true};
}

namespace {

// What one more change adds to an encoded reply: its field tag, its length and itself.
std::size_t status_change_cost(const gitclient::v1::FileChange& c) { return c.ByteSizeLong() + 6; }

}  // namespace

void fill_status_window(const std::vector<gitclient::v1::FileChange>& changes, const ChangeWindow& window,
                        gitclient::v1::StatusUpdate* out) {
  out->set_changes_total(static_cast<uint32_t>(changes.size()));
  // An offset past the end is reported as the end: with 10 changes, offset 15 becomes 10 and no
  // change is added, while the total still says 10.
  out->set_changes_offset(static_cast<uint32_t>(std::min(window.offset, changes.size())));
  std::size_t bytes = 0;
  auto* list = out->mutable_changes();
  for (std::size_t i = window.offset; i < changes.size(); ++i) {
    // Counts what is in the list, so `out` should come without changes; any already there would
    // use up the limit.
    if (window.limit != 0 && static_cast<std::size_t>(list->size()) >= window.limit) break;
    const std::size_t cost = status_change_cost(changes[i]);
    // With 100 bytes allowed and costs of 60, 30 and 20, the first two are taken and the third
    // would make 110. A first change of 150 is still taken, so a reader who moves on by the number
    // received always advances.
    if (!list->empty() && bytes + cost > window.max_bytes) break;
    bytes += cost;
    *list->Add() = changes[i];
  }
}

std::vector<gitclient::v1::StatusUpdate> split_status_update(gitclient::v1::StatusUpdate whole, std::size_t max_bytes) {
  const auto total = static_cast<uint32_t>(whole.changes_size());
  whole.set_changes_total(total);
  whole.set_changes_offset(0);
  std::vector<gitclient::v1::StatusUpdate> parts;
  std::size_t bytes = 0;
  for (const auto& c : whole.changes()) bytes += status_change_cost(c);
  // An update without changes costs 0 and also leaves here, so the result is never empty.
  if (bytes <= max_bytes) {
    parts.push_back(std::move(whole));
    return parts;
  }
  // Each part starts as a copy of this, which carries the repository id, seq, head and total; only
  // the offset and the changes differ.
  gitclient::v1::StatusUpdate head = whole;
  head.clear_changes();
  auto* all = whole.mutable_changes();
  int i = 0;
  while (i < all->size()) {
    gitclient::v1::StatusUpdate part = head;
    part.set_changes_offset(static_cast<uint32_t>(i));
    std::size_t taken = 0;
    while (i < all->size()) {
      const std::size_t cost = status_change_cost(all->Get(i));
      // The first change of a part is taken whatever its size, so `i` grows in each round and the
      // outer loop ends.
      if (part.changes_size() > 0 && taken + cost > max_bytes) break;
      taken += cost;
      *part.add_changes() = std::move(*all->Mutable(i));
      ++i;
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace ostrel::git_core::status
