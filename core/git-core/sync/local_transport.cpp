/*
 * Both functions run git as a child process in the repository's folder, so git itself reads the
 * remote from the repository's configuration. Each builds one argument list, hands it to `run_git`
 * and turns a failed run into an internal error holding git's text.
 */
#include "sync/local_transport.h"

#include "base/git_runner.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::sync {
Result<> fetch_from_local_remote(const ServiceContext& ctx, const std::filesystem::path& repo_dir,
                                 const std::string& remote_name, const std::optional<std::string>& branch) {
  GitRun run;
  run.cwd = repo_dir;
  run.check_pins = false;
  // `--end-of-options` makes git read what follows as a name, even if it begins with "-".
  run.args = {"fetch", "--end-of-options", remote_name};
  if (branch) {
    std::string b(trim_unicode_white_space(*branch));
    // A branch that is blank after trimming adds no refspec, so it fetches the same as no branch.
    if (!b.empty()) run.args.push_back("refs/heads/" + b + ":refs/remotes/" + remote_name + "/" + b);
  }
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error(r.error);
  return success();
}

Result<> push_to_local_remote(const ServiceContext& ctx, const std::filesystem::path& repo_dir,
                              const std::string& remote_name, const std::vector<std::string>& refspecs,
                              bool set_upstream, bool push_tags) {
  GitRun run;
  run.cwd = repo_dir;
  run.check_pins = false;
  run.args = {"push"};
  if (set_upstream) run.args.push_back("--set-upstream");
  if (push_tags) run.args.push_back("--tags");
  // Options must all be added before this marker, since git reads everything behind it as the
  // remote and refspecs.
  run.args.push_back("--end-of-options");
  run.args.push_back(remote_name);
  run.args.insert(run.args.end(), refspecs.begin(), refspecs.end());
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error(r.error);
  return success();
}

}  // namespace ostrel::git_core::sync
