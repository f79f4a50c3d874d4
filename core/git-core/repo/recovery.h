// What a killed service leaves behind, found when the service starts again: its own files in the
// run directory (a commit's message file, a clone it had begun) are removed, an operation whose
// last step is known to be done is finished, and what needs the user's choice is reported with
// the ways out.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/context.h"

namespace ostrel::git_core::repo {

// One half-done state of a repository.
struct Leftover {
  std::string what;     // "stale index.lock", "merge in progress", ...
  std::string way_out;  // what the user can do about it
};

// The half-done states of the repository at `path`: an index.lock that no process holds open, a
// merge, rebase, cherry-pick or revert in progress, and a restore point whose operation never
// finished. A merge whose commit was made (HEAD's parents include every MERGE_HEAD) is finished
// here instead: git's merge state files are removed, as git itself does after the commit.
std::vector<Leftover> find_leftovers(const std::filesystem::path& path);

// Marks a clone into `target` as begun (a marker in the run directory) when `target` does not
// exist yet; the guard's end removes the marker. A marker left by a killed service names a
// half-made clone that recover_after_restart removes.
class CloneMarker {
 public:
  CloneMarker(const ServiceContext& g, const std::filesystem::path& target);
  ~CloneMarker();
  CloneMarker(const CloneMarker&) = delete;
  CloneMarker& operator=(const CloneMarker&) = delete;

 private:
  std::filesystem::path marker_;
};

// Start-up: removes the message files of commits that never finished and half-made clones, and
// logs every leftover of the registered repositories with its way out.
void recover_after_restart(ServiceContext& g);

}  // namespace ostrel::git_core::repo
