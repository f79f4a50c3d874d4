// The part of a repository's index that a diff of two trees reads: its attribute files. The
// library parses the whole index to look attributes up in it, which in a large working tree
// costs far more than diffing a small commit; an index of only the ".gitattributes" entries
// answers every such lookup the same.
#pragma once

#include <git2.h>

#include <string_view>

namespace ostrel::git_core::history {

// Gives `repo` an in-memory index of the ".gitattributes" entries (at any depth, stage 0) of its
// index file, read straight from the file. False, leaving the repository as it was, when there
// is no index file or it is in a form not read here (a split index, an unknown version, a file
// cut short): then the library reads the index itself. Only for a repository handle that reads
// nothing else from its index.
bool use_attribute_only_index(git_repository* repo);

// Adds the ".gitattributes" entries (stage 0) of the index file `bytes` to `into`; false when
// the bytes are not an index read here (as above).
bool read_attribute_entries(std::string_view bytes, git_index* into);

}  // namespace ostrel::git_core::history
