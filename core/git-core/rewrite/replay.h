// Rebase onto an upstream, cherry-pick and revert: git's own commands, each inside a restore point.
#pragma once

#include <git2.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::rewrite {

// "Rebased". Refusals come first: "upstream is required", busy repository or tracked changes.
Result<std::string> run_rebase(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                               const gitclient::v1::GitRebaseRequest& req);

// Revert and cherry-pick share one design; the kind picks the words.
enum class PickKind { kRevert, kCherryPick };

// The request's checks that need no repository ("commit is required", the batch mainline refusal).
Result<> check_pick_request(PickKind kind, const std::string& commit,
                            const google::protobuf::RepeatedPtrField<std::string>& commits, uint32_t mainline);

// "Revert completed", "Cherry-pick applied without commit", ...
Result<std::string> run_pick(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                             PickKind kind, const std::string& commit,
                             const google::protobuf::RepeatedPtrField<std::string>& commits, bool no_commit,
                             uint32_t mainline);

// Nothing for an object that is no commit or a commit whose parents fit `mainline`; else the
// refusal that says which mainline the commit needs.
Result<> validate_mainline_for_commit(git_object* object, uint32_t mainline, std::string_view operation);

}  // namespace ostrel::git_core::rewrite
