// What the engine knows of each AI provider as fixed data: ids, modes, default models, how a
// configured endpoint becomes a chat or model-list URL, and which header carries the key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/engine_config.h"

namespace ostrel::ai_engine::providers {

// Public API origins of the hosted providers (scheme and host, no path).
inline constexpr std::string_view kOpenAiOrigin = "https://api.openai.com";
inline constexpr std::string_view kAnthropicOrigin = "https://api.anthropic.com";
inline constexpr std::string_view kGoogleOrigin = "https://generativelanguage.googleapis.com";
inline constexpr std::string_view kOpenRouterOrigin = "https://openrouter.ai";
inline constexpr std::string_view kLocalOrigin = "http://127.0.0.1:11434";
inline constexpr std::string_view kAnthropicVersion = "2023-06-01";

std::string default_model_for_provider(std::string_view provider);
std::string openai_compatible_endpoint(std::string_view configured, std::string_view default_url);
std::string anthropic_endpoint(std::string_view configured);
std::string anthropic_models_endpoint(std::string_view configured);
std::string google_endpoint(std::string_view configured, std::string_view model, std::optional<std::string_view> key);
std::string openai_models_endpoint(std::string_view configured, std::string_view default_url);
std::string local_models_endpoint(std::string_view configured);

// Default chat URL of an OpenAI-style provider ("openai", "openrouter", "local"); empty otherwise.
std::string default_chat_url(std::string_view provider);

// True when a provider's mode is Google application default credentials.
bool is_adc_mode(std::string_view provider, std::string_view auth_mode);
bool is_codex_mode(std::string_view provider, std::string_view auth_mode);

// One header name and value; empty name when no header is sent.
struct Header {
  std::string name;
  std::string value;
};
// The key header of an OpenAI-style request ("api-key" for azure, Bearer otherwise); none for a blank key.
std::optional<Header> openai_style_auth(std::string_view provider, std::string_view secret);

// The chat URL as shown to the user, a Google key replaced by "<hidden>".
std::string resolved_endpoint_for_provider(std::string_view provider, const config::ProviderConfigInner& config,
                                           std::string_view secret);

}  // namespace ostrel::ai_engine::providers
