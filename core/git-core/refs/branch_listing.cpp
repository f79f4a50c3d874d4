/*
 * Lists local and remote branches and works out how they belong together. Local branches are read
 * first, with their upstreams and counts, and become snapshots. These are then matched with remote
 * branches by configured upstream first and by equal name second. The snapshots are indexed both
 * ways, so each side can find its counterpart without rescanning the other. References come from
 * the shared packed-refs cache rather than libgit2's branch iterator.
 */
#include "base/config_scan.h"
#include "repo/remote_config.h"
#include "refs/branch_listing.h"

#include <algorithm>
#include <unordered_set>

#include "base/libgit2.h"
#include "base/shallow.h"
#include "refstore/ref_listing.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::refs {
namespace {

// Computes the enum value from two bits: 4 is level, 5 ahead only, 6 behind only and 7 both. The
// enum's numbering must keep this order; 3 ahead and 2 behind gives 4 + 1 + 2 = 7.
gitclient::v1::BranchRelationKind tracking_relation(uint32_t ahead, uint32_t behind) {
  return static_cast<gitclient::v1::BranchRelationKind>(4 + (ahead ? 1 : 0) + (behind ? 2 : 0));
}

void set_ref(gitclient::v1::RefName* ref, const std::string& value) { ref->set_value(value); }

// The branches of one namespace from the reference tables, collecting their names and handing
// each record with a UTF-8 name to `fn`; a libgit2 result.
template <class Fn>
int for_each_branch(refstore::PackedRefsCache& cache, git_repository* repo, std::string_view prefix,
                    std::vector<std::string>& names, Fn fn) {
  std::vector<refstore::RefRecord> records;
  if (int rc = refstore::list_refs(cache, repo, prefix, records); rc < 0) return rc;
  // The list may already hold names from the caller, and new ones are appended.
  names.reserve(names.size() + records.size());
  for (const refstore::RefRecord& r : records) {
    // A symbolic reference to nothing is no branch to git (it warns and leaves it out).
    if (!r.target && !refstore::resolve_ref_target(cache, repo, r)) continue;
    if (is_valid_utf8(r.name)) {
      names.push_back(r.name);
      fn(r);
    } else if (std::string short_name = r.name.substr(prefix.size()); is_valid_utf8(short_name)) {
      names.push_back(std::move(short_name));
    }
  }
  return 0;
}

}  // namespace

std::string branch_short_name(std::string_view full) {
  // 11 and, below, 13 are the lengths of the two prefixes. Any other name is returned whole.
  if (full.starts_with("refs/heads/")) return std::string(full.substr(11));
  if (full.starts_with("refs/remotes/")) return std::string(full.substr(13));
  return std::string(full);
}

std::string remote_branch_part(std::string_view full) {
  if (full.starts_with("refs/remotes/")) {
    std::string_view rest = full.substr(13);
    // The first slash ends the remote's name: refs/remotes/origin/feature/x gives "feature/x".
    // Without a slash, as in refs/remotes/origin, the short name "origin" is returned.
    std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) return std::string(rest.substr(slash + 1));
  }
  return branch_short_name(full);
}

std::optional<std::string> preferred_remote_counterpart(const std::string& short_name,
                                                        const RemoteRefsByPart& remotes) {
  auto it = remotes.find(short_name);
  if (it == remotes.end() || it->second.empty()) return std::nullopt;
  // A single match wins whatever its remote is called. Among several only origin's is taken, so
  // "topic" on remotes a and b alone has no counterpart rather than an arbitrary one.
  if (it->second.size() == 1) return it->second.front();
  std::string origin = "refs/remotes/origin/" + short_name;
  if (std::find(it->second.begin(), it->second.end(), origin) != it->second.end()) return origin;
  return std::nullopt;
}

std::optional<LocalBranchSnapshot> select_local_candidate(const std::vector<LocalBranchSnapshot>& candidates,
                                                          const std::optional<std::string>& active,
                                                          const std::optional<std::string>& wanted) {
  // The checked-out branch comes first, then the one of the wanted short name, then the first in
  // the list. An active branch that is not among the candidates simply falls through to the next
  // rule.
  if (active)
    for (const auto& c : candidates)
      if (c.full_name == *active) return c;
  if (wanted)
    for (const auto& c : candidates)
      if (c.short_name == *wanted) return c;
  if (candidates.empty()) return std::nullopt;
  return candidates.front();
}

void sort_dedup_details(std::vector<gitclient::v1::BranchInfo>& details) {
  // unique removes only neighbours, so sorting must come first. The stable sort keeps equal names
  // in their input order, and the earliest entry survives.
  std::stable_sort(details.begin(), details.end(),
                   [](const auto& a, const auto& b) { return a.name().value() < b.name().value(); });
  auto last = std::unique(details.begin(), details.end(),
                          [](const auto& a, const auto& b) { return a.name().value() == b.name().value(); });
  details.erase(last, details.end());
}

// Returns a negative libgit2 code when a listing fails. The detail lists are filled only after the
// last step that can fail, though names may already have been appended by then.
int collect_branch_details(refstore::PackedRefsCache& cache, git_repository* repo, BranchDetails& out,
                           bool remote_details) {
  // HEAD is read once rather than once per branch.
  std::string head_branch;
  git_reference* head_raw = nullptr;
  if (git_repository_head(&head_raw, repo) == 0) {
    ReferencePtr head(head_raw);
    // A detached HEAD is no branch, so head_branch stays empty and no local branch is marked as
    // head.
    if (git_reference_is_branch(head_raw)) head_branch = git_reference_name(head_raw);
  }
  git_error_clear();
  // Branches with a configured upstream, from one read of the configuration, so that the
  // upstream look-up runs only for them.
  std::unordered_set<std::string> configured;
  git_config* cfg_raw = nullptr;
  ConfigPtr cfg;
  if (git_repository_config_snapshot(&cfg_raw, repo) == 0) {
    cfg.reset(cfg_raw);
    // No regex match here (see base/config_scan.h): "branch.<name>.merge" picked by hand.
    for_each_config_entry(cfg.get(), [&](std::string_view name, const char*) {
      // "branch." has 7 characters and ".merge" 6: "branch.main.merge" is 17 long, so 4 characters
      // from position 7 give "main". The length test also keeps out "branch.merge", where both
      // patterns match by sharing the dot.
      if (name.size() > 13 && name.starts_with("branch.") && name.ends_with(".merge"))
        configured.emplace(name.substr(7, name.size() - 13));
    });
  }
  git_error_clear();
  // A shallow clone's boundary, read once for every count below.
  const auto boundaries = shallow_boundaries(repo);
  std::vector<LocalBranchSnapshot> locals;
  int rc = for_each_branch(cache, repo, "refs/heads/", out.local_names, [&](const refstore::RefRecord& r) {
    LocalBranchSnapshot s;
    s.full_name = r.name;
    s.short_name = branch_short_name(r.name);
    s.lookup_key = s.short_name;
    // Only a branch with a configured upstream costs a look-up, in the same tables as the listing
    // (libgit2's would read the whole packed file again).
    if (configured.count(s.short_name) && cfg) {
      if (auto named = repo::upstream_name(cfg.get(), r.name); named && is_valid_utf8(*named)) {
        std::optional<refstore::RefRecord> up;
        int valid = 0;
        // A look-up that fails outright proves nothing about the upstream, so the branch is
        // recorded neither as tracking nor as having lost it.
        if (refstore::find_ref(cache, repo, *named, up) < 0) {
          git_error_clear();
        } else if (!up) {
          // Configured, but the reference it names is gone (deleted on the remote and pruned).
          if (git_reference_name_is_valid(&valid, named->c_str()) == 0 && valid) s.gone_upstream = *named;
        } else {
          s.upstream = *named;
          size_t ahead = 0, behind = 0;
          // Without a direct target on both sides, or when counting fails, the upstream is kept
          // and the counts are left alone.
          if (r.target && up->target &&
              graph_ahead_behind(&ahead, &behind, repo, &*r.target, &*up->target, boundaries) == 0) {
            s.ahead = static_cast<uint32_t>(ahead);
            s.behind = static_cast<uint32_t>(behind);
          }
        }
      }
    }
    git_error_clear();
    s.is_head = !head_branch.empty() && r.name == head_branch;
    locals.push_back(std::move(s));
  });
  if (rc < 0) return rc;

  struct RemoteSnapshot {
    std::string full_name, short_name, part;
  };
  std::vector<RemoteSnapshot> remotes;
  RemoteRefsByPart remote_by_part;
  // Without remote details the remotes list stays empty, so no remote entries are produced, yet
  // local branches still find their same-named counterparts through the map.
  if (remote_details) {
    rc = for_each_branch(cache, repo, "refs/remotes/", out.remote_names, [&](const refstore::RefRecord& r) {
      remotes.push_back({r.name, branch_short_name(r.name), remote_branch_part(r.name)});
    });
    if (rc < 0) return rc;
    for (const auto& r : remotes) remote_by_part[r.part].push_back(r.full_name);
  } else {
    // Local branches pair with the remote branches of their own names alone: those are looked up,
    // not the whole remote namespace read.
    std::vector<std::string> parts;
    parts.reserve(locals.size());
    for (const auto& s : locals) parts.push_back(s.short_name);
    // Sorted and without repeats, so each name is asked for once.
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    std::vector<std::pair<std::string, std::string>> named;
    if (rc = refstore::remote_refs_named(cache, repo, parts, named); rc < 0) return rc;
    for (auto& [part, name] : named) remote_by_part[part].push_back(std::move(name));
  }

  std::optional<std::string> active, active_upstream;
  for (const auto& s : locals)
    if (s.is_head) {
      active = s.full_name;
      // Stays empty when the checked-out branch has no upstream; then no remote branch is marked
      // as the active upstream.
      active_upstream = s.upstream;
      break;
    }
  // Several local branches may track one upstream, so each key holds a list. The snapshots are
  // copied into the maps.
  std::unordered_map<std::string, std::vector<LocalBranchSnapshot>> local_by_short, local_by_upstream;
  for (const auto& s : locals) {
    local_by_short[s.lookup_key].push_back(s);
    if (s.upstream) local_by_upstream[*s.upstream].push_back(s);
  }

  for (const auto& s : locals) {
    gitclient::v1::BranchInfo d;
    set_ref(d.mutable_name(), s.full_name);
    d.set_short_name(s.short_name);
    d.set_ahead(s.ahead);
    d.set_behind(s.behind);
    d.set_is_head(s.is_head);
    // A configured upstream outranks a remote branch of the same name, and only this case gives a
    // relation based on the counts.
    if (s.upstream) {
      set_ref(d.mutable_upstream(), *s.upstream);
      set_ref(d.mutable_counterpart(), *s.upstream);
      d.set_relation(tracking_relation(s.ahead, s.behind));
    } else if (auto c = preferred_remote_counterpart(s.short_name, remote_by_part)) {
      // Example: "topic" tracked origin/topic, which was pruned, while fork/topic is the only
      // remote branch of that name. The entry reports origin/topic as gone and fork/topic as its
      // untracked counterpart.
      if (s.gone_upstream) set_ref(d.mutable_gone_upstream(), *s.gone_upstream);
      set_ref(d.mutable_counterpart(), *c);
      d.set_relation(gitclient::v1::BRANCH_RELATION_KIND_PAIRED_UNTRACKED);
    } else {
      if (s.gone_upstream) set_ref(d.mutable_gone_upstream(), *s.gone_upstream);
      d.set_relation(gitclient::v1::BRANCH_RELATION_KIND_LOCAL_ONLY);
    }
    out.local.push_back(std::move(d));
  }

  // Gives the reference below an empty list to bind to when nothing tracks the remote branch.
  static const std::vector<LocalBranchSnapshot> kNone;
  for (const auto& r : remotes) {
    gitclient::v1::BranchInfo d;
    set_ref(d.mutable_name(), r.full_name);
    d.set_short_name(r.short_name);
    d.set_is_remote(true);
    auto tracking_it = local_by_upstream.find(r.full_name);
    const auto& tracking = tracking_it == local_by_upstream.end() ? kNone : tracking_it->second;
    for (const auto& t : tracking) set_ref(d.add_tracked_by(), t.full_name);
    // All trackers are listed above, but one supplies the counts. If main and dev both track
    // origin/main, dev does so while checked out; with neither checked out, main wins by name. The
    // counts keep the local branch's viewpoint: ahead means commits the remote branch lacks.
    if (auto c = select_local_candidate(tracking, active, r.part)) {
      set_ref(d.mutable_counterpart(), c->full_name);
      d.set_ahead(c->ahead);
      d.set_behind(c->behind);
      d.set_relation(tracking_relation(c->ahead, c->behind));
    } else if (auto by_name = local_by_short.find(r.part); by_name != local_by_short.end()) {
      // Paired by name alone, so no counts are set: they were computed only against configured
      // upstreams.
      if (auto c2 = select_local_candidate(by_name->second, active, r.part))
        set_ref(d.mutable_counterpart(), c2->full_name);
      d.set_relation(gitclient::v1::BRANCH_RELATION_KIND_PAIRED_UNTRACKED);
    } else {
      d.set_relation(gitclient::v1::BRANCH_RELATION_KIND_REMOTE_ONLY);
    }
    d.set_is_active_upstream(active_upstream && *active_upstream == r.full_name);
    out.remote.push_back(std::move(d));
  }
  std::stable_sort(out.local.begin(), out.local.end(),
                   [](const auto& a, const auto& b) { return a.name().value() < b.name().value(); });
  std::stable_sort(out.remote.begin(), out.remote.end(),
                   [](const auto& a, const auto& b) { return a.name().value() < b.name().value(); });
  return 0;
}

// Appends the full reference names, not the short ones. Any kind other than GIT_BRANCH_REMOTE
// lists the local branches, GIT_BRANCH_ALL included.
int collect_branch_names(refstore::PackedRefsCache& cache, git_repository* repo, git_branch_t kind,
                         std::vector<std::string>& out) {
  return for_each_branch(cache, repo, kind == GIT_BRANCH_REMOTE ? "refs/remotes/" : "refs/heads/", out,
                         [](const refstore::RefRecord&) {});
}

}  // namespace ostrel::git_core::refs
