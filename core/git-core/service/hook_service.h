// The HookService of the git service: listing, switching, installing, comparing and running a
// repository's hooks, the pre-commit tool, and the hook audit log (service/hook_service.cpp).
#pragma once

#include "context/context.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::git_core::service {

class HookServiceImpl final : public gitclient::v1::HookService::Service {
 public:
  explicit HookServiceImpl(ServiceContext& ctx) : ctx_(ctx) {}

  using Ctx = grpc::ServerContext;

  grpc::Status ListHooks(Ctx*, const gitclient::v1::ListHooksRequest*, gitclient::v1::ListHooksResponse*) override;
  grpc::Status SetHookEnabled(Ctx*, const gitclient::v1::SetHookEnabledRequest*, gitclient::v1::HookEntry*) override;
  grpc::Status RunHook(Ctx*, const gitclient::v1::RunHookRequest*, gitclient::v1::RunHookResponse*) override;
  grpc::Status ManagePreCommit(Ctx*, const gitclient::v1::PreCommitRequest*,
                               gitclient::v1::OperationProgress*) override;
  grpc::Status InstallSample(Ctx*, const gitclient::v1::InstallHookSampleRequest*, gitclient::v1::HookEntry*) override;
  grpc::Status ListHookAudit(Ctx*, const gitclient::v1::HookAuditRequest*, gitclient::v1::HookAuditResponse*) override;
  grpc::Status DiffHook(Ctx*, const gitclient::v1::HookDiffRequest*, gitclient::v1::HookDiffResponse*) override;

 private:
  ServiceContext& ctx_;
};

}  // namespace ostrel::git_core::service
