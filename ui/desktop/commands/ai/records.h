// The records of the AI commands: the provider settings and the sign-in state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::ai {

// The API key itself has no member here, only has_api_key, so code that fills this record must
// reduce the key to that flag.
struct AiProviderConfigPayload {
  std::string provider;
  std::string model;
  float temperature = 0;  // null when not finite
  std::string endpoint;
  std::string auth_mode;
  std::string prompt_template;
  bool has_api_key = false;
  std::string auth_account_label;
  std::string auth_state;
  std::string token_persistence;
  // Pairs each JSON key with the member behind it; the tuple's order is the order of the keys. A
  // member added above but not listed here stays unknown to code that walks the tuple.
  static constexpr auto fields() {
    using R = AiProviderConfigPayload;
    return std::tuple{field("provider", &R::provider),       field("model", &R::model),
                      field("temperature", &R::temperature), field("endpoint", &R::endpoint),
                      field("auth_mode", &R::auth_mode),     field("prompt_template", &R::prompt_template),
                      field("has_api_key", &R::has_api_key), field("auth_account_label", &R::auth_account_label),
                      field("auth_state", &R::auth_state),   field("token_persistence", &R::token_persistence)};
  }
};

// The label's key is account_label here but auth_account_label in AiProviderConfigPayload, so code
// reading both records cannot use one key for the two.
struct AiAuthStatusPayload {
  std::string provider;
  std::string auth_mode;
  // Independent of authenticated: the record does not keep the two exclusive, so whoever fills it
  // decides both.
  bool pending = false;
  bool authenticated = false;
  bool has_api_key = false;
  std::string message;
  std::string account_label;
  std::string auth_state;
  std::string token_persistence;
  static constexpr auto fields() {
    using R = AiAuthStatusPayload;
    return std::tuple{field("provider", &R::provider),
                      field("auth_mode", &R::auth_mode),
                      field("pending", &R::pending),
                      field("authenticated", &R::authenticated),
                      field("has_api_key", &R::has_api_key),
                      field("message", &R::message),
                      field("account_label", &R::account_label),
                      field("auth_state", &R::auth_state),
                      field("token_persistence", &R::token_persistence)};
  }
};

}  // namespace ostrel::desktop::commands::ai
