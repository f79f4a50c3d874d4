// What a killed service leaves behind, found when the service starts again: its own files in the
// run directory (a commit's message file, a clone it had begun) are removed, an operation whose
// last step is known to be done is finished, and the rest is kept per repository so that the
// application, when it subscribes to the repository's proposed actions, is told with the ways out.
#pragma once

#include <git2.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/libgit2.h"
#include "context/context.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::repo {

// One half-done state of a repository, or one thing the start-up did about it.
struct Leftover {
  std::string what;      // "stale index.lock", "merge in progress", ...
  std::string way_out;   // what the user can do about it
  std::string action;    // the name the application shows it under
  std::string severity;  // "high", "medium" or "low"
  // Done at start-up (a merge finished, a commit found): told once as it is, never checked again.
  bool settled = false;
  // What running it does (kUndoInterruptedRun); empty: guidance only.
  std::string run = {};
  // A report that holds while this file (the record of an operation under way) exists.
  std::filesystem::path record = {};
};

// The run of the proposed action that undoes an operation a killed service left half done.
inline constexpr std::string_view kUndoInterruptedRun = "ostrel undo-interrupted-operation";

// The half-done states of the repository at `path`: an index.lock that no process holds open, a
// merge, rebase, cherry-pick or revert in progress, and a restore point whose operation never
// finished. Changes nothing.
std::vector<Leftover> find_leftovers(const std::filesystem::path& path);

// Start-up only (no operation of this process runs on the repository): a merge whose commit was
// made (HEAD's parents include every MERGE_HEAD) loses git's merge state files, as git itself does
// after the commit; answers that it was finished, none when there was no such merge.
std::optional<Leftover> finish_interrupted_merge(const std::filesystem::path& path);

// A restore point whose operation never reached its end: "refs/ostrel/<operation>/<stamp>/before"
// without its "after".
struct UnfinishedPoint {
  std::string base;       // "refs/ostrel/<operation>/<stamp>"
  std::string operation;  // "<operation>"
  std::string before;     // the commit it pins
};
std::vector<UnfinishedPoint> unfinished_restore_points(git_repository* repo);

// What the reports call an operation by its word in a restore point's name ("cherry-pick").
std::string operation_name(std::string_view word);
// A commit id as the reports show it: its first seven digits.
std::string short_id(std::string_view id);
// The commits listed in MERGE_HEAD of `git_dir`, one per line.
std::vector<std::string> merge_heads(const std::filesystem::path& git_dir);
// HEAD's commit; none when HEAD names no commit.
std::optional<CommitPtr> head_commit(git_repository* repo);

// What the start-up found, per repository id, until it no longer holds.
class RecoveryReports {
 public:
  void add(const std::string& repo_id, std::vector<Leftover> found);
  // The reports of `repo_id` that still hold: the settled ones, told this once, and the states
  // that find_leftovers still finds at `path` (with its current way out), told until they are
  // gone. A repository with none left is forgotten.
  std::vector<Leftover> current(const std::string& repo_id, const std::filesystem::path& path);
  // Whether an action named `name` running `run` is among the reports of `repo_id` that still
  // hold a record (told or not); nothing is consumed.
  bool proposes(const std::string& repo_id, std::string_view name, std::string_view run);

 private:
  std::mutex mu_;
  std::map<std::string, std::vector<Leftover>> reports_;
};

// The reports as proposed actions, category "recovery": guidance (the ways out are the conflict,
// restore point and commit views, or a step outside the application), except the undo of an
// operation left half done, which RunProposedAction runs.
std::vector<gitclient::v1::ProposedAction> recovery_actions(const std::vector<Leftover>& reports);

// Marks a clone into `target` as begun (a marker in the run directory) when `target` does not
// exist yet or is an empty folder; the guard's end removes the marker. A marker left by a killed
// service names a half-made clone that remove_own_leftovers removes (an empty folder that was
// there before is kept, emptied).
class CloneMarker {
 public:
  CloneMarker(const ServiceContext& ctx, const std::filesystem::path& target);
  ~CloneMarker();
  CloneMarker(const CloneMarker&) = delete;
  CloneMarker& operator=(const CloneMarker&) = delete;

 private:
  std::filesystem::path marker_;
};

// Marks a commit as under way: beside its message file, a record of the repository and of HEAD
// before the commit. A record left by a killed service tells the start-up whether the commit
// landed. The guard's end removes the record (the caller removes the message file).
class CommitMarker {
 public:
  CommitMarker(const std::filesystem::path& message_file, std::string_view repo_id, const std::filesystem::path& repo,
               std::string_view head_before);
  ~CommitMarker();
  CommitMarker(const CommitMarker&) = delete;
  CommitMarker& operator=(const CommitMarker&) = delete;

 private:
  std::filesystem::path record_;
};

// Start-up: removes the message files of commits that never finished (telling the repository
// whether the commit landed, with its message when it did not) and half-made clones.
void remove_own_leftovers(ServiceContext& ctx);

// The registered repositories, id and path, as the run directory's registry holds them.
std::vector<std::pair<std::string, std::filesystem::path>> registered_repositories(const ServiceContext& ctx);

}  // namespace ostrel::git_core::repo
