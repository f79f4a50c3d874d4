/*
 * Gathers the folder's handlers under their command names: hunks and single changes, patch
 * application, the staged diff and whole paths. The names are the strings requests arrive with, so
 * a rename here has to be matched by the callers.
 */
#include "commands/staging/table.h"

#include "commands/staging/hunks.h"
#include "commands/staging/patch.h"
#include "commands/staging/staged_diff.h"
#include "commands/staging/staging.h"

namespace ostrel::desktop::commands::staging {

CommandTable table() {
  return {
      {"rpc_stage_hunk", stage_hunk},
      {"rpc_unstage_hunk", unstage_hunk},
      {"rpc_discard_hunk", discard_hunk},
      {"rpc_stage_change", stage_change},
      {"rpc_unstage_change", unstage_change},
      {"rpc_discard_change", discard_change},
      {"rpc_apply_patch", apply_patch},
      {"rpc_get_staged_diff", get_staged_diff},
      {"rpc_stage", stage},
      {"rpc_git_restore_paths", git_restore_paths},
      {"rpc_repo_delete_paths", repo_delete_paths},
      {"rpc_unstage", unstage},
  };
}

}  // namespace ostrel::desktop::commands::staging
