// Commit creation: the full message, the git arguments and the run of `git commit`.
#pragma once

#include "ostrel/common/error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/proto/messages.h"
#include "context/context.h"
#include "base/libgit2.h"

namespace ostrel::git_core::commit {

// Summary without trailing white space, then "\n\n" and the trimmed description when that is
// not blank.
std::string compose_commit_message(std::string_view summary, std::string_view description);

// One line per violation: "<message> (<hint>)", or the message alone without a hint.
std::string format_policy_violations(const std::vector<gitclient::v1::PolicyViolation>& violations);

// True when a line, after leading white space, begins with "signed-off-by:" in any case.
bool commit_message_has_signoff(std::string_view message);

// What the policy checks of a commit about to be made: the checked-out branch, the message, the
// requested signing, the repository's user.email and whether a sign-off is there or requested.
gitclient::v1::CommitValidationRequest commit_policy_input(git_repository* repo, std::string_view repo_id,
                                                           const std::string& message, bool sign, bool signoff);

std::vector<std::string> build_commit_args(const std::string& message_file, bool amend, bool sign, bool signoff,
                                           bool message_has_signoff);

// GitCommit after the repository was resolved: writes the message file in the run directory,
// runs `git commit`, refreshes caches and answers the new HEAD id.
Result<> run_git_commit(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                        const gitclient::v1::CommitRequest& req, gitclient::v1::CommitResponse* out);

}  // namespace ostrel::git_core::commit
