// One chat completion sent to one of the six provider families, and the reply's text taken out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "chat/http_client.h"
#include "config/engine_config.h"
#include "ostrel/common/error.h"

namespace ostrel::ai_engine::chat {

struct Prompt {
  std::string system;
  std::string user;
  std::uint32_t max_tokens = 0;
};

Result<std::string> request_ai_completion(const HttpClient& http, std::string_view provider,
                                          const config::ProviderConfigInner& settings, std::string_view secret,
                                          const Prompt& prompt);

// Sends a prepared request and parses the reply body as JSON (INTERNAL on any failure).
Result<nlohmann::json> send_json(const HttpClient& http, const HttpRequest& request);

// OSTREL_GOOGLE_ACCESS_TOKEN, else `gcloud auth application-default print-access-token` (30 s limit).
Result<std::string> resolve_google_access_token();

// Trimmed, and cut to 280 bytes followed by "..." when longer.
std::string truncate_error_body(std::string_view body);

// A JSON number text for a stored temperature widened to double ("null" when not finite).
nlohmann::json temperature_value(float temperature);

}  // namespace ostrel::ai_engine::chat
