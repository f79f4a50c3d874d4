// The sorted branch listing that ListBranches pages through, kept per state of the references, so
// that each page costs its own entries rather than the whole listing.
#pragma once

#include <git2.h>

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ostrel/proto/messages.h"
#include "context/context.h"

namespace ostrel::git_core::refs {

struct BranchListing {
  // Full names (sorted, unique) and details (sorted by name, unique), both of the scope and
  // holding the query.
  std::vector<std::string> names;
  std::vector<gitclient::v1::BranchInfo> infos;
  // The checked-out branch with its upstream counts, whatever the scope and query.
  bool has_head = false;
  std::string head_upstream;
  uint32_t head_ahead = 0;
  uint32_t head_behind = 0;
};

// What a listing is read from: the reference files, HEAD and the configuration file, by their
// stat data (and HEAD by its text).
struct BranchListingState {
  std::vector<std::pair<std::string, std::string>> entries;
  bool settled = false;  // nothing of it changed within the last two seconds before it was read
  bool operator==(const BranchListingState& o) const { return entries == o.entries; }
};
// Read at `clock`'s calendar time, which the stamps' age is judged by.
BranchListingState branch_listing_state(git_repository* repo, const TimeSource& clock);

// The kept listings: a few (the scopes and queries of an open picker), newest first.
class BranchListings {
 public:
  static constexpr std::size_t kLimit = 8;
  std::shared_ptr<const BranchListing> find(const std::string& key, const BranchListingState& state);
  void keep(std::string key, BranchListingState state, std::shared_ptr<const BranchListing> listing);
  // How often a listing was kept anew, read from the references or cut from a kept one (for tests
  // and benchmarks).
  uint64_t reads();
  // The lock held while the whole listing of `key` is read from the references: asks that arrive
  // together (a list's count and its first page) wait for the first read and take what it kept.
  std::shared_ptr<std::mutex> reading(const std::string& key);

 private:
  struct Kept {
    std::string key;
    BranchListingState state;
    std::shared_ptr<const BranchListing> listing;
  };
  std::mutex mu_;
  std::list<Kept> kept_;
  // One per whole listing ever read (a repository's scopes), so never many.
  std::unordered_map<std::string, std::shared_ptr<std::mutex>> reading_;
  uint64_t reads_ = 0;
};

// The service's kept listings (made on first use).
BranchListings& branch_listings(ServiceContext& ctx);

// The listing of `scope` (0 and 3: all, 1: local, 2: remote) holding `query`, from the kept ones
// while the references are as they were; a libgit2 result.
int branch_listing(ServiceContext& ctx, git_repository* repo, int scope, std::string_view query,
                   std::shared_ptr<const BranchListing>& out);

}  // namespace ostrel::git_core::refs
