// The index file read from its bytes, in one pass: its entries and extensions as git stored them,
// and from them whether the index holds exactly HEAD's tree (read from the cached tree ids git
// keeps in the file: then the staged side of the status is empty and HEAD need not be compared
// entry by entry, which inflates every tree object of HEAD).
#pragma once

#include <git2.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/index_file.h"

namespace ostrel::git_core::status {

// True only when the index file (version 2 or 3) has no conflict or intent-to-add entry and its
// cached root tree id is valid and equals `head_tree`. Any doubt answers false.
bool index_matches_head_tree(const std::filesystem::path& index_file, const git_oid& head_tree);

// What a status listed by git needs of the index, read from the file in one pass: libgit2's own
// reading of a large index costs a third of git's whole status.
struct IndexOutline {
  // libgit2 can read it: no extension a reader must understand (a split or sparse index).
  bool readable = false;
  // Paths of the entries named ".gitattributes", at any depth.
  std::unordered_set<std::string> attribute_files;
  // Paths of the gitlinks (submodules), in index order.
  std::vector<std::string> gitlinks;
};

// None when the file is missing, damaged or of a version other than 2 or 3.
std::optional<IndexOutline> read_index_outline(const std::filesystem::path& index_file);

}  // namespace ostrel::git_core::status
