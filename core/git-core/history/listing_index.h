// Pages at any place of a listing: the order of a whole listing (its commit ids and commit
// times), read once per state of the references and kept, so that a page far down a long history,
// at a commit, at a time or at the listing's end is read directly instead of walking down to it.
#pragma once

#include <git2.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core {
struct ServiceContext;
}

namespace ostrel::git_core::history {

// Token of a page at a place of the listing of the request's revision:
//   "at:<n>"          the page that begins with entry n (0 is the first);
//   "at:end"          the listing's last page;
//   "at:<commit id>"  the page that holds the commit near its middle;
//   "at:@<seconds>"   the page that holds, near its middle, the first entry made at or before
//                     that time (the last entry when every one is newer).
// Its entries carry the usual "walk:" tokens, which go on from there.
inline constexpr std::string_view kHistoryAtPrefix = "at:";

// The failure of a page at a commit that the listing does not hold.
inline constexpr std::string_view kCommitNotInListingText = "Commit is not in this history listing";

// One listing in order. Ids are stored end to end, each `id_size` characters long.
struct ListingIndex {
  std::string snapshot;
  std::string revision;
  std::size_t id_size = 40;
  std::string ids;
  std::vector<int64_t> times;

  std::size_t size() const { return times.size(); }
  std::string_view id(std::size_t i) const { return std::string_view(ids).substr(i * id_size, id_size); }
  std::optional<std::size_t> find(std::string_view commit) const;
};

// Where a page token of kHistoryAtPrefix places its page, as the first entry's place.
struct PagePlace {
  enum class Kind { kPosition, kEnd, kCommit, kTime } kind = Kind::kPosition;
  uint64_t position = 0;
  std::string commit;
  int64_t time = 0;
};
// None when the text after the prefix is none of the forms above.
std::optional<PagePlace> parse_page_place(std::string_view token);
// The first entry of a page of `page_size` at the place; fails NOT_FOUND for a commit not listed.
Result<std::size_t> page_start(const ListingIndex& index, const PagePlace& place, uint32_t page_size);

// The indexes kept: as many listings as are paged at once (each a few MB at 250,000 commits), the
// latest first.
class ListingIndexes {
 public:
  static constexpr std::size_t kLimit = 8;
  std::shared_ptr<const ListingIndex> find(std::string_view repo_id, std::string_view revision,
                                           std::string_view snapshot);
  void keep(std::string repo_id, std::shared_ptr<const ListingIndex> index);

 private:
  std::mutex mu_;
  std::list<std::pair<std::string, std::shared_ptr<const ListingIndex>>> kept_;
};

// The index of the revision's listing at the repository's present state, read when none is kept.
// Failures: "Git log failed".
Result<std::shared_ptr<const ListingIndex>> listing_index(ServiceContext& ctx, git_repository* repo,
                                                          std::string_view repo_id, std::string_view revision);

// `count` entries of the index from `start` on (fewer at its end), read from git in the index's
// order, each with its reference names and the "walk:" token that continues after it.
Result<> stream_index_entries(ServiceContext& ctx, git_repository* repo, std::string_view repo_id,
                              const ListingIndex& index, std::size_t start, uint32_t count,
                              const std::function<void(gitclient::v1::HistoryEntry&&)>& sink);

// A page of the "at:" token's place in the revision's listing.
Result<> stream_page_at(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                        std::string_view page_token, std::string_view revision,
                        const std::function<void(gitclient::v1::HistoryEntry&&)>& sink);

}  // namespace ostrel::git_core::history
