// Where two trees differ, found the way git finds it: a subtree whose id is the same on both
// sides is never read, so a small commit in a large tree costs the folders it touched.
#pragma once

#include <git2.h>

#include <string>
#include <vector>

namespace ostrel::git_core::history {

// The paths, '/'-separated and in no particular order, at which `old_tree` and `new_tree` hold
// different entries: a blob, link or submodule whose id or mode differs, an entry on one side
// only (a folder there, its path ending in '/', stands for everything in it), or a name that is
// a folder on one side and not on the other. Every path a diff of the two trees reports lies at
// or under one of them; sorted byte by byte, they come in the order the trees list them.
// 0, or the libgit2 error of reading a subtree (then `out` is incomplete).
int differing_paths(git_repository* repo, const git_tree* old_tree, const git_tree* new_tree,
                    std::vector<std::string>* out);

}  // namespace ostrel::git_core::history
