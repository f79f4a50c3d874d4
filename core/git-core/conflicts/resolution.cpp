/*
 * Finishes a stopped operation by running git in the registered repository, except for a merged
 * text, which is written to the file directly before git stages it. Resolving works on one path at
 * a time and moves no branch. Aborting and continuing first detect the operation, look up its
 * commands, run them and then refresh what depends on the repository. Continuing also brackets the
 * git command with a restore point that is prepared before and finalised after it, so the order of
 * those steps matters.
 */
#include "conflicts/resolution.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "conflicts/state.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/common/unique_fd.h"
#include "repo/paths.h"
#include "repo/registry.h"
#include "restore/restore_point.h"
#include "rewrite/after_change.h"
#include "staging/worktree_path.h"

namespace ostrel::git_core::conflicts {

namespace v1 = gitclient::v1;
namespace fs = std::filesystem;

namespace {

constexpr char kNoOperation[] = "No conflict operation is active.";

// What differs between the operations: the restore point kind, the git subcommand (also used in
// checkpoint labels) and the abort arguments.
struct OperationCommands {
  restore::RestorePointOperation restore_point_operation;
  const char* word;
  std::vector<std::string> abort;
};

// No value means that nothing is in progress; both callers turn that into a failed precondition
// before they run git.
std::optional<OperationCommands> commands_for(Operation op) {
  using restore::RestorePointOperation;
  switch (op) {
    case v1::CONFLICT_OPERATION_MERGE:
      return OperationCommands{formats::RestorePointOperation::kMerge, "merge", {"merge", "--abort"}};
    case v1::CONFLICT_OPERATION_CHERRY_PICK:
      return OperationCommands{formats::RestorePointOperation::kCherryPick, "cherry-pick", {"cherry-pick", "--abort"}};
    case v1::CONFLICT_OPERATION_REVERT:
      return OperationCommands{formats::RestorePointOperation::kRevert, "revert", {"revert", "--abort"}};
    case v1::CONFLICT_OPERATION_REBASE:
      return OperationCommands{formats::RestorePointOperation::kRebase, "rebase", {"rebase", "--abort"}};
    default: return std::nullopt;
  }
}

// The working tree of the repository registered at `repo_path`: core.worktree may put it away from
// a git folder registered in its place. The registered path itself without one (bare).
fs::path tree_of(const fs::path& repo_path) {
  auto tree = repo::working_tree_of(repo_path);
  return tree ? tree->root : repo_path;
}

// A normalised, relative path, or "Invalid conflict path: …".
Result<std::string> conflict_path(const fs::path& repo_path, std::string_view path) {
  // Both checks use the same root, and the symlink check takes the already normalised path, so
  // what is checked is what the callers later join to the tree or hand to git.
  const fs::path tree = tree_of(repo_path);
  auto rel = repo::normalize_repo_member_path(tree, path);
  if (!rel) return invalid_argument("Invalid conflict path: " + rel.error().message);
  if (auto refused = staging::refuse_beyond_symlink(tree, *rel))
    return invalid_argument("Invalid conflict path: " + *refused);
  return rel;
}

std::optional<std::string> first_line_of(const fs::path& file) {
  auto text = read_file(file);
  if (!text || text->empty()) return std::nullopt;
  // Without a newline, find gives npos and the whole text is taken. A blank first line gives no
  // value even if later lines have text.
  auto t = trim_ascii_white_space(std::string_view(*text).substr(0, text->find('\n')));
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The branch tip from before the whole operation: a stopped rebase has HEAD on a half-replayed
// commit, and a sequence of picks has moved HEAD past its first commits.
std::optional<std::string> tip_before_operation(git_repository* repo, Operation op) {
  // For a linked worktree this is its own git folder, where git keeps the state files of an
  // operation stopped there. A merge adds no candidates, since it has not moved HEAD yet, and
  // falls through to the HEAD case.
  fs::path git_dir = git_repository_path(repo);
  std::vector<fs::path> candidates;
  if (op == v1::CONFLICT_OPERATION_REBASE)
    candidates = {git_dir / "rebase-merge" / "orig-head", git_dir / "rebase-apply" / "orig-head"};
  else if (op == v1::CONFLICT_OPERATION_CHERRY_PICK || op == v1::CONFLICT_OPERATION_REVERT)
    candidates = {git_dir / "sequencer" / "head"};
  for (const auto& c : candidates) {
    auto text = first_line_of(c);
    git_oid id;
    // Only a full hexadecimal id is accepted; an abbreviated id or a ref name makes the loop go on
    // to the next candidate.
    if (text && text->size() == GIT_OID_HEXSZ && git_oid_fromstr(&id, text->c_str()) == 0) return text;
  }
  git_error_clear();
  return std::nullopt;  // HEAD
}

}  // namespace

Result<> resolve_conflict_file(const ServiceContext& ctx, const fs::path& repo_path,
                               const v1::ResolveConflictFileRequest& req) {
  std::string path(trim_unicode_white_space(req.path()));
  int side = static_cast<int>(req.side());
  if (path.empty()) return invalid_argument("path is required");
  // 1 takes our version, 2 theirs and 3 the supplied text; an unset side arrives as 0 and is
  // refused.
  if (side < 1 || side > 3) return invalid_argument("side is required");
  if (side == 3) {
    // Blank text is refused only on this route; resolve_conflict_with_content itself would write
    // an empty file.
    if (is_blank(req.merged_content())) return invalid_argument("merged_content is required for manual resolution");
    return resolve_conflict_with_content(ctx, repo_path, path, req.merged_content());
  }
  // Normalised as for a merged text, and passed as a literal pathspec: a "*" or ":(glob)" in the
  // name never checks out or stages more than the one file.
  auto rel = conflict_path(repo_path, path);
  if (!rel) return std::move(rel).error();
  // The checkout has to come before the add: staging replaces the conflict stages that --ours and
  // --theirs read from. During a rebase, "ours" is the branch being rebased onto and "theirs" the
  // commit being replayed, the reverse of what a user may expect.
  auto checkout = run_git_command(ctx, repo_path, {"checkout", side == 1 ? "--ours" : "--theirs", "--", *rel});
  if (!checkout) return internal_error(checkout.error().message);
  auto add = run_git_command(ctx, repo_path, {"add", "--", *rel});
  if (!add) return internal_error(add.error().message);
  return success();
}

Result<> resolve_conflict_with_content(const ServiceContext& ctx, const fs::path& repo_path, std::string_view path,
                                       const std::string& merged) {
  auto rel = conflict_path(repo_path, path);
  if (!rel) return std::move(rel).error();
  // Asked again because conflict_path falls back to the registered path when there is no working
  // tree, whereas writing a file needs a real one.
  auto tree = repo::working_tree_of(repo_path);
  if (!tree) return internal_error("No working directory");
  fs::path file = tree->root / *rel;
  struct stat st {};
  // A failing lstat is let through: the file may have been deleted on one side of the conflict,
  // and the open below then creates it.
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return invalid_argument("Invalid conflict path: '" + bounded_quote(*rel) + "' is a symbolic link");
  // O_NOFOLLOW: a link put there after the check is refused, not followed.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.fd < 0) return internal_error(std::string("Failed to write resolved file: ") + std::strerror(errno));
  if (int e = write_all(fd.fd, merged); e != 0)
    return internal_error(std::string("Failed to write resolved file: ") + std::strerror(e));
  // The descriptor is released first so that UniqueFd does not close it a second time. The result
  // is checked because some file systems report a failed write only on close, and a truncated file
  // must not get staged.
  if (::close(fd.release()) != 0)
    return internal_error(std::string("Failed to write resolved file: ") + std::strerror(errno));
  auto add = run_git_command(ctx, repo_path, {"add", "--", *rel});
  if (!add) return internal_error(add.error().message);
  return success();
}

Result<std::string> abort_conflict_operation(ServiceContext& ctx, const fs::path& repo_path, std::string_view repo_id) {
  auto repo = open_repository_or_fail(repo_path);
  if (!repo) return std::move(repo).error();
  auto commands = commands_for(detect_conflict_operation(repo->get()));
  if (!commands) return failed_precondition(kNoOperation);
  auto run = run_git_command(ctx, repo_path, commands->abort);
  if (!run) return internal_error(run.error().message);
  // Reached only after a successful abort.
  rewrite::refresh_after_rewrite(ctx, repo_path, repo_id, "GIT.CONFLICT.ABORT_FAILED");
  return std::string("Conflict operation aborted");
}

Result<std::string> continue_conflict_operation_with_restore_point(ServiceContext& ctx, const fs::path& repo_path,
                                                                   std::string_view repo_id, std::string_view message) {
  auto repo = open_repository_or_fail(repo_path);
  if (!repo) return std::move(repo).error();
  Operation op = detect_conflict_operation(repo->get());
  auto commands = commands_for(op);
  if (!commands) return failed_precondition(kNoOperation);
  std::string word = commands->word;
  // This has to run before git does: continuing can move HEAD and, once the operation ends,
  // removes the state files that tip_before_operation reads.
  auto pending = restore::prepare_restore_point(ctx, repo->get(), repo_id, commands->restore_point_operation,
                                                "ostrel " + word + " checkpoint before continue",
                                                tip_before_operation(repo->get(), op));
  if (!pending) return std::move(pending).error();

  std::vector<std::string> args;
  // The message is used for a merge only; the other operations continue with --continue and ignore
  // it.
  std::string trimmed(trim_unicode_white_space(message));
  if (op == v1::CONFLICT_OPERATION_MERGE)
    // git's prepared message as a plain `git commit` leaves it: its "# Conflicts:" lines go.
    args = trimmed.empty() ? std::vector<std::string>{"commit", "--no-edit", "--cleanup=strip"}
                           : std::vector<std::string>{"commit", "-m", trimmed};
  else args = {word, "--continue"};
  auto run = run_git_command(ctx, repo_path, args);
  if (!run) {
    // A rebase that stops at its next conflict also ends here, since git then exits with an error.
    // The pending restore point is given up, and a later continue prepares a new one, again from
    // the tip before the whole operation.
    restore::cleanup_pending_restore_point(repo->get(), *pending);
    return internal_error(run.error().message);
  }
  // A fresh handle reads the repository as the git process left it.
  auto reopened = open_repository_or_fail(repo_path);
  if (!reopened) return std::move(reopened).error();
  auto record = restore::finalize_restore_point(ctx, reopened->get(), repo_id, std::move(*pending),
                                                "ostrel " + word + " checkpoint after continue", {}, std::nullopt);
  // The refresh comes before the record is checked: git has already changed the history, even if
  // finalising the restore point failed.
  rewrite::refresh_after_rewrite(ctx, repo_path, repo_id, "GIT.CONFLICT.CONTINUE_FAILED");
  if (!record) return std::move(record).error();
  return std::string("Conflict operation completed");
}

}  // namespace ostrel::git_core::conflicts
