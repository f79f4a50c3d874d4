// Interactive rebase: the commits a plan may rewrite (preview), the readiness check shared with
// the plain rebase, the plan's checks, and carrying the plan out on a temporary rewrite branch so
// that the rebased branch moves only once the whole plan succeeded.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"
#include "restore/restore_point.h"

namespace ostrel::git_core::rewrite {

// No operation in progress and no meaningful tracked change; untracked files never block.
Result<> ensure_interactive_rebase_ready(ServiceContext& ctx, git_repository* repo);

// The commits from `start_commit` to HEAD, oldest first, with the start commit's parent.
Result<gitclient::v1::PreviewInteractiveRebaseResponse> collect_interactive_rebase_preview(
    const ServiceContext& ctx, const std::filesystem::path& path, const std::string& start_commit);

Result<restore::RebaseAction> interactive_rebase_action_kind(int32_t wire_value);

restore::RebasePlanSummaryRecord build_rebase_plan_summary(const std::vector<restore::InteractiveRebasePlanStep>& plan);

// The accepted plan of a request checked against its preview, or the first refusal met.
Result<std::vector<restore::InteractiveRebasePlanStep>> check_interactive_rebase_plan(
    const gitclient::v1::PreviewInteractiveRebaseResponse& preview,
    const google::protobuf::RepeatedPtrField<gitclient::v1::InteractiveRebaseStep>& steps);

// The whole start: checks, then the rewrite. "Interactive rebase applied".
Result<std::string> run_interactive_rebase(ServiceContext& ctx, const std::filesystem::path& path,
                                           std::string_view repo_id,
                                           const gitclient::v1::StartInteractiveRebaseRequest& req);

}  // namespace ostrel::git_core::rewrite
