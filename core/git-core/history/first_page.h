// The first page of a small listing read in this process, exactly as `git log --date-order` with
// the page format prints it: a cold first page then starts no git at all. Wherever this reading
// might differ from git's (grafts, replacements, a shallow history, other encodings, trailers,
// an odd identity line, settings that change git's output, a large history), it gives none and
// the page asks git.
#pragma once

#include <git2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/commit_graph.h"

namespace ostrel::git_core {
struct ServiceContext;
}

namespace ostrel::git_core::history {

// The most commits walked here: git's order needs the whole reachable set before its first
// entry, and past this git's own walk (with its commit-graph) is the faster one.
inline constexpr std::size_t kMostFirstPageCommits = 20000;
// The most of them read from their objects rather than the commit-graph (which opening a
// repository writes): a commit stored as a long chain of deltas costs several microseconds, and
// a thousand of them cost more than git's start.
inline constexpr std::size_t kMostFirstPageObjects = 512;

// git's %s of a commit message (the text after the headers): leading blank lines skipped, the
// first paragraph's lines each stripped of trailing white space and joined by one space.
std::string commit_subject(std::string_view message);

// The page format's line for the raw commit `raw` (without the trailers of a message that may
// hold some: none then), or none where git could read it otherwise.
std::optional<std::string> commit_page_line(const git_oid& id, std::string_view raw);

// The first `count` commits of git's --date-order walk from `tips` (in the order git is given
// them), at most `most` commits walked; none when a commit cannot be read strictly or the walk
// is larger or reads more than `most_objects` commits from their objects. Commits the graph
// lists are read from it.
std::optional<std::vector<git_oid>> date_order_prefix(git_odb* odb, const std::vector<git_oid>& tips, std::size_t count,
                                                      std::size_t most = kMostFirstPageCommits,
                                                      const CommitGraph* graph = nullptr,
                                                      std::size_t most_objects = kMostFirstPageCommits);

// git's output for the first page of a listing: `page_size` lines after `skip`, joined by "\n".
// Only the listing of HEAD (revision empty or "HEAD") and of all references (with `all_tips`,
// the tips all_listing_tips gives) are read here. None: ask git. Where the commit-graph gave the
// page's entries, they go to `graph_order` too, also when their lines are then left to git.
std::optional<std::string> in_process_first_page(ServiceContext& ctx, git_repository* repo, bool from_start,
                                                 std::string_view listing, uint32_t page_size, uint64_t skip,
                                                 const std::optional<std::string>& all_tips,
                                                 std::optional<std::vector<std::string>>* graph_order = nullptr);

}  // namespace ostrel::git_core::history
