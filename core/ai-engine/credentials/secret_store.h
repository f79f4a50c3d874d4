// The engine's calls to the credential service and the names its secrets are kept under:
// a provider key as "ai-<provider>", the ChatGPT sign-in session as "ai-openai-chatgpt-session".
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"
#include "ostrel/common/rpc/channels.h"

namespace ostrel::ai_engine::credentials {

inline constexpr char kSessionCredentialId[] = "ai-openai-chatgpt-session";

// How long a call waits for the credential channel to become ready.
inline constexpr std::chrono::seconds kReadyWait{5};

std::string key_credential_id(std::string_view provider);

// The stored key of a provider, exactly as stored; the service's status (NOT_FOUND when absent).
Result<std::string> get_ai_api_key(CredentialServiceClient& cred, std::string_view provider);
// Saves the key trimmed of white space.
Result<> store_ai_api_key(CredentialServiceClient& cred, std::string_view provider, std::string_view secret);
// Removes the stored key; a missing key counts as removed.
Result<> delete_ai_api_key(CredentialServiceClient& cred, std::string_view provider);

// The stored ChatGPT sign-in session, as far as the engine reads it.
struct StoredOpenAiBrowserAuthSession {
  std::string access_token;
  std::string id_token;
  std::string refresh_token;
  std::string account_label;
  std::string last_token_exchange_error;
};
std::string serialize_session(const StoredOpenAiBrowserAuthSession& session);
Result<StoredOpenAiBrowserAuthSession> parse_session(std::string_view text);

// No session when none is stored.
Result<std::optional<StoredOpenAiBrowserAuthSession>> load_openai_auth_session(CredentialServiceClient& cred);
Result<> store_openai_auth_session(CredentialServiceClient& cred, const StoredOpenAiBrowserAuthSession& session);
Result<> delete_openai_auth_session(CredentialServiceClient& cred);

}  // namespace ostrel::ai_engine::credentials
