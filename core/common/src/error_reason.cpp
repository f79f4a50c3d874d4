/*
 * Translates error reasons to fixed upper-case names and back through one table, so the two
 * directions cannot disagree. Both scan it from the top, and what it does not list comes out as an
 * empty name or as kNone.
 */
#include <array>
#include <utility>

#include "ostrel/common/error.h"

namespace ostrel {
namespace {

// The size is written by hand: a new row needs it raised, and raising it without a row leaves a
// zero-filled pair whose empty name reason_from_name would match.
constexpr std::array<std::pair<ErrorReason, std::string_view>, 20> kReasonNames{{
    {ErrorReason::kPolicyBlocked, "POLICY_BLOCKED"},
    {ErrorReason::kNotARepository, "NOT_A_REPOSITORY"},
    {ErrorReason::kAlreadyExists, "ALREADY_EXISTS"},
    {ErrorReason::kMissingIdentity, "MISSING_IDENTITY"},
    {ErrorReason::kSigningFailed, "SIGNING_FAILED"},
    {ErrorReason::kNothingToCommit, "NOTHING_TO_COMMIT"},
    {ErrorReason::kHookFailed, "HOOK_FAILED"},
    {ErrorReason::kConflict, "CONFLICT"},
    {ErrorReason::kPatchRejected, "PATCH_REJECTED"},
    {ErrorReason::kWouldOverwrite, "WOULD_OVERWRITE"},
    {ErrorReason::kTargetNotFound, "TARGET_NOT_FOUND"},
    {ErrorReason::kNoUpstream, "NO_UPSTREAM"},
    {ErrorReason::kAuthFailed, "AUTH_FAILED"},
    {ErrorReason::kNetwork, "NETWORK"},
    {ErrorReason::kNonFastForward, "NON_FAST_FORWARD"},
    {ErrorReason::kBranchInUse, "BRANCH_IN_USE"},
    {ErrorReason::kNotMerged, "NOT_MERGED"},
    {ErrorReason::kWorktreeBusy, "WORKTREE_BUSY"},
    {ErrorReason::kListingChanged, "LISTING_CHANGED"},
    {ErrorReason::kNotInListing, "NOT_IN_LISTING"},
}};

}  // namespace

std::string_view reason_name(ErrorReason reason) {
  for (const auto& [r, name] : kReasonNames)
    if (r == reason) return name;
  // kNone has no row, so it ends here with an empty name, and that name maps back to kNone.
  return {};
}

ErrorReason reason_from_name(std::string_view name) {
  for (const auto& [r, n] : kReasonNames)
    if (n == name) return r;
  return ErrorReason::kNone;
}

}  // namespace ostrel
