// Pages at any place of a listing: the order of a whole listing (its commit ids and commit
// times), read once per state of the references and kept (history/walks.h), so that a page far down a long history,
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
#include "ostrel/common/process_stream.h"
#include "history/page.h"
#include "history/walks.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core {
struct ServiceContext;
}

namespace ostrel::git_core::history {

struct BranchIndex;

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

// The tips the listing of "ALL" starts from, as `git rev-list --stdin` input in the order
// `--all` takes them (every reference under "refs/" by name, symbolic ones resolved and the hidden
// ones left out, then HEAD), each id once. None where `--all` would take others (a linked
// worktree, other worktrees' HEADs, a reftable) or the references could not be read.
std::optional<std::string> all_listing_tips(ServiceContext& ctx, git_repository* repo);

// HEAD's commit through the service's read of the references into `target`: none where HEAD does
// not read or names a branch not yet born. False where its chain of names leaves "refs/", runs
// too deep or does not read, which only git can judge.
bool follow_head(ServiceContext& ctx, git_repository* repo, std::optional<git_oid>& target);

// The index of the revision's listing at the repository's present state, read when none is kept.
// Failures: "Git log failed".
Result<std::shared_ptr<const ListingIndex>> listing_index(ServiceContext& ctx, git_repository* repo,
                                                          std::string_view repo_id, std::string_view revision);

// A first page to read beside the order, should the call of listing_walk that asks for it be the
// one that starts the walk: its git starts first, so the page waits for neither the order nor the
// start of a second git. `page` is that git, once started; none where git is given so many tips
// that its start, not a process's, is the page's cost (the page then reads the order's first
// entries).
struct WalkStart {
  uint32_t page_size = 0;
  uint64_t skip = 0;  // entries of the listing before the page
  std::unique_ptr<StreamedProcess> page;
  // Or the page as git would print it, read in this process (history/first_page.h): no git.
  std::optional<std::string> text;
  // Where git is given too many tips for `page`: the page's entries, read from the commit-graph
  // when it can say them; none, and the page reads the order's first entries.
  std::optional<std::vector<std::string>> ids;
  // The snapshot the walk is kept at, where listing_walk was given none to read it itself.
  std::string snapshot;
};

// The kept walk of a listing ("r" and a revision, or "s" and a start token, as the entries'
// tokens name it) at the snapshot, started when none is kept there (with the page of `start`).
// An empty snapshot, with `start`, is read here into start->snapshot: where no walk of the listing
// is kept at all, once the page's git has started, so that git does not wait for it.
// Failures: "Failed to spawn git log: ...", "Git log failed".
Result<std::shared_ptr<HistoryWalk>> listing_walk(ServiceContext& ctx, git_repository* repo, std::string_view repo_id,
                                                  bool from_start, std::string_view listing,
                                                  const std::string& snapshot, WalkStart* start = nullptr);
// Whether a walk of the listing is kept at the snapshot.
bool listing_kept(ServiceContext& ctx, std::string_view repo_id, bool from_start, std::string_view listing,
                  std::string_view snapshot);

// The entries of `ids`, the walk's entries from `base.position` on, read from git in that order
// (with the next ones, kept on the walk for the pages that follow), each with its reference names
// and the "walk:" token (from `base`) that continues after it. Failure: "Git log failed".
// A page past the listing's start reads the stretch after it ahead, unless `read_ahead` is false
// (a view's first page, which may be its only one). `labels`, when given, is the index as the
// caller found it (none: out of date), instead of a look of its own.
Result<> stream_listing_entries(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, HistoryWalk& walk,
                                WalkToken base, const std::vector<std::string>& ids,
                                const std::function<void(gitclient::v1::HistoryEntry&&)>& sink, bool read_ahead = true,
                                const std::shared_ptr<const BranchIndex>* labels = nullptr);

// The first page of a listing whose walk this page has just started, from `page`, the git that
// lists it (WalkStart), or when none from `text`, its output read here, labelled from `labels` (none: the page's
// commits are labelled alone); the walk's git waits for the caller's HeldOrder. Its lines are kept on the walk as its
// first entries' lines, for the views that ask for them again. `base` holds the listing and the entries before the
// page. Failure: "Git log failed".
Result<> stream_first_page(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, HistoryWalk& walk,
                           StreamedProcess* page, std::string text, WalkToken base, uint32_t page_size,
                           const std::function<void(gitclient::v1::HistoryEntry&&)>& sink,
                           const std::shared_ptr<const BranchIndex>& labels);

// A page of the "at:" token's place in the revision's listing.
Result<> stream_page_at(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                        std::string_view page_token, std::string_view revision,
                        const std::function<void(gitclient::v1::HistoryEntry&&)>& sink);

}  // namespace ostrel::git_core::history
