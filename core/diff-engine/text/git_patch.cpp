/*
 * Turns two side names and a path into one `git diff` command line, runs it in the repository and
 * hands back the raw output or an error. Revisions that begin with a dash are refused before any
 * process starts. For a working-tree patch of a named path, a listing of the index comes first and
 * decides between the ordinary diff and a comparison with /dev/null. Both diffs share one option
 * list, and every run is marked read-only.
 */
#include "text/git_patch.h"

#include <cstring>

#include "ostrel/common/text.h"
#include "ostrel/git/runner.h"

namespace ostrel::diff_engine::text {
namespace {

// Git's own error text wins; the exit status or signal is used only when that text is empty, as in
// "git diff exited with exit status: 128".
Error failure_of(const git::GitResult& result) {
  if (!result.started) {
    return internal_error("failed to run git diff: " + std::string(std::strerror(result.start_errno)));
  }
  const std::string how = result.exit_code >= 0 ? "exit status: " + std::to_string(result.exit_code)
                                                : "signal: " + std::to_string(result.term_signal);
  return internal_error("patch calculation failed: " +
                        bounded_quote(result.error.empty() ? "git diff exited with " + how : result.error));
}

// "diff" with the fixed options, whole binary data and full blob ids (git apply needs both for a
// binary file), three lines of context and rename detection whatever the user's configuration says.
std::vector<std::string> diff_args() {
  std::vector<std::string> args = {"diff"};
  for (auto option : git::kFixedDiffOptions) args.emplace_back(option);
  for (const char* option : {"--binary", "--full-index", "-M"}) args.emplace_back(option);
  args.push_back(git::diff_context_option(3));
  return args;
}

git::GitRun read_only_run(const std::string& repo_path, std::vector<std::string> args) {
  git::GitRun run;
  run.args = std::move(args);
  run.cwd = repo_path;
  run.read_only = true;
  return run;
}

}  // namespace

Result<std::string> git_patch(const std::string& repo_path, const std::string& path,
                              const std::optional<std::string>& from_path, const std::string& old_ref,
                              const std::string& new_ref) {
  for (const std::string* ref : {&old_ref, &new_ref}) {
    if (ref->starts_with('-')) return invalid_argument("invalid revision: " + bounded_quote(*ref));
  }
  const bool to_index = new_ref == kIndexRef;
  const bool to_workdir = !to_index && new_ref.empty();

  if (to_workdir && !path.empty()) {
    // git diff leaves untracked files out; the page lists them, so they are patched as new files.
    const git::GitResult listed = git::run_git(read_only_run(repo_path, {"ls-files", "-z", "--", path}));
    if (!listed.ok()) return failure_of(listed);
    // A successful listing with no output means the index has no entry for the path.
    if (listed.out.empty()) {
      std::vector<std::string> args = diff_args();
      for (const char* a : {"--no-index", "--", "/dev/null"}) args.emplace_back(a);
      args.push_back(path);
      const git::GitResult result = git::run_git(read_only_run(repo_path, std::move(args)));
      // --no-index answers 1 when the files differ.
      if (!result.started || (result.exit_code != 0 && result.exit_code != 1)) return failure_of(result);
      return result.out;
    }
  }

  std::vector<std::string> args = diff_args();
  if (to_index) args.emplace_back("--cached");
  // What follows can be read as a revision or path but not as an option; the later "--" then keeps
  // a path from being taken for a revision.
  args.emplace_back("--end-of-options");
  // With no old side named, git compares from the index, or from HEAD when --cached is given.
  if (!old_ref.empty()) args.push_back(old_ref);
  if (!to_index && !to_workdir) args.push_back(new_ref);
  args.emplace_back("--");
  if (!path.empty()) {
    // Rename detection sees only the paths listed here. Without the old name, a renamed file would
    // show as wholly new.
    if (from_path && !from_path->empty() && *from_path != path) args.push_back(*from_path);
    args.push_back(path);
  }
  const git::GitResult result = git::run_git(read_only_run(repo_path, std::move(args)));
  // Unlike the --no-index run above, a plain git diff exits with 0 even when the sides differ.
  if (!result.ok()) return failure_of(result);
  return result.out;
}

}  // namespace ostrel::diff_engine::text
