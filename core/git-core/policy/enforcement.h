// Bringing a repository in line with its stored policy: git's signing keys and the two policy
// hook scripts ("commit-msg" for sign-off and signers, "pre-push" for protected branches).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "policy/store.h"

namespace ostrel::git_core::policy {

// Whether the policy needs each script.
bool needs_commit_msg_hook(const StoredPolicy& p);
bool needs_pre_push_hook(const StoredPolicy& p);

// FAILED_PRECONDITION when `p` needs a script where a hook that is not ours stands (naming the
// file and what to do); success otherwise. Creates nothing.
Result<> check_policy_hooks_free(const ServiceContext& ctx, const std::filesystem::path& repo, const StoredPolicy& p);

// Sets the signing keys and writes or removes the scripts; failures are logged only. A required
// signature writes true; a key is removed (never set false) only when `previous` required it, so
// a user's own signing set-up outside a policy is left alone.
void sync_policy_enforcement(ServiceContext& ctx, std::string_view repo_id, const StoredPolicy& p,
                             const StoredPolicy& previous);

// At registration: nothing without a stored policy; else the stored policy re-applied.
void sync_registered_repo(ServiceContext& ctx, std::string_view repo_id);

}  // namespace ostrel::git_core::policy
