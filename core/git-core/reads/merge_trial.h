// What merging one commit into another would leave conflicted, by git's own merge of the two
// trees (`merge-tree --write-tree`), so the prediction is the merge the person then runs. The
// objects of the trial go to a throw-away store: the repository gains nothing, not even loose
// objects. The conflict preflight and both radars read their predictions here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reads/runner.h"

namespace ostrel::git_core::reads {

struct MergeTrial {
  bool conflicts = false;
  // The conflicted paths as git names them (lossy UTF-8), sorted and unique; each caller shapes
  // them as its answer needs.
  std::vector<std::string> paths;
};

// The paths of `merge-tree --write-tree --name-only -z` output: the tree id, then one path per
// NUL-terminated field; empty fields are skipped.
std::vector<std::string> merge_tree_conflicted_paths(std::string_view output);

// The trial merge of `theirs` into `ours` (commit ids or revisions git resolves); none when git
// could not compute it (it did not start, failed, named no tree, or the scratch store could not
// be made).
std::optional<MergeTrial> trial_merge(const ReadRunner& run, const std::filesystem::path& repo, const std::string& ours,
                                      const std::string& theirs);

}  // namespace ostrel::git_core::reads
