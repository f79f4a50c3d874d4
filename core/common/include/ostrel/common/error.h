// The one error model of every Ostrel program: a fallible domain call returns Result<T>, whose
// error is a status code plus the text a caller sees. Only the gRPC boundary turns it into a
// grpc::Status (ostrel/common/rpc/status.h), so domain code never depends on gRPC.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ostrel {

// The gRPC status code numbers, so the conversion at the boundary is a cast.
enum class ErrorCode {
  kCancelled = 1,
  kUnknown = 2,
  kInvalidArgument = 3,
  kDeadlineExceeded = 4,
  kNotFound = 5,
  kAlreadyExists = 6,
  kPermissionDenied = 7,
  kResourceExhausted = 8,
  kFailedPrecondition = 9,
  kAborted = 10,
  kOutOfRange = 11,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
  kDataLoss = 15,
  kUnauthenticated = 16,
};

// Why an operation failed, where the person's way out depends on it and the code alone does not
// tell: the recovery dialogs choose by code and reason, never by the message's words. Named once
// here; the wire carries reason_name().
enum class ErrorReason {
  kNone,
  kPolicyBlocked,    // a repository policy refused the change
  kNotARepository,   // the folder holds no repository
  kAlreadyExists,    // a branch, tag, remote, worktree or destination of that name is there
  kMissingIdentity,  // git knows no author or committer
  kSigningFailed,    // the commit could not be signed
  kNothingToCommit,  // the index holds no change
  kHookFailed,       // a commit hook refused
  kConflict,         // the operation stopped on conflicts, or an unresolved index blocks it
  kPatchRejected,    // a patch no longer applies to the file
  kWouldOverwrite,   // local changes would be overwritten
  kTargetNotFound,   // the revision or reference named is not there
  kNoUpstream,       // the branch has no upstream or push destination
  kAuthFailed,       // the remote refused the credentials
  kNetwork,          // the remote could not be reached
  kNonFastForward,   // the remote has commits the local branch lacks
  kBranchInUse,      // the branch is checked out (here or in a worktree)
  kNotMerged,        // the branch is not fully merged
  kWorktreeBusy,     // the worktree is locked, dirty, the main one, or its branch is taken
  kListingChanged,   // the history changed since a paged listing began: list again
  kNotInListing,     // the commit asked for is not in this history listing
};

// "POLICY_BLOCKED", "CONFLICT", ...; empty for kNone.
std::string_view reason_name(ErrorReason reason);
// The reason of a name reason_name() gives; kNone for any other text.
ErrorReason reason_from_name(std::string_view name);

struct Error {
  ErrorCode code = ErrorCode::kInternal;
  std::string message;
  ErrorReason reason = ErrorReason::kNone;
};

// The same error with its reason.
inline Error with_reason(Error error, ErrorReason reason) {
  error.reason = reason;
  return error;
}

inline Error invalid_argument(std::string message) { return {ErrorCode::kInvalidArgument, std::move(message)}; }
inline Error not_found(std::string message) { return {ErrorCode::kNotFound, std::move(message)}; }
inline Error failed_precondition(std::string message) { return {ErrorCode::kFailedPrecondition, std::move(message)}; }
inline Error internal_error(std::string message) { return {ErrorCode::kInternal, std::move(message)}; }

// A value, or the error that says why there is none. Result<> is the value-less form.
template <class T = std::monostate>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: implicit on purpose
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit on purpose

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(state_); }
  Error&& error() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Error> state_;
};

// The success of a Result<>.
inline Result<> success() { return Result<>(std::monostate{}); }

}  // namespace ostrel
