/*
 * Adapts gRPC calls to the engine's domain functions. Each handler passes the dereferenced engine
 * state and the request to one function in engine, generation or signin, and answer turns the
 * returned Result into a status and a filled reply. GetConfig alone skips that step, because its
 * function returns a plain reply. No handler takes a lock or keeps data between calls, so ordering
 * between concurrent calls is left to the functions behind them.
 */
#include "service/ai_service.h"

#include "engine/auth_status.h"
#include "engine/configuration.h"
#include "engine/discovery.h"
#include "generation/generation.h"
#include "ostrel/common/rpc/status.h"
#include "signin/browser_signin.h"

namespace ostrel::ai_engine::service {
namespace {

// Reply is deduced from both arguments, so a handler that pairs an operation with the wrong reply
// type does not compile.
template <class Reply>
grpc::Status answer(Result<Reply> result, Reply* reply) {
  // An error leaves the reply untouched; the client learns of it through the status alone.
  if (!result) return to_grpc_status(result.error());
  *reply = std::move(result).value();
  return grpc::Status::OK;
}

}  // namespace

grpc::Status AiService::SetConfig(grpc::ServerContext*, const v1::AiConfigRequest* request,
                                  v1::AiConfigResponse* reply) {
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

grpc::Status AiService::TestConnection(grpc::ServerContext*, const v1::TestAiConnectionRequest* request,
                                       v1::TestAiConnectionResponse* reply) {
  return answer(engine::test_connection(*engine_, *request), reply);
}

// Returns as soon as the sign-in is started or found pending, while the wait for the browser goes
// on in a background task.
grpc::Status AiService::StartBrowserAuth(grpc::ServerContext*, const v1::StartAiBrowserAuthRequest* request,
                                         v1::StartAiBrowserAuthResponse* reply) {
  return answer(signin::start_browser_auth(*engine_, *request), reply);
}

grpc::Status AiService::GetAuthStatus(grpc::ServerContext*, const v1::GetAiAuthStatusRequest* request,
                                      v1::GetAiAuthStatusResponse* reply) {
  return answer(engine::get_auth_status(*engine_, *request), reply);
}

grpc::Status AiService::LogoutAuth(grpc::ServerContext*, const v1::LogoutAiAuthRequest* request,
                                   v1::LogoutAiAuthResponse* reply) {
  return answer(engine::logout_auth(*engine_, *request), reply);
}

grpc::Status AiService::ListModels(grpc::ServerContext*, const v1::ListAiModelsRequest* request,
                                   v1::ListAiModelsResponse* reply) {
  return answer(engine::list_models(*engine_, *request), reply);
}

// The request is unnamed because nothing in it is read, and the status is OK on each call.
grpc::Status AiService::GetConfig(grpc::ServerContext*, const v1::GetAiConfigRequest*, v1::GetAiConfigResponse* reply) {
  *reply = engine::get_config(*engine_);
  return grpc::Status::OK;
}

}  // namespace ostrel::ai_engine::service
