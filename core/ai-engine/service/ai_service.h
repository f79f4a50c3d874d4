// The AIService at the gRPC boundary: each method calls its domain operation and converts the
// result once, here.
#pragma once

#include <memory>

#include "engine/engine_state.h"
#include "ostrel/common/rpc/channels.h"

namespace ostrel::ai_engine::service {

namespace v1 = ::gitclient::v1;

// A synchronous gRPC service, so the server may run several handlers at the same time on different
// threads. The one member is a pointer set at construction; anything that changes lives in
// EngineState.
class AiService final : public v1::AIService::Service {
 public:
  // The pointer must not be null: each handler dereferences it without a check.
  explicit AiService(std::shared_ptr<engine::EngineState> engine) : engine_(std::move(engine)) {}

  grpc::Status SetConfig(grpc::ServerContext*, const v1::AiConfigRequest*, v1::AiConfigResponse*) override;
  grpc::Status GenerateResolution(grpc::ServerContext*, const v1::GenerateResolutionRequest*,
                                  v1::GenerateResolutionResponse*) override;
  grpc::Status ExplainCode(grpc::ServerContext*, const v1::ExplainCodeRequest*, v1::ExplainCodeResponse*) override;
  grpc::Status GenerateCommitMessage(grpc::ServerContext*, const v1::GenerateCommitMessageRequest*,
                                     v1::GenerateCommitMessageResponse*) override;
  grpc::Status TestConnection(grpc::ServerContext*, const v1::TestAiConnectionRequest*,
                              v1::TestAiConnectionResponse*) override;
  // An OK status does not mean the user is signed in. The outcome appears later in the engine's
  // browser_auth state.
  grpc::Status StartBrowserAuth(grpc::ServerContext*, const v1::StartAiBrowserAuthRequest*,
                                v1::StartAiBrowserAuthResponse*) override;
  grpc::Status GetAuthStatus(grpc::ServerContext*, const v1::GetAiAuthStatusRequest*,
                             v1::GetAiAuthStatusResponse*) override;
  grpc::Status LogoutAuth(grpc::ServerContext*, const v1::LogoutAiAuthRequest*, v1::LogoutAiAuthResponse*) override;
  grpc::Status ListModels(grpc::ServerContext*, const v1::ListAiModelsRequest*, v1::ListAiModelsResponse*) override;
  grpc::Status GetConfig(grpc::ServerContext*, const v1::GetAiConfigRequest*, v1::GetAiConfigResponse*) override;

 private:
  // Shared ownership keeps the engine state alive at least as long as this service.
  std::shared_ptr<engine::EngineState> engine_;
};

}  // namespace ostrel::ai_engine::service
