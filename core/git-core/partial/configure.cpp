/*
 * Marks a remote as a promisor with a partial-clone filter through git config and, when asked,
 * fetches from it with that filter. The first failing command ends the work, and settings already
 * written stay.
 */
#include "partial/configure.h"

#include "base/git_runner.h"

namespace ostrel::git_core::partial {

Result<> configure_partial_clone(const ServiceContext& ctx, const std::filesystem::path& workdir,
                                 const std::string& remote, const std::string& filter, bool fetch_now) {
  // Both checks come before the first write, because the name becomes part of the config keys and
  // an argument of fetch.
  if (auto refused = refuse_option_name(remote, "remote name")) return invalid_argument(*refused);
  if (auto refused = refuse_existing_remote_name(remote)) return invalid_argument(*refused);
  if (auto r = run_git_command(ctx, workdir, {"config", "remote." + remote + ".promisor", "true"}); !r) return r;
  if (auto r = run_git_command(ctx, workdir, {"config", "remote." + remote + ".partialCloneFilter", filter}); !r)
    return r;
  if (auto r = run_git_command(ctx, workdir, {"config", "core.partialCloneFilter", filter}); !r) return r;
  if (!fetch_now) return success();
  return run_git_command(ctx, workdir, {"fetch", "--filter=" + filter, "--progress", "--", remote});
}

}  // namespace ostrel::git_core::partial
