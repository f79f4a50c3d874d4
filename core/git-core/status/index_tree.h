// Whether the index holds exactly HEAD's tree, read from the cached tree ids git keeps in the
// index file: then the staged side of the status is empty and HEAD need not be compared entry by
// entry (which inflates every tree object of HEAD).
#pragma once

#include <git2.h>

#include <filesystem>

namespace ostrel::git_core::status {

// True only when the index file (version 2 or 3) has no conflict or intent-to-add entry and its
// cached root tree id is valid and equals `head_tree`. Any doubt answers false.
bool index_matches_head_tree(const std::filesystem::path& index_file, const git_oid& head_tree);

}  // namespace ostrel::git_core::status
