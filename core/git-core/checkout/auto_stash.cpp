#include "checkout/auto_stash.h"

#include <sstream>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "base/text.h"
#include "stash/list.h"

namespace ostrel::git_core::checkout {
namespace {

// Stash runs with git's own pathspecs: under literal pathspecs "stash push -u" saves untracked
// files but leaves them in the tree, and the later pop then refuses to restore them. No caller
// path reaches these commands.
Result<> run_stash(const ServiceContext& ctx, const std::filesystem::path& repo, std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  run.literal_pathspecs = false;
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error(r.error);
  return success();
}

}  // namespace

Result<std::optional<std::string>> auto_stash_current_branch(const ServiceContext& ctx,
                                                             const std::filesystem::path& repo) {
  std::optional<std::string> before, after;
  if (stash::current_stash_oid(repo, before) < 0) return internal_error(git::last_libgit2_message());
  if (auto r = run_stash(ctx, repo, {"stash", "push", "-u", "-m", "Auto-stash before checkout"}); !r)
    return std::move(r).error();
  if (stash::current_stash_oid(repo, after) < 0) return internal_error(git::last_libgit2_message());
  if (!after || after == before) return std::optional<std::string>{};
  return after;
}

Result<> auto_pop_target_branch(const ServiceContext& ctx, const std::filesystem::path& repo,
                                const std::optional<std::string>& stash_id) {
  if (!stash_id) return success();
  auto listing = run_git_query_raw(ctx, repo, {"stash", "list", "--format=%gd %H"});
  if (!listing) return std::move(listing).error();
  for (std::string_view line : split_lines(*listing)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::istringstream fields{std::string(line)};
    std::string selector, id;
    if (!(fields >> selector >> id)) continue;
    if (id == *stash_id) return run_stash(ctx, repo, {"stash", "pop", selector});
  }
  return internal_error("Auto-stash entry is no longer available.");
}

}  // namespace ostrel::git_core::checkout
