// The first entries of a listing in the order `git rev-list --date-order --stdin` gives them, read
// from the commit-graph. git's start reads every commit reachable from any tip down to the oldest
// tip's generation before it prints the first: with tens of thousands of tips spread over the
// history, most of it. Here a tip or a parent is looked at only once it could be the next entry,
// and only the commits that could be its children are read for it.
#pragma once

#include <git2.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core {
struct ServiceContext;
}

namespace ostrel::git_core::history {

// Whether git reads the commits as they are stored: no grafts, no shallow boundary, no
// replacement, and none of the variables that put others in their place or move the objects.
bool history_as_stored(ServiceContext& ctx, git_repository* repo);

// Entries [skip, skip + count) (fewer at the listing's end, lowercase hex) of the listing of
// `tips` (full ids, one a line, as git reads them on its input: the first mention counts, an
// annotated tag stands for what it names, an object that is not there or no commit is passed
// over). git's order: no commit before all of its children, and among those ready the newest
// committer time first, ties to the one ready first (tips first, in their order sorted by time).
// None wherever git could answer otherwise or this reader cannot say: no commit-graph, a history
// not as stored (history_as_stored), alternates, an object that cannot be read, a generation
// that does not fall from child to parent. The caller asks git then.
std::optional<std::vector<std::string>> first_in_date_order(ServiceContext& ctx, git_repository* repo,
                                                            std::string_view tips, std::size_t skip, std::size_t count);

}  // namespace ostrel::git_core::history
