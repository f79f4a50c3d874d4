#include "service/ai_service.h"

#include "engine/configuration.h"
#include "generation/generation.h"
#include "ostrel/common/rpc/status.h"

namespace ostrel::ai_engine::service {
namespace {

template <class Reply>
grpc::Status answer(Result<Reply> result, Reply* reply) {
  if (!result) return to_grpc_status(result.error());
  *reply = std::move(result).value();
  return grpc::Status::OK;
}

}  // namespace

grpc::Status AiService::SetConfig(grpc::ServerContext*, const v1::AiConfigRequest* request, v1::AiConfigResponse* reply) {
  return answer(engine::set_config(*engine_, *request), reply);
}

grpc::Status AiService::GenerateResolution(grpc::ServerContext*, const v1::GenerateResolutionRequest* request,
                                           v1::GenerateResolutionResponse* reply) {
  return answer(generation::generate_resolution(*engine_, *request), reply);
}

grpc::Status AiService::ExplainCode(grpc::ServerContext*, const v1::ExplainCodeRequest* request,
                                    v1::ExplainCodeResponse* reply) {
  return answer(generation::explain_code(*engine_, *request), reply);
}

grpc::Status AiService::GenerateCommitMessage(grpc::ServerContext*, const v1::GenerateCommitMessageRequest* request,
                                              v1::GenerateCommitMessageResponse* reply) {
  return answer(generation::generate_commit_message(*engine_, *request), reply);
}

grpc::Status AiService::GetConfig(grpc::ServerContext*, const v1::GetAiConfigRequest*, v1::GetAiConfigResponse* reply) {
  *reply = engine::get_config(*engine_);
  return grpc::Status::OK;
}

}  // namespace ostrel::ai_engine::service
