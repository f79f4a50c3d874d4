#include "commands/handlers.h"

#include "commands/agents/host_commands.h"
#include "commands/agents/proposal_bridge.h"
#include "commands/agents/runtime.h"
#include "commands/ai/ai_relays.h"
#include "commands/branches/branch_commands.h"
#include "commands/changes/commit.h"
#include "commands/changes/hunks.h"
#include "commands/changes/patch.h"
#include "commands/changes/staged_diff.h"
#include "commands/changes/staging.h"
#include "commands/diagnostics/diagnostics_commands.h"
#include "commands/diff/diff_commands.h"
#include "commands/hooks/hook_commands.h"
#include "commands/maintenance/maintenance_commands.h"
#include "commands/policy/policy_commands.h"
#include "commands/credentials/credential_commands.h"
#include "commands/forge/account_test.h"
#include "commands/forge/accounts.h"
#include "commands/forge/ci_checks.h"
#include "commands/forge/pull_requests.h"
#include "commands/history/commit_views.h"
#include "commands/security/avatar.h"
#include "commands/security/signing_keys.h"
#include "commands/security/trust_settings.h"
#include "commands/history/history_commands.h"
#include "commands/repository/hygiene_commands.h"
#include "commands/repository/clone_command.h"
#include "commands/repository/identity_config.h"
#include "commands/repository/open_commands.h"
#include "commands/repository/open_path_commands.h"
#include "commands/search/search_commands.h"
#include "commands/integration/checkpoints.h"
#include "commands/integration/conflicts.h"
#include "commands/integration/interactive_rebase.h"
#include "commands/integration/proposed_actions.h"
#include "commands/integration/history_operations.h"
#include "commands/stash/stash_commands.h"
#include "commands/status/radar.h"
#include "commands/submodules/submodule_commands.h"
#include "commands/sync/pull_push.h"
#include "commands/sync/remote_account_tests.h"
#include "commands/sync/remote_bindings.h"
#include "commands/sync/remote_commands.h"
#include "commands/worktrees/worktree_commands.h"
#include "commands/status/status_reads.h"

namespace ostrel::desktop::commands {

void install_handlers(Dispatcher& dispatcher) {
  repository::install(dispatcher);
  repository::install_identity_config(dispatcher);
  repository::install_open_path(dispatcher);
  repository::install_hygiene(dispatcher);
  repository::install_clone(dispatcher);
  status::install(dispatcher);
  status::install_radar(dispatcher);
  history::install(dispatcher);
  history::install_commit_views(dispatcher);
  changes::install(dispatcher);
  changes::install_commit(dispatcher);
  changes::install_staged_diff(dispatcher);
  changes::install_hunks(dispatcher);
  changes::install_patch(dispatcher);
  diff::install(dispatcher);
  search::install(dispatcher);
  hooks::install(dispatcher);
  policy::install(dispatcher);
  maintenance::install(dispatcher);
  diagnostics::install(dispatcher);
  credentials::install(dispatcher);
  forge::install_pull_requests(dispatcher);
  forge::install_ci(dispatcher);
  forge::install_accounts(dispatcher);
  forge::install_account_test(dispatcher);
  ai::install_relays(dispatcher);
  agents::install_proposals(dispatcher);
  agents::install_hosts(dispatcher);
  agents::install_runtime(dispatcher);
  security::install_trust(dispatcher);
  security::install_keys(dispatcher);
  security::install_avatar(dispatcher);
  integration::install(dispatcher);
  integration::install_conflicts(dispatcher);
  integration::install_checkpoints(dispatcher);
  integration::install_interactive_rebase(dispatcher);
  integration::install_proposed_actions(dispatcher);
  branches::install(dispatcher);
  sync::install(dispatcher);
  sync::install_remotes(dispatcher);
  sync::install_bindings(dispatcher);
  sync::install_remote_account_tests(dispatcher);
  stash::install(dispatcher);
  worktrees::install(dispatcher);
  submodules::install(dispatcher);
}

}  // namespace ostrel::desktop::commands
