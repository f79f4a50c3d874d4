// One page of history: the `git log` arguments of a page request, the reading of its
// NUL-separated output and the recognition of commits written by AI agents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/proto/messages.h"

namespace ostrel::git_core::history {

inline constexpr std::string_view kHistoryLogFormat =
    "--pretty=format:%H%x00%P%x00%an%x00%at%x00%s%x00%ae%x00"
    "%(trailers:key=Co-Authored-By,valueonly=true,separator=%x0B)";

// The listing's order: commit time, newest first, but no commit before all of its children
// (a child made in the same second as its parent, or on a clock that runs behind, comes first).
inline constexpr std::string_view kHistoryOrder = "--date-order";

// 0 gives 50; larger than 1000 gives 1000.
uint32_t history_page_size(uint32_t limit);

// References that the listing of "ALL" leaves out (git's patterns): restore points and stashes,
// which have views of their own.
inline constexpr std::string_view kHiddenFromAllRefs[] = {"refs/ostrel/*", "refs/stash"};

// Token that continues a listing: "skip:<n>" lists the same revision as no token does, past its
// first n entries (git walks those again).
inline constexpr std::string_view kHistorySkipPrefix = "skip:";

// The `git log` arguments (without the program name) for one page, or for a whole listing when
// `page_size` is none. A token or revision that reaches git positionally follows
// "--end-of-options", so git never reads it as an option. Nothing for a "skip:" token whose count
// is not a plain decimal number from 0 to 2147483647.
std::optional<std::vector<std::string>> build_history_log_args(std::optional<uint32_t> page_size,
                                                               std::string_view page_token, std::string_view revision);

// Every entry of a page carries the token that continues its listing right after it:
// "walk:<entries so far>:<this commit>:<snapshot>:<listing>". The listing is "r" and the
// revision, or "s" and the start token, that its first page was asked with; the snapshot names
// the state of the references it was listed from. The next page reads its place from the
// listing's order, read once and kept between pages, so a page costs its own entries at any depth.
inline constexpr std::string_view kHistoryWalkPrefix = "walk:";

// The failure of a page whose listing cannot go on: the references changed since it began and
// the place the token names is gone. The listing must begin again.
inline constexpr std::string_view kHistoryListingChangedText = "History changed since the listing began";

struct WalkToken {
  uint64_t position = 0;    // entries of the listing before the page this token asks for
  std::string last_commit;  // the listing's entry at position - 1
  std::string snapshot;     // lowercase hex
  bool from_start = false;  // the listing began at a start token, not at a revision
  std::string listing;      // that start token or revision
};

std::string format_walk_token(const WalkToken& token);
// The same, written over `out` in the storage it holds: every entry of every page carries one.
void write_walk_token(const WalkToken& token, std::string& out);
// None when the text is not a well-formed "walk:" token.
std::optional<WalkToken> parse_walk_token(std::string_view text);

// True when the text holds one of the AI markers, ignoring letter case.
bool detect_ai_authorship(std::string_view text);

// The most bytes of a commit's subject an entry carries: a subject of megabytes (one paragraph of
// a huge message) would carry the entry past the transport's message limit.
inline constexpr std::size_t kHistorySummaryBytes = 1u << 20;

// Fills `entry` (all but repo_id and refs) from one output line; a longer subject is cut to
// kHistorySummaryBytes at a character boundary, with `summary_truncated` set. false when the line has fewer
// than five fields. Text fields that are not UTF-8 are decoded lossily.
bool parse_history_line(std::string_view line, gitclient::v1::HistoryEntry& entry);

}  // namespace ostrel::git_core::history

#include <git2.h>

#include <functional>

#include "base/libgit2.h"
#include "context/context.h"

namespace ostrel::git_core::history {

class HeldOrder;

// One page, newest first as git prints it, each entry with its reference names from the
// commit-to-branch index and the token that continues the listing after it, handed to `sink` as
// soon as git has printed it. Every page takes its place from the order of its whole listing,
// read once and kept between pages (a bounded number of them); a "walk:" token goes on with it.
// Failure texts: "Failed to spawn git log: ...", "Git log failed", and FAILED_PRECONDITION
// kHistoryListingChangedText; a failure of git after it printed some entries comes after those
// entries went to `sink`. A page that starts its listing's walk holds the walk's git back in
// `held` until the caller lets it go (when the page is sent), else until it returns. A page not
// at a place ("at:") whose labels are out of date has their index rebuilt in the background.
Result<> stream_history_entries(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                                std::string_view page_token, std::string_view revision,
                                const std::function<void(gitclient::v1::HistoryEntry&&)>& sink,
                                HeldOrder* held = nullptr);

// The same page, whole.
Result<std::vector<gitclient::v1::HistoryEntry>> collect_history_entries(ServiceContext& ctx, git_repository* repo,
                                                                         std::string_view repo_id, uint32_t page_size,
                                                                         std::string_view page_token,
                                                                         std::string_view revision);

}  // namespace ostrel::git_core::history
