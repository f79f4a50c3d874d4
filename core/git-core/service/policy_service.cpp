// PolicyService: policies are read afresh on every call; a save refuses to replace a user's own
// hook before anything is stored, then synchronises the repository.
#include "service/policy_service.h"

#include "ostrel/common/rpc/status.h"
#include "policy/enforcement.h"
#include "policy/rules.h"
#include "policy/store.h"
#include "repo/registry.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// Shared refusal of the three methods that act on one repository; each makes this check before it
// reads the id.
grpc::Status missing_repo_id() { return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required"); }

}  // namespace

grpc::Status PolicyServiceImpl::GetPolicy(Ctx*, const GetPolicyRequest* req, PolicyResponse* resp) {
  // has_repo_id() tests only that the field is present, so an id holding empty text passes this
  // check and goes on to the store.
  if (!req->has_repo_id()) return missing_repo_id();
  *resp->mutable_policy() = policy::stored_policy_to_proto(policy::load_policy_from_disk(ctx_, req->repo_id().value()));
  return grpc::Status::OK;
}

grpc::Status PolicyServiceImpl::SetPolicy(Ctx*, const SetPolicyRequest* req, PolicyResponse* resp) {
  if (!req->has_repo_id()) return missing_repo_id();
  if (!req->has_policy()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "policy is required");
  const std::string& id = req->repo_id().value();
  // From here the stored form is what counts: it is checked, saved and synchronised, and the reply
  // is converted back from it, so the caller sees what was kept of the request.
  policy::StoredPolicy next = policy::proto_policy_to_stored(req->policy());
  // An id that yields no path skips the hook check, and its policy is still saved.
  if (auto path = repo::repo_path_from_id(ctx_, id)) {
    if (auto free = policy::check_policy_hooks_free(ctx_, *path, next); !free)
      return bounded_status(git_status(free.error()));
  }
  // Must be read before the save below replaces it; the synchronisation compares against this
  // older policy and would otherwise be handed the new one twice.
  policy::StoredPolicy previous = policy::load_policy_from_disk(ctx_, id);
  if (auto saved = policy::save_policy_to_disk(ctx_, id, next); !saved)
    return bounded_status(
        grpc::Status(grpc::StatusCode::INTERNAL, "GIT.POLICY.SAVE_FAILED: " + id + " -> " + saved.error().message));
  policy::sync_policy_enforcement(ctx_, id, next, previous);
  *resp->mutable_policy() = policy::stored_policy_to_proto(next);
  return grpc::Status::OK;
}

// Walks the whole store without resolving any repository; with nothing stored, the reply is OK
// with no items.
grpc::Status PolicyServiceImpl::ListPolicies(Ctx*, const ListPoliciesRequest*, ListPoliciesResponse* resp) {
  for (const auto& item : policy::list_stored_policies(ctx_)) {
    auto* out = resp->add_items();
    out->mutable_repo_id()->set_value(item.repo_id);
    *out->mutable_policy() = policy::stored_policy_to_proto(item.policy);
  }
  return grpc::Status::OK;
}

grpc::Status PolicyServiceImpl::ValidateCommit(Ctx*, const CommitValidationRequest* req, ValidationResult* resp) {
  if (!req->has_repo_id()) return missing_repo_id();
  CommitValidationRequest input = *req;
  // The request is const, so a copy carries the adjusted flag. The sign-off counts when either the
  // caller's flag or the message shows it: a false flag with a signed-off message is evaluated as
  // true.
  input.set_has_signoff(req->has_signoff() || policy::message_has_signoff(req->message()));
  auto violations = policy::evaluate_policy(policy::load_policy_from_disk(ctx_, req->repo_id().value()), input);
  // A commit that breaks rules is still an OK call: the verdict is in allow, true exactly when the
  // violation list is empty.
  resp->set_allow(violations.empty());
  for (auto& v : violations) *resp->add_violations() = std::move(v);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
