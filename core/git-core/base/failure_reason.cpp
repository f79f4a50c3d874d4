#include "base/failure_reason.h"

#include <array>
#include <initializer_list>
#include <string>

#include "ostrel/common/text.h"

namespace ostrel::git_core {
namespace {

struct ReasonWords {
  ErrorReason reason;
  std::initializer_list<std::string_view> phrases;
};

// The first entry with a phrase in the text wins: a refusal by policy before whatever the refused
// command said, conflicts before the files they touch, a worktree's taken branch before the bare
// "already exists".
const std::array<ReasonWords, 18>& reason_words() {
  static const std::array<ReasonWords, 18> kWords{{
      {ErrorReason::kPolicyBlocked,
       {"blocked by repository policy", "policy violation", "signed commits are required", "signed commit is required",
        "signed-off-by is required", "dco required", "requires dco", "unsigned merges are not allowed",
        "protected branch"}},
      {ErrorReason::kNotARepository,
       {"not a git repository", "repository not found", "failed to discover repository", "could not find repository",
        "could not find a repository", "invalid git repository"}},
      {ErrorReason::kMissingIdentity,
       {"author identity unknown", "committer identity unknown", "please tell me who you are",
        "unable to auto-detect email address", "user.email", "user.name"}},
      {ErrorReason::kSigningFailed,
       {"gpg failed to sign the data", "signing failed", "failed to write commit object", "no secret key",
        "secret key not available", "pinentry", "failed to sign"}},
      {ErrorReason::kNothingToCommit, {"nothing to commit", "no changes added to commit", "nothing added to commit"}},
      {ErrorReason::kHookFailed,
       {"hook declined", "pre-commit", "commit-msg", "prepare-commit-msg", "post-commit hook"}},
      {ErrorReason::kConflict,
       {"requires resolution", "conflict", "needs merge", "unmerged", "resolve your current index first"}},
      {ErrorReason::kPatchRejected,
       {"patch failed", "patch does not apply", "does not apply", "does not match index", "cannot apply binary patch",
        "failed to apply"}},
      {ErrorReason::kWouldOverwrite, {"would be overwritten", "overwritten by checkout"}},
      {ErrorReason::kTargetNotFound, {"unknown revision", "reference not found", "target not found"}},
      {ErrorReason::kNoUpstream, {"no upstream", "has no upstream branch", "no configured push destination"}},
      {ErrorReason::kAuthFailed,
       {"authentication failed", "permission denied", "unauthorized", "access denied", "could not read username",
        "could not authenticate", "publickey"}},
      {ErrorReason::kNetwork,
       {"could not resolve host", "failed to connect", "timed out", "unable to access", "network", "connection reset",
        "name or service not known"}},
      // A rejected push: "non-fast-forward" and "fetch first" from git, "not present locally" from
      // the remote's own refusal text; a merge or pull told to fast-forward only that cannot.
      {ErrorReason::kNonFastForward,
       {"has diverged", "diverged from", "non-fast-forward", "fetch first",
        "contains commits that are not present locally", "not possible to fast-forward", "cannot fast-forward",
        "not a fast-forward", "fast-forward only"}},
      {ErrorReason::kBranchInUse,
       {"checked out at", "cannot delete branch", "cannot rename the current branch", "cannot rename branch"}},
      {ErrorReason::kNotMerged, {"not fully merged"}},
      {ErrorReason::kWorktreeBusy,
       {"already locked", "contains modified or untracked files", "main working tree", "is locked", "is busy"}},
      {ErrorReason::kAlreadyExists, {"already exists", "a branch named", "a tag named", "destination path"}},
  }};
  return kWords;
}

}  // namespace

ErrorReason git_failure_reason(std::string_view text) {
  if (text.empty()) return ErrorReason::kNone;
  const std::string lowered = ascii_lower(text);
  for (const auto& [reason, phrases] : reason_words())
    for (std::string_view phrase : phrases)
      if (lowered.find(phrase) != std::string::npos) return reason;
  return ErrorReason::kNone;
}

Error with_git_reason(Error error) {
  if (error.reason == ErrorReason::kNone) error.reason = git_failure_reason(error.message);
  return error;
}

}  // namespace ostrel::git_core
