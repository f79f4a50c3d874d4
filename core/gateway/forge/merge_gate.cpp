/*
 * Builds the message a merge commit would carry, asks the policy service to judge it, and turns
 * the answer into one gRPC status. enforce_merge_policy is the entry point: the other functions
 * prepare its request or word its refusal. With allow_unsafe set, or with no policy client,
 * nothing is asked and the merge passes. A call that fails and a verdict that refuses both stop
 * the merge, but with different texts.
 */
#include "forge/merge_gate.h"

#include <chrono>

#include "forge/forge_text.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"

namespace ostrel::gateway::forge {
namespace {

const char* code_name(grpc::StatusCode code) {
  // Indexed by the numeric gRPC code, 0 to 16, so the order must follow the enum. A code of 42
  // yields "Unknown".
  static const char* names[] = {
      "Ok",       "Cancelled",      "Unknown",          "InvalidArgument",   "DeadlineExceeded",
      "NotFound", "AlreadyExists",  "PermissionDenied", "ResourceExhausted", "FailedPrecondition",
      "Aborted",  "OutOfRange",     "Unimplemented",    "Internal",          "Unavailable",
      "DataLoss", "Unauthenticated"};
  int i = static_cast<int>(code);
  return i >= 0 && i <= 16 ? names[i] : "Unknown";
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  // Read as unsigned so that UTF-8 bytes from 0x80 up are copied through; as negative signed chars
  // they would pass the control-character test below.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u{%x}", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// How long the gate waits for the git service's channel before it counts as not ready.
constexpr auto kReadyWait = std::chrono::seconds(2);

}  // namespace

std::string merge_message(const std::string& title, const std::string& body) {
  std::string t(trim_unicode_white_space(title)), b(trim_unicode_white_space(body));
  return b.empty() ? t : t + "\n\n" + b;
}

bool has_signoff(const std::string& message) {
  for (std::string_view line : split_lines(message))
    if (lower_unicode(trim_unicode_white_space(line)).starts_with("signed-off-by:")) return true;
  return false;
}

std::string status_full_text(const grpc::Status& status) {
  return std::string("status: ") + code_name(status.error_code()) + ", message: " + quoted(status.error_message()) +
         ", details: [], metadata: {}";
}

grpc::Status enforce_merge_policy(PolicyServiceClient* policy, const gitclient::v1::MergeRequest& request,
                                  const std::string& repo_id) {
  if (request.allow_unsafe() || !policy) return grpc::Status::OK;
  gitclient::v1::CommitValidationRequest check;
  check.mutable_repo_id()->set_value(repo_id);
  check.set_message(merge_message(request.commit_title(), request.commit_body()));
  check.set_is_signed(false);
  // Reads the message back from the request, so it must follow set_message; the flag and the text
  // then describe the same commit.
  check.set_has_signoff(has_signoff(check.message()));
  gitclient::v1::ValidationResult result;
  grpc::Status st = policy->call([&](auto& stub) {
    if (!policy->channel()->WaitForConnected(std::chrono::system_clock::now() + kReadyWait))
      return grpc::Status(grpc::StatusCode::UNKNOWN, "Service was not ready: transport error");
    grpc::ClientContext ctx;
    return stub.ValidateCommit(&ctx, check, &result);
  });
  // The service's own code survives only inside the text; the caller sees FAILED_PRECONDITION
  // whatever went wrong.
  if (!st.ok()) return {grpc::StatusCode::FAILED_PRECONDITION, status_full_text(st)};
  if (result.allow()) return grpc::Status::OK;
  std::string text;
  // Violations "Too long" with hint "Shorten it" and "No scope" without one give "Too long
  // (Shorten it); No scope".
  for (const auto& v : result.violations()) {
    if (!text.empty()) text += "; ";
    text += v.message();
    if (!v.hint().empty()) text += " (" + v.hint() + ")";
  }
  if (text.empty()) text = "Merge rejected by repository policies";
  // The policy's own refusal, told apart from a policy service that could not answer.
  return to_grpc_status(with_reason(failed_precondition(std::move(text)), ErrorReason::kPolicyBlocked));
}

}  // namespace ostrel::gateway::forge
