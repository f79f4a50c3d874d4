#include "refs/branch_pages.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "history/branch_index.h"
#include "ostrel/common/atomic_file.h"
#include "refs/branch_listing.h"
#include "refs/pages.h"
#include "refstore/ref_listing.h"
#include "ostrel/common/shared_slot.h"
#include "ostrel/common/file_time.h"

namespace ostrel::git_core::refs {
namespace {

std::string trimmed_dir(const char* dir) {
  std::string s = dir ? dir : "";
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

int build_listing(ServiceContext& ctx, git_repository* repo, int scope, BranchListing& out) {
  BranchDetails details;
  if (int rc = collect_branch_details(refstore::packed_refs_cache(ctx), repo, details, scope != 1); rc < 0) return rc;
  for (const auto& d : details.local) {
    if (!d.is_head()) continue;
    out.has_head = true;
    out.head_upstream = d.has_upstream() ? d.upstream().value() : std::string();
    out.head_ahead = d.ahead();
    out.head_behind = d.behind();
    break;
  }
  // The name lists come from the same pass over the branches as the details.
  if (scope != 2) {
    out.names = std::move(details.local_names);
    for (auto& d : details.local) out.infos.push_back(std::move(d));
  }
  if (scope != 1) {
    out.names.insert(out.names.end(), details.remote_names.begin(), details.remote_names.end());
    for (auto& d : details.remote) out.infos.push_back(std::move(d));
  }
  std::sort(out.names.begin(), out.names.end());
  out.names.erase(std::unique(out.names.begin(), out.names.end()), out.names.end());
  sort_dedup_details(out.infos);
  return 0;
}

// The entries of a whole listing that hold `query`.
std::shared_ptr<const BranchListing> filtered(const BranchListing& whole, std::string_view query) {
  auto out = std::make_shared<BranchListing>();
  out->has_head = whole.has_head;
  out->head_upstream = whole.head_upstream;
  out->head_ahead = whole.head_ahead;
  out->head_behind = whole.head_behind;
  for (const auto& n : whole.names)
    if (name_matches(n, query)) out->names.push_back(n);
  for (const auto& d : whole.infos)
    if (name_matches(d.name().value(), query)) out->infos.push_back(d);
  return out;
}

}  // namespace

BranchListingState branch_listing_state(git_repository* repo, const TimeSource& clock) {
  const auto taken = clock.wall_now();
  BranchListingState state;
  // Every scope pairs local branches with remote ones, so both namespaces count.
  refstore::NamespaceStamp files = refstore::namespace_stamp(repo, {"refs/heads/", "refs/remotes/"});
  refstore::NamespaceStamp own = refstore::worktree_ref_files_stamp(repo);
  bool settled = refstore::namespace_stamp_settled(files, taken) && refstore::namespace_stamp_settled(own, taken);
  state.entries = std::move(files.entries);
  state.entries.insert(state.entries.end(), own.entries.begin(), own.entries.end());
  const std::string git_dir = trimmed_dir(git_repository_path(repo));
  const std::string common = trimmed_dir(git_repository_commondir(repo));
  // Upstreams come from the configuration; the checked-out branch from HEAD.
  const int64_t taken_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(taken.time_since_epoch()).count();
  for (const std::string& file : {common + "/config", git_dir + "/config.worktree", git_dir + "/HEAD"}) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
      state.entries.emplace_back(file, "-");
      continue;
    }
    const int64_t mtime_ns = nanoseconds(st.st_mtim);
    if (taken_ns - mtime_ns < 2'000'000'000) settled = false;
    state.entries.emplace_back(
        file, std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' + std::to_string(mtime_ns));
  }
  state.entries.emplace_back(git_dir + "/HEAD", read_file(git_dir + "/HEAD").value_or("-"));
  state.settled = settled;
  return state;
}

std::shared_ptr<const BranchListing> BranchListings::find(const std::string& key, const BranchListingState& state) {
  std::lock_guard lock(mu_);
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->key != key) continue;
    if (!(it->state == state)) return nullptr;
    kept_.splice(kept_.begin(), kept_, it);
    return kept_.front().listing;
  }
  return nullptr;
}

void BranchListings::keep(std::string key, BranchListingState state, std::shared_ptr<const BranchListing> listing) {
  std::lock_guard lock(mu_);
  ++reads_;
  kept_.remove_if([&](const Kept& k) { return k.key == key; });
  // A state read while something in it was still being written may hide the next write.
  if (!state.settled) return;
  kept_.push_front({std::move(key), std::move(state), std::move(listing)});
  while (kept_.size() > kLimit) kept_.pop_back();
}

std::shared_ptr<std::mutex> BranchListings::reading(const std::string& key) {
  std::lock_guard lock(mu_);
  auto& slot = reading_[key];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

uint64_t BranchListings::reads() {
  std::lock_guard lock(mu_);
  return reads_;
}

BranchListings& branch_listings(ServiceContext& ctx) { return made_on_first_use(ctx.branch_listings); }

int branch_listing(ServiceContext& ctx, git_repository* repo, int scope, std::string_view query,
                   std::shared_ptr<const BranchListing>& out) {
  std::string whole_key = trimmed_dir(git_repository_path(repo));
  whole_key += '\0';
  whole_key += std::to_string(scope == 3 ? 0 : scope);
  whole_key += '\0';
  std::string key = whole_key;
  key.append(query);
  // The state is read before the references, so a change during the read is seen next time.
  BranchListingState state = branch_listing_state(repo, *ctx.clock);
  BranchListings& kept = branch_listings(ctx);
  if (auto found = kept.find(key, state)) {
    out = std::move(found);
    return 0;
  }
  // A search is cut from the whole listing of its scope, kept beside it: typing a query reads the
  // references once, not once per letter.
  std::shared_ptr<const BranchListing> whole = query.empty() ? nullptr : kept.find(whole_key, state);
  if (!whole) {
    // 50,000 loose references take a second or more to read: a second ask of the same listing
    // waits for the read under way rather than making another beside it.
    std::shared_ptr<std::mutex> reading = kept.reading(whole_key);
    std::lock_guard read_lock(*reading);
    whole = kept.find(whole_key, state);
    if (!whole) {
      auto listing = std::make_shared<BranchListing>();
      if (int rc = build_listing(ctx, repo, scope, *listing); rc < 0) return rc;
      kept.keep(whole_key, state, listing);
      whole = std::move(listing);
    }
  }
  if (query.empty()) {
    out = std::move(whole);
    return 0;
  }
  out = filtered(*whole, query);
  kept.keep(std::move(key), std::move(state), out);
  return 0;
}

}  // namespace ostrel::git_core::refs
