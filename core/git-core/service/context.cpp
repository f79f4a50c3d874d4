#include "context/context.h"

#include <cstdlib>

#include "base/self_command.h"
#include "hooks/proposed_actions.h"
#include "repo/leftovers.h"
#include "ostrel/common/run_dir.h"
#include "spdlog/spdlog.h"

namespace ostrel::git_core {

Result<> init_process_context(ServiceContext& ctx) {
  auto run = ostrel_run_dir();
  if (!run) return std::move(run).error();
  ctx.run_dir = *run;
  ctx.credential_helper.reset();
  ctx.proposed_actions = std::make_shared<hooks::ProposedActionStreams>();
  ctx.recovery = std::make_shared<repo::RecoveryReports>();
  if (std::getenv("OSTREL_DISABLE_CREDENTIAL_HELPER") == nullptr) {
    // git runs a helper value starting with "!" through the shell: the path is quoted as a
    // literal shell word.
    if (auto exe = current_exe_path()) ctx.credential_helper = "!" + shell_double_quote(*exe) + " credential-helper";
  }
  // Without a keeper the git children still end with the service (parent-death signal), only
  // what they started (a hook's own children) could outlive it.
  if (auto exe = current_exe_path()) {
    auto keeper = ChildGroupKeeper::start({*exe, kChildKeeperMode});
    if (keeper) ctx.child_keeper = std::move(*keeper);
    else spdlog::warn("child keeper not started error={}", keeper.error().message);
  }
  return success();
}

void init_context(ServiceContext& ctx, const std::filesystem::path& run_dir) {
  ctx.run_dir = run_dir;
  ctx.credential_helper.reset();
  ctx.proposed_actions = std::make_shared<hooks::ProposedActionStreams>();
  ctx.recovery = std::make_shared<repo::RecoveryReports>();
}

}  // namespace ostrel::git_core
