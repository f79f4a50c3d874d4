// Evaluating a described commit against a policy: the four rules in their fixed order, the
// sign-off detection and the protected-branch patterns. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/proto/messages.h"
#include "policy/store.h"

namespace ostrel::git_core::policy {

gitclient::v1::PolicyViolation make_violation(std::string_view code, std::string_view message,
                                              std::optional<std::string_view> hint);

// True when some line, after leading white space and in any case, begins with "signed-off-by:".
bool message_has_signoff(std::string_view message);

// A protected-branch pattern: the identical name, "*", or "<prefix>/*" for every name that
// begins with <prefix>.
bool branch_matches_pattern(std::string_view pattern, std::string_view branch);

// The first protected pattern `branch` matches, or none.
std::optional<std::string> protected_pattern_for(const StoredPolicy& p, std::string_view branch);

// Violations in the order signed commits, sign-off, signer, protected branch.
std::vector<gitclient::v1::PolicyViolation> evaluate_policy(const StoredPolicy& p,
                                                            const gitclient::v1::CommitValidationRequest& req);

}  // namespace ostrel::git_core::policy
