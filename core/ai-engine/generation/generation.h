// The three text-producing methods: their prompts and limits, and the reading of a conflict
// resolution from the model's answer.
#pragma once

#include <string>
#include <string_view>

#include "chat/completion.h"
#include "engine/engine_state.h"
#include "ostrel/common/error.h"
#include "ostrel/common/rpc/channels.h"

namespace ostrel::ai_engine::generation {

namespace v1 = ::gitclient::v1;

struct ResolutionPayload {
  std::string text;
  std::string code;
  float confidence = 0.5f;
};

Result<ResolutionPayload> parse_resolution_output(std::string_view answer);

// The user prompts, exposed for tests that compare what reaches the provider.
std::string explain_code_prompt(std::string_view context, std::string_view code);
std::string commit_message_prompt(std::string_view request_template, std::string_view settings_template,
                                  std::string_view diff_summary);
std::string resolution_prompt(const v1::GenerateResolutionRequest& request);

Result<v1::ExplainCodeResponse> explain_code(engine::EngineState& engine, const v1::ExplainCodeRequest& request);
Result<v1::GenerateCommitMessageResponse> generate_commit_message(engine::EngineState& engine,
                                                                  const v1::GenerateCommitMessageRequest& request);
Result<v1::GenerateResolutionResponse> generate_resolution(engine::EngineState& engine,
                                                           const v1::GenerateResolutionRequest& request);

}  // namespace ostrel::ai_engine::generation
