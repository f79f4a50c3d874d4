// Per-path update of a stream's last listing: when the indexer names the paths that changed since
// that listing and nothing else it depended on moved (index, HEAD and refs, config, ignore and
// attribute files outside the tree), git lists only those paths and their entries replace the old
// ones; a whole listing of a large tree costs far more than the change it is after. Anything that
// cannot be vouched for this way (an ignore, attribute or submodule file among the paths, a path
// in or under a repository of its own, too many paths, paths unknown) means a whole listing.
#pragma once

#include <git2.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ostrel/common/error.h"
#include "context/context.h"
#include "status/types.h"
#include "status/warm.h"

namespace ostrel::git_core::status {

// More changed paths than this and a whole listing is as cheap.
inline constexpr std::size_t kMaxPartialPaths = 256;

// What a listing depended on besides the working tree, taken before it started.
struct ListingProof {
  std::vector<std::pair<std::string, StatKey>> files;
  RepoState state;
  bool operator==(const ListingProof&) const = default;
};

ListingProof take_listing_proof(git_repository* repo);

// The raw entries of a stream's last listing and the ids it learnt (they hold while the index and
// HEAD do).
struct KeptListing {
  ListingProof proof;
  std::vector<CandidateEntry> candidates;
  std::unordered_map<std::string, std::optional<git_oid>> head_oids, index_oids;
  bool git_fallback = false;
};

// Whether these working-tree paths (relative, as the indexer reports them) can be listed on their
// own under `root`.
bool paths_allow_partial_listing(const std::string& root, const std::vector<std::string>& paths);

// `kept` without the entries at or below any of `paths`, with `fresh` (the listing of those paths)
// in their place, sorted.
std::vector<CandidateEntry> merge_partial_candidates(const std::vector<CandidateEntry>& kept,
                                                     const std::vector<std::string>& paths,
                                                     std::vector<CandidateEntry> fresh);

// The probe seed of the tree after the listing `kept` when only `paths` changed since; `listed`
// gets the merged raw entries.
Result<ProbeSeed> collect_probe_seed_of_paths(ServiceContext& ctx, git_repository* repo, const std::string& root,
                                              const KeptListing& kept, const std::vector<std::string>& paths,
                                              std::vector<CandidateEntry>* listed);

// What the stream keeps between its looks.
struct StreamListing {
  std::optional<KeptListing> kept;
  // Paths changed since `kept` was listed; none when they are not known.
  std::optional<std::vector<std::string>> changed;
};

}  // namespace ostrel::git_core::status
