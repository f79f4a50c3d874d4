// Which paths two index files hold differently, read from the bytes in one merge pass: the undo
// of a reset changes the index and HEAD, and only the paths they hold differently can list
// differently in the status afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::git_core::restore {

// Paths with an entry in only one of the two, or whose entries differ in any byte (file data,
// mode, id, flags, stage), sorted, each once. None when either is not a whole version 2 or 3
// index, or holds an extension a reader must understand (a split or sparse index), or an entry
// of a submodule differs: then only a whole status tells.
std::optional<std::vector<std::string>> index_paths_differing(std::string_view a, std::string_view b);

}  // namespace ostrel::git_core::restore
