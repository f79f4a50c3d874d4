/*
 * Compares a commit, as the request describes it, with a stored policy and returns a violation for
 * each broken rule instead of stopping at the first. evaluate_policy takes signature and sign-off
 * from the request's flags; message_has_signoff is there for callers that hold the message text.
 */
#include "policy/rules.h"

#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::policy {

gitclient::v1::PolicyViolation make_violation(std::string_view code, std::string_view message,
                                              std::optional<std::string_view> hint) {
  gitclient::v1::PolicyViolation v;
  v.set_code(std::string(code));
  v.set_message(std::string(message));
  v.set_hint(std::string(hint.value_or("")));
  return v;
}

bool message_has_signoff(std::string_view message) {
  // Any line counts, not just the last ones: "  Signed-Off-By: A" is trimmed and lowered, then
  // matches.
  for (std::string_view line : split_lines(message))
    if (ascii_lower(trim_unicode_white_space_start(line)).starts_with("signed-off-by:")) return true;
  return false;
}

bool branch_matches_pattern(std::string_view pattern, std::string_view branch) {
  if (pattern == branch || pattern == "*") return true;
  return pattern.size() >= 2 && pattern.ends_with("/*") && branch.starts_with(pattern.substr(0, pattern.size() - 2));
}

std::optional<std::string> protected_pattern_for(const StoredPolicy& p, std::string_view branch) {
  // List order decides which pattern is returned when several match.
  for (const auto& pattern : p.protected_branches)
    if (branch_matches_pattern(pattern, branch)) return pattern;
  return std::nullopt;
}

std::vector<gitclient::v1::PolicyViolation> evaluate_policy(const StoredPolicy& p,
                                                            const gitclient::v1::CommitValidationRequest& req) {
  std::vector<gitclient::v1::PolicyViolation> out;
  if (p.require_signed_commits && !req.is_signed())
    out.push_back(make_violation("POLICY.SIGNED_COMMITS_REQUIRED", "Signed commits are required.",
                                 "Enable signing or configure an allowed signer."));
  if (p.enforce_dco && !req.has_signoff())
    out.push_back(make_violation("POLICY.DCO_REQUIRED", "Signed-off-by is required by the DCO.",
                                 "Add a Signed-off-by line at the end of the commit message."));
  // An empty list switches this rule off. With a list, a commit that names no signer is a
  // violation too.
  if (!p.allowed_signers.empty()) {
    bool allowed = false;
    if (!req.signer().empty())
      for (const auto& s : p.allowed_signers) allowed = allowed || ascii_iequals(s, req.signer());
    if (!allowed)
      out.push_back(make_violation("POLICY.SIGNER_NOT_ALLOWED", "Signer is not in the allowlist.",
                                   "Use one of the allowed signers configured in this repository."));
  }
  // Without a branch name the rule is skipped; otherwise the pattern "*" would match the empty
  // name.
  if (!req.branch().empty() && protected_pattern_for(p, req.branch()))
    out.push_back(make_violation("POLICY.BRANCH_PROTECTED", "This branch is protected.",
                                 "Open a pull request or request a maintainer to merge."));
  return out;
}

}  // namespace ostrel::git_core::policy
