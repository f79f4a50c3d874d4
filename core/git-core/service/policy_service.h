// The PolicyService of the git service: storing, listing and evaluating commit policies, and
// bringing a repository in line with its policy on save (service/policy_service.cpp).
#pragma once

#include "context/context.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core::service {

class PolicyServiceImpl final : public gitclient::v1::PolicyService::Service {
 public:
  explicit PolicyServiceImpl(ServiceContext& ctx) : ctx_(ctx) {}

  using Ctx = grpc::ServerContext;

  grpc::Status GetPolicy(Ctx*, const gitclient::v1::GetPolicyRequest*, gitclient::v1::PolicyResponse*) override;
  grpc::Status SetPolicy(Ctx*, const gitclient::v1::SetPolicyRequest*, gitclient::v1::PolicyResponse*) override;
  grpc::Status ListPolicies(Ctx*, const gitclient::v1::ListPoliciesRequest*,
                            gitclient::v1::ListPoliciesResponse*) override;
  grpc::Status ValidateCommit(Ctx*, const gitclient::v1::CommitValidationRequest*,
                              gitclient::v1::ValidationResult*) override;

 private:
  ServiceContext& ctx_;
};

}  // namespace ostrel::git_core::service
